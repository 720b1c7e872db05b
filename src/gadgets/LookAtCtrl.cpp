#include "gadgets/LookAtCtrl.h"

#include "scene/Node.h"
#include "scene/Transform.h"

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
    current.lerp(current, target, factor);
    p.rotation = postRotation ? p.rotation * current : current * p.rotation;
    return p;
}

eSRP eExtraRotMultiCtrl::getDelta(eAnimate* anim)
{
    return wrapped ? wrapped->getDelta(anim) : eCtrl<eSRP>::getDelta(anim);
}
