/*
 * Holds one flag, set by ARQInit and reported by ARQHostInitialised.
 */
#include "ax/arq.h"

namespace {
bool g_arqInit = false;
}

void ARQInit(void)
{
    g_arqInit = true;
}

BOOL ARQHostInitialised(void)
{
    return g_arqInit;
}
