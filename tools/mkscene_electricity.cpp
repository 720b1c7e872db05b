// The generator room of the sample level (mkscene). It lies 8,000 below the
// terrain and 6,000 south, behind the fixed viewpoint and out of sight of
// the recorded runs' cameras:
//   - "generatorFloor", a floor 1,000 square;
//   - "generatorCoil", a block on the floor, and "generatorPlate", a slab
//     300 above it on the posts "generatorPostW" and "generatorPostE";
//   - "generator", the actor of scripts/generator.def at the coil's top:
//     its two arcs run up from the coil to the plate, each shown while its
//     cycle is active; the western one hums;
//   - "arcsStart", 420 north of the coil, facing south towards it.
// The arcs' texture is the glow the particle effects use.
#include "mkscene_electricity.h"

#include "mkscene_build.h"

#include "meshbuild/meshBuild.h"

#include "core/Quat.h"
#include "scene/Group.h"

namespace mkscene {

namespace {

const ePoint3 kRoom(2600, -6000, -8000);
constexpr uint32_t kNormal = 0;
constexpr Tint kFloor{90, 90, 100}, kCoil{150, 110, 60}, kPlate{120, 120, 130};
const eQuat kIdentity(0, 0, 0, 1);

eSRP at(const ePoint3& offset)
{
    return eSRP(kIdentity, kRoom + offset, 1.0f);
}

} // namespace

void generatorRoom(eGroup* world)
{
    surface("generatorFloor", world, meshbuild::floor(1000, 1000, 2), at(ePoint3(0, 0, 0)), kNormal,
            "levels/demo/brick.tga", kFloor);
    surface("generatorCoil", world, meshbuild::cube(40), at(ePoint3(0, 0, 40)), kNormal, "levels/demo/brick.tga",
            kCoil);
    surface("generatorPlate", world, meshbuild::floor(320, 120, 1), at(ePoint3(0, 0, 390)), kNormal,
            "levels/demo/brick.tga", kPlate);
    for (const float x : {-170.0f, 170.0f})
        surface(x < 0 ? "generatorPostW" : "generatorPostE", world, meshbuild::column(12, 390, 2),
                at(ePoint3(x, 0, 0)), kNormal, "levels/demo/brick.tga", kPlate);
    scriptedActor(world, "generator", kRoom + ePoint3(0, 0, 80), "scripts/generator.def");
    mark("arcsStart", world, kRoom + ePoint3(0, 420, 0));
}

} // namespace mkscene
