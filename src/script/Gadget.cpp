/*
 * Supplies the default behaviour of script components, the lookup of one gadget by another, and
 * the registry of members that properties may write. begin and end set and clear the owner, on
 * which findGadget and the message texts depend. The registry is a linked list of tables, filled
 * as GadgetMembers objects are constructed and searched by type and key.
 */
#include "script/Gadget.h"

#include "core/Archive.h"
#include "core/Cloner.h"
#include "core/Logf.h"
#include "script/Actor.h"
#include "script/State.h"

#include <cstdio>
#include <cstring>
#include <iostream>

E_REGISTER_ABSTRACT(Gadget, 0x20000, eRefCounter, &eObject::handler)

int Gadget::_InstanceCount = 0;

Gadget::Gadget()
{
    ++_InstanceCount;
}

Gadget::~Gadget()
{
    --_InstanceCount;
}

void Gadget::serialize(eArchive& ar)
{
    // The order of these two is the stored layout.
    ar.serializeObject(owner);
    ar << name;
}

eObject* Gadget::clone(eCloner& cloner)
{
    // The factory of the dynamic type makes the object, so a derived class that needs more than
    // the name copied has to add it in its own clone. The copy has no owner until its begin.
    eObject* made = getType()->newObject();
    Gadget* copy = dynamic_cast<Gadget*>(made);
    if (!copy) {
        delete made;
        return nullptr;
    }
    cloner.addInstance(this, copy);
    copy->name = name;
    return copy;
}

void Gadget::begin(Actor* actor, State*)
{
    // An override that skips this leaves findGadget with nothing to search.
    owner = actor;
}

void Gadget::end(Actor*, State*)
{
    owner = nullptr;
}

int Gadget::getStatus(const eString& statusName, eObject*)
{
    errorf("Undefined status %s", *statusName);
}

void Gadget::enter(State*) {}
void Gadget::shift(State*, State*, eObject*) {}
void Gadget::leave(State*) {}
void Gadget::update(eAnimate*) {}
void Gadget::restart() {}

void Gadget::error(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    const eString text = format(fmt, args);
    va_end(args);
    // Passed as an argument, because a percent sign in the finished text would otherwise be read
    // as a conversion.
    errorf("%s", *text);
}

void Gadget::info(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    const eString text = format(fmt, args);
    va_end(args);
    static const char* const dashes = " ------------------------ ";
    for (std::ostream* os : {&std::cout, &logStream()}) {
        *os << dashes << std::endl;
        *os << "INFO: " << *text << std::endl;
        *os << dashes << std::endl;
    }
}

// Drops the message, though callers still evaluate the arguments.
void Gadget::warn(const char*, ...) {}

eString Gadget::format(const char* fmt, va_list args)
{
    constexpr int kBufferSize = 1040;
    // Gadgets of the static pool have no actor.
    const eString actorName = owner ? owner->getFullName() : eString("<none>");
    const char* scriptName = owner ? *owner->scriptName : "<none>";
    char tail[kBufferSize];
    // Built first because its length decides the room for the caller's text. snprintf returns the
    // length it wanted, which can exceed the buffer.
    const int tailLength = std::snprintf(tail, sizeof tail, "\n\nactor:  %s\nscript: %s\ngadget: %s %s", *actorName,
                                         scriptName, getType()->getName(), *name);
    // The caller's text is cut, never the buffer overrun; the lines about
    // the gadget are kept whole when they fit.
    char text[kBufferSize];
    // A tail of 40 leaves room for 999 characters and the terminator, 1039 in all. A tail that
    // fills the buffer leaves 1, which holds an empty text.
    const int room = tailLength < kBufferSize ? kBufferSize - tailLength : 1;
    std::vsnprintf(text, size_t(room), fmt, args);
    eString result(text);
    result += tail;
    return result.left(kBufferSize - 1);
}

Gadget* Gadget::findGadget(State* state, const eTypeInfo* type)
{
    // Inheritance is exhausted before moving outward, so a gadget from an extended state hides one
    // of the enclosing state. Each declaration's index selects the instance in this gadget's
    // actor.
    for (State* outer = state; outer; outer = outer->getOwner()) {
        for (State* x = outer; x; x = x->getInherited()) {
            for (const GadgetDesc& d : x->getGadgets()) {
                Gadget* g = owner ? State::gadgetOf(owner, d.index) : nullptr;
                if (!g || !g->instanceOf(type))
                    continue;
                // A null owner means that its begin has not run, so a gadget looked up from
                // another's begin must have begun earlier.
                if (!g->owner)
                    errorf("Gadget not initialize correctly. Check hierarchy! State: %s  Gadget: %s.",
                           *state->getFullName(), type->getName());
                return g;
            }
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------------------

GadgetMembers* GadgetMembers::first = nullptr;

GadgetMembers::GadgetMembers(const eTypeInfo* type, std::initializer_list<GadgetMember> list)
    : type(type), members(list), next(first)
{
    // Tables are not unlinked, so they need static storage. The list head is a constant null
    // before any static constructor runs, which makes the order of source files harmless.
    first = this;
}

const GadgetMember* GadgetMembers::find(const eTypeInfo* type, int key)
{
    // A type may have several tables, and all are tried before its parent. If two of them share a
    // key, the one registered later is found first, as it sits nearer the head.
    for (const eTypeInfo* t = type; t; t = t->parent)
        for (const GadgetMembers* table = first; table; table = table->next)
            if (table->type == t)
                for (const GadgetMember& m : table->members)
                    if (m.key == key)
                        return &m;
    return nullptr;
}
