#include "gadgets/LookAtCtrl.h"

#include "scene/Animate.h"
#include "scene/Node.h"
#include "scene/Transform.h"

#include <algorithm>

E_REGISTER_CLASS(eExtraRotMultiCtrl, 0x9010AFFA, eCtrl<eSRP>, &eObject::handler)
E_REGISTER_CLASS(eGiraffeNeck, 0x3c1a9212, Gadget, &eGiraffeNeck::handler)

int eGiraffeNeck::handler(eObject* self, eMsg* msg)
{
    return Gadget::_TypeInfo.handler(self, msg);
}

void eGiraffeNeck::setWaterTop(float top, bool on)
{
    if (!on) {
        offset = ePoint3(0.0f, 0.0f, 0.0f);
        return;
    }
    float z = 0.0f;
    if (eNode* bone = neckBone.get())
        if (eTransform* t = bone->getParentTransform())
            z = t->getWorldSRP().position.z;
    const float lift = top - z;
    offset = ePoint3(0.0f, 0.0f, lift > 0.0f ? lift : 0.0f);
}

namespace {
constexpr float kFixedStep = 0.1f;
constexpr float kMaxStepAcc = 4.0f;
} // namespace

eExtraRotMultiCtrl::~eExtraRotMultiCtrl()
{
    wrapped = nullptr;
}

eSRP eExtraRotMultiCtrl::getValue(float time)
{
    return wrapped ? wrapped->getValue(time) : stored;
}

eSRP eExtraRotMultiCtrl::getValue(eAnimate* anim)
{
    eSRP p = wrapped ? wrapped->getValue(anim) : stored;
    if (fixedStep) {
        stepAcc = std::min(stepAcc + (anim ? anim->lastStep : 0.0f), kMaxStepAcc);
        for (; stepAcc >= kFixedStep; stepAcc -= kFixedStep)
            current.lerp(current, target, 0.17f * factor);
    } else {
        current.lerp(current, target, factor);
    }
    p.rotation = postRotation ? p.rotation * current : current * p.rotation;
    return p;
}

eSRP eExtraRotMultiCtrl::getDelta(eAnimate* anim)
{
    return wrapped ? wrapped->getDelta(anim) : eCtrl<eSRP>::getDelta(anim);
}
