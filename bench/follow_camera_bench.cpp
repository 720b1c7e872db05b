// The follow camera's update over the trace benchmark's 100,000-triangle
// level (as heroLevel.h lays it out), through the game camera's frame: one
// evalFrame at 60 Hz (dt 0.5 scene units, three sub-steps, each one follow
// update with its collision query), the hero stepping to and fro by up to 30
// units along his heading so that the eye keeps moving. Three places:
//   open     the hero on open ground;
//   pillar   a pillar 60 across and 300 high 150 behind him, in the eye's way;
//   corridor the hero in a corridor 120 wide, its walls 170 above his feet
//            and its closed end 250 behind him, which pulls the eye in (no
//            roof: the camera target's floor search would meet it first).
// BM_FollowFrame/place/0 times such frames (counter "substep": the time of
// one sub-step); BM_FollowFrame/place/1 the worst frame, in which a swing
// starts (its two probes beside the update's own query) each frame.
// BM_FollowQuery/place runs the same frames with the collision query and
// without it, the difference being the query's share of a sub-step
// ("query"), and beside it Bullet sweeps a sphere of the camera's radius
// (29) from each update's collision pivot to its eye through the same
// triangles (btCollisionWorld::convexSweepTest, "bullet" a sweep), as
// bench/cdr_bench.cpp does; "ratio" is ours over Bullet's. These three are
// timed in the thread's processor time, so that the machine's other work
// does not count.
#include "heroLevel.h"

#include "camshake/shakeTrack.h"
#include "core/messages.h"
#include "game/camera/FollowCameraCtrl.h"
#include "game/camera/GameCamera.h"
#include "scene/Factory.h"

#include <chrono>
#include <memory>
#include <cmath>
#include <vector>

namespace {

using namespace herolevel;

enum Place { OPEN, PILLAR, CORRIDOR, PLACES };

constexpr int kFrames = 60;
constexpr int kSubSteps = 3;

// What the updates asked of the query: the pivot and the eye answered.
struct Sweep {
    ePoint3 from, to;
};
std::vector<Sweep>* theSweeps = nullptr;

// The hero's follow controller, noting each update's pivot and eye while
// asked to.
class NotedFollow : public eFollowCameraCtrl {
public:
    static eObject* make() { return new NotedFollow; }
    void update(float dt) override
    {
        eFollowCameraCtrl::update(dt);
        if (theSweeps)
            theSweeps->push_back({_prevCdrTarget + ePoint3(0, 0, cdrOffset), _eye});
    }
};

// An upright wall from a to b, `height` tall: two triangles.
void wall(std::vector<Triangle>& out, const ePoint3& a, const ePoint3& b, float height)
{
    const ePoint3 up(0, 0, height);
    out.push_back({a, b, b + up});
    out.push_back({a, b + up, a + up});
}

struct FollowLevel : Level {
    // The pillar and the corridor in Bullet's world, beside the level.
    std::unique_ptr<btTriangleMesh> extraMesh = std::make_unique<btTriangleMesh>();
    std::unique_ptr<btBvhTriangleMeshShape> extraShape;
    std::unique_ptr<btCollisionObject> extraObject = std::make_unique<btCollisionObject>();
    eRef<eGameCamera> camera;
    eFollowCameraCtrl* follow = nullptr;
    eSRP places[PLACES];
    eSRP at;
    int frame = 0;

    static const char* script()
    {
        eFollowCameraCtrl::_TypeInfo.factory = &NotedFollow::make;
        return kFollowedHeroScript;
    }

    FollowLevel() : Level(script(), 0, 1800, 100000)
    {
        // The pillar's place lies 700 south of the start, the corridor's 700
        // north, both on the level's ground; the hero faces +y, his eye
        // behind him at -y.
        std::vector<Triangle> extra;
        const float along[PLACES] = {0.0f, -700.0f, 700.0f};
        for (int p = 0; p < PLACES; ++p) {
            const float x = start.position.x, y = start.position.y + along[p];
            places[p] = eSRP(start.rotation, ePoint3(x, y, groundAt(x, y)), 1.0f);
        }
        {
            const ePoint3 c = places[PILLAR].position + ePoint3(20, -150, -20);
            const ePoint3 k[4] = {c + ePoint3(-30, -30, 0), c + ePoint3(30, -30, 0), c + ePoint3(30, 30, 0),
                                  c + ePoint3(-30, 30, 0)};
            for (int i = 0; i < 4; ++i)
                wall(extra, k[i], k[(i + 1) % 4], 300);
        }
        {
            const ePoint3 o = places[CORRIDOR].position + ePoint3(0, 0, -20);
            const float half = 60, back = -250, front = 250, top = 190;
            wall(extra, o + ePoint3(-half, front, 0), o + ePoint3(-half, back, 0), top);
            wall(extra, o + ePoint3(half, back, 0), o + ePoint3(half, front, 0), top);
            wall(extra, o + ePoint3(-half, back, 0), o + ePoint3(half, back, 0), top);
        }
        bulletworld::addBoxedMeshes(root, extra, kMeshTriangles);
        for (const Triangle& t : extra)
            extraMesh->addTriangle(btVector3(t[0].x, t[0].y, t[0].z), btVector3(t[1].x, t[1].y, t[1].z),
                                   btVector3(t[2].x, t[2].y, t[2].z));
        extraShape = std::make_unique<btBvhTriangleMeshShape>(extraMesh.get(), true);
        extraObject->setCollisionShape(extraShape.get());
        bt->world->addCollisionObject(extraObject.get());
        bt->world->updateAabbs();

        theFactory.add(eGameCamera::kShakeArchive, camshake::build(), &loadObjectProxy);
        camera = new eGameCamera(eString("camera"));
        root->attachChild(camera, -1);
        app.setObserver(camera);
        follow = static_cast<eFollowCameraCtrl*>(hero->findGadget(&eFollowCameraCtrl::_TypeInfo));
        if (follow) {
            eMsg current("makeCurrent");
            follow->vhandler(&current);
            camera->checkFollowCtrlChange();
        }
    }

    ~FollowLevel() { bt->world->removeCollisionObject(extraObject.get()); }

    float groundAt(float x, float y)
    {
        const btVector3 high(x, y, 10000), low(x, y, -10000);
        btCollisionWorld::ClosestRayResultCallback hit(high, low);
        bt->world->rayTest(high, low, hit);
        return hit.hasHit() ? float(hit.m_hitPointWorld.z()) : 0.0f;
    }

    // The hero and his broad-phase box (which his floor probe searches) at p.
    void put(const eSRP& p)
    {
        hero->local = hero->setWorld(p);
        if (hero->alBox)
            hero->alBox->setPos(p.position);
    }

    // The hero at the place, the camera cut to him there.
    void moveTo(int place)
    {
        at = places[place];
        put(at);
        frame = 0;
        camera->cutTo(nullptr, PATH_SEARCH_NONE);
        evalFrame(false);
    }

    void evalFrame(bool swing)
    {
        // Along his heading (+y), to and fro.
        const ePoint3 step(0, 30.0f * std::sin(0.2f * float(frame)), 0);
        put(eSRP(at.rotation, at.position + step, 1.0f));
        if (swing) {
            follow->_autoYaw = 0.0f;
            follow->_autoYawRequest = true;
        }
        camera->evalFrame(kStep, kStep * float(frame));
        ++frame;
    }
};

FollowLevel& level()
{
    static FollowLevel l;
    return l;
}

bool ready(benchmark::State& state, FollowLevel& l)
{
    if (!l.follow) {
        state.SkipWithError("no follow controller in the hero");
        return false;
    }
    return true;
}

void BM_FollowFrame(benchmark::State& state)
{
    FollowLevel& l = level();
    if (!ready(state, l))
        return;
    const bool swing = state.range(1) != 0;
    l.moveTo(int(state.range(0)));
    timeRun(state, kFrames, [&] { l.moveTo(int(state.range(0))); }, [&](int) { l.evalFrame(swing); });
    state.counters["substep"] = benchmark::Counter(double(state.iterations()) * kFrames * kSubSteps,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    if (l.camera->lastSubSteps != kSubSteps)
        state.SkipWithError("the frame did not run three sub-steps");
}

// The thread's processor time in seconds: what the other programs on the
// machine take does not count.
double cpuSeconds()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// Seconds of kFrames frames at the place, with or without the query.
double frames(FollowLevel& l, int place, bool query)
{
    l.follow->_collisionsEnabled = query;
    l.moveTo(place);
    const double t0 = cpuSeconds();
    for (int f = 0; f < kFrames; ++f)
        l.evalFrame(false);
    const double s = cpuSeconds() - t0;
    l.follow->_collisionsEnabled = true;
    return s;
}

void BM_FollowQuery(benchmark::State& state)
{
    FollowLevel& l = level();
    if (!ready(state, l))
        return;
    const int place = int(state.range(0));
    std::vector<Sweep> sweeps;
    theSweeps = &sweeps;
    frames(l, place, true);
    theSweeps = nullptr;
    btSphereShape sphere(ecameraCDR::getRadius());
    double with = 0, without = 0, bullet = 0;
    for (auto _ : state) {
        with += frames(l, place, true);
        without += frames(l, place, false);
        const double t0 = cpuSeconds();
        for (const Sweep& s : sweeps) {
            const btVector3 from(s.from.x, s.from.y, s.from.z), to(s.to.x, s.to.y, s.to.z);
            btCollisionWorld::ClosestConvexResultCallback hit(from, to);
            l.bt->world->convexSweepTest(&sphere, btTransform(btQuaternion::getIdentity(), from),
                                         btTransform(btQuaternion::getIdentity(), to), hit);
            benchmark::DoNotOptimize(hit.m_closestHitFraction);
        }
        bullet += cpuSeconds() - t0;
    }
    const double n = double(state.iterations());
    const double query = (with - without) / (n * kFrames * kSubSteps) * 1e6;
    const double sweep = sweeps.empty() ? 0.0 : bullet / (n * double(sweeps.size())) * 1e6;
    state.counters["substep_us"] = with / (n * kFrames * kSubSteps) * 1e6;
    state.counters["query_us"] = query;
    state.counters["bullet_us"] = sweep;
    state.counters["ratio"] = sweep > 0 ? query / sweep : 0.0;
}

void places(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"place", "swing"});
    for (int p = 0; p < PLACES; ++p)
        for (int swing = 0; swing < 2; ++swing)
            b->Args({p, swing});
}

} // namespace

BENCHMARK(BM_FollowFrame)->Apply(places)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FollowQuery)->ArgName("place")->DenseRange(0, PLACES - 1)->Unit(benchmark::kMillisecond);
