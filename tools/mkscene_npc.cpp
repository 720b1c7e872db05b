// The court (level 5), the NPC arena (mkscene).
//
// A floor 1,260 units square at height 0 inside walls 300 high, on the
// lines x, y = ±630. One walk map lies over it: cells of 60 units on a grid
// of 28 × 28 from −840 to 840, so that every wall runs through a row or
// column of cell centres (a probe standing there meets it) and the flood,
// stopped by the walls, leaves margins for the map's crop. Its grid in the
// archive is zeroed: the level's load generates it from the start point on
// the floor south of the middle.
//
// What the generator must tell apart, south to north:
// - a strip of KILL_WATER one row wide in place of the floor, from the east
//   wall to x = −120, so that the way round runs west of it;
// - a hole two cells square in the floor, nothing under it;
// - a wall across the middle (y = 30) with two gaps two cells wide: an open
//   one east of the middle and, in the west, one a barrier closes: an actor
//   (scripts/barrier.def) holding a panel across the gap; told "open" it
//   drops the panel and tells its walk map upgrader "regenerateMap";
// - two low decks in the north-west, one 32 units up (a step the walkers
//   take) and one 33 units up (one they do not);
// - a ramp in the north-east, 0 to 96 over 270 units between walls, up onto
//   a platform in the corner, its open sides falling 96 units to the floor.
// The navigation points, children of the map: "pt1" and "pt2" in the
// south-west and south-east corners, "pt3" on the platform, "pt4" on the
// 32-unit deck, "pt5" north of the middle. After them the map holds its
// creatures, enemy proxies (enemies/*.def): two patrollers, one choosing
// the points at random and one in name order, a flyer, and a scout and a
// waiter that share the map's group; then, in the north-west, the hero's
// opponents round the mark "fightStart", where the fight's runs put him: a
// chestnut that lies in wait south of it and chases him once he is near, a
// watch turret that turns to face him and a warden that swipes at him when
// he comes before it. In the north-east a hunter and a bomber throw things
// at him (mkscene_projectiles.cpp). Last the movers of the south half
// (mkscene_movers.cpp), each waiting for the hero near its place, with
// their own points after "pt5", and the mark "moversStart" west of the
// middle where the movers' run puts the hero. The game's start, the hero
// proxy "pim01", stands south of the middle wall facing north.
#include "mkscene_npc.h"

#include "mkscene_build.h"
#include "mkscene_movers.h"
#include "mkscene_projectiles.h"

#include "meshbuild/meshBuild.h"

#include "ai/enemyMap.h"
#include "ai/naviPoint.h"
#include "core/Archive.h"
#include "core/Quat.h"
#include "render/Environment.h"
#include "render/TriMesh.h"
#include "scene/Proxy.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "script/Actor.h"

#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>

namespace mkscene {

namespace {

constexpr int kGridCells = 28;
constexpr float kCell = 60, kWallLine = 630, kFloorHalf = 660;
constexpr uint32_t kNormal = 0, kKillWater = 0x30000009;

constexpr Tint kFloorTint{200, 190, 170}, kWaterTint{70, 110, 200}, kDeckTint{170, 150, 120},
    kPlatformTint{150, 140, 130}, kSkirtTint{190, 180, 160};

const eQuat kIdentity(0, 0, 0, 1);

// The floor round the water strip (y from −480 to −420, x from −120) and
// the hole (x from 300 to 420, y from −300 to −180), in rectangles.
void floorAndPits(eGroup* env)
{
    const struct {
        float x0, x1, y0, y1;
    } pieces[] = {
        {-kFloorHalf, kFloorHalf, -kFloorHalf, -480}, {-kFloorHalf, -120, -480, -420},
        {-kFloorHalf, kFloorHalf, -420, -300},        {-kFloorHalf, 300, -300, -180},
        {420, kFloorHalf, -300, -180},                {-kFloorHalf, kFloorHalf, -180, kFloorHalf},
    };
    int n = 0;
    for (const auto& p : pieces)
        deck(("arenaFloor" + std::to_string(++n)).c_str(), env, p.x0, p.x1, p.y0, p.y1, 0, kNormal, kFloorTint);
    deck("arenaKillWater", env, -120, kFloorHalf, -480, -420, 0, kKillWater, kWaterTint);
}

// The outer walls, the middle wall with its two gaps (x from −390 to −210,
// the barrier's, and from 90 to 270, open), the ramp's side walls.
void walls(eGroup* env)
{
    wall("arenaWallSouth", env, -kWallLine, -kWallLine, kWallLine, -kWallLine, 0, 300);
    wall("arenaWallNorth", env, -kWallLine, kWallLine, kWallLine, kWallLine, 0, 300);
    wall("arenaWallWest", env, -kWallLine, -kWallLine, -kWallLine, kWallLine, 0, 300);
    wall("arenaWallEast", env, kWallLine, -kWallLine, kWallLine, kWallLine, 0, 300);
    wall("arenaMiddleWest", env, -kWallLine, 30, -390, 30, 0);
    wall("arenaMiddle", env, -210, 30, 90, 30, 0);
    wall("arenaMiddleEast", env, 270, 30, kWallLine, 30, 0);
    wall("rampWallWest", env, 330, 120, 330, 390, 0, 208);
    wall("rampWallEast", env, 510, 120, 510, 390, 0, 208);
}

// A deck `z` up with a skirt round it down to the floor, for the eye: the
// skirts stand on cell edges, out of the probes' reach.
void raisedDeck(const char* name, eGroup* env, float x0, float x1, float y0, float y1, float z)
{
    deck(name, env, x0, x1, y0, y1, z, kNormal, kDeckTint);
    const std::string n = name;
    facingWall(n + "SkirtSouth", env, x0, y0, x1, y0, 0, z, ePoint3(0, -1, 0), kSkirtTint);
    facingWall(n + "SkirtNorth", env, x0, y1, x1, y1, 0, z, ePoint3(0, 1, 0), kSkirtTint);
    facingWall(n + "SkirtWest", env, x0, y0, x0, y1, 0, z, ePoint3(-1, 0, 0), kSkirtTint);
    facingWall(n + "SkirtEast", env, x1, y0, x1, y1, 0, z, ePoint3(1, 0, 0), kSkirtTint);
}

// The steps, the ramp and the platform it climbs to. The platform's skirts
// run through cell centres: from below they are walls, from above its edge.
void heights(eGroup* env)
{
    raisedDeck("step32", env, -540, -360, 300, 480, 32);
    raisedDeck("step33", env, -240, -60, 300, 480, 33);
    slope("ramp", env, 330, 510, 120, 390, 0, 96, kNormal, kDeckTint);
    deck("platform", env, 270, kWallLine, 390, kWallLine, 96, kNormal, kPlatformTint);
    facingWall("platformSkirtWest", env, 270, 390, 270, kWallLine, -8, 96, ePoint3(-1, 0, 0), kSkirtTint);
    facingWall("platformSkirtSouthWest", env, 270, 390, 330, 390, -8, 96, ePoint3(0, -1, 0), kSkirtTint);
    facingWall("platformSkirtSouthEast", env, 510, 390, kWallLine, 390, -8, 96, ePoint3(0, -1, 0), kSkirtTint);
}

// The barrier across the middle wall's west gap: an actor between the
// gap's two cells, its panel a child the script disables when it opens.
// It stands outside the map, whose own actors the generator looks through.
void barrier(eGroup* env)
{
    auto* actor = new Actor("barrier");
    env->attachChild(actor, -1);
    actor->local = actor->setWorld(eSRP(kIdentity, ePoint3(-300, 30, 0), 1.0f));
    actor->setInitialSRP(actor->local);
    actor->setScriptName("scripts/barrier.def");
    actor->setNoCollisionFlags(0);
    actor->resume();
    surface("barrierPanel", actor, meshbuild::wall(120, 108, 2), eSRP(kIdentity, ePoint3(0, 0, -8), 1.0f), kNormal,
            "levels/demo/sign.bmp", kPlatformTint);
}

// The walk map over the arena with its navigation points.
eNPCMap* walkMap(eScene* scene)
{
    eNPCMap* map = zeroedWalkMap(scene, "arenaMap", kGridCells, kCell, ePoint3(0, -300, 0));
    const struct {
        const char* name;
        ePoint3 at;
    } points[] = {
        {"pt1", ePoint3(-510, -510, 0)}, {"pt2", ePoint3(510, -510, 0)}, {"pt3", ePoint3(450, 510, 96)},
        {"pt4", ePoint3(-450, 390, 32)}, {"pt5", ePoint3(30, 450, 0)},
    };
    // A point is attached first among the children: the last attached
    // comes first, so the movers' points go in first and "pt1" last.
    moverPoints(map);
    for (int i = int(std::size(points)) - 1; i >= 0; --i) {
        auto* p = new eNaviPoint;
        p->setName(points[i].name);
        p->local = p->setWorld(eSRP(kIdentity, points[i].at, 1.0f));
        map->attachChild(p, 0);
    }
    return map;
}

// The map's creatures, after its points: each takes its placement from
// the map, whose path finder binds to it as its walk map. They face south
// (-y), but for the warden, which faces west, the way the hero comes.
void creatures(eNPCMap* map)
{
    const eQuat west(ePoint3(0, 0, 1), 16384, true);
    const struct {
        const char* name;
        const char* script;
        ePoint3 at;
        const eQuat& facing;
    } npcs[] = {
        {"patroller", "enemies/patroller.def", ePoint3(-450, -270, 0), kIdentity},
        {"sentry", "enemies/sentry.def", ePoint3(510, -90, 0), kIdentity},
        {"flyer", "enemies/flyer.def", ePoint3(30, 270, 0), kIdentity},
        {"scout", "enemies/scout.def", ePoint3(-510, -90, 0), kIdentity},
        {"waiter", "enemies/waiter.def", ePoint3(-30, 210, 0), kIdentity},
        {"chestnut", "enemies/chestnut.def", ePoint3(-510, 90, 0), kIdentity},
        {"turret", "enemies/watchTurret.def", ePoint3(-390, 120, 0), kIdentity},
        {"warden", "enemies/warden.def", ePoint3(-270, 240, 0), west},
    };
    for (const auto& n : npcs) {
        auto* proxy = new eProxy(n.name, map, n.script, eProxy::ENEMY);
        proxy->local = proxy->setWorld(eSRP(n.facing, n.at, 1.0f));
    }
}

} // namespace

bool saveArena()
{
    eRef<eScene> scene(new eScene);
    scene->description = "The court: an NPC arena, a walled floor under one walk map, with a barrier that opens.";
    const float sky[3] = {0.6f, 0.55f, 0.5f};
    eEnvironment* env = sunlit(scene, sky);
    floorAndPits(env);
    walls(env);
    heights(env);
    barrier(env);
    eNPCMap* map = walkMap(scene);
    creatures(map);
    projectileThrowers(map, scene);
    moverCreatures(map);
    mark("fightStart", scene, ePoint3(-510, 240, 0));
    mark("moversStart", scene, ePoint3(-390, -60, 0));
    auto* start = new eProxy("pim01", scene, "", eProxy::HERO);
    start->local = start->setWorld(eSRP(eQuat(ePoint3(0, 0, 1), 32768, true), ePoint3(150, -300, 0), 1.0f));
    return save("levels/court/court.ar", scene);
}

} // namespace mkscene
