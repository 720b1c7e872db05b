/*
 * Works out one dash velocity when the state is entered and replays it frame by frame. begin finds
 * the gadgets the state owns, enter turns distance and animation length into dashVelocity, and
 * update rotates and scales that vector into a step. begin has to come first, because enter reads
 * the anim it stored. update does not look at the hero again, so a hero who moves after enter is
 * not followed.
 */
#include "ai/BeeAttack.h"

#include "ai/enemyMap.h"
#include "ai/pathFinder.h"
#include "core/Archive.h"
#include "core/messages.h"
#include "scene/Pivot.h"
#include "scene/Transform.h"
#include "script/Actor.h"
#include "script/Anim.h"
#include "script/State.h"

#include <cmath>

E_REGISTER_CLASS(eBeeAttack, 0xf0a2a029, ePathCtrl, &eBeeAttack::handler)

eBeeAttack::eBeeAttack() = default;
eBeeAttack::~eBeeAttack() = default;

void eBeeAttack::serialize(eArchive& ar)
{
    ePathCtrl::serialize(ar);
    ar.swap4(&maxAttackDistant);
    ar.swap4(&attackDistance);
    ar.swap4(&animationLength);
    ar.swap4(&dashVelocity.x);
    ar.swap4(&dashVelocity.y);
    ar.swap4(&dashVelocity.z);
}

void eBeeAttack::begin(Actor* a, State* s)
{
    ePathCtrl::begin(a, s);
    pathFinder = static_cast<ePathFinder*>(findGadget(s, &ePathFinder::_TypeInfo));
    anim = static_cast<Anim*>(findGadget(s, &Anim::_TypeInfo));
    if (!anim)
        error("cannot find anim gadget !");
}

void eBeeAttack::enter(State* s)
{
    // Without a hero there is nothing to dash at: the gadget stays as it was.
    eTransform* hero = heroNode();
    Actor* a = actor;
    if (!hero || !a)
        return;
    // The base enter runs after the guard, so without a hero it is skipped too.
    ePathCtrl::enter(s);
    a->flags &= ~unsigned(PIVOT_CTRL_APPLIED);
    maxAttackDistant = s ? s->getFloatProp("ctrl.maxAttackDistant", kDefaultMaxAttackDistant)
                         : kDefaultMaxAttackDistant;

    const ePoint3& me = a->getWorldSRP().position;
    const ePoint3& h = hero->getWorldSRP().position;
    // Height is left out: dx 300 and dy 400 give 500, and an animation of 50 ticks then gives a
    // velocity of -10 per tick.
    const float dx = me.x - h.x, dy = me.y - h.y;
    attackDistance = std::sqrt(dx * dx + dy * dy);
    if (attackDistance > maxAttackDistant)
        attackDistance = maxAttackDistant;

    Anim* gadget = anim;
    animationLength = gadget ? gadget->getLength(s) : 0.0f;
    // A state without a track has no time to dash in: no motion.
    dashVelocity = animationLength > 0.0f ? ePoint3(0.0f, -attackDistance / animationLength, 0.0f)
                                          : ePoint3(0.0f, 0.0f, 0.0f);
}

void eBeeAttack::update(eAnimate* animation)
{
    ePathCtrl::update(animation);
    Actor* a = actor;
    eNPCMap* map = getMap();
    if (!a || !map)
        return;
    const eSRP& world = a->getWorldSRP();
    ePoint3 m = (world.rotation * dashVelocity) * frameStep;
    // Both tests must pass. A refused step is dropped whole, with no sliding, and the next frame
    // tries again with the same velocity.
    if (!canEnter(world.position, m))
        return;
    const ePoint3 p = world.position + m;
    if (!map->canEnter(p))
        return;
    a->local.position = p;
    a->dirtySphBound();
}

int eBeeAttack::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumName("ctrl");
            e->enumProperty("ctrl.maxAttackDistant", &eFloat::_TypeInfo, false);
        }
    }
    return ePathCtrl::handler(self, msg);
}
