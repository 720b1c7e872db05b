// The pool of the hero's swimming mode on the sample level (mkscene).
//
// From the terrain's east edge (x = 320) a deck at the terrain's height
// ends at the pool's west wall; beyond it the water surface, a sheet of
// KILL_WATER over the whole pool 32 below the deck: the hero walking off the
// deck falls, his hull meets it, and his script takes that for entering the
// water. Two more sheets bound the swimmer, both of SWAMP_SLOW (a limit type
// the swimming mode's water probe does not skip): "swimTop", facing down 40
// under the surface, low enough that the falling hero meets the water
// before he could land on it, and "swimBottom", the pool's floor 700 below
// the surface. Walls stand round the pool; the far (east) wall has an
// opening into a channel that runs on to its end wall, and the path
// "swimChannel" runs from the middle of the pool through the channel, where
// a swimmer with the hero's body follows it.
#include "mkscene_swim.h"

#include "mkscene_build.h"

#include "meshbuild/meshBuild.h"

#include "core/Quat.h"
#include "dvd/dvd.h"
#include "herobuild/heroBuild.h"
#include "render/Material.h"
#include "render/TriMesh.h"
#include "script/Actor.h"
#include "scene/BezierSpline.h"
#include "scene/Transform.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace mkscene {

namespace {

constexpr float kDeck = -28, kSurface = -60, kTop = -100, kFloor = -760;
constexpr float kTerrainEdge = 320, kPoolWest = 420, kFarWall = 1100, kChannelEnd = 1300;
constexpr float kHalf = 250, kChannelHalf = 80;
constexpr int kWaterCells = 22;
constexpr uint32_t kNormal = 0, kKillWater = 0x30000009, kSwampSlow = 0x4000000c;

const eQuat kIdentity(0, 0, 0, 1);

constexpr Tint kStone{200, 190, 170}, kWater{60, 110, 200}, kLimit{40, 80, 160};
const char* const kGrass = "levels/demo/grass.tga";

} // namespace

void swimPool(eGroup* world)
{
    deck("swimDeck", world, kTerrainEdge, kPoolWest, -kHalf, kHalf, kDeck, kNormal, kStone);
    deck("swimBottom", world, kPoolWest, kChannelEnd, -kHalf, kHalf, kFloor, kSwampSlow, kStone);
    // The water is seen through, the top sheet not at all: the swimmer
    // under them stays in view.
    // A fine grid, so the waves the level load gives the water show; the
    // texture keeps the two repeats of the coarse sheet.
    SavableGeoSet* water = meshbuild::floor(kChannelEnd - kPoolWest, 2 * kHalf, kWaterCells);
    for (int i = 0; i < water->vertexCount; ++i) {
        ePoint2& uv = water->texCoords[0]->data[i];
        uv = ePoint2(uv.x * 2 / kWaterCells, uv.y * 2 / kWaterCells);
    }
    const eSRP surfaceAt(kIdentity, ePoint3((kPoolWest + kChannelEnd) / 2, 0, kSurface), 1.0f);
    eTriMesh* sheet = surface("swimWater", world, water, surfaceAt, kKillWater, kGrass, kWater);
    seeThrough(sheet, 110);
    // Facing down: the swimmer is kept under it.
    eTriMesh* limit = surface("swimTop", world, meshbuild::floor(kChannelEnd - kPoolWest, 2 * kHalf, 2),
            eSRP(eQuat(ePoint3(1, 0, 0), 32768, true), ePoint3((kPoolWest + kChannelEnd) / 2, 0, kTop), 1.0f),
            kSwampSlow, kGrass, kLimit);
    limit->flags &= ~NODE_VISIBLE;

    // The walls: the sides, the west wall under the deck's end, the far
    // wall either side of the channel, the channel's sides and its end.
    const float top = kDeck + 60;
    facingWall("swimWallNorth", world, kPoolWest, kHalf, kFarWall, kHalf, kFloor, top, ePoint3(0, -1, 0), kStone);
    facingWall("swimWallSouth", world, kPoolWest, -kHalf, kFarWall, -kHalf, kFloor, top, ePoint3(0, 1, 0), kStone);
    facingWall("swimWallWest", world, kPoolWest, -kHalf, kPoolWest, kHalf, kFloor, kDeck, ePoint3(1, 0, 0), kStone);
    facingWall("swimWallFarNorth", world, kFarWall, kChannelHalf, kFarWall, kHalf, kFloor, top, ePoint3(-1, 0, 0), kStone);
    facingWall("swimWallFarSouth", world, kFarWall, -kHalf, kFarWall, -kChannelHalf, kFloor, top, ePoint3(-1, 0, 0), kStone);
    facingWall("swimChannelNorth", world, kFarWall, kChannelHalf, kChannelEnd, kChannelHalf, kFloor, top, ePoint3(0, -1, 0), kStone);
    facingWall("swimChannelSouth", world, kFarWall, -kChannelHalf, kChannelEnd, -kChannelHalf, kFloor, top, ePoint3(0, 1, 0), kStone);
    facingWall("swimChannelEnd", world, kChannelEnd, -kChannelHalf, kChannelEnd, kChannelHalf, kFloor, top, ePoint3(-1, 0, 0), kStone);

    // The path from the middle of the pool through the channel, at mid depth.
    auto* spline = new eSpline3D;
    const float z = (kSurface + kFloor) / 2;
    spline->addKnot(ePoint3(800, 0, z), ePoint3(700, 0, z), ePoint3(900, 0, z), "pool");
    spline->addKnot(ePoint3(1220, 0, z), ePoint3(1120, 0, z), ePoint3(1320, 0, z), "channel");
    spline->length = 420;
    auto* path = new eBezierSplineNode;
    path->setName("swimChannel");
    path->addSpline(spline);
    world->attachChild(path, -1);

    // A swimmer held to the path (characters/pim/scripts/channelSwimmer.def),
    // the hero's body built from the same text as the companion's.
    // Without footsteps, as the companion.
    Actor* swimmer =
        herobuild::build(herobuild::read(DVDHostRoot() + "/output/characters/pim"), "channelSwimmer", false);
    world->attachChild(swimmer, -1);
    swimmer->local = swimmer->setWorld(eSRP(eQuat(ePoint3(0, 0, 1), 16384, true), ePoint3(800, 0, z), 1.0f));
    swimmer->setInitialSRP(swimmer->local);
    swimmer->setScriptName("characters/pim/scripts/channelSwimmer.def");

    // herolab's start: on the deck before the water.
    mark("swimStart", world, ePoint3(360, 0, kDeck));
}

} // namespace mkscene
