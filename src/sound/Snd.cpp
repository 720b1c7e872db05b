#include "sound/Snd.h"

#include "core/CallLog.h"

void eSnd::uploadAllSpeeches()
{
    recordCall("eSnd::uploadAllSpeeches");
}
