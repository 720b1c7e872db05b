/*
 * Extends a spline walker with a speed that messages raise and lower between 0 and maxSpeed, and
 * can show that speed on a power bar of the same state. Movement itself is left to the base class,
 * whose methods run first in each override. The bar is looked up once at begin and then fed on
 * every update.
 */
#include "gadgets/eBaseballBieg.h"

#include "core/messages.h"
#include "script/Actor.h"
#include "ui/ePowerBar.h"

#include <cmath>

E_REGISTER_CLASS(eBaseballBieg, 0x3bcfe7e9, eSplineWalk, &eBaseballBieg::handler)

static GadgetMembers baseballBiegMembers(&eBaseballBieg::_TypeInfo,
                                         {
                                             gadgetMember<&eBaseballBieg::maxSpeed>(eBaseballBieg::MAX_SPEED),
                                             gadgetMember<&eBaseballBieg::displaySpeedOnBar>(
                                                 eBaseballBieg::DISPLAY_SPEED_ON_BAR),
                                         });

eBaseballBieg::~eBaseballBieg() = default;

void eBaseballBieg::begin(Actor* actor, State* state)
{
    eSplineWalk::begin(actor, state);
    if (!displaySpeedOnBar)
        return;
    // Looked up only when the speed is to be shown; a missing bar is then an error, not a silent
    // omission.
    powerBar = static_cast<ePowerBar*>(findGadget(state, &ePowerBar::_TypeInfo));
    if (!powerBar)
        error("Cannot find powerbar gadgget in actor %s", owner ? *owner->getName() : "");
}

void eBaseballBieg::end(Actor* actor, State* state)
{
    eSplineWalk::end(actor, state);
}

void eBaseballBieg::enter(State* state)
{
    eSplineWalk::enter(state);
}

void eBaseballBieg::update(eAnimate* animation)
{
    eSplineWalk::update(animation);
    if (!displaySpeedOnBar)
        return;
    // Converts the speed to a percentage of the maximum: with maxSpeed 48, a speed of 12 gives 25.
    float percent = 100.0f / maxSpeed * speed.computeValue();
    // A maximum of 0 with a standing runner shows an empty bar.
    if (std::isnan(percent))
        percent = 0.0f;
    if (ePowerBar* bar = powerBar)
        bar->setValue(percent);
}

void eBaseballBieg::restart()
{
    eSplineWalk::restart();
}

// Limits only the upper end: at a maximum of 48, 45 plus 5 gives 48.
void eBaseballBieg::incSpeed(float v)
{
    float s = speed.computeValue() + v;
    if (s >= maxSpeed)
        s = maxSpeed;
    speed.set(s);
}

// Limits only the lower end: 3 minus 5 gives 0.
void eBaseballBieg::decSpeed(float v)
{
    float s = speed.computeValue() - v;
    if (s <= 0.0f)
        s = 0.0f;
    speed.set(s);
}

int eBaseballBieg::handler(eObject* self, eMsg* msg)
{
    auto* runner = static_cast<eBaseballBieg*>(self);
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumMsg("incSpeed", &eFloat::_TypeInfo);
            e->enumMsg("decSpeed", &eFloat::_TypeInfo);
            e->enumAutoFProp3("maxSpeed", MAX_SPEED, 48.0f);
            e->enumAutoBProp3("displaySpeedOnBar", DISPLAY_SPEED_ON_BAR, false);
        }
        return eSplineWalk::handler(self, msg);
    }
    const bool inc = msg->name == "incSpeed";
    if (runner && (inc || msg->name == "decSpeed")) {
        // The parameter's type is checked before the cast below; a missing one or one that is not
        // an eFloat returns -1 and leaves the speed unchanged.
        eRefCounter* p = msg->instanceOf(&eRefMsg::_TypeInfo) ? static_cast<eRefMsg*>(msg)->param : nullptr;
        if (!p || !p->instanceOf(&eFloat::_TypeInfo))
            return -1;
        const float v = static_cast<eFloat*>(p)->value;
        if (inc)
            runner->incSpeed(v);
        else
            runner->decSpeed(v);
        return 1;
    }
    return eSplineWalk::handler(self, msg);
}
