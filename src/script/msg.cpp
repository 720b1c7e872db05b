// Messages and status questions to gadgets, and sends to the scene's actors.
// Every message lives on the stack of the call that sends it.
#include "core/messages.h"
#include "scene/Scene.h"
#include "script/Actor.h"
#include "script/Gadget.h"
#include "script/NodeRef.h"
#include "script/State.h"
#include "script/code.h"

#include <cstdio>
#include <cstring>

// There are three outcomes. No argument gives null with ok true; a gadget or node reference gives
// the entry in the actor's table, with ok false when there is none; any other argument is answered
// as it is. Null alone therefore does not tell a missing argument from a failed lookup, and
// callers must test ok before they send.
eRefCounter* resolveArgument(eRefCounter* argument, Actor* actor, bool& ok)
{
    ok = true;
    if (!argument)
        return nullptr;
    eRefCounter* slot;
    // The class is compared exactly, so an object of a class derived from GadgetRef or NodeRef
    // would count as a plain value and be passed on unresolved.
    if (argument->getType() == &GadgetRef::_TypeInfo)
        slot = State::gadgetOf(actor, static_cast<GadgetRef*>(argument)->gadgetIndex);
    else if (argument->getType() == &NodeRef::_TypeInfo)
        slot = State::nodeOf(actor, static_cast<NodeRef*>(argument)->getNodeIndex());
    else
        return argument;
    ok = slot != nullptr;
    return slot;
}

namespace {

// Sends with an argument or without, the message built here for this call.
void sendMsg(Actor* actor, eObject* target, const eString& name, eRefCounter* argument)
{
    // The message lives only to the end of its branch, so a receiver must not keep a pointer to
    // it.
    if (argument) {
        eRefMsg msg(name, argument);
        actor->send(target, &msg);
    } else {
        eMsg msg(name);
        actor->send(target, &msg);
    }
}

} // namespace

// ---- messages and statuses

template <class Instruction>
eString GadgetCall<Instruction>::toString(Actor* actor)
{
    // Without a gadget at the index the text starts with the dot, as in ".open()". The class shown
    // is that of the stored argument, so a gadget reference appears under the reference's class,
    // not the gadget's.
    Gadget* gadget = getGadget(actor);
    eString text = gadget ? gadget->getName() : eString();
    text += ".";
    text += name;
    if (!argument)
        return text + "()";
    return text + "( " + argument->getType()->getName() + " )";
}

template <class Call>
Gadget* IndexedCall<Call>::getGadget(Actor* actor)
{
    return State::gadgetOf(actor, gadgetIndex);
}

// The template bodies are visible only in this file, so other files link against these four
// instantiations. A further base class needs its own line here.
template eString GadgetCall<VoidInstruction>::toString(Actor*);
template eString GadgetCall<BoolInstruction>::toString(Actor*);
template Gadget* IndexedCall<BaseMsgInstruction>::getGadget(Actor*);
template Gadget* IndexedCall<BaseStatusInstruction>::getGadget(Actor*);

ShiftInfo* BaseMsgInstruction::execute(ExecContext* ctx)
{
    Actor* actor = ctx->getActor();
    Gadget* gadget = getGadget(actor);
    bool ok;
    eRefCounter* arg = resolveArgument(argument, actor, ok);
    // A gadget index outside the actor's table has nobody to hear it.
    if (ok && gadget)
        sendMsg(actor, gadget, name, arg);
    // Null tells the caller that no shift was asked for.
    return nullptr;
}

bool BaseStatusInstruction::execute(ExecContext* ctx)
{
    Actor* actor = ctx->getActor();
    bool ok;
    eRefCounter* arg = resolveArgument(argument, actor, ok);
    Gadget* gadget = getGadget(actor);
    // Any status other than zero counts as true, negative ones included. A failed lookup of the
    // gadget or the argument answers false, and the gadget is then not asked.
    return ok && gadget && gadget->getStatus(name, arg) != 0;
}

// ---- sends

ShiftInfo* SendInstruction::execute(ExecContext* ctx)
{
    Actor* sender = ctx->getActor();
    // One message object serves all the targets of this send.
    eMsg msg(msgName);
    bool delivered = false;
    // Handlers may attach and detach actors: the length is read at every
    // step, and the actor reached is held so that it outlives its handler.
    if (eScene* scene = eScene::current()) {
        for (int i = 0; i < scene->actors.count; ++i) {
            eRef<eNode> held = scene->actors[i];
            Actor* target = dynamic_cast<Actor*>(static_cast<eNode*>(held));
            // Entries of the list that are not actors are passed over; the subclass decides about
            // the rest.
            if (target && canSendMsgTo(target)) {
                sender->send(target, &msg);
                // Set once a target was matched, whether or not its handlers did anything with the
                // message.
                delivered = true;
            }
        }
    }
    if (!delivered)
        std::printf("WARNING: message %s not sended to any actor.\n", *msgName);
    return nullptr;
}

bool SendInstanceInstruction::canSendMsgTo(Actor* actor)
{
    // The whole name must match, with case. The loop in execute does not stop at the first match,
    // so several actors of the same name each get the message.
    return std::strcmp(*actor->getName(), *pattern) == 0;
}

eString SendInstanceInstruction::toString(Actor*)
{
    return "send( " + pattern + ", " + msgName + " )";
}

bool McastInstanceInstruction::canSendMsgTo(Actor* actor)
{
    // A prefix test: "door" reaches both "door" and "door12". The star in the text form stands for
    // the open end and is not part of the pattern.
    return actor->getName().startsWith(pattern);
}

eString McastInstanceInstruction::toString(Actor*)
{
    return "mcast( \"" + pattern + "*\", " + msgName + " )";
}

bool McastClassInstruction::canSendMsgTo(Actor* actor)
{
    // Here the pattern holds a class name, not an actor name.
    return actor->isKindOf(*pattern);
}

eString McastClassInstruction::toString(Actor*)
{
    return "mcast( " + pattern + ", " + msgName + " )";
}

eObject* BcastInstruction::clone(eCloner& cloner)
{
    return new BcastInstruction(*this, cloner);
}

eString BcastInstruction::toString(Actor*)
{
    return "bcast( " + msgName + " )";
}

// ---- sends to a node reference

bool NodeRefSendInstruction::_IsLogEnabled = false;

NodeRefSendInstruction::NodeRefSendInstruction(NodeRef* nodeRef, const eString& msgName, eRefCounter* argument)
    : nodeRef(nodeRef), msgName(msgName), argument(argument)
{
}

// The node reference and the argument are taken over without the cloner, so the copy shares them
// with its source. That works because execute looks both up in the tables of the actor that runs
// it.
NodeRefSendInstruction::NodeRefSendInstruction(NodeRefSendInstruction& source, eCloner& cloner)
    : VoidInstruction(source, cloner), nodeRef(source.nodeRef), msgName(source.msgName), argument(source.argument)
{
}

eObject* NodeRefSendInstruction::clone(eCloner& cloner)
{
    return new NodeRefSendInstruction(*this, cloner);
}

int NodeRefSendInstruction::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "parseOption") {
        const eString* option = optionOf(msg);
        // Any other option answers -1 at once and does not reach the base handler.
        if (!option || *option != "-nrlog")
            return -1;
        _IsLogEnabled = true;
        return 1;
    }
    return eObject::handler(self, msg);
}

ShiftInfo* NodeRefSendInstruction::execute(ExecContext* ctx)
{
    Actor* actor = ctx->getActor();
    // The reference holds only an index, so the same statement may reach a different node for each
    // actor. An unbound node ends the call before the argument is looked at. scenecheck::bind
    // repeats these lookups for the checkers and must follow any change made here.
    eNode* node = State::nodeOf(actor, nodeRef->getNodeIndex());
    if (!node)
        return nullptr;
    bool ok;
    eRefCounter* arg = resolveArgument(argument, actor, ok);
    if (ok)
        sendMsg(actor, node, msgName, arg);
    return nullptr;
}

eString NodeRefSendInstruction::toString(Actor*)
{
    return "send " + nodeRef->getName() + "." + msgName;
}
