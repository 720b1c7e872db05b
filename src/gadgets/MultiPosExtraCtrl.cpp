/*
 * Alters a wrapped controller's position on the animated path only, getValue(eAnimate*); the value
 * by time and the delta pass through, and all three start from the identity placement when nothing
 * is wrapped.
 */
#include "gadgets/MultiPosExtraCtrl.h"

#include "core/Matrix.h"
#include "scene/Transform.h"

E_REGISTER_CLASS(eExtraPosMultiCtrl, 0x9710affa, eCtrl<eSRP>, &eObject::handler)

namespace {
const eSRP kIdentityPlacement(eQuat(0, 0, 0, 1), ePoint3(0, 0, 0), 1.0f);
} // namespace

eExtraPosMultiCtrl::~eExtraPosMultiCtrl()
{
    wrapped = nullptr;
}

eSRP eExtraPosMultiCtrl::getValue(float time)
{
    return wrapped ? wrapped->getValue(time) : kIdentityPlacement;
}

eSRP eExtraPosMultiCtrl::getValue(eAnimate* anim)
{
    eSRP p = wrapped ? wrapped->getValue(anim) : kIdentityPlacement;
    if (scaleMode) {
        p.position.x *= posScale.x;
        p.position.y *= posScale.y;
        p.position.z *= posScale.z;
        return p;
    }
    ePoint3 o = offset;
    if (eTransform* ref = reference.get()) {
        eSRP r = ref->getWorldSRP();
        // With the position cleared, the inverse holds rotation and scale alone, so where the
        // reference stands adds nothing. For an unrotated reference of scale 2, a world offset of
        // 10 becomes 5.
        r.position = ePoint3(0, 0, 0);
        const eMatrix4 m = r.toInverseMatrix4();
        const float* e = m.m;
        o = ePoint3(e[0] * offset.x + e[4] * offset.y + e[8] * offset.z + e[12],
                    e[1] * offset.x + e[5] * offset.y + e[9] * offset.z + e[13],
                    e[2] * offset.x + e[6] * offset.y + e[10] * offset.z + e[14]);
    }
    p.position = p.position + o;
    return p;
}

eSRP eExtraPosMultiCtrl::getDelta(eAnimate* anim)
{
    return wrapped ? wrapped->getDelta(anim) : kIdentityPlacement;
}
