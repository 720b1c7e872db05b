/*
 * Moves a firefly actor on each update, either after a followed node or away once it has been
 * freed, and turns it the way it goes. Messages set the targets and flags; update reads them and
 * picks followPim or runAway. Both work on the point "position" and add the orbit or spiral to it
 * for display. Begin fills the committed state and then runs restart, so a first start and a
 * return to the checkpoint take the same path. After a begin, update does nothing until "enableMe"
 * or "orientation" arrives.
 */
#include "game/combat/eSwitelikPim.h"

#include "ai/pathCtrl.h"
#include "core/Application.h"
#include "core/messages.h"
#include "game/hero/checkers.h"
#include "render/Material.h"
#include "render/Observer.h"
#include "render/TriMesh.h"
#include "scene/Animate.h"
#include "scene/Pivot.h"
#include "script/Actor.h"

#include <cmath>
#include <cstdio>

E_REGISTER_CLASS(eSwitelikPim, 0x3D50E749, Gadget, &eSwitelikPim::handler)

static GadgetMembers switelikMembers(
    &eSwitelikPim::_TypeInfo,
    {
        gadgetMember<&eSwitelikPim::runAwayAfterFreeing>(eSwitelikPim::RUN_AWAY_AFTER_FREEING_KEY),
        gadgetMember<&eSwitelikPim::runAwayUp>(eSwitelikPim::RUN_AWAY_UP_KEY),
        gadgetMember<&eSwitelikPim::offsetX>(eSwitelikPim::OFFSET_X_KEY),
        gadgetMember<&eSwitelikPim::offsetY>(eSwitelikPim::OFFSET_Y_KEY),
        gadgetMember<&eSwitelikPim::offsetZ>(eSwitelikPim::OFFSET_Z_KEY),
        gadgetMember<&eSwitelikPim::heroHeadName>(eSwitelikPim::HERO_HEAD_NAME_KEY),
    });

namespace {

constexpr float kDegree = 0.017453292f;

// Height is left out so that the vertical wobble and the lift in tight places do not count as
// distance from the goal.
float horizontalLength(const ePoint3& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y);
}

// The rotation about z that turns the forward axis along f, seen from above.
eQuat headingOf(const ePoint3& f)
{
    // The factor maps a full turn of 2 pi to 65536 steps. With f = (0, 1, 0) atan2 gives 0, so a
    // is 32767, half a turn; with f = (0, -1, 0) it comes to about 65536, a whole turn, which
    // makes -y the forward axis.
    const int a = int((3.14159f + std::atan2(f.x, f.y)) * 10430.378f);
    return eQuat(ePoint3(0.0f, 0.0f, 1.0f), a, true);
}

// The observer's place and view; false when the game has no observer.
bool observerOf(ePoint3& position, ePoint3& direction)
{
    eObserver* o = eApplication::_Current ? eApplication::_Current->getObserver() : nullptr;
    if (!o)
        return false;
    position = o->getLocalSRP().position;
    direction = o->direction;
    return true;
}

} // namespace

int NoWaterCylinderIsectAction::processMesh(eTriMesh* mesh)
{
    const eMaterial* m = mesh->getMaterial();
    // A result of 1 leaves the mesh out of the test. A mesh without a material answers 0 and is
    // tested.
    return m && (m->physicProp.surfaceType & SURFACE_WATER) ? 1 : 0;
}

eSwitelikPim::eSwitelikPim() = default;

// Covers a gadget destroyed without its end. After end commitScene is null, and nothing is left to
// remove.
eSwitelikPim::~eSwitelikPim()
{
    if (eScene* scene = commitScene)
        scene->removeCommitable(this);
}

void eSwitelikPim::serialize(eArchive& ar)
{
    Gadget::serialize(ar);
}

void eSwitelikPim::raise(const char* event)
{
    if (!owner)
        return;
    eMsg msg(event);
    send(owner, &msg);
}

void eSwitelikPim::begin(Actor* a, State* s)
{
    Gadget::begin(a, s);
    eScene* scene = eScene::current();
    // A repeated begin in the same scene does not register twice; a begin in another scene leaves
    // the old one first.
    if (scene && scene != commitScene.get()) {
        if (eScene* old = commitScene)
            old->removeCommitable(this);
        scene->addCommitable(this);
        commitScene = scene;
    }
    a->flags &= ~unsigned(PIVOT_CTRL_APPLIED);
    // The restart below copies these over the live fields, so they must be set before it, or the
    // state of an earlier run would come back.
    committed.position = a->getInitialSRP().position;
    committed.attached = false;
    committed.radius = 80.0f;
    committed.heightFactor = 0.0f;
    committed.detachTarget = nullptr;
    committed.enabled = false;
    committed.runAwayClock = 0.0f;
    committed.toCameraPhase = false;
    // The firefly starts as the checkpoint would put it back.
    restart();

    glow = nullptr;
    if (auto* g = dynamic_cast<eTransform*>(a->findNode(eString("fullbillboard")))) {
        glow = g;
        glowScale = g->getWorldSRP().scale;
    }
    followNode = nullptr;
    eTransform* hero = ePathCtrl::heroNode();
    if (!hero)
        return;
    // The hero's own node, 60 units up, is the fallback. It stays in force when the bone name is
    // empty, or when the bone is missing or no transform, which merely warns.
    followNode = hero;
    followOffset = ePoint3(0.0f, 0.0f, 60.0f);
    if (heroHeadName.length() == 0)
        return;
    eNode* head = hero->instanceOf(&eGroup::_TypeInfo) ? static_cast<eGroup*>(hero)->findNode(heroHeadName) : nullptr;
    if (auto* bone = dynamic_cast<eTransform*>(head)) {
        followNode = bone;
        followOffset = ePoint3(0.0f, 0.0f, 0.0f);
    } else {
        warn("'%s' is not eTransform", *heroHeadName);
    }
}

void eSwitelikPim::end(Actor* a, State* s)
{
    if (eScene* scene = commitScene)
        scene->removeCommitable(this);
    commitScene = nullptr;
    Gadget::end(a, s);
}

int eSwitelikPim::getStatus(const eString& name, eObject* argument)
{
    if (name == "isAttached")
        return attached;
    return Gadget::getStatus(name, argument);
}

void eSwitelikPim::enter(State*) {}

// Mirrors restart field by field. A field that must survive a checkpoint has to be in Committed,
// here, in restart and in begin's defaults.
void eSwitelikPim::commit()
{
    committed.position = position;
    committed.attached = attached;
    committed.radius = radius;
    committed.heightFactor = heightFactor;
    committed.detachTarget = detachTarget;
    committed.enabled = enabled;
    committed.runAwayClock = runAwayClock;
    committed.toCameraPhase = toCameraPhase;
}

void eSwitelikPim::restart()
{
    Gadget::restart();
    if (owner)
        owner->flags &= ~unsigned(PIVOT_CTRL_APPLIED);
    position = committed.position;
    attached = committed.attached;
    radius = committed.radius;
    heightFactor = committed.heightFactor;
    detachTarget = committed.detachTarget;
    enabled = committed.enabled;
    runAwayClock = committed.runAwayClock;
    toCameraPhase = committed.toCameraPhase;
}

void eSwitelikPim::update(eAnimate* animation)
{
    Actor* a = owner;
    if (!a || !enabled)
        return;
    const float dt = animation ? animation->lastStep : 0.0f;
    const float t = animation ? animation->clock : 0.0f;
    ePoint3 camera, view;
    if (eTransform* g = glow; g && observerOf(camera, view)) {
        // The glow shrinks as the camera comes near: at 256 units s is 0.5, at 20 units 0.039 is
        // raised to 0.1, and from 512 units on it stays at 1.
        float s = (a->getWorldSRP().position - camera).length() / 512.0f;
        s = s < 0.1f ? 0.1f : s > 1.0f ? 1.0f : s;
        g->local.scale = s * glowScale;
        g->dirtySphBound();
    }
    if (runAwayAfterFreeing)
        runAway(dt, t);
    else
        followPim(dt, t);
}

// Smooths "position" towards the goal while attached and flies there in a straight line while not.
// A detach target takes precedence over the hero; with neither, the firefly stays where it is.
void eSwitelikPim::followPim(float dt, float t)
{
    Actor* a = owner;
    eTransform* target = detachTarget;
    eTransform* follow = followNode;
    if (!target && !follow)
        return;
    ePoint3 goal = target ? target->getWorldSRP().position + ePoint3(offsetX, offsetY, offsetZ)
                          : follow->getWorldSRP().position + followOffset;
    ePoint3 shown, facing;
    if (attached) {
        float k = 0.93f;
        const float h = horizontalLength(goal - position);
        bool tight = false;
        // The space is probed around the followed node, even when a detach target sets the goal.
        // The hero is excluded, as the cylinder would otherwise hit the hero's own meshes.
        if (follow) {
            NoWaterCylinderIsectAction space;
            space.radius = 80.0f;
            space.height = 50.0f;
            space.centre = follow->getWorldSRP().position + followOffset;
            space.setNoCollideMask(0x80);
            eTransform* hero = ePathCtrl::heroNode();
            space.excludedNode = hero;
            if (hero && hero->getALBox())
                space.iterateColliders(hero->getALBox());
            tight = space.isCollision();
        }
        if (tight) {
            // The orbit loses 5 percent an update, 80 to 76 to 72.2, while the raised goal lifts
            // the firefly over the obstacle.
            radius = radius * 0.95f;
            if (radius < 0.0f)
                radius = 0.0f;
            goal.z += 64.0f;
            if (heightFactor > 0.4f)
                heightFactor -= 0.02f * dt;
        } else {
            const float g =
                follow ? (follow->getWorldSRP().position - follow->previousWorld.position).length() : 0.0f;
            // A hero who walks ahead draws the orbit in, from 80 to about 20 in 40 time units.
            // Once the firefly has caught up to within 20, it widens again at 3 a unit.
            if (h > 20.0f && radius > 20.0f && g > 0.1f)
                radius -= 1.5f * dt;
            if (radius < 20.0f)
                radius += dt;
            if (h < 20.0f)
                radius += 3.0f * dt;
            if (radius > kMaxRadius)
                radius = kMaxRadius;
            if (heightFactor < 1.0f)
                heightFactor += 0.02f * dt;
        }
        // One circle takes 60 time units. The vertical part stays between -16 and 80 before
        // heightFactor scales it.
        const ePoint3 orbit(radius * std::sin(6.0f * t * kDegree), radius * std::cos(6.0f * t * kDegree),
                            heightFactor * (32.0f + 48.0f * std::sin(5.4f * t * kDegree) * std::cos(3.0f * t * kDegree)));
        if (std::fabs(position.z - goal.z) > 200.0f)
            k = 0.9f;
        // The further behind, the faster it catches up: at h = 1156 k is 0.93 - 900 / 9000 = 0.83,
        // and it falls no lower than about 0.82. Coming last, this replaces the k of the height
        // case.
        if (h > 256.0f)
            k = 0.93f - std::fmin(h - 256.0f, 1000.0f) / 9000.0f;
        position = position * k + goal * (1.0f - k);
        // The orbit is not written back into "position"; it would add up from update to update.
        shown = position + orbit;
        facing = goal - shown;
    } else if (horizontalLength(goal - position) <= kAttachDistance) {
        // Radius 0 starts the circle at its centre, so it opens out from where the flight ended.
        // The flag is set before the event, so a script that asks "isAttached" in its handler gets
        // 1.
        radius = 0.0f;
        attached = true;
        raise("attached");
        shown = position;
        facing = goal - position;
    } else {
        facing = (goal - position).normalize() * kFlightSpeed * dt;
        position = position + facing;
        shown = position;
    }
    a->local.position = shown;
    a->dirtySphBound();
    // Close to the goal a small movement swings the direction widely, so the old heading is kept.
    // Otherwise each update makes up 15 percent of the remaining turn.
    if (horizontalLength(facing) > 8.0f) {
        eQuat r;
        r.slerp(a->getWorldSRP().rotation, headingOf(facing), 0.15f);
        a->local.rotation = r;
        a->dirtySphBound();
    }
}

void eSwitelikPim::runAway(float dt, float)
{
    Actor* a = owner;
    const float u = runAwayClock;
    const ePoint3 w = a->getWorldSRP().position;
    ePoint3 camera, view;
    const bool seen = observerOf(camera, view);
    ePoint3 offset(0.0f, 0.0f, 0.0f);
    // The camera flight needs an observer, 20 time units of spiral, a ceiling and "runAwayUp" off.
    // If one of these fails, the spiral goes on.
    const bool spiral = !(seen && u >= kCameraFlightAfter && ceiling && !runAwayUp);
    if (spiral) {
        offset = ePoint3(radius * std::sin(16.0f * u * kDegree), radius * std::cos(12.0f * u * kDegree),
                         0.2f * u * u);
        // From kFreedRadius, 64, the radius reaches 10 after 108 time units. It is held there, so
        // "finishFly" is raised again on each further update until the script disables the
        // firefly.
        radius -= 0.5f * dt;
        if (radius <= kSpiralEnd) {
            radius = kSpiralEnd;
            raise("finishFly");
        }
    } else {
        const bool inFront = view * (w - camera) > 0.0f;
        if (!toCameraPhase) {
            // Behind the camera there is nothing to show. The return leaves the phase and the
            // clock as they are, so the next update tests again.
            if (!inFront) {
                raise("finishFly");
                return;
            }
            toCamera = (camera - w).normalize();
            // The current spiral point becomes "position", since the offset is zero from here on;
            // without this the firefly would jump back to its release point. The step from w to s
            // gives the starting direction, levelled out.
            const ePoint3 s = position + ePoint3(radius * std::sin(16.0f * u * kDegree),
                                                 radius * std::cos(12.0f * u * kDegree), 0.2f * u * u);
            flightDirection = (s - w).normalize();
            flightDirection.z = 0.0f;
            toCameraPhase = true;
            position = s;
        }
        // Within 128 units the last aim is kept, so the firefly flies past the camera instead of
        // turning round it.
        if ((camera - w).length() > 128.0f && inFront)
            toCamera = (camera - w).normalize();
        // A 4 percent blend an update bends the path into a curve. The result is not normalised,
        // so a sharp turn also slows the flight.
        flightDirection = flightDirection * 0.96f + toCamera * 0.04f;
        position = position + flightDirection * flightSpeed * dt;
        flightSpeed += dt;
        if (u > 40.0f && !inFront)
            raise("finishFly");
    }
    a->local.position = position + offset;
    a->dirtySphBound();
    const ePoint3 moved = position + offset - w;
    // A still clock gives no speed to carry into the camera flight.
    if (spiral && dt > 0.0f)
        flightSpeed = moved.length() / dt;
    eQuat r;
    r.slerp(a->getWorldSRP().rotation, headingOf(moved), 0.2f);
    a->local.rotation = r;
    a->dirtySphBound();
    runAwayClock += dt;
}

// Needs "eagle" before "orientation": without the thrower's node the answer is false and the
// firefly spirals. The probe runs from 21 to 850 units above the thrower, and a ceilingType of -1
// means it met nothing.
bool eSwitelikPim::checkIfCelling()
{
    eTransform* eagle = eagleNode;
    if (!eagle || !eagle->getALBox())
        return false;
    const ePoint3 p = eagle->getWorldSRP().position;
    eVerticalTrace probe;
    probe.start = p + ePoint3(0.0f, 0.0f, 21.0f);
    probe.end = p + ePoint3(0.0f, 0.0f, 850.0f);
    probe.ceilingThreshold = probe.groundThreshold = p.z + 21.0f;
    probe.skipWater = probe.skipHurting = true;
    probe.iterateColliders(eagle->getALBox());
    if (probe.ceilingType == -1)
        return false;
    std::printf("Is celling\n");
    return true;
}

void eSwitelikPim::orientation(eTransform* node)
{
    // Must come first, since restart would overwrite the enabled flag, place and radius set below.
    restart();
    enabled = true;
    position = node->getWorldSRP().position;
    if (owner) {
        owner->local.position = position;
        owner->dirtySphBound();
    }
    if (runAwayAfterFreeing) {
        radius = kFreedRadius;
        ceiling = checkIfCelling();
    }
}

int eSwitelikPim::handler(eObject* self, eMsg* msg)
{
    auto* pim = dynamic_cast<eSwitelikPim*>(self);
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumAutoBProp3("runAwayAfterFreeing", RUN_AWAY_AFTER_FREEING_KEY, false);
            e->enumEvent("attached", nullptr);
            e->enumEvent("finishFly", nullptr);
            e->enumMsg("detachTo", &eTransform::_TypeInfo);
            e->enumMsg("enableMe", nullptr);
            e->enumMsg("disableMe", nullptr);
            e->enumMsg("setGlowTransform", &eTransform::_TypeInfo);
            e->enumAutoBProp3("runAwayUp", RUN_AWAY_UP_KEY, false);
            e->enumAutoFProp3("offset.x", OFFSET_X_KEY, 0.0f);
            e->enumAutoFProp3("offset.y", OFFSET_Y_KEY, 0.0f);
            e->enumAutoFProp3("offset.z", OFFSET_Z_KEY, 0.0f);
            e->enumAutoSProp3("heroHeadName", HERO_HEAD_NAME_KEY, "szyja_rot");
            e->enumStatus("isAttached", nullptr);
        }
        return eObject::handler(self, msg);
    }
    if (!pim)
        return eObject::handler(self, msg);
    // A node parameter of another class is ignored.
    eTransform* node = refParam<eTransform>(msg);
    if (msg->name == "setGlowTransform") {
        if (node)
            pim->glow = node;
        return -1;
    }
    if (msg->name == "eagle" && node) {
        pim->eagleNode = node;
        return 1;
    }
    if (msg->name == "detachTo" && node) {
        pim->attached = false;
        // Naming the firefly's own actor just breaks the attachment and keeps the former target,
        // as a goal that moves with the firefly would lead nowhere.
        if (node != pim->owner)
            pim->detachTarget = node;
        return 1;
    }
    if (msg->name == "enableMe") {
        // Dropping target and attachment sends it back to the hero, and "attached" is raised anew
        // on arrival.
        pim->enabled = true;
        pim->detachTarget = nullptr;
        pim->attached = false;
        return 1;
    }
    if (msg->name == "disableMe") {
        pim->enabled = false;
        return 1;
    }
    if (msg->name == "orientation" && node) {
        pim->orientation(node);
        return 1;
    }
    return eObject::handler(self, msg);
}
