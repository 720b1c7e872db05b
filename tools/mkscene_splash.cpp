// The water splash model, build/gcn/water_splash.ar: a crown of foam (a
// square column 48 across and 40 tall) standing on a sheet of foam 112
// across, both in the drop ring's texture. Two top-level meshes, so
// the game loads the file as one group named after it. Nothing of it
// collides, and no mesh has a box, so the file names no scene.
#include "mkscene_splash.h"

#include "mkscene_build.h"

#include "meshbuild/meshBuild.h"

#include "core/Quat.h"
#include "render/TriMesh.h"
#include "scene/Group.h"

namespace mkscene {

namespace {

constexpr uint32_t kNormal = 0;
constexpr unsigned kNoCollision = 0x00FF;
constexpr Tint kFoam{225, 235, 245};

} // namespace

bool waterSplashModel()
{
    const eQuat identity(0, 0, 0, 1);
    eRef<eGroup> file(new eGroup("water_splash", nullptr));
    eTriMesh* crown = surface("splashCrown", file, meshbuild::column(24.0f, 40.0f, 2),
                              eSRP(identity, ePoint3(0, 0, 0), 1.0f), kNormal, "misc/rainDrop.tga", kFoam);
    eTriMesh* sheet = surface("splashSheet", file, meshbuild::disc(16, 56.0f), eSRP(identity, ePoint3(0, 0, 1), 1.0f),
                              kNormal, "misc/rainDrop.tga", kFoam);
    for (eTriMesh* m : {crown, sheet}) {
        m->setNoCollisionFlags(kNoCollision);
        m->setALBox(nullptr);
    }
    return save("build/gcn/water_splash.ar", file);
}

} // namespace mkscene
