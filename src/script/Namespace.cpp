#include "script/Namespace.h"

#include "core/Archive.h"
#include "core/Cloner.h"
#include "core/Logf.h"
#include "core/messages.h"
#include "scene/Scene.h"
#include "script/Actor.h"
#include "script/NodeRef.h"
#include "script/When.h"

#include <cstring>
#include <set>

E_REGISTER_CLASS(Namespace, 0x7ea0001, State, &State::handler)

void (*Namespace::_PropertyCompleter)(Namespace* ns) = nullptr;

namespace {

// What an actor's begin, end and restart tell the gadgets of every state,
// each state's properties pushed around its subtree.
class NotifyComponentsAction : public StateAction {
public:
    enum Mode { BEGIN = 0, END = 1, RESTART = 2 };
    Actor* actor;
    Mode mode;
    // Where the node paths come from: the script the actor runs.
    const Namespace* ns;

    NotifyComponentsAction(Actor* actor, Mode mode, const Namespace* ns) : actor(actor), mode(mode), ns(ns) {}
    void pre(State* s) override { s->pshProperties(actor); }
    void action(State* s) override { notify(s, s); }
    void post(State* s) override { s->popProperties(actor); }

private:
    // The inherited chain first, deepest base first; the state handed to
    // begin and end is the visited one.
    void notify(State* s, State* x)
    {
        if (State* base = x->getInherited())
            notify(s, base);
        for (const GadgetDesc& d : x->getGadgets()) {
            Gadget* g = State::gadgetOf(actor, d.index);
            if (!g)
                continue;
            if (mode == BEGIN)
                g->begin(actor, s);
            else if (mode == END)
                g->end(actor, s);
            else
                g->restart();
        }
        if (mode == RESTART)
            return;
        const eArray<eString>& paths = ns->getNodePaths();
        for (NodeRef* ref : x->nodeRefs()) {
            const int i = ref->getNodeIndex();
            // The table may come from an actor's record of another length.
            if (i < 0 || i >= actor->nodes.count || i >= paths.count)
                continue;
            if (mode == END)
                actor->nodes[i] = nullptr;
            else if (!actor->nodes[i])
                actor->nodes[i] = ref->link(eScene::current(), actor, paths[i]);
        }
    }
};

} // namespace

namespace emox_automation_fixer {

// Sets the member key of every property of that gadget and name below a
// state; a property of another type than the one published is fatal.
class FixProp : public StateAction {
public:
    const char* name;
    int memberOffset;
    int gadgetIndex;
    int type;

    FixProp(const char* name, int memberOffset, int gadgetIndex, int type)
        : name(name), memberOffset(memberOffset), gadgetIndex(gadgetIndex), type(type)
    {
    }
    void action(State* s) override
    {
        for (Property* p : s->getProperties()) {
            if (p->getGadgetIndex() != gadgetIndex || !(p->getKey() == name))
                continue;
            if (p->getPropType() != type)
                errorf("Type of %s was changed.", name);
            p->setMemberOffset(memberOffset);
        }
    }
};

// The "enum" question put to a gadget class for one declaration: every
// property it publishes is fixed below the state.
class PropFixEnumMsg : public eEnumMsg {
public:
    int gadgetIndex;
    State* state;

    PropFixEnumMsg(int gadgetIndex, State* state) : gadgetIndex(gadgetIndex), state(state) {}

    void enumAutoBProp3(const char* n, int member, bool) override { fix(n, member, PROP_BOOL); }
    void enumAutoFProp3(const char* n, int member, float) override { fix(n, member, PROP_FLOAT); }
    void enumAutoIProp3(const char* n, int member, int) override { fix(n, member, PROP_INT); }
    void enumAutoSProp3(const char* n, int member, const char*) override { fix(n, member, PROP_STRING); }
    void enumAutoGProp3(const char* n, int member, const eTypeInfo*) override { fix(n, member, PROP_GADGET); }
    void enumAutoNProp3(const char* n, int member, const eTypeInfo*) override { fix(n, member, PROP_NODE); }
    void enumBProp2(const char* n, bool) override { fix(n, -1, PROP_BOOL); }
    void enumFProp2(const char* n, float) override { fix(n, -1, PROP_FLOAT); }
    void enumIProp2(const char* n, int) override { fix(n, -1, PROP_INT); }
    void enumSProp2(const char* n, const char*) override { fix(n, -1, PROP_STRING); }
    void enumGProp2(const char* n, const eTypeInfo*) override { fix(n, -1, PROP_GADGET); }
    void enumNProp2(const char* n, const eTypeInfo*) override { fix(n, -1, PROP_NODE); }

private:
    void fix(const char* n, int member, int type)
    {
        FixProp fixProp(n, member, gadgetIndex, type);
        state->traverse(fixProp);
    }
};

class AutomationFixer : public StateAction {
public:
    void action(State* s) override
    {
        for (State* x = s; x; x = x->getInherited())
            for (const GadgetDesc& d : x->getGadgets()) {
                PropFixEnumMsg msg(d.index, s);
                d.type->handler(nullptr, &msg);
            }
    }
};

} // namespace emox_automation_fixer

Namespace::Namespace() = default;

Namespace::Namespace(Namespace& source, eCloner& cloner)
    : State(source, cloner), base(source.base), sourceName(source.sourceName), persistent(source.persistent),
      needsFix(source.needsFix), gadgetCount(source.gadgetCount), nodeCount(source.nodeCount)
{
    nodePaths.create(0, source.nodePaths.count);
    for (const eString& path : source.nodePaths)
        nodePaths.add(path);
}

Namespace::~Namespace() = default;

eObject* Namespace::clone(eCloner& cloner)
{
    return new Namespace(*this, cloner);
}

void Namespace::serialize(eArchive& ar)
{
    if (ar.version() < 137)
        errorf("Namespace::serialize(): not supported.");
    State::serialize(ar);
    ar << base;
    ar.swap1(&persistent);
    ar.swap4(&gadgetCount);
    ar.swap4(&nodeCount);
    int n = nodePaths.count;
    ar.swap4(&n);
    if (ar.isLoading()) {
        nodePaths.create(0, 0);
        nodePaths.create(0, int(ar.checkCount(unsigned(n), 4)));
        for (int i = 0; i < n; ++i)
            nodePaths.add(eString());
    }
    for (eString& path : nodePaths)
        ar << path;
    if (ar.isLoading()) {
        needsFix = true;
        // States of the tree may still be open: a base namespace's record is
        // met inside those of its states, reached first as what the states
        // of the script extending it inherit.
        ar.checkWhenLoaded(this, [](eArchive& ar, eSerializable* self) {
            static_cast<Namespace*>(self)->checkLoadedTree(ar);
        });
    }
}

void Namespace::checkLoadedTree(eArchive& ar)
{
    // The walk only finds the fault: the fatal message comes after its sets
    // are gone, as a fatal error need not end the program (the fuzz targets
    // unwind from it).
    const char* what = nullptr;
    const State* where = nullptr;
    findTreeFault(what, where);
    if (what)
        errorf("%s: bad archive: %s (state '%s').", ar.name(), what, where ? *where->getName() : "");
}

void Namespace::findTreeFault(const char*& what, const State*& where)
{
    auto found = [&what, &where](const char* w, const State* s) {
        what = w;
        where = s;
        return false;
    };
    if (gadgetCount < 0 || nodeCount < 0 || nodePaths.count != nodeCount) {
        found("gadget or node count does not fit the node paths", this);
        return;
    }
    std::set<const Namespace*> bases;
    for (const Namespace* ns = this; ns; ns = ns->base)
        if (!bases.insert(ns).second) {
            found("the scripts extend each other in a circle", this);
            return;
        }

    struct Check {
        Namespace* ns;
        decltype(found)& fail;
        // Every state once: a state held twice by its owner would have the
        // walks below (and every walk of the tree) visit it as often as the
        // paths down to it, exponential in the depth.
        std::set<const State*> inTree;

        bool declarations(const State* s)
        {
            std::set<const State*> seen;
            for (const State* x = s; x; x = x->getInherited()) {
                if (!seen.insert(x).second)
                    return fail("states inherit from each other in a circle", s);
                for (const GadgetDesc& d : x->getGadgets())
                    if (d.index < 0 || d.index >= ns->gadgetCount)
                        return fail("a gadget index outside the gadget table", s);
                for (const NodeRef* ref : x->nodeRefs())
                    if (!ref || ref->getNodeIndex() < 0 || ref->getNodeIndex() >= ns->nodeCount)
                        return fail("a node index outside the node table", s);
            }
            return true;
        }
        // A parent must be held by an enclosing state: it is owned and can
        // be pushed.
        bool heldAbove(const State* s, const Property* parent)
        {
            for (const State* o = s->getOwner(); o; o = o->getOwner())
                for (const Property* p : o->getProperties())
                    if (p == parent)
                        return true;
            return false;
        }
        bool state(State* s, State* owner, int depth)
        {
            if (!s)
                return fail("a missing child state", owner);
            if (s->getOwner() != owner)
                return fail("a state whose owner is not the state holding it", s);
            if (s->getDepth() != depth || depth >= kMaxStateDepth)
                return fail("a state depth that does not fit the active path", s);
            if (!inTree.insert(s).second)
                return fail("a state held twice in the tree", s);
            if (!declarations(s))
                return false;
            for (const StringSection* section : s->getSections()) {
                if (!section)
                    return fail("a missing string section", s);
                for (const StringProperty* p : section->getProperties())
                    if (!p)
                        return fail("a missing string property", s);
            }
            for (const Property* p : s->getProperties()) {
                if (!p)
                    return fail("a missing property", s);
                // -1: an abstract gadget's property, a gadget value naming none.
                const int value = p->getInt();
                if (p->getGadgetIndex() < -1 || p->getGadgetIndex() >= ns->gadgetCount ||
                    (p->getPropType() == PROP_GADGET && (value < -1 || value >= ns->gadgetCount)) ||
                    (p->getPropType() == PROP_NODE && (value < -1 || value >= ns->nodeCount)))
                    return fail("a property index outside the gadget or node table", s);
                if (p->getParent() && !heldAbove(s, p->getParent()))
                    return fail("a property parent that no enclosing state holds", s);
            }
            for (const When* w : s->getWhens()) {
                if (!w)
                    return fail("a missing event handler", s);
                const auto* g = dynamic_cast<const GadgetInstanceWhen*>(w);
                if (g && g->getGadgetIndex() >= ns->gadgetCount)
                    return fail("an event handler's gadget index outside the gadget table", s);
            }
            for (State* child : s->getChildren())
                if (!state(child, s, depth + 1))
                    return false;
            return true;
        }
    };
    Check check{this, found, {}};
    check.state(this, nullptr, 0);
}

void Namespace::fixProperties()
{
    emox_automation_fixer::AutomationFixer fixer;
    traverse(fixer);
}

void Namespace::begin(Actor* actor)
{
    if (needsFix) {
        fixProperties();
        if (_PropertyCompleter)
            _PropertyCompleter(this);
        needsFix = false;
    }
    NotifyComponentsAction notify(actor, NotifyComponentsAction::BEGIN, this);
    traverse(notify);
}

void Namespace::end(Actor* actor)
{
    NotifyComponentsAction notify(actor, NotifyComponentsAction::END, this);
    traverse(notify);
}

void Namespace::restart(Actor* actor)
{
    for (State*& entry : actor->_activePath)
        entry = nullptr;
    actor->activePathLength = 0;
    NotifyComponentsAction notify(actor, NotifyComponentsAction::RESTART, this);
    traverse(notify);
    ExecContext ctx(actor);
    enter(nullptr, &ctx);
}

bool Namespace::checkIfActivePathIsTerminal(Actor* actor) const
{
    for (int i = 0; i < actor->activePathLength && i < kMaxStateDepth; ++i)
        if (actor->_activePath[i] && actor->_activePath[i]->getTerminal())
            return true;
    return false;
}

bool Namespace::isKindOf(const char* className) const
{
    for (const Namespace* ns = this; ns; ns = ns->base)
        if (ns->getName() == className)
            return true;
    return false;
}
