/*
 * Keeps a grid of walk cells over a box of the level and answers queries on it: which cell a point
 * is in, whether it can be entered, how walls and neighbours push, whether a straight line is
 * clear. World points become cells through getMapPos, and getCell checks the indices. Navigation
 * points stand first among the children, and naviPointCount must match them, so loading, attaching
 * and detaching all maintain it. Obstacles are spheres in a list of their own, apart from the
 * cells, and last until restart.
 */
#include "ai/enemyMap.h"

#include "ai/naviPoint.h"
#include "core/Archive.h"
#include "core/Logf.h"
#include "core/debugKeys.h"
#include "render/DrawContext.h"
#include "render/gcn/gl.h"
#include "script/Actor.h"

#include <cmath>
#include <cstdio>
#include <utility>

E_REGISTER_CLASS(eNPCMap, 0xa10000ff, eGroup, &eGroup::handler)

namespace {

// The nearest a point may come to a face of the box in the bound force, and
// the smallest divisor the obstacle and separation pushes take before the
// 0.1 substitute: on a face, on a sphere or at exactly 128 units the rules
// would divide by zero.
constexpr float kEpsilon = 0.001f;

bool isNaviPoint(const eNode* node)
{
    return node && node->instanceOf(&eNaviPoint::_TypeInfo);
}

bool isActorNode(const eNode* node)
{
    return node && node->instanceOf(&Actor::_TypeInfo);
}

// Keeps a face distance at least kEpsilon away from zero; a zero distance
// takes the sign that points into the box.
float faceDistance(float d, float inward)
{
    // With inward 1 both 0.0004 and -0.0004 become 0.001, so a point a hair outside the face is
    // still pushed in.
    return std::fabs(d) < kEpsilon ? inward * kEpsilon : d;
}

float pushDivisor(float q)
{
    // A point inside a sphere gives a negative q and takes 0.1 too, so it is pushed outward and
    // hard: 10 units off the centre gives 10 / 0.1 = 100.
    return q < kEpsilon ? 0.1f : q;
}

} // namespace

// Converts a height to the cell's 16-bit range, cutting the fraction toward zero (-7.9 becomes
// -7). Not-a-number is tested first because it would pass both range comparisons and reach a cast
// with no defined result.
int16_t eNPCMap_clampHeight(float units)
{
    if (std::isnan(units)) {
        warningf("walk map floor height is not a number; 0 is used");
        return 0;
    }
    if (units > 32767.0f || units < -32767.0f) {
        const int16_t clamped = units > 0 ? 32767 : -32767;
        warningf("walk map floor height %.0f is beyond the cell's range; %i is used", double(units), clamped);
        return clamped;
    }
    return int16_t(units);
}

eNPCMap::eNPCMap()
{
    // One cell, so that the grid is not empty before a load sizes it.
    cells.resize(1);
    flags |= NODE_PASS1;
}

eNPCMap::~eNPCMap() = default;

const char* eNPCMap::nameForMessages() const
{
    return *getName();
}

void eNPCMap::serialize(eArchive& ar)
{
    // The children come with the group's part, so they must be loaded before the own fields check
    // the navigation points against them.
    eGroup::serialize(ar);
    serializeOwnFields(ar);
}

// Reads or writes the map's own fields by the same calls, so their order is the record's layout.
// While loading, each size is checked before it is used to allocate or divide.
void eNPCMap::serializeOwnFields(eArchive& ar)
{
    const bool loading = ar.isLoading();
    ar.swap4(&width);
    ar.swap4(&height);
    if (loading && (width < 1 || width > kMaxSide || height < 1 || height > kMaxSide))
        errorf("%s: walk map \"%s\" has a %i x %i grid; each side must be 1 to %i.", ar.name(), nameForMessages(),
               width, height, kMaxSide);
    ar << box.min << box.max;
    ar.swap4(&cellSize);
    // Written as a negated test so that a cell size that is not a number is refused as well.
    if (loading && !(cellSize > 0.0f && std::isfinite(cellSize)))
        errorf("%s: walk map \"%s\" has a cell size of %g; it must be above 0.", ar.name(), nameForMessages(),
               double(cellSize));
    ar.swap4(&cellShape[0]);
    ar.swap4(&cellShape[1]);

    unsigned count = unsigned(intList.size());
    ar.swap4(&count);
    if (loading)
        intList.assign(ar.checkCount(count, 4), 0);
    for (int& v : intList)
        ar.swap4(&v);

    // The box is written twice; on load the second copy is the one kept.
    ar << box.min << box.max;

    if (loading) {
        // The grid is sized from the checked sides, not from a count in the record. Each cell
        // takes 4 bytes: one for bits, one spare, two for the height.
        cells.assign(size_t(width) * size_t(height), eNPCMapCell());
        ar.checkCount(unsigned(cells.size()), 4);
    }
    for (eNPCMapCell& c : cells) {
        ar.swap1(&c.bits);
        ar.swap1(&c.spare);
        ar.swap2(&c.floorHeight);
    }

    if (ar.version() >= 67)
        groupManager.serializeFor(ar, nameForMessages());
    else if (loading)
        groupManager.actors.clear();

    if (ar.version() >= 73) {
        ar.swap4(&naviPointCount);
        if (loading) {
            if (naviPointCount < 0 || naviPointCount > children.count)
                errorf("%s: walk map \"%s\" counts %i navigation points among %i children.", ar.name(),
                       nameForMessages(), naviPointCount, children.count);
            for (int i = 0; i < naviPointCount; ++i)
                if (!isNaviPoint(children[i]))
                    errorf("%s: walk map \"%s\": child %i (\"%s\") is counted as a navigation point but is not one.",
                           ar.name(), nameForMessages(), i, *children[i]->getName());
        }
    } else if (loading) {
        // Older records do not count them: bring the points to the front,
        // one exchange per child, then count.
        for (int pass = 0; pass < children.count; ++pass) {
            // Finds the first child that is not a point, then the first point behind it, and
            // exchanges them. With points P and Q, the list A P B Q becomes P A B Q, then P Q B A:
            // the points keep their order, the others may not.
            int other = 0;
            while (other < children.count && isNaviPoint(children[other]))
                ++other;
            int point = other + 1;
            while (point < children.count && !isNaviPoint(children[point]))
                ++point;
            // No point stands behind another kind of child any more, so the list is in order.
            if (point >= children.count)
                break;
            std::swap(children.data[other], children.data[point]);
        }
        naviPointCount = 0;
        for (int i = 0; i < children.count; ++i)
            if (isNaviPoint(children[i]))
                ++naviPointCount;
    }

    if (ar.version() >= 75) {
        ar << mapStartPoint;
    } else if (loading) {
        mapStartPoint = ePoint3(0, 0, 0);
    }
    if (ar.version() >= 93)
        ar.swap1(&generated);
    else if (loading)
        generated = false;
}

void eNPCMap::update(eAnimate* anim, float dt, float t, const eSRP* parentWorld, bool parentMoved)
{
    eGroup::update(anim, dt, t, parentWorld, parentMoved);
}

void eNPCMap::innerDraw(eDrawContext* dc)
{
    eGroup::innerDraw(dc);
    if (!eisKeyToggled(63))
        return;
    dc->beginAmbient();
    constexpr int kQuads = 0x80;
    glBegin(kQuads);
    // Each quad joins the centres of four neighbouring cells, so the last column and row start
    // none.
    for (int iy = 0; iy < height - 1; ++iy) {
        for (int ix = 0; ix < width - 1; ++ix) {
            const eNPCMapCell& c = getCell(ix, iy);
            // A quad is left out only when all four of its corners are unreached.
            if (c.kind() == eNPCMapCell::kUnreached && getCell(ix + 1, iy).kind() == eNPCMapCell::kUnreached &&
                getCell(ix, iy + 1).kind() == eNPCMapCell::kUnreached &&
                getCell(ix + 1, iy + 1).kind() == eNPCMapCell::kUnreached)
                continue;
            // A value of 0 draws mid grey and 15 draws black; every other quad is a little darker,
            // so that single cells can be told apart.
            float grey = 0.5f - float(c.value()) / 30.0f;
            if ((ix + iy) & 1)
                grey *= 0.95f;
            // Cells without ground get full red and cells from data full green.
            glColor3f(c.kind() == eNPCMapCell::kNoGround ? 1.0f : grey,
                      c.kind() == eNPCMapCell::kFromData ? 1.0f : grey, grey);
            for (const auto& [dx, dy] : {std::pair{0, 0}, std::pair{1, 0}, std::pair{1, 1}, std::pair{0, 1}}) {
                const ePoint3 w = getWorldPos(ix + dx, iy + dy);
                // Lifted 8 units so that the floor does not hide the grid.
                glVertex3f(w.x, w.y, w.z + 8.0f);
            }
        }
    }
    glEnd();
}

void eNPCMap::restart(eAnimate* anim)
{
    eGroup::restart(anim);
    // Cleared after the group's restart, so an obstacle added in the course of that call is
    // dropped too.
    obstacles.clear();
    obstacles.shrink_to_fit();
}

// Keeps the navigation points at the front: a point goes in at index 0, an actor at the index
// asked for, and other nodes get -1 whatever the caller asked.
void eNPCMap::attachChild(eNode* child, int index)
{
    if (isNaviPoint(child)) {
        // A point already here stays where it is and is not counted again.
        const bool counted = child->getParent() == this;
        eGroup::attachChild(child, 0);
        // Counted only if the group really took the child.
        if (!counted && child->getParent() == this)
            ++naviPointCount;
    } else if (isActorNode(child)) {
        eGroup::attachChild(child, index);
    } else {
        eGroup::attachChild(child, -1);
    }
}

void eNPCMap::detachChild(eNode* child)
{
    // The count is lowered before the group detaches the child, while its parent can still be
    // compared with this map.
    if (isNaviPoint(child) && child->getParent() == this)
        --naviPointCount;
    eGroup::detachChild(child);
}

// ---- grid access

eNPCMapCell& eNPCMap::getCell(int ix, int iy)
{
    if (!isCellOnGrid(ix, iy))
        errorf("walk map \"%s\": cell (%i, %i) is outside its %i x %i grid.", nameForMessages(), ix, iy, width,
               height);
    // Cells lie row by row: on a map 10 wide, cell (3, 2) is element 23.
    return cells[size_t(ix) + size_t(width) * size_t(iy)];
}

const eNPCMapCell& eNPCMap::getCell(int ix, int iy) const
{
    return const_cast<eNPCMap*>(this)->getCell(ix, iy);
}

// Tests x and y only in effect: z is replaced by a height just above the box's bottom, so a point
// far above or below the map still counts as on it. Points on the faces are included.
bool eNPCMap::isPointOnMap(ePoint3 p) const
{
    p.z = box.min.z + 1.0f;
    return box.min.x <= p.x && p.x <= box.max.x && box.min.y <= p.y && p.y <= box.max.y && box.min.z <= p.z &&
           p.z <= box.max.z;
}

// Finds the cell under a world point. With box.min.x 100 and cells of 32, x = 180 gives 2.5 and so
// column 2. When the point is off the map the result is false and ix and iy are left unset.
bool eNPCMap::getMapPos(int& ix, int& iy, ePoint3 p) const
{
    if (!isPointOnMap(p))
        return false;
    // A point on a far face, or in a box wider than the grid, lies in the
    // last column or row: the grid has no cell beyond (nor for the NaN of an
    // infinite box).
    const float fx = (p.x - box.min.x) / cellSize;
    const float fy = (p.y - box.min.y) / cellSize;
    ix = fx < float(width) ? int(fx) : width - 1;
    iy = fy < float(height) ? int(fy) : height - 1;
    return true;
}

// Null when the point is off the map, so callers must test the result.
eNPCMapCell* eNPCMap::getCell(ePoint3 p)
{
    int ix, iy;
    if (!getMapPos(ix, iy, p))
        return nullptr;
    return &getCell(ix, iy);
}

bool eNPCMap::canEnter(ePoint3 p) const
{
    int ix, iy;
    return getMapPos(ix, iy, p) && getCell(ix, iy).passable();
}

ePoint3 eNPCMap::getWorldPos(int ix, int iy) const
{
    const eNPCMapCell& c = getCell(ix, iy);
    // Gives the cell's centre: column 2 with cells of 32 and box.min.x 100 lies at 64 + 16 + 100 =
    // 180. Heights are stored in steps of two units from middleZ(), so a stored 50 means 100 units
    // above it.
    return ePoint3(float(ix) * cellSize + 0.5f * cellSize + box.min.x,
                   float(iy) * cellSize + 0.5f * cellSize + box.min.y,
                   float(2 * c.floorHeight) + middleZ());
}

// ---- children and navigation points

eNaviPoint* eNPCMap::getNaviPoint(int i) const
{
    // An index among the points is also an index among the children, because the points come
    // first.
    if (i < 0 || i >= naviPointCount || i >= children.count)
        errorf("walk map \"%s\": navigation point %i asked for, but it has %i.", nameForMessages(), i,
               naviPointCount);
    eNode* child = children[i];
    if (!isNaviPoint(child))
        errorf("walk map \"%s\": child %i (\"%s\") is not a navigation point.", nameForMessages(), i,
               *child->getName());
    return static_cast<eNaviPoint*>(child);
}

// The first point of that name wins; null when there is none.
eNaviPoint* eNPCMap::getNaviPoint(const eString& pointName) const
{
    for (int i = 0; i < naviPointCount && i < children.count; ++i) {
        eNode* child = children[i];
        if (isNaviPoint(child) && child->getName() == pointName)
            return static_cast<eNaviPoint*>(child);
    }
    return nullptr;
}

// Returns the first matching child in list order, which need not be the nearest. Range is measured
// flat and height apart, and both limits are exclusive. Local positions are compared, so self must
// be placed in the same frame as the map's children.
Actor* eNPCMap::isActorInRange(Actor* self, eString kind, float range, float maxHeight, bool onlyVisible)
{
    if (!self)
        return nullptr;
    const ePoint3& me = self->getLocalSRP().position;
    for (int i = 0; i < children.count; ++i) {
        eNode* child = children[i];
        if (onlyVisible && !(child->flags & NODE_VISIBLE))
            continue;
        if (!isActorNode(child) || child == self)
            continue;
        Actor* a = static_cast<Actor*>(child);
        const ePoint3& it = a->getLocalSRP().position;
        const float dx = it.x - me.x, dy = it.y - me.y;
        if (!(std::sqrt(dx * dx + dy * dy) < range))
            continue;
        if (!(std::fabs(it.z - me.z) < maxHeight))
            continue;
        if (a->isKindOf(*kind))
            return a;
    }
    return nullptr;
}

// ---- obstacles

void eNPCMap::addObstacle(ePoint4 q)
{
    // x, y and z are the sphere's centre, w its radius.
    obstacles.push_back(q);
}

// An obstacle has no handle and is found by its centre, so the caller must pass the place it was
// added at, to within one unit. Only the first match goes: one added twice has to be removed
// twice. No match is an error.
void eNPCMap::removeObstacle(ePoint3 p)
{
    for (size_t i = 0; i < obstacles.size(); ++i) {
        const ePoint4& o = obstacles[i];
        const float dx = p.x - o.x, dy = p.y - o.y, dz = p.z - o.z;
        if (std::sqrt(dx * dx + dy * dy + dz * dz) < 1.0f) {
            obstacles.erase(obstacles.begin() + ptrdiff_t(i));
            return;
        }
    }
    errorf("Cannot remove obstacle !!");
}

bool eNPCMap::checkObstacleCollision(ePoint3 p) const
{
    for (const ePoint4& o : obstacles) {
        const float dx = p.x - o.x, dy = p.y - o.y, dz = p.z - o.z;
        // A point exactly on the sphere counts as a hit.
        if (std::sqrt(dx * dx + dy * dy + dz * dz) <= o.w)
            return true;
    }
    return false;
}

// ---- grid maintenance

void eNPCMap::reset()
{
    // Takes back the flood's mark and height only; the cost is not set here.
    for (eNPCMapCell& c : cells) {
        c.setVisited(false);
        c.floorHeight = eNPCMapCell::kResetHeight;
    }
}

// Gives each passable cell the mean value of itself and its neighbours, which spreads a wall's
// cost into the open cells beside it. The results go to a second grid, as averaging in place would
// feed smoothed cells into the next ones.
void eNPCMap::smooth()
{
    std::vector<eNPCMapCell> out(cells.size());
    for (int iy = 0; iy < height; ++iy) {
        for (int ix = 0; ix < width; ++ix) {
            int n = 0, s = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (isCellOnGrid(ix + dx, iy + dy)) {
                        // Only neighbours on the grid count, so a corner divides by 4 and an inner
                        // cell by 9.
                        ++n;
                        s += getCell(ix + dx, iy + dy).value();
                    }
            const eNPCMapCell& old = getCell(ix, iy);
            eNPCMapCell& c = out[size_t(ix) + size_t(width) * size_t(iy)];
            c.bits = old.bits;
            c.floorHeight = old.floorHeight;
            // Impassable cells keep their value but do enter their neighbours' means. Three
            // neighbours of 15 among zeros give 45 / 9 = 5; the division drops the fraction.
            if (old.passable())
                c.setCost(s / n);
        }
    }
    cells = std::move(out);
}

// Shrinks the grid to the visited cells and a margin, and the box with it, so that the kept cells
// stay at their places in the world.
void eNPCMap::crop()
{
    // The limits start crossed, so they stay crossed when no cell was visited.
    int minX = width, minY = height, maxX = 0, maxY = 0;
    for (int iy = 0; iy < height; ++iy)
        for (int ix = 0; ix < width; ++ix)
            if (getCell(ix, iy).visited()) {
                minX = std::min(minX, ix);
                maxX = std::max(maxX, ix);
                minY = std::min(minY, iy);
                maxY = std::max(maxY, iy);
            }
    // Nothing visited: there is no flood to shrink to.
    if (minX > maxX || minY > maxY)
        return;
    // The first step makes maxX and maxY exclusive, the second adds a margin. Visited columns 5 to
    // 9 on a map 20 wide give minX 3 and maxX 11: columns 3 to 10 are kept.
    for (int k = 0; k < 2; ++k) {
        if (maxX < width)
            ++maxX;
        if (maxY < height)
            ++maxY;
        if (minX > 0)
            --minX;
        if (minY > 0)
            --minY;
    }
    // Walls where the kept area meets the grid's edges: the far ones stand
    // three cells in from the edge, as the levels were tuned with.
    for (int iy = minY; iy < maxY; ++iy) {
        if (minX == 0)
            getCell(0, iy).setCost(eNPCMapCell::kWall);
        if (maxX == width && width > 4)
            getCell(width - 3, iy).setCost(eNPCMapCell::kWall);
    }
    for (int ix = minX; ix < maxX; ++ix) {
        if (minY == 0)
            getCell(ix, 0).setCost(eNPCMapCell::kWall);
        if (maxY == height && height > 4)
            getCell(ix, height - 3).setCost(eNPCMapCell::kWall);
    }
    // The box and the copy below still need the old width and height, since getCell uses them for
    // its index; the new sizes may be set only after both.
    box.min.x += float(minX) * cellSize;
    box.min.y += float(minY) * cellSize;
    box.max.x -= float(width - maxX) * cellSize;
    box.max.y -= float(height - maxY) * cellSize;

    const int w = maxX - minX, h = maxY - minY;
    std::vector<eNPCMapCell> out(size_t(w) * size_t(h));
    for (int iy = 0; iy < h; ++iy)
        for (int ix = 0; ix < w; ++ix) {
            const eNPCMapCell& old = getCell(ix + minX, iy + minY);
            eNPCMapCell& c = out[size_t(ix) + size_t(w) * size_t(iy)];
            c.bits = old.bits;
            c.floorHeight = old.floorHeight;
        }
    width = w;
    height = h;
    cells = std::move(out);
}

// ---- steering and tracing

ePoint3 eNPCMap::getForceFieldVector(ePoint3 p, int radius, bool withObstacles) const
{
    // Sums a push away from each costly cell within radius, and from the obstacles if wanted. Off
    // the map the force is zero.
    int ix, iy;
    if (!getMapPos(ix, iy, p)) {
        std::printf(" getFF() -> character outside map !!!\n");
        std::fflush(stdout);
        return ePoint3(0, 0, 0);
    }
    const float cx = float(ix) * cellSize + 0.5f * cellSize + box.min.x;
    const float cy = float(iy) * cellSize + 0.5f * cellSize + box.min.y;
    ePoint3 f(0, 0, 0);
    for (int dx = -radius; dx <= radius; ++dx) {
        for (int dy = -radius; dy <= radius; ++dy) {
            const int jx = ix + dx, jy = iy + dy;
            if (!isCellOnGrid(jx, jy))
                continue;
            const int v = getCell(jx, jy).value();
            if (v == 0)
                continue;
            const float jcx = float(jx) * cellSize + 0.5f * cellSize + box.min.x;
            const float jcy = float(jy) * cellSize + 0.5f * cellSize + box.min.y;
            float d2 = (p.x - jcx) * (p.x - jcx) + (p.y - jcy) * (p.y - jcy);
            if (d2 < 0.1f)
                d2 = 0.1f;
            // The direction runs between cell centres while the strength uses the true distance,
            // so the point's own cell adds nothing. A value of 15 one cell of 32 to the right of a
            // centred point gives -32 / 1024 = -0.03.
            f.x += (cx - jcx) / d2 * float(v) / 15.0f;
            f.y += (cy - jcy) / d2 * float(v) / 15.0f;
        }
    }
    if (withObstacles) {
        for (const ePoint4& o : obstacles) {
            const float dx = p.x - o.x, dy = p.y - o.y, dz = p.z - o.z;
            // The divisor is the squared distance less the squared radius, so the push soars near
            // the surface: radius 10 at distance 20 gives 20 / 300 = 0.07.
            const float q = pushDivisor(dx * dx + dy * dy + dz * dz - o.w * o.w);
            f.x += dx / q;
            f.y += dy / q;
            f.z += dz / q;
        }
    }
    return f;
}

ePoint3 eNPCMap::getBoundForceVector(ePoint3 p) const
{
    // On each axis the two faces push against each other and cancel at the middle. In a box from 0
    // to 100, x = 10 gives 1/10 - 1/90 = 0.09, away from the nearer face. The point should be
    // inside: well beyond a face the sign turns outward.
    return ePoint3(1.0f / faceDistance(p.x - box.min.x, 1.0f) + 1.0f / faceDistance(p.x - box.max.x, -1.0f),
                   1.0f / faceDistance(p.y - box.min.y, 1.0f) + 1.0f / faceDistance(p.y - box.max.y, -1.0f),
                   1.0f / faceDistance(p.z - box.min.z, 1.0f) + 1.0f / faceDistance(p.z - box.max.z, -1.0f));
}

// Pushes self away from the other visible actors on the map; the one passed as other, which may be
// null, exerts no push.
ePoint3 eNPCMap::getSeparationVector(Actor* self, Actor* other, float scale) const
{
    ePoint3 s(0, 0, 0);
    if (!self)
        return s;
    const ePoint3& me = self->getLocalSRP().position;
    for (int i = 0; i < children.count; ++i) {
        eNode* child = children[i];
        if (!isActorNode(child) || !(child->flags & NODE_VISIBLE) || child == self || child == other)
            continue;
        const ePoint3& it = static_cast<Actor*>(child)->getLocalSRP().position;
        const float dx = me.x - it.x, dy = me.y - it.y, dz = me.z - it.z;
        // 16384 is 128 squared. A fellow 256 units away pushes by 256 / 49152 = 0.005, one at 130
        // by 130 / 516 = 0.25, and one at 100 takes the 0.1 divisor and pushes by 1000.
        const float q = pushDivisor(dx * dx + dy * dy + dz * dz - 16384.0f);
        s.x += dx / q;
        s.y += dy / q;
        s.z += dz / q;
    }
    return ePoint3(s.x * scale, s.y * scale, s.z * scale);
}

bool eNPCMap::canTrace(ePoint3 a, ePoint3 b, int limit, float lineWidth) const
{
    if (!isPointOnMap(a) || !isPointOnMap(b))
        return false;
    // Grid units make one cell one unit long; z plays no part in the trace.
    const ePoint3 ga((a.x - box.min.x) / cellSize, (a.y - box.min.y) / cellSize, 0.0f);
    const ePoint3 gb((b.x - box.min.x) / cellSize, (b.y - box.min.y) / cellSize, 0.0f);
    return traceLine(ga, gb, limit, lineWidth);
}

// Samples four parallel lines, shifted diagonally by 0.45 of lineWidth (in cells), so that a body
// of some breadth is tested and not just its middle. One blocked sample on one line fails the
// whole trace.
bool eNPCMap::traceLine(ePoint3 a, ePoint3 b, int limit, float lineWidth) const
{
    const float offsets[4][2] = {{-0.45f, -0.45f}, {0.45f, 0.45f}, {-0.45f, 0.45f}, {0.45f, -0.45f}};
    const float ex = b.x - a.x, ey = b.y - a.y;
    const float len = std::sqrt(ex * ex + ey * ey);
    // An end at infinity (a box too wide for its cells) leaves the grid.
    if (!std::isfinite(len))
        return false;
    const float step = 0.5f / len;
    for (const auto& o : offsets) {
        const float sx0 = a.x + lineWidth * o[0], sy0 = a.y + lineWidth * o[1];
        const float dx = (b.x + lineWidth * o[0]) - sx0, dy = (b.y + lineWidth * o[1]) - sy0;
        float t = 0.0f;
        // The test comes last so that a line of no length, whose step is infinite, still has its
        // one point checked.
        do {
            const float sx = sx0 + dx * t, sy = sy0 + dy * t;
            // A sample off the grid is blocked: there is no cell to cross.
            if (!(sx > -1.0f && sx < float(width) && sy > -1.0f && sy < float(height)))
                return false;
            // The cast cuts toward zero, so samples between -1 and 0 fall in the first column or
            // row; a shifted line along the near edge is therefore not refused for its shift.
            if (getCell(int(sx), int(sy)).value() >= limit)
                return false;
            t += step;
        } while (t < 1.0f);
    }
    return true;
}
