// The court's throwers and what they throw (mkscene).
//
// The thrown things are actors that egg factories copy, each saved alone
// under the build path with its script and a small mesh that never
// collides (a bullet sweeping its sphere must not meet its own body): the
// hero's egg, the hunter's bullet (an arrow along its forward axis, which
// its flight turns along its course) and the balloon bomb (a cube). The
// bomb's crosshair is one flat quad of its own file, "bomba_celownik.ar".
//
// In the court's north-east quarter, north of the middle wall's open gap
// and away from the other runs' ways, stand two creatures of the walk map:
// a hunter (enemies/hunter.def) facing south over the gap, and a bomber
// (enemies/bomber.def) on the platform in the corner, facing south-west.
// Both wait until the hero comes near. The mark "projectilesStart" lies
// between the gap and the hunter, where the run that meets them starts.
#include "mkscene_projectiles.h"

#include "mkscene_build.h"

#include "meshbuild/meshBuild.h"

#include "ai/enemyMap.h"
#include "core/Archive.h"
#include "core/Quat.h"
#include "render/TriMesh.h"
#include "scene/Proxy.h"
#include "scene/Transform.h"
#include "script/Actor.h"

#include <cstdio>
#include <string>

namespace mkscene {

namespace {

const eQuat kIdentity(0, 0, 0, 1);

// A mesh that draws but never collides.
void ghostMesh(const char* name, eGroup* parent, SavableGeoSet* set, const char* texture)
{
    texturedMesh(name, parent, set, texture)->setNoCollisionFlags(0x00FF);
}

// An actor file: the actor `name` running `script`, its body one mesh, in a
// group of its own (the actor loader takes the first actor it holds).
bool saveThrownActor(const char* file, const char* name, const char* script, SavableGeoSet* body,
                     const char* texture)
{
    eRef<eGroup> root(new eGroup);
    root->setName(name);
    Actor* actor = scriptedActor(root, name, ePoint3(0, 0, 0), script);
    ghostMesh((std::string(name) + "Body").c_str(), actor, body, texture);
    return save((std::string("build/gcn/") + file).c_str(), root);
}

} // namespace

bool saveProjectileFiles()
{
    // The crosshair lies flat, a little wider than a cell of the court's map.
    eRef<eTransform> crosshair(new eTransform("bomba_celownik", nullptr));
    ghostMesh("celownikQuad", crosshair, meshbuild::floor(96, 96, 1), "levels/demo/sign.bmp");
    return save("build/gcn/bomba_celownik.ar", crosshair) &&
           saveThrownActor("objects/egg.ar", "egg", "scripts/egg.def", meshbuild::cube(6), "levels/demo/sign.bmp") &&
           saveThrownActor("objects/hunterBullet.ar", "hunterBullet", "enemies/hunterBullet.def",
                           meshbuild::arrow(24, 10), "levels/demo/brick.tga") &&
           saveThrownActor("objects/balloonBomb.ar", "balloonBomb", "enemies/balloonBomb.def", meshbuild::cube(12),
                           "levels/demo/brick.tga");
}

void projectileThrowers(eNPCMap* map, eGroup* world)
{
    // Turned as the court's warden is: a quarter turn faces west, an eighth
    // south-west.
    const eQuat southWest(ePoint3(0, 0, 1), 8192, true);
    auto* hunter = new eProxy("hunter", map, "enemies/hunter.def", eProxy::ENEMY);
    hunter->local = hunter->setWorld(eSRP(kIdentity, ePoint3(210, 480, 0), 1.0f));
    auto* bomber = new eProxy("bomber", map, "enemies/bomber.def", eProxy::ENEMY);
    bomber->local = bomber->setWorld(eSRP(southWest, ePoint3(540, 540, 96), 1.0f));
    mark("projectilesStart", world, ePoint3(210, 180, 0));
}

} // namespace mkscene
