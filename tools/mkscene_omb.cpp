// The motion-blur corner of the sample level (mkscene). It lies 8,000 below
// the terrain, 3,000 north of the rain meadow (mkscene_rain.cpp), out of
// sight of the recorded runs' cameras:
//   - "ombGround", a floor 800 square, where the hero starts at "ombStart"
//     on its north edge facing south (-y);
//   - "ombSpinner" (scripts/ombSpinner.def), 300 south of the start and 40
//     up: two crossed flat vanes round an upright axis that spin up to 10
//     degrees a scene time unit, trailing nine fading copies of themselves,
//     one scene update apart (eOMB).
#include "mkscene_omb.h"

#include "mkscene_build.h"

#include "meshbuild/meshBuild.h"

#include "core/Quat.h"
#include "render/TriMesh.h"
#include "script/Actor.h"

#include <cstdint>
#include <string>

namespace mkscene {

namespace {

const ePoint3 kCorner(-2600, 6000, -8000);
constexpr uint32_t kNormal = 0;
constexpr unsigned kNoCollision = 0x00FF;
constexpr Tint kGround{120, 120, 130}, kVane{240, 130, 40};
const eQuat kIdentity(0, 0, 0, 1);

} // namespace

void ombCorner(eGroup* world)
{
    surface("ombGround", world, meshbuild::floor(800, 800, 2), eSRP(kIdentity, kCorner, 1.0f), kNormal,
            "levels/demo/grass.tga", kGround);
    mark("ombStart", world, kCorner + ePoint3(0, 300, 0));
    // Lying flat at knee height, so the camera behind the hero looks down
    // on the trail's fan.
    Actor* spinner = scriptedActor(world, "ombSpinner", kCorner + ePoint3(0, 0, 40), "scripts/ombSpinner.def");
    for (int i = 0; i < 2; ++i)
        surface("ombVane" + std::to_string(i + 1), spinner, meshbuild::floor(320, 36, 1),
                eSRP(eQuat(ePoint3(0, 0, 1), i * 16384, true), ePoint3(0, 0, 0), 1.0f), kNormal,
                "levels/demo/sign.bmp", kVane)
            ->setNoCollisionFlags(kNoCollision);
}

} // namespace mkscene
