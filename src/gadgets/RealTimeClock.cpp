#include "gadgets/RealTimeClock.h"

#include "core/messages.h"

E_REGISTER_CLASS(eRealTimeClock, 0x3a2cb899, Gadget, &eRealTimeClock::handler)

eRealTimeClock::eRealTimeClock() = default;
eRealTimeClock::~eRealTimeClock() = default;

void eRealTimeClock::serialize(eArchive& ar)
{
    Gadget::serialize(ar);
}

void eRealTimeClock::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
}

void eRealTimeClock::update(eAnimate*) {}

void eRealTimeClock::restart()
{
    runningTime = kStartTime;
}

void eRealTimeClock::handAngles(int64_t, int out[3])
{
    out[0] = out[1] = out[2] = 0;
}

int eRealTimeClock::handler(eObject* self, eMsg* msg)
{
    return Gadget::_TypeInfo.handler(self, msg);
}
