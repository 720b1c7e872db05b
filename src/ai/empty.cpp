/*
 * Moves an actor by what its animation yields and lets the walk map refuse the move. Properties
 * are read at enter; each tested move leaves its outcome in isCollision for the script and in
 * goalStatus. eKasztanCtrl runs the base update first and reads goalStatus afterwards to choose
 * its turn, so that order must stay.
 */
#include "ai/empty.h"

#include "ai/enemyMap.h"
#include "ai/pathFinder.h"
#include "core/Archive.h"
#include "core/messages.h"
#include "scene/Pivot.h"
#include "script/Actor.h"
#include "script/State.h"

#include <cmath>
#include <cstdint>

E_REGISTER_CLASS(eEmptyCtrl, 0xf0010029, ePathCtrl, &eEmptyCtrl::handler)
E_REGISTER_CLASS(eKasztanCtrl, 0xf0a10029, eEmptyCtrl, &eKasztanCtrl::handler)

static GadgetMembers emptyCtrlMembers(&eEmptyCtrl::_TypeInfo,
                                      {gadgetMember<&eEmptyCtrl::speed>(eEmptyCtrl::SPEED_KEY)});

// ---- eEmptyCtrl

eEmptyCtrl::eEmptyCtrl() = default;
eEmptyCtrl::~eEmptyCtrl() = default;

void eEmptyCtrl::serialize(eArchive& ar)
{
    ePathCtrl::serialize(ar);
    // Only these two flags are written here; ignoreDummy and collisionOffset are read from the
    // state again at enter.
    ar.swap1(&useCollisions);
    ar.swap1(&onlyAnimation);
}

void eEmptyCtrl::begin(Actor* a, State* s)
{
    ePathCtrl::begin(a, s);
    pathFinder = static_cast<ePathFinder*>(findGadget(s, &ePathFinder::_TypeInfo));
}

int eEmptyCtrl::getStatus(const eString& name, eObject* argument)
{
    if (name == "isCollision")
        return isCollision;
    return ePathCtrl::getStatus(name, argument);
}

void eEmptyCtrl::readProps(State* s)
{
    useCollisions = s ? s->getBoolProp("ctrl.useCollisions", true) : true;
    onlyAnimation = s ? s->getBoolProp("ctrl.onlyAnimation", false) : false;
    ignoreDummy = s ? s->getBoolProp("ctrl.ignoreDummy", false) : false;
    collisionOffset = s ? s->getFloatProp("ctrl.collisionOffset", 0.0f) : 0.0f;
    // With onlyAnimation the actor's own pivot applies its placement.
    if (Actor* a = actor) {
        // The flag is cleared as well as set, since the state before may have left it on.
        if (onlyAnimation)
            a->flags |= PIVOT_CTRL_APPLIED;
        else
            a->flags &= ~unsigned(PIVOT_CTRL_APPLIED);
    }
}

void eEmptyCtrl::enter(State* s)
{
    ePathCtrl::enter(s);
    readProps(s);
}

void eEmptyCtrl::update(eAnimate* animation)
{
    ePathCtrl::update(animation);
    Actor* a = actor;
    if (!a)
        return;

    // A set speed drives straight ahead, untested.
    if (speed > 0.0f) {
        // Forward is the negative local Y axis, turned into the world. With speed 4 and a
        // frameStep of 2 the actor advances 8 units.
        const ePoint3 d = a->getWorldSRP().rotation * ePoint3(0.0f, -1.0f, 0.0f);
        a->local.position = a->local.position + d * frameStep * speed;
        a->dirtySphBound();
        return;
    }
    eNPCMap* map = onlyAnimation ? nullptr : getMap();
    if (!map)
        return;

    const eSRP delta = getRelativeCtrlDelta();
    const eQuat worldRotation = a->getWorldSRP().rotation;
    // The animation's displacement is in the actor's own frame and has to be turned by its world
    // rotation before it is added.
    const ePoint3 w = worldRotation * delta.position;
    const ePoint3 from = a->local.position;
    // Without the dummy's rotation the move still starts from the actor.
    const eQuat rotation = ignoreDummy ? a->local.rotation : delta.rotation * a->local.rotation;
    const ePoint3 c = from + w;

    goalStatus = GOAL_OK;
    // The offset moves the tested point only, never the actor. As forward is negative Y, an offset
    // of -50 tests 50 units ahead of the place where the actor would stand.
    const ePoint3 p = c + worldRotation * ePoint3(0.0f, collisionOffset, 0.0f);
    ePoint3 move = p - from;
    // The result is recorded even with useCollisions off: the move then goes ahead, but a script
    // can still ask for "isCollision". Obstacles are tested only when collisions count and the map
    // has allowed the move.
    isCollision = !canEnter(from, move);
    if (useCollisions && !isCollision)
        isCollision = map->checkObstacleCollision(p);

    if (!isCollision || !useCollisions) {
        a->local.position = c;
        a->dirtySphBound();
        a->local.rotation = rotation;
        a->dirtySphBound();
        if (useGravity)
            setFloor(c, c.z, zOffset);
        return;
    }
    int ix = 0, iy = 0;
    // The reason is read at the actor's own destination, not at the offset point. A passable cell
    // blocked by an obstacle, or a point off the map, gives GOAL_UNREACHABLE.
    const bool noGround = map->getMapPos(ix, iy, c) && map->getCell(ix, iy).kind() == eNPCMapCell::kNoGround;
    goalStatus = noGround ? GOAL_NO_GROUND : GOAL_UNREACHABLE;
}

int eEmptyCtrl::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumName("ctrl");
            e->enumProperty("ctrl.useCollisions", nullptr, false);
            e->enumProperty("ctrl.onlyAnimation", nullptr, false);
            e->enumProperty("ctrl.ignoreDummy", nullptr, false);
            e->enumProperty("ctrl.collisionOffset", nullptr, false);
            e->enumAutoFProp3("speed", SPEED_KEY, 0.0f);
            e->enumStatus("isCollision", nullptr);
        }
    }
    return ePathCtrl::handler(self, msg);
}

// ---- eKasztanCtrl

eKasztanCtrl::eKasztanCtrl() = default;
eKasztanCtrl::~eKasztanCtrl() = default;

void eKasztanCtrl::serialize(eArchive& ar)
{
    eEmptyCtrl::serialize(ar);
    // enableResponse is not written; it is read again at enter.
    ar.swap4(&targetingMaxAngle);
}

void eKasztanCtrl::enter(State* s)
{
    eEmptyCtrl::enter(s);
    targetingMaxAngle = s ? s->getFloatProp("ctrl.targetingMaxAngle", 0.0f) : 0.0f;
    enableResponse = s ? s->getBoolProp("ctrl.enableResponse", false) : false;
}

void eKasztanCtrl::update(eAnimate* animation)
{
    eEmptyCtrl::update(animation);
    Actor* a = actor;
    if (!a)
        return;

    // Blocked: turn about, and nothing more this frame.
    if (goalStatus == GOAL_UNREACHABLE && enableResponse) {
        // A quaternion holds the sine and cosine of half the angle, here about the Z axis.
        const float half = kAboutTurn / 2.0f;
        const eQuat about(0.0f, 0.0f, std::sin(half), std::cos(half));
        eQuat r = a->getWorldSRP().rotation * about;
        r.unify();
        a->local.rotation = r;
        a->dirtySphBound();
        return;
    }

    eTransform* hero = heroNode();
    if (!hero)
        return;
    const eSRP& world = a->getWorldSRP();
    const ePoint3& h = hero->getWorldSRP().position;
    // The vector runs from the hero to the actor, not toward the hero.
    const int target = bearingOf(world.position.x - h.x, world.position.y - h.y);
    const int current = yawOf(world.rotation);
    // The limit grows with the frame's length: 3 degrees a tick and a frameStep of 2 allow 6
    // degrees.
    const int largest = toUnits(kUnitsPerDegree * targetingMaxAngle * frameStep);
    const int turn = cappedTurn(target, current, largest);
    a->local.rotation = yawQuat(current + turn);
    a->dirtySphBound();
}

int eKasztanCtrl::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumName("ctrl");
            e->enumProperty("ctrl.targetingMaxAngle", nullptr, false);
            e->enumProperty("ctrl.enableResponse", nullptr, false);
        }
    }
    // The message goes on to the base handler, so the list also gets the inherited names.
    return eEmptyCtrl::handler(self, msg);
}
