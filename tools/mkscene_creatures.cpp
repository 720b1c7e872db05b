// The creatures corner of the sample level (mkscene). It lies 8,000 below
// the terrain beside the chain corner (mkscene_chain.cpp), 1,000 west of
// it, out of sight of the recorded runs' cameras:
//   - "creatureSnow" and "creatureSand", two patches of ground 300 square
//     side by side, of the sound materials snow and sand, where the hero's
//     footfalls lay prints (the other grounds only play their particle).
// The footprint decal, build/gcn/pimFootPrint.ar, is a flat
// quad 14 by 26 that collides with nothing; its box is left out so the
// file names no scene.
#include "mkscene_creatures.h"

#include "mkscene_build.h"

#include "meshbuild/meshBuild.h"

#include "core/Quat.h"
#include "render/Material.h"
#include "render/TriMesh.h"
#include "scene/Group.h"

#include <cstdint>

namespace mkscene {

namespace {

const ePoint3 kCorner(-140, 3000, -8000);
constexpr uint32_t kNormal = 0;
constexpr unsigned kNoCollision = 0x00FF;
// The ground's sound materials that keep prints.
constexpr uint16_t kSnow = 0x8000, kSand = 1;
constexpr Tint kSnowTint{235, 240, 250}, kSandTint{220, 200, 140}, kPrintTint{90, 90, 100};
const eQuat kIdentity(0, 0, 0, 1);
const char* const kTexture = "levels/demo/sign.bmp";

void patch(const char* name, eGroup* world, const ePoint3& at, uint16_t sound, Tint tint)
{
    eTriMesh* mesh =
        surface(name, world, meshbuild::floor(300, 300, 1), eSRP(kIdentity, at, 1.0f), kNormal, kTexture, tint);
    mesh->getMaterial()->physicProp.soundMaterial = sound;
}

eRef<eGroup> footPrint()
{
    eRef<eGroup> file(new eGroup("pimFootPrint", nullptr));
    eTriMesh* mesh = surface("footprint", file, meshbuild::floor(14, 26, 1), eSRP(kIdentity, ePoint3(0, 0, 0), 1.0f),
                             kNormal, kTexture, kPrintTint);
    mesh->setNoCollisionFlags(kNoCollision);
    mesh->setALBox(nullptr);
    return file;
}

} // namespace

bool creaturesCorner(eGroup* world)
{
    patch("creatureSnow", world, kCorner, kSnow, kSnowTint);
    patch("creatureSand", world, kCorner + ePoint3(-300, 0, 0), kSand, kSandTint);
    return save("build/gcn/pimFootPrint.ar", footPrint());
}

} // namespace mkscene
