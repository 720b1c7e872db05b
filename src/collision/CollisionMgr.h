// eCollisionMgr: the broad phase of one scene. It owns the three axis lists,
// hands out and takes back box ids, keeps the table from id to box and sets
// up entry points, at which projectile boxes are attached in one step.
#pragma once

#include "collision/ALBox.h"
#include "collision/AxisList.h"
#include "core/Array.h"
#include "core/Point.h"
#include "core/lang.h"

#include <iosfwd>
#include <vector>

class eNode;
class eSceneLink;

// Endpoints keep box ids in 16 bits.
constexpr int kMaxALBoxID = 32767;

// Free box ids: a stack whose bottom entry is the next id never handed out.
class eIDStack {
public:
    eArray<int> ids;
    int largest = 0; // the largest id handed out from the stack

    eIDStack() { reset(); }
    // One entry 0, largest 0.
    void reset();
};

// What a thrower asks for while a level loads: an entry point at its own box,
// and the nodes that will be attached there as projectiles.
class AxisListEntryRequest : public eRefCounter {
    E_TYPE(AxisListEntryRequest)
public:
    eObject* requester = nullptr; // receives the reply while the request is made
    eRef<eNode> entryNode;
    eBox3 box{ePoint3(1, 0, 0), ePoint3(0, 0, 0)};
    eArray<eRef<eNode>> projectiles;
};

class eCollisionMgr : public eObject {
    E_TYPE(eCollisionMgr)
    E_HANDLER()
public:
    eIDStack freeIDs;
    // The places of every box's endpoints, shared by the three lists.
    std::vector<int> places;
    eAxisList lists[3];
    // Index = box id; not counted; holes are null.
    eArray<eALBox*> table;
    eArray<eRef<AxisListEntryRequest>> requests;
    eALBox* activeEntry = nullptr;
    // The scene that embeds this manager (boxes find their table through it).
    eSceneLink* owner = nullptr;

    eCollisionMgr();
    eCollisionMgr(const eCollisionMgr&) = delete;
    eCollisionMgr& operator=(const eCollisionMgr&) = delete;
    // Takes every box it still holds out of the lists and forgets them.
    ~eCollisionMgr() override;

    void serialize(eArchive& ar) override;
    void dump(std::ostream&, bool, const char*) {}

    // A new id: appended at the table's end, or from the free stack.
    int createID(bool append);
    void freeID(int id);
    void addToAxisList(eAABBEdge* edges);
    void setActiveEntryPoint(eALBox* box) { activeEntry = box; }
    void setupEntries();

    // After a scene record: links every table box's six endpoints into the
    // lists and checks the ids, the links, the order and the colliders read.
    void postLoadFixup();
    // The initial state of the free ids (a scene's discard).
    void resetIDs() { freeIDs.reset(); }

    eALBox* boxAt(int id) const { return id >= 0 && id < table.count ? table[id] : nullptr; }
};

// The collision manager of the current scene; null without one.
eCollisionMgr* currentCollisionMgr();

// Asks the current scene's collision manager, on behalf of requester, for an
// entry point at node's present box once the level's entries are set up;
// nothing without a manager or a node.
void requestEntryPoint(eObject* requester, eNode* node);

extern unsigned eCollisionMgr_ClassID;
extern unsigned AxisListEntryRequest_ClassID;
