#include "effects/FSMB.h"

#include "platform/gcn_starter.h"

E_REGISTER_CLASS(eFSMB, 0xff777791, eFSOp, &eFSOp::handler)

eFSMB theFSMB;
// Lives as long as the program: a script's counted reference must not delete it.
[[maybe_unused]] static const bool theFSMBHeld = (theFSMB.mkRef(), true);

bool theFSMB_isDisabled = false;

eFSMB::eFSMB()
{
    name = "fsmb";
}

void eFSMB::begin(Actor* actor, State* state)
{
    eFSOp::begin(actor, state);
    gleSetFSMBAlphaCtrl(&alpha);
    alpha.set(0.0f);
}

void eFSMB::end(Actor* actor, State* state)
{
    gleSetFSMBAlphaCtrl(nullptr);
    eFSOp::end(actor, state);
}
