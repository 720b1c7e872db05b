// When: an event handler of a state. It takes a message of its name from the
// right sender and runs its code in the name of the state that owns it. The
// base asks only the name; the six handler classes differ in the sender rule.
// Handlers keep no run-time state: one serves every actor running the script.
#pragma once

#include "core/String.h"
#include "core/lang.h"

#include <iosfwd>

class Actor;
class ExecContext;
class State;
class VoidInstruction;

class When : public eRefCounter {
    E_TYPE(When)
public:
    When();
    When(const eString& msgName, VoidInstruction* code);
    // Shares the name; the code comes through the cloner.
    When(When& source, eCloner& cloner);
    ~When() override;
    // The name, then the code. A loaded handler without code is kept: it
    // prints "when without code" when it fires and still takes the message.
    void serialize(eArchive& ar) override;

    // "when <sender>.<message>", then the code in braces, each line after
    // indent blanks; the code keeps the braces' indent (a block indents its
    // statements further).
    virtual void dump(Actor* actor, std::ostream& os, int indent);
    // Same class, message name and sender (the code does not count): the
    // compiler finds a handler defined twice, or one replacing an inherited
    // one, by it.
    virtual bool equals(eObject* other) = 0;
    // The name must match byte for byte; the base asks nothing of the sender.
    virtual bool canConsumeMsg(eMsg* msg, Actor* actor);
    // The sender as the script writes it; the actor names gadget indices.
    virtual eString getSenderAsString(Actor* actor) = 0;

    eString getMsgName() const { return msgName; }
    VoidInstruction* getCode() const { return code; }
    // Runs the code through the state, which carries out a shift it returns;
    // 1 (handled), with or without code. The code never sees the message.
    int consume(eMsg* msg, State* state, ExecContext* ctx);

protected:
    // Same class and message name: what every equals asks first.
    bool sameKind(const eObject* other) const;

    eString msgName;
    eRef<VoidInstruction> code;
};

// Any sender; written "world".
class WorldWhen : public When {
    E_TYPE(WorldWhen)
public:
    WorldWhen() = default;
    WorldWhen(const eString& msgName, VoidInstruction* code) : When(msgName, code) {}
    WorldWhen(WorldWhen& source, eCloner& cloner) : When(source, cloner) {}
    eObject* clone(eCloner& cloner) override;
    bool equals(eObject* other) override;
    eString getSenderAsString(Actor* actor) override;
};

// Any sender, the actor itself or another; written "me".
class MeWhen : public When {
    E_TYPE(MeWhen)
public:
    MeWhen() = default;
    MeWhen(const eString& msgName, VoidInstruction* code) : When(msgName, code) {}
    MeWhen(MeWhen& source, eCloner& cloner) : When(source, cloner) {}
    eObject* clone(eCloner& cloner) override;
    bool equals(eObject* other) override;
    eString getSenderAsString(Actor* actor) override;
};

// The copy, record and comparison of a handler whose sender rule has one
// field, which follows the base's record. A loaded gadget index below 0, or
// a gadget class that is none or no gadget class, is a bad archive (the
// namespace checks an index against its gadget table).
template <class Self, class Field>
class WhenWith : public When {
public:
    WhenWith() = default;
    WhenWith(const Field& field, const eString& msgName, VoidInstruction* code) : When(msgName, code), field(field) {}
    WhenWith(Self& source, eCloner& cloner) : When(source, cloner), field(source.field) {}
    eObject* clone(eCloner& cloner) override;
    void serialize(eArchive& ar) override;
    bool equals(eObject* other) override;

protected:
    Field field{};
};

// An actor of that node name; written as the name in double quotes.
class ActorInstanceWhen : public WhenWith<ActorInstanceWhen, eString> {
    E_TYPE(ActorInstanceWhen)
public:
    // (actor name, message name, code)
    using WhenWith::WhenWith;
    bool canConsumeMsg(eMsg* msg, Actor* actor) override;
    eString getSenderAsString(Actor* actor) override;
    const eString& getActorName() const { return field; }
};

// An actor whose script is that class or extends it; written
// "<actor Class>".
class ActorClassWhen : public WhenWith<ActorClassWhen, eString> {
    E_TYPE(ActorClassWhen)
public:
    // (script class name, message name, code)
    using WhenWith::WhenWith;
    bool canConsumeMsg(eMsg* msg, Actor* actor) override;
    eString getSenderAsString(Actor* actor) override;
    const eString& getActorClass() const { return field; }
};

// The very gadget at that index of the receiving actor's table, not an equal
// one of another actor; written as that gadget's name.
class GadgetInstanceWhen : public WhenWith<GadgetInstanceWhen, int> {
    E_TYPE(GadgetInstanceWhen)
public:
    // (gadget index, message name, code)
    using WhenWith::WhenWith;
    GadgetInstanceWhen() { field = -1; }
    bool canConsumeMsg(eMsg* msg, Actor* actor) override;
    eString getSenderAsString(Actor* actor) override;
    int getGadgetIndex() const { return field; }
};

// A sender of that gadget class or one registered below it; written as the
// class's name.
class GadgetClassWhen : public WhenWith<GadgetClassWhen, const eTypeInfo*> {
    E_TYPE(GadgetClassWhen)
public:
    // (gadget class, message name, code)
    using WhenWith::WhenWith;
    bool canConsumeMsg(eMsg* msg, Actor* actor) override;
    eString getSenderAsString(Actor* actor) override;
    const eTypeInfo* getGadgetClass() const { return field; }
};

extern template class WhenWith<ActorInstanceWhen, eString>;
extern template class WhenWith<ActorClassWhen, eString>;
extern template class WhenWith<GadgetInstanceWhen, int>;
extern template class WhenWith<GadgetClassWhen, const eTypeInfo*>;

extern unsigned When_ClassID;
extern unsigned GadgetClassWhen_ClassID;
extern unsigned WorldWhen_ClassID;
extern unsigned MeWhen_ClassID;
extern unsigned GadgetInstanceWhen_ClassID;
extern unsigned ActorClassWhen_ClassID;
extern unsigned ActorInstanceWhen_ClassID;
