// eExtraPosMultiCtrl: a bone's placement controller that wraps the one
// already driving the bone and changes only the position it yields: it
// scales the animated position per axis, or adds an offset given in world
// axes, turned into the bone's parent frame by the inverse of the reference
// node's world rotation and scale (its position does not count).
#pragma once

#include "core/Point.h"
#include "core/lang.h"
#include "scene/Ctrl.h"
#include "scene/Transform.h"


class eExtraPosMultiCtrl : public eCtrl<eSRP> {
    E_TYPE(eExtraPosMultiCtrl)
public:
    // Null for the factory's object: then the placement is the identity.
    eRef<eCtrl<eSRP>> wrapped;
    // Set: scale the position; clear: add the offset.
    bool scaleMode = true;
    ePoint3 posScale{1, 1, 1};
    ePoint3 offset{0, 0, 0};
    // Weak: the bone's parent transform may go first; without it the offset
    // is added as it is.
    eWeakRef<eTransform> reference;

    eExtraPosMultiCtrl() = default;
    // Around a bone's current controller, in the scale form.
    explicit eExtraPosMultiCtrl(eCtrl<eSRP>* wrappedCtrl) : wrapped(wrappedCtrl) {}
    ~eExtraPosMultiCtrl() override;

    void setPosScale(const ePoint3& scale) { posScale = scale; }

    bool isAnimated() override { return true; }
    // The wrapped controller's placement unchanged.
    eSRP getValue(float time) override;
    // The wrapped controller's placement with its position changed.
    eSRP getValue(eAnimate* anim) override;
    // The wrapped controller's delta unchanged.
    eSRP getDelta(eAnimate* anim) override;
    using eCtrl<eSRP>::getDelta;
};

extern unsigned eExtraPosMultiCtrl_ClassID;
