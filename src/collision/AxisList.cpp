#include "collision/AxisList.h"

#include "collision/ALBox.h"
#include "collision/CollisionMgr.h"
#include "core/Archive.h"
#include "core/Logf.h"

#include <cstddef>
#include <cstring>

int eAABBCoord_sort_callCount = 0;
int eAABBCoord_swap_callCount = 0;

static_assert(sizeof(eAxisList::End) == 8);
static_assert(eAxisList::kBoxWord * sizeof(int) + sizeof(eALBox*) <= eAxisList::kRow * sizeof(int));

eALBox* eAxisList::boxOfRow(const int* row)
{
    eALBox* box;
    std::memcpy(&box, row + kBoxWord, sizeof box);
    return box;
}

namespace {

// Whether two boxes overlap on an axis, from their rows: each minimum before
// the other's maximum, or neither (a flat box may list its maximum first).
inline bool overlapOn(const int* a, const int* b, int axis)
{
    return (a[2 * axis] < b[2 * axis + 1]) == (b[2 * axis] < a[2 * axis + 1]);
}

// A minimum and a maximum of boxes a and b passed each other on an axis while
// the two overlap on the others: the pair's overlap begins or ends. Told on
// the box with the larger id, as the pair belongs to it.
void reportPassing(eALBox* a, int aId, eALBox* b, int bId, bool begins)
{
    if (aId > bId)
        a->overlapChanged(b, begins);
    else
        b->overlapChanged(a, begins);
}

// The moving endpoint (side M of box m, whose row is mine) passed an endpoint
// of the other side of box o, whose row is row, on axis A, and the two
// overlap on the other axes. The outcome on A rests on the two endpoints not
// passing: the minimum moving down now lies before the other's maximum, so
// the boxes overlap when the other's minimum lies before this maximum, and so
// on for the other three cases.
template <int A, int M>
[[gnu::noinline]] void passedOverlapping(const eAABBCoord& m, const int* mine, const eAxisList::End& o,
                                         const int* row, bool down)
{
    if (o.id == m.id)
        return;
    const bool before = M ? mine[2 * A] < row[2 * A + 1] : row[2 * A] < mine[2 * A + 1];
    reportPassing(m.box, m.id, eAxisList::boxOfRow(row), o.id, before != (down == bool(M)));
}

// Moves endpoint m (side M on axis A) to value: every endpoint passed moves
// one place towards the old one; the guards are never passed. A passing of
// the other side counts, and changes the pair's overlap when the two boxes
// overlap on the other axes: this box's places there stay as they are during
// the move, so only the passed box's row is read, and the test is kept free
// of branches until it hits.
template <int A, int M>
void move(eAABBCoord& m, eAxisList& list, float value)
{
    constexpr int B = (A + 1) % 3, C = (A + 2) % 3;
    eAxisList::End* e = list.ends.data();
    int* places = list.places->data();
    int* mine = places + eAxisList::kRow * m.id;
    const int bMin = mine[2 * B], bMax = mine[2 * B + 1], cMin = mine[2 * C], cMax = mine[2 * C + 1];
    std::size_t i = std::size_t(mine[2 * A + M]);
    int swaps = 0;
    // Whether a passing of the endpoint (side, row) changes the pair's
    // overlap; counts it when it is one.
    const auto hits = [bMin, bMax, cMin, cMax, &swaps](int side, const int* row) {
        const int other = side ^ M;
        swaps += other;
        return other & int((bMin < row[2 * B + 1]) == (row[2 * B] < bMax)) &
               int((cMin < row[2 * C + 1]) == (row[2 * C] < cMax));
    };
    // A passed endpoint moves one place towards the old one.
    const auto pass = [&](std::size_t j, std::size_t to, bool down) {
        const int side = e[j].isMax;
        int* row = places + eAxisList::kRow * e[j].id;
        if (hits(side, row)) [[unlikely]]
            passedOverlapping<A, M>(m, mine, e[j], row, down);
        row[2 * A + side] = int(to);
        e[to] = e[j];
    };
    // The box's own other endpoint (passed by a flat box's every move, and
    // by any move longer than the box) is no pair, yet the pair test takes
    // it for one and calls out only to be turned away. Where it lies on the
    // way, the scan stops there first and passes it without the test.
    const int own = mine[2 * A + (M ^ 1)];
    const auto passOwn = [&](std::size_t j, std::size_t to) {
        ++swaps;
        mine[2 * A + (M ^ 1)] = int(to);
        e[to] = e[j];
    };
    if (e[i - 1].coord > value) {
        std::size_t j = i - 1;
        const std::size_t stop = own >= 1 && std::size_t(own) < i ? std::size_t(own) : 0;
        for (; e[j].coord >= value && j > stop; --j)
            pass(j, j + 1, true);
        if (stop && j == stop && e[j].coord >= value) {
            passOwn(j, j + 1);
            for (--j; e[j].coord >= value && j > 0; --j)
                pass(j, j + 1, true);
        }
        i = j + 1;
    } else if (e[i + 1].coord <= value) {
        const std::size_t last = list.ends.size() - 1;
        const std::size_t stop = own >= 1 && std::size_t(own) > i && std::size_t(own) < last ? std::size_t(own) : last;
        std::size_t j = i + 1;
        for (; e[j].coord < value && j < stop; ++j)
            pass(j, j - 1, false);
        if (stop != last && j == stop && e[j].coord < value) {
            passOwn(j, j - 1);
            for (++j; e[j].coord < value && j < last; ++j)
                pass(j, j - 1, false);
        }
        i = j - 1;
    }
    e[i] = {value, m.id, static_cast<unsigned char>(M)};
    mine[2 * A + M] = int(i);
    eAABBCoord_swap_callCount += swaps;
}

} // namespace

unsigned char listedOverlap(const std::vector<int>& places, int a, int b)
{
    if (a < 0 || b < 0 || eAxisList::slot((a > b ? a : b) + 1, 0, 0) > places.size())
        return 0;
    const int* ra = &places[eAxisList::slot(a, 0, 0)];
    const int* rb = &places[eAxisList::slot(b, 0, 0)];
    unsigned char bits = 0;
    for (int axis = 0; axis < 3; ++axis)
        if (ra[2 * axis] >= 0 && rb[2 * axis] >= 0 && overlapOn(ra, rb, axis))
            bits = static_cast<unsigned char>(bits | (1u << (2 * (axis + 1))));
    return bits;
}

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
        using Move = void (*)(eAABBCoord&, eAxisList&, float);
        static constexpr Move moves[3][2] = {{move<0, 0>, move<0, 1>}, {move<1, 0>, move<1, 1>}, {move<2, 0>, move<2, 1>}};
        moves[axis][isMax](*this, *list, value);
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

eAxisList::eAxisList() : places(&ownPlaces)
{
    ends.push_back({-1e15f, -1, 1});
    ends.push_back({1e15f, -1, 0});
}

eAxisList::~eAxisList()
{
    for (int i = 0; i < count(); ++i)
        at(i)->list = nullptr;
}

eAABBCoord* eAxisList::at(int i) const
{
    const End& e = ends[std::size_t(i) + 1];
    eAABBEdge& edge = boxOfRow(&(*places)[slot(e.id, 0, 0)])->edges[axis];
    return e.isMax ? &edge.max : &edge.min;
}

void eAxisList::renumber(std::size_t from, std::size_t to)
{
    std::vector<int>& p = *places;
    for (std::size_t i = from; i < to; ++i)
        p[slot(ends[i].id, axis, ends[i].isMax)] = int(i);
}

void eAxisList::reserveRow(int id)
{
    if (slot(id + 1, 0, 0) > places->size())
        places->resize(slot(id + 1, 0, 0), -1);
}

void eAxisList::insert(int i, eAABBCoord* c)
{
    reserveRow(c->id);
    std::memcpy(&(*places)[slot(c->id, 0, 0) + kBoxWord], &c->box, sizeof c->box);
    ends.insert(ends.begin() + i, End{c->coord, c->id, c->isMax});
    c->list = this;
    axis = c->axis;
    renumber(std::size_t(i), ends.size() - 1);
}

void eAxisList::erase(eAABBCoord* c)
{
    const std::size_t i = std::size_t(place(c));
    ends.erase(ends.begin() + std::ptrdiff_t(i));
    (*places)[slot(c->id, axis, c->isMax)] = -1;
    c->list = nullptr;
    renumber(i, ends.size() - 1);
}

void eAxisList::add(eAABBEdge* edge, eCollisionMgr&)
{
    const eAABBCoord& lo = edge->min;
    reserveRow(lo.id);
    const std::vector<int>& p = *places;
    const int* mine = &p[slot(lo.id, 0, 0)];
    const int a = lo.axis, b = a == 2 ? 0 : a + 1, c = a == 0 ? 2 : a - 1;
    // The pair's overlap on this axis flips at every endpoint of the other
    // box the new minimum goes past and at every minimum between the new
    // minimum and the new maximum: on at the first of them, off at the
    // second. That changes the pair's overlap where the new box already
    // overlaps the other on the other axes (only on the last axis added:
    // before it the new box is not listed on every other axis).
    const auto step = [&](const End& o, bool on) {
        ++eAABBCoord_swap_callCount;
        const int* row = &p[slot(o.id, 0, 0)];
        if (mine[2 * b] >= 0 && mine[2 * c] >= 0 && overlapOn(mine, row, b) && overlapOn(mine, row, c))
            reportPassing(lo.box, lo.id, boxOfRow(row), o.id, on);
    };
    const std::size_t last = ends.size() - 1;
    std::size_t q = 1;
    // The other endpoint of the box was gone past already when it lies
    // before (a maximum only when it lies before the new minimum).
    for (; q < last && ends[q].coord <= lo.coord; ++q)
        step(ends[q], !(p[slot(ends[q].id, a, !ends[q].isMax)] < int(q)));
    const std::size_t at = q;
    for (; q < last && ends[q].coord <= edge->max.coord; ++q)
        if (!ends[q].isMax)
            step(ends[q], !(p[slot(ends[q].id, a, 1)] < int(at)));
    // The minimum goes before the first endpoint past it, the maximum before
    // the first one past it, which the minimum has moved up one.
    insert(int(at), &edge->min);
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
