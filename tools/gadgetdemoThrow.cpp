/*
 * Gives an actor's world position as text and, for a holder, what its object thrower has in hand.
 */
#include "gadgetdemoThrow.h"

#include "labText.h"

#include "game/combat/FlyingObject.h"
#include "script/Actor.h"

std::string positionLine(Actor* actor, const std::string& who, bool holder)
{
    std::string text = "position " + who + " " + point(actor->getWorldSRP().position);
    if (!holder)
        return text;
    auto* thrower = static_cast<eObjectThrower*>(actor->findGadget(&eObjectThrower::_TypeInfo));
    // A missing thrower and an empty hand both end as null here, and so as "holds nothing".
    Actor* held = thrower ? thrower->held.get() : nullptr;
    if (!held)
        return text + " holds nothing";
    return text + " holds " + std::string(*held->name) + (thrower->carrying ? " carrying" : " lying");
}
