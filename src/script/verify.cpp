/*
 * Walks a level's actors, follows each script down to its sends to node references and reports
 * those that nothing at the bound node takes. Enumerator goes from node to states to statements
 * and keeps the current actor and state in its fields, because the deeper callbacks are not given
 * them. For each send, verifyTarget fills a CheckEnumMsg and lets the target's class, gadgets and
 * event handlers set its found flag. The hazard check comes last.
 */
#include "script/verify.h"

#include "scene/Proxy.h"
#include "script/Actor.h"
#include "script/Namespace.h"
#include "script/NodeRef.h"
#include "script/When.h"
#include "script/mbr.h"
#include "script/sceneCheck.h"

#include <cstring>

namespace verifier {

bool Verifier::verifyTarget(Actor* sender, eNode* target, const eString& msgName, const eTypeInfo* paramType)
{
    CheckEnumMsg check;
    check.msgName = &msgName;
    check.paramType = paramType;
    check.sender = sender;
    check.target = target;
    // Asked of the class, without an instance.
    if (eHandlerFunc handler = target->getType()->handler)
        handler(nullptr, &check);
    if (check.found)
        return true;
    Actor* actor = scenecheck::asActor(target);
    if (!actor) {
        auto* proxy = dynamic_cast<eProxy*>(target);
        if (!proxy)
            return false;
        // One child that takes the message is enough. A child that is itself a proxy is searched
        // in the same way, and a proxy without children takes nothing.
        for (int i = 0; i < proxy->children.count; ++i)
            if (verifyTarget(sender, proxy->children[i], msgName, paramType))
                return true;
        return false;
    }
    Namespace* script = actor->getNamespace();
    if (!script)
        return false;
    script->traverse(static_cast<StateAction&>(check));
    return check.found;
}

void CheckEnumMsg::enumMsg(const char* name, const eTypeInfo* type)
{
    if (std::strcmp(name, **msgName) != 0)
        return;
    // Equality also covers the case of no parameter on either side. A parameter on one side only
    // is refused, and a derived class passes where its base is published, not the other way round.
    if (type == paramType || (type && paramType && paramType->isSpecializationOf(type)))
        found = true;
}

namespace {

// Whether a handler of the message's name takes it from sender; handlers of
// gadgets never take a message from an actor.
bool takes(When* when, Actor* sender, eNode* target)
{
    if (dynamic_cast<WorldWhen*>(when))
        return true;
    // Such a handler hears only what the actor sends to itself.
    if (dynamic_cast<MeWhen*>(when))
        return target == sender;
    if (auto* byClass = dynamic_cast<ActorClassWhen*>(when))
        return sender->isKindOf(*byClass->getActorClass());
    if (auto* byName = dynamic_cast<ActorInstanceWhen*>(when))
        return sender->getName() == byName->getActorName();
    return false;
}

} // namespace

void CheckEnumMsg::action(State* s)
{
    // The callback has no result with which to stop the traversal, so the states that remain
    // return here at once.
    if (found)
        return;
    Actor* actor = scenecheck::asActor(target);
    for (State* t = s; t; t = t->getInherited())
        for (const GadgetDesc& desc : t->getGadgets()) {
            // The instance answers: a gadget may publish more than its class.
            if (Gadget* gadget = State::gadgetOf(actor, desc.index))
                gadget->vhandler(this);
            if (found)
                return;
        }
    // Event handlers are matched by message name only, so a send with a parameter has to be taken
    // by a class or a gadget.
    if (paramType)
        return;
    for (When* when : s->getWhens()) {
        if (when->getMsgName() != *msgName)
            continue;
        // Several handlers may share the name and differ in the senders they accept, so a refusal
        // moves on to the next one.
        found = takes(when, sender, target);
        if (found)
            return;
    }
}

int Enumerator::action(eNode* node)
{
    return scenecheck::checkActor(node, reportedScripts, warnings, [this](Actor* a) {
        // Set before the states are visited, since voidAction binds each send for this actor.
        actor = a;
        if (Namespace* script = a->getNamespace())
            script->traverse(static_cast<StateAction&>(*this));
    });
}

void Enumerator::action(State* s)
{
    state = s;
    for (VoidInstruction* code : {s->getEnterCode(), s->getUpdateCode(), s->getLeaveCode()})
        if (code)
            code->traverse(*this);
    for (When* when : s->getWhens())
        if (VoidInstruction* code = when->getCode())
            code->traverse(*this);
}

int Enumerator::voidAction(VoidInstruction* instruction)
{
    auto* send = dynamic_cast<NodeRefSendInstruction*>(instruction);
    scenecheck::BoundSend bound;
    // A send that cannot be bound would do nothing when run, so it is no finding.
    if (!send || !scenecheck::bind(send, actor, bound))
        return 0;
    if (Verifier::verifyTarget(actor, bound.target, send->getMsgName(), bound.argumentType))
        return 0;
    // When the target is an actor its script is dumped too, since that is where a handler was
    // looked for.
    scenecheck::report("WARNING: target not found for message " + scenecheck::callText(send, bound), state, actor,
                       scenecheck::asActor(bound.target));
    ++warnings;
    // Zero lets the traversal enter nested statements, so code delayed by "after" is checked as
    // well.
    return 0;
}

} // namespace verifier

void verifyScene(eNode* root)
{
    // Does not return when there were warnings, so the hazard check sees only levels that passed
    // this one.
    scenecheck::checkScene<verifier::Enumerator>(root, "verifier::Enumerator", "verifier");
    mbrVerifyScene(root);
}
