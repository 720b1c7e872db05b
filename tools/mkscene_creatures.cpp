// The creatures corner of the sample level (mkscene). It lies 8,000 below
// the terrain beside the chain corner (mkscene_chain.cpp), 1,000 west of
// it, out of sight of the recorded runs' cameras:
//   - "creatureSnow" and "creatureSand", two patches of ground 300 square
//     side by side, of the sound materials snow and sand, where the hero's
//     footfalls lay prints (the other grounds only play their particle).
//   - "creatureSpider" (scripts/spider.def), hanging 700 over the snow's
//     north side from a thread: its body rides the bone "Dummy01", which
//     its track "drop" lowers 350 (the drop the spider gadget stretches to
//     end 150 over the floor);
//   - the walk map "creatureMap" over the sand with its point "start" far
//     north, the jaws plant "creatureJaws" (scripts/jaws.def), whose head
//     turns on the bone "CIPA", and two butterflies
//     (scripts/cornerButterfly.def): one within the jaws' reach, one beyond.
// The mark "creaturesStart" on the snow's east edge faces west, over the
// snow and the sand.
// The footprint decal, build/gcn/pimFootPrint.ar, is a flat
// quad 14 by 26 that collides with nothing; its box is left out so the
// file names no scene.
#include "mkscene_creatures.h"

#include "mkscene_build.h"

#include "meshbuild/meshBuild.h"

#include "ai/enemyMap.h"
#include "ai/naviPoint.h"
#include "collision/ALBox.h"
#include "core/Quat.h"
#include "render/Material.h"
#include "render/TriMesh.h"
#include "scene/Animate.h"
#include "scene/Ctrl.h"
#include "scene/Group.h"
#include "scene/Transform.h"
#include "script/Actor.h"

#include <cstdint>

namespace mkscene {

namespace {

const ePoint3 kCorner(-140, 3000, -8000);
constexpr uint32_t kNormal = 0;
constexpr unsigned kNoCollision = 0x00FF;
// The ground's sound materials that keep prints.
constexpr uint16_t kSnow = 0x8000, kSand = 1;
constexpr Tint kSnowTint{235, 240, 250}, kSandTint{220, 200, 140}, kPrintTint{90, 90, 100};
constexpr Tint kSpiderTint{40, 30, 30}, kThreadTint{230, 230, 230}, kJawsTint{60, 140, 50}, kWingTint{240, 150, 40};
const eQuat kIdentity(0, 0, 0, 1);
const char* const kTexture = "levels/demo/sign.bmp";

void patch(const char* name, eGroup* world, const ePoint3& at, uint16_t sound, Tint tint)
{
    eTriMesh* mesh =
        surface(name, world, meshbuild::floor(300, 300, 1), eSRP(kIdentity, at, 1.0f), kNormal, kTexture, tint);
    mesh->getMaterial()->physicProp.soundMaterial = sound;
    // Its broad-phase box in the world's frame already, as the first update
    // would put it: the spider over the snow probes the floor through its
    // own box as the level begins, before any update.
    mesh->getALBox()->set(eBox3(at - ePoint3(150, 150, 0), at + ePoint3(150, 150, 0)));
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

// The node and everything under it collides with nothing.
void noCollision(eNode* node)
{
    node->setNoCollisionFlags(kNoCollision);
}

// A bone's position over a track: `from` at its first frame, `to` from
// `reach` on.
eCtrl<eSRP>* boneWay(float first, float reach, float last, const ePoint3& from, const ePoint3& to)
{
    auto* way = new ePoint3LeafCtrl;
    way->addKey(eKey<ePoint3>(first, from, ePoint3(0, 0, 0), ePoint3(0, 0, 0)));
    way->addKey(eKey<ePoint3>(reach, to, ePoint3(0, 0, 0), ePoint3(0, 0, 0)));
    way->addKey(eKey<ePoint3>(last, to, ePoint3(0, 0, 0), ePoint3(0, 0, 0)));
    return new eSRPCombineCtrl(way, nullptr, nullptr);
}

// The spider: tracks "hang" (0, the body still) and "drop" (1, down 350
// over 20 frames and held); its thread runs up from the body out of
// sight. Its script gives it the box that reaches the floor.
void spider(eGroup* world, const ePoint3& at)
{
    Actor* actor = scriptedActor(world, "creatureSpider", at, "scripts/spider.def");
    actor->addTrack(new eTrack("hang", 0, 30, LOOP_REPEAT));
    actor->addTrack(new eTrack("drop", 30, 60, LOOP_SINGLE));
    auto* bone = new eTransform("Dummy01", actor);
    bone->local = eSRP(kIdentity, ePoint3(0, 0, 0), 1.0f);
    auto* curves = new eSRPMultiCtrl;
    curves->addTrack(boneWay(0, 15, 30, ePoint3(0, 0, 0), ePoint3(0, 0, 0)));
    curves->addTrack(boneWay(30, 50, 60, ePoint3(0, 0, 0), ePoint3(0, 0, -350)));
    bone->ctrl = static_cast<eCtrl<eSRP>*>(curves);
    noCollision(surface("spiderBody", bone, meshbuild::cube(12), eSRP(kIdentity, ePoint3(0, 0, 0), 1.0f), kNormal,
                        kTexture, kSpiderTint));
    noCollision(surface("Dadad-Nic / siec", bone, meshbuild::column(1, 1200, 1),
                        eSRP(kIdentity, ePoint3(0, 0, 12), 1.0f), kNormal, kTexture, kThreadTint));
    actor->setNoCollisionFlags(kNoCollision);

}

// A butterfly of the map: a body and two open wings.
void butterfly(eNPCMap* map, const char* name, const ePoint3& at)
{
    Actor* actor = scriptedActor(map, name, at, "scripts/cornerButterfly.def");
    noCollision(surface(std::string(name) + "Body", actor, meshbuild::cube(2), eSRP(kIdentity, ePoint3(0, 0, 0), 1.0f),
                        kNormal, kTexture, kSpiderTint));
    for (float side : {-1.0f, 1.0f})
        noCollision(surface(std::string(name) + (side < 0 ? "WingL" : "WingR"), actor, meshbuild::floor(14, 16, 1),
                            eSRP(kIdentity, ePoint3(9 * side, 0, 0), 1.0f), kNormal, kTexture, kWingTint));
}

// The walk map over the sand, 960 square and 512 up and down about it,
// generated as the level loads; its point "start" first among its
// children, then the jaws and the butterflies.
void jawsMap(eGroup* world, const ePoint3& sand)
{
    constexpr int kCells = 16;
    constexpr float kCell = 60.0f, kHalf = kCells * kCell / 2;
    auto* map = new eNPCMap;
    map->setName("creatureMap");
    world->attachChild(map, -1);
    map->width = map->height = kCells;
    map->cellSize = kCell;
    map->cellShape[0] = 24;
    map->cellShape[1] = 64;
    map->cells.assign(size_t(kCells * kCells), eNPCMapCell());
    map->box = eBox3(sand - ePoint3(kHalf, kHalf, 512), sand + ePoint3(kHalf, kHalf, 512));
    map->setMapStartPoint(sand);
    auto* start = new eNaviPoint;
    start->setName("start");
    start->local = start->setWorld(eSRP(kIdentity, sand + ePoint3(300, 440, 100), 1.0f));
    map->attachChild(start, 0);

    // Its front (-y) faces the hero coming along the patches.
    Actor* jaws = scriptedActor(map, "creatureJaws", sand + ePoint3(-80, 90, 0), "scripts/jaws.def");
    noCollision(surface("creatureJawsStalk", jaws, meshbuild::column(4, 80, 2), eSRP(kIdentity, ePoint3(0, 0, 0), 1.0f),
                        kNormal, kTexture, kJawsTint));
    auto* head = new eTransform("CIPA", jaws);
    head->local = eSRP(kIdentity, ePoint3(0, 0, 90), 1.0f);
    noCollision(surface("creatureJawsHead", head, meshbuild::cube(16), eSRP(kIdentity, ePoint3(0, 0, 0), 1.0f), kNormal,
                        kTexture, kJawsTint));
    butterfly(map, "cornerButterfly1", sand + ePoint3(20, 0, 100));
    butterfly(map, "cornerButterfly2", sand + ePoint3(-80, -360, 80));
}

} // namespace

bool creaturesCorner(eGroup* world)
{
    patch("creatureSnow", world, kCorner, kSnow, kSnowTint);
    patch("creatureSand", world, kCorner + ePoint3(-300, 0, 0), kSand, kSandTint);
    auto* start = new eTransform("creaturesStart", world);
    start->local = start->setWorld(eSRP(eQuat(ePoint3(0, 0, 1), 16384, true), kCorner + ePoint3(130, 0, 5), 1.0f));
    spider(world, kCorner + ePoint3(-60, 90, 700));
    jawsMap(world, kCorner + ePoint3(-300, 0, 0));
    return save("build/gcn/pimFootPrint.ar", footPrint());
}

} // namespace mkscene
