#include "collision/AxisList.h"

#include "collision/ALBox.h"
#include "collision/CollisionMgr.h"
#include "core/Archive.h"
#include "core/Logf.h"
#include "scene/Node.h"

#include <iostream>

int eAABBCoord_sort_callCount = 0;
int eAABBCoord_swap_callCount = 0;

namespace {

// The pair bookkeeping of two endpoints passing each other on one axis.
void crossed(const eAABBCoord* a, const eAABBCoord* b, int axis, eCollisionMgr& mgr)
{
    if (a->id == b->id)
        return;
    eALBox* boxA = mgr.boxAt(a->id);
    eALBox* boxB = mgr.boxAt(b->id);
    if (!boxA || !boxB)
        return;
    if (boxA->id > boxB->id)
        boxA->toggle(boxB, char(axis));
    else
        boxB->toggle(boxA, char(axis));
}

const char* ownerName(short id)
{
    eCollisionMgr* mgr = currentCollisionMgr();
    eALBox* box = mgr ? mgr->boxAt(id) : nullptr;
    return box && box->node ? *box->node->name : "?";
}

} // namespace

void eAABBCoord::unlink()
{
    if (prev)
        prev->next = next;
    if (next)
        next->prev = prev;
    prev = next = nullptr;
}

void eAABBCoord::linkAfter(eAABBCoord* at)
{
    prev = at;
    next = at->next;
    if (next)
        next->prev = this;
    at->next = this;
}

void eAABBCoord::linkBefore(eAABBCoord* at)
{
    next = at;
    prev = at->prev;
    if (prev)
        prev->next = this;
    at->prev = this;
}

void eAABBCoord::sort(float value, eCollisionMgr& mgr)
{
    if (value == coord)
        return;
    ++eAABBCoord_sort_callCount;
    if (prev && prev->coord > value) {
        eAABBCoord* p = prev;
        // The head guard (no previous endpoint) is never passed.
        while (p->prev && p->coord >= value) {
            if (p->isMax != isMax) {
                ++eAABBCoord_swap_callCount;
                crossed(this, p, axis, mgr);
            }
            p = p->prev;
        }
        unlink();
        linkAfter(p);
    } else if (next && next->coord <= value) {
        eAABBCoord* n = next;
        while (n->next && n->coord < value) {
            if (n->isMax != isMax) {
                ++eAABBCoord_swap_callCount;
                crossed(this, n, axis, mgr);
            }
            n = n->next;
        }
        unlink();
        linkBefore(n);
    }
    coord = value;
}

void eAABBCoord::swap(eAABBCoord* other, eCollisionMgr& mgr)
{
    ++eAABBCoord_swap_callCount;
    crossed(this, other, axis, mgr);
}

void eAABBEdge::setMin(float value, int a)
{
    min.coord = value;
    min.isMax = 0;
    min.axis = static_cast<unsigned char>(a);
}

void eAABBEdge::setMax(float value, int a)
{
    max.coord = value;
    max.isMax = 1;
    max.axis = static_cast<unsigned char>(a);
}

void eAABBEdge::sort(float lo, float hi, eCollisionMgr& mgr)
{
    min.sort(lo, mgr);
    max.sort(hi, mgr);
}

void eAABBEdge::removeFromAxisList()
{
    min.unlink();
    max.unlink();
}

void eAABBEdge::quickAttachToAxisList(eAABBEdge* other)
{
    min.linkBefore(&other->min);
    max.linkAfter(&other->max);
}

eAxisList::eAxisList() : head(new eAABBCoord), tail(new eAABBCoord)
{
    head->coord = -1e15f;
    head->isMax = 1;
    tail->coord = 1e15f;
    tail->isMax = 0;
    head->next = tail;
    tail->prev = head;
}

eAxisList::~eAxisList()
{
    for (eAABBCoord* c = head->next; c; c = c->next) {
        if (c->next && c->next->prev != c) {
            std::clog << '\n';
            errorf("%s: cycle in axis list: %s / %s", "removeGuards", ownerName(c->id), ownerName(c->next->id));
        }
    }
    delete head;
    delete tail;
}

void eAxisList::add(eAABBEdge* edge, eCollisionMgr& mgr)
{
    eAABBCoord* p = head->next;
    while (p->next && p->coord <= edge->min.coord) {
        p->swap(&edge->min, mgr);
        p = p->next;
    }
    edge->min.linkBefore(p);
    while (p->next && p->coord <= edge->max.coord) {
        if (!p->isMax)
            p->swap(&edge->max, mgr);
        p = p->next;
    }
    edge->max.linkBefore(p);
}

// Link codes: -1 head guard, 1 tail guard, n + 2 maximum and -(n + 2)
// minimum of box n, 0 no link.
static int linkCode(const eAABBCoord* c)
{
    if (!c)
        return 0;
    if (c->id < 0)
        return c->isMax ? -1 : 1;
    return c->isMax ? c->id + 2 : -(c->id + 2);
}

eArchive& operator<<(eArchive& ar, eAABBCoord& c)
{
    ar.swap4(&c.coord);
    if (ar.version() >= 129) {
        ar.swap2(&c.id);
        ar.swap1(&c.isMax);
        ar.swap1(&c.axis);
    } else {
        eALBox* owner = ar.isLoading() ? nullptr : currentCollisionMgr() ? currentCollisionMgr()->boxAt(c.id) : nullptr;
        ar.serializeObject(owner);
        if (ar.isLoading())
            c.id = owner ? static_cast<short>(owner->id) : -1;
        ar.swap1(&c.isMax);
        ar.swap1(&c.axis);
    }
    if (ar.isLoading()) {
        if (c.isMax > 1 || c.axis > 2)
            errorf("%s: broken axis-list endpoint (flag %u, axis %u).", ar.name(), unsigned(c.isMax),
                   unsigned(c.axis));
        ar.swap4(&c.prevCode);
        ar.swap4(&c.nextCode);
        c.prev = c.next = nullptr;
    } else {
        int p = linkCode(c.prev), n = linkCode(c.next);
        ar.swap4(&p);
        ar.swap4(&n);
    }
    return ar;
}

eArchive& operator<<(eArchive& ar, eAABBEdge& e)
{
    return ar << e.min << e.max;
}

namespace {

eAABBCoord* resolve(int code, int axis, eArray<eALBox*>& table, eAABBCoord* head, eAABBCoord* tail)
{
    if (code == -1)
        return head;
    if (code == 1)
        return tail;
    const int index = code >= 2 ? code - 2 : -code - 2;
    if (code == 0 || index < 0 || index >= table.count || !table[index])
        errorf("axis list: broken endpoint link %i in an archive.", code);
    eALBox* box = table[index];
    return code >= 2 ? &box->edges[axis].max : &box->edges[axis].min;
}

} // namespace

void eAABBCoord::postLoadFixup(eArray<eALBox*>& table, eAABBCoord* head, eAABBCoord* tail)
{
    prev = resolve(prevCode, axis, table, head, tail);
    next = resolve(nextCode, axis, table, head, tail);
    if (prev == head)
        head->next = this;
    if (next == tail)
        tail->prev = this;
    prevCode = nextCode = 0;
}
