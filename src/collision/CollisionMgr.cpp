/*
 * Keeps the ids, requests and archive state around the three axis lists. A box id indexes both the
 * table and the rows of places, so an id must have one owner at a time. Entry requests arrive as
 * messages, gather projectiles in order of arrival and become boxes in setupEntries. Loading takes
 * two steps: serialize restores the free ids and sizes the table, and once the table holds its
 * boxes, postLoadFixup turns their link codes into sorted lists and checks the result.
 */
#include "collision/CollisionMgr.h"

#include "core/Archive.h"
#include "core/Logf.h"
#include "core/messages.h"
#include "scene/Node.h"
#include "scene/SceneLink.h"

#include <unordered_map>
#include <utility>
#include <vector>

E_REGISTER_CLASS(eCollisionMgr, 0xc700000, eObject, &eCollisionMgr::handler)
E_REGISTER_CLASS(AxisListEntryRequest, 0xae70000, eRefCounter, &eObject::handler)

eCollisionMgr* currentCollisionMgr()
{
    eSceneLink* s = eSceneLink::current();
    return s ? &s->getCollisionMgr() : nullptr;
}

void eIDStack::reset()
{
    // With 0 as the only entry, the first createID(false) pops 0 and leaves 1 as the next fresh
    // id.
    ids.create(0, 0);
    ids.add(0);
    largest = 0;
}

eCollisionMgr::eCollisionMgr()
{
    // Each list starts with a table of its own, so the sharing must be set up before an endpoint
    // is listed. The axis selects the words within a row: the y maximum of box 3 is at 8 * 3 + 2 *
    // 1 + 1 = 27.
    for (int a = 0; a < 3; ++a) {
        lists[a].places = &places;
        lists[a].axis = static_cast<unsigned char>(a);
    }
}

eCollisionMgr::~eCollisionMgr()
{
    // Boxes belong to their nodes, which may outlive the scene: they leave
    // lists, table and overlaps here, so no box keeps links into freed lists
    // (the lists' destructors detach every endpoint at once).
    for (int i = 0; i < table.count; ++i) {
        eALBox* b = table[i];
        if (!b)
            continue;
        b->scene = nullptr;
        b->tableScene = nullptr;
        b->colliders.create(0, 0);
        b->pairBits.create(0, 0);
    }
    table.empty();
}

// Appending ignores the holes in the table; the other way reuses the id freed last and takes a
// fresh one when only the bottom entry is left. The table slot is left null in both cases.
int eCollisionMgr::createID(bool append)
{
    int id;
    if (append) {
        id = table.count;
    } else {
        if (freeIDs.ids.count == 0)
            freeIDs.ids.add(table.count);
        // From the stack {5, 2} this takes 2 and leaves {5}; the next call takes 5, empties the
        // stack and puts 6 at the bottom.
        id = freeIDs.ids.pop();
        if (freeIDs.ids.count == 0)
            freeIDs.ids.add(id + 1);
        if (id > freeIDs.largest)
            freeIDs.largest = id;
    }
    // Endpoints store the id in a short, where 32768 would no longer fit.
    if (id > kMaxALBoxID)
        errorf("eCollisionMgr::createID(): more than %i broad-phase boxes.", kMaxALBoxID + 1);
    if (id >= table.count)
        table.add(nullptr, id + 1 - table.count);
    // The stack's next fresh id stays above every appended id, so the two
    // ranges never hand out the same id.
    if (append && freeIDs.ids.count && freeIDs.ids[0] <= id)
        freeIDs.ids[0] = id + 1;
    // Pair bits are kept by the box with the larger id, two partners to an entry, so id 7 is in
    // entry 3. A reused id must not inherit the overlaps of its former owner; for an appended id
    // the loop has nothing to visit.
    for (int k = id + 1; k < table.count; ++k)
        if (eALBox* b = table[k])
            if (id / 2 < b->pairBits.count)
                b->setPairAt(id, 0);
    return id;
}

// Each id may be freed only once: a second push would later hand the same id to two boxes. Pair
// bits that other boxes hold for it stay until createID gives it out again.
void eCollisionMgr::freeID(int id)
{
    if (id < 0)
        return;
    freeIDs.ids.add(id);
    if (id < table.count)
        table[id] = nullptr;
}

// Expects three detached edges in the order x, y, z.
void eCollisionMgr::addToAxisList(eAABBEdge* edges)
{
    for (int a = 0; a < 3; ++a)
        lists[a].add(&edges[a], *this);
}

// Projectiles of all requests get their boxes before the first entry point does. The kind tests
// skip nodes that already have the right box, so a node named twice is not set up again.
void eCollisionMgr::setupEntries()
{
    for (int r = 0; r < requests.count; ++r) {
        AxisListEntryRequest* req = requests[r];
        for (int i = 0; i < req->projectiles.count; ++i) {
            eNode* n = req->projectiles[i];
            if (!n || (n->alBox && n->alBox->kind == ALBOX_BULLET))
                continue;
            eALBox* box = new eALBox;
            box->kind = ALBOX_BULLET;
            box->init(n, req->box);
        }
    }
    for (int r = 0; r < requests.count; ++r) {
        AxisListEntryRequest* req = requests[r];
        eNode* n = req->entryNode;
        if (!n || (n->alBox && n->alBox->kind == ALBOX_ENTRY))
            continue;
        // The old box can go first because the request carries its own copy of the extents.
        n->setALBox(nullptr);
        eALBox* box = new eALBox;
        box->kind = ALBOX_ENTRY;
        box->init(n, req->box);
    }
    // Dropping the requests also releases their references to the nodes, and a second call finds
    // nothing to do.
    requests.create(0, 0);
    activeEntry = nullptr;
}

void requestEntryPoint(eObject* requester, eNode* node)
{
    eCollisionMgr* manager = currentCollisionMgr();
    if (!requester || !node || !manager)
        return;
    eRef<AxisListEntryRequest> request = new AxisListEntryRequest;
    request->requester = requester;
    request->entryNode = node;
    // A node without a box leaves the request's default box in place.
    if (eALBox* box = node->getALBox())
        request->box = eBox3(*box);
    eRefMsg msg("create_axis_list_entry", request);
    requester->send(manager, &msg);
}

// Both messages count as handled even when their parameter has the wrong type and is ignored;
// other messages go on to eObject.
int eCollisionMgr::handler(eObject* self, eMsg* msg)
{
    eCollisionMgr* m = static_cast<eCollisionMgr*>(self);
    if (m && msg->name == "create_axis_list_entry") {
        // The name alone does not prove the message's type, so message and parameter are both
        // checked before the casts.
        eRefCounter* p = msg->instanceOf(&eRefMsg::_TypeInfo) ? static_cast<eRefMsg*>(msg)->param : nullptr;
        if (p && p->instanceOf(&AxisListEntryRequest::_TypeInfo)) {
            AxisListEntryRequest* req = static_cast<AxisListEntryRequest*>(p);
            m->requests.add(eRef<AxisListEntryRequest>(req));
            // The request is already the last one when the reply goes out, so projectiles the
            // requester sends in answer to it join this request.
            if (req->requester) {
                eMsg reply("axis_list_entry_created");
                m->send(req->requester, &reply);
            }
        }
        return 1;
    }
    if (m && msg->name == "create_albox_bullet") {
        eRefCounter* p = msg->instanceOf(&eRefMsg::_TypeInfo) ? static_cast<eRefMsg*>(msg)->param : nullptr;
        if (p && p->instanceOf(&eNode::_TypeInfo)) {
            // Projectiles carry no request of their own and go to the newest, so a requester must
            // send them before another request arrives.
            if (m->requests.count == 0)
                warningf("create_albox_bullet: no entry point was asked for.");
            else
                m->requests[m->requests.count - 1]->projectiles.add(eRef<eNode>(static_cast<eNode*>(p)));
        }
        return 1;
    }
    return eObject::handler(self, msg);
}

void eCollisionMgr::serialize(eArchive& ar)
{
    int count = freeIDs.ids.count;
    ar.swap4(&count);
    if (ar.isLoading()) {
        const unsigned n = ar.checkCount(unsigned(count), 4);
        freeIDs.ids.create(int(n), int(n));
        for (unsigned i = 0; i < n; ++i)
            ar.swap4(&freeIDs.ids[int(i)]);
    } else {
        for (int i = 0; i < freeIDs.ids.count; ++i)
            ar.swap4(&freeIDs.ids[i]);
    }
    ar.swap4(&freeIDs.largest);
    if (ar.isLoading()) {
        // Checked before use, since it sizes the table: a largest id of 9 gives slots 0 to 9.
        if (freeIDs.largest < 0 || freeIDs.largest > kMaxALBoxID)
            errorf("%s: broad-phase largest id %i out of range.", ar.name(), freeIDs.largest);
        table.create(freeIDs.largest + 1, freeIDs.largest + 1);
        requests.create(0, 0);
        activeEntry = nullptr;
    }
}

namespace {

// An endpoint's neighbours as an archive names them.
struct ReadLinks {
    eAABBCoord* prev;
    eAABBCoord* next;
};

eAABBCoord* resolve(int code, int axis, eArray<eALBox*>& table, eAABBCoord* head, eAABBCoord* tail)
{
    if (code == -1)
        return head;
    if (code == 1)
        return tail;
    // Code 5 is the maximum of box 3 and -5 its minimum; code 0 gives index -2 and is refused. The
    // lines below dereference the box without another test, so errorf must not return.
    const int index = code >= 2 ? code - 2 : -code - 2;
    if (code == 0 || index < 0 || index >= table.count || !table[index])
        errorf("axis list: broken endpoint link %i in an archive.", code);
    eALBox* box = table[index];
    return code >= 2 ? &box->edges[axis].max : &box->edges[axis].min;
}

} // namespace

// Works in stages: resolve the codes into links, walk each list and only then insert its
// endpoints, then check free ids and colliders. The local guards serve the walk and are never
// inserted.
void eCollisionMgr::postLoadFixup()
{
    // The guards, as the links read name them; a list with no endpoint
    // naming a guard runs straight from head to tail.
    eAABBCoord heads[3], tails[3];
    std::unordered_map<const eAABBCoord*, ReadLinks> links;
    for (int a = 0; a < 3; ++a) {
        heads[a].coord = -1e15f;
        tails[a].coord = 1e15f;
        links[&heads[a]] = {nullptr, &tails[a]};
        links[&tails[a]] = {&heads[a], nullptr};
    }
    int boxes = 0;
    for (int i = 0; i < table.count; ++i) {
        eALBox* b = table[i];
        if (!b)
            continue;
        ++boxes;
        if (b->node && b->node->alBox != b)
            errorf("broad phase: box %i is not its node's box in an archive.", i);
        for (int a = 0; a < 3; ++a) {
            eAABBCoord* ends[2] = {&b->edges[a].min, &b->edges[a].max};
            for (int e = 0; e < 2; ++e) {
                eAABBCoord* c = ends[e];
                // Places are looked up by an endpoint's own id, axis and side, so a mismatch would
                // touch another endpoint's word.
                if (c->id != i || c->axis != a || c->isMax != e)
                    errorf("broad phase: box %i has a foreign endpoint in an archive.", i);
                // The reference survives the later lookups, because unordered_map does not move
                // its elements.
                ReadLinks& l = links[c];
                l.prev = resolve(c->prevCode, a, table, &heads[a], &tails[a]);
                l.next = resolve(c->nextCode, a, table, &heads[a], &tails[a]);
                // Guards have no record, so their links come from the endpoints naming them. If
                // two name the same guard the last one wins, and the walk below then fails.
                if (l.prev == &heads[a])
                    links[&heads[a]].next = c;
                if (l.next == &tails[a])
                    links[&tails[a]].prev = c;
                c->prevCode = c->nextCode = 0;
            }
        }
    }
    // Each list must run from head to tail through every box's two
    // endpoints once, linked both ways, in order.
    std::vector<eAABBCoord*> order;
    for (int a = 0; a < 3; ++a) {
        int seen = 0;
        order.clear();
        eAABBCoord* c = &heads[a];
        while (c != &tails[a]) {
            eAABBCoord* n = links[c].next;
            // Equal coordinates are allowed. Three boxes take 2 * 3 + 1 = 7 steps from head to
            // tail; the limit also stops a list that runs in a circle.
            if (!n || links[n].prev != c || n->coord < c->coord || ++seen > 2 * boxes + 1)
                errorf("broad phase: axis list %i is broken in an archive.", a);
            if (n != &tails[a])
                order.push_back(n);
            c = n;
        }
        if (seen != 2 * boxes + 1)
            errorf("broad phase: axis list %i is broken in an archive.", a);
        // Place count() + 1 is just before the tail guard, so the walked order is kept.
        for (eAABBCoord* e : order)
            lists[a].insert(lists[a].count() + 1, e);
    }
    // Free ids: in range, once each, none held by a box; the bottom entry is
    // a fresh id above the table.
    for (int i = 0; i < freeIDs.ids.count; ++i) {
        const int id = freeIDs.ids[i];
        if (id < 0 || id > kMaxALBoxID || boxAt(id))
            errorf("broad phase: free id %i in an archive is in use or out of range.", id);
        for (int j = 0; j < i; ++j)
            if (freeIDs.ids[j] == id)
                errorf("broad phase: free id %i twice in an archive.", id);
    }
    // With a table of 10 and the stack {4, 7}, the entries shift up to give {10, 4, 7}: 4 and 7
    // stay reusable and 10 becomes the fresh id.
    if (freeIDs.ids.count == 0 || freeIDs.ids[0] < table.count) {
        freeIDs.ids.add(0);
        for (int i = freeIDs.ids.count - 1; i > 0; --i)
            freeIDs.ids[i] = freeIDs.ids[i - 1];
        freeIDs.ids[0] = table.count;
    }
    // Colliders: each an overlapping node of a box this box may keep, once.
    for (int i = 0; i < table.count; ++i) {
        eALBox* a = table[i];
        if (!a)
            continue;
        for (int k = 0; k < a->colliders.count; ++k) {
            ePrimitive* p = a->colliders[k];
            eNode* n = p && p->instanceOf(&eNode::_TypeInfo) ? static_cast<eNode*>(p) : nullptr;
            eALBox* b = n ? n->alBox : nullptr;
            // A static box keeps no colliders, and other boxes keep only those of their own or a
            // lower kind. find returns the first match, so a repeated entry shows up as an index
            // other than k.
            if (!b || b == a || boxAt(b->id) != b || a->kind == ALBOX_STATIC || a->kind < b->kind ||
                (eALBox::getPair(a, b) & PAIR_OVERLAP) != PAIR_OVERLAP || a->colliders.find(p) != k)
                errorf("broad phase: box %i lists a collider it does not overlap in an archive.", i);
        }
    }
}
