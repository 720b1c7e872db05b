/*
 * Moves a thrown actor by recomputing its offset from a stored start point each update, rather
 * than by adding up steps. enableForce stores the start and the direction and resets the clock;
 * update then turns the clock into an offset, corrects it against the walk map and the ground, and
 * writes it. lastOffset carries the last written offset over as the fallback when a new one is
 * refused. The path finder found in begin supplies both the map and the ground test, and without
 * it the hop runs unchecked.
 */
#include "game/combat/eHitForceCtrl.h"

#include "ai/enemyMap.h"
#include "ai/pathCtrl.h"
#include "ai/pathFinder.h"
#include "core/messages.h"
#include "game/hero/GroundTest.h"
#include "scene/Animate.h"
#include "scene/Ctrl.h"
#include "scene/Pivot.h"
#include "script/Actor.h"

#include <cmath>

E_REGISTER_CLASS(eHitForceCtrl, 0x3d33d5b7, Gadget, &eHitForceCtrl::handler)

static GadgetMembers hitForceMembers(&eHitForceCtrl::_TypeInfo,
                                     {gadgetMember<&eHitForceCtrl::useDummy>(eHitForceCtrl::USE_DUMMY_KEY)});

namespace {

// Turns a toward the hero by a share of the way each update.
void faceHero(Actor* a)
{
    eTransform* hero = ePathCtrl::heroNode();
    if (!hero)
        return;
    const ePoint3 d = a->getWorldSRP().position - hero->getWorldSRP().position;
    const eQuat target = ePathCtrl::yawQuat(ePathCtrl::bearingOf(d.x, d.y));
    eQuat r;
    // Each update closes 15% of the remaining angle whatever the step; after ten updates about a
    // fifth is left if the hero stands still.
    r.slerp(a->getWorldSRP().rotation, target, 0.15f);
    a->local.rotation = r;
    a->dirtySphBound();
}

} // namespace

// A hop ends before it starts: an actor never thrown stays still.
eHitForceCtrl::eHitForceCtrl() = default;

eHitForceCtrl::~eHitForceCtrl() = default;

void eHitForceCtrl::begin(Actor* a, State* s)
{
    Gadget::begin(a, s);
    // May find none, so each use checks for null.
    pathFinder = static_cast<ePathFinder*>(findGadget(s, &ePathFinder::_TypeInfo));
}

void eHitForceCtrl::end(Actor* a, State* s)
{
    Gadget::end(a, s);
    pathFinder = nullptr;
}

int eHitForceCtrl::getStatus(const eString& name, eObject* argument)
{
    if (name == "isFinished")
        return finished;
    return Gadget::getStatus(name, argument);
}

void eHitForceCtrl::restart()
{
    Gadget::restart();
    // Leaves finished alone; the next update outside dummy mode sees the time past the end and
    // sets it.
    time = kRestartTime;
}

void eHitForceCtrl::enableForce()
{
    Actor* a = owner;
    if (!a)
        return;
    // Without a hero there is nothing to be thrown from: the actor hops in place.
    direction = ePoint3(0.0f, 0.0f, 0.0f);
    if (eTransform* hero = ePathCtrl::heroNode()) {
        const float dx = a->getWorldSRP().position.x - hero->getWorldSRP().position.x;
        const float dy = a->getWorldSRP().position.y - hero->getWorldSRP().position.y;
        // An actor exactly on the hero's x and y keeps the zero direction, as the division below
        // would fail.
        if (dx != 0.0f || dy != 0.0f) {
            const float length = std::sqrt(dx * dx + dy * dy);
            direction = ePoint3(dx / length, dy / length, 0.0f);
        }
    }
    // A call in the middle of a hop starts a fresh one from the present position, in the air or
    // not.
    time = 0.0f;
    start = a->getWorldSRP().position;
    lastOffset = ePoint3(0.0f, 0.0f, 0.0f);
    finished = false;
}

void eHitForceCtrl::update(eAnimate* animation)
{
    Actor* a = owner;
    if (!a)
        return;
    const float step = animation ? animation->lastStep : 0.0f;
    eNPCMap* map = nullptr;
    eGroundTest* ground = nullptr;

    if (useDummy) {
        // Dummy mode has no clock of its own, so "isFinished" is true from its first update on.
        finished = true;
        float s = 0.0f;
        // Only the length of the animation's motion is used; the direction stays the one from
        // enableForce.
        if (a->ctrl && (a->flags & PIVOT_CTRL_MOTION))
            s = a->ctrl->getDelta(a->getAnimate()).position.length();
        if (pathFinder) {
            if (!(map = pathFinder->getMap()))
                return;
            ePoint3 p = a->getWorldSRP().position + direction * s;
            float g = 0.0f;
            if ((ground = pathFinder->getGT())) {
                // Tests from 16 above the new place, so that ground rising a little is still found
                // below the test point.
                ground->setPos(p + ePoint3(0.0f, 0.0f, 16.0f));
                if (ground->floor(g))
                    p.z = g;
            }
            if (map->canEnter(p)) {
                a->local.position = p;
                a->dirtySphBound();
            }
        }
        faceHero(a);
        return;
    }

    if (time >= kEndTime) {
        finished = true;
        return;
    }
    // From tick 7 on the offset drops from nearly 224 to a fixed 175, so the fall goes straight
    // down.
    ePoint3 h = time < kFlightTime ? direction * kSpeed * time : direction * kFallOffset;
    // Peaks at 128 at tick 3.5, is back at 0 at tick 7 and reaches -128 at tick 10.5, which lets
    // the actor land on ground lower than its start.
    float v = kHeight * std::sin(3.1415927f * time / kFlightTime);
    if (pathFinder) {
        // A cell that cannot be entered stops the sideways part only.
        map = pathFinder->getMap();
        if (map && !map->canEnter(start + ePoint3(h.x, h.y, v))) {
            h.x = lastOffset.x;
            h.y = lastOffset.y;
        }
        float g = 0.0f;
        if ((ground = pathFinder->getGT())) {
            ground->setPos(start + ePoint3(h.x, h.y, v + 32.0f));
            // With no floor below, the actor keeps its last height instead of falling on.
            if (!ground->floor(g)) {
                v = lastOffset.z;
            } else if (start.z + v < g) {
                v = g - start.z;
                // Touching rising ground before this only lifts the actor onto it, and the hop
                // goes on. Afterwards it is a landing: 11 lies past kEndTime, so the next update
                // moves nothing.
                if (time > kFlightTime) {
                    time = 11.0f;
                    finished = true;
                }
            }
        }
    }
    // Advanced after the offset is computed, so the first update after enableForce still has time
    // 0 and no sideways offset.
    time += step;
    lastOffset = ePoint3(h.x, h.y, v);
    a->local.position = start + lastOffset;
    a->dirtySphBound();
    faceHero(a);
}

int eHitForceCtrl::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumMsg("enableForce", nullptr);
            // Declared for the scripts; the hop's end shows as "isFinished".
            e->enumEvent("finshed", nullptr);
            e->enumStatus("isFinished", nullptr);
            e->enumAutoBProp3("useDummy", USE_DUMMY_KEY, false);
        }
        return eObject::handler(self, msg);
    }
    if (msg->name == "enableForce") {
        if (auto* ctrl = dynamic_cast<eHitForceCtrl*>(self)) {
            ctrl->enableForce();
            return 1;
        }
    }
    return eObject::handler(self, msg);
}
