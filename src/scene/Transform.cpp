/*
 * Places a subtree: update() takes the local placement from the controller, if there is one,
 * composes it with the parent's world placement and hands the result down to the children. Drawing
 * uses only the local placement, multiplied onto the matrix stack, while collision queries use the
 * cached inverse of the world placement. The bounding sphere is kept in the parent's frame, so a
 * change of the local placement must mark it dirty.
 */
#include "scene/Transform.h"

#include "scene/DrawTrace.h"

#include "collision/ALBox.h"
#include "collision/isectAction.h"
#include "core/Archive.h"
#include "core/Cloner.h"
#include "core/debugKeys.h"
#include "render/DrawContext.h"
#include "render/MatrixStack.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <ostream>
#include <string>

E_REGISTER_CLASS(eTransform, 0x8112, eGroup, &eGroup::handler)

int eTransform::_InstanceCount = 0;
bool eTransform::_IsDumpSRPEnabled = false;
bool eTransform::_IsDumpCtrlEnabled = false;

const eFrameInverse& eFrameInverse::of(const eSRP& p)
{
    // The stored placement starts as the identity, so without the built flag a first identity
    // query would return a matrix that was never filled.
    if (built && std::memcmp(&from, &p, sizeof p) == 0)
        return *this;
    p.toInverseMatrix4(matrix);
    // Any element with an all-ones exponent (infinite or NaN) leaves no frame.
    unsigned nonFinite = 0;
    for (float e : matrix.m)
        nonFinite |= (std::bit_cast<unsigned>(e) & 0x7F800000u) == 0x7F800000u;
    undoable = p.scale != 0.0f && !nonFinite;
    from = p;
    built = true;
    return *this;
}

eTransform::eTransform()
{
    ++_InstanceCount;
}

eTransform::eTransform(const eString& n, eGroup* p) : eGroup(n, p)
{
    ++_InstanceCount;
}

eTransform::eTransform(eTransform& source, eCloner& cloner)
    : eGroup(source, cloner), local(source.local), world(source.world), previousWorld(source.previousWorld)
{
    ++_InstanceCount;
    // Sharing clones animate from the same controller object; otherwise the cloner supplies the
    // copy's own.
    if (cloner.shareData)
        ctrl = source.ctrl;
    else
        ctrl = cloner.clone(source.ctrl);
}

eTransform::~eTransform()
{
    --_InstanceCount;
    ctrl = nullptr;
}

eObject* eTransform::clone(eCloner& cloner)
{
    return new eTransform(*this, cloner);
}

void eTransform::serialize(eArchive& ar)
{
    if (!ar.dynamicOnly)
        eGroup::serialize(ar);
    ar << local << world;
    // The archive writes world directly, past setWorld(), so the change has to be announced here.
    eNode_placementChanged();
    // The previous placement is not in the record; setting it equal keeps loading from looking
    // like movement.
    if (ar.isLoading())
        previousWorld = world;
    if (!ar.dynamicOnly)
        ar << ctrl;
}

void eTransform::serializeSRPCtrl(eArchive& ar)
{
    ar << ctrl;
}

void eTransform::postLoadLocalSRP(eArchive&)
{
    // The parent's world placement must already be right, so parents have to be handled before
    // their children.
    if (eTransform* pt = getParentTransform())
        setWorld(local + pt->world);
    else
        setWorld(local);
}

void eTransform::applyTransformToModelviewStack(eMatrixStack& stack)
{
    stack.mult(local);
}

void eTransform::update(eAnimate* anim, float dt, float t, const eSRP* parentWorld, bool)
{
    flags &= ~NODE_WORLD_CHANGED;
    // Saved before anything is composed, since the comparison below decides the changed flag. With
    // no rotation and unit scales, a local x of 1 under a parent at 10 gives 11; if it was 11
    // before, the flag stays clear.
    previousWorld = world;
    if (ctrl) {
        const eSRP before = local;
        local = ctrl->getValue(anim);
        if (local != before)
            dirtySphBound();
    }
    setWorld(parentWorld ? local + *parentWorld : local);
    if (world != previousWorld) {
        flags |= NODE_WORLD_CHANGED;
        if (alBox)
            alBox->setPos(world.position);
    }
    eGroup::update(anim, dt, t, &world, (flags & NODE_WORLD_CHANGED) != 0);
}

void eTransform::restart(eAnimate* anim)
{
    if (anim) {
        if (ctrl) {
            const eSRP before = local;
            local = ctrl->getValue(anim);
            if (local != before)
                dirtySphBound();
        }
        eTransform* pt = getParentTransform();
        setWorld(pt ? local + pt->world : local);
        // The jump back to the start must not count as movement.
        previousWorld = world;
    }
    eGroup::restart(anim);
}

void eTransform::recomputeSphBound()
{
    eGroup::recomputeSphBound();
    // A negative radius is left alone, because fabs would turn it into a real one. Without
    // rotation, centre (1, 0, 0) and radius 2 under scale -3 and position (0, 0, 5) become centre
    // (-3, 0, 5) and radius 6.
    if (sphBound.radius >= 0.0f) {
        ePoint3 c;
        local.rotation.xform(c, sphBound.centre);
        sphBound.centre = c * local.scale + local.position;
        sphBound.radius = std::fabs(sphBound.radius * local.scale);
    }
}

void eTransform::outerDraw(eDrawContext* dc)
{
    if (local.scale == 0.0f)
        return;
    // Read once, so that the indent added before drawing is taken off again even if the key
    // toggles meanwhile.
    const bool trace = eisKeyToggled(94);
    if (trace) {
        dumper << "eTransform::outerDraw(): \"" << name << "\", local: " << local << " {\n";
        dumper.indent += 2;
    }
    eTransform* saved = nullptr;
    dc->pushTransform(saved);
    dc->currentTransform = this;
    dc->matrixStack.push();
    applyTransformToModelviewStack(dc->matrixStack);
    eNode::outerDraw(dc);
    dc->matrixStack.pop();
    dc->popTransform(saved);
    if (trace) {
        dumper.indent -= 2;
        dumper << "}\n";
    }
}

int eTransform::isect(eIsectAction& action)
{
    return action.isectTransform(this);
}

void eTransform::dump(std::ostream& os, int indent)
{
    if (_IsDumpSRPEnabled || eisKeyToggled(103)) {
        // A negative indent counts as 0; converted to a string length it would become enormous.
        const std::string pad(indent > 0 ? indent : 0, ' ');
        const std::string deeper(std::size_t(indent > 0 ? indent : 0) + 10, ' ');
        os << pad << "& Transform[" << getType()->getName() << "]: " << name << '\n';
        os << deeper << " * world: " << world << '\n';
        os << deeper << " * local: " << local << '\n';
    }
    eGroup::dump(os, indent);
    if (_IsDumpCtrlEnabled && ctrl) {
        os << (ctrl->isAnimated() ? "animated: " : "static: ");
        ctrl->dump(os, indent);
    }
}
