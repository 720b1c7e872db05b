// The court's movers (level 5): the creatures of the court's south half
// that steer in their own ways, and the navigation points they take.
//
// Each of them stands idle until the hero comes near its place, so that
// the court's other runs, the walk south of the middle and the fight in
// the north-west, never wake them. The hero's way through them starts at
// the mark "moversStart", west of the middle: a little south, by the
// strafer and the flock, then east north of the hole, by the teleporter,
// the follower and the jumper, to the birds and the bee east of the hole:
// - a strafer near the west wall, facing east, which side-steps the
//   hero's coming;
// - a flock leader walking its round of the points "flockWay1" to
//   "flockWay4" in the south-west, and a flock of five that follows it;
// - a follower that chases the hero and, when he is gone, goes back to
//   the point "followerHome";
// - a teleporting enemy that moves between "teleportA" and "teleportB";
// - a glider over the south half, from "glideA" to "glideC" and round;
// - four birds in the south-east that flee the hero;
// - a bee that dashes at him along its attack track;
// - a jumper that leaps onto a point ahead of him.
#include "mkscene_movers.h"

#include "mkscene_build.h"

#include "ai/enemyMap.h"
#include "ai/naviPoint.h"
#include "core/Quat.h"
#include "scene/Proxy.h"

#include <iterator>

namespace mkscene {

namespace {

const eQuat kIdentity(0, 0, 0, 1);

} // namespace

void moverPoints(eNPCMap* map)
{
    const struct {
        const char* name;
        ePoint3 at;
    } points[] = {
        {"flockWay1", ePoint3(-330, -540, 0)}, {"flockWay2", ePoint3(-330, -330, 0)},
        {"flockWay3", ePoint3(-540, -330, 0)}, {"flockWay4", ePoint3(-540, -540, 0)},
        {"followerHome", ePoint3(30, -120, 0)}, {"teleportA", ePoint3(-30, -300, 0)},
        {"teleportB", ePoint3(-150, -30, 0)},  {"glideA", ePoint3(-330, -120, 200)},
        {"glideB", ePoint3(30, -180, 180)},     {"glideC", ePoint3(-150, -390, 200)},
    };
    // The map puts every point first among its children: the last attached
    // comes first, so these go in before the court's own, last to first.
    for (int i = int(std::size(points)) - 1; i >= 0; --i) {
        auto* point = new eNaviPoint;
        point->setName(points[i].name);
        point->local = point->setWorld(eSRP(kIdentity, points[i].at, 1.0f));
        map->attachChild(point, 0);
    }
}

void moverCreatures(eNPCMap* map)
{
    // Facing east and west: the forward axis, -y, turned a quarter about +z.
    const eQuat east(ePoint3(0, 0, 1), -16384, true), west(ePoint3(0, 0, 1), 16384, true);
    const struct {
        const char* name;
        const char* script;
        ePoint3 at;
        const eQuat& facing;
    } movers[] = {
        {"strafer", "enemies/strafer.def", ePoint3(-540, -180, 0), east},
        {"flockLeader", "enemies/flockLeader.def", ePoint3(-420, -390, 0), kIdentity},
        {"flock1", "enemies/flock.def", ePoint3(-480, -450, 0), kIdentity},
        {"flock2", "enemies/flock.def", ePoint3(-480, -330, 0), kIdentity},
        {"flock3", "enemies/flock.def", ePoint3(-540, -390, 0), kIdentity},
        {"flock4", "enemies/flock.def", ePoint3(-360, -450, 0), kIdentity},
        {"flock5", "enemies/flock.def", ePoint3(-360, -330, 0), kIdentity},
        {"follower", "enemies/follower.def", ePoint3(30, -120, 0), kIdentity},
        {"teleporter", "enemies/teleporter.def", ePoint3(-150, -30, 0), kIdentity},
        {"glider", "enemies/glider.def", ePoint3(-330, -120, 200), kIdentity},
        {"bird1", "enemies/fleeingBird.def", ePoint3(480, -240, 0), kIdentity},
        {"bird2", "enemies/fleeingBird.def", ePoint3(540, -240, 0), kIdentity},
        {"bird3", "enemies/fleeingBird.def", ePoint3(480, -300, 0), kIdentity},
        {"bird4", "enemies/fleeingBird.def", ePoint3(540, -300, 0), kIdentity},
        {"bee", "enemies/bee.def", ePoint3(570, -210, 0), west},
        {"jumper", "enemies/jumper.def", ePoint3(390, -60, 0), kIdentity},
    };
    for (const auto& m : movers) {
        auto* proxy = new eProxy(m.name, map, m.script, eProxy::ENEMY);
        proxy->local = proxy->setWorld(eSRP(m.facing, m.at, 1.0f));
    }
}

} // namespace mkscene
