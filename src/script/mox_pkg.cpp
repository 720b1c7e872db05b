/*
 * Adds up the class ids of the package's listed classes and then hands three global gadgets to the
 * static pool. The two halves do not depend on each other: the table exists so that each listed id
 * is really read, and the sum gives those reads a result that leaves the function.
 */
#include "script/mox_pkg.h"

#include "core/messages.h"
#include "script/Actor.h"
#include "script/Anim.h"
#include "script/AnimDumper.h"
#include "script/MsgDumper.h"
#include "script/StaticPool.h"
#include "script/collision.h"
#include "script/State.h"
#include "script/StateDumper.h"
#include "script/When.h"
#include "script/code.h"
#include "script/gadgets.h"

int moxRegistration()
{
    // The ids are only summed, so their order has no effect. A class that is to be tied in here
    // needs its id in this table.
    const unsigned ids[] = {
        Actor_ClassID,
        State_ClassID,
        VoidInstruction_ClassID,
        BaseMsgInstruction_ClassID,
        MsgInstruction_ClassID,
        StaticMsgInstruction_ClassID,
        ShiftInstruction_ClassID,
        BlockInstruction_ClassID,
        OwnerInstruction_ClassID,
        SuperInstruction_ClassID,
        OwnerUpdateInstruction_ClassID,
        BoolInstruction_ClassID,
        IfInstruction_ClassID,
        IfElseInstruction_ClassID,
        AndInstruction_ClassID,
        NotInstruction_ClassID,
        BaseStatusInstruction_ClassID,
        StatusInstruction_ClassID,
        StaticStatusInstruction_ClassID,
        SendInstruction_ClassID,
        SendInstanceInstruction_ClassID,
        McastClassInstruction_ClassID,
        McastInstanceInstruction_ClassID,
        BcastInstruction_ClassID,
        When_ClassID,
        Gadget_ClassID,
        Key_ClassID,
        Rnd_ClassID,
        Log_ClassID,
        Timer_ClassID,
        Float_ClassID,
        SessionFloat_ClassID,
        Anim_ClassID,
        AnimDumper_ClassID,
        StateDumper_ClassID,
        MsgDumper_ClassID,
        eMsg_ClassID,
        eFloatMsg_ClassID,
        eStringMsg_ClassID,
        eEnumMsg_ClassID,
        ePoint3Msg_ClassID,
        eBoolMsg_ClassID,
        eIntMsg_ClassID,
        eBoxMsg_ClassID,
        eQuatMsg_ClassID,
        eObjectMsg_ClassID,
        eRefMsg_ClassID,
        eRangeMsg_ClassID,
        eFloat_ClassID,
        eString2_ClassID,
        eFloatPair_ClassID,
        eFloatTriple_ClassID,
        eTurnCollisionOff_ClassID,
    };
    // Unsigned on purpose: a sum of this many ids may overflow, which wraps round here but would
    // be undefined for int.
    unsigned sum = 0;
    for (unsigned id : ids)
        sum += id;

    // Nothing here tests for an earlier registration, so the function counts on being called once.
    theStaticPool.registerGadget(&theLog);
    theStaticPool.registerGadget(&theKey);
    theStaticPool.registerGadget(&theRnd);
    return int(sum);
}
