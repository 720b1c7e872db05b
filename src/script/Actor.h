// Actor: the scene node that a script drives. It holds the compiled script
// (shared with every actor running it), its own gadget table, node table and
// active path, and runs the script from the scene's begin, end, restart and
// update; messages sent to it are routed into the script first. Collision
// queries reach its shapes through its collision set.
//
// At begin the actor takes a broad-phase box for its whole subtree from the
// script's "misc" properties; a terminal state on its active path terminates
// it at restart or at the next commit.
//
// Scripts are compiled once per name: the factory's cache keeps the compiled
// namespace, and every actor loaded or reloaded by that name shares it.
#pragma once

#include "core/Array.h"
#include "core/String.h"
#include "scene/Pivot.h"
#include "script/Gadget.h"
#include "script/State.h"

class eActorCollision;
class Namespace;

// Node flag bit: the actor's script has begun (set by begin, cleared by end
// and in copies).
constexpr unsigned ACTOR_SCRIPT_BEGUN = 0x200;

class Actor : public ePivot {
    E_TYPE(Actor)
    E_HANDLER()
public:
    // Set by the option "-noxrefs".
    static bool _NoXRefs;

    static int _InstanceCount;
    // What dump lists besides the actor's own line; the application sets
    // them at start (subtree on, namespace off).
    static bool _IsDumpSubtreeEnabled;
    static bool _IsDumpNamespaceEnabled;
    // The developer trace of the tools (gadgetdemo): when set, it sees every
    // message routed into an actor's script, with the actor, before the
    // script does. Null in the game.
    static void (*_MessageTrace)(Actor* actor, eMsg* msg);

    eString scriptName;
    // One entry per gadget index of the script.
    eArray<eRef<Gadget>> gadgets;
    // One entry per node index; not counted.
    eArray<eNode*> nodes;
    // The active state of each depth; entries from the length on mean nothing.
    int activePathLength = 0;
    State* _activePath[kMaxStateDepth] = {};

    Actor();
    explicit Actor(const eString& name);
    // The pivot part and the script; the copy has no collision set until its
    // own set begins.
    Actor(Actor& source, eCloner& cloner);
    ~Actor() override;
    eObject* clone(eCloner& cloner) override;
    // The pivot, the script, its name and, outside quick saves, the node and
    // gadget tables; the active path is never saved.
    void serialize(eArchive& ar) override;
    // Queries reach only an actor that has a collision set.
    int isect(eIsectAction& action) override;
    // The actor's line, the pivot's dump and animation state (or a line saying
    // the subtree is left out), then the active path and the script with the
    // scripts it extends (or a line saying so), and a closing reminder that
    // also goes to the standard output.
    void dump(std::ostream& os, int indent) override;

    // An actor from a name. A name holding ".def" or beginning with '?' is a
    // script: the actor comes from its "misc.mesh" visual (a copy of the
    // actor in the mesh file, a new actor holding a copy of the mesh, or a
    // new actor drawing the mesh as a shared scene reference) or is a bare
    // actor, and runs the script. Any other name is a scene file below the
    // build path whose actor is returned as it is.
    static eRef<Actor> load(const char* name);
    // Attaches the script the script name names (compiled on first use) and
    // lets the next begin start it; an empty name does nothing.
    void reloadScript();
    // Attaches a compiled script: the tables are sized to its counts and
    // every gadget it declares is made (a class whose copy is itself shares
    // one instance among all actors). The same script again changes nothing.
    void setNamespace(Namespace* ns);
    Namespace* getNamespace() const { return script; }
    // Gadgets begin and node tables bind; no state is entered.
    void begin() override;
    // Gadgets end; the path is forgotten without leaving states.
    void end() override;
    // States entered afresh, unless the actor is terminated.
    void restart(eAnimate* anim) override;
    // Runs the script after the own animation advanced.
    void updateCallBack(eAnimate* anim, float dt, float t, const eSRP* parentWorld, bool parentMoved) override;
    void updateCallback(eAnimate* anim);

    // ---- collision and termination
    // A collision set with shapes answers for the children: the own mask,
    // where 0xFF (no collision at all) gives 0. Otherwise the children's.
    unsigned getChildrenCollisionFlags() override;
    // With a script, the pivot's own commit is replaced: a terminal state on
    // the active path terminates the actor, unless the script is persistent.
    void commitPivot() override;
    // A broad-phase box around the actor from the script's "misc" cylinder,
    // sphere or box sizes; an actor with a box takes the boxes of its
    // subtree away, as it answers for all of it.
    void setupCollision();
    // Terminates the actor, then answers the message as the handler does.
    int finalize(eMsg* msg);

    // The last declared gadget of that type (or derived) in the depth-first
    // order of states, own declarations after inherited ones.
    Gadget* findGadget(const eTypeInfo* type);

    // True when the active path, from depth 1 down, spells the path: state
    // names joined with "::". A path naming a state matches that state and
    // every state below it. False without a script.
    bool isInState(const char* path) const;
    // True when the script is that class or extends it (exact names); false
    // without a script.
    bool isKindOf(const char* className) const;
    void setScriptName(const eString& name) { scriptName = name; }
    eActorCollision* getCollision() const { return collision; }
    // Made by the set's begin; null takes the set away.
    void setCollision(eActorCollision* set);

private:
    eRef<Namespace> script;
    // Counted here so that it lives as long as the actor uses it; the set
    // knows the actor only as its shapes' owner, cleared when the actor dies.
    eRef<eActorCollision> collision;
};

extern unsigned Actor_ClassID;

// Debug hooks the application calls after each tick and each frame; they do
// nothing on this console.
void finishDumpFrame();
void scheduleDump();
