/*
 * Stores the sizes of the hero's hull and derives its bounds and slice heights from them, while
 * drawing and updating go straight to eNode. The setters raise maxR as radii arrive, and endEdit
 * turns the finished sizes into a bounding box and stacked slice bases.
 */
#include "game/hero/nodes.h"

#include <cmath>

E_REGISTER_CLASS(eSCylinder, 0xCCCCC0, eGeometry, &eNode::handler)
E_REGISTER_CLASS(eHShape, 0xCCCCC1, eGeometry, &eNode::handler)

eHShape::eHShape()
{
    flags |= NODE_PASS1;
}

eHShape::~eHShape() = default;

void eHShape::update(eAnimate* anim, float dt, float t, const eSRP* parentWorld, bool moved)
{
    eNode::update(anim, dt, t, parentWorld, moved);
}

void eHShape::outerDraw(eDrawContext* dc)
{
    eNode::outerDraw(dc);
}

int eHShape::isect(eIsectAction&)
{
    return 0;
}

void eHShape::recomputeBoxBound()
{
    const float m = maxR;
    // The box is 2 units larger than the hull on each side.
    boxBound = eBox3(ePoint3(-m - 2.0f, -m - 2.0f, bottomOffset - 2.0f), ePoint3(m + 2.0f, m + 2.0f, totalH() + 2.0f));
}

void eHShape::recomputeSphBound()
{
    sphBound = eSphere(ePoint3(0.0f, 0.0f, 0.0f), std::fabs(totalH()));
}

void eHShape::beginEdit()
{
    editing = true;
    sliceCount = 3;
}

void eHShape::setOffset(float h, float r)
{
    bottomOffset = h;
    bottomR = r;
    sliceBase[0] = h;
    if (r > maxR)
        maxR = r;
}

void eHShape::setRH(int i, float r, float h)
{
    // Only the top radius is given; the slice's bottom radius is the top of the one below, so the
    // outline has no steps.
    sliceH[i] = h;
    sliceTopR[i] = r;
    if (r > maxR)
        maxR = r;
}

void eHShape::endEdit()
{
    editing = false;
    // The hero query refreshes the box again when it finds the flag set.
    flags |= NODE_BOX_DIRTY;
    recomputeBoxBound();
    // An offset of 10 with heights 20, 30 and 40 gives bases 10, 30 and 60.
    float base = bottomOffset;
    for (int i = 0; i < 3; ++i) {
        sliceBase[i] = base;
        base += sliceH[i];
    }
}

// ---- eSCylinder

eSCylinder::eSCylinder()
{
    flags |= NODE_PASS1;
}

eSCylinder::~eSCylinder() = default;

void eSCylinder::update(eAnimate* anim, float dt, float t, const eSRP* parentWorld, bool moved)
{
    eNode::update(anim, dt, t, parentWorld, moved);
}

void eSCylinder::outerDraw(eDrawContext* dc)
{
    eNode::outerDraw(dc);
}

int eSCylinder::isect(eIsectAction&)
{
    return 0;
}

void eSCylinder::recomputeBoxBound()
{
    boxBound = eBox3(ePoint3(-radius, -radius, 0.0f), ePoint3(radius, radius, height));
}
