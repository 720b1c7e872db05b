/*
 * Reports an actor's multi-target thrower with the eggs of its pool as one line of text, and aims
 * a shot at a target through the target's own gadget.
 */
#include "gadgetdemoEggs.h"

#include "core/messages.h"
#include "game/combat/eggFactory.h"
#include "game/combat/flyingEgg.h"
#include "script/Actor.h"

namespace gadgetdemo {

namespace {

std::string nameOf(const eNode* node)
{
    return node ? std::string(*node->getName()) : std::string("none");
}

} // namespace

std::string eggsLine(Actor* actor)
{
    auto* thrower = static_cast<eMultiTargetThrower*>(actor->findGadget(&eMultiTargetThrower::_TypeInfo));
    if (!thrower)
        return std::string();
    eEggTarget* current = thrower->getCurrentTarget();
    std::string text = "eggs " + nameOf(actor) + " current " + nameOf(current ? current->getOwner() : nullptr) +
                       " carried " + nameOf(thrower->getCarriedEgg()) + " modes";
    eEggsFactory* pool = thrower->getPool();
    // Without a pool the loop does not start and the line ends after "modes".
    for (int i = 0; pool && i < pool->getEggCount(); ++i) {
        Actor* egg = pool->getEgg(i);
        auto* flight = egg ? static_cast<eFlyingEgg*>(egg->findGadget(&eFlyingEgg::_TypeInfo)) : nullptr;
        // The || binds tighter than the ?:, so a free egg, an empty slot and an egg without a
        // flight gadget give "-"; getMode is reached with a flight at hand.
        text += pool->isFree(i) || !flight ? std::string(" -") : " " + std::to_string(flight->getMode());
    }
    return text;
}

bool aimShot(Actor* shot, Actor* target)
{
    auto* mark = static_cast<eEggTarget*>(target->findGadget(&eEggTarget::_TypeInfo));
    if (!mark)
        return false;
    mark->setBullet(shot);
    eRefMsg aim("aim_to", mark);
    target->send(shot, &aim);
    return true;
}

} // namespace gadgetdemo
