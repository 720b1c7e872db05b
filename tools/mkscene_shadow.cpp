// The shadow yard of the sample level (mkscene). It lies 8,000 below the
// terrain and 4,000 south of its middle, behind the level's fixed
// viewpoint and out of sight of the recorded runs' cameras:
//   - "shadowYardGround", a floor of grass 800 square;
//   - "shadowLampPost", a post 260 tall with its lamp, 140 east of the crate;
//   - "shadowCrate" (scripts/shadowCrate.def), a crate 60 across hanging
//     with its bottom 170 over the floor; it turns about its upright axis and
//     throws the shadow of its mesh straight down onto the floor;
//   - the mark "shadowStart", 250 south and 150 west of the crate, facing
//     north, the crate ahead on the right.
// The crate and the post collide with nothing, so the hero walks under.
// The yard is an environment of its own under the scene: the shadow manager
// splits the groups on a caster's way up to the scene into the casters' part
// and the shadows' receivers, and the yard's own group keeps that split to
// the yard.
#include "mkscene_shadow.h"

#include "mkscene_build.h"

#include "meshbuild/meshBuild.h"

#include "core/Quat.h"
#include "render/Environment.h"
#include "render/TriMesh.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "script/Actor.h"

namespace mkscene {

namespace {

const ePoint3 kYard(-1400, -4000, -8000);
constexpr uint32_t kNormal = 0;
constexpr unsigned kNoCollision = 0x00FF;
constexpr Tint kFloor{225, 225, 215}, kPost{60, 60, 70}, kLamp{255, 240, 180}, kCrate{170, 120, 60};
const eQuat kIdentity(0, 0, 0, 1);
const char* const kGrass = "levels/demo/grass.tga";
const char* const kBrick = "levels/demo/brick.tga";

} // namespace

void shadowYard(eScene* scene, eGroup* lit)
{
    auto* world = new eEnvironment("shadowYard");
    scene->attachChild(world, -1);
    if (lit->instanceOf(&eEnvironment::_TypeInfo))
        for (const eRef<eLight>& light : static_cast<eEnvironment*>(lit)->lights)
            world->lights.add(light);
    surface("shadowYardGround", world, meshbuild::floor(800, 800, 2), eSRP(kIdentity, kYard, 1.0f), kNormal, kGrass,
            kFloor);

    const ePoint3 post = kYard + ePoint3(140, 0, 0);
    surface("shadowLampPost", world, meshbuild::column(6, 260, 2), eSRP(kIdentity, post, 1.0f), kNormal, kBrick,
            kPost)
        ->setNoCollisionFlags(kNoCollision);
    surface("shadowLamp", world, meshbuild::cube(14), eSRP(kIdentity, post + ePoint3(0, 0, 270), 1.0f), kNormal,
            kBrick, kLamp)
        ->setNoCollisionFlags(kNoCollision);

    // The actor's origin is the crate's centre.
    Actor* crate = scriptedActor(world, "shadowCrate", kYard + ePoint3(0, 0, 200), "scripts/shadowCrate.def");
    surface("shadowCrateBody", crate, meshbuild::cube(30), eSRP(kIdentity, ePoint3(0, 0, 0), 1.0f), kNormal, kBrick,
            kCrate)
        ->setNoCollisionFlags(kNoCollision);

    auto* start = new eTransform("shadowStart", world);
    // Turned half round: unturned, a mark faces south.
    start->local = start->setWorld(eSRP(eQuat(ePoint3(0, 0, 1), 32768, true), kYard + ePoint3(-150, -250, 5), 1.0f));
}

} // namespace mkscene
