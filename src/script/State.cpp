/*
 * Runs shared script states on behalf of one actor, and loads, clones, dumps and searches what
 * they hold. Entering a state writes its properties into gadgets, tells the gadgets, records the
 * state in the actor's active path and runs its enter code; leaving cuts the path, runs the leave
 * code, tells the gadgets and puts parent property values back. Code may return a shift, which is
 * carried out on the spot by nested leave and enter calls, so a true result must stop the caller
 * from going on with the old path. Updates and messages descend that path one depth at a time.
 */
#include "script/State.h"

#include "core/Archive.h"
#include "core/Cloner.h"
#include "core/Logf.h"
#include "core/messages.h"
#include "script/Actor.h"
#include "script/NodeRef.h"
#include "script/When.h"
#include "script/code.h"

#include <cstring>
#include <ostream>
#include <string>
#include <utility>

E_REGISTER_CLASS(State, 0xaa34563, eRefCounter, &State::handler)

int State::_InstanceCount = 0;
int State::_EnterCount = 0;

namespace {

// The path entry of s's depth. The path is a fixed array: a state nested
// deeper than it holds cannot run.
State*& pathEntry(Actor* actor, State* s)
{
    // A depth still at its initial -1 is caught here, as is one of 16 or more; 15 is the last that
    // fits.
    const int depth = s->getDepth();
    if (depth < 0 || depth >= kMaxStateDepth)
        errorf("State '%s': depth %d does not fit the active path of %d states.", *s->getFullName(), depth,
               kMaxStateDepth);
    return actor->_activePath[depth];
}

} // namespace

// Each constructor here counts an instance that the destructor takes off again; a further
// constructor must do the same.
State::State()
{
    ++_InstanceCount;
}

State::State(const eString& name, State* owner) : name(name), owner(owner)
{
    ++_InstanceCount;
}

// The copy extends its source through inherited. Gadget declarations are not copied: the gadget
// walks reach the source's through that link, and a second set would have each gadget told twice.
State::State(State& source, eCloner& cloner)
    : eRefCounter(source, cloner), isDefault(source.isDefault), isTerminal(source.isTerminal), name(source.name),
      owner(cloner.clone(source.owner)), inherited(&source), animName(source.animName), animTrack(source.animTrack),
      animPrefix(source.animPrefix), depth(source.depth)
{
    ++_InstanceCount;
    cloner.cloneEach(children, source.children);
    cloner.cloneEach(sections, source.sections);
    cloner.cloneEach(properties, source.properties);
    cloner.cloneEach(whens, source.whens);
    enterCode = cloner.clone(source.enterCode);
    updateCode = cloner.clone(source.updateCode);
    leaveCode = cloner.clone(source.leaveCode);
}

State::~State()
{
    --_InstanceCount;
}

eObject* State::clone(eCloner& cloner)
{
    return new State(*this, cloner);
}

// One routine reads and writes, so the order of the fields is the archive format. Moving or adding
// one breaks existing archives unless it is tied to a version, as isTerminal is.
void State::serialize(eArchive& ar)
{
    ar.swap1(&isDefault);
    if (ar.version() >= 123)
        ar.swap1(&isTerminal);
    else if (ar.isLoading())
        isTerminal = false;
    ar << name;
    ar.serializeObject(owner);
    serializeRefArray(ar, children);
    serializeTypedRefArray(ar, sections);
    serializeTypedRefArray(ar, properties);
    ar << enterCode;
    ar << updateCode;
    ar << leaveCode;
    serializeRefArray(ar, whens);
    serializeRefArray(ar, nodeRefList);
    ar << animName;
    ar.swap4(&animTrack);
    ar << animPrefix;
    ar.swap4(&depth);
    ar << inherited;

    int n = gadgets.count;
    ar.swap4(&n);
    // When loading, n blank entries are added first, so that the one loop below serves both
    // directions.
    if (ar.isLoading()) {
        gadgets.create(0, 0);
        gadgets.create(0, int(ar.checkCount(unsigned(n), 16)));
        for (int i = 0; i < n; ++i)
            gadgets.add(GadgetDesc());
    }
    for (GadgetDesc& d : gadgets) {
        ar << d.type;
        ar << d.name;
        ar << d.sharedInstance;
        ar.swap4(&d.index);
        // A missing class fails here too, and the message then says "no class".
        if (ar.isLoading() && (!d.type || !d.type->isSpecializationOf(&Gadget::_TypeInfo)))
            errorf("%s: bad archive: gadget '%s' of state '%s' is of %s, not a gadget class.", ar.name(), *d.name,
                   *name, d.type ? d.type->getName() : "no class");
    }
}

int State::handler(eObject* self, eMsg* msg)
{
    // Messages reach states only through routeMsg.
    if (self)
        errorf("TODO");
    return eRefCounter::handler(self, msg);
}

void State::addNodeRef(NodeRef* ref)
{
    nodeRefList.add(eRef<NodeRef>(ref));
}

void State::setEnterCode(VoidInstruction* code)
{
    enterCode = code;
}

void State::setUpdateCode(VoidInstruction* code)
{
    updateCode = code;
}

void State::setLeaveCode(VoidInstruction* code)
{
    leaveCode = code;
}

void State::addWhen(When* when)
{
    whens.add(eRef<When>(when));
}

void State::addChild(State* child)
{
    children.add(eRef<State>(child));
    child->owner = this;
}

// Looks at direct children only; the first of equal names wins, and null means none.
State* State::getChild(const eString& childName) const
{
    for (State* child : children)
        if (child->name == childName)
            return child;
    return nullptr;
}

int State::findDefaultState() const
{
    for (int i = 0; i < children.count; ++i)
        if (children[i]->isDefault)
            return i;
    return -1;
}

// The walk starts at this state, so a state counts as inside itself; a null s gives false.
bool State::isInnerStateOf(const State* s) const
{
    for (const State* x = this; x; x = x->owner)
        if (x == s)
            return true;
    return false;
}

eString State::getFullName() const
{
    eString full = name;
    for (const State* s = owner; s; s = s->owner)
        full = s->name + "::" + full;
    return full;
}

Gadget* State::gadgetOf(Actor* actor, int index)
{
    if (!actor || index < 0 || index >= actor->gadgets.count)
        return nullptr;
    return actor->gadgets[index];
}

eNode* State::nodeOf(Actor* actor, int index)
{
    if (!actor || index < 0 || index >= actor->nodes.count)
        return nullptr;
    return actor->nodes[index];
}

// The depth must lie inside the current path length as well as the array, so an entry left beyond
// the end of the path never counts as active.
bool State::isActive(Actor* actor) const
{
    return depth >= 0 && depth < actor->activePathLength && depth < kMaxStateDepth &&
           actor->_activePath[depth] == this;
}

// ---- gadget walks: a declaring state's inherited chain first, deepest base
// first, then its own declarations

namespace {

// Recursion reaches the deepest base before any gadget is called. A declaration whose slot is
// empty or outside the actor's table is skipped.
template <class Call>
void eachDeclaredGadget(Actor* actor, State* x, const Call& call)
{
    if (State* base = x->getInherited())
        eachDeclaredGadget(actor, base, call);
    for (const GadgetDesc& d : x->getGadgets())
        if (Gadget* g = State::gadgetOf(actor, d.index))
            call(g);
}

} // namespace

// x supplies the declarations while s is the state being entered and the one the gadgets are told
// of; the two differ when an enclosing state's gadgets hear of an inner state.
void State::enterStateOnGadgets(ExecContext* ctx, State* s, State* x)
{
    eachDeclaredGadget(ctx->getActor(), x, [s](Gadget* g) { g->enter(s); });
}

void State::leaveStateOnGadgets(ExecContext* ctx, State* s, State* x)
{
    eachDeclaredGadget(ctx->getActor(), x, [s](Gadget* g) { g->leave(s); });
}

// Enclosing states are not walked here: update() starts at the outer state and comes down, so
// their gadgets have had their turn already.
void State::updateStateOnGadgets(ExecContext* ctx, State* s)
{
    Actor* actor = ctx->getActor();
    eachDeclaredGadget(actor, s, [actor](Gadget* g) { g->update(actor->getAnimate()); });
}

// ---- the state machine

bool State::executeCode(VoidInstruction* code, ExecContext* ctx)
{
    if (!code)
        return false;
    ShiftInfo* shift = code->execute(ctx);
    return shift && carryOut(shift, ctx);
}

bool State::carryOut(ShiftInfo* shift, ExecContext* ctx)
{
    State* target = shift->target;
    if (!target)
        errorf("State '%s': shift without a target state.", *getFullName());
    Actor* actor = ctx->getActor();
    // Without this, a state at depth 1 whose update code keeps asking for its active child at
    // depth 2 would restart that child each time. A shift from leave code is never dropped here,
    // because leaveState has already taken this state off the path.
    if (depth < target->depth && isActive(actor) && target->isActive(actor))
        return false;
    shift->notify(this, actor);
    // A true result means that leave code on the way out carried out a shift of its own; entering
    // the target as well would put two shifts on one path.
    if (!leave(shift->owner, ctx))
        target->enter(shift->owner, ctx);
    return true;
}

// Enters this one state without its children. The owners' gadgets are told and their path entries
// written, but the owners' properties and enter code are left to enter().
bool State::enterState(ExecContext* ctx)
{
    Actor* actor = ctx->getActor();
    ++_EnterCount;
    // Properties go first, so that the gadgets already hold this state's values when they are told
    // of the entry.
    pshProperties(actor);
    for (State* s = this; s; s = s->owner) {
        State*& entry = pathEntry(actor, s);
        enterStateOnGadgets(ctx, this, s);
        entry = s;
    }
    // The length only grows here: entering depth 2 with length 1 makes it 3, while entering depth
    // 1 with length 3 leaves it at 3.
    if (depth >= actor->activePathLength)
        actor->activePathLength = depth + 1;
    return executeCode(enterCode, ctx);
}

bool State::leaveState(ExecContext* ctx)
{
    Actor* actor = ctx->getActor();
    if (!isActive(actor))
        return false;
    // The path is cut before the leave code runs. If that code shifts, the nested leave() finds
    // this state inactive and passes over it, where it would otherwise run the same leave code
    // again without end.
    actor->_activePath[depth] = nullptr;
    actor->activePathLength = depth;
    // When a shift takes over, the gadgets are not told of this leave and no parent values are put
    // back.
    if (executeCode(leaveCode, ctx))
        return true;
    for (State* s = this; s; s = s->owner)
        leaveStateOnGadgets(ctx, this, s);
    popProperties(actor);
    return false;
}

// Called on the state at depth 3 with its owner at depth 1 as to, on a path reaching depth 4, it
// leaves depths 4, 3 and 2 in that order. A null to leaves only the states inside this one, which
// stays active.
bool State::leave(State* to, ExecContext* ctx)
{
    Actor* actor = ctx->getActor();
    // Innermost first; i counts down by itself because each leaveState shortens activePathLength.
    for (int i = actor->activePathLength - 1; i > depth; --i) {
        State* inner = i < kMaxStateDepth ? actor->_activePath[i] : nullptr;
        if (inner && inner->leaveState(ctx))
            return true;
    }
    if (!to)
        return false;
    // An argument that is not an owner ends the walk at the root.
    for (State* s = this; s && s != to; s = s->owner)
        if (s->leaveState(ctx))
            return true;
    return false;
}

// Enters the owners below from, then this state, then default children down to a state without
// any. With from at depth 0 and this state at depth 3, the order is 1, 2, 3 and onwards. A null
// from skips the owners.
bool State::enter(State* from, ExecContext* ctx)
{
    if (from) {
        // The owners strictly between from and this state, outermost first; an
        // argument that is not an owner ends the walk at the root.
        State* between[kMaxStateDepth];
        int n = 0;
        for (State* s = owner; s && s != from; s = s->owner) {
            if (n == kMaxStateDepth)
                errorf("State '%s': nested deeper than the %d states an active path holds.", *getFullName(),
                       kMaxStateDepth);
            between[n++] = s;
        }
        // The owners were collected from the inside out, so taking them from the end enters the
        // outermost first.
        while (n > 0)
            if (between[--n]->enterState(ctx))
                return true;
    }
    for (State* s = this;;) {
        if (s->enterState(ctx))
            return true;
        if (s->children.count == 0)
            return false;
        const int next = s->findDefaultState();
        // The state entered last stays active with no child below it.
        if (next < 0) {
            warningf("<%s>: default state not found.", *s->name);
            return false;
        }
        s = s->children[next];
    }
}

// Goes from the outside in for gadgets, but from the inside out for update code.
bool State::update(eAnimate* animation, ExecContext* ctx)
{
    Actor* actor = ctx->getActor();
    updateStateOnGadgets(ctx, this);
    // A gadget's update may have shifted this state, or one above it, away.
    for (State* s = this; s && s->owner; s = s->owner)
        if (!s->isActive(actor))
            return true;
    if (depth + 1 < actor->activePathLength) {
        State* child = actor->_activePath[depth + 1];
        if (child && child->update(animation, ctx))
            return true;
    }
    if (!updateCode)
        return false;
    // The result is dropped and true goes up either way, so an outer state's update code does not
    // run once an inner state has run its own.
    executeCode(updateCode, ctx);
    return true;
}

// An answer of -1 means not handled and passes the message on; any other value ends the routing at
// once.
int State::routeMsg(eMsg* msg, ExecContext* ctx)
{
    Actor* actor = ctx->getActor();
    // Own declarations before those of the states this one extends.
    for (State* x = this; x; x = x->inherited)
        for (const GadgetDesc& d : x->gadgets)
            if (Gadget* g = gadgetOf(actor, d.index)) {
                const int answer = g->vhandler(msg);
                if (answer != -1)
                    return answer;
            }
    if (depth + 1 < actor->activePathLength) {
        if (State* child = actor->_activePath[depth + 1]) {
            const int answer = child->routeMsg(msg, ctx);
            if (answer != -1)
                return answer;
        }
    }
    // Reached only after the inner states have declined. The first handler able to take the
    // message settles it, even if consume answers -1.
    for (When* when : whens)
        if (when->canConsumeMsg(msg, actor))
            return when->consume(msg, this, ctx);
    return -1;
}

void State::traverse(StateAction& action)
{
    action.pre(this);
    action.action(this);
    for (State* child : children)
        child->traverse(action);
    action.post(this);
}

// ---- debug text

void State::dump(Actor* actor, std::ostream& os, int indent)
{
    const std::string pad(size_t(indent > 0 ? indent : 0), ' ');
    const std::string in = pad + "    ";
    const int deeper = int(in.size());
    os << pad << (isDefault ? "default " : "") << "state " << name << "  /* ";
    if (owner)
        os << "owner state: " << owner->name;
    else
        os << "no owner";
    os << " */" << std::endl;
    os << pad << "anim: \"" << animPrefix << "\"_\"" << animName << "\"" << std::endl;
    os << pad << "{" << std::endl;

    int stringProps = 0;
    for (StringSection* section : sections)
        stringProps += section->getProperties().count;
    const std::pair<int, const char*> counts[] = {
        {gadgets.count, " gadgets"},       {sections.count, " sections"}, {stringProps, " string properties"},
        {properties.count, " properties"}, {whens.count, " whens"},       {nodeRefList.count, " noderefs"},
        {children.count, " children"}};
    for (const auto& [n, what] : counts)
        os << in << "// " << n << what << std::endl;

    // Only gadget declarations are listed for the inherited chain; the properties, handlers and
    // code printed below are this state's own.
    for (State* x = this; x; x = x->inherited) {
        if (x != this)
            os << in << " -- inherited from " << x->name << std::endl;
        for (const GadgetDesc& d : x->gadgets)
            os << in << "#" << d.index << ": [" << (d.type ? d.type->getName() : "<null>") << "]: " << d.name
               << std::endl;
    }
    for (Property* p : properties)
        os << in << "prop " << p->toString(actor) << std::endl;
    for (When* when : whens)
        when->dump(actor, os, deeper);
    for (NodeRef* ref : nodeRefList)
        ref->dump(actor, os, deeper);
    const std::pair<const char*, VoidInstruction*> blocks[] = {
        {"enter", enterCode}, {"loop", updateCode}, {"leave", leaveCode}};
    for (const auto& [label, code] : blocks) {
        if (!code)
            continue;
        os << in << label << std::endl;
        os << in << "{" << std::endl;
        code->dump(actor, os, deeper);
        os << in << "}" << std::endl;
    }
    for (State* child : children)
        child->dump(actor, os, deeper);
    os << pad << "}" << std::endl;
}

// ---- properties

int State::addProp(Property* p)
{
    // The reference lets the new property take over the old one's place, so the order in which
    // pshProperties writes values does not change.
    for (eRef<Property>& held : properties)
        if (held->getGadgetIndex() == p->getGadgetIndex() && held->getKey() == p->getKey()) {
            held = p;
            return 0;
        }
    properties.add(eRef<Property>(p));
    return 1;
}

int State::addStringProp(const eString& sectionName, StringProperty* p)
{
    for (StringSection* section : sections)
        if (section->getName() == sectionName)
            return section->addStringProp(p);
    auto* section = new StringSection(sectionName);
    sections.add(eRef<StringSection>(section));
    return section->addStringProp(p);
}

void State::pshProperties(Actor* actor)
{
    for (Property* p : properties)
        p->updateData(actor);
}

// If an outer state sets a value to 2 and an inner one to 5, entering the inner state writes 5 and
// leaving it writes the parent's 2 back.
void State::popProperties(Actor* actor)
{
    for (Property* p : properties)
        if (Property* parent = p->getParent())
            parent->updateData(actor);
}

StringProperty* State::findStringProp(const char* sectionName, const char* key)
{
    ++StringProperty_LookupCount;
    const int length = int(std::strlen(sectionName));
    for (State* s = this; s; s = s->owner)
        for (StringSection* section : s->sections) {
            const eString& name = section->getName();
            // Lengths first: most sections differ there.
            if (name.length() != length)
                continue;
            ++StringProperty_CompareCount;
            if (std::memcmp(*name, sectionName, size_t(length)) != 0)
                continue;
            if (StringProperty* p = section->find(key))
                return p;
            // addStringProp keeps one section per name, so once this one lacks the key the search
            // moves on to the owner.
            break;
        }
    return nullptr;
}

StringProperty* State::findStringProp(const char* name)
{
    const char* dot = std::strchr(name, '.');
    if (!dot)
        return nullptr;
    // The split is at the first dot: "a.b.c" looks for key "b.c" in section "a".
    const std::string section(name, size_t(dot - name));
    return findStringProp(section.c_str(), dot + 1);
}

const char* State::getStringProp(const char* section, const char* key, const char* def)
{
    // The default stands in only for a missing property; one that exists with an empty value is
    // returned as it is.
    StringProperty* p = findStringProp(section, key);
    return p ? *p->getValue() : def;
}

const char* State::getStringProp(const char* name, const char* def)
{
    StringProperty* p = findStringProp(name);
    return p ? *p->getValue() : def;
}

int State::getIntProp(const char* name, int def)
{
    StringProperty* p = findStringProp(name);
    return p ? p->getInt() : def;
}

float State::getFloatProp(const char* name, float def)
{
    StringProperty* p = findStringProp(name);
    return p ? p->getFloat() : def;
}

bool State::getBoolProp(const char* name, bool def)
{
    StringProperty* p = findStringProp(name);
    return p ? p->getBool() : def;
}
