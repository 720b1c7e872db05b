/*
 * Turns an actor's movement into a steady point to look at and aims the observer at it. A frame
 * runs preUpdate, which traces the floor under the actor; preEval with a growing fraction of the
 * frame, which moves the target between the frame's two ends; and postUpdate, which stores the
 * next start. Sudden height steps go into prevTargetPos at once while _offsetValue takes the
 * opposite amount and eases to zero, so their sum in getTargetPos stays smooth. resetTarget has to
 * come first, as it gives both ends of the interpolation their first values.
 */
#include "game/camera/CameraTarget.h"

#include "collision/ALBox.h"
#include "core/cameraMath.h"
#include "core/messages.h"
#include "game/hero/checkers.h"
#include "game/hero/extraAlbox.h"
#include "render/Observer.h"
#include "scene/Pivot.h"
#include "scene/Scene.h"
#include "script/Actor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

E_REGISTER_CLASS(eCameraTarget, 0xca3e7a10, Gadget, &eCameraTarget::handler)

static GadgetMembers cameraTargetMembers(
    &eCameraTarget::_TypeInfo,
    {gadgetMember<&eCameraTarget::useTracePoint>(eCameraTarget::USE_TRACE_POINT),
     gadgetMember<&eCameraTarget::keepTracePointMode>(eCameraTarget::KEEP_TRACE_POINT_MODE),
     gadgetMember<&eCameraTarget::_lookAtH>(eCameraTarget::LOOK_AT_H),
     gadgetMember<&eCameraTarget::sphBoundRadius>(eCameraTarget::SPH_BOUND_RADIUS),
     gadgetMember<&eCameraTarget::sphBoundOffset>(eCameraTarget::SPH_BOUND_OFFSET),
     gadgetMember<&eCameraTarget::slopeEpsilon>(eCameraTarget::SLOPE_EPSILON),
     gadgetMember<&eCameraTarget::maxZVelocity>(eCameraTarget::MAX_Z_VELOCITY),
     gadgetMember<&eCameraTarget::offsetInterpMult>(eCameraTarget::OFFSET_INTERP_MULT),
     gadgetMember<&eCameraTarget::offsetEaseFrom>(eCameraTarget::OFFSET_EASE_FROM),
     gadgetMember<&eCameraTarget::offsetEaseTo>(eCameraTarget::OFFSET_EASE_TO),
     gadgetMember<&eCameraTarget::gravityAccel>(eCameraTarget::GRAVITY_ACCEL),
     gadgetMember<&eCameraTarget::gravityZDist>(eCameraTarget::GRAVITY_Z_DIST),
     gadgetMember<&eCameraTarget::numFilterSamples>(eCameraTarget::NUM_FILTER_SAMPLES)});
static eFloatValueMembers<&eCameraTarget::offsetH> offsetHMembers(&eCameraTarget::_TypeInfo, eCameraTarget::OFFSET_H);
static eFloatValueMembers<&eCameraTarget::offsetZ> offsetZMembers(&eCameraTarget::_TypeInfo, eCameraTarget::OFFSET_Z);

namespace {

// The floor search's reach above and below the actor, and the height above
// it that separates ceilings from floors.
constexpr float kProbeUp = 600.0f;
constexpr float kProbeDown = 5000.0f;
// preEval uses the same distance as a tolerance: an actor up to this far below the trace point
// still counts as standing on the floor.
constexpr float kProbeSplit = 50.0f;
// Walkable slopes: the floor normal's z at 40 degrees.
constexpr float kSlopeNormalZ = 0.766f;
// The highest the target may hang above the actor.
constexpr float kPrecipice = 400.0f;

// An interpolation that lands on b exactly at the end of the frame.
ePoint3 lerpToFrame(const ePoint3& a, const ePoint3& b, float frac)
{
    // a + (b - a) can miss b by a rounding error, so the last step returns b itself.
    if (frac == 1.0f)
        return b;
    return a + (b - a) * frac;
}

} // namespace

eCameraTarget::eCameraTarget() = default;

eCameraTarget::~eCameraTarget() = default;

ePoint3 eCameraTarget::ownerPosition() const
{
    return owner ? owner->world.position : ePoint3(0.0f, 0.0f, 0.0f);
}

eALBox* eCameraTarget::findBox() const
{
    if (!owner)
        return nullptr;
    // An extra box, when the actor has that gadget and it holds one, takes precedence over the
    // actor's own.
    if (auto* extra = static_cast<eExtraAlbox*>(owner->findGadget(&eExtraAlbox::_TypeInfo)))
        if (eALBox* b = extra->getBox())
            return b;
    return owner->getALBox();
}

eALBox* eCameraTarget::currentBox()
{
    // A box its node has let go (the extra actor ended) lists nothing.
    if (!box || !box->node)
        box = findBox();
    return box;
}

void eCameraTarget::restart()
{
    offsetH.restart(eScene::current());
    offsetZ.restart(eScene::current());
    tracePointUsed = useTracePoint;
    floorNormal = ePoint3(0.0f, 0.0f, 1.0f);
    floorSurface = -1;
    sphBoundOn = true;
    heightChange = 0.0f;
    box = findBox();
    if (!box)
        error("no ALBox. use /prop misc.sphere.radius = 1/ to create it...");
    fallTime = 0.0f;
    // This value serves the warning alone. The field keeps what was set, and getNumFilterSamples
    // clamps it again at each use.
    const int samplesUsed = std::clamp(numFilterSamples, 1, kMaxSamples);
    if (samplesUsed != numFilterSamples)
        std::printf("WARNING: camera target of %s: numFilterSamples %d acts as %d\n",
                    owner ? *owner->getName() : "nobody", numFilterSamples, samplesUsed);
}

void eCameraTarget::reset(eObserver*)
{
    frameStartActorPos = actorPos = ownerPosition();
    if (!findFloor()) {
        std::printf("eCameraTarget::reset( eObserver* _ ): no ground: %d\n", floorSurface);
        // A failed findFloor updates x and y but leaves the old height in tracePoint, so the whole
        // position is taken from the owner.
        tracePoint = ownerPosition();
    }
    // Both ends of the interpolation get the same point; otherwise the first preEval would sweep
    // in from the place before the reset.
    frameTracePoint = frameStartTracePoint = tracePoint;
}

void eCameraTarget::resetTarget(eObserver* observer)
{
    if (!currentBox())
        error("ALBox required.");
    // A duration of zero or less means that no ease is running.
    offsetDuration = -1.0f;
    _offsetValue = 0.0f;
    fallTime = 0.0f;
    floorSolid = false;
    heightChange = 0.0f;
    fixedPivot = false;
    // The target's own step: a follow controller's reset comes here, and a
    // proxy's reset works on another target.
    eCameraTarget::reset(observer);
    // Needs the tracePoint and actorPos that reset has just stored, one of which it copies.
    resetTargetPos();
    // reset's floor search has marked the ceiling valid, so this has to follow it; the mark
    // returns with the next findFloor. Dropping the sample count keeps views from before the reset
    // out of the average.
    ceilingValid = false;
    sampleCount = 0;
}

ePoint3 eCameraTarget::getTargetPos()
{
    // When the floor rises by 30, prevTargetPos.z gains 30 and _offsetValue becomes -30, so the
    // sum starts unchanged and climbs as the offset eases to 0. offsetH is added on top and takes
    // no part in that balance.
    return prevTargetPos + ePoint3(0.0f, 0.0f, _offsetValue + offsetH.computeValue());
}

eQuat eCameraTarget::getTargetRot()
{
    return owner ? owner->world.rotation : eQuat::identityQuat;
}

eString eCameraTarget::getTargetName()
{
    eString name = eString(getType()->name) + ": ";
    if (owner)
        name += owner->getName();
    return name;
}

bool eCameraTarget::findFloor()
{
    const ePoint3 at = ownerPosition();
    eVerticalTrace trace;
    trace.start = ePoint3(at.x, at.y, at.z + kProbeUp);
    trace.end = ePoint3(at.x, at.y, at.z - kProbeDown);
    trace.ceilingThreshold = trace.groundThreshold = at.z + kProbeSplit;
    if (eALBox* b = currentBox())
        trace.iterateColliders(b);

    const bool ground = trace.groundType != -1;
    floorSurface = trace.groundType;
    // Water counts as ground for the trace point but not as solid, which keeps preEval from
    // letting the target fall towards it.
    floorSolid = ground && !(trace.groundType & WATER_BIT);

    const bool ceiling = trace.ceilingType != -1;
    const bool underWater = ceiling && (trace.ceilingType & WATER_BIT);
    ceilingValid = true;
    // A water surface overhead is no ceiling, and without a real one the point lies at the top of
    // the probe, 600 above the actor.
    ceilingPoint = ceiling && !underWater ? trace.ceilingPoint : at + ePoint3(0.0f, 0.0f, kProbeUp);

    if (underWater) {
        // The view follows the water surface above the actor.
        tracePoint = trace.ceilingPoint;
        // An upright normal has no horizontal part, so preEval's slope step is skipped under
        // water.
        floorNormal = ePoint3(0.0f, 0.0f, 1.0f);
        if (ground && trace.groundPoint.z > tracePoint.z)
            tracePoint.z = trace.groundPoint.z;
        return true;
    }
    if (ground) {
        floorNormal = trace.groundNormal;
        tracePoint = trace.groundPoint;
        return true;
    }
    // The height and the normal stay as last found, so the target does not drop when the actor
    // passes over a gap without ground.
    tracePoint.x = at.x;
    tracePoint.y = at.y;
    return false;
}

void eCameraTarget::preUpdate()
{
    heightChangeApplied = 0.0f;
    // Has to come before findFloor, which traces from the owner's world position.
    if (owner) {
        // The physics may have moved the actor since the tree placed it.
        eTransform* parent = owner->getParentTransform();
        if ((owner->flags & PIVOT_SRP_INHERIT) && parent)
            owner->setWorld(owner->local + parent->world);
        else
            owner->setWorld(owner->local);
    }
    // Saved before findFloor overwrites it: the last trace point becomes this frame's start and
    // the new one its end. With fixedPivot the point follows the actor in x and y but keeps its
    // height.
    frameStartTracePoint = tracePoint;
    const float pivotHeight = tracePoint.z;
    findFloor();
    if (fixedPivot)
        tracePoint.z = pivotHeight;
    frameTracePoint = tracePoint;
}

void eCameraTarget::preEval(float dt, float frac)
{
    // The platform's move reaches the target in even shares over the frame.
    const float share = frac * heightChange;
    // Adds only what earlier steps of the frame have not: a change of 12 gives 3 at frac 0.25 and
    // 3 more at 0.5, reaching 12 at 1. On tracePoint the shift survives only with fixedPivot,
    // since the interpolation below replaces the height otherwise.
    tracePoint.z += share - heightChangeApplied;
    prevTargetPos.z += share - heightChangeApplied;
    heightChangeApplied = share;

    const float pivotHeight = tracePoint.z;
    tracePoint = lerpToFrame(frameStartTracePoint, frameTracePoint, frac);
    if (fixedPivot)
        tracePoint.z = pivotHeight;
    const ePoint3 a = lerpToFrame(frameStartActorPos, ownerPosition(), frac);
    actorPos = a;

    if (offsetDuration > 0.0f) {
        offsetElapsed += dt;
        const float u = offsetElapsed / offsetDuration;
        if (u >= 1.0f) {
            offsetDuration = -1.0f;
            _offsetValue = 0.0f;
        } else {
            // Runs from -offsetTotal at the start of the ease to 0 at its end.
            _offsetValue = -offsetTotal * (1.0f - ease(u, offsetEaseFrom, offsetEaseTo));
        }
    }

    if (!keepTracePointMode && useTracePoint != isTracePointUsed()) {
        if (useTracePoint) {
            const float d = tracePoint.z - a.z;
            if (d > 0.0f)
                recomputeOffset(-notifyHChange(d));
            tracePointUsed = true;
        } else {
            // With the target at 130 and the actor at 100, the target drops by 30 and the offset
            // grows by 30, so the view starts from where it was. This has to read prevTargetPos
            // before the next line replaces it.
            recomputeOffset(-notifyHChange(prevTargetPos.z - a.z));
            prevTargetPos = a;
            tracePointUsed = false;
        }
    }

    if (!isTracePointUsed()) {
        prevTargetPos = a;
        return;
    }

    ePoint3 p = prevTargetPos;
    const ePoint3& n = floorNormal;
    // A floor normal of (-0.5, 0, 0.866) gives t = (0.866, 0, 0.5), which points uphill. A level
    // move of 10 along x then raises p.z by 5, a move across the slope by nothing, and a move
    // downhill lowers it. What remains to the trace point is settled below. A flat floor has h
    // near 0 and is skipped, as h is a divisor.
    if (std::fabs(n.z) >= kSlopeNormalZ && floorSurface >= 0) {
        // Along a walkable slope the target climbs as the actor moves.
        ePoint3 v(a.x - p.x, a.y - p.y, tracePoint.z - p.z);
        const float h = length2D(n);
        if (h > 0.0001f) {
            const ePoint3 t(-n.z * n.x / h, -n.z * n.y / h, h);
            ePoint3 u = v;
            u.unify();
            p.z += t.z * (u.x * t.x + u.y * t.y) * length2D(v) / length2D(t);
        }
    }

    const bool onFloor = floorSurface != -1 && floorSurface != HURT_LAVA && a.z >= tracePoint.z - kProbeSplit &&
                         a.z <= tracePoint.z + 1.0f;
    // The target snaps up to a higher floor at any time, but down to a lower one only while the
    // actor stands on it. During a jump neither holds, so the target keeps its height instead of
    // bobbing with the actor.
    if (tracePoint.z > p.z || onFloor) {
        const float d = tracePoint.z - p.z;
        p.z = tracePoint.z;
        fallTime = 0.0f;
        // Small steps are followed without an ease. With dt = 1, slopeEpsilon = 1 and maxZVelocity
        // = 3, a step of 0.5 is taken directly, a step of 2 starts an ease only when none is
        // running, and a step of 5 restarts one already under way.
        if (std::fabs(d) > slopeEpsilon * dt && (std::fabs(d) > maxZVelocity * dt || offsetDuration <= 0.0f))
            recomputeOffset(d);
    } else if (!fixedPivot && floorSolid && p.z - a.z > gravityZDist) {
        fallTime += dt;
        // This step's share of a fall of gravityAccel * t * t / 2. With an acceleration of 2 and
        // dt = 1 the steps are 1, 3 and 5, together 9 after three. The clamp below stops the fall
        // at the trace point.
        p.z -= gravityAccel * (fallTime * fallTime - (fallTime - dt) * (fallTime - dt)) / 2.0f;
        p.z = std::max(p.z, tracePoint.z);
    } else {
        fallTime = 0.0f;
    }

    static const float sin20 = std::sin(20.0f * 3.14159265f / 180.0f);
    // Faces whose normal rises 20 degrees or less above the horizontal are too close to walls for
    // the limit to apply.
    if (p.z - a.z > kPrecipice && floorSurface >= 0 && floorSurface != HURT_LAVA && std::fabs(n.z) > sin20)
        p.z = a.z + kPrecipice;

    prevTargetPos = ePoint3(a.x, a.y, p.z);
}

void eCameraTarget::applyLookAtTarget(eObserver* observer, float h)
{
    ePoint3 lookAt = getLookAtPt();
    lookAt.z += h;
    applyLookAtPoint(observer, lookAt);
}

void eCameraTarget::postUpdate()
{
    heightChange = heightChangeApplied = 0.0f;
    // The actor's place now is where the next frame's interpolation starts.
    frameStartActorPos = ownerPosition();
}

bool eCameraTarget::isTracePointUsed()
{
    return tracePointUsed;
}

float eCameraTarget::getSphBoundRadius()
{
    return sphBoundRadius;
}

float eCameraTarget::getSphBoundOffset()
{
    return sphBoundOffset;
}

void eCameraTarget::applyLookAtPoint(eObserver* observer, ePoint3 lookAt)
{
    lookAt.z += offsetZ.computeValue();
    const ePoint3 eye = observer->local.position;
    const ePoint3 d = lookAt - eye;
    const float distance = length2D(d);
    float pitch = computePitch(d.normalize());

    const float radius = getSphBoundRadius();
    // A negative radius switches the correction off, as disableSphBound does. With a 60 degree
    // fov, view is 30 degrees: a sphere centred 20 degrees above the pitch with a half-angle of 15
    // reaches 35, so the pitch rises by 5. Below the pitch the same sum lowers it.
    if (radius >= 0.0f && sphBoundOn) {
        // Just enough pitch to keep the sphere round the actor between the
        // top and bottom edges of the view.
        const ePoint3 toSphere = actorPos + ePoint3(0.0f, 0.0f, getSphBoundOffset()) - eye;
        const float sphPitch = std::atan2(toSphere.z, length2D(toSphere));
        const float half = std::atan2(radius, toSphere.length());
        const float view = observer->fov * 3.14159265f / 180.0f / 2.0f;
        const float rel = sphPitch - pitch;
        if (rel > 0.0f) {
            const float top = rel + half;
            if (top > view)
                pitch += top - view;
        } else {
            const float bottom = half - rel;
            if (bottom > view)
                pitch -= bottom - view;
        }
    }

    for (int i = kMaxSamples - 1; i > 0; --i)
        samples[i] = samples[i - 1];
    samples[0] = Sample{lookAt, pitch, distance, eye};
    sampleCount = std::min(sampleCount + 1, kMaxSamples);

    // One sample means no smoothing, and wasUpdated as defined here answers false. Where the
    // filter does run, sampleCount limits it to views taken since the last reset.
    int n = 1;
    if (wasUpdated() && isLowPassFilterEnabled())
        n = std::min(std::clamp(getNumFilterSamples(), 1, kMaxSamples), sampleCount);

    float meanPitch = 0.0f, meanDistance = 0.0f, meanEyeZ = 0.0f;
    ePoint3 h(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < n; ++i) {
        const Sample& s = samples[i];
        meanPitch += s.pitch;
        meanDistance += s.distance;
        meanEyeZ += s.eye.z;
        // Headings are averaged as vectors, not angles: 350 and 10 degrees at equal distance give
        // 0, not 180. Longer vectors weigh more.
        h.x += s.lookAt.x - s.eye.x;
        h.y += s.lookAt.y - s.eye.y;
    }
    meanPitch /= float(n);
    meanDistance /= float(n);
    meanEyeZ /= float(n);
    h.unify();
    // After unify the squared length should be near 1. A heading that falls short, such as one
    // from an eye straight above the look-at point, is replaced by +x.
    if (h.x * h.x + h.y * h.y < 0.5f) {
        std::printf("WARNING: assert fail cmaDir2D.isNormalized()\n");
        h = ePoint3(1.0f, 0.0f, 0.0f);
    }

    const ePoint3 dir(h.x * std::cos(meanPitch), h.y * std::cos(meanPitch), std::sin(meanPitch));
    observer->setDir(dir);
    ePoint3 g(dir.x, dir.y, 0.0f);
    g.unify();
    // The eye is set back from the newest look-at point by the mean distance along the mean
    // heading, at the mean eye height. With a single sample this gives back the eye's own
    // position, so only the direction changes.
    observer->local.position =
        ePoint3(lookAt.x - g.x * meanDistance, lookAt.y - g.y * meanDistance, meanEyeZ);

    // The history holds no views older than those just used.
    for (int i = n; i < kMaxSamples; ++i)
        samples[i] = samples[n - 1];
}

ePoint3 eCameraTarget::getLookAtPt()
{
    return getTargetPos() + ePoint3(0.0f, 0.0f, _lookAtH);
}

void eCameraTarget::notifyChange(const ePoint3& before, const ePoint3& after)
{
    // Several changes within a frame add up until postUpdate clears them. Only the height is kept,
    // since x and y follow the actor's own position.
    heightChange += after.z - before.z;
}

bool eCameraTarget::wasUpdated()
{
    return false;
}

bool eCameraTarget::isLowPassFilterEnabled()
{
    return true;
}

void eCameraTarget::resetTargetPos()
{
    prevTargetPos = isTracePointUsed() ? tracePoint : actorPos;
}

float eCameraTarget::notifyHChange(float h)
{
    // Passes the height through unchanged; preEval sends its height differences through here when
    // the trace point mode switches.
    return h;
}

int eCameraTarget::getNumFilterSamples()
{
    return std::clamp(numFilterSamples, 1, kMaxSamples);
}

// Call it with the height v that the target has just gained or is about to gain. What is left of a
// running ease is carried over: with -10 remaining, a new step of 30 gives -40, so the visible
// height does not jump. The duration grows as 2 * size for small steps and logarithmically for
// larger ones: before offsetInterpMult, a step of 1 takes 2 and a step of 30 about 17.
void eCameraTarget::recomputeOffset(float v)
{
    const float d = v - _offsetValue;
    const float size = std::fabs(d);
    offsetDuration = offsetInterpMult * std::min(5.0f * std::log(1.0f + size), 2.0f * size);
    offsetElapsed = 0.0f;
    offsetTotal = d;
    _offsetValue = -d;
}

// Messages go on to the object's handler, not the gadget's.
int eCameraTarget::handler(eObject* self, eMsg* msg)
{
    // A null self stays null: the properties can be listed without an object, while the messages
    // that act on one are passed over.
    auto* target = static_cast<eCameraTarget*>(self);
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumAutoBProp3("useTracePoint", USE_TRACE_POINT, true);
            e->enumAutoFProp3("sphBoundOffset", SPH_BOUND_OFFSET, 70.0f);
            e->enumAutoFProp3("sphBoundRadius", SPH_BOUND_RADIUS, 80.0f);
            e->enumAutoFProp3("lookAtH", LOOK_AT_H, 120.0f);
            e->enumAutoFProp3("offsetInterpMult", OFFSET_INTERP_MULT, 1.0f);
            e->enumAutoFProp3("offsetEaseFrom", OFFSET_EASE_FROM, 10.0f);
            e->enumAutoFProp3("offsetEaseTo", OFFSET_EASE_TO, 40.0f);
            e->enumAutoFProp3("slopeEpsilon", SLOPE_EPSILON, 1.0f);
            e->enumAutoFProp3("maxZVelocity", MAX_Z_VELOCITY, 3.0f);
            e->enumAutoFProp3("gravityAccel", GRAVITY_ACCEL, 2.0f);
            e->enumAutoFProp3("gravityZDist", GRAVITY_Z_DIST, 20.0f);
            e->enumAutoIProp3("numFilterSamples", NUM_FILTER_SAMPLES, kMaxSamples);
            e->enumAutoBProp3("keepTracePointMode", KEEP_TRACE_POINT_MODE, false);
            e->enumMsg("enableSphBound", nullptr);
            e->enumMsg("disableSphBound", nullptr);
            e->enumMsg("setActorPosAsTracePoint", nullptr);
        }
    } else if (target && msg->name == "enableSphBound") {
        target->sphBoundOn = true;
        return 1;
    } else if (target && msg->name == "disableSphBound") {
        target->sphBoundOn = false;
        return 1;
    } else if (target && msg->name == "setActorPosAsTracePoint") {
        // The next preUpdate takes tracePoint as the start of its frame, so the target moves from
        // the actor's position to the floor found then.
        target->prevTargetPos = target->tracePoint = target->ownerPosition();
        return 1;
    }
    // An answer of 1 ends the message here; anything else lets offsetZ and then eObject see it.
    if (eFloatValue::handler(target ? &target->offsetH : nullptr, OFFSET_H, "offsetH", msg, 0.0f) == 1)
        return 1;
    if (eFloatValue::handler(target ? &target->offsetZ : nullptr, OFFSET_Z, "offsetZ", msg, 0.0f) == 1)
        return 1;
    return eObject::handler(self, msg);
}
