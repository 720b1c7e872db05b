/*
 * Moves an actor from one navigation target to the next, along planned paths or straight at the
 * target. eWalk::update drives the planned walk: plan gives the path finder a limited amount of
 * work per update, walk advances pathDistance along path, and arrive turns nextPath into path and
 * starts the next search. searching and walking may both be set, because the following leg is
 * planned during the current one. The two direct walkers skip planning: beginDirectStep hands them
 * a target, which they hold until arrival clears walking.
 */
#include "ai/walk.h"

#include "ai/enemyMap.h"
#include "ai/naviCtrl.h"
#include "ai/naviPoint.h"
#include "ai/npcPath.h"
#include "ai/pathFinder.h"
#include "core/Archive.h"
#include "core/debugKeys.h"
#include "core/messages.h"
#include "scene/Pivot.h"
#include "script/Actor.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

E_REGISTER_CLASS(eWalk, 0xf0010024, ePathCtrl, &ePathCtrl::handler)
E_REGISTER_CLASS(eWalkWPF, 0xf0c10024, eWalk, &eWalkWPF::handler)
E_REGISTER_CLASS(eFlyWalkWPF, 0xfac10024, eWalk, &ePathCtrl::handler)

static GadgetMembers walkWPFMembers(&eWalkWPF::_TypeInfo, {gadgetMember<&eWalkWPF::speed>(eWalkWPF::SPEED_KEY)});

namespace {

// At yaw 0 the body faces down the negative y axis, which is why bearing is fed the actor's
// position minus the target's, not the reverse.
const ePoint3 kForward(0.0f, -1.0f, 0.0f);

// Yaw differences take the short way round.
int wrap16(int a)
{
    // 40000 becomes 40000 - 65536 = -25536: a long turn one way is taken as the shorter one the
    // other way.
    return int(int16_t(uint16_t(unsigned(a))));
}

// The yaw that turns the forward axis along -d.
int bearing(float dx, float dy)
{
    // With the target straight down the negative y axis dx is 0 and dy positive, so the angle is
    // 0, in agreement with kForward.
    return wrap16(int(ePathCtrl::kUnitsPerRadian * std::atan2(dx, dy)));
}

// Degrees a scene tick times the frame step, as a signed 16-bit turn.
int turnLimit(float degrees)
{
    return wrap16(int(ePathCtrl::kUnitsPerDegree * degrees));
}

// Expects a limit of zero or more and keeps the turn's sign: a turn of -1500 with limit 1000 gives
// -1000.
int clampTurn(int turn, int limit)
{
    if (turn > limit)
        turn = limit;
    if (turn < -limit)
        turn = -limit;
    return turn;
}

} // namespace

// ---- eWalk

eWalk::eWalk() = default;
eWalk::~eWalk() = default;

void eWalk::begin(Actor* a, State* st)
{
    ePathCtrl::begin(a, st);
    // Either search may leave null: searchMap answers null without a path finder, and arrive tests
    // the navi controller before asking it anything.
    pathFinder = static_cast<ePathFinder*>(findGadget(st, &ePathFinder::_TypeInfo));
    naviCtrl = static_cast<eNaviCtrl*>(findGadget(st, &eNaviCtrl::_TypeInfo));
    pathDistance = 0.0f;
}

// Clearing both flags makes the next update ask for a fresh target and start a new search from
// where the actor then stands.
void eWalk::enter(State* st)
{
    ePathCtrl::enter(st);
    // The walker, not the animation, places the actor.
    if (Actor* a = actor)
        a->flags &= ~unsigned(PIVOT_CTRL_APPLIED);
    speedFactor = 1.0f;
    pathDistance = 0.0f;
    entered = true;
    searching = false;
    walking = false;
}

// walk may have left the animation slowed for a turn, so the normal rate is put back for whatever
// plays next.
void eWalk::leave(State* st)
{
    ePathCtrl::leave(st);
    if (Actor* a = actor)
        setAnimationRate(a->getAnimate(), 1.0f);
}

void eWalk::setAnimationRate(eAnimate* animation, float rate)
{
    if (animation)
        animation->setRate(rate, 0.0f);
}

int eWalk::currentYaw()
{
    Actor* a = actor;
    return a ? yawOf(a->getWorldSRP().rotation) : 0;
}

// Replaces the whole local rotation and keeps the position. There is no null test: the direct
// walkers call it after beginDirectStep has answered an actor.
void eWalk::setHeading(int h)
{
    Actor* a = actor;
    eSRP at = a->getLocalSRP();
    at.rotation = yawQuat(h);
    a->setLocalSRP(at);
    a->dirtySphBound();
}

ePoint3 eWalk::generateTarget(eQuat& rotation)
{
    return eNaviCtrl::nextTarget(*this, naviCtrl, actor, rotation);
}

eNPCMap* eWalk::searchMap()
{
    ePathFinder* pf = pathFinder;
    eNPCMap* map = pf ? pf->getMap() : nullptr;
    // A path finder bound without the search has nothing to plan with.
    if (map && !pf->aStar)
        error("eWalk: the path finder has no search; set \"pf.useAStar\" to true.");
    return map;
}

void eWalk::update(eAnimate* animation)
{
    ePathCtrl::update(animation);
    goalStatus = GOAL_OK;
    eNPCMap* map = searchMap();
    Actor* a = actor;
    if (!map || !a)
        return;
    // Neither flag is set after enter; arrive leaves searching set, so later legs do not pass
    // through here.
    if (!searching && !walking) {
        const ePoint3 target = generateTarget(targetRotation);
        pathFinder->initSearch(target, a->getLocalSRP().position);
        searching = true;
    }
    // Planning comes before walking, so a first leg found in this update is also walked in it.
    if (searching)
        plan();
    if (!walking)
        return;
    if (eisKeyToggled(kDebugKey))
        drawPaths(map);
    walk(animation);
}

void eWalk::plan()
{
    ePathFinder* pf = pathFinder;
    Actor* a = actor;
    // The budget follows the frame step and is cut to a whole number: a step of 2 allows 50
    // expansions, a step of 0.5 allows 12.
    const int res = pf->generatePath(int(kSearchBudgetPerTick * frameStep));
    if (res == 0) {
        if (eisKeyToggled(kDebugKey))
            std::printf("Path not fuond \n");
        // The target cannot be reached: another one, searched from where
        // the search began.
        if (!path) {
            // No leg is held yet, so the replacement target is the one to be walked first and its
            // rotation goes to targetRotation.
            const ePoint3 target = generateTarget(targetRotation);
            pf->initSearch(target, a->getLocalSRP().position);
        } else {
            // A leg is being walked, so the replacement is for the leg after it: its rotation is
            // kept apart and its search starts at the current path's end.
            const ePoint3 target = generateTarget(nextTargetRotation);
            pf->initSearch(target, path->getEndPoint());
        }
        return;
    }
    // Anything but 0 or 1 leaves searching set, and the same search goes on in the next update.
    if (res != 1)
        return;
    if (!path) {
        // The first leg is smoothed from the actor's own position and direction, so it sets off
        // the way the actor already faces.
        path = pf->optimize(a->getLocalSRP().position, getDirVector(), kOptimizeWindow);
        rawPath = pf->getRawPath();
        pathDistance = 0.0f;
        walking = true;
        // The following leg is planned while this one is walked.
        const ePoint3 next = generateTarget(nextTargetRotation);
        pf->initSearch(next, path->getEndPoint());
    } else if (!nextPath) {
        // Starting from the end point and outgoing direction of the current path joins the two
        // legs without a corner.
        nextPath = pf->optimize(path->getEndPoint(), path->getOutVector(), kOptimizeWindow);
        rawNextPath = pf->getRawPath();
        // With a leg in hand and one in reserve there is nothing to plan until arrive uses up the
        // reserve.
        searching = false;
    }
}

void eWalk::drawPaths(eNPCMap* map)
{
    static const float white[3] = {1.0f, 1.0f, 1.0f};
    static const float red[3] = {1.0f, 0.0f, 0.0f};
    static const float magenta[3] = {1.0f, 0.0f, 1.0f};
    if (path)
        path->draw(white, map);
    if (rawPath)
        rawPath->draw(red, map);
    if (nextPath)
        nextPath->draw(magenta, map);
    if (rawNextPath)
        rawNextPath->draw(red, map);
}

void eWalk::walk(eAnimate* animation)
{
    Actor* a = actor;
    const ePoint3 old = a->getLocalSRP().position;
    const float step = rootMotionStep();
    // Sharp turns slow the animation, and with it the root motion.
    const float slow = calcTurnSlowdown(path->getSpeedFactor(pathDistance));
    setAnimationRate(animation ? animation : a->getAnimate(), slow);
    // The distance is slowed by the same factor as the animation, so feet and ground stay
    // together: a step of 4 at factor 0.5 advances 2.
    pathDistance += slow * step;
    ePoint3 p;
    const int res = path->getPos(pathDistance, p);
    // The path supplies x and y only; the height starts from the actor's present one and is left
    // to setFloor.
    p.z = old.z;
    setFloor(p, old.z + 32.0f, zOffset);
    // The vector points back along the move, the same sense bearing takes its differences in.
    calcRotation(old - p);
    if (res == eNPCPath::POS_PAST_END)
        arrive();
}

// Shifts the following leg into the current one. The order matters: targetRotation still belongs
// to the leg just finished until the forced turn has used it.
void eWalk::arrive()
{
    Actor* a = actor;
    goalStatus = GOAL_REACHED;
    path = nextPath;
    nextPath = nullptr;
    pathDistance = 0.0f;
    eNaviCtrl* navi = naviCtrl;
    if (navi && navi->forceDirection()) {
        eSRP at = a->getLocalSRP();
        at.rotation = targetRotation;
        a->setLocalSRP(at);
        a->dirtySphBound();
    }
    targetRotation = nextTargetRotation;
    searching = true;
    if (!path) {
        // The following leg was not ready: the target being planned is
        // dropped and a fresh one searched from here.
        walking = false;
        const ePoint3 target = generateTarget(targetRotation);
        pathFinder->initSearch(target, a->getLocalSRP().position);
    } else {
        // The new current leg was planned in advance, so walking stays set and the search for its
        // successor starts from its end.
        const ePoint3 next = generateTarget(nextTargetRotation);
        pathFinder->initSearch(next, path->getEndPoint());
    }
}

// The order of these calls is the record's layout for loading and saving alike, so a change to it
// makes existing records unreadable.
void eWalk::serilize(eArchive& ar)
{
    ePathCtrl::serialize(ar);
    ar.swap4(&pathDistance);
    ar.swap1(&searching);
    ar.swap1(&walking);
    ar.swap1(&entered);
    ar << naviCtrl << rawPath << rawNextPath;
}

// ---- eWalkWPF, eFlyWalkWPF

Actor* eWalk::beginDirectStep(eAnimate* animation, ePoint3& target)
{
    ePathCtrl::update(animation);
    goalStatus = GOAL_OK;
    Actor* a = actor;
    if (!getMap() || !a)
        return nullptr;
    // A held target is kept from update to update; the walkers clear walking on arrival, and the
    // update after that asks for the next one.
    if (!walking)
        target = generateTarget(targetRotation);
    walking = true;
    return a;
}

void eWalkWPF::update(eAnimate* animation)
{
    Actor* a = beginDirectStep(animation, targetPosition);
    if (!a)
        return;

    const ePoint3 here = a->getWorldSRP().position;
    const float dx = here.x - targetPosition.x, dy = here.y - targetPosition.y;
    // A positive speed is the step itself and is not scaled by the frame step.
    const float step = speed > 0.0f ? speed : rootMotionStep();
    if (step > 0.0f) {
        const int target = bearing(dx, dy);
        const int current = currentYaw();
        // From 32000 to -32000 the raw difference is -64000, which wraps to a turn of 1536 across
        // the seam before the limit applies.
        const int turn = clampTurn(wrap16(target - current), turnLimit(maxTurnAngle * frameStep));
        setHeading(current + turn);
        // Steps go straight at the target while the body turns at its rate.
        const ePoint3 direction = yawQuat(target) * kForward;
        const ePoint3 displacement(direction.x * step, direction.y * step, direction.z * step);
        // Height is left out: the target counts as reached once its flat distance fits into one
        // step, such as 3 units with a step of 5.
        if (std::sqrt(dx * dx + dy * dy) <= step) {
            goalStatus = GOAL_REACHED;
            walking = false;
        }
        const ePoint3 to = here + displacement;
        setFloor(to, to.z, zOffset);
    }
    eNaviCtrl* navi = naviCtrl;
    if (goalStatus == GOAL_REACHED && navi && navi->forceDirection()) {
        eSRP at = a->getLocalSRP();
        at.rotation = targetRotation;
        a->setLocalSRP(at);
        a->dirtySphBound();
    }
}

// Adds the "speed" property to the enumeration and then passes the message on in any case, so the
// base's properties are listed too.
int eWalkWPF::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum")
        if (auto* e = dynamic_cast<eEnumMsg*>(msg))
            e->enumAutoFProp3("speed", SPEED_KEY, -1.0f);
    return ePathCtrl::handler(self, msg);
}

// ---- eFlyWalkWPF

void eFlyWalkWPF::update(eAnimate* animation)
{
    Actor* a = beginDirectStep(animation, targetPosition);
    if (!a)
        return;

    const ePoint3 here = a->getWorldSRP().position;
    const ePoint3 d = here - targetPosition;
    const float step0 = rootMotionStep();

    // The slower the flyer goes the sharper it may turn, up to twice the base.
    const int target = bearing(d.x, d.y);
    const int current = currentYaw();
    const int base = turnLimit(maxTurnAngle * frameStep);
    // A base of 1000 units with a speed factor of 0.5 gives a limit of 1500.
    const int limit = wrap16(int(float(base) * (2.0f - speedFactor)));
    const int turn = clampTurn(wrap16(target - current), limit);
    const int heading = current + turn;
    setHeading(heading);

    // 360 / 65536 degrees per yaw unit.
    const float turnDegrees = float(turn < 0 ? -turn : turn) * 0.0054931640625f;
    // Turning faster than a quarter of the allowed rate costs speed: with maxTurnAngle 8 and a
    // frame step of 1, anything above 2 degrees.
    if (turnDegrees > 0.25f * maxTurnAngle * frameStep)
        speedFactor -= kSpeedFactorStep * frameStep;
    else
        speedFactor += kSpeedFactorStep * frameStep;
    if (speedFactor < turningSlowdown)
        speedFactor = turningSlowdown;
    if (speedFactor > 1.0f)
        speedFactor = 1.0f;

    const float step = step0 * speedFactor;
    // Unlike eWalkWPF, the flyer moves where its body points, so it flies a curve until the
    // heading meets the target.
    const ePoint3 direction = yawQuat(heading) * kForward;
    ePoint3 displacement(direction.x * step, direction.y * step, 0.0f);
    // A straight climb or descent in proportion to the progress; the
    // target's height at once when it is nearly overhead.
    const float h = std::sqrt(d.x * d.x + d.y * d.y);
    // d.z is the actor's height minus the target's, hence the sign: a target 10 higher and 100
    // away with a step of 5 gives a climb of 0.5.
    displacement.z = h > 1.0f ? -d.z * step / h : -d.z;
    const float moved = std::sqrt(displacement.x * displacement.x + displacement.y * displacement.y +
                                  displacement.z * displacement.z);
    if (std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) <= moved) {
        goalStatus = GOAL_REACHED;
        walking = false;
    }
    eSRP at = a->getLocalSRP();
    at.position = here + displacement;
    a->setLocalSRP(at);
    a->dirtySphBound();
}
