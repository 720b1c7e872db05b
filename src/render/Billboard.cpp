/*
 * Keeps a transform's children turned to the camera. update takes the observer's rotation, sets
 * the world placement from it and hands that to the children; applyTransformToModelviewStack
 * builds the matching matrix when drawing, from the world placement in the z-only mode and from
 * the stack's own top in the free mode.
 */
#include "render/Billboard.h"

#include "core/Application.h"
#include "core/Archive.h"
#include "core/Logf.h"
#include "core/debugKeys.h"
#include "render/MatrixStack.h"
#include "render/Observer.h"

#include <cmath>

E_REGISTER_CLASS(eBillboard, 0x8222, eTransform, &eGroup::handler)

eBillboard::eBillboard(eBillboard& source, eCloner& cloner)
    : eTransform(source, cloner), fullBillboard(source.fullBillboard)
{
}

eObject* eBillboard::clone(eCloner& cloner)
{
    return new eBillboard(*this, cloner);
}

void eBillboard::serialize(eArchive& ar)
{
    eTransform::serialize(ar);
    if (ar.version() >= 87)
        ar.swap1(&fullBillboard);
    else if (ar.isLoading())
        fullBillboard = 0;
}

void eBillboard::update(eAnimate* anim, float dt, float t, const eSRP* parentWorld, bool parentMoved)
{
    if (eisKeyToggled(82)) {
        eTransform::update(anim, dt, t, parentWorld, parentMoved);
        return;
    }
    eApplication* app = eApplication::_Current;
    eObserver* observer = app ? app->getObserver() : nullptr;
    if (!observer)
        errorf("eBillboard: no observer to face.");
    local.rotation = eQuat::identityQuat;
    eSRP w = parentWorld ? local + *parentWorld : local;
    w.rotation = fullBillboard ? observer->getFullBillboard() : observer->getZBindBillboardRot();
    setWorld(w);
    // Composed with the parent's rotation again, this gives the billboard's.
    local.rotation = world.rotation / (parentWorld ? parentWorld->rotation : eQuat::identityQuat);
    dirtySphBound();
    // Passes true even when the parent stood still, because the rotation also depends on the
    // observer.
    eGroup::update(anim, dt, t, &world, true);
}

void eBillboard::applyTransformToModelviewStack(eMatrixStack& stack)
{
    if (!fullBillboard) {
        // The world placement already holds the parents' part.
        stack.loadView();
        stack.mult(world);
        return;
    }
    stack.translate(local.position);
    stack.scale(local.scale);
    const float* top = stack.getTop()->m;
    // The length of the first column is the scale gathered so far. The new matrix keeps only this
    // scale, on all three axes, and the translation; dropping the rotation lines the axes up with
    // the view.
    const float s = std::sqrt(top[0] * top[0] + top[1] * top[1] + top[2] * top[2] + top[3] * top[3]);
    eMatrix4 m = {};
    m.m[0] = m.m[5] = m.m[10] = s;
    m.m[12] = top[12];
    m.m[13] = top[13];
    m.m[14] = top[14];
    m.m[15] = 0.9999f;
    stack.load(m, s);
    const float halfQuarter = 3.14159265f / 4.0f;
    // A quaternion holds the sine and cosine of half the angle, so pi/4 makes a quarter turn about
    // x, which swaps the y and z directions up to sign.
    stack.rotate(eQuat(std::sin(halfQuarter), 0.0f, 0.0f, std::cos(halfQuarter)));
}
