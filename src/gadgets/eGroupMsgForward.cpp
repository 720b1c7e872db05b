/*
 * Gathers matching actors below its owner once, then relays messages to them by name. Begin fills
 * the list through a traversal, the "forward" message walks it, and end empties it. The list holds
 * weak references, which forward turns into strong ones for the length of one send.
 */
#include "gadgets/eGroupMsgForward.h"

#include "core/messages.h"
#include "script/Actor.h"
#include "script/State.h"

E_REGISTER_CLASS(eGroupMsgForward, 0x3f1a9215, Gadget, &eGroupMsgForward::handler)

static GadgetMembers groupMsgForwardMembers(&eGroupMsgForward::_TypeInfo,
                                            {
                                                gadgetMember<&eGroupMsgForward::actorType>(
                                                    eGroupMsgForward::ACTOR_TYPE_KEY),
                                            });

namespace {

// Every actor of the subtree whose script is the class or extends it,
// actors inside actors included.
class FindActorsByClass : public eTraverseAction {
public:
    FindActorsByClass(std::vector<eWeakRef<Actor>>& actors, const eString& className)
        : actors(actors), className(className)
    {
    }
    int action(eNode* node) override
    {
        // The type test must come first: the cast is unchecked, and isKindOf exists only on
        // actors.
        if (node->instanceOf(&Actor::_TypeInfo) && static_cast<Actor*>(node)->isKindOf(*className))
            actors.emplace_back(static_cast<Actor*>(node));
        return 0;
    }

private:
    std::vector<eWeakRef<Actor>>& actors;
    eString className;
};

} // namespace

eGroupMsgForward::eGroupMsgForward() = default;
eGroupMsgForward::~eGroupMsgForward() = default;

void eGroupMsgForward::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    if (!actor)
        return;
    // The class name is read here, so a later change of actorType has no effect until the next
    // begin. The search appends to the list, so end must run between two begins or actors would be
    // listed twice.
    FindActorsByClass find(actors, actorType);
    actor->traverse(find);
}

void eGroupMsgForward::end(Actor* actor, State* state)
{
    actors.clear();
    actors.shrink_to_fit();
    Gadget::end(actor, state);
}

void eGroupMsgForward::forward(const eString& message, eObject* sender)
{
    // The list is taken first: a receiver may end this gadget's actor.
    std::vector<eRef<Actor>> receivers;
    // Actors already destroyed give null and are skipped; the strong references keep the others
    // alive until the loop below is done.
    for (const eWeakRef<Actor>& a : actors)
        if (Actor* actor = a.get())
            receivers.emplace_back(actor);
    // One message object serves all receivers in turn. The sender is used unchecked, so callers
    // must pass one.
    eMsg msg(message);
    for (const eRef<Actor>& a : receivers)
        sender->send(a, &msg);
}

int eGroupMsgForward::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumAutoSProp3("actorType", ACTOR_TYPE_KEY, "prad");
            e->enumMsg("forward", &eString2::_TypeInfo);
        }
    } else if (msg->name == "forward") {
        if (auto* gadget = dynamic_cast<eGroupMsgForward*>(self)) {
            // Without a sender the gadget itself sends.
            if (const eString2* s = refParam<eString2>(msg))
                gadget->forward(s->text, msg->sender ? msg->sender : gadget);
            return 1;
        }
    }
    return Gadget::_TypeInfo.handler(self, msg);
}
