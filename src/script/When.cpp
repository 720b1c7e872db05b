/*
 * Decides whether a script handler takes a message, and runs its code. A message first passes
 * canConsumeMsg, which compares the name and then, where the class has a sender rule, looks at the
 * sender. consume is a separate step that makes no test of its own, so it has to follow a
 * successful canConsumeMsg. The handlers with a sender field get copying, archiving and comparing
 * from one template, which picks the treatment of the field by overloads on its type.
 */
#include "script/When.h"

#include "core/Archive.h"
#include "core/Cloner.h"
#include "core/Logf.h"
#include "core/messages.h"
#include "script/Actor.h"
#include "script/Gadget.h"
#include "script/State.h"
#include "script/code.h"

#include <cstring>
#include <iostream>
#include <string>

// The handlers built on WhenWith name When as their parent, because the template has no type
// record of its own.
E_REGISTER_ABSTRACT(When, 0x2200d, eRefCounter, &eObject::handler)
E_REGISTER_CLASS(GadgetClassWhen, 0x2201d, When, &eObject::handler)
E_REGISTER_CLASS(WorldWhen, 0x2204d, When, &eObject::handler)
E_REGISTER_CLASS(MeWhen, 0x2204e, When, &eObject::handler)
E_REGISTER_CLASS(GadgetInstanceWhen, 0x2205d, When, &eObject::handler)
E_REGISTER_CLASS(ActorClassWhen, 0x2202d, When, &eObject::handler)
E_REGISTER_CLASS(ActorInstanceWhen, 0x2203d, When, &eObject::handler)

namespace {

// Names are compared as the bytes they hold, not as C texts.
bool sameBytes(const eString& a, const eString& b)
{
    // The lengths must agree before memcmp runs, or it would read past the shorter text. A zero
    // byte inside a name counts like any other: two names that differ only after it are different.
    return a.length() == b.length() && std::memcmp(*a, *b, size_t(a.length())) == 0;
}

// The sender when it is an actor: the registry's type test, and a C++ one
// since the registry parent need not be the C++ base.
Actor* senderActor(const eMsg* msg)
{
    eObject* sender = msg->sender;
    if (!sender || !sender->instanceOf(&Actor::_TypeInfo))
        return nullptr;
    return dynamic_cast<Actor*>(sender);
}

} // namespace

// ---- When

When::When() = default;

When::When(const eString& msgName, VoidInstruction* code) : msgName(msgName), code(code) {}

When::When(When& source, eCloner& cloner)
    : eRefCounter(source, cloner), msgName(source.msgName), code(cloner.clone(source.code))
{
}

When::~When() = default;

void When::serialize(eArchive& ar)
{
    ar << msgName;
    ar << code;
}

void When::dump(Actor* actor, std::ostream& os, int indent)
{
    // A negative indent counts as 0; cast to size_t, -1 would ask for an enormous string.
    const std::string pad(size_t(indent > 0 ? indent : 0), ' ');
    os << pad << "when " << getSenderAsString(actor) << "." << msgName << std::endl;
    os << pad << "{" << std::endl;
    if (code)
        code->dump(actor, os, indent);
    os << pad << "}" << std::endl;
}

bool When::canConsumeMsg(eMsg* msg, Actor*)
{
    return sameBytes(msg->name, msgName);
}

int When::consume(eMsg*, State* state, ExecContext* ctx)
{
    if (!code)
        std::cout << "when without code" << std::endl;
    else
        state->executeCode(code, ctx);
    return 1;
}

bool When::sameKind(const eObject* other) const
{
    // The types must be identical, not merely related, so a "world" and a "me" handler of one
    // message are different although they take the same messages. WhenWith::equals relies on this
    // for its static_cast.
    if (!other || other->getType() != getType())
        return false;
    const auto* when = dynamic_cast<const When*>(other);
    return when && sameBytes(when->msgName, msgName);
}

// ---- WorldWhen, MeWhen

eObject* WorldWhen::clone(eCloner& cloner)
{
    return new WorldWhen(*this, cloner);
}

bool WorldWhen::equals(eObject* other)
{
    return sameKind(other);
}

eString WorldWhen::getSenderAsString(Actor*)
{
    return "world";
}

eObject* MeWhen::clone(eCloner& cloner)
{
    return new MeWhen(*this, cloner);
}

bool MeWhen::equals(eObject* other)
{
    return sameKind(other);
}

eString MeWhen::getSenderAsString(Actor*)
{
    return "me";
}

// ---- the handlers with a sender field

namespace {

void transfer(eArchive& ar, eString& name, const eString&)
{
    // Any text is accepted, so the message name is not needed here; the parameter keeps the
    // signature that serialize calls for every field type.
    ar << name;
}

void transfer(eArchive& ar, int& gadgetIndex, const eString& msgName)
{
    ar.swap4(&gadgetIndex);
    // Only the lower bound is tested. The -1 of a handler that was never given an index is refused
    // too.
    if (ar.isLoading() && gadgetIndex < 0)
        errorf("%s: bad archive: handler '%s' names gadget index %d.", ar.name(), *msgName, gadgetIndex);
}

void transfer(eArchive& ar, const eTypeInfo*& gadgetClass, const eString& msgName)
{
    ar << gadgetClass;
    if (ar.isLoading() && (!gadgetClass || !gadgetClass->isSpecializationOf(&Gadget::_TypeInfo)))
        errorf("%s: bad archive: handler '%s' names %s, not a gadget class.", ar.name(), *msgName,
               gadgetClass ? gadgetClass->getName() : "no class");
}

// Strings by bytes, indices and classes by identity.
bool sameField(const eString& a, const eString& b)
{
    return sameBytes(a, b);
}

bool sameField(int a, int b)
{
    return a == b;
}

bool sameField(const eTypeInfo* a, const eTypeInfo* b)
{
    return a == b;
}

} // namespace

template <class Self, class Field>
eObject* WhenWith<Self, Field>::clone(eCloner& cloner)
{
    return new Self(static_cast<Self&>(*this), cloner);
}

template <class Self, class Field>
void WhenWith<Self, Field>::serialize(eArchive& ar)
{
    // The base goes first: transfer quotes msgName in its errors, so the name must be loaded by
    // then.
    When::serialize(ar);
    transfer(ar, field, msgName);
}

template <class Self, class Field>
bool WhenWith<Self, Field>::equals(eObject* other)
{
    // Same class: other is a Self.
    return sameKind(other) && sameField(static_cast<Self*>(other)->field, field);
}

// The template's bodies are in this file and the header declares these instantiations extern, so a
// further handler class needs a line in both places.
template class WhenWith<ActorInstanceWhen, eString>;
template class WhenWith<ActorClassWhen, eString>;
template class WhenWith<GadgetInstanceWhen, int>;
template class WhenWith<GadgetClassWhen, const eTypeInfo*>;

bool ActorInstanceWhen::canConsumeMsg(eMsg* msg, Actor* actor)
{
    if (!When::canConsumeMsg(msg, actor))
        return false;
    const Actor* sender = senderActor(msg);
    // The whole name must match: a handler for "door" ignores a message from "door2".
    return sender && sameBytes(sender->getName(), field);
}

eString ActorInstanceWhen::getSenderAsString(Actor*)
{
    return "\"" + field + "\"";
}

bool ActorClassWhen::canConsumeMsg(eMsg* msg, Actor* actor)
{
    if (!When::canConsumeMsg(msg, actor))
        return false;
    const Actor* sender = senderActor(msg);
    return sender && sender->isKindOf(*field);
}

eString ActorClassWhen::getSenderAsString(Actor*)
{
    return "<actor " + field + ">";
}

bool GadgetInstanceWhen::canConsumeMsg(eMsg* msg, Actor* actor)
{
    if (!When::canConsumeMsg(msg, actor))
        return false;
    // An empty slot is no sender: a message without one must not match it.
    const Gadget* gadget = State::gadgetOf(actor, field);
    return gadget && msg->sender == gadget;
}

eString GadgetInstanceWhen::getSenderAsString(Actor* actor)
{
    // The index means something only with an actor's table. An empty slot gives empty text, so
    // dump then prints "when .open" for a message "open".
    const Gadget* gadget = State::gadgetOf(actor, field);
    return gadget ? gadget->getName() : eString();
}

bool GadgetClassWhen::canConsumeMsg(eMsg* msg, Actor* actor)
{
    if (!When::canConsumeMsg(msg, actor))
        return false;
    // The receiving actor plays no part: a gadget of any actor matches if its class fits. A
    // handler whose class is still null matches nothing.
    return msg->sender && field && msg->sender->getType()->isSpecializationOf(field);
}

eString GadgetClassWhen::getSenderAsString(Actor*)
{
    return field ? eString(field->getName()) : eString();
}
