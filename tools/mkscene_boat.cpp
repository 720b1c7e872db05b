// The pier (level 6), the boat's level (mkscene).
//
// A channel of water running north from the hero's start, a sheet of
// SWAMP_FLOOR at height 0 between walls 200 high, 1,400 wide and 16,800
// long: the boat (the level's hero, characters/pim/scripts/boat.def) floats
// on it and scrapes along the walls. At y = 8,500 on the channel's middle a
// ramp rises out of the water, 600 wide, 150 high over 600: an actor
// (scripts/boatRamp.def) holding the ICE_JUMP slope and, 20 under the water
// from 400 before the slope's foot to its top, a sheet of EARWALK: the
// boat's ground probe meets it first on the water, so that the boat finds
// the ramp's actor by its box and tells it that it rides it, and loses it
// as the boat leaves the ramp, which it then tells so. Beyond the ramp the
// boat lands in open water, where two rocks stand off the middle.
#include "mkscene_boat.h"

#include "mkscene_build.h"
#include "mkscene_minigames.h"

#include "meshbuild/meshBuild.h"

#include "collision/ALBox.h"
#include "core/Archive.h"
#include "core/Quat.h"
#include "render/Environment.h"
#include "scene/Proxy.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "script/Actor.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace mkscene {

namespace {

constexpr float kHalfWidth = 700, kSouth = -1000, kNorth = 15800, kWallHeight = 200;
constexpr float kRampFoot = 8500, kRampLength = 600, kRampHalf = 300, kRampTop = 150, kApproach = 400;
constexpr uint32_t kNormal = 0, kEarwalk = 3, kIceJump = 11, kSwampFloor = 0x40000004;

constexpr Tint kRampTint{150, 120, 90}, kEarwalkTint{90, 80, 60}, kRockTint{120, 115, 110},
    kWallTint{230, 225, 215};

const eQuat kIdentity(0, 0, 0, 1);

// The ramp's actor at the slope's foot; its pieces are placed from there.
void ramp(eGroup* world)
{
    const ePoint3 at(0, kRampFoot, 0);
    auto* actor = new Actor("boatRamp");
    world->attachChild(actor, -1);
    actor->local = actor->setWorld(eSRP(kIdentity, at, 1.0f));
    actor->setInitialSRP(actor->local);
    actor->setScriptName("scripts/boatRamp.def");
    actor->setNoCollisionFlags(0);
    actor->resume();
    // One box round the slope and the sheet under it: the boat finds the
    // actor from the sheet by the box.
    actor->setALBox(new eALBox(actor, eBox3(at + ePoint3(-kRampHalf, -kApproach, -40),
                                            at + ePoint3(kRampHalf, kRampLength, kRampTop + 20))));
    slope("boatRampSlope", actor, -kRampHalf, kRampHalf, 0, kRampLength, 0, kRampTop, kIceJump, kRampTint);
    deck("boatRampApproach", actor, -kRampHalf, kRampHalf, -kApproach, kRampLength, -20, kEarwalk, kEarwalkTint);
    // Found through the actor's box alone: a mesh's own box would be the
    // nearest one above the sheet.
    for (const char* name : {"boatRampSlope", "boatRampApproach"})
        actor->findNode(eString(name))->setALBox(nullptr);
    // The sheet is for the probe alone: under the water it is not seen.
    actor->findNode(eString("boatRampApproach"))->flags &= ~NODE_VISIBLE;
}

} // namespace

bool savePier()
{
    eRef<eScene> scene(new eScene);
    scene->description = "The pier: a water channel the boat runs down, past its walls, over a ramp and rocks.";
    const float sky[3] = {0.35f, 0.45f, 0.6f};
    eEnvironment* env = sunlit(scene, sky);

    // The water in squares as wide as the channel, under the sky's
    // picture, so that it is seen to pass; tinted as the ramp, which only
    // warms its shade.
    const float side = 2 * kHalfWidth;
    for (int i = 0; kSouth + side * float(i) < kNorth; ++i)
        surface("pierWater" + std::to_string(i), env, meshbuild::floor(side, side, 4),
                eSRP(kIdentity, ePoint3(0, kSouth + side * (float(i) + 0.5f), 0), 1.0f), kSwampFloor,
                "misc/loading/sky.bmp", kRampTint);
    // Facing the water: the boat's spheres are pushed off their fronts.
    const float foot = -60;
    facingWall("pierWallEast", env, kHalfWidth, kSouth, kHalfWidth, kNorth, foot, kWallHeight, ePoint3(-1, 0, 0), kWallTint);
    facingWall("pierWallWest", env, -kHalfWidth, kSouth, -kHalfWidth, kNorth, foot, kWallHeight, ePoint3(1, 0, 0), kWallTint);
    facingWall("pierWallSouth", env, -kHalfWidth, kSouth, kHalfWidth, kSouth, foot, kWallHeight, ePoint3(0, 1, 0), kWallTint);
    facingWall("pierWallNorth", env, -kHalfWidth, kNorth, kHalfWidth, kNorth, foot, kWallHeight, ePoint3(0, -1, 0), kWallTint);
    ramp(env);
    const struct {
        const char* name;
        float x, y;
    } rocks[] = {{"pierRockWest", -450, 12000}, {"pierRockEast", 450, 13600}};
    for (const auto& r : rocks)
        surface(r.name, env, meshbuild::column(100, 180, 2), eSRP(kIdentity, ePoint3(r.x, r.y, -30), 1.0f), kNormal,
                "levels/demo/brick.tga", kRockTint);

    // The starts, herolab's and the game's hero proxy, the proxy facing
    // north: the boat's bow is its -y.
    mark("boatStart", env, ePoint3(0, 0, 0));
    auto* start = new eProxy("pim01", scene, "", eProxy::HERO);
    start->local = start->setWorld(eSRP(eQuat(ePoint3(0, 0, 1), 32768, true), ePoint3(0, 0, 0), 1.0f));
    pierRings(scene, env);
    boatRace(scene, env);
    return save("levels/pier/pier.ar", scene);
}

} // namespace mkscene
