/*
 * Gives the game's shared random state its storage and starting value.
 */
#include "core/random.h"

uint32_t eRnd::randomSeed = 18;
