// eBillboard: a transform whose children face the camera. Each update takes
// its rotation from the current application's observer, about the vertical
// axis only or freely, and its drawing loads a matching model-view matrix.
//
// Record: the transform's, then the full-billboard flag as one byte from
// version 87 (older archives load 0).
#pragma once

#include "scene/Transform.h"

class eBillboard : public eTransform {
    E_TYPE(eBillboard)
public:
    // 0: turns about z only; non-zero: turns freely (screen-aligned).
    unsigned char fullBillboard = 0;

    eBillboard() = default;
    eBillboard(eBillboard& source, eCloner& cloner);
    ~eBillboard() override = default;

    eObject* clone(eCloner& cloner) override;
    void serialize(eArchive& ar) override;
    // While debug key 82 is toggled: a plain transform.
    void update(eAnimate* anim, float dt, float t, const eSRP* parentWorld, bool parentMoved) override;
    void applyTransformToModelviewStack(eMatrixStack& stack) override;
};

extern unsigned eBillboard_ClassID;
