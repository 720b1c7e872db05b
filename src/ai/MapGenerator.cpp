#include "ai/MapGenerator.h"

#include "ai/enemyMap.h"
#include "collision/ALBox.h"
#include "core/Logf.h"
#include "render/TriMesh.h"
#include "script/Actor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>
#include <vector>

namespace {

// Probes and steps of the flood, in world units.
constexpr float kStartRise = 32.0f;     // the start floor is sought this much higher a try
constexpr float kStartDepth = 5000.0f;  // how far the start's ground probe reaches down
constexpr float kProbeAbove = 64.0f;    // a cell's ground probe starts this far above its entry
constexpr float kProbeDepth = 128.0f;   // and reaches this far down
constexpr float kMaxStep = 32.0f;       // the highest step up or down between neighbours
constexpr float kSpaceLift = 16.0f;     // the space probe stands this far above the floor
constexpr unsigned kProbeMask = 0x40;   // nodes with this no-collision bit are never in the way
constexpr int kDotEvery = 100;          // flood points per progress dot

bool isActor(eNode* node)
{
    return node && node->instanceOf(&Actor::_TypeInfo);
}

// The top of the highest broad-phase box among the colliders box lists.
float highestCollider(const eALBox* box)
{
    float top = -std::numeric_limits<float>::infinity();
    for (ePrimitive* collider : box->colliders)
        if (const eALBox* b = static_cast<eNode*>(collider)->getALBox())
            top = std::max(top, b->getMax().z);
    return top;
}

// Every node an actor holds, in pre-order: its body's meshes are colliders
// of their own, which the actor's mask does not hide.
void collectHeld(eNode* node, std::vector<std::pair<eNode*, unsigned short>>& held)
{
    if (!node->instanceOf(&eGroup::_TypeInfo))
        return;
    for (eNode* child : static_cast<eGroup*>(node)->children) {
        held.emplace_back(child, child->noCollisionFlags);
        collectHeld(child, held);
    }
}

} // namespace

void traceGround(eVerticalTrace& probe, eALBox* box, const ePoint3& from, float depth)
{
    probe.reset();
    probe.start = from;
    probe.end = ePoint3(from.x, from.y, from.z - depth);
    probe.ceilingThreshold = from.z;
    probe.groundThreshold = from.z;
    probe.skipWater = false;
    probe.skipHurting = false;
    probe.setNoCollideMask(kProbeMask);
    probe.iterateColliders(box);
}

int16_t floorHeightOf(float z, float middle)
{
    return eNPCMap_clampHeight(0.5f * (z - middle));
}

int eCylinderIA::processMesh(eTriMesh* mesh)
{
    const ePhysicProp* prop = physicPropOf(mesh);
    if (prop && (prop->surfaceType & SURFACE_WATER))
        return 1;
    return eCylinderIsectAction::processMesh(mesh);
}

bool spaceBlocked(eCylinderIsectAction& query, eALBox* box, float radius, float height, const ePoint3& centre)
{
    query.radius = radius;
    query.height = height;
    query.centre = centre;
    query.setNoCollideMask(kProbeMask);
    query.iterateColliders(box);
    return query.isCollision();
}

bool eMapGenerator::groundAt(const ePoint3& p, float depth)
{
    traceGround(groundProbe, map->getALBox(), p, depth);
    return isValidGround(groundProbe.groundType);
}

bool eMapGenerator::blockedAbove(const ePoint3& q, float z)
{
    eCylinderIA space;
    return spaceBlocked(space, map->getALBox(), shape[0], shape[1], ePoint3(q.x, q.y, z + 0.5f * shape[1]));
}

bool eMapGenerator::checkPos(ePoint3* q, ePoint3 from)
{
    int ix = 0, iy = 0;
    if (!map->getMapPos(ix, iy, *q))
        return false;
    eNPCMapCell& cell = map->getCell(ix, iy);
    if (cell.visited())
        return false;
    cell.setVisited(true);
    cell.setCost(eNPCMapCell::kWall);
    cell.setKind(eNPCMapCell::kProbed);

    const ePoint3 top(q->x, q->y, q->z + kProbeAbove);
    map->getALBox()->setPos(top);
    if (groundAt(top, kProbeDepth)) {
        const float gz = groundProbe.groundPoint.z;
        if (std::fabs(gz - from.z) <= kMaxStep) {
            cell.floorHeight = floorHeightOf(gz, centre.z);
            if (blockedAbove(*q, gz + kSpaceLift))
                return false;
            q->z = gz;
            cell.setCost(0);
            return true;
        }
    }
    // No floor within reach, or too far up or down: a drop unless something
    // fills the space above.
    if (blockedAbove(*q, top.z))
        return false;
    cell.setKind(eNPCMapCell::kNoGround);
    cell.floorHeight = floorHeightOf(top.z, centre.z);
    return false;
}

void eMapGenerator::generateMap(ePoint3& start)
{
    savedMasks.empty();
    shape = map->getCellShape();
    const float s0 = shape[0], s1 = shape[1];
    // The map's own box is the probe: moved to each point, it makes the
    // broad phase list the colliders near it.
    eRef<eALBox> probeBox(new eALBox(map, eBox3(ePoint3(-s0, -s0, -s1 - kStartDepth), ePoint3(s0, s0, s1))));

    // The map's own creatures must not be in the way of its probes, nor
    // what they hold.
    std::vector<std::pair<eNode*, unsigned short>> held;
    for (eNode* child : map->children) {
        if (!isActor(child))
            continue;
        savedMasks.add(child->noCollisionFlags);
        child->setNoCollisionFlags(0xff);
        collectHeld(child, held);
    }
    for (const auto& h : held)
        h.first->setNoCollisionFlags(0xff);

    cellSize = map->getCellSize();
    map->setMapStartPoint(start);
    int ix = 0, iy = 0;
    if (!map->getMapPos(ix, iy, start))
        errorf("Cannot generate map. Start point is invalid: out of map. %s", *map->getName());

    const eBox3 box = map->getBox();
    centre = (box.min + box.max) * 0.5f;
    const ePoint3 w = map->getWorldPos(ix, iy);

    // The start floor: from above the start point down, rising until a floor
    // that is not deadly water is found.
    const ePoint3 first(w.x, w.y, start.z + kStartRise);
    probeBox->setPos(first);
    bool found = groundAt(first, kStartDepth);
    // Once the probe's reach is above every collider the box lists, no
    // higher try can find ground: the same end comes at once, even in a box
    // of no height limit.
    const float reach = highestCollider(probeBox);
    for (int k = 1; !found; ++k) {
        const float z = start.z + kStartRise * float(k);
        if (!(z <= box.max.z) || z - kStartDepth > reach)
            errorf("Cannot generate map. Start point is invalid: no ground. %s", *map->getName());
        found = groundAt(ePoint3(w.x, w.y, z), kStartDepth);
    }

    map->reset();
    pending.add(ePoint3(w.x, w.y, groundProbe.groundPoint.z));
    int taken = 0;
    while (pending.count) {
        const ePoint3 p = pending[pending.count - 1];
        pending.pop();
        const ePoint3 next[4] = {ePoint3(p.x - cellSize, p.y, p.z), ePoint3(p.x + cellSize, p.y, p.z),
                                 ePoint3(p.x, p.y - cellSize, p.z), ePoint3(p.x, p.y + cellSize, p.z)};
        for (ePoint3 q : next)
            if (checkPos(&q, p))
                pending.add(q);
        if (++taken % kDotEvery == 0)
            std::printf(".");
    }

    map->crop();
    finishCells();
    map->smooth();
    map->smooth();
    map->generated = true;

    // Children before their holders, whose masks their changes recompute.
    for (auto h = held.rbegin(); h != held.rend(); ++h)
        h->first->setNoCollisionFlags(h->second);
    int i = 0;
    for (eNode* child : map->children)
        if (isActor(child) && i < savedMasks.count)
            child->setNoCollisionFlags(savedMasks[i++]);

    probeBox->set(map->getBox());
}

// Cells the flood marked lose the mark; the others become walls of kind 5
// at the mean height of their neighbours, so that the debug view and the
// upgrader find a plausible floor there.
void eMapGenerator::finishCells()
{
    const int width = map->getWidth(), height = map->getHeight();
    for (int ix = 0; ix < width; ++ix)
        for (int iy = 0; iy < height; ++iy) {
            eNPCMapCell& cell = map->getCell(ix, iy);
            if (cell.visited()) {
                cell.setVisited(false);
                continue;
            }
            cell.setCost(eNPCMapCell::kWall);
            cell.setKind(eNPCMapCell::kUnreached);
            int sum = 0, n = 0;
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy) {
                    const int x = ix + dx, y = iy + dy;
                    if ((dx == 0 && dy == 0) || x < 0 || y < 0 || x >= width || y >= height)
                        continue;
                    const eNPCMapCell& other = map->getCell(x, y);
                    if ((dx > 0 || dy > 0) && other.kind() == eNPCMapCell::kUnreached)
                        continue;
                    sum += 2 * other.floorHeight;
                    ++n;
                }
            cell.floorHeight = n ? int16_t(0.5f * float(sum / n)) : int16_t(0);
        }
}

namespace {

class RegenerateNPCMaps : public eTraverseAction {
public:
    int action(eNode* node) override
    {
        if (!node->instanceOf(&eNPCMap::_TypeInfo))
            return 0;
        auto* map = static_cast<eNPCMap*>(node);
        std::printf("regenerateNPCMaps(): %-15s[", *map->getName());
        eMapGenerator generator(map);
        map->reset();
        ePoint3 start = map->getMapStartPoint();
        generator.generateMap(start);
        std::printf("]\n");
        return 0;
    }
};

} // namespace

void regenerateNPCMaps(eNode* root)
{
    if (!root)
        return;
    RegenerateNPCMaps walker;
    root->traverse(walker);
}
