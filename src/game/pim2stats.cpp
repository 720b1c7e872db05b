/*
 * The body is empty: the scene is neither read nor changed.
 */
#include "game/pim2stats.h"

void makeStatistics(eScene*)
{
}
