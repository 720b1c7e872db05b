/*
 * Moves the hero once per update by passing a wanted placement through steps that share startSRP,
 * targetSRP and displacement. The placement is first carried along with the ground found by the
 * previous update, then the pad response turns stick and root motion into a displacement, and the
 * collision response sweeps that through the scene before the actor gets the result. The ground
 * met in the sweep stays in the history, so stepping on or off an actor is reported one update
 * later. begin has to find the siblings before any of this runs.
 */
#include "game/hero/BasePhysics.h"

#include "core/Application.h"
#include "core/debugKeys.h"
#include "core/messages.h"
#include "game/hero/checkers.h"
#include "game/hero/history.h"
#include "game/hero/nodes.h"
#include "game/hero/padgadget.h"
#include "gadgets/LookAtCtrl.h"
#include "host/host.h"
#include "render/Geometry.h"
#include "render/Material.h"
#include "render/Observer.h"
#include "script/Actor.h"

#include <cmath>
#include <cstdio>
#include <cstring>

E_REGISTER_ABSTRACT(eBasePhysics, 0x2df00, Gadget, &eBasePhysics::handler)
E_REGISTER_ABSTRACT(ePhysics, 0x2df01, eBasePhysics, &eBasePhysics::handler)

namespace {

// Surface-type words the responses test by name.
enum : int {
    // Compared as whole words, unlike the SURFACE_ masks, which are tested as bits.
    KILL_WATER = 0x30000009,
    GIRAFFE_WATER = 0x1000000a,
    HURT_LAVA = 0x2000000d,
    KILL_OBJECT = 0x2000000e,
};

const eSRP kIdentitySRP{eQuat(0, 0, 0, 1), ePoint3(0, 0, 0), 1.0f};

bool readStdinLine(char* line, int size)
{
    return eBasePhysics::readLine(stdin, line, size);
}

bool hasWindow()
{
    return hostConfig().window;
}

void switchKeyOff(int key)
{
    // Counts one more press to flip the toggle; the cast lets a count of 255 wrap to 0.
    if (eisKeyToggled(key))
        esetKeyToggleCount(key, static_cast<unsigned char>(egetKeyToggleCount(key) + 1));
}

} // namespace

eTeleportReadLine eBasePhysics::teleportReadLine = readStdinLine;
bool (*eBasePhysics::teleportConsoleAvailable)() = hasWindow;

bool eBasePhysics::readLine(std::FILE* in, char* line, int size)
{
    if (!std::fgets(line, size, in))
        return false;
    // With size 4, "abcdef" gives "abc" and the rest is dropped. A line of exactly size - 1
    // characters also ends up in the loop below, which then eats only its line break.
    const size_t n = std::strlen(line);
    if (n > 0 && line[n - 1] == '\n') {
        line[n - 1] = '\0';
        return true;
    }
    // A longer line: the rest is dropped, so that it is not read as the
    // next answer.
    for (int c = std::fgetc(in); c != EOF && c != '\n'; c = std::fgetc(in)) {
    }
    return true;
}

eBasePhysics::eBasePhysics() = default;

eBasePhysics::~eBasePhysics()
{
    pad = nullptr;
    history = nullptr;
}

eQuat eBasePhysics::yawRotation(float radians)
{
    // 10430.378 is 65,536 / 2π, and the shift and mask leave 32,768 steps per turn. For 1.0 radian
    // u is 10430, index 5215 and half 0.49998, half the angle as a quaternion needs. For -1.0 the
    // mask gives 27553, which is the same turn counted from the other side, so negative and large
    // angles wrap without a branch.
    const int u = int(radians * 10430.378f);
    const int index = (u >> 1) & 0x7FFF;
    const float half = float(index) * 9.58738e-05f;
    return eQuat(0.0f, 0.0f, std::sin(half), std::cos(half));
}

float eBasePhysics::yawOf(const eQuat& r)
{
    // An unturned rotation gives atan2(1, 1), π/4 and not 0, so the result is of use only when
    // compared with another yawOf, as linkToParent does.
    const ePoint3 v = r * ePoint3(1.0f, 1.0f, 1.0f);
    return std::atan2(v.x, v.y);
}

void eBasePhysics::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    if (!actor->getALBox())
        error("Need ALBox in actor...");
    history = static_cast<eHistory*>(findGadget(state, &eHistory::_TypeInfo));
    if (!history)
        error("Need eHistory...");
    pad = static_cast<ePadGadget*>(findGadget(state, &ePadGadget::_TypeInfo));
    if (!pad)
        error("Need ePadGadget...");
    neck = static_cast<eGiraffeNeck*>(findGadget(state, &eGiraffeNeck::_TypeInfo));
    // The controller's motion now reaches the actor through ctrlDelta alone; with the flag still
    // set, the pivot would apply it a second time.
    actor->flags &= ~PIVOT_CTRL_APPLIED;
    // Needs the history, whose radii and heights size the hull, and comes before the query is
    // initialised with the actor.
    attachHShape();
    query.initialize(actor);
    query.flatEdgesOnly = false;
    query.setWaterDetect(history->detectWaterStart, history->detectWaterEnd);
    moveOnTheWall = false;
    history->velocity = ePoint3(0.0f, 0.0f, 0.0f);
    history->setCameraPivotPoint(actor->world.position);
    animRate = 1.0f;
}

int eBasePhysics::getStatus(const eString& name, eObject* argument)
{
    if (name == "moveOnTheWall")
        return moveOnTheWall;
    return Gadget::getStatus(name, argument);
}

void eBasePhysics::teleportAid()
{
    // Changes only targetSRP.position. update calls this before linkToParent, which keeps the
    // difference between target and start, so the jump survives being carried by a platform.
    if (!eisKeyToggled('1') || eisKeyToggled('r'))
        return;
    // Only a developer at a window can answer; a headless run never waits
    // on its input.
    if (teleportConsoleAvailable()) {
        char line[kTeleportLineSize];
        for (;;) {
            std::printf("\nENTER POSITION x,y,z: ");
            std::fflush(stdout);
            bool got;
            // Blank lines are skipped without asking again; the end of the input leaves the
            // position as it was.
            while ((got = teleportReadLine(line, kTeleportLineSize)) && line[0] == '\0') {
            }
            if (!got)
                break;
            float x, y, z;
            if (std::sscanf(line, "%f,%f,%f", &x, &y, &z) == 3) {
                targetSRP.position = ePoint3(x, y, z);
                break;
            }
            std::printf("invalid format. try again.\n");
        }
    }
    switchKeyOff('1');
}

// The order matters: linkToParent must see the old parents before they are shifted, and startSRP
// is taken again after it, so that the platform's motion is not swept as a move of the hero's own.
void eBasePhysics::update(eAnimate* animation)
{
    Actor* actor = owner;
    frameStep = animation ? animation->lastStep : 0.0f;
    startSRP = actor->local;
    targetSRP = startSRP;
    teleportAid();
    ctrlDelta = actor->ctrl ? actor->getSRPCtrlDelta() : kIdentitySRP;
    linkToParent(true);
    startSRP = targetSRP;
    actor->setRate(animRate, 0.0f);
    displacement = padResponse();
    // The last ground becomes the previous one and the current one is cleared; collisionResponse
    // sets it again only if it finds ground, so a hero in the air ends the update without a
    // parent.
    history->setPrevParent(history->getGeoParent());
    history->setParent(nullptr);
    collisionResponse();
    actor->local = targetSRP;
    actor->dirtySphBound();
    checkEnv();
    sendEvents();
}

void eBasePhysics::restart()
{
    frameStep = 0.5f;
    moveOnTheWall = false;
    Actor* actor = owner;
    if (history && actor && history->putOnTracePointEnabled) {
        const ePoint3 pos = actor->world.position;
        int ceilingType, groundType;
        ePoint3 ceilingPoint, ceilingNormal, groundPoint, groundNormal;
        history->checkVerticalBounding(ceilingType, ceilingPoint, ceilingNormal, groundType, groundPoint, groundNormal,
                                       pos, nullptr);
        if (groundType == eHistory::TYPE_NONE) {
            history->setCameraPivotPoint(pos);
        } else {
            history->setCameraPivotPoint(groundPoint);
            // Ground less than 200 units above or below pulls the hero onto it. With the hero at z
            // 1000, ground at 850 moves him, while ground at 750 moves only the camera pivot.
            if (std::fabs(groundPoint.z - pos.z) < 200.0f) {
                actor->local.position = groundPoint;
                actor->dirtySphBound();
            }
        }
    }
    query.restart();
    animRate = 1.0f;
}

void eBasePhysics::sizeHull(eHShape* hull, float cylinderH) const
{
    // Radius 0 on the last ring closes the upper cone to a point. Only the cylinder's height
    // differs between callers, which is how the neck lengthens the hull.
    hull->beginEdit();
    hull->setOffset(history->traceH, 0.0f);
    hull->setRH(0, history->shapeR, history->lowerConeH);
    hull->setRH(1, history->shapeR, cylinderH);
    hull->setRH(2, 0.0f, history->upperConeH);
    hull->endEdit();
}

// The wall, ground and ceiling responses, the touched materials and the water point all come from
// the latest run, so they have to be read before the next one.
void eBasePhysics::runQuery(const ePoint3& pos)
{
    query.setPosition(pos);
    query.continueAfterHit = 1;
    query.beginIsect();
    query.iterateColliders(owner->getALBox());
    query.closeIsect(0);
}

bool eBasePhysics::turnTowardsStick(eQuat& r, float share) const
{
    if (!pad->isOutSideDeadZone())
        return false;
    eQuat wanted = pad->getOrientation(pad->getLeftStick());
    wanted.unify();
    // Starts from startSRP's rotation, whatever r held, so calling it twice in one update does not
    // turn the hero further.
    r.slerp(startSRP.rotation, wanted, share);
    r.unify();
    return true;
}

void eBasePhysics::raiseHurtFlag()
{
    raiseHurtFlag(query.materials);
}

void eBasePhysics::raiseHurtFlag(const eMaterialService& materials)
{
    // Raises at most one flag per call; the general test comes last so that it cannot hide the two
    // named surfaces.
    if (materials.ifTouchMaterial(KILL_OBJECT))
        history->toggleEnvFlagOn(eHistory::ENV_KILL_OBJECT);
    else if (materials.ifTouchMaterial(HURT_LAVA))
        history->toggleEnvFlagOn(eHistory::ENV_HURT_LAVA);
    else if (materials.ifAnyHurtObjectFound())
        history->toggleEnvFlagOn(eHistory::ENV_HURT_OBJECT);
}

int eBasePhysics::stepCount(float length, float each, int most)
{
    // With each = 10 and most = 5, a length of 32 gives 4 steps and 80 gives 5. A length of 0
    // still gives 1, so callers can divide by the result.
    const float n = std::ceil(length / each);
    // Also a NaN length gets one step, not an undefined conversion.
    if (!(n > 1.0f))
        return 1;
    return n > float(most) ? most : int(n);
}

int eBasePhysics::truncStepCount(float length, float each, int most)
{
    // A length of 32 with each = 10 gives 3 steps here, where stepCount gives 4.
    const float n = std::trunc(length / each);
    if (!(n > 1.0f))
        return 1;
    return n > float(most) ? most : int(n);
}

void eBasePhysics::attachHShape()
{
    Actor* actor = owner;
    // A hull already under the actor is kept as it is, without being resized here.
    if (actor->findNode(&eHShape::_TypeInfo))
        return;
    auto* hull = new eHShape;
    sizeHull(hull, history->cyliderH);
    actor->attachChild(hull, -1);
}

void eBasePhysics::underWaterNeckSetting(float waterTop, bool inWater)
{
    if (inWater)
        history->toggleEnvFlagOn(eHistory::ENV_UNDER_GIRAFFE_WATER);
    // Built up from the plain cylinder height on each call, so the neck's offset never accumulates
    // from one update to the next.
    float h = history->cyliderH;
    if (neck) {
        neck->setWaterTop(waterTop, inWater);
        h += neck->getOffset();
    }
    if (eHShape* hull = query.hull)
        sizeHull(hull, h);
}

void eBasePhysics::sendEvents()
{
    history->sendEnviromentEvents();
}

void eBasePhysics::linkToParent(bool notifyActors)
{
    eHistory& h = *history;
    eGeometry* ground = h.getGeoParent();
    if (ground) {
        if (eTransform* t = ground->getParentTransform()) {
            const eSRP& w = t->world;
            const eSRP& v = t->previousWorld;
            const ePoint3 p0 = startSRP.position;
            const ePoint3 d = targetSRP.position - p0;
            // The conjugate is the inverse only for a unit quaternion, so the platform's rotation
            // has to be normalised.
            const eQuat vInverse(-v.rotation.x, -v.rotation.y, -v.rotation.z, v.rotation.w);
            // Puts the old position into the platform's previous frame and back out through its
            // current one. A platform that rose 5 units without turning raises the hero by 5; one
            // that turned swings him around its origin.
            const ePoint3 carried = w.position + w.rotation * (vInverse * (p0 - v.position));
            targetSRP.position = carried + d;
            if (eCameraTarget* target = h.cameraTarget)
                target->notifyChange(startSRP.position, targetSRP.position);
            // Only the platform's change of yaw is passed on: its pitch and roll move the hero's
            // position but never tilt him. The constant offset in yawOf is in both terms.
            const eQuat change = yawRotation(yawOf(w.rotation)) / yawRotation(yawOf(v.rotation));
            targetSRP.rotation = targetSRP.rotation * change;
            targetSRP.rotation.unify();
        }
    }
    if (ground != h.getPrevGeoParent() && eisKeyToggled('L')) {
        const ePhysicProp* prop = physicPropOf(ground);
        std::printf("stand on : %s %s\n", ground ? *ground->getName() : "null", prop ? *prop->toName() : "null");
    }
    Actor* actor = h.getParentActor();
    Actor* previous = h.getPrevParentActor();
    // Compares actors, not geometries, so walking between two pieces of one actor sends nothing.
    // The value sent is the vertical velocity left by the previous update, since the pad response
    // has not run yet.
    if (actor != previous && notifyActors) {
        const float value = h.velocity.z;
        if (previous) {
            eFloatMsg out("murok_stepped_out", value);
            owner->send(previous, &out);
        }
        if (actor) {
            eFloatMsg onto("murok_stepped_onto", value);
            owner->send(actor, &onto);
        }
    }
}

int eBasePhysics::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumName("env");
            e->enumStatus("moveOnTheWall", nullptr);
            e->enumName("ctrl");
            e->enumMsg("resetYaw", nullptr);
            e->enumMsg("discardRollPitch", nullptr);
            e->enumMsg("setAnimRate", &eFloat::_TypeInfo);
        }
        return Gadget::_TypeInfo.handler(self, msg);
    }
    auto* physics = dynamic_cast<eBasePhysics*>(self);
    Actor* actor = physics ? physics->owner : nullptr;
    if (!actor)
        return Gadget::_TypeInfo.handler(self, msg);
    if (msg->name == "resetYaw") {
        // Without an application or an observer the world's origin is faced instead.
        eObserver* observer = eApplication::_Current ? eApplication::_Current->getObserver() : nullptr;
        const ePoint3 c = observer ? observer->local.position : ePoint3(0.0f, 0.0f, 0.0f);
        const ePoint3 p = actor->world.position;
        const eQuat yaw = yawRotation(std::atan2(c.x - p.x, c.y - p.y));
        actor->local.rotation = actor->world.rotation = yaw;
        eNode_placementChanged();
        // Both placements are set too, because update writes targetSRP back to the actor and would
        // otherwise undo a turn asked for by a message sent during linkToParent.
        physics->startSRP.rotation = physics->targetSRP.rotation = yaw;
        actor->dirtySphBound();
        return 1;
    }
    if (msg->name == "discardRollPitch") {
        // Keeps the heading and drops the tilt. An unturned actor gives d = (0, -1, 0), whose
        // atan2 is π; adding π makes a full turn, which yawRotation wraps to practically none.
        const ePoint3 d = actor->world.rotation * ePoint3(0.0f, -1.0f, 0.0f);
        actor->local.rotation = yawRotation(std::atan2(d.x, d.y) + 3.14159265f);
        actor->dirtySphBound();
        return 1;
    }
    if (msg->name == "setAnimRate") {
        eRefCounter* p = msg->instanceOf(&eRefMsg::_TypeInfo) ? static_cast<eRefMsg*>(msg)->param : nullptr;
        // A parameter of another type leaves the rate alone, yet the message still counts as
        // handled. The new rate reaches the actor at the next update.
        if (p && p->instanceOf(&eFloat::_TypeInfo))
            physics->animRate = static_cast<eFloat*>(p)->value;
        return 1;
    }
    if (msg->name == "put_me_on_trace_point") {
        if (physics->history)
            physics->history->putMeOnTracePoint();
        return 1;
    }
    return Gadget::_TypeInfo.handler(self, msg);
}

// ---- ePhysics: the common pad, ground, wall and ceiling responses

ePhysics::ePhysics() = default;
ePhysics::~ePhysics() = default;

void ePhysics::begin(Actor* actor, State* state)
{
    eBasePhysics::begin(actor, state);
}

int ePhysics::getStatus(const eString& name, eObject* argument)
{
    return eBasePhysics::getStatus(name, argument);
}

void ePhysics::enter(State* state)
{
    currentState = state;
}

void ePhysics::update(eAnimate* animation)
{
    eBasePhysics::update(animation);
}

int ePhysics::handler(eObject* self, eMsg* msg)
{
    return eBasePhysics::handler(self, msg);
}

ePoint3 ePhysics::padResponse()
{
    // Each update closes 0.7 of the gap to the stick: 90 degrees shrink to 27, then to 8.1.
    return turningPadResponse(0.7f);
}

ePoint3 ePhysics::turningPadResponse(float share)
{
    const ePoint3 p0 = startSRP.position;
    eQuat r = startSRP.rotation;
    turnTowardsStick(r, share);
    targetSRP.position = p0;
    targetSRP.rotation = r;
    // The turn is already in targetSRP, so the controller's step is composed with the new heading
    // and not the old one.
    targetSRP = ctrlDelta + targetSRP;
    const ePoint3 moved = targetSRP.position - startSRP.position;
    // A step of 0 (an animation rate of 0) has no velocity of its own: the
    // last one stays.
    if (frameStep != 0.0f)
        history->velocity = moved / frameStep;
    return moved;
}

// Sweeps the displacement in equal sub-steps, each of which queries the scene at the new position
// and then corrects it for walls, ground and ceiling. Only the position in targetSRP is replaced;
// the rotation stays as the pad response left it.
void ePhysics::collisionResponse()
{
    eHistory& h = *history;
    eALBox* box = owner->getALBox();
    const ePoint3 zero(0.0f, 0.0f, 0.0f);
    // A move of 32 units is swept as 4 steps of 8, one of 80 as 5 steps of 16.
    const int n = subStepCount(displacement);
    ePoint3 step = displacement / float(n);
    ePoint3 pos = startSRP.position;

    int ceilType, groundKind;
    ePoint3 ceilPoint(0.0f, 0.0f, 0.0f), ceilNormal, groundPoint(0.0f, 0.0f, 0.0f), groundNormal;
    h.checkVerticalBounding(ceilType, ceilPoint, ceilNormal, groundKind, groundPoint, groundNormal, pos, nullptr);
    const bool hasGround = groundKind != eHistory::TYPE_NONE;
    h.setCameraPivotPoint(hasGround ? groundPoint : pos);
    if (ceilType != eHistory::TYPE_NONE)
        h.pivotCeiling = ceilPoint;
    if (ceilType == KILL_WATER)
        h.toggleEnvFlagOn(eHistory::ENV_UNDER_KILL_WATER);
    const bool giraffeWater = ceilType == GIRAFFE_WATER;
    // Called in and out of the water alike, so the hull gets its size again on every update.
    underWaterNeckSetting(ceilPoint.z, giraffeWater);
    if (giraffeWater) {
        const ePoint3& at = hasGround ? groundPoint : pos;
        h.setCameraPivotPoint(ePoint3(at.x, at.y, ceilPoint.z));
    }

    // Locked, held or caught between acute edges: the hurting ground under
    // the hero stays, any other counts as normal.
    auto holdGround = [&] {
        const int type = query.getGroundType();
        h.setGroundType(type != eHistory::TYPE_NONE && (unsigned(type) & SURFACE_HURTING) ? type : 0);
    };
    bool held = false;
    for (int i = 0; i < n; ++i) {
        // The step stays zero for the rest of the sweep, even once the hold is released below.
        if (h.hold)
            step = zero;
        const ePoint3 prev = pos;
        pos = pos + step;

        runQuery(pos);

        raiseHurtFlag();
        const eMaterialService& materials = query.materials;
        if (materials.ifTouchMaterial(KILL_WATER) || materials.ifTouchMaterial(GIRAFFE_WATER)) {
            h.setWaterPoint(query.waterPoint);
            h.toggleEnvFlagOn(eHistory::ENV_IN_WATER);
        }

        query.computeWallResponse(pos, zero);
        const ePoint3 wall = query.getResponse();
        // Takes the step back and skips the corrections; the next sub-step tries the same step
        // again. A hold is not released while the hero is locked.
        if (query.isLocked()) {
            holdGround();
            pos = pos - step;
            h.lastGroundPos = pos;
            continue;
        }
        if (h.hold) {
            holdGround();
            h.hold = false;
            held = true;
        }

        const float noDz = 0.0f;
        query.computeGroundResponse(pos, noDz, 0, 0.1f);
        query.computeCeilResponse(pos);
        const ePoint3 ground = query.getGroundResponse();
        if (query.isAcuteEdgesSet()) {
            h.acuteEdge = true;
            // wall is not normalised, so this measures how many units it pushes along the step. A
            // step pushed onward by more than 0.99 units may leave the edges; any other is taken
            // back.
            if (step.normalize() * wall <= 0.99f) {
                holdGround();
                pos = pos - step;
                continue;
            }
        }
        h.acuteEdge = false;
        if (held)
            continue;

        pos = pos + wall;
        h.setGroundType(query.getGroundType());
        // On a slope, a tiny step counts as having no ground, and a downhill one takes only the
        // vertical part of the ground response. An uphill step with no wall depends on the slope
        // timer, where a negative time means no ground.
        if (h.groundType == eHistory::TYPE_SLOPE) {
            const ePoint3 g = query.getGroundNormal();
            h.slopeAgainst = g * step <= 0.0f;
            if (step.length() < 0.1f) {
                h.groundType = eHistory::TYPE_NONE;
            } else if (g * step > 0.0f) {
                pos.z += ground.z;
            } else if (wall.x == 0.0f && wall.y == 0.0f && wall.z == 0.0f) {
                const float time = h.getSlopeGroundTime();
                if (time > 1.0f) {
                    h.beginSlopeGround();
                    pos.z += ground.z;
                } else if (time < 0.0f) {
                    h.groundType = eHistory::TYPE_NONE;
                } else {
                    pos.z += ground.z;
                }
            } else {
                // Pushed into the slope against a wall: look down the slope
                // for a step to stand on.
                const float across = std::sqrt(g.x * g.x + g.y * g.y);
                if (across > 0.001f) {
                    // For a unit normal this is a unit vector along the steepest descent: g =
                    // (0.6, 0, 0.8) gives across 0.6 and downhill (0.8, 0, -0.6). The test on
                    // across keeps a level normal from dividing by zero.
                    const ePoint3 downhill(g.x * g.z / across, g.y * g.z / across, -across);
                    eHeroTracer tracer;
                    tracer.start = prev + ground + step + ePoint3(0.0f, 0.0f, 0.2f);
                    tracer.end = tracer.start + downhill * 20.0f;
                    tracer.setNoCollideMask(32);
                    tracer.continueAfterHit = 1;
                    tracer.skipGeometry = query.getGroundOwner();
                    if (box)
                        tracer.iterateColliders(box);
                    if (tracer.hitType != -1) {
                        // A hit counts only if it lies on the side the wall pushes towards;
                        // otherwise stepping to it would lead back into the wall.
                        if ((tracer.hitPoint - pos) * wall > 0.0f) {
                            pos = tracer.hitPoint;
                            h.setGroundType(tracer.hitType);
                            h.endSlopeGround();
                        } else {
                            pos = pos + ground;
                        }
                    }
                }
            }
        } else {
            h.endSlopeGround();
            pos = pos + ground;
        }
        if (h.groundType != eHistory::TYPE_NONE)
            h.lastGroundPos = pos;

        ePoint3 ceiling;
        if (query.getCeilPoint(ceiling)) {
            const unsigned type = unsigned(query.getCeilType());
            // Too little headroom cancels the whole update's move, not just this sub-step, and the
            // zero step keeps the remaining ones there. Destroyable, hurting and water ceilings do
            // not block.
            if (!(type & (SURFACE_DESTROYABLE | SURFACE_HURTING | SURFACE_WATER)) &&
                ceiling.z - pos.z < h.heroHeight) {
                pos = startSRP.position;
                step = zero;
            }
        }
        if (h.groundType >= 0) {
            h.setParent(query.getGroundOwner());
            // Held counted, so that the property outlives a destroyed ground.
            eGeometry* groundOwner = query.getGroundOwner();
            h.groundMaterial = groundOwner ? groundOwner->getMaterial() : nullptr;
        } else {
            h.setParent(nullptr);
        }
        if (wall.x != 0.0f || wall.y != 0.0f || wall.z != 0.0f)
            moveOnTheWall = wall.normalize() * displacement.normalize() < -0.7f;
        else
            moveOnTheWall = false;
    }
    targetSRP.position = pos;
}

int eHeroTracer::hit(const ePoint3& point, eGeometry* geometry, int, ePlane& plane)
{
    // 0.866 is the cosine of 30 degrees, measured in the geometry's own frame, before the normal
    // is turned into the world.
    if (geometry == skipGeometry && plane.n.z > 0.866f)
        return 0;
    const ePoint3 w = worldPointOf(objectTransform, point);
    // Of two crossings at the same height the first one stays.
    if (hitType != -1 && !(w.z > hitPoint.z))
        return 0;
    hitPoint = w;
    hitNormal = objectTransform.rotation * plane.n;
    const ePhysicProp* prop = physicPropOf(geometry);
    // A geometry without a property gives 0 and not -1, so it still counts as a hit.
    hitType = prop ? int(prop->surfaceType) : 0;
    return 0;
}
