// eProxy: a placeholder transform in a level that names the file of the
// object standing there and its category. uploadProxies replaces each proxy
// by a copy of its object (fetched through the archive cache, so each file is
// read once per level), or keeps the proxy holding what it loaded; the same
// walk gathers the action tables of zones and touch sensors and, when it is
// over, points actions aimed at a replaced proxy at its replacement and binds
// actions that name their target.
//
// Also here: the walks around the upload (beginScene, endScene) and the pass
// that spreads each loaded proxy's no-collision mask over what it loaded.
#pragma once

#include "core/Array.h"
#include "core/String.h"
#include "scene/Transform.h"

#include <string>
#include <unordered_map>

class eActionTable;

class eProxy : public eTransform {
    E_TYPE(eProxy)
    E_HANDLER()
public:
    enum : int {
        PARTICLE = 0,
        HERO = 1,
        UNKNOWN = 2,
        ENEMY = 3,
        FLUFF = 4,
        GEOPROXY = 5,
        OBJECT = 6,
    };
    // The loaded mark in the node flags.
    static constexpr unsigned LOADED = 0x10000;

    eString targetName;
    // -1 until a creator chooses one: an unset category is fatal at upload.
    int category = -1;

    eProxy() = default;
    eProxy(const eString& name, eGroup* parent, const eString& target, int category);
    eProxy(eProxy& source, eCloner& cloner);
    ~eProxy() override = default;
    eObject* clone(eCloner& cloner) override;
    // Older than version 127, a proxy not yet loaded collides with everything.
    void serialize(eArchive& ar) override;
    void dump(std::ostream& os, int indent) override;
    // Nothing while debug key toggle 83 is on.
    void outerDraw(eDrawContext* dc) override;

    void setTargetName(eString name) { targetName = name; }
    // Loaded: the mark is set and the proxy holds something.
    bool isLoaded() const { return (flags & LOADED) && children.count > 0; }
    // " (particle)" ... " (object)"; " (unknown)" for any other category.
    static const char* categoryLabel(int category);

    // Replaces or fills every proxy of the subtree whose category bit is set
    // in mask (0: nothing), then fixes the actions of the gathered tables.
    // With bindNames, actions find their targets by name and the start proxy
    // "pim01" becomes the start check point.
    static void uploadProxies(eGroup* root, unsigned mask, bool bindNames);
};

// A walk that gathers the action tables of zones and touch sensors and
// redirects their targets. Tables stay inside their nodes: each is kept with
// a counted reference to its node.
class eRemapEventSysTargets : public eTraverseAction {
public:
    eArray<eRef<eNode>> originals;
    eArray<eRef<eNode>> replacements;
    struct Gathered {
        eRef<eNode> owner;
        eActionTable* table = nullptr;
    };
    eArray<Gathered> tables;

    int action(eNode* node) override;
    virtual eRefCounter* findTargetFromString(const char*) { return nullptr; }
    // Every action of the gathered tables, in gathering order: a null target
    // looked up by name, a replaced node's replacement.
    void fixZones(eNode* root);

protected:
    eNode* root = nullptr;
};

class LoadProxyObjects : public eRemapEventSysTargets {
public:
    LoadProxyObjects(unsigned mask, bool bindNames) : mask(mask), bindNames(bindNames) {}

    int action(eNode* node) override;
    // With names bound: the first node of the root's subtree of that name,
    // with a warning when there is none.
    eRefCounter* findTargetFromString(const char* name) override;
    void uploadProxy(eProxy* proxy, eGroup* parent);

private:
    unsigned mask;
    bool bindNames;
    // What each object this walk placed was loaded from (loader and key), so
    // a file that holds a proxy to itself, directly or through others, is
    // caught instead of loading copies for ever.
    std::unordered_map<const eNode*, std::string> loadedFrom;
};

// The particle loader: the root object of the archive at path.
eRef<eRefCounter> loadArchive(const char* path);
// The geometry loader: the children of the scene archive at the build path
// + name; null for none, the child itself for one, else a group of that name
// holding them in order. The current scene stays what it was.
eRef<eRefCounter> loadObjectProxy(const char* name);

// Spreads the no-collision flags each loaded proxy keeps in its mask's high
// byte over its subtree; nested proxies gather them for their own subtrees.
void setupNoCollisionFlags(eGroup* root);
// begin() and end() on every node of the subtree, in pre-order.
void beginScene(eNode* root);
void endScene(eNode* root);

extern unsigned eProxy_ClassID;
