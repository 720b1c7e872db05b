#include "collision/AxisList.h"

#include "collision/ALBox.h"
#include "collision/CollisionMgr.h"
#include "core/Archive.h"
#include "core/Logf.h"

#include <cstddef>

int eAABBCoord_sort_callCount = 0;
int eAABBCoord_swap_callCount = 0;

namespace {

// The pair bookkeeping of a moving endpoint of box (id) passing another
// box's endpoint on one axis.
inline void crossed(short id, eALBox* box, const eAxisList::End& passed, int axis)
{
    if (id == passed.id || !box || !passed.box)
        return;
    if (id > passed.id)
        box->toggle(passed.box, passed.id, char(axis));
    else
        passed.box->toggle(box, id, char(axis));
}

} // namespace

void eAABBCoord::unlink()
{
    if (list)
        list->erase(this);
}

void eAABBCoord::sort(float value, eCollisionMgr&)
{
    if (value == coord)
        return;
    ++eAABBCoord_sort_callCount;
    if (list) {
        std::vector<eAxisList::End>& e = list->ends;
        int* places = list->places.data();
        std::size_t i = std::size_t(list->place(this));
        // Counted here and added once: the global stays out of the loop.
        int swaps = 0;
        // Every endpoint passed moves one place towards the old one; the
        // guards are never passed.
        if (e[i - 1].coord > value) {
            std::size_t j = i - 1;
            for (; j > 0 && e[j].coord >= value; --j) {
                if (e[j].isMax != isMax) {
                    ++swaps;
                    crossed(id, box, e[j], axis);
                }
                e[j + 1] = e[j];
                places[2 * e[j].id + e[j].isMax] = int(j + 1);
            }
            i = j + 1;
        } else if (e[i + 1].coord <= value) {
            const std::size_t last = e.size() - 1;
            std::size_t j = i + 1;
            for (; j < last && e[j].coord < value; ++j) {
                if (e[j].isMax != isMax) {
                    ++swaps;
                    crossed(id, box, e[j], axis);
                }
                e[j - 1] = e[j];
                places[2 * e[j].id + e[j].isMax] = int(j - 1);
            }
            i = j - 1;
        }
        e[i] = {value, id, isMax, box};
        places[2 * id + isMax] = int(i);
        eAABBCoord_swap_callCount += swaps;
    }
    coord = value;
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

void eAABBEdge::prefetch() const
{
    if (const eAxisList* l = min.list) {
        __builtin_prefetch(&l->ends[std::size_t(l->place(&min))]);
        __builtin_prefetch(&l->ends[std::size_t(l->place(&max))]);
    }
}

void eAABBEdge::removeFromAxisList()
{
    min.unlink();
    max.unlink();
}

void eAABBEdge::quickAttachToAxisList(eAABBEdge* other)
{
    eAxisList& list = *other->min.list;
    list.insert(list.place(&other->min), &min);
    list.insert(list.place(&other->max) + 1, &max);
}

eAxisList::eAxisList()
{
    ends.push_back({-1e15f, -1, 1, nullptr});
    ends.push_back({1e15f, -1, 0, nullptr});
}

eAxisList::~eAxisList()
{
    for (int i = 0; i < count(); ++i)
        at(i)->list = nullptr;
}

eAABBCoord* eAxisList::at(int i) const
{
    const End& e = ends[std::size_t(i) + 1];
    eAABBEdge& edge = e.box->edges[axis];
    return e.isMax ? &edge.max : &edge.min;
}

void eAxisList::renumber(std::size_t from, std::size_t to)
{
    for (std::size_t i = from; i < to; ++i)
        places[std::size_t(2 * ends[i].id + ends[i].isMax)] = int(i);
}

void eAxisList::insert(int i, eAABBCoord* c)
{
    if (std::size_t(2 * c->id + 2) > places.size())
        places.resize(std::size_t(2 * c->id + 2), -1);
    ends.insert(ends.begin() + i, End{c->coord, c->id, c->isMax, c->box});
    c->list = this;
    axis = c->axis;
    renumber(std::size_t(i), ends.size() - 1);
}

void eAxisList::erase(eAABBCoord* c)
{
    const std::size_t i = std::size_t(place(c));
    ends.erase(ends.begin() + std::ptrdiff_t(i));
    places[std::size_t(2 * c->id + c->isMax)] = -1;
    c->list = nullptr;
    renumber(i, ends.size() - 1);
}

void eAxisList::add(eAABBEdge* edge, eCollisionMgr&)
{
    const std::size_t last = ends.size() - 1;
    std::size_t p = 1;
    const eAABBCoord& lo = edge->min;
    for (; p < last && ends[p].coord <= lo.coord; ++p) {
        ++eAABBCoord_swap_callCount;
        crossed(lo.id, lo.box, ends[p], lo.axis);
    }
    std::size_t q = p;
    for (; q < last && ends[q].coord <= edge->max.coord; ++q)
        if (!ends[q].isMax) {
            ++eAABBCoord_swap_callCount;
            crossed(lo.id, lo.box, ends[q], lo.axis);
        }
    // The minimum goes before the first endpoint past it, the maximum before
    // the first one past it, which the minimum has moved up one.
    insert(int(p), &edge->min);
    insert(int(q) + 1, &edge->max);
}

// Link codes: -1 head guard, 1 tail guard, n + 2 maximum and -(n + 2)
// minimum of box n.
static int linkCode(int id, unsigned char isMax)
{
    return isMax ? id + 2 : -(id + 2);
}

int eAxisList::prevCode(const eAABBCoord* c) const
{
    const std::size_t i = std::size_t(place(c)) - 1;
    return i == 0 ? -1 : linkCode(ends[i].id, ends[i].isMax);
}

int eAxisList::nextCode(const eAABBCoord* c) const
{
    const std::size_t i = std::size_t(place(c)) + 1;
    return i == ends.size() - 1 ? 1 : linkCode(ends[i].id, ends[i].isMax);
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
        c.unlink();
    } else {
        int p = c.list ? c.list->prevCode(&c) : 0, n = c.list ? c.list->nextCode(&c) : 0;
        ar.swap4(&p);
        ar.swap4(&n);
    }
    return ar;
}

eArchive& operator<<(eArchive& ar, eAABBEdge& e)
{
    return ar << e.min << e.max;
}
