// State: one state of a compiled actor script. The states of a script form a
// tree shared by every actor that runs it; each actor keeps its own active
// path (the active state of each depth, from the root down), gadget table and
// node table. A state enters, leaves and updates itself on behalf of one actor
// (the ExecContext), tells the gadgets declared in it and in the states that
// enclose it, runs its code and carries out the shifts the code asks for, and
// routes the actor's messages: to gadgets from the outermost active state
// inwards, then to event handlers from the innermost outwards.
#pragma once

#include "core/Array.h"
#include "core/String.h"
#include "core/lang.h"
#include "script/Gadget.h"
#include "script/Property.h"

#include <iosfwd>

class Actor;
class NodeRef;
class State;
class VoidInstruction;
class When;
class eAnimate;
class eNode;
struct ShiftInfo;

// The actor on whose behalf the shared states run.
class ExecContext {
public:
    explicit ExecContext(Actor* actor) : actor(actor) {}
    Actor* getActor() const { return actor; }

private:
    Actor* actor;
};

// Visits a state tree: pre, action, the children in order, then post.
class StateAction {
public:
    virtual ~StateAction() = default;
    virtual void pre(State*) {}
    virtual void action(State*) {}
    virtual void post(State*) {}
};

// A gadget a state declares: its class, its script name, the instance all
// actors share when the class shares one, and its slot in the gadget table.
struct GadgetDesc {
    eString name;
    const eTypeInfo* type = nullptr;
    eRef<Gadget> sharedInstance;
    int index = -1;

    GadgetDesc() = default;
    GadgetDesc(const eTypeInfo* type, int index, const eString& name) : name(name), type(type), index(index) {}
};

// Entries of an actor's active path: scripts nest at most this deep, the
// root included.
constexpr int kMaxStateDepth = 16;

class State : public eRefCounter {
    E_TYPE(State)
    E_HANDLER()
public:
    static int _InstanceCount;
    // States entered since the counter was last zeroed (frame statistics).
    static int _EnterCount;

    State();
    State(const eString& name, State* owner);
    State(State& source, eCloner& cloner);
    ~State() override;
    eObject* clone(eCloner& cloner) override;
    void serialize(eArchive& ar) override;

    // True results: a shift took over, the caller stops on the old path.
    virtual bool enter(State* from, ExecContext* ctx);
    virtual bool leave(State* to, ExecContext* ctx);
    virtual bool update(eAnimate* animation, ExecContext* ctx);
    virtual void traverse(StateAction& action);
    // Debug text in the script's shape, every line after indent blanks: the
    // header ("default state N  /* owner state: O */"), the animation line,
    // then in braces and indent + 4 deeper: the counts as "//" comments, the
    // gadget declarations (those of the inherited chain after a line naming
    // each inherited state), "prop" lines, the handlers, the enter, update
    // ("loop") and leave code that exists, each under its label in braces,
    // and the children's dumps. The actor names gadgets and nodes.
    virtual void dump(Actor* actor, std::ostream& os, int indent);
    // The first answer other than -1, or -1.
    virtual int routeMsg(eMsg* msg, ExecContext* ctx);

    bool enterState(ExecContext* ctx);
    bool leaveState(ExecContext* ctx);
    // Runs code in the name of this state and carries out the shift it
    // returns; true when a shift was carried out.
    bool executeCode(VoidInstruction* code, ExecContext* ctx);
    void enterStateOnGadgets(ExecContext* ctx, State* s, State* x);
    void leaveStateOnGadgets(ExecContext* ctx, State* s, State* x);
    void updateStateOnGadgets(ExecContext* ctx, State* s);

    // Appends the child and makes this state its owner; depths are the
    // builder's to set.
    void addChild(State* child);
    State* getChild(const eString& name) const;
    // Index of the first child marked default; -1 when none.
    int findDefaultState() const;
    // True when s is this state or one of its owners.
    bool isInnerStateOf(const State* s) const;
    // The names from the root down, joined with "::".
    eString getFullName() const;

    void addGadget(const GadgetDesc& desc) { gadgets.add(desc); }
    void setName(const eString& n) { name = n; }
    // The state declaration's arguments: (name) and [prefix].
    void setAnimName(const eString& n) { animName = n; }
    void setAnimPrefix(const eString& prefix) { animPrefix = prefix; }
    const eString& getAnimName() const { return animName; }
    const eString& getAnimPrefix() const { return animPrefix; }
    // The actor animation's track the state plays, set by the Anim gadget's
    // linking; -1 for none.
    int getAnimTrack() const { return animTrack; }
    void setAnimTrack(int track) { animTrack = track; }
    void setDefault(bool on) { isDefault = on; }
    void setTerminal(bool on) { isTerminal = on; }
    void setDepth(int d) { depth = d; }
    void setInherited(State* s) { inherited = s; }
    void setEnterCode(VoidInstruction* code);
    void setUpdateCode(VoidInstruction* code);
    void setLeaveCode(VoidInstruction* code);
    void addWhen(When* when);
    void addNodeRef(NodeRef* ref);

    // Replaces the property of p's gadget index and key (0), or appends p (1).
    int addProp(Property* p);
    // Into the section of that name, made when the state has none.
    int addStringProp(const eString& section, StringProperty* p);
    // Each property's value into its gadget, in order.
    void pshProperties(Actor* actor);
    // Each property's parent value back into the gadget; a property without a
    // parent leaves its value.
    void popProperties(Actor* actor);
    // From this state or the nearest enclosing one that has the key in that
    // section (inherited states are not asked); else the default.
    const char* getStringProp(const char* section, const char* key, const char* def);
    // name is "section.key"; a name without '.' finds nothing.
    const char* getStringProp(const char* name, const char* def);
    int getIntProp(const char* name, int def);
    float getFloatProp(const char* name, float def);
    bool getBoolProp(const char* name, bool def);
    StringProperty* findStringProp(const char* section, const char* key);
    StringProperty* findStringProp(const char* name);
    const eArray<eRef<Property>>& getProperties() const { return properties; }
    const eArray<eRef<StringSection>>& getSections() const { return sections; }

    bool getDefault() const { return isDefault; }
    bool getTerminal() const { return isTerminal; }
    const eString& getName() const { return name; }
    State* getOwner() const { return owner; }
    int getDepth() const { return depth; }
    State* getInherited() const { return inherited; }
    VoidInstruction* getEnterCode() const { return enterCode; }
    VoidInstruction* getUpdateCode() const { return updateCode; }
    VoidInstruction* getLeaveCode() const { return leaveCode; }
    const eArray<eRef<State>>& getChildren() const { return children; }
    const eArray<eRef<When>>& getWhens() const { return whens; }
    eArray<eRef<When>>& getWhens() { return whens; }
    const eArray<eRef<NodeRef>>& nodeRefs() const { return nodeRefList; }
    const eArray<GadgetDesc>& getGadgets() const { return gadgets; }
    eArray<GadgetDesc>& getGadgets() { return gadgets; }

    // The actor's gadget at index; null for an index outside its table.
    static Gadget* gadgetOf(Actor* actor, int index);
    // The actor's node at index; null for an empty slot or outside its table.
    static eNode* nodeOf(Actor* actor, int index);
    // True when the actor's active path holds this state at its depth.
    bool isActive(Actor* actor) const;

protected:
    bool isDefault = false;
    bool isTerminal = false;
    eString name;
    State* owner = nullptr; // not counted: the owner holds this state
    eArray<eRef<State>> children;
    eRef<State> inherited;
    eArray<eRef<StringSection>> sections;
    eArray<eRef<Property>> properties;
    eRef<VoidInstruction> enterCode, updateCode, leaveCode;
    eArray<eRef<When>> whens;
    eArray<eRef<NodeRef>> nodeRefList;
    eString animName;
    int animTrack = -1;
    eString animPrefix;
    eArray<GadgetDesc> gadgets;
    int depth = -1;

private:
    // A shift returned by code run in this state's name: ignored when its
    // target is already active below this state, else carried out.
    bool carryOut(ShiftInfo* shift, ExecContext* ctx);
};

extern unsigned State_ClassID;
