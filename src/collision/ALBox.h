// eALBox: a node's box in the broad phase. Its three intervals live in the
// axis lists of the scene it is attached to; each pair of boxes has four bits
// (touching, overlap on x, y, z) kept once, in the box with the larger id.
// While both boxes are listed, the lists' places give the overlap bits and
// pairBits only the touching bit; a box leaving the lists writes the bits of
// its pairs into pairBits, where they stay as they were for as long as one of
// the two is out of the lists (records keep them).
// Boxes of kind 1 and up keep as colliders the nodes of the boxes of lower or
// equal kind that overlap them on all three axes.
#pragma once

#include "collision/AxisList.h"
#include "core/Array.h"
#include "core/Point.h"
#include "core/lang.h"

class eNode;
class ePrimitive;
class eSceneLink;

enum : unsigned char {
    ALBOX_STATIC = 0,
    ALBOX_INTERACTIVE = 1,
    ALBOX_BULLET = 2,
    ALBOX_ENTRY = 3,
};

extern const char* const alboxTypeNames[4];

// Pair bits after the shift by the smaller id's parity.
enum : unsigned char {
    PAIR_TOUCH = 0x01,
    PAIR_X = 0x04,
    PAIR_Y = 0x10,
    PAIR_Z = 0x40,
    PAIR_OVERLAP = 0x54,
    PAIR_ALL = 0x55,
};

class eALBox : public eRefCounter {
    E_TYPE(eALBox)
public:
    static int _InstanceCount;

    // The scene whose lists hold the box; null while detached.
    eSceneLink* scene = nullptr;
    // The owner node, which holds the box counted; cleared when the node
    // lets the box go.
    eNode* node = nullptr;
    eAABBEdge edges[3];
    eArray<unsigned char> pairBits;
    int id = -1;
    // Nodes of overlapping boxes this box keeps; not counted. A node leaves
    // every list when its box ends its overlaps, which its destruction does.
    eArray<ePrimitive*> colliders;
    unsigned char kind = ALBOX_STATIC;
    // The scene whose box table holds this box's entry (kinds 2 and 3 keep
    // it while detached).
    eSceneLink* tableScene = nullptr;

    eALBox();
    eALBox(eNode* node, const eBox3& box);
    // A detached copy: the owner is the cloner's copy of the source's node,
    // the extent and the kind are copied.
    eALBox(eALBox& source, eCloner& cloner);
    ~eALBox() override;
    eObject* clone(eCloner& cloner) override;
    void serialize(eArchive& ar) override;

    virtual void set(const ePoint3& min, const ePoint3& max);
    virtual void set(const eBox3& box) { set(box.min, box.max); }
    // Keeps the size; centres the box on p.
    virtual void setPos(const ePoint3& p);
    virtual void beginOverlap(eALBox* other);
    virtual void endOverlap(eALBox* other);
    virtual ePoint3 getMin() const;
    virtual ePoint3 getMax() const;
    virtual operator eBox3() const { return eBox3(getMin(), getMax()); }

    void init(eNode* node, const eBox3& box);
    void attachToAxisList();
    void removeFromAxisList();
    void normalAttach();
    void quickAttach();
    void notifyQuickAttach(eALBox* entry);
    void quickDetach();

    // On the box with the larger id: the overlap with the other box begins
    // or ends.
    void overlapChanged(eALBox* other, bool begins);
    // Sets the touching state of this box and the node's box (or its nearest
    // ancestor's); a change sends "touch" or "untouch" to both nodes.
    void touch(eNode* other, bool touching);

    bool isAttached() const { return scene != nullptr; }
    // The pair bits (PAIR_*) of two boxes, from the one with the larger id.
    static unsigned char getPair(const eALBox* a, const eALBox* b);
    static void setPair(eALBox* a, eALBox* b, unsigned char bits);
    unsigned char getPairAt(int k) const;
    void setPairAt(int k, unsigned char bits);
    // The bits as kept, without the overlap the lists show (getPairAt takes
    // only the touching bit from them).
    static unsigned char keptPair(const eALBox* a, const eALBox* b);
    unsigned char keptPairAt(int k) const;

    // The manager of the attached scene.
    eCollisionMgr& mgr() const;
    // Kind 1 for observers, actors and the three listed classes, else 0.
    static unsigned char decideKind(const eNode* node);

private:
    // The bits of every pair with a listed box into pairBits, ahead of
    // leaving the lists.
    void keepPairs();
    void endAllOverlaps();
    void freeTableEntry();
};

// Touch messages raised inside broad-phase work (moves, attachments) are
// sent when the outermost such work ends, so that no handler changes the
// lists while they are walked.
class eALBoxWork {
public:
    eALBoxWork() { ++depth; }
    ~eALBoxWork();
    eALBoxWork(const eALBoxWork&) = delete;
    eALBoxWork& operator=(const eALBoxWork&) = delete;
    static int depth;
};

extern unsigned eALBox_ClassID;
