// The movers' field (level 1) and the lake's squid (level 3). Each mover
// hangs in a group of its own beside its path, which the group's name
// begins (the mover base finds its path so); the groups have no placement,
// so the paths' coordinates are the world's. The movers' bodies collide with
// nothing: the walkers' floor probes see only the ground.
//
// The field: ground 1,400 wide (x) and 1,200 deep (y) at kSplinesField's
// height, and a ridge 40 high across its west half at its middle (y), which
// the villager's and the runner's paths cross. The hero's start
// "splinesStart" is on its north edge.
//   villager (scripts/villager.def)  a looped circle of radius 220 west of
//       the middle, walked by the root motion of its track "walk" (a stride
//       of 2 a frame), falling onto the ground under the path;
//   dog (scripts/dog.def)            three knots from the north-east to the
//       south-east, not looped, at speed 12; at the end it sits;
//   bird (scripts/bird.def)          a loop of radius 300 east of the middle,
//       200 above the ground, swerving toward the hero;
//   runner (scripts/runner.def)      a looped circle of radius 450 round the
//       field's middle, its speed raised by its script every 60 steps;
//   fish (scripts/fish.def)          a loop of radius 110 in the swimming
//       pool's west half, 190 under the water's surface.
// The squid (scripts/squid.def) circles 180 above the lake's floor, radius
// 450 about the lake's middle; "squidStart" is north of it on the floor, facing
// south over it.
#include "mkscene_splines.h"

#include "mkscene_build.h"
#include "mkscene_course.h"

#include "meshbuild/meshBuild.h"

#include "core/Quat.h"
#include "render/TriMesh.h"
#include "scene/BezierSpline.h"
#include "scene/Ctrl.h"
#include "scene/Pivot.h"
#include "scene/Scene.h"
#include "script/Actor.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace mkscene {

namespace {

constexpr float kPi = 3.14159265f;
constexpr uint32_t kNormal = 0;
const eQuat kIdentity(0, 0, 0, 1);
constexpr Tint kField{150, 170, 110}, kRidge{170, 150, 110};

// 50 above the field, so the villager falls onto the ridge at its start.
const ePoint3 kVillagerCentre = kSplinesField + ePoint3(-300, 0, 50);
const ePoint3 kBirdCentre = kSplinesField + ePoint3(250, 0, 200);
const ePoint3 kFishCentre(760, 0, -250);
const ePoint3 kSquidCentre = coursescene::kCentre + ePoint3(0, 0, 180);

// The villager's track "walk" (frames 0 to 30, repeating): 60 units of
// stride, taken by its walker as root motion; the pivot itself does not
// move by it.
void strideTrack(Actor* villager)
{
    auto* stride = new ePoint3LeafCtrl;
    stride->afterType = OORT_RELATIVE_REPEAT;
    stride->addKey(eKey<ePoint3>(0, ePoint3(0, 0, 0), ePoint3(0, -2, 0), ePoint3(0, -2, 0)));
    stride->addKey(eKey<ePoint3>(30, ePoint3(0, -60, 0), ePoint3(0, -2, 0), ePoint3(0, -2, 0)));
    villager->addTrack(new eTrack("walk", 0, 30, LOOP_REPEAT));
    auto* curves = new eSRPMultiCtrl;
    curves->addTrack(new eSRPCombineCtrl(stride, nullptr, nullptr));
    villager->ctrl = static_cast<eCtrl<eSRP>*>(curves);
    villager->flags = (villager->flags | PIVOT_CTRL_MOTION) & ~PIVOT_CTRL_APPLIED;
}

} // namespace

void loopPath(const std::string& name, eGroup* parent, const ePoint3& centre, float radius)
{
    const float k = 0.5522848f * radius;
    auto* s = new eSpline3D;
    for (int i = 0; i <= 4; ++i) {
        const float a = float(i % 4) * kPi / 2.0f;
        const ePoint3 p = centre + ePoint3(radius * std::cos(a), radius * std::sin(a), 0.0f);
        const ePoint3 tangent(-std::sin(a) * k, std::cos(a) * k, 0.0f);
        s->addKnot(p, p - tangent, p + tangent, i == 0 || i == 4 ? "east" : i == 2 ? "west" : "");
    }
    s->length = 2.0f * kPi * radius;
    auto* node = new eBezierSplineNode;
    node->setName(name.c_str());
    node->addSpline(s);
    parent->attachChild(node, -1);
}

Actor* mover(eGroup* parent, const char* name, const ePoint3& start, SavableGeoSet* set, Tint tint,
             const std::function<void(const std::string&, eGroup*)>& build, const char* script)
{
    auto* way = new eGroup((std::string(name) + "Way").c_str(), parent);
    build(std::string(name) + "Way_path", way);
    Actor* actor =
        scriptedActor(way, name, start, script ? script : (std::string("scripts/") + name + ".def").c_str());
    eTriMesh* body =
        surface(std::string(name) + "Body", actor, set, eSRP(kIdentity, ePoint3(0, 0, 0), 1.0f), kNormal,
                "levels/demo/brick.tga", tint);
    body->setNoCollisionFlags(0x00FF);
    return actor;
}

void splineMovers(eGroup* world)
{
    const ePoint3& F = kSplinesField;
    deck("splinesField", world, F.x - 700, F.x + 700, F.y - 600, F.y + 600, F.z, kNormal, kField);
    slope("splinesRidgeSouth", world, F.x - 700, F.x, F.y - 120, F.y, F.z, F.z + 40, kNormal, kRidge);
    slope("splinesRidgeNorth", world, F.x - 700, F.x, F.y, F.y + 120, F.z + 40, F.z, kNormal, kRidge);
    mark("splinesStart", world, F + ePoint3(0, 400, 0));

    Actor* villager = mover(world, "villager", kVillagerCentre + ePoint3(220, 0, 0), meshbuild::column(20, 90, 2),
                            Tint{200, 120, 60},
                            [](const std::string& name, eGroup* way) { loopPath(name, way, kVillagerCentre, 220); });
    strideTrack(villager);
    mover(world, "dog", F + ePoint3(150, 350, 0), meshbuild::cube(18), Tint{120, 80, 40},
          [](const std::string& name, eGroup* way) {
              const ePoint3& F = kSplinesField;
              auto* s = new eSpline3D;
              const ePoint3 a = F + ePoint3(150, 350, 0), b = F + ePoint3(450, 0, 0), c = F + ePoint3(200, -400, 0);
              s->addKnot(a, a, a + (b - a) * (1.0f / 3.0f), "kennel");
              s->addKnot(b, b + (a - c) * (1.0f / 6.0f), b + (c - a) * (1.0f / 6.0f), "tree");
              s->addKnot(c, c + (b - c) * (1.0f / 3.0f), c, "gate");
              s->length = (b - a).length() + (c - b).length();
              auto* node = new eBezierSplineNode;
              node->setName(name.c_str());
              node->addSpline(s);
              way->attachChild(node, -1);
          });
    mover(world, "bird", kBirdCentre + ePoint3(300, 0, 0), meshbuild::cube(16), Tint{240, 240, 250},
          [](const std::string& name, eGroup* way) { loopPath(name, way, kBirdCentre, 300); });
    mover(world, "runner", F + ePoint3(450, 0, 0), meshbuild::column(18, 80, 2), Tint{60, 120, 220},
          [](const std::string& name, eGroup* way) { loopPath(name, way, kSplinesField, 450); });
    mover(world, "fish", kFishCentre + ePoint3(110, 0, 0), meshbuild::cube(12), Tint{250, 150, 40},
          [](const std::string& name, eGroup* way) { loopPath(name, way, kFishCentre, 110); });
}

void lakeSquid(eScene* scene)
{
    mover(scene, "squid", kSquidCentre + ePoint3(450, 0, 0), meshbuild::column(35, 70, 2), Tint{180, 60, 160},
          [](const std::string& name, eGroup* way) { loopPath(name, way, kSquidCentre, 450); });
    mark("squidStart", scene, coursescene::kCentre + ePoint3(0, 750, 0));
}

} // namespace mkscene
