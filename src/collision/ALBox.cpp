/*
 * Keeps a node's axis-aligned box in the scene's three sorted edge lists and records which other
 * boxes it overlaps or touches. init sets the box up and attaches it, set re-sorts its edges,
 * overlapChanged updates the collider lists, and removeFromAxisList undoes the attachment. Overlap
 * bits of listed pairs are read from the lists, while pairBits keeps the touching bit and what
 * must outlast a detachment. Touch messages raised inside an eALBoxWork scope wait in a shared
 * queue until the outermost scope ends.
 */
#include "collision/ALBox.h"

#include "collision/CollisionMgr.h"
#include "core/Archive.h"
#include "core/Cloner.h"
#include "core/Logf.h"
#include "core/messages.h"
#include "scene/Node.h"
#include "scene/SceneLink.h"

#include <cmath>
#include <iostream>
#include <vector>

E_REGISTER_CLASS(eALBox, 0x1231325, eRefCounter, &eObject::handler)

const char* const alboxTypeNames[4] = {"STATIC", "INTERACTIVE", "BULLET", "ENTRY"};

int eALBox::_InstanceCount = 0;
// How many eALBoxWork scopes are open; while it is above zero, touch queues its messages.
int eALBoxWork::depth = 0;

namespace {

// A node held for a deferred message: counted when something counts it.
struct HeldNode {
    // The pointer the message is sent with; hold merely keeps the node alive until then and stays
    // empty for a node whose count is zero.
    eNode* node = nullptr;
    eRef<eNode> hold;
    explicit HeldNode(eNode* n) : node(n)
    {
        if (n && n->getRefCount() > 0)
            hold = n;
    }
};

struct PendingTouch {
    HeldNode owner, other;
    bool touching;
};

std::vector<PendingTouch>& pendingTouches()
{
    static std::vector<PendingTouch> pending;
    return pending;
}

// Set while the queue is delivered: touches raised by the handlers join the same queue, and scopes
// they open do not start a second delivery.
bool flushing = false;

// "touch" or "untouch" to the owner from the other node, then the reverse.
void sendTouch(eNode* owner, eNode* other, bool touching)
{
    const char* name = touching ? "touch" : "untouch";
    {
        eRefMsg msg(name, other);
        other->send(owner, &msg);
    }
    {
        eRefMsg msg(name, owner);
        owner->send(other, &msg);
    }
}

const char* kindName(unsigned char kind)
{
    return kind < 4 ? alboxTypeNames[kind] : "?";
}

const char* nodeName(const eNode* node)
{
    return node ? *node->name : "<none>";
}

bool finite(const ePoint3& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

} // namespace

// Only the outermost scope delivers, when the lists are no longer being changed.
eALBoxWork::~eALBoxWork()
{
    if (--depth > 0 || flushing)
        return;
    flushing = true;
    std::vector<PendingTouch>& pending = pendingTouches();
    // Handlers may append to the queue and so move its storage: hence the index, the size read
    // anew each round and the entry copied out before sending.
    for (std::size_t i = 0; i < pending.size(); ++i) {
        PendingTouch t = pending[i];
        sendTouch(t.owner.node, t.other.node, t.touching);
    }
    pending.clear();
    flushing = false;
}

// Each edge end points back to its box, so a box must set these pointers itself however it is
// made.
eALBox::eALBox()
{
    ++_InstanceCount;
    for (int a = 0; a < 3; ++a) {
        edges[a].setMin(0.0f, a);
        edges[a].setMax(0.0f, a);
        edges[a].min.box = edges[a].max.box = this;
    }
}

eALBox::eALBox(eNode* n, const eBox3& box) : eALBox()
{
    init(n, box);
}

// Takes over coordinates, kind and the node's clone, but not the scene, id, pairs or colliders:
// the copy has to be attached on its own account.
eALBox::eALBox(eALBox& source, eCloner& cloner) : eRefCounter(source, cloner), kind(source.kind)
{
    ++_InstanceCount;
    node = cloner.clone(source.node);
    for (int a = 0; a < 3; ++a) {
        edges[a].setMin(source.edges[a].min.coord, a);
        edges[a].setMax(source.edges[a].max.coord, a);
        edges[a].min.box = edges[a].max.box = this;
    }
}

eObject* eALBox::clone(eCloner& cloner)
{
    return new eALBox(*this, cloner);
}

eALBox::~eALBox()
{
    --_InstanceCount;
    if (scene) {
        eALBoxWork work;
        // The pairs are written down while the edges are still listed, so the overlaps can be
        // ended from them.
        keepPairs();
        endAllOverlaps();
        mgr().freeID(id);
        scene = nullptr;
    }
    // A projectile box that is detached has no scene but still holds a table slot, which is given
    // up here.
    freeTableEntry();
}

// The slot is cleared only if it still names this box, so another box that has since taken the id
// keeps its entry. A second call does nothing.
void eALBox::freeTableEntry()
{
    if (tableScene) {
        eCollisionMgr& m = tableScene->getCollisionMgr();
        if (m.boxAt(id) == this)
            m.table[id] = nullptr;
        tableScene = nullptr;
    }
}

eCollisionMgr& eALBox::mgr() const
{
    return scene->getCollisionMgr();
}

// Answers static or interactive and nothing else; the projectile and entry kinds are set from
// elsewhere, which is why init leaves them alone.
unsigned char eALBox::decideKind(const eNode* n)
{
    if (!n)
        return ALBOX_STATIC;
    if (isKindOfClassNamed(n, "eObserver") || isKindOfClassNamed(n, "Actor"))
        return ALBOX_INTERACTIVE;
    const unsigned uid = n->getType()->uid;
    if (uid == 0x8888ffffu || uid == 0xa10000ffu || uid == 0x323a7f8u)
        return ALBOX_INTERACTIVE;
    return ALBOX_STATIC;
}

// Two ids share a byte, the odd one's bits shifted up by one: id 5 is in byte 2 with shift 1. An
// id beyond the array has no bits.
unsigned char eALBox::keptPairAt(int k) const
{
    return k < 0 || k / 2 >= pairBits.count ? 0 : static_cast<unsigned char>((pairBits[k / 2] >> (k & 1)) & PAIR_ALL);
}

// For two listed boxes the overlap bits are worked out from their edges' places in the lists and
// only the touching bit comes from storage. If either is unlisted, the stored bits are the whole
// answer.
unsigned char eALBox::getPairAt(int k) const
{
    const unsigned char kept = keptPairAt(k);
    const eAxisList* l = edges[0].min.list;
    // The size test comes before the place is read, since an id may be newer than the places
    // array; a negative place means not listed.
    if (!l || k < 0 || k == id || eAxisList::slot(k + 1, 0, 0) > l->places->size() ||
        (*l->places)[eAxisList::slot(k, 0, 0)] < 0)
        return kept;
    return static_cast<unsigned char>((kept & PAIR_TOUCH) | listedOverlap(*l->places, id, k));
}

void eALBox::setPairAt(int k, unsigned char bits)
{
    if (k < 0)
        return;
    // The array grows with zero bytes, so the pairs in between read as neither overlapping nor
    // touching.
    if (k / 2 >= pairBits.count)
        pairBits.add(0, k / 2 + 1 - pairBits.count);
    const unsigned shift = unsigned(k & 1);
    unsigned char& byte = pairBits[k / 2];
    // Clears and rewrites this pair's bits alone; the neighbouring id in the same byte keeps its
    // own.
    byte = static_cast<unsigned char>((byte & ~(PAIR_ALL << shift)) | ((bits & PAIR_ALL) << shift));
}

// A pair is stored once, in the box with the higher id: for ids 7 and 3, box 7 holds it at index
// 3.
unsigned char eALBox::getPair(const eALBox* a, const eALBox* b)
{
    return a->id > b->id ? a->getPairAt(b->id) : b->getPairAt(a->id);
}

unsigned char eALBox::keptPair(const eALBox* a, const eALBox* b)
{
    return a->id > b->id ? a->keptPairAt(b->id) : b->keptPairAt(a->id);
}

// Replaces all of the pair's bits, so a caller changing one must pass the others along. Equal ids
// store nothing.
void eALBox::setPair(eALBox* a, eALBox* b, unsigned char bits)
{
    if (a->id > b->id)
        a->setPairAt(b->id, bits);
    else if (b->id > a->id)
        b->setPairAt(a->id, bits);
}

ePoint3 eALBox::getMin() const
{
    return ePoint3(edges[0].min.coord, edges[1].min.coord, edges[2].min.coord);
}

ePoint3 eALBox::getMax() const
{
    return ePoint3(edges[0].max.coord, edges[1].max.coord, edges[2].max.coord);
}

void eALBox::set(const ePoint3& lo, const ePoint3& hi)
{
    // A coordinate that is not a number would break the lists' order.
    if (!finite(lo) || !finite(hi))
        return;
    const float l[3] = {lo.x, lo.y, lo.z}, h[3] = {hi.x, hi.y, hi.z};
    if (scene) {
        eALBoxWork work;
        eCollisionMgr& m = mgr();
        for (const eAABBEdge& e : edges)
            e.prefetch();
        // The scene is tested again before each axis, because mgr and the lists are of no use to a
        // box that has left it.
        for (int a = 0; a < 3 && scene; ++a)
            edges[a].sort(l[a], h[a], m);
    } else {
        for (int a = 0; a < 3; ++a) {
            edges[a].setMin(l[a], a);
            edges[a].setMax(h[a], a);
        }
    }
}

// p becomes the centre and the size stays: a box from 0 to 4 moved to 10 spans 8 to 12.
void eALBox::setPos(const ePoint3& p)
{
    const ePoint3 half = (getMax() - getMin()) * 0.5f;
    set(p - half, p + half);
}

void eALBox::beginOverlap(eALBox* other)
{
    // The box of the higher kind lists the other, and two of equal kind list each other: an
    // interactive box lists a static one but not the reverse. endOverlap must keep the same
    // condition or it would look for entries never made.
    if (kind == ALBOX_STATIC || kind < other->kind || !other->node)
        return;
    if (colliders.find(other->node) >= 0) {
        std::clog << "begin overlap : " << nodeName(node) << " : " << nodeName(other->node) << '\n';
        std::clog << "this : " << kindName(kind) << " : " << kindName(other->kind) << '\n';
    }
    // A repeated node is added again after the log line, and endOverlap takes out one entry at a
    // time.
    colliders.add(other->node);
}

void eALBox::endOverlap(eALBox* other)
{
    if (kind == ALBOX_STATIC || kind < other->kind || !other->node)
        return;
    const int i = colliders.find(other->node);
    if (i < 0) {
        dprintf("collider not found: %s in %s \n", nodeName(other->node), nodeName(node));
        return;
    }
    // The last collider fills the gap, so the list's order is not kept.
    colliders[i] = colliders[colliders.count - 1];
    colliders.pop();
}

void eALBox::overlapChanged(eALBox* other, bool begins)
{
    if (begins) {
        beginOverlap(other);
        other->beginOverlap(this);
    } else {
        endOverlap(other);
        other->endOverlap(this);
        // Boxes that no longer overlap cannot touch either; touch does nothing if the bit was
        // already clear.
        if (other->node)
            touch(other->node, false);
    }
}

void eALBox::touch(eNode* other, bool touching)
{
    // The other node may be a part without a box of its own, so the pair is the one with the box
    // found through its parents.
    eNode* holder = findParentWithALbox(other);
    if (!holder)
        return;
    eALBox* b = holder->alBox;
    if (b == this || !scene || b->scene != scene || b->id == id)
        return;
    // The touching bit is only kept, never read from the lists: most calls
    // change nothing and need no more.
    if (((keptPair(this, b) & PAIR_TOUCH) != 0) == touching)
        return;
    // setPair overwrites the whole pair, so the current overlap bits are fetched and written back
    // with the changed touching bit.
    const unsigned char bits = getPair(this, b);
    setPair(this, b, static_cast<unsigned char>(touching ? bits | PAIR_TOUCH : bits & ~PAIR_TOUCH));
    // The bit is stored before any message goes out, so a handler that reports the same touch
    // again stops at the test above.
    if (!node)
        return;
    // Inside a scope the lists may be half sorted, and a handler that moved a box then would
    // disturb them.
    if (eALBoxWork::depth > 0 || flushing)
        pendingTouches().push_back(PendingTouch{HeldNode(node), HeldNode(other), touching});
    else
        sendTouch(node, other, touching);
}

// Can be called again on an attached box: it leaves its lists first, while scene and id are still
// the old ones.
void eALBox::init(eNode* n, const eBox3& box)
{
    if (scene)
        removeFromAxisList();
    if (n)
        n->setALBox(this);
    node = n;
    scene = nullptr;
    if (kind < ALBOX_BULLET)
        kind = decideKind(n);
    const float l[3] = {box.min.x, box.min.y, box.min.z}, h[3] = {box.max.x, box.max.y, box.max.z};
    for (int a = 0; a < 3; ++a) {
        // A coordinate that is not finite becomes 0 here, whereas set refuses the whole box.
        edges[a].setMin(std::isfinite(l[a]) ? l[a] : 0.0f, a);
        edges[a].setMax(std::isfinite(h[a]) ? h[a] : 0.0f, a);
    }
    // A projectile box gets its id and table slot now but joins no list; attachToAxisList later
    // places it at the active entry point.
    if (kind == ALBOX_BULLET) {
        eSceneLink* current = eSceneLink::current();
        if (!current)
            errorf("eALBox::init(): a projectile box needs a scene.");
        freeTableEntry();
        eCollisionMgr& m = current->getCollisionMgr();
        id = m.createID(true);
        // One pair for each lower id, two to a byte: id 7 pairs with 0 to 6 and needs 4 bytes.
        pairBits.create((id + 1) / 2, (id + 1) / 2);
        m.table[id] = this;
        tableScene = current;
        for (int a = 0; a < 3; ++a)
            edges[a].min.id = edges[a].max.id = static_cast<short>(id);
    } else {
        attachToAxisList();
    }
}

void eALBox::attachToAxisList()
{
    if (scene)
        return;
    eSceneLink* current = eSceneLink::current();
    if (!current)
        return;
    // Must be set before either attach, as both reach the manager through it.
    scene = current;
    if (kind == ALBOX_BULLET)
        quickAttach();
    else
        normalAttach();
}

void eALBox::normalAttach()
{
    eALBoxWork work;
    eCollisionMgr& m = mgr();
    const bool append = kind == ALBOX_BULLET || kind == ALBOX_ENTRY;
    id = m.createID(append);
    pairBits.create((id + 1) / 2, (id + 1) / 2);
    m.table[id] = this;
    if (append)
        tableScene = scene;
    // The edges need their id before they are listed, because places in the lists are looked up by
    // id.
    for (int a = 0; a < 3; ++a)
        edges[a].min.id = edges[a].max.id = static_cast<short>(id);
    m.addToAxisList(edges);
}

void eALBox::notifyQuickAttach(eALBox* entry)
{
    eCollisionMgr& m = mgr();
    // The new box takes over the entry point's coordinates, so the two overlap by construction and
    // no sorting has to find it out.
    setPair(entry, this, PAIR_OVERLAP);
    entry->beginOverlap(this);
    // Every attached box takes the entry point's pair with it as its pair with
    // this box; boxes of kind 2 and 3 that overlap are told.
    for (int k = m.table.count - 1; k >= 0; --k) {
        eALBox* b = m.table[k];
        if (!b || b == this || b == entry || !b->scene || b->id == id)
            continue;
        const unsigned char bits = getPair(entry, b);
        setPair(this, b, bits);
        if (b->kind >= ALBOX_BULLET && (bits & PAIR_OVERLAP) == PAIR_OVERLAP) {
            b->beginOverlap(this);
            beginOverlap(b);
        }
    }
}

void eALBox::quickAttach()
{
    eALBoxWork work;
    eCollisionMgr& m = mgr();
    eALBox* entry = m.activeEntry;
    if (!entry || entry->scene != scene || entry == this)
        errorf("eALBox::quickAttach(): no entry point to attach \"%s\" at.", nodeName(node));
    // The slot comes from init and outlasts each detachment, so a box may be attached many times
    // under one id.
    if (m.boxAt(id) != this)
        errorf("eALBox::quickAttach(): \"%s\" has no table entry.", nodeName(node));
    notifyQuickAttach(entry);
    while (colliders.count > entry->colliders.count)
        colliders.pop();
    for (int i = 0; i < entry->colliders.count; ++i) {
        eNode* c = static_cast<eNode*>(entry->colliders[i]);
        // Colliders of the two higher kinds were already handled in notifyQuickAttach; the static
        // and interactive ones are copied from the entry point.
        if (c && c->alBox && c->alBox->kind < ALBOX_BULLET)
            colliders.add(c);
    }
    for (int a = 0; a < 3; ++a) {
        // With equal coordinates the edges can be linked right beside the entry point's without
        // upsetting the order or searching the lists.
        edges[a].min.coord = entry->edges[a].min.coord;
        edges[a].max.coord = entry->edges[a].max.coord;
        edges[a].min.id = edges[a].max.id = static_cast<short>(id);
        edges[a].quickAttachToAxisList(&entry->edges[a]);
    }
}

// Gives up the places in the lists but keeps the id, pair array and table slot for the next
// quickAttach.
void eALBox::quickDetach()
{
    eALBoxWork work;
    eCollisionMgr& m = mgr();
    keepPairs();
    for (int k = m.table.count - 1; k >= 0; --k) {
        eALBox* x = m.table[k];
        // Boxes of the lower kinds never listed this one, so they have nothing to end; this box's
        // own list is emptied below.
        if (!x || x == this || !x->scene || x->kind < ALBOX_BULLET || x->id == id)
            continue;
        if ((getPair(this, x) & PAIR_OVERLAP) == PAIR_OVERLAP) {
            endOverlap(x);
            x->endOverlap(this);
        }
        setPair(this, x, 0);
    }
    for (eAABBEdge& e : edges)
        e.removeFromAxisList();
    colliders.create(0, 0);
}

// Copies the overlaps the lists imply into the stored bits. It has to run before the edges are
// unlinked, for afterwards getPair sees stored bits alone.
void eALBox::keepPairs()
{
    const eAxisList* l = edges[0].min.list;
    if (!l || !scene)
        return;
    eCollisionMgr& m = mgr();
    for (int k = 0; k < m.table.count; ++k) {
        eALBox* x = m.table[k];
        if (x && x != this && x->edges[0].min.list == l)
            setPair(this, x, getPair(this, x));
    }
}

void eALBox::endAllOverlaps()
{
    eCollisionMgr& m = mgr();
    for (int k = 0; k < m.table.count; ++k) {
        eALBox* x = m.table[k];
        if (!x || x == this || !x->scene || x->id == id)
            continue;
        if ((getPair(this, x) & PAIR_OVERLAP) == PAIR_OVERLAP) {
            endOverlap(x);
            x->endOverlap(this);
        }
    }
}

void eALBox::removeFromAxisList()
{
    if (!scene)
        return;
    eALBoxWork work;
    if (kind == ALBOX_BULLET) {
        quickDetach();
    } else {
        // The order is binding: pairs are kept while listed, overlaps end while the pairs exist,
        // and the bits are dropped last.
        keepPairs();
        endAllOverlaps();
        mgr().freeID(id);
        if (tableScene == scene)
            tableScene = nullptr;
        for (eAABBEdge& e : edges)
            e.removeFromAxisList();
        pairBits.create(0, 0);
    }
    // Cleared at the end, since mgr goes through scene.
    scene = nullptr;
}

void eALBox::serialize(eArchive& ar)
{
    eSerializable* s = !ar.isLoading() && scene ? scene->getSceneNode() : nullptr;
    // The scene holds the box, so it is always met before it; a scene made
    // inside a box record would be an orphan that takes over as current.
    ar.serializeEarlierObject(s);
    if (ar.isLoading()) {
        scene = s ? dynamic_cast<eSceneLink*>(s) : nullptr;
        if (s && !scene)
            errorf("%s: a broad-phase box names a %s as its scene.", ar.name(), s->getType()->getName());
    }
    ar.serializeObject(node);
    unsigned reserved = 0;
    ar.swap4(&reserved);
    ar.swap4(&id);
    for (eAABBEdge& e : edges)
        ar << e;
    int count = pairBits.count;
    ar.swap4(&count);
    if (ar.isLoading()) {
        const unsigned n = ar.checkCount(unsigned(count), 1);
        pairBits.create(int(n), int(n));
        if (n)
            ar.swap(pairBits.data, n);
        if (ar.version() < 129) {
            // One byte per pair (x 1, y 2, z 4, touching 8) into the packed layout.
            eArray<unsigned char> packed;
            packed.create(int((n + 1) / 2), int((n + 1) / 2));
            for (unsigned i = 0; i < n; ++i) {
                // An old byte of 9 at index 3 means x and touching; its new bits go into byte 1,
                // shifted by one.
                const unsigned char o = pairBits[int(i)];
                const unsigned char bits = static_cast<unsigned char>(((o & 1) ? PAIR_X : 0) | ((o & 2) ? PAIR_Y : 0) |
                                                                      ((o & 4) ? PAIR_Z : 0) |
                                                                      ((o & 8) ? PAIR_TOUCH : 0));
                packed[int(i / 2)] = static_cast<unsigned char>(packed[int(i / 2)] | (bits << (i & 1)));
            }
            pairBits.create(packed.count, packed.count);
            for (int i = 0; i < packed.count; ++i)
                pairBits[i] = packed[i];
        }
    } else if (count) {
        // The overlap bits of pairs with listed boxes come from the lists.
        eArray<unsigned char> bits;
        // The listed overlaps are merged into a copy, so saving does not alter the box.
        bits.create(count, count);
        for (int i = 0; i < count; ++i)
            bits[i] = pairBits[i];
        const eAxisList* l = edges[0].min.list;
        if (l && scene) {
            eCollisionMgr& m = mgr();
            // Pairs with higher ids are stored in those boxes, so the loop stops at this box's own
            // id.
            for (int k = 0; k < id && k < m.table.count && k / 2 < count; ++k) {
                const eALBox* x = m.table[k];
                if (!x || x->edges[0].min.list != l)
                    continue;
                const unsigned shift = unsigned(k & 1);
                unsigned char& byte = bits[k / 2];
                byte = static_cast<unsigned char>((byte & ~(PAIR_ALL << shift)) | (getPairAt(k) << shift));
            }
        }
        ar.swap(bits.data, unsigned(count));
    }
    if (ar.version() >= 135) {
        int n = colliders.count;
        ar.swap4(&n);
        if (ar.isLoading()) {
            const unsigned c = ar.checkCount(unsigned(n), 4);
            colliders.create(int(c), int(c));
            for (unsigned i = 0; i < c; ++i)
                ar.serializeObject(colliders[int(i)]);
        } else {
            for (int i = 0; i < n; ++i)
                ar.serializeObject(colliders[i]);
        }
    } else if (ar.isLoading()) {
        // Older records carry no colliders, so the list starts empty.
        colliders.create(0, 0);
    }
    if (!ar.isLoading())
        return;
    // The kind is not in the record and is derived from the node again, so a loaded box is static
    // or interactive.
    kind = decideKind(node);
    if (kind == ALBOX_STATIC)
        colliders.create(0, 0);
    if (scene) {
        if (id < 0 || id > kMaxALBoxID)
            errorf("%s: broad-phase box id %i out of range.", ar.name(), id);
        // A record with too few pair bytes for its id is filled up with zeros.
        if ((id + 1) / 2 > pairBits.count)
            pairBits.add(0, (id + 1) / 2 - pairBits.count);
        eCollisionMgr& m = scene->getCollisionMgr();
        // Ids may arrive in any order: id 9 in a table of 4 adds 6 empty slots.
        if (id >= m.table.count)
            m.table.add(nullptr, id + 1 - m.table.count);
        // A second box with the same id would displace the first and share its pairs.
        if (m.table[id])
            errorf("%s: two broad-phase boxes with id %i.", ar.name(), id);
        m.table[id] = this;
    }
}
