/*
 * Turns the chain gadget found on an actor into one line of text: a header with the head index and
 * the active state, then the members in the order memberAt gives them.
 */
#include "gadgetdemoChain.h"

#include "labText.h"

#include "gadgets/eObjectChain.h"
#include "script/Actor.h"

std::string chainLine(Actor* actor, const std::string& who)
{
    auto* chain = static_cast<eObjectChain*>(actor->findGadget(&eObjectChain::_TypeInfo));
    if (!chain)
        return "";
    std::string text = "chain " + who + " head " + std::to_string(chain->headIndex) +
                       (chain->active ? " active:" : " resting:");
    for (int place = 0; place < chain->members.count; ++place) {
        Actor* member = chain->memberAt(place);
        // The separator depends on the place: place 0 follows the header after a plain space, and
        // later ones after a comma.
        text += std::string(place ? ", " : " ") + *member->name + " " + point(member->getWorldSRP().position) + " " +
                decimal(member->getWorldSRP().scale) + ((member->flags & NODE_VISIBLE) ? " shown" : " hidden");
    }
    return text;
}
