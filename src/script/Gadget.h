// Gadget: the behaviour component of actor scripts. A state declares gadgets
// by class and name; the actor keeps one instance per declaration in its
// gadget table and drives it through begin, enter, shift, update, leave,
// restart and end as its script runs. Scripts reach a gadget by messages, by
// status queries and by properties written into its members.
//
// Members that properties write are published by the class as typed member
// descriptors under an integer key (the key the class names in its "enum"
// answer): a property reaches the member only through the descriptor's
// setter, and only when its type is the descriptor's.
#pragma once

#include "core/String.h"
#include "core/lang.h"

#include <cstdarg>
#include <initializer_list>
#include <type_traits>
#include <vector>

class Actor;
class State;
class eAnimate;
class eNode;

// Value types of properties and gadget members.
enum PropertyType : unsigned char {
    PROP_NONE = 0,
    PROP_BOOL = 1,
    PROP_FLOAT = 2,
    PROP_INT = 3,
    PROP_STRING = 4,
    PROP_GADGET = 5,
    PROP_NODE = 6,
};

class Gadget : public eRefCounter {
    E_TYPE(Gadget)
public:
    static int _InstanceCount;

    Gadget();
    ~Gadget() override;
    void serialize(eArchive& ar) override;
    // A new instance of the class from its factory, with the name only.
    eObject* clone(eCloner& cloner) override;

    virtual void begin(Actor* actor, State* state);
    virtual void end(Actor* actor, State* state);
    // Nonzero is true. The base knows no status: fatal "Undefined status %s".
    virtual int getStatus(const eString& name, eObject* argument);
    virtual void enter(State* state);
    virtual void shift(State* from, State* to, eObject* parameter);
    virtual void leave(State* state);
    virtual void update(eAnimate* animation);
    virtual void restart();
    [[noreturn]] virtual void error(const char* format, ...) __attribute__((format(printf, 2, 3)));
    virtual void info(const char* format, ...) __attribute__((format(printf, 2, 3)));
    virtual void warn(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The text followed by the actor, script and gadget lines.
    virtual eString format(const char* format, va_list args);

    // The gadget of type (or derived) declared visibly from state: the
    // state's own declarations, then those of the states it extends, then
    // the same for each enclosing state. A match that has not begun is fatal.
    Gadget* findGadget(State* state, const eTypeInfo* type);

    Actor* getOwner() const { return owner; }
    // A gadget shared among actors outlives the one that began it last.
    void forgetOwner(const Actor* actor)
    {
        if (owner == actor)
            owner = nullptr;
    }
    const eString& getName() const { return name; }
    void setName(const eString& n) { name = n; }

protected:
    // Not counted: the actor holds its gadgets; set from begin to end.
    Actor* owner = nullptr;
    eString name;
};

// One value on its way from a property to a gadget member.
struct GadgetMemberValue {
    bool b = false;
    float f = 0.0f;
    int i = 0;
    eString s;
    Gadget* g = nullptr;
    eNode* n = nullptr;
};

// A member that properties may write: its key, its type and how to set it.
struct GadgetMember {
    int key;
    PropertyType type;
    // False when the gadget is not of the class that published the member.
    bool (*set)(Gadget* gadget, const GadgetMemberValue& value);
};

namespace gadget_member_detail {
template <class M>
struct MemberOf;
template <class G, class T>
struct MemberOf<T G::*> {
    using Class = G;
    using Type = T;
};
template <class T>
constexpr PropertyType typeOf()
{
    if constexpr (std::is_same_v<T, bool>)
        return PROP_BOOL;
    else if constexpr (std::is_same_v<T, float>)
        return PROP_FLOAT;
    else if constexpr (std::is_same_v<T, int>)
        return PROP_INT;
    else if constexpr (std::is_same_v<T, eString>)
        return PROP_STRING;
    else if constexpr (std::is_same_v<T, Gadget*>)
        return PROP_GADGET;
    else if constexpr (std::is_same_v<T, eNode*>)
        return PROP_NODE;
    else
        static_assert(!sizeof(T), "a property member is bool, float, int, eString, Gadget* or eNode*");
}
template <class T>
const T& pick(const GadgetMemberValue& v)
{
    if constexpr (std::is_same_v<T, bool>)
        return v.b;
    else if constexpr (std::is_same_v<T, float>)
        return v.f;
    else if constexpr (std::is_same_v<T, int>)
        return v.i;
    else if constexpr (std::is_same_v<T, eString>)
        return v.s;
    else if constexpr (std::is_same_v<T, Gadget*>)
        return v.g;
    else
        return v.n;
}
} // namespace gadget_member_detail

// The descriptor of data member M under key: gadgetMember<&Timer::rate>(1).
template <auto M>
GadgetMember gadgetMember(int key)
{
    using G = typename gadget_member_detail::MemberOf<decltype(M)>::Class;
    using T = typename gadget_member_detail::MemberOf<decltype(M)>::Type;
    return {key, gadget_member_detail::typeOf<T>(), [](Gadget* gadget, const GadgetMemberValue& value) {
                G* g = dynamic_cast<G*>(gadget);
                if (!g)
                    return false;
                g->*M = gadget_member_detail::pick<T>(value);
                return true;
            }};
}

// A class's published members, registered from its source file's static
// initialiser: static GadgetMembers timerMembers(&Timer::_TypeInfo, {...});
class GadgetMembers {
public:
    GadgetMembers(const eTypeInfo* type, std::initializer_list<GadgetMember> members);
    // The member of that key published by type or by a registry ancestor
    // (the nearest first); null when none.
    static const GadgetMember* find(const eTypeInfo* type, int key);

private:
    const eTypeInfo* type;
    std::vector<GadgetMember> members;
    GadgetMembers* next;
    static GadgetMembers* first;
};

extern unsigned Gadget_ClassID;
