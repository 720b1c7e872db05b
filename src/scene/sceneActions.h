// Scene actions: node searches and whole-tree passes run at load time.
// Every walk is pre-order with the start node included; searches stop at
// their first match.
//
// eTraverseAction2 also reaches nodes that are not children in the tree but
// are held by the gadgets of actors' scripts: it walks an actor's script
// states and sends each gadget a "traverse" message carrying the visitor; the
// gadget applies the visitor to the nodes it owns.
#pragma once

#include "core/String.h"
#include "core/messages.h"
#include "scene/Node.h"
#include "script/State.h"

class Actor;
class eGroup;
class eTraverseAction2;

class eTraverseMsg : public eMsg {
    E_TYPE(eTraverseMsg)
public:
    // The visitor carried; not counted, not archived.
    eTraverseAction2* action = nullptr;

    eTraverseMsg() : eMsg("traverse") {}
};

class eTraverseAction2 : public eTraverseAction, public StateAction {
public:
    using StateAction::action;

    // The actor whose states are being walked; null outside such a walk.
    Actor* currentActor = nullptr;
    eTraverseMsg msg;

    eTraverseAction2() { msg.action = this; }
    // An actor with a script: its state tree is walked with this visitor.
    // Derived visitors call this first, then do their own work.
    int action(eNode* node) override;
    // Sends "traverse" to every gadget of the state and of the states it
    // inherits from.
    void action(State* state) override;
};

// The first node of the subtree whose class is type or derives from it.
eNode* findNode(eNode* root, const eTypeInfo* type);
// The first node of exactly that name (case-sensitive).
eNode* findNode(eNode* root, eString name);
eNode* findNodeByNameAndType(eNode* root, eString name, const eTypeInfo* type);
// The first instance of type (null: eNode) whose name starts with prefix.
eNode* findNodeByNameStartsWith(eNode* root, eString prefix, const eTypeInfo* type);

// Readies a loaded subtree for drawing: vertex colours for meshes without
// them, then every material uploaded, then every display list compiled.
void compileScene(eNode* root);
// The vertex-colour walk of compileScene alone; colour and flag change nothing.
void convertOverallColorToPerVertexColor(eNode* root, const ePoint4& colour, bool flag);
// Every node but zones collides with nothing and loses its box; with
// spareRoot the root keeps its own settings. The last flag does nothing.
void turnCollisionOff(eGroup* root, bool spareRoot, bool unused);
// The same, boxes only.
void removeALBoxes(eGroup* root, bool spareRoot);

extern unsigned eTraverseMsg_ClassID;
