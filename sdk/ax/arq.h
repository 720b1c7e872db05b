// ARQ module of the console stand-in: the queue of transfers between main
// memory and auxiliary RAM. The stand-in copies at once (am/AMPushData), so the
// queue only needs starting.
#pragma once
#include "types.h"

void ARQInit(void);
BOOL ARQHostInitialised(void);
