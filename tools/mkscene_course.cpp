#include "mkscene_course.h"

#include "mkscene_build.h"

#include "meshbuild/meshBuild.h"

#include "render/TriMesh.h"
#include "scene/Animate.h"
#include "scene/BezierSpline.h"
#include "scene/Ctrl.h"
#include "scene/PathConstrainCtrl.h"
#include "scene/Scene.h"
#include "scene/Zone.h"
#include "scene/actions.h"
#include "script/Actor.h"

#include <cmath>
#include <string>

namespace coursescene {
namespace {

constexpr float kPi = 3.14159265f;
const eQuat kIdentity(0, 0, 0, 1);

ePoint3 onCircle(float radius, float radians)
{
    return kCentre + ePoint3(radius * std::cos(radians), radius * std::sin(radians), 0.0f);
}

// A circle of four quarter arcs, counter-clockwise from due east.
eBezierSplineNode* circle(const char* name, eGroup* parent, float radius)
{
    const float k = 0.5522848f * radius;
    auto* s = new eSpline3D;
    for (int i = 0; i <= 4; ++i) {
        const float a = float(i % 4) * kPi / 2.0f;
        const ePoint3 p = onCircle(radius, a);
        const ePoint3 tangent(-std::sin(a) * k, std::cos(a) * k, 0.0f);
        s->addKnot(p, p - tangent, p + tangent);
    }
    s->length = 2.0f * kPi * radius;
    auto* node = new eBezierSplineNode;
    node->setName(name);
    node->addSpline(s);
    parent->attachChild(node, -1);
    return node;
}

// A rock's outline: a square clockwise seen from above, as the course camera
// wants obstacle outlines (from the end nearest the course's start forward
// to the other it passes the side that faces the course).
void outline(const char* name, eGroup* parent, const ePoint3& c, float h)
{
    const ePoint3 corners[5] = {c + ePoint3(-h, -h, 0), c + ePoint3(-h, h, 0), c + ePoint3(h, h, 0),
                                c + ePoint3(h, -h, 0), c + ePoint3(-h, -h, 0)};
    auto* s = new eSpline3D;
    for (int i = 0; i < 5; ++i) {
        const ePoint3 next = corners[i < 4 ? i + 1 : 1] - corners[i];
        const ePoint3 before = corners[i] - corners[i > 0 ? i - 1 : 3];
        s->addKnot(corners[i], corners[i] - before / 3.0f, corners[i] + next / 3.0f);
    }
    s->length = 8.0f * h;
    auto* node = new eBezierSplineNode;
    node->setName(name);
    node->addSpline(s);
    parent->attachChild(node, -1);
}

eTriMesh* shape(const std::string& name, eGroup* parent, const ePoint3& at, SavableGeoSet* set, const char* texture)
{
    auto* place = new eTransform((name + "Place").c_str(), parent);
    place->local = place->setWorld(eSRP(kIdentity, at, 1.0f));
    return mkscene::texturedMesh(name, place, set, texture);
}

// The rotation whose heading, the boat's (0, -1, 0), has the yaw given
// (radians, atan2(y, x)). Rotations about +z turn clockwise.
eQuat heading(float yaw)
{
    const float clockwise = -kPi / 2.0f - yaw;
    int units = int(std::lround(clockwise / (2.0f * kPi) * 65536.0f)) % 65536;
    if (units < 0)
        units += 65536;
    return eQuat(ePoint3(0, 0, 1), units, true);
}

// Round the course line once a lap, facing along it: the position from the
// path at an even share of the lap, the heading keyed every eighth of it.
void boat(eScene* scene, eBezierSplineNode* course)
{
    auto* actor = new Actor("courseBoat");
    scene->attachChild(actor, -1);
    actor->local = actor->setWorld(eSRP(heading(kPi / 2.0f), onCircle(kCourseR, 0.0f), 1.0f));
    actor->setInitialSRP(actor->local);
    actor->setScriptName("scripts/courseBoat.def");
    actor->addTrack(new eTrack("ride", 0, kLap, LOOP_REPEAT));

    auto* along = new eFloatLeafCtrl;
    along->addKey(eKey<float>(0, 0, 1, 1));
    along->addKey(eKey<float>(kLap, 1, 1, 1));
    auto* turn = new eRotationLeafCtrl;
    turn->afterType = OORT_CYCLE;
    eQuat last = heading(kPi / 2.0f);
    for (int k = 0; k <= 8; ++k) {
        eQuat q = heading(kPi / 2.0f + float(k) * kPi / 4.0f);
        // Keys on one side of the double cover, so no segment turns the long way.
        if (q.x * last.x + q.y * last.y + q.z * last.z + q.w * last.w < 0.0f)
            q = eQuat(-q.x, -q.y, -q.z, -q.w);
        turn->addKey(eKey<eQuat>(kLap * float(k) / 8.0f, q, q, q));
        last = q;
    }
    auto* curves = new eSRPMultiCtrl;
    curves->addTrack(new eSRPCombineCtrl(new ePathConstrainCtrl(course, along), turn, nullptr));
    actor->ctrl = static_cast<eCtrl<eSRP>*>(curves);
    // The curves give the boat's place itself, not a motion to add to it.
    actor->flags &= ~(PIVOT_CTRL_MOTION | PIVOT_CTRL_BLENDED);
    shape("courseBoatHull", actor, ePoint3(0, 0, 10), meshbuild::cube(30), "levels/demo/sign.bmp");
    shape("courseBoatCabin", actor, ePoint3(0, 15, 40), meshbuild::column(12, 25, 1), "levels/demo/brick.tga");
}

} // namespace

void build(eScene* scene)
{
    auto* course = new eGroup("course", scene);
    eBezierSplineNode* line = circle("courseDir", course, kCourseR);
    circle("courseLeft", course, kLeftR);
    circle("courseRight", course, kRightR);
    circle("courseDirLeft", course, kDirLR);
    circle("courseDirRight", course, kDirRR);
    for (int i = 0; i < 3; ++i) {
        const Rock& r = kRocks[i];
        const ePoint3 c = onCircle(r.radius, r.degrees * kPi / 180.0f);
        const std::string name = "courseRock" + std::to_string(i + 1);
        outline(name.c_str(), course, c, r.half);
        shape(name + "Stone", course, c, meshbuild::column(r.half * 0.75f, 160, 2), "levels/demo/brick.tga");
    }
    shape("courseLake", course, kCentre, meshbuild::floor(2 * kLakeHalf, 2 * kLakeHalf, 8), "levels/demo/grass.tga");
    boat(scene, line);

    auto* director = new Actor("courseCameras");
    scene->attachChild(director, -1);
    director->setScriptName("scripts/courseCameras.def");
    // Without tracks of its own its script runs only while it is not paused.
    director->resume();
    // The hero coming to the lake's west shore starts the round, once a
    // level run; the view is his again when it is over (the hero's name is
    // bound when the level's names are, after he has come).
    auto* zone = new eBoxZone(eBox3(ePoint3(-150, -300, -60), ePoint3(150, 300, 200)));
    zone->setName("courseCamerasZone");
    zone->getSensor()->setKind("Murok");
    auto* zonePlace = new eTransform("courseCamerasZonePlace", scene);
    zonePlace->local = zonePlace->setWorld(eSRP(kIdentity, kShore, 1.0f));
    zonePlace->attachChild(zone, -1);
    eAction start(director, "cameraTour", nullptr, 0.0f, true);
    zone->addEnterAction(start);
    eAction back(nullptr, "makeCurrent", nullptr, kRoundSteps, true);
    back.targetName = "$hero";
    zone->addEnterAction(back);
}

} // namespace coursescene
