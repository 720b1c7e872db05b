// The thrower's marks and the shots on the modes yard's lower deck
// (mkscene). The hero strafes from the mark "strafeStart" facing south, the
// yard's first egg target 60 ahead of him. Two more egg targets
// (scripts/eggPost.def): one just beyond the first, inside the camera's
// cone (the first lies below it), and one out east beside him, outside
// every cone. Nothing new stands where his strafe round the first target
// takes him. In the deck's south-west corner a loop path "waterShotLoop"
// of radius 30, 20 above the deck, its actor the water shot
// (scripts/waterShot.def) at its north point: it walks the loop
// counter-clockwise (west first), where a DESTROYABLE crate
// (scripts/eggCrate.def) stands on its west point and the water target
// (scripts/waterTarget.def) on its south point. East, the glove target
// (scripts/gloveTarget.def) stands south-east of the hero, and the glove
// shot (scripts/gloveShot.def) north of it faces west, away from it, so
// that its homing shows. The shots' bodies never collide: a shot sweeping
// its sphere must not meet its own body.
#include "mkscene_eggs.h"

#include "mkscene_build.h"
#include "mkscene_modes.h"
#include "mkscene_splines.h"

#include "meshbuild/meshBuild.h"

#include "collision/ALBox.h"
#include "core/Quat.h"
#include "render/TriMesh.h"
#include "scene/Transform.h"
#include "script/Actor.h"

#include <string>

namespace mkscene {

namespace {

// The surface word of a crate that breaks when a shot hits it.
constexpr uint32_t kDestroyable = 0x80000000u;
// The glove shot flies this far above the deck, the water shot half as high.
constexpr float kShotHeight = 40;

// A shot: an actor with a broad-phase box of its own reaching well past a
// frame's sweep, its body a small cube that draws but never collides.
Actor* shot(eGroup* world, const char* name, const char* script, const ePoint3& at, const eQuat& facing)
{
    Actor* actor = scriptedActor(world, name, at, script);
    actor->local.rotation = facing;
    actor->setWorld(actor->local);
    actor->setInitialSRP(actor->local);
    actor->setNoCollisionFlags(0);
    actor->setALBox(new eALBox(actor, eBox3(at - ePoint3(40, 40, 40), at + ePoint3(40, 40, 40))));
    texturedMesh(std::string(name) + "Body", actor, meshbuild::cube(6), "levels/demo/brick.tga")
        ->setNoCollisionFlags(0x00FF);
    return actor;
}

// A post with its aim point near its top, as the yard's first egg target.
void post(eGroup* world, const char* name, const char* script, const ePoint3& at)
{
    scriptedBody(world, name, script, at, meshbuild::column(8, 70, 2), 0, eBox3(ePoint3(-8, -8, 0), ePoint3(8, 8, 70)));
}

} // namespace

bool saveEggFiles()
{
    eRef<eTransform> sight(new eTransform("eggSight", nullptr));
    texturedMesh("eggSightDisc", sight, meshbuild::disc(17, 20), "levels/demo/sign.bmp")->setNoCollisionFlags(0x00FF);
    return save("build/gcn/objects/eggSight.ar", sight);
}

void eggYard(eGroup* world, const ePoint3& strafe)
{
    const ePoint3& H = strafe;
    post(world, "eggTargetAhead", "scripts/eggPost.def", H + ePoint3(0, -80, 0));
    post(world, "eggTargetAside", "scripts/eggPost.def", H + ePoint3(135, -10, 0));

    // Low enough to meet the crate.
    const ePoint3 loop = H + ePoint3(-100, -125, kShotHeight / 2);
    loopPath("waterShotLoop", world, loop, 30);
    shot(world, "waterShot", "scripts/waterShot.def", loop + ePoint3(0, 30, 0), eQuat(0, 0, 0, 1));
    scriptedBody(world, "eggCrate", "scripts/eggCrate.def", loop + ePoint3(-30, 0, -kShotHeight / 2), meshbuild::cube(10),
                 10, eBox3(ePoint3(-10, -10, 0), ePoint3(10, 10, 20)), kDestroyable);
    post(world, "waterTarget", "scripts/waterTarget.def", loop + ePoint3(0, -30, -kShotHeight / 2));

    post(world, "gloveTarget", "scripts/gloveTarget.def", H + ePoint3(120, -130, 0));
    // A quarter turn about z turns the forward axis (-y) to the west.
    shot(world, "gloveShot", "scripts/gloveShot.def", H + ePoint3(110, 10, kShotHeight),
         eQuat(ePoint3(0, 0, 1), 16384, true));
}

} // namespace mkscene
