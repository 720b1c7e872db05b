// Node references: a script's named slot in the actor's node table, bound
// when the actor begins to the first scene node of the required class that
// the slot's path matches. Paths are "/"-separated segment patterns ('*' and
// '?'), from the scene root ("/...") or from the actor ("..", "../x", "..*",
// "*/x" at any depth). Groups named "#..." are looked through as if their
// children were their parent's.
#pragma once

#include "core/String.h"
#include "core/lang.h"

#include <iosfwd>

class Actor;
class eNode;

// True when a node name matches one segment pattern; byte-wise,
// case-sensitive. A '*' followed by more pattern never matches an empty
// remainder.
bool stringMatch(const char* text, const char* pattern);

class NodeRef : public eRefCounter {
    E_TYPE(NodeRef)
public:
    NodeRef() = default;
    NodeRef(const eString& name, const eTypeInfo* type, int nodeIndex);
    NodeRef(NodeRef& source, eCloner& cloner);
    eObject* clone(eCloner& cloner) override;
    void serialize(eArchive& ar) override;

    eNode* link(eNode* root, Actor* actor, const eString& path);
    // "node NAME["PATH"] = FULL::NAME" or "<not linked>", after indent blanks.
    void dump(Actor* actor, std::ostream& os, int indent);

    const eString& getName() const { return name; }
    const eTypeInfo* getRequiredType() const { return type; }
    int getNodeIndex() const { return nodeIndex; }

private:
    eString name;
    const eTypeInfo* type = nullptr;
    int nodeIndex = -1;
};

// One link's matcher, made on the caller's stack.
class NodeRefLinker : public eObject {
    E_TYPE(NodeRefLinker)
    E_HANDLER()
public:
    // What a failed link does: 0 fatal, 1 warning, 2 nothing.
    static int _LinkMode;

    // The node, or null after reporting the failure as the link mode says.
    eNode* link(eNode* root, Actor* actor, const eString& refName, const eString& path, const eTypeInfo* type);

private:
    eNode* match(eNode* node, const char* path);
    void failed(const char* reason, const char* context);

    Actor* actor = nullptr;
    eString path;
    eString refName;
    const eTypeInfo* type = nullptr;
};

extern unsigned NodeRef_ClassID;
extern unsigned NodeRefLinker_ClassID;
