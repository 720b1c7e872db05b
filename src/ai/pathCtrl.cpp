/*
 * Gives path-following gadgets their common ground: the statuses and messages scripts use, and the
 * helpers with which a subclass turns its actor, sets it on the floor and tests the cells ahead.
 * begin stores the actor, enter resets the walk, and update stores frameStep, which the turning
 * and slowdown helpers scale by, so it has to run before them; setFloor takes its step from the
 * actor instead. Map questions go through pathFinder, and without a map they are answered with
 * false.
 */
#include "ai/pathCtrl.h"

#include "ai/enemyMap.h"
#include "ai/npcPath.h"
#include "ai/pathFinder.h"
#include "core/Application.h"
#include "core/Archive.h"
#include "core/messages.h"
#include "game/hero/GroundTest.h"
#include "scene/Ctrl.h"
#include "script/Actor.h"
#include "script/State.h"

#include <cmath>
#include <cstdint>

E_REGISTER_ABSTRACT(ePathCtrl, 0xf0010020, Gadget, &ePathCtrl::handler)

static GadgetMembers pathCtrlMembers(&ePathCtrl::_TypeInfo,
                                    {
                                        gadgetMember<&ePathCtrl::maxTurnAngle>(ePathCtrl::MAX_TURN_ANGLE_KEY),
                                        gadgetMember<&ePathCtrl::turningSlowdown>(ePathCtrl::TURNING_SLOWDOWN_KEY),
                                        gadgetMember<&ePathCtrl::useGravity>(ePathCtrl::USE_GRAVITY_KEY),
                                        gadgetMember<&ePathCtrl::zOffset>(ePathCtrl::Z_OFFSET_KEY),
                                        gadgetMember<&ePathCtrl::gravityFactor>(ePathCtrl::GRAVITY_FACTOR_KEY),
                                    });

namespace {

// Whether the cell under p, if any, is passable.
bool passableAt(const eNPCMap* map, const ePoint3& p)
{
    int ix = 0, iy = 0;
    // getMapPos fills ix and iy and has to succeed first; the short circuit keeps getCell from
    // running on a point off the map.
    return map->getMapPos(ix, iy, p) && map->getCell(ix, iy).passable();
}

} // namespace

int ePathCtrl::toUnits(float v)
{
    // NaN is the one value unequal to itself. It becomes 0, and values outside the int range
    // saturate at its ends, because a plain cast of either is undefined.
    if (!(v == v))
        return 0;
    if (v >= 2147483520.0f)
        return INT32_MAX;
    if (v <= -2147483648.0f)
        return INT32_MIN;
    return int(v);
}

eTransform* ePathCtrl::heroNode()
{
    eNode* hero = eApplication::_Current ? eApplication::_Current->getHero() : nullptr;
    return dynamic_cast<eTransform*>(hero);
}

int ePathCtrl::cappedTurn(int target, int current, int largest)
{
    // Narrowing to 16 bits wraps the difference to the shorter way round: target 100 and current
    // 65,500 differ by -65,400, which becomes 136, a small turn forward. The caps below expect
    // largest to be zero or more.
    int turn = int16_t(uint16_t(unsigned(target - current)));
    if (turn > largest)
        turn = largest;
    if (turn < -largest)
        turn = -largest;
    return turn;
}

int16_t ePathCtrl::bearingOf(float dx, float dy)
{
    // With dx as the first argument, zero lies along +y and the angle grows towards +x: (0, 1)
    // gives 0 and (1, 0) a quarter turn.
    return int16_t(uint16_t(unsigned(toUnits(kUnitsPerRadian * std::atan2(dx, dy)))));
}

bool ePathCtrl::inSight(const eSRP& from, const ePoint3& to, float degrees)
{
    const ePoint3 v = from.rotation * ePoint3(0.0f, -1.0f, 0.0f);
    const float wx = to.x - from.position.x;
    const float wy = to.y - from.position.y;
    const float facing = std::atan2(v.y, v.x) * kDegreesPerRadian;
    const float bearing = std::atan2(wy, wx) * kDegreesPerRadian;
    const float d = std::fabs(bearing - facing);
    // Both angles lie within ±180°, so two close directions either side of the seam differ by
    // almost 360°. Facing 170° and bearing -170° give d 340, which passes for degrees 30 because
    // 340 > 330.
    return d < degrees || d > 360.0f - degrees;
}

int16_t ePathCtrl::yawOf(const eQuat& q)
{
    // The length of the vector part is near 0 when there is no turn, which leaves no axis to read
    // a sign from and nothing to divide by.
    const float s = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    if (!(s > 0.000001f))
        return 0;
    // A rotation a little off unit length must not leave acos's domain.
    const float w = q.w > 1.0f ? 1.0f : q.w < -1.0f ? -1.0f : q.w;
    // w is the cosine of half the angle, hence the doubling: w 0.7071 gives a quarter turn,
    // negative when the axis points down z. The whole rotation angle is taken, so the result is a
    // yaw just for turns about z.
    int c = 2 * int(kUnitsPerRadian * std::acos(w));
    if (q.z / s < 0.0f)
        c = -c;
    return int16_t(c);
}

eQuat ePathCtrl::yawQuat(int y)
{
    return eQuat(ePoint3(0.0f, 0.0f, 1.0f), y, true);
}

ePathCtrl::ePathCtrl() = default;

ePathCtrl::~ePathCtrl()
{
    nextPath = nullptr;
    path = nullptr;
    pathFinder = nullptr;
}

void ePathCtrl::serialize(eArchive& ar)
{
    Gadget::serialize(ar);
    ar << pathFinder;
    ar.swap4(&goalStatus);
    ar.swap4(&turnState);
    ar.swap4(&turnSlowdown);
    ar << path;
    ar << nextPath;
    State* s = state;
    ar.serializeObject(s);
    Actor* a = actor;
    ar.serializeObject(a);
    if (ar.isLoading()) {
        state = s;
        actor = a;
    }
    ar.swap4(&maxTurnAngle);
    ar.swap4(&turningSlowdown);
    ar.swap4(&frameStep);
    // Records older than version 67 hold no such byte; loading one leaves useGravity as it was.
    if (ar.version() >= 67)
        ar.swap1(&useGravity);
}

void ePathCtrl::begin(Actor* a, State* s)
{
    Gadget::begin(a, s);
    actor = a;
}

void ePathCtrl::end(Actor* a, State* s)
{
    Gadget::end(a, s);
    // From here getMap answers null, and the map statuses false, until a path finder is set again.
    pathFinder = nullptr;
}

// Starts the walk afresh: the old paths are released and fallSpeed is zeroed, so a fall begun in
// the previous state does not carry its speed over.
void ePathCtrl::enter(State* s)
{
    state = s;
    turnSlowdown = 1.0f;
    path = nullptr;
    nextPath = nullptr;
    goalStatus = GOAL_OK;
    turnState = TURN_STRAIGHT;
    fallSpeed = 0.0f;
}

void ePathCtrl::leave(State*) {}

void ePathCtrl::update(eAnimate* animation)
{
    // A step of 0 caps the turn in calcRotation at 0 and stops calcTurnSlowdown from drifting.
    frameStep = animation ? animation->lastStep : 0.0f;
}

eNPCMap* ePathCtrl::getMap()
{
    return pathFinder ? pathFinder->getMap() : nullptr;
}

// ---- statuses

int ePathCtrl::getStatus(const eString& name, eObject* argument)
{
    // The number a status is asked with.
    auto number = [&]() {
        if (!argument || !argument->instanceOf(&eFloat::_TypeInfo))
            error("%s: status \"%s\" is asked without a number.", getGadgetName(), *name);
        return static_cast<eFloat*>(argument)->value;
    };

    if (name == "straight")
        return turnState == TURN_STRAIGHT;
    if (name == "turningLeft")
        return turnState == TURN_LEFT;
    if (name == "turningRight")
        return turnState == TURN_RIGHT;
    if (name == "ok")
        return goalStatus == GOAL_OK;
    if (name == "goalReached")
        return goalStatus == GOAL_REACHED;
    if (name == "goalOutOfRange")
        return goalStatus == GOAL_OUT_OF_RANGE;
    if (name == "goalUnreachable")
        return goalStatus == GOAL_UNREACHABLE;
    if (name == "noGround")
        return goalStatus == GOAL_NO_GROUND;
    if (name == "isOnTheFloor")
        return onFloor;

    Actor* me = actor;
    // These two lists decide which guards apply. A status handled below has to stand in at least
    // one, or it goes to Gadget::getStatus; those needing both hero and map, such as
    // heroReachable, stand in both. The final trace takes whatever name is left.
    const bool heroStatus = name == "heroReachable" || name == "heroInside" || name == "heroInsight" ||
                            name == "meInsight" || name == "heroAtHeight" || name == "heroBelow" ||
                            name == "canTraceHero" || name == "isHeroAtCellOfCostBelow";
    const bool mapStatus = name == "heroReachable" || name == "isHeroAtCellOfCostBelow" || name == "canTraceHero" ||
                           name == "canTrace" || name == "canWalkLeft" || name == "canWalkRight";
    if (!heroStatus && !mapStatus)
        return Gadget::getStatus(name, argument);

    // The parameter is checked even when the answer cannot be known.
    const bool wantsNumber = name != "heroReachable" && name != "canTraceHero";
    const float value = wantsNumber ? number() : 0.0f;

    eTransform* hero = heroNode();
    if (!me || (heroStatus && !hero))
        return false;
    eNPCMap* map = nullptr;
    if (mapStatus && !(map = getMap()))
        return false;

    const eSRP& myWorld = me->getWorldSRP();
    if (name == "heroInsight" || name == "meInsight") {
        // The two differ in whose facing counts: heroInsight asks whether the actor faces the
        // hero, meInsight whether the hero faces the actor, within value degrees to either side.
        const bool mine = name == "heroInsight";
        return mine ? inSight(me->getLocalSRP(), hero->getLocalSRP().position, value)
                    : inSight(hero->getLocalSRP(), me->getLocalSRP().position, value);
    }
    if (name == "heroInside")
        return (hero->getWorldSRP().position - myWorld.position).length() <= value;
    if (name == "heroAtHeight")
        return std::fabs(myWorld.position.z - hero->getWorldSRP().position.z) < value;
    // Signed, unlike heroAtHeight: with value 10 a hero 5 above the actor still counts as below,
    // and so does one at any depth under it.
    if (name == "heroBelow")
        return hero->getWorldSRP().position.z - myWorld.position.z < value;
    if (name == "heroReachable" || name == "isHeroAtCellOfCostBelow") {
        int ix = 0, iy = 0;
        if (!map->getMapPos(ix, iy, hero->getLocalSRP().position))
            return false;
        const int cell = map->getCell(ix, iy).value();
        if (name == "isHeroAtCellOfCostBelow")
            return float(cell) < value;
        if (cell != eNPCMapCell::kWall)
            return true;
        // A hero in a wall cell still counts as reachable when one of the eight neighbours is
        // below kWall. isCellOnGrid is tested before getCell, so cells beyond the map's edge are
        // not read.
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if ((dx || dy) && map->isCellOnGrid(ix + dx, iy + dy) &&
                    map->getCell(ix + dx, iy + dy).value() < eNPCMapCell::kWall)
                    return true;
        return false;
    }
    if (name == "canTraceHero")
        return map->canTrace(myWorld.position, hero->getWorldSRP().position, 15, 1.0f);

    // The traces along the actor's own axes.
    const bool right = name == "canWalkRight";
    const ePoint3 axis = name == "canTrace" ? ePoint3(0.0f, -1.0f, 0.0f)
                         : right            ? ePoint3(-1.0f, 0.0f, 0.0f)
                                            : ePoint3(1.0f, 0.0f, 0.0f);
    // An unrotated actor at (100, 100) asked with 50 traces to (100, 50) for canTrace, (50, 100)
    // for canWalkRight and (150, 100) for canWalkLeft.
    const ePoint3 end = myWorld.position + (myWorld.rotation * axis) * value;
    return map->canTrace(myWorld.position, end, right ? 14 : 15, 0.5f);
}

// ---- messages

int ePathCtrl::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            // Marks what is asked with a number. For the statuses this has to agree with
            // wantsNumber in getStatus, which raises an error when the number is missing.
            const eTypeInfo* number = &eFloat::_TypeInfo;
            e->enumName("ctrl");
            e->enumStatus("straight", nullptr);
            e->enumStatus("turningLeft", nullptr);
            e->enumStatus("turningRight", nullptr);
            e->enumStatus("ok", nullptr);
            e->enumStatus("goalReached", nullptr);
            e->enumStatus("goalOutOfRange", nullptr);
            e->enumStatus("goalUnreachable", nullptr);
            e->enumStatus("noGround", nullptr);
            e->enumStatus("heroReachable", nullptr);
            e->enumStatus("heroInside", number);
            e->enumStatus("heroInsight", number);
            e->enumStatus("meInsight", number);
            e->enumStatus("heroAtHeight", number);
            e->enumStatus("heroBelow", number);
            e->enumStatus("canTraceHero", nullptr);
            e->enumStatus("canTrace", number);
            e->enumAutoFProp3("maxTurnAngle", MAX_TURN_ANGLE_KEY, 32.0f);
            e->enumAutoFProp3("turningSlowdown", TURNING_SLOWDOWN_KEY, 0.9f);
            e->enumAutoBProp3("useGravity", USE_GRAVITY_KEY, true);
            e->enumAutoFProp3("zOffset", Z_OFFSET_KEY, 0.0f);
            e->enumAutoFProp3("gravityFactor", GRAVITY_FACTOR_KEY, 100.0f);
            e->enumStatus("isOnTheFloor", nullptr);
            e->enumStatus("isHeroAtCellOfCostBelow", number);
            e->enumStatus("canWalkLeft", number);
            e->enumStatus("canWalkRight", number);
            e->enumMsg("rotate", number);
            e->enumMsg("restartPosition", nullptr);
        }
        return eObject::handler(self, msg);
    }

    auto* ctrl = dynamic_cast<ePathCtrl*>(self);
    Actor* a = ctrl ? ctrl->actor.get() : nullptr;
    if (a && msg->name == "rotate") {
        float degrees = 0.0f;
        if (getFloatParam(msg, degrees)) {
            const eQuat q = yawQuat(toUnits(degrees * kUnitsPerDegree));
            a->local.rotation = q * a->local.rotation;
            a->dirtySphBound();
            eSRP w = a->getWorldSRP();
            w.rotation = a->local.rotation;
            a->setWorld(w);
        }
    } else if (a && msg->name == "restartPosition") {
        const eSRP& initial = a->getInitialSRP();
        a->local.position = initial.position;
        a->dirtySphBound();
        a->local.rotation = initial.rotation;
        a->dirtySphBound();
    }
    return eObject::handler(self, msg);
}

// ---- services of the subclasses

void ePathCtrl::calcRotation(const ePoint3& d)
{
    Actor* a = actor;
    if (!a)
        return;
    const int16_t target = bearingOf(d.x, d.y);
    const int16_t current = yawOf(a->getWorldSRP().rotation);
    // Wrapped to the shorter way round: target 30,000 and current -30,000 give -5,536, not 60,000.
    int delta = int16_t(uint16_t(target - current));

    // maxTurnAngle is in degrees per unit of frameStep: 8 with a step of 0.5 allows 4° in this
    // call.
    const int m = toUnits(kUnitsPerDegree * (maxTurnAngle * frameStep));
    if (delta > m)
        delta = m;
    if (delta < -m)
        delta = -m;

    // A turn is reported when it exceeds 2° per unit of frameStep. delta is already capped here,
    // so with maxTurnAngle at 2 or less the state stays TURN_STRAIGHT.
    const int k = toUnits(kUnitsPerDegree * (2.0f * frameStep));
    turnState = TURN_STRAIGHT;
    if (delta > k)
        turnState = TURN_LEFT;
    else if (delta < -k)
        turnState = TURN_RIGHT;

    // Rebuilt from the yaw alone, so any tilt in the actor's rotation is dropped.
    a->local.rotation = yawQuat(current + delta);
    a->dirtySphBound();
}

// Eases turnSlowdown towards target, falling faster than it recovers, then holds it between
// turningSlowdown and 1. From 1.0 with target 0.5, turningSlowdown 0.9 and frameStep 1 it goes
// 0.96, 0.92, then 0.9, where the lower bound stops it.
float ePathCtrl::calcTurnSlowdown(float target)
{
    if (turnSlowdown < target)
        turnSlowdown += 0.025f * frameStep;
    else if (turnSlowdown > target)
        turnSlowdown -= 0.04f * frameStep;
    if (turnSlowdown < turningSlowdown)
        turnSlowdown = turningSlowdown;
    if (turnSlowdown > 1.0f)
        turnSlowdown = 1.0f;
    return turnSlowdown;
}

void ePathCtrl::setFloor(ePoint3 p, float probeBase, float floorOffset)
{
    Actor* a = actor;
    if (!a)
        return;
    if (!useGravity) {
        p.z = a->local.position.z;
    } else {
        bool found = false;
        float f = 0.0f;
        if (eGroundTest* gt = pathFinder ? pathFinder->getGT() : nullptr) {
            gt->setPos(ePoint3(p.x, p.y, probeBase + 32.0f));
            found = gt->floor(f);
        } else {
            // Without a map there is nothing to stand on: the actor stays.
            eNPCMap* map = getMap();
            if (!map || !map->isPointOnMap(p))
                return;
            int ix = 0, iy = 0;
            if (map->getMapPos(ix, iy, p) && map->getCell(ix, iy).passable()) {
                // Moves a tenth of the way to the cell's height per call, which smooths steps
                // between cells: probeBase 100, floorOffset 0 and a cell at 50 give 95.
                f = 0.9f * (probeBase - floorOffset) + 0.1f * map->getWorldPos(ix, iy).z;
                found = true;
            }
        }
        if (found) {
            const float step = a->lastStep;
            // The fall uses the speed left by the previous call, and the speed grows afterwards.
            // With gravityFactor 100 and step 0.1 the first call in the air drops 0 and the second
            // 1 unit.
            if (f + floorOffset < p.z)
                p.z -= fallSpeed * step;
            fallSpeed += gravityFactor * step;
            // Stops a fall from passing through the floor and lifts an actor that is under it.
            // Zeroing fallSpeed keeps the speed added above from piling up while the actor stands.
            if (p.z <= f + floorOffset) {
                p.z = f + floorOffset;
                fallSpeed = 0.0f;
                onFloor = true;
            } else {
                onFloor = false;
            }
        }
    }
    a->local.position = p;
    a->dirtySphBound();
}

bool ePathCtrl::canEnter(const ePoint3& p)
{
    eNPCMap* map = getMap();
    return map && passableAt(map, p);
}

bool ePathCtrl::canEnter(const ePoint3& start, ePoint3& d)
{
    eNPCMap* map = getMap();
    if (!map)
        return false;
    const float length = d.length();
    // With an infinite length the loop's bound would never be reached, and NaN gives no direction
    // to sample.
    if (!std::isfinite(length))
        return false;
    // Also keeps a d of zero length away from the division below.
    if (length < kMoveSample)
        return passableAt(map, start + d);
    const ePoint3 u = d / length;
    // Every sample must lie on the map, so the walk ends at its edge.
    for (int i = 1; kMoveSample * float(i) < length; ++i)
        if (!passableAt(map, start + u * (kMoveSample * float(i))))
            return false;
    // The samples stop short of the end, so it is tested by itself: a length of 2.5 samples is
    // tested at 1, 2 and 2.5.
    return passableAt(map, start + u * length);
}

ePoint3 ePathCtrl::getDirVector()
{
    Actor* a = actor;
    return a ? a->getWorldSRP().rotation * ePoint3(0.0f, -1.0f, 0.0f) : ePoint3(0.0f, -1.0f, 0.0f);
}

eSRP ePathCtrl::getRelativeCtrlDelta()
{
    Actor* a = actor;
    // Without a controller, or without the PIVOT_CTRL_MOTION flag, the answer is the identity: no
    // turn, no shift, scale 1. rootMotionStep then comes to 0.
    if (a && a->ctrl && (a->flags & PIVOT_CTRL_MOTION))
        return a->ctrl->getDelta(a->getAnimate());
    return eSRP(eQuat(0.0f, 0.0f, 0.0f, 1.0f), ePoint3(0.0f, 0.0f, 0.0f), 1.0f);
}

float ePathCtrl::rootMotionStep()
{
    const ePoint3 d = getRelativeCtrlDelta().position;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}
