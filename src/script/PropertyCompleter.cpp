/*
 * Fills each state with default values for the gadget properties it does not set, and connects
 * each property to the same one in the nearest enclosing state. The completer asks gadget classes
 * what they publish, and the answers arrive as calls on a message that adds the missing
 * properties. The linker then walks the state tree and sets the parents. Completion has to run
 * before linking, since a property added later would have no parent.
 */
#include "script/PropertyCompleter.h"

#include "core/messages.h"

namespace emox_parser {

E_REGISTER_CLASS(PropertyCompleter, 0x7ea0201, eObject, &eObject::handler)

// A compiled namespace read back from an archive is completed when it begins.
static const bool completerHooked = (Namespace::_PropertyCompleter = &invokePropertyCompleter, true);

// The "enum" question put to a gadget class for one declaration: every
// property it publishes that the state does not hold yet gets its default.
class PropertyCompleter::PropCompleteEnumMsg : public eEnumMsg {
public:
    int gadgetIndex;
    State* state;

    PropCompleteEnumMsg(int gadgetIndex, State* state) : gadgetIndex(gadgetIndex), state(state) {}

    void enumAutoBProp3(const char* name, int member, bool def) override
    {
        if (Property* p = make(name, member))
            p->setBoolValue(def);
    }
    void enumAutoFProp3(const char* name, int member, float def) override
    {
        if (Property* p = make(name, member))
            p->setFloatValue(def);
    }
    void enumAutoIProp3(const char* name, int member, int def) override
    {
        if (Property* p = make(name, member))
            p->setIntValue(def);
    }
    void enumAutoSProp3(const char* name, int member, const char* def) override
    {
        // A class may publish a null default, which is stored as empty text.
        if (Property* p = make(name, member))
            p->setStringValue(def ? def : "");
    }
    void enumAutoGProp3(const char* name, int member, const eTypeInfo*) override
    {
        // The default for a gadget is index 0, whereas a node starts with -1, meaning none.
        if (Property* p = make(name, member))
            p->setGadgetValue(0);
    }
    void enumAutoNProp3(const char* name, int member, const eTypeInfo*) override
    {
        if (Property* p = make(name, member))
            p->setNodeValue(static_cast<NodeRef*>(nullptr));
    }
    // Delivered by "propChanged".
    void enumBProp2(const char* name, bool def) override { enumAutoBProp3(name, -1, def); }
    void enumFProp2(const char* name, float def) override { enumAutoFProp3(name, -1, def); }
    void enumIProp2(const char* name, int def) override { enumAutoIProp3(name, -1, def); }
    void enumSProp2(const char* name, const char* def) override { enumAutoSProp3(name, -1, def); }
    void enumGProp2(const char* name, const eTypeInfo* type) override { enumAutoGProp3(name, -1, type); }
    void enumNProp2(const char* name, const eTypeInfo* type) override { enumAutoNProp3(name, -1, type); }

private:
    // A new property added to the state, or null when it has one already.
    Property* make(const char* name, int member)
    {
        // Both index and key must match, since two gadgets can each publish a "speed". A value
        // that the script has set is found here and kept.
        for (const Property* held : state->getProperties())
            if (held->getGadgetIndex() == gadgetIndex && held->getKey() == name)
                return nullptr;
        eRef<Property> p(new Property(name));
        p->setGadgetIndex(gadgetIndex);
        p->setMemberOffset(member);
        // The state holds the property from here on, so the plain pointer stays valid after the
        // local reference ends and the caller can fill in the value.
        state->addProp(p);
        return p;
    }
};

void PropertyCompleter::action(State* s)
{
    // Gadgets come from the state and those it inherits from, but the defaults are all added to s
    // itself.
    for (State* x = s; x; x = x->getInherited())
        for (const GadgetDesc& d : x->getGadgets()) {
            PropCompleteEnumMsg msg(d.index, s);
            d.type->handler(nullptr, &msg);
        }
}

void invokePropertyCompleter(Namespace* ns)
{
    PropertyCompleter completer;
    ns->traverse(completer);
}

void PropertyLinker::link(Namespace* ns)
{
    recursiveLink(ns);
}

void PropertyLinker::recursiveLink(State* s)
{
    // The search starts at the owner, so a property cannot become its own parent. At the root
    // there is no owner and the parent is null.
    for (Property* p : s->getProperties())
        p->setParent(s->getOwner() ? findProp(p, s->getOwner()) : nullptr);
    for (State* child : s->getChildren())
        recursiveLink(child);
}

// The nearest owner wins. If A and A::B::C set a property but B does not, the one in C gets A's as
// parent.
Property* PropertyLinker::findProp(Property* p, State* from)
{
    for (State* s = from; s; s = s->getOwner())
        for (Property* q : s->getProperties())
            if (q->getGadgetIndex() == p->getGadgetIndex() && q->getKey() == p->getKey())
                return q;
    return nullptr;
}

} // namespace emox_parser
