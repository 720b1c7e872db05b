// The throwing yard of the sample level (mkscene), where gadgetdemo's
// scenario "throw" plays. It lies 8,000 straight below the swimming pool,
// out of the other courses' sight (from them it is nearly straight down,
// behind the ground they stand on), and more than 350 aside from every
// drop the hero falls into, where the airborne modes look for ground below
// him: a deck walled all round, its south wall tall enough to take a hard
// throw, with a pool let into it before that wall (a sheet of KILL_WATER 40
// below the deck over a basin 300 deep).
//
// Coordinates below are relative to kYard; the hero starts at "throwStart"
// facing south (-y), as the identity faces, and everything he meets lies
// on his way south:
//   - a stone (scripts/stone.def) 90 ahead of him: walking into it he takes
//     it up, and he throws it from 160 ahead, past the place it comes back
//     to;
//   - two enemies to aim at (scripts/flyTarget.def), seen from there, one
//     300 away 10 degrees east of south ("flyTargetNear"), the other 450
//     away 20 degrees west of it ("flyTargetFar"), which the thrower's
//     window of 15 degrees leaves out;
//   - on the way to the near one a crate (scripts/smashCrate.def) whose
//     collision is an upright cylinder of surface type DESTROYABLE, which a
//     thrown stone smashes in passing, its body colliding with nothing;
//   - past the enemies a ball (scripts/ball.def) that bounces, then the
//     pool and the tall wall;
//   - in the west, a boulder (scripts/boulder.def, eSphereIsectGadget) that,
//     told "roll", rolls south down its track into two crates standing side
//     by side, whose meshes are of surface type DESTROYABLE.
#include "mkscene_throw.h"

#include "mkscene_build.h"

#include "meshbuild/meshBuild.h"

#include "collision/ALBox.h"
#include "collision/ShapeNodes.h"
#include "core/Quat.h"
#include "render/Material.h"
#include "render/TriMesh.h"
#include "scene/Animate.h"
#include "scene/Ctrl.h"
#include "scene/Pivot.h"
#include "scene/Transform.h"
#include "script/Actor.h"

#include <cstdint>
#include <string>

namespace mkscene {

namespace {

const ePoint3 kYard(860, 400, -8000);
// The deck's edges, the pool's and its depths, relative to kYard.
constexpr float kWest = -500, kEast = 500, kNorth = 200, kSouth = -1000;
constexpr float kPoolWest = -250, kPoolEast = 250, kPoolNorth = -620, kPoolSouth = -900;
constexpr float kWaterDepth = 40, kPoolDepth = 300, kTallWall = 400;
constexpr uint32_t kNormal = 0, kKillWater = 0x30000009, kDestroyable = 0x80000000;
constexpr uint8_t kNoCollision = 0x00FF;

constexpr Tint kPlain{200, 190, 170}, kWater{60, 110, 200}, kStone{130, 130, 140}, kBall{230, 60, 50},
    kEnemy{120, 60, 160}, kCrate{190, 140, 70}, kBoulder{110, 100, 90};

const eQuat kIdentity(0, 0, 0, 1);
// Cubes stand on a corner.
const eQuat kOnCorner(ePoint3(1, 1, 0), 8192, false);

ePoint3 yard(float x, float y, float z = 0)
{
    return kYard + ePoint3(x, y, z);
}

void deckAt(const char* name, eGroup* world, float x0, float x1, float y0, float y1, float z, uint32_t type, Tint tint)
{
    deck(name, world, kYard.x + x0, kYard.x + x1, kYard.y + y0, kYard.y + y1, kYard.z + z, type, tint);
}

// A wall along one axis from relative (x0, y0) to (x1, y1), from z0 to z1
// above the deck, its front facing `inward`.
void wallAt(const char* name, eGroup* world, float x0, float y0, float x1, float y1, float z0, float z1,
            const ePoint3& inward)
{
    facingWall(name, world, kYard.x + x0, kYard.y + y0, kYard.x + x1, kYard.y + y1, kYard.z + z0, kYard.z + z1,
               inward, kPlain);
}

// An actor at `at` running `script`, with a body mesh placed at `bodyAt`
// and a broad-phase box of its own that moves with it, `half` to either side
// of the actor's origin (the box is kept centred on it); the body collides
// only when `solid`, with surface type `type`.
Actor* body(eGroup* world, const char* name, const char* script, const ePoint3& at, SavableGeoSet* set,
            const eSRP& bodyAt, bool solid, uint32_t type, Tint tint, const ePoint3& half)
{
    Actor* actor = scriptedActor(world, name, at, script);
    actor->setNoCollisionFlags(0);
    actor->setALBox(new eALBox(actor, eBox3(at - half, at + half)));
    eTriMesh* m = surface(std::string(name) + "Body", actor, set, bodyAt, type, "levels/demo/sign.bmp", tint);
    // Found through the actor's box, which moves; a box of its own would not.
    m->setALBox(nullptr);
    if (!solid)
        m->setNoCollisionFlags(kNoCollision);
    return actor;
}

eMaterial* surfaceOf(uint32_t type)
{
    auto* m = new eMaterial;
    m->state = new eMaterialState;
    m->physicProp.surfaceType = type;
    return m;
}

// The boulder's roll: from where it stands 650 south in 90 scene steps,
// turning a quarter about x every 30.
eCtrl<eSRP>* rollCurves(const ePoint3& from)
{
    const ePoint3 to = from + ePoint3(0, -650, 0);
    auto* way = new ePoint3LeafCtrl;
    way->addKey(eKey<ePoint3>(0, from, to - from, to - from));
    way->addKey(eKey<ePoint3>(90, to, to - from, to - from));
    auto* turn = new eRotationLeafCtrl;
    for (int k = 0; k <= 3; ++k) {
        const eQuat q(ePoint3(1, 0, 0), -k * 16384, true);
        turn->addKey(eKey<eQuat>(30.0f * float(k), q, q, q));
    }
    auto* curves = new eSRPMultiCtrl;
    curves->addTrack(new eSRPCombineCtrl(way, turn, nullptr));
    return curves;
}

void boulderAndCrates(eGroup* world)
{
    const ePoint3 at = yard(-350, -250);
    Actor* boulder = body(world, "boulder", "scripts/boulder.def", at, meshbuild::cube(40),
                          eSRP(kOnCorner, ePoint3(0, 0, 60), 1.0f), false, kNormal, kBoulder,
                          ePoint3(60, 60, 120));
    // The smashing sphere, centred on the body.
    auto* centre = new eTransform("boulderCentre", boulder);
    centre->local = eSRP(kIdentity, ePoint3(0, 0, 60), 1.0f);
    auto* sphere = new eSphNode;
    sphere->setName("boulderSphere");
    sphere->setRadius(60);
    sphere->setNoCollisionFlags(kNoCollision);
    centre->attachChild(sphere, -1);
    boulder->addTrack(new eTrack("roll", 0, 90, LOOP_SINGLE));
    boulder->ctrl = rollCurves(at);
    // The curves give the boulder's place itself, not a motion to add to it.
    boulder->flags &= ~PIVOT_CTRL_MOTION;

    // Side by side across its way, both within its sphere as it passes.
    for (const auto& [name, x] : {std::pair{"boulderCrateWest", -385.0f}, std::pair{"boulderCrateEast", -315.0f}})
        body(world, name, "scripts/smashCrate.def", yard(x, -600), meshbuild::cube(30),
             eSRP(kIdentity, ePoint3(0, 0, 30), 1.0f), true, kDestroyable, kCrate,
             ePoint3(30, 30, 60));
}

} // namespace

void throwYard(eGroup* world)
{
    // The deck round the pool, the pool's floor and its water.
    deckAt("throwDeck", world, kWest, kEast, kNorth, kPoolNorth, 0, kNormal, kPlain);
    deckAt("throwDeckWest", world, kWest, kPoolWest, kPoolNorth, kPoolSouth, 0, kNormal, kPlain);
    deckAt("throwDeckEast", world, kPoolEast, kEast, kPoolNorth, kPoolSouth, 0, kNormal, kPlain);
    deckAt("throwDeckSouth", world, kWest, kEast, kPoolSouth, kSouth, 0, kNormal, kPlain);
    deckAt("throwPoolFloor", world, kPoolWest, kPoolEast, kPoolNorth, kPoolSouth, -kPoolDepth, kNormal, kPlain);
    deckAt("throwWater", world, kPoolWest, kPoolEast, kPoolNorth, kPoolSouth, -kWaterDepth, kKillWater, kWater);

    // The yard's walls, the south one tall, and the pool's sides.
    wallAt("throwWallNorth", world, kWest, kNorth, kEast, kNorth, -10, 108, ePoint3(0, -1, 0));
    wallAt("throwWallSouth", world, kWest, kSouth, kEast, kSouth, -10, kTallWall, ePoint3(0, 1, 0));
    wallAt("throwWallWest", world, kWest, kNorth, kWest, kSouth, -10, 108, ePoint3(1, 0, 0));
    wallAt("throwWallEast", world, kEast, kNorth, kEast, kSouth, -10, 108, ePoint3(-1, 0, 0));
    wallAt("throwPoolNorth", world, kPoolWest, kPoolNorth, kPoolEast, kPoolNorth, -kPoolDepth, 0, ePoint3(0, -1, 0));
    wallAt("throwPoolSouth", world, kPoolWest, kPoolSouth, kPoolEast, kPoolSouth, -kPoolDepth, 0, ePoint3(0, 1, 0));
    wallAt("throwPoolWest", world, kPoolWest, kPoolNorth, kPoolWest, kPoolSouth, -kPoolDepth, 0, ePoint3(1, 0, 0));
    wallAt("throwPoolEast", world, kPoolEast, kPoolNorth, kPoolEast, kPoolSouth, -kPoolDepth, 0, ePoint3(-1, 0, 0));

    mark("throwStart", world, yard(0, 0));

    // What the hero throws: their bodies collide with nothing (a thrown
    // object's contact sphere must not meet its own body).
    body(world, "stone", "scripts/stone.def", yard(0, -90), meshbuild::cube(12),
         eSRP(kOnCorner, ePoint3(0, 0, 12), 1.0f), false, kNormal, kStone,
         ePoint3(20, 20, 40));
    body(world, "ball", "scripts/ball.def", yard(0, -520), meshbuild::cube(14),
         eSRP(kOnCorner, ePoint3(0, 0, 14), 1.0f), false, kNormal, kBall,
         ePoint3(20, 20, 40));

    // The enemies, posts 90 tall that the stone meets.
    body(world, "flyTargetNear", "scripts/flyTarget.def", yard(52, -455), meshbuild::column(12, 90, 2),
         eSRP(kIdentity, ePoint3(0, 0, 0), 1.0f), true, kNormal, kEnemy,
         ePoint3(12, 12, 90));
    body(world, "flyTargetFar", "scripts/flyTarget.def", yard(-154, -583), meshbuild::column(12, 90, 2),
         eSRP(kIdentity, ePoint3(0, 0, 0), 1.0f), true, kNormal, kEnemy,
         ePoint3(12, 12, 90));

    // The crate on the near enemy's line, its cylinder 120 high.
    Actor* crate = body(world, "throwCrate", "scripts/smashCrate.def", yard(23, -293), meshbuild::cube(30),
                        eSRP(kIdentity, ePoint3(0, 0, 30), 1.0f), false, kNormal, kCrate,
                        ePoint3(30, 30, 120));
    auto* cylinder = new eCylNode;
    cylinder->setName("throwCrateCylinder");
    cylinder->setNoCollisionFlags(0);
    cylinder->setMaterial(surfaceOf(kDestroyable));
    crate->attachChild(cylinder, -1);
    cylinder->setRadius(30);
    cylinder->setHeight(120);

    boulderAndCrates(world);
}

} // namespace mkscene
