/*
 * Swings an angle in time and passes it to the base's controller. setRotation fixes both ends and
 * zeroes the clock, then each enabled update adds the scene's last step, interpolates and applies
 * the result. begin and restart zero the angles and park the clock at kFinished, so no swing is in
 * progress until a message arrives.
 */
#include "gadgets/eSetRotation.h"

#include "core/Logf.h"
#include "core/messages.h"
#include "scene/Animate.h"

#include <cmath>

E_REGISTER_CLASS(eSetRotation, 0x3c1a9145, eLookAtCtrl, &eSetRotation::handler)

static GadgetMembers setRotationMembers(&eSetRotation::_TypeInfo,
                                        {
                                            gadgetMember<&eSetRotation::maxTime>(eSetRotation::MAX_TIME_KEY),
                                        });

eSetRotation::eSetRotation() = default;
eSetRotation::~eSetRotation() = default;

void eSetRotation::begin(Actor* actor, State* state)
{
    eLookAtCtrl::begin(actor, state);
    startAngle = targetAngle = currentAngle = 0.0f;
    elapsed = kFinished;
}

void eSetRotation::end(Actor* actor, State* state)
{
    eLookAtCtrl::end(actor, state);
}

void eSetRotation::update(eAnimate* animation)
{
    // While disabled the clock stands still, so an interrupted swing later resumes where it
    // stopped.
    if (!enabled)
        return;
    elapsed += animation ? animation->lastStep : 0.0f;
    float span = targetAngle - startAngle;
    // An angle already reached asks for a full turn.
    if (std::fabs(span) < 0.1f)
        span = 360.0f;
    // Without a positive duration the swing is over at once.
    if (maxTime > 0.0f) {
        // With maxTime 10, a swing from 0 to 90 stands at 22.5 when elapsed is 2.5. Past the end
        // the angle is held at start plus span: a full turn begun at 90 ends at 450, not 90.
        const float f = elapsed / maxTime;
        currentAngle = f <= 1.0f ? startAngle + span * f : startAngle + span;
    } else {
        currentAngle = startAngle + span;
    }
    applyCurrent();
}

void eSetRotation::restart()
{
    eLookAtCtrl::restart();
    startAngle = targetAngle = currentAngle = 0.0f;
    elapsed = kFinished;
    applyCurrent();
}

void eSetRotation::setRotation(float degrees)
{
    // Starting from the angle reached lets a request in mid-swing take over without a jump.
    startAngle = currentAngle;
    targetAngle = degrees;
    elapsed = 0.0f;
}

void eSetRotation::applyCurrent()
{
    if (eExtraRotMultiCtrl* c = controller)
        c->setRot(axisRotation(axis, degreesToUnits(currentAngle)));
}

int eSetRotation::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum")
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumMsg("setRotation", &eFloat::_TypeInfo);
            e->enumAutoFProp3("maxTime", MAX_TIME_KEY, 10.0f);
        }
    if (msg->name == "setRotation")
        if (auto* rot = dynamic_cast<eSetRotation*>(self)) {
            const eFloat* f = refParam<eFloat>(msg);
            if (!f) {
                warningf("eSetRotation: \"setRotation\" without an angle is ignored");
                return 1;
            }
            rot->setRotation(f->value);
            return 1;
        }
    return eLookAtCtrl::handler(self, msg);
}
