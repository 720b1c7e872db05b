/*
 * Throws its owner actor along a sine arc onto a landing point and marks that point with a
 * shrinking, fading crosshair. Messages drive it: "eagle" supplies the node whose parent is the
 * walk map, "orientation" puts the owner at the launch node, and the fly messages choose target
 * and targetRotation before generateFlyParams derives the speed and height from them. From then on
 * update advances progress from 0 to 1, places the owner and raises "targetReached" at the end.
 * Between flights update can ease the owner towards restRotation, which restart takes from the
 * initial placement and align from the ground below. The order matters: launch position and target
 * have to be set before generateFlyParams measures the distance.
 */
#include "game/combat/eBombaExplodujaca.h"

#include "ai/enemyMap.h"
#include "ai/naviPoint.h"
#include "ai/pathCtrl.h"
#include "core/Application.h"
#include "core/Logf.h"
#include "core/fileio.h"
#include "core/messages.h"
#include "game/hero/checkers.h"
#include "render/Environment.h"
#include "render/Observer.h"
#include "render/TriMesh.h"
#include "scene/Factory.h"
#include "scene/Proxy.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "script/Actor.h"

#include <algorithm>
#include <cmath>

E_REGISTER_CLASS(eBombaExplodujaca, 0x3DEC4BC6, Gadget, &eBombaExplodujaca::handler)

static GadgetMembers bombMembers(
    &eBombaExplodujaca::_TypeInfo,
    {gadgetMember<&eBombaExplodujaca::flyTime>(eBombaExplodujaca::FLY_TIME_KEY),
     gadgetMember<&eBombaExplodujaca::predictionDist>(eBombaExplodujaca::PREDICTION_DIST_KEY),
     gadgetMember<&eBombaExplodujaca::maxHeight>(eBombaExplodujaca::MAX_HEIGHT_KEY),
     gadgetMember<&eBombaExplodujaca::enableRotation>(eBombaExplodujaca::ENABLE_ROTATION_KEY),
     gadgetMember<&eBombaExplodujaca::enableCelownik>(eBombaExplodujaca::ENABLE_CELOWNIK_KEY),
     gadgetMember<&eBombaExplodujaca::allowRequiredRot>(eBombaExplodujaca::ALLOW_REQUIRED_ROT_KEY),
     gadgetMember<&eBombaExplodujaca::enableFollow>(eBombaExplodujaca::ENABLE_FOLLOW_KEY)});

eBombaExplodujaca::eBombaExplodujaca() = default;
eBombaExplodujaca::~eBombaExplodujaca() = default;

namespace {

constexpr float kPi = 3.14159265f;
// 16-bit angle units per radian and per degree.
constexpr float kUnitsPerRadian = 10430.378f;
// A full turn is 65536 units, so 90 degrees come to about 16384.
constexpr float kUnitsPerDegree = 182.04444f;
// The crosshair lies this far above the landing point.
constexpr float kCrosshairLift = 16.0f;
// A flight shorter than this lands in its first update.
constexpr float kShortestFlight = 0.001f;

const eQuat kIdentity(0.0f, 0.0f, 0.0f, 1.0f);

float dot(const ePoint3& a, const ePoint3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

eQuat rotation(const ePoint3& axis, float radians)
{
    // The cast cuts the angle to whole units, a loss of less than 0.006 degrees.
    return eQuat(axis, int(radians * kUnitsPerRadian), true);
}

// The node's world position; a plain node has none but its parent's.
ePoint3 worldOf(eTransform* node)
{
    return node->getWorldSRP().position;
}

// The walk map the eagle stands on, if it stands on one.
eNPCMap* mapUnder(eNode* eagle)
{
    eGroup* parent = eagle ? eagle->getParent() : nullptr;
    // Only the direct parent counts: an eagle inside another group below the map yields null, just
    // as a missing eagle does.
    return parent && parent->instanceOf(&eNPCMap::_TypeInfo) ? static_cast<eNPCMap*>(parent) : nullptr;
}

// The crosshair scene's copy, checked: a missing file or a scene without a
// triangle mesh is broken disc data.
eRef<eNode> loadCrosshair()
{
    const char* file = eBombaExplodujaca::kCrosshairFile;
    // The disk is asked only when the factory does not know the file yet, so an already loaded
    // crosshair passes without a file lookup.
    if (!theFactory.find(file, &loadObjectProxy) && !eFS::fileExists(*(eFS::getBuildPath() + file)))
        errorf("eBombaExplodujaca::begin : cannot load crosshair : %s", file);
    eRef<eRefCounter> got = theFactory.clone(file, &loadObjectProxy);
    if (!got || !got->instanceOf(&eNode::_TypeInfo))
        errorf("eBombaExplodujaca::begin : cannot load crosshair : %s", file);
    eRef<eNode> copy(static_cast<eNode*>(static_cast<eRefCounter*>(got)));
    // The mesh may be the root itself or lie inside a group; the whole copy is returned either
    // way, not just the mesh.
    eNode* mesh = nullptr;
    if (copy->instanceOf(&eTriMesh::_TypeInfo))
        mesh = copy;
    else if (copy->instanceOf(&eGroup::_TypeInfo))
        mesh = static_cast<eGroup*>(static_cast<eNode*>(copy))->findNode(&eTriMesh::_TypeInfo);
    if (!mesh)
        errorf("eBombaExplodujaca::begin : no mesh in crosshair : %s", file);
    // The bomb alone decides when the crosshair shows.
    mesh->visCtrl = nullptr;
    return copy;
}

// The scene's one "celownikGroup", made on first use.
eGroup* crosshairGroup(eScene* scene)
{
    // Only direct children of the scene are searched. The name has to match the one given to the
    // new group below, or each bomb would add a group of its own.
    for (eNode* child : scene->children)
        if (child && child->getName() == "celownikGroup" && child->instanceOf(&eGroup::_TypeInfo))
            return static_cast<eGroup*>(child);
    eEnvironment* group = new eEnvironment(eString("celownikGroup"));
    scene->attachChild(group, -1);
    return group;
}

} // namespace

void eBombaExplodujaca::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    // Adds one bit to the flags the actor already has; assigning NO_CAMERA alone would drop the
    // others.
    actor->setNoCollisionFlags(actor->noCollisionFlags | NO_CAMERA);
    eRef<eNode> copy = loadCrosshair();
    eScene* scene = eScene::current();
    // When the crosshair is disabled or there is no scene, crosshair stays null, which is why
    // later uses test the pointer as well as the switch.
    if (enableCelownik && scene) {
        eGroup* group = crosshairGroup(scene);
        crosshair = new eTransform(eString("celownik"), nullptr);
        crosshair->local = eSRP(kIdentity, ePoint3(0.0f, 0.0f, 0.0f), 4.0f);
        crosshair->flags |= NODE_TRANSIENT;
        // Hidden until generateFlyParams turns both flags on; update turns them off again on
        // landing.
        crosshair->flags &= ~(NODE_VISIBLE | NODE_UPDATABLE);
        crosshair->visCtrl = nullptr;
        group->attachChild(crosshair, -1);
        crosshair->attachChild(copy, -1);
    }
    // Until "setNaviTargetName" arrives, "flyToNamedNavi" looks for a point with this literal
    // name.
    naviTargetName = "undefined";
}

int eBombaExplodujaca::getStatus(const eString& statusName, eObject* argument)
{
    if (statusName == "isNearBomb") {
        // The distance is measured to the landing point, not to the bomb's present position, so a
        // node can be near while the bomb is still far away. A null or other argument answers
        // false.
        eTransform* node = dynamic_cast<eTransform*>(argument);
        // A distance that is not a number is not near.
        return node && (worldOf(node) - target).length() < 512.0f;
    }
    return Gadget::getStatus(statusName, argument);
}

void eBombaExplodujaca::restart()
{
    if (owner)
        restRotation = owner->getInitialSRP().rotation;
    progress = 0.0f;
    // Stops a flight in progress without raising "targetReached".
    flying = false;
    map = nullptr;
}

ePoint3 eBombaExplodujaca::heroCandidate(eTransform* hero, float lead)
{
    const eSRP& world = hero->getWorldSRP();
    ePoint3 ahead;
    // The hero faces his local -Y, so a negative lead lies ahead of him: unrotated at (100, 200,
    // 0), a lead of -300 gives (100, -100, 0).
    world.rotation.xform(ahead, ePoint3(0.0f, lead, 0.0f));
    return world.position + ahead;
}

bool eBombaExplodujaca::heroMoves(eTransform* hero)
{
    // Compares the previous world placement with the current one; a shift of 5 units counts as
    // moving, one of 4.9 as standing.
    const float d = (hero->previousWorld.position - hero->getWorldSRP().position).length();
    return d >= 5.0f;
}

bool eBombaExplodujaca::generateMapTarget()
{
    eTransform* hero = ePathCtrl::heroNode();
    // "flyToMap" may come without a map, and the one the eagle stands on is used instead.
    if (!map) {
        map = mapUnder(eagle);
        if (!map)
            error("No npc map");
    }
    // Without a hero there is nowhere to fly.
    if (!hero)
        return false;
    eNPCMap* m = map;
    // The point ahead is tried first, 300 units for a moving hero and 32 for a standing one, then
    // the hero's own position. The first that lies on a passable cell wins.
    const ePoint3 candidates[2] = {heroCandidate(hero, heroMoves(hero) ? -300.0f : -32.0f), worldOf(hero)};
    for (const ePoint3& c : candidates) {
        int ix = 0, iy = 0;
        if (m->getMapPos(ix, iy, c) && m->getCell(ix, iy).passable()) {
            // x and y stay those of the candidate, not of the cell; just the height comes from the
            // map. If both candidates fail, target is left unchanged and the handler raises
            // "cantFly".
            target = ePoint3(c.x, c.y, m->getWorldPos(ix, iy).z);
            return true;
        }
    }
    return false;
}

eNPCMap* eBombaExplodujaca::naviMap()
{
    // Navi flights take the map from the eagle and ignore the map member, so "eagle" has to arrive
    // before them.
    eNPCMap* m = mapUnder(eagle);
    if (!m)
        error("no npc map for baloon bomb!!!");
    if (m->getNumNaviPoints() <= 0)
        error("No navi points for baloon bomb !");
    return m;
}

void eBombaExplodujaca::generateNaviTarget()
{
    eTransform* hero = ePathCtrl::heroNode();
    if (!hero) {
        target = ePoint3(0.0f, 0.0f, 0.0f);
        return;
    }
    eNPCMap* m = naviMap();
    const ePoint3 c = heroCandidate(hero, heroMoves(hero) ? predictionDist : -32.0f);
    eObserver* camera = eApplication::_Current ? eApplication::_Current->getObserver() : nullptr;
    // One pass keeps two winners, the nearest point overall and the nearest in front of the
    // camera. An index of -1 means none yet, so the best distances need no large starting value,
    // and at equal distance the lower index stays.
    int nearest = -1, nearestFront = -1;
    float best = 0.0f, bestFront = 0.0f;
    for (int i = 0; i < m->getNumNaviPoints(); ++i) {
        eNaviPoint* p = m->getNaviPoint(i);
        if (!p)
            continue;
        const ePoint3 at = worldOf(p);
        const float d = (at - c).length();
        if (nearest < 0 || d < best) {
            nearest = i;
            best = d;
        }
        // This is depth along the view direction, not a test against the screen edges. With a unit
        // direction of (0, -1, 0) and the camera at the origin, a point at (500, -200, 0) has
        // depth 200 and passes although it lies far to the side. Without a camera no point is in
        // front.
        const bool front = camera && dot(camera->direction, at - camera->local.position) > 128.0f;
        if (front && (nearestFront < 0 || d < bestFront)) {
            nearestFront = i;
            bestFront = d;
        }
    }
    // A point in front wins even when it is farther away: one at 900 in front beats one at 100
    // behind the camera.
    const int chosen = nearestFront >= 0 ? nearestFront : nearest;
    if (chosen < 0)
        return;
    eNaviPoint* p = m->getNaviPoint(chosen);
    target = worldOf(p);
    targetRotation = p->getWorldSRP().rotation;
}

void eBombaExplodujaca::generateNamedNaviTarget()
{
    if (!ePathCtrl::heroNode()) {
        target = ePoint3(0.0f, 0.0f, 0.0f);
        targetRotation = kIdentity;
        return;
    }
    eNPCMap* m = naviMap();
    for (int i = 0; i < m->getNumNaviPoints(); ++i) {
        eNaviPoint* p = m->getNaviPoint(i);
        // If several points share the name, the one with the lowest index is taken.
        if (p && p->getName() == naviTargetName) {
            target = worldOf(p);
            targetRotation = p->getWorldSRP().rotation;
            return;
        }
    }
    error("no navi point %s found", *naviTargetName);
}

void eBombaExplodujaca::generateFlyParams()
{
    if (!owner)
        return;
    progress = 0.0f;
    flying = true;
    // The flight begins wherever the owner is now, so "orientation" has to come first if it is to
    // leave from the launch node.
    start = owner->getWorldSRP().position;
    distance = (target - start).length();
    // Speed is distance per unit of animation time. With a negative flyTime, 2000 units give 100
    // and take 20, 600 units are raised to 60 and take 10, and 6000 units are held at 150 and take
    // 40. A flyTime of 0 means one unit of time, and a positive one is the duration itself.
    if (flyTime < 0.0f)
        speed = std::clamp(distance / 20.0f, 60.0f, 150.0f);
    else if (flyTime == 0.0f)
        speed = distance;
    else
        speed = distance / flyTime;
    // Exactly -1 selects the automatic height, a quarter of the distance within limits: 1000 units
    // give 250, 400 give 128 and 3000 give 512.
    arcHeight = maxHeight == -1.0f ? std::clamp(0.25f * distance, 128.0f, 512.0f) : maxHeight;
    if (enableCelownik && crosshair) {
        crosshair->flags |= NODE_VISIBLE | NODE_UPDATABLE;
        // The rotation is set here once per flight, as update changes just position, scale and
        // alpha; targetRotation therefore has to be chosen before this call.
        crosshair->local = eSRP(targetRotation, target + ePoint3(0.0f, 0.0f, kCrosshairLift), 4.0f);
        crosshair->dirtySphBound();
    }
}

void eBombaExplodujaca::update(eAnimate* animation)
{
    Actor* a = owner;
    if (!a)
        return;
    if (!flying) {
        if (allowRequiredRot) {
            eQuat eased;
            // Each update covers a tenth of the remaining angle, so 90 degrees shrink to 81 and
            // then 72.9, whatever the length of the step.
            eased.slerp(a->getWorldSRP().rotation, restRotation, 0.1f);
            a->local.rotation = eased;
            a->dirtySphBound();
        }
        return;
    }
    const float step = animation ? animation->lastStep : 0.0f;
    const float t = progress;
    const ePoint3 old = a->getWorldSRP().position;
    // Uses the progress reached by the previous update, so the first update still places the owner
    // at the start. The sine adds nothing at either end and the full arcHeight at t = 0.5.
    ePoint3 pos = start * (1.0f - t) + target * t;
    pos.z += arcHeight * std::sin(0.01745329f * (180.0f * t));
    // A flight too short to measure lands at once.
    progress = distance >= kShortestFlight ? t + (speed / distance) * step : 1.0f;
    if (progress >= 1.0f) {
        // Cleared before the event is raised, so a new flight launched in answer to
        // "targetReached" stays on.
        flying = false;
        // Replaces the arc position, so the owner ends exactly on the target however far the last
        // step overshot.
        pos = target;
        progress = 1.0f;
        if (enableCelownik && crosshair)
            crosshair->flags &= ~(NODE_VISIBLE | NODE_UPDATABLE);
        raise("targetReached");
    }
    a->local.position = pos;
    a->dirtySphBound();

    // One full turn about -X is spread over the flight: a quarter of the way gives 90 degrees, and
    // the landing brings the bomb back to where the turn began.
    if (enableRotation)
        a->local.rotation = eQuat(ePoint3(-1.0f, 0.0f, 0.0f), int(360.0f * progress * kUnitsPerDegree), true);
    // Runs after the spin and writes the same rotation, so with both switches on the follow
    // rotation wins.
    if (enableFollow) {
        const ePoint3 m = pos - old;
        ePoint3 up;
        orientation.xform(up, ePoint3(0.0f, 0.0f, 1.0f));
        // A move shorter than one unit gives no reliable direction, so the up axis of the launch
        // orientation stands in for it.
        const eQuat follow = computeFollowRotation(m.length() >= 1.0f ? m : up);
        eQuat turned;
        // Blended from the fixed launch orientation, not from the last result, so the bomb stays
        // 70 percent turned towards its path and does not creep closer with each update.
        turned.slerp(orientation, follow, 0.7f);
        a->local.rotation = turned;
    }
    if (enableCelownik && crosshair) {
        // Scale falls from 4.0 at launch through 2.75 halfway to 1.5 at landing, while alpha goes
        // from 1 to 0.
        crosshair->local.position = target + ePoint3(0.0f, 0.0f, kCrosshairLift);
        crosshair->local.scale = 2.5f * (1.0f - progress) + 1.5f;
        crosshair->setAlpha(1.0f - progress);
        crosshair->dirtySphBound();
    }
}

eQuat eBombaExplodujaca::computeFollowRotation(const ePoint3& v)
{
    const float h = std::sqrt(v.x * v.x + v.y * v.y);
    // A nearly vertical vector has no usable heading, so the yaw stays neutral and the tilt below
    // does the work.
    const eQuat yaw = h > 0.001f ? rotation(ePoint3(0.0f, 0.0f, 1.0f), kPi + std::atan2(v.x, v.y)) : kIdentity;
    // Written as a negated comparison so that a length that is not a number also ends here, before
    // the tilt is computed.
    if (!(v.length() > 0.001f))
        return yaw;
    // A vector straight up gives no tilt, a horizontal one a quarter turn, and one straight down a
    // half turn about X.
    return rotation(ePoint3(1.0f, 0.0f, 0.0f), std::atan2(-h, v.z)) * yaw;
}

void eBombaExplodujaca::align()
{
    Actor* a = owner;
    if (!a)
        return;
    const ePoint3 at = a->getWorldSRP().position;
    eVerticalTrace trace;
    // The search runs from 16 units above the owner to 256 below, so a bomb resting slightly
    // inside the ground still finds its surface.
    trace.start = at + ePoint3(0.0f, 0.0f, 16.0f);
    trace.end = at - ePoint3(0.0f, 0.0f, 256.0f);
    trace.groundThreshold = trace.ceilingThreshold = trace.start.z;
    trace.skipWater = trace.skipHurting = true;
    if (eALBox* box = a->getALBox())
        trace.iterateColliders(box);
    // With no ground in reach the bomb is to rest upright.
    if (trace.groundType == -1) {
        restRotation = kIdentity;
        return;
    }
    ePoint3 n = trace.groundNormal;
    // Turns a downward normal over, so both angles are measured from an upward direction.
    if (n.z < 0.0f)
        n = n * -1.0f;
    // The slope is split into a turn about Y for its x part and one about X for its y part. Flat
    // ground, (0, 0, 1), gives none; a normal of (0.707, 0, 0.707) gives -45 degrees about Y and 0
    // about X.
    eQuat q1 = rotation(ePoint3(0.0f, 1.0f, 0.0f), -std::atan2(n.x, n.z));
    eQuat q2 = rotation(ePoint3(1.0f, 0.0f, 0.0f), std::atan2(n.y, std::fabs(n.z)));
    q1.unify();
    q2.unify();
    // The owner does not turn here; update eases it towards this rotation once the bomb is not
    // flying, if allowRequiredRot is on.
    restRotation = q1 * q2;
}

void eBombaExplodujaca::raise(const char* event)
{
    if (!owner)
        return;
    eMsg msg(event);
    send(owner, &msg);
}

int eBombaExplodujaca::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumMsg("align", nullptr);
            e->enumMsg("flyTo", &eTransform::_TypeInfo);
            e->enumMsg("flyToMap", &eNPCMap::_TypeInfo);
            // Listed twice because the message is accepted both with a map and without one.
            e->enumMsg("flyToMap", nullptr);
            e->enumMsg("flyToNavi", nullptr);
            e->enumMsg("setNaviTargetName", &eString2::_TypeInfo);
            e->enumMsg("flyToNamedNavi", nullptr);
            e->enumEvent("targetReached", nullptr);
            e->enumEvent("cantFly", nullptr);
            e->enumStatus("isNearBomb", &eTransform::_TypeInfo);
            e->enumAutoFProp3("flyTime", FLY_TIME_KEY, -1.0f);
            e->enumAutoFProp3("predictionDist", PREDICTION_DIST_KEY, -450.0f);
            e->enumAutoFProp3("maxHeight", MAX_HEIGHT_KEY, -1.0f);
            e->enumAutoBProp3("enableRotation", ENABLE_ROTATION_KEY, true);
            e->enumAutoBProp3("enableCelownik", ENABLE_CELOWNIK_KEY, true);
            e->enumAutoBProp3("allowRequiredRot", ALLOW_REQUIRED_ROT_KEY, true);
            e->enumAutoBProp3("enableFollow", ENABLE_FOLLOW_KEY, false);
        }
        return Gadget::_TypeInfo.handler(self, msg);
    }
    auto* b = dynamic_cast<eBombaExplodujaca*>(self);
    if (!b)
        return Gadget::_TypeInfo.handler(self, msg);
    const eString& n = msg->name;
    // A reference of the wrong class leaves the bomb as it was.
    const bool wrongClass = [&](const eTypeInfo* type) {
        if (!msg->instanceOf(&eRefMsg::_TypeInfo))
            return false;
        eRefCounter* p = static_cast<eRefMsg*>(msg)->param;
        // A null reference is not a wrong class, so it still reaches the branches below. The
        // "eagle" and "flyToMap" branches need this test to tell a wrong object from none; the
        // others just ignore a null result.
        return p && !p->instanceOf(type);
    }(n == "flyToMap" ? &eNPCMap::_TypeInfo : n == "eagle" ? &eNode::_TypeInfo : &eTransform::_TypeInfo);
    if (n == "eagle") {
        if (!wrongClass)
            b->eagle = refParam<eNode>(msg);
        return 1;
    }
    if (n == "orientation") {
        if (eTransform* node = refParam<eTransform>(msg)) {
            if (Actor* a = b->getOwner()) {
                a->local.position = worldOf(node);
                a->dirtySphBound();
            }
            // Being placed at a launch node ends a flight in progress without "targetReached"; the
            // node's rotation is kept as the base for the follow rotation.
            b->flying = false;
            b->orientation = node->getWorldSRP().rotation;
        }
        return 1;
    }
    if (n == "setNaviTargetName") {
        if (eString2* text = refParam<eString2>(msg))
            b->naviTargetName = text->text;
        return 1;
    }
    if (n == "flyToNavi") {
        // The target has to be chosen first, since generateFlyParams derives distance, speed and
        // height from it.
        b->generateNaviTarget();
        b->generateFlyParams();
        return 1;
    }
    if (n == "flyToNamedNavi") {
        b->generateNamedNaviTarget();
        b->generateFlyParams();
        return 1;
    }
    if (n == "flyToMap") {
        if (wrongClass)
            return 1;
        // Replaces the map of an earlier flight even when the message carries none, and
        // generateMapTarget then falls back to the map under the eagle.
        b->map = refParam<eNPCMap>(msg);
        if (b->generateMapTarget()) {
            // A map cell supplies no rotation, unlike a navi point, so the one left by an earlier
            // navi flight has to be reset for the crosshair.
            b->targetRotation = kIdentity;
            b->generateFlyParams();
        } else {
            b->raise("cantFly");
        }
        return 1;
    }
    if (n == "align") {
        b->align();
        return 1;
    }
    if (n == "flyTo") {
        if (eTransform* node = refParam<eTransform>(msg)) {
            b->target = worldOf(node);
            b->targetRotation = kIdentity;
            b->generateFlyParams();
        }
        return 1;
    }
    return Gadget::_TypeInfo.handler(self, msg);
}
