// The two passes that finish a compiled script's properties. Completion gives
// every gadget a state declares a property for each one its class publishes
// and the script left unset, holding the class's default. Linking gives every
// property its parent: the property of the same gadget and name in the
// nearest enclosing state, whose value comes back when the inner state is left.
#pragma once

#include "core/lang.h"
#include "script/Namespace.h"

namespace emox_parser {

class PropertyCompleter : public eObject, public StateAction {
    E_TYPE(PropertyCompleter)
public:
    class PropCompleteEnumMsg;

    // Completes the gadgets declared in s and in the states s was copied
    // from; those of enclosing states are completed there.
    void action(State* s) override;
};

// Completes every state of the namespace; the runtime runs it on a namespace
// marked for completion when it begins.
void invokePropertyCompleter(Namespace* ns);

class PropertyLinker {
public:
    // Every state's properties, the namespace's own included (they get none).
    static void link(Namespace* ns);
    static void recursiveLink(State* s);
    // The first property of p's gadget and name in from, then in the states
    // enclosing it outwards; null when none.
    static Property* findProp(Property* p, State* from);
};

extern unsigned PropertyCompleter_ClassID;

} // namespace emox_parser
