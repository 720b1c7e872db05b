// Namespace: one compiled actor script, the root of its state tree, with what
// holds for the script as a whole: the script it extends, the sizes of each
// actor's gadget and node tables, the scene paths of its node references and
// the persistent flag. One namespace serves every actor running the script.
//
// A namespace read from an archive has its property member keys dropped; its
// first begin runs the property fixer, which sets them again from what the
// running program's gadget classes publish.
#pragma once

#include "script/State.h"

class Namespace : public State {
    E_TYPE(Namespace)
public:
    // The script compiler's property completion, run after the fixer on a
    // loaded namespace; null until the compiler is linked in.
    static void (*_PropertyCompleter)(Namespace* ns);

    Namespace();
    Namespace(Namespace& source, eCloner& cloner);
    ~Namespace() override;
    eObject* clone(eCloner& cloner) override;
    // Only the current archive version holds namespaces. A loaded tree is
    // checked whole, once the archive's outermost record is loaded, before
    // anything uses it.
    void serialize(eArchive& ar) override;

    // Gadgets begin state by state, each state's properties pushed around
    // its subtree; the property fixer first when the namespace was loaded.
    void begin(Actor* actor);
    void end(Actor* actor);
    // Empties the path, restarts the gadgets and enters the root.
    void restart(Actor* actor);
    // Runs over the whole tree; also run by begin on a loaded namespace.
    void fixProperties();

    bool checkIfActivePathIsTerminal(Actor* actor) const;
    // This script's class or one it extends.
    bool isKindOf(const char* className) const;

    void setNumGadgets(int n) { gadgetCount = n; }
    void setNumNodes(int n) { nodeCount = n; }
    void setBase(Namespace* ns) { base = ns; }
    void setPersistent(bool on) { persistent = on; }
    void addNodePath(const eString& path) { nodePaths.add(path); }
    // Re-aims the entry of an existing node-table index; others are ignored.
    void setNodePath(int index, const eString& path)
    {
        if (index >= 0 && index < nodePaths.count)
            nodePaths[index] = path;
    }
    // The file the script was compiled from.
    void setSourceName(const eString& name) { sourceName = name; }
    const eString& getSourceName() const { return sourceName; }
    int getNumGadgets() const { return gadgetCount; }
    int getNumNodes() const { return nodeCount; }
    Namespace* getBase() const { return base; }
    bool isPersistent() const { return persistent; }
    bool needsFixing() const { return needsFix; }
    const eArray<eString>& getNodePaths() const { return nodePaths; }

private:
    eRef<Namespace> base;
    eString sourceName; // not archived
    bool persistent = false;
    bool needsFix = false;
    int gadgetCount = 0;
    int nodeCount = 0;
    eArray<eString> nodePaths;

    // Everything read that later indexes or is walked: fatal "bad archive".
    void checkLoadedTree(eArchive& ar);
    // The first fault found, or what stays null.
    void findTreeFault(const char*& what, const State*& where);
};

extern unsigned Namespace_ClassID;
