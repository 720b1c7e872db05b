// The motorboat cameras' updates on a course like the probe level's: a
// circular course line of radius 1500, borders 700 to either side, direction
// paths 50 to either side, the boat going round it in 1800 updates (as at
// 60 frames a second), its heading along the course.
//   BM_CourseUpdate/N   the course camera's update with N obstacles (square
//                       rocks spread evenly round the course, alternately
//                       inside and outside it): the course search, the
//                       obstacles' activation and cross-sections, the four
//                       paths' cross-sections, the boundaries' sphere
//                       searches. Counter "active": obstacles in force on
//                       average.
//   BM_CourseCompile/N  the load-time "compile" of N obstacles against the
//                       course line.
//   BM_TrackerUpdate    the tracker camera's update with three trackers
//                       (course line and both direction paths) and a zone
//                       packet in force, the follow update beneath it
//                       without collision (there is no level).
// No outside library runs the same work: a root finder does not do the
// warm-started, budget-bounded searches along closed paths.
#include "collision/ALBox.h"
#include "core/Application.h"
#include "game/camera/GCamera.h"
#include "platform/vmuser.h"
#include "render/Observer.h"
#include "scene/Scene.h"
#include "scene/engineRegistration.h"
#include "script/Actor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr float kPi = 3.14159265f;
constexpr int kLap = 1800;
constexpr float kCourseR = 1500;

eRef<eBezierSplineNode> circle(float radius)
{
    const float k = 0.5522848f * radius;
    eRef<eSpline3D> s(new eSpline3D);
    for (int i = 0; i <= 4; ++i) {
        const float a = float(i % 4) * kPi / 2.0f;
        const ePoint3 p(radius * std::cos(a), radius * std::sin(a), 0.0f);
        const ePoint3 tangent(-std::sin(a) * k, std::cos(a) * k, 0.0f);
        s->addKnot(p, p - tangent, p + tangent);
    }
    s->length = 2.0f * kPi * radius;
    eRef<eBezierSplineNode> node(new eBezierSplineNode);
    node->addSpline(s);
    return node;
}

// A square outline of half side h about c, clockwise seen from above.
eRef<eBezierSplineNode> rock(const ePoint3& c, float h)
{
    const ePoint3 corners[5] = {c + ePoint3(-h, -h, 0), c + ePoint3(-h, h, 0), c + ePoint3(h, h, 0),
                                c + ePoint3(h, -h, 0), c + ePoint3(-h, -h, 0)};
    eRef<eSpline3D> s(new eSpline3D);
    for (int i = 0; i < 5; ++i) {
        const ePoint3 next = corners[i < 4 ? i + 1 : 1] - corners[i];
        const ePoint3 before = corners[i] - corners[i > 0 ? i - 1 : 3];
        s->addKnot(corners[i], corners[i] - before / 3.0f, corners[i] + next / 3.0f);
    }
    s->length = 8.0f * h;
    eRef<eBezierSplineNode> node(new eBezierSplineNode);
    node->addSpline(s);
    return node;
}

// The boat's placement at update i of the lap: on the course line, its
// heading (0, -1, 0) along it.
eSRP boatAt(int i)
{
    const float a = 2.0f * kPi * float(i % kLap) / float(kLap);
    const float yaw = a + kPi / 2.0f;
    // Rotations about +z turn clockwise.
    const int units = int(std::lround((-kPi / 2.0f - yaw) / (2.0f * kPi) * 65536.0f)) & 0xFFFF;
    return eSRP(eQuat(ePoint3(0, 0, 1), units, true), ePoint3(kCourseR * std::cos(a), kCourseR * std::sin(a), 0.0f),
                1.0f);
}

struct Course {
    eApplication app;
    eRef<eObserver> observer{new eObserver};
    eRef<Actor> boat{new Actor("boat")};
    std::vector<eRef<eBezierSplineNode>> paths;

    static bool engineReady()
    {
        static const bool ready = (engineRegistration(), vminit(), true);
        return ready;
    }
    Course()
    {
        engineReady();
        app.setObserver(observer);
        app.getScene()->setAsCurrent();
        app.getScene()->attachChild(boat, -1);
        boat->local = boat->setWorld(boatAt(0));
        // The camera target's floor search runs through the boat's box.
        new eALBox(boat, eBox3(ePoint3(-50, -50, 0), ePoint3(50, 50, 100)));
        for (float r : {kCourseR - 700.0f, kCourseR + 700.0f, kCourseR, kCourseR - 50.0f, kCourseR + 50.0f})
            paths.push_back(circle(r));
    }
    void addRocks(int n)
    {
        for (int i = 0; i < n; ++i) {
            const float a = (float(i) + 0.5f) * 2.0f * kPi / float(n);
            const float r = i % 2 ? kCourseR + 220.0f : kCourseR - 220.0f;
            paths.push_back(rock(ePoint3(r * std::cos(a), r * std::sin(a), 0.0f), 80.0f));
        }
    }
    void move(int i) { boat->local = boatAt(i); }
    template <class G>
    G* camera(G* g)
    {
        g->begin(boat, nullptr);
        g->restart();
        return g;
    }
};

void BM_CourseUpdate(benchmark::State& state)
{
    Course course;
    course.addRocks(int(state.range(0)));
    eRef<eMotorboatCameraCtrl4> cam(course.camera(new eMotorboatCameraCtrl4));
    for (auto& p : course.paths)
        cam->attachSpline(p);
    cam->compile();
    int i = 0;
    long active = 0;
    for (auto _ : state) {
        course.move(++i);
        cam->update(0.5f);
        active += cam->active[0].count + cam->active[1].count;
    }
    state.counters["active"] = benchmark::Counter(double(active) / double(i));
}
BENCHMARK(BM_CourseUpdate)->Arg(0)->Arg(3)->Arg(16);

void BM_CourseCompile(benchmark::State& state)
{
    Course course;
    course.addRocks(int(state.range(0)));
    eRef<eMotorboatCameraCtrl4> cam(course.camera(new eMotorboatCameraCtrl4));
    for (auto& p : course.paths)
        cam->attachSpline(p);
    for (auto _ : state)
        cam->compile();
}
BENCHMARK(BM_CourseCompile)->Arg(16)->Unit(benchmark::kMicrosecond);

void BM_TrackerUpdate(benchmark::State& state)
{
    Course course;
    eRef<eMotorboatCameraCtrl> cam(course.camera(new eMotorboatCameraCtrl));
    cam->useCollision = false;
    for (int k = 2; k < 5; ++k)
        cam->attachSpline(course.paths[size_t(k)]);
    eRef<eCameraZonePacket> packet(new eCameraZonePacket);
    packet->R = 500.0f;
    packet->H = 200.0f;
    cam->setCameraZonePacket(packet, course.boat);
    int i = 0;
    for (auto _ : state) {
        course.move(++i);
        cam->update(0.5f);
    }
}
BENCHMARK(BM_TrackerUpdate);

} // namespace
