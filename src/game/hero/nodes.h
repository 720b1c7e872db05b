// eHShape: the hero's hull as far as collision is concerned, a vertical hull
// of revolution standing on the actor's origin: a gap (the bottom offset),
// then a lower cone widening upwards (slice 0), a cylinder (slice 1) and an
// upper cone closing towards the top (slice 2). It hangs under the hero
// actor, is never drawn and no scene query ever reaches into it: it only
// carries the sizes the hero's collision query reads every frame.
//
// eSCylinder: a plain vertical cylinder geometry standing on its origin. It
// is registered so that archives may name it; nothing creates or reads one.
//
// Shaped by beginEdit, setOffset, setRH(0..2), endEdit, in that order; the
// slice base heights are valid only after endEdit.
#pragma once

#include "render/Geometry.h"

class eHShape : public eGeometry {
    E_TYPE(eHShape)
public:
    float bottomOffset = 0.0f;
    float sliceH[3] = {0.0f, 0.0f, 0.0f};
    float bottomR = 0.0f;
    float sliceTopR[3] = {0.0f, 0.0f, 0.0f};
    float sliceBase[3] = {0.0f, 0.0f, 0.0f};
    int sliceCount = -1;
    bool editing = false;
    // The largest radius ever given; never lowered, so the box never shrinks.
    float maxR = -1.0f;

    // Drawn in pass 1 (that is, by nothing).
    eHShape();
    ~eHShape() override;

    void update(eAnimate* anim, float dt, float t, const eSRP* parentWorld, bool moved) override;
    void innerDraw(eDrawContext*) override {}
    void outerDraw(eDrawContext* dc) override;
    // No query hits the hull: false, nothing below visited.
    int isect(eIsectAction& action) override;
    void recomputeBoxBound() override;
    void recomputeSphBound() override;

    void beginEdit();
    void setOffset(float h, float r);
    void setRH(int i, float r, float h);
    void endEdit();

    float getIthSliceH(int i) const { return sliceH[i]; }
    float getIthSliceR1(int i) const { return i == 0 ? bottomR : sliceTopR[i - 1]; }
    float getIthSliceR2(int i) const { return sliceTopR[i]; }
    // The centre of the bottom of slice i for a hull standing at pos; the
    // hull is always upright.
    ePoint3 getIthSliceWorldCenter(int i, const ePoint3& pos) const
    {
        return ePoint3(pos.x, pos.y, pos.z + sliceBase[i]);
    }
    float totalH() const { return bottomOffset + sliceH[0] + sliceH[1] + sliceH[2]; }
};

class eSCylinder : public eGeometry {
    E_TYPE(eSCylinder)
public:
    // Nothing ever sizes one: a point until someone does.
    float radius = 0.0f;
    float height = 0.0f;

    // Drawn in pass 1 (that is, by nothing).
    eSCylinder();
    ~eSCylinder() override;

    void update(eAnimate* anim, float dt, float t, const eSRP* parentWorld, bool moved) override;
    void innerDraw(eDrawContext*) override {}
    void outerDraw(eDrawContext* dc) override;
    // No query hits it.
    int isect(eIsectAction& action) override;
    void recomputeBoxBound() override;
};

extern unsigned eHShape_ClassID;
extern unsigned eSCylinder_ClassID;
