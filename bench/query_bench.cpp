// Sphere and upright-cylinder queries against a level of about 100,000
// triangles (terrain tiles of strips, buildings of lists with signs, under
// rotated and scaled transforms; no shape nodes), from the scene's root and
// over the broad phase, beside FCL (a benchmark-only reference) colliding a
// sphere or a cylinder with the same triangles in world space, held in one
// BVH model built once (OBBRSS, FCL's recommended bounding volume for meshes,
// and AABB, for which FCL's shape-mesh path copies the whole model on every
// call, so its figures mostly measure that copy). Queries sit near random triangles, about the size of the game's
// characters. Two modes each: stop at the first contact (FCL: one contact
// wanted), and every contact (FCL: all colliding triangles).
#include "collision/ALBox.h"
#include "collision/QueryShapes.h"
#include "queryscene/queryCheck.h"
#include "render/Observer.h"

#include <benchmark/benchmark.h>
#include <fcl/fcl.h>

#include <memory>
#include <vector>

namespace {

constexpr int kTriangles = 100000;
constexpr int kQueries = 16384;

struct Probe {
    ePoint3 centre;
    float radius, height;
};

struct Level {
    tracescene::Scene scene = tracescene::build(kTriangles, false, 1, false);
    std::vector<std::array<ePoint3, 3>> triangles = tracescene::worldTriangles(scene);
    std::vector<Probe> probes;

    Level()
    {
        tracescene::Random rng(7);
        for (int i = 0; i < kQueries; ++i) {
            const std::array<ePoint3, 3>& t = triangles[rng.next() % triangles.size()];
            const ePoint3 c = (t[0] + t[1] + t[2]) * (1.0f / 3.0f) +
                              ePoint3(rng.uniform(-1, 1), rng.uniform(-1, 1), rng.uniform(-1, 2));
            probes.push_back({c, rng.uniform(0.5f, 2.0f), rng.uniform(1.0f, 4.0f)});
        }
    }
};

Level& level()
{
    static Level l;
    return l;
}

template <class BV>
std::shared_ptr<fcl::BVHModel<BV>> fclModel()
{
    static std::shared_ptr<fcl::BVHModel<BV>> model = [] {
        auto m = std::make_shared<fcl::BVHModel<BV>>();
        const auto& tris = level().triangles;
        m->beginModel(int(tris.size()), int(tris.size() * 3));
        for (const auto& t : tris)
            m->addTriangle(fcl::Vector3d(t[0].x, t[0].y, t[0].z), fcl::Vector3d(t[1].x, t[1].y, t[1].z),
                           fcl::Vector3d(t[2].x, t[2].y, t[2].z));
        m->endModel();
        return m;
    }();
    return model;
}

// Counts the contacts; the query's own answers stand.
template <class Query>
class Counting : public Query {
public:
    long contacts = 0;
    int hit(const ePoint3& point, eGeometry* geometry, int triangle, ePlane& plane) override
    {
        ++contacts;
        return Query::hit(point, geometry, triangle, plane);
    }
    int hit(const ePoint3& point) override
    {
        ++contacts;
        return Query::hit(point);
    }
};

// Returns the contacts of every query run.
template <class Run>
long runAll(benchmark::State& state, Run run)
{
    const std::vector<Probe>& probes = level().probes;
    size_t i = 0;
    long met = 0, contacts = 0;
    for (auto _ : state) {
        long n = run(probes[i]);
        met += n > 0;
        contacts += n;
        if (++i == probes.size())
            i = 0;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["met"] = benchmark::Counter(double(met) / double(state.iterations()));
    state.counters["contacts"] = benchmark::Counter(double(contacts) / double(state.iterations()));
    return contacts;
}

// Argument 0: the first contact ends the query; 1: every contact.
void modes(benchmark::internal::Benchmark* b)
{
    b->Arg(0)->Arg(1)->ArgName("all");
}

template <class Query>
void setShape(Query& q, const Probe& p);
template <>
void setShape(Counting<eSphereIsectAction>& q, const Probe& p)
{
    q.radius = p.radius;
    q.centre = p.centre;
}
template <>
void setShape(Counting<eCylinderIsectAction>& q, const Probe& p)
{
    q.radius = p.radius;
    q.height = p.height;
    q.centre = p.centre;
}

template <class Query>
void BM_Ours(benchmark::State& state)
{
    level();
    Counting<Query> q;
    q.continueAfterHit = int(state.range(0));
    runAll(state, [&](const Probe& p) {
        setShape(q, p);
        q.clean();
        q.contacts = 0;
        q.action(level().scene.root);
        return q.contacts;
    });
}

// As the game runs them: the query's broad-phase box is moved to its bound
// and the colliders it lists (terrain tiles and buildings, each with a static
// box) are visited. A box joins the current scene, the one built last: the
// boxed scene is made current at every run, or once the level is built (a
// first run alone builds it) the query's box would join the level, which has
// no boxes, and meet nothing.
template <class Query>
void BM_OursColliders(benchmark::State& state)
{
    static const tracescene::Scene boxed = tracescene::build(kTriangles, true, 1, false);
    level();
    boxed.root->setAsCurrent();
    eObserver* owner = new eObserver;
    boxed.root->attachChild(owner, -1);
    new eALBox(owner, eBox3(ePoint3(0, 0, 0), ePoint3(0, 0, 0)));
    Counting<Query> q;
    q.continueAfterHit = int(state.range(0));
    q.excludedNode = owner;
    const long contacts = runAll(state, [&](const Probe& p) {
        setShape(q, p);
        q.contacts = 0;
        owner->alBox->set(q.getBox());
        q.iterateColliders(owner->alBox);
        return q.contacts;
    });
    boxed.root->detachChild(owner);
    if (contacts == 0)
        state.SkipWithError("no contact: the query's box listed no collider");
}

template <class BV, bool kCylinder>
void BM_Fcl(benchmark::State& state)
{
    const std::shared_ptr<fcl::BVHModel<BV>> model = fclModel<BV>();
    fcl::CollisionObjectd mesh(model, fcl::Transform3d::Identity());
    fcl::CollisionRequestd request;
    // Every contact: as many as there are triangles.
    request.num_max_contacts = state.range(0) ? size_t(kTriangles) * 2 : 1;
    runAll(state, [&](const Probe& p) {
        std::shared_ptr<fcl::CollisionGeometryd> shape;
        if (kCylinder)
            shape = std::make_shared<fcl::Cylinderd>(p.radius, p.height);
        else
            shape = std::make_shared<fcl::Sphered>(p.radius);
        fcl::Transform3d at = fcl::Transform3d::Identity();
        at.translation() = fcl::Vector3d(p.centre.x, p.centre.y, p.centre.z);
        fcl::CollisionObjectd query(shape, at);
        fcl::CollisionResultd result;
        fcl::collide(&query, &mesh, request, result);
        return long(result.numContacts());
    });
}

BENCHMARK(BM_Ours<eSphereIsectAction>)->Apply(modes);
BENCHMARK(BM_OursColliders<eSphereIsectAction>)->Apply(modes);
BENCHMARK(BM_Fcl<fcl::OBBRSSd, false>)->Apply(modes);
BENCHMARK(BM_Fcl<fcl::AABBd, false>)->Apply(modes);
BENCHMARK(BM_Ours<eCylinderIsectAction>)->Apply(modes);
BENCHMARK(BM_OursColliders<eCylinderIsectAction>)->Apply(modes);
BENCHMARK(BM_Fcl<fcl::OBBRSSd, true>)->Apply(modes);
BENCHMARK(BM_Fcl<fcl::AABBd, true>)->Apply(modes);

// The builds: our trees are built with the level (one per geometry set);
// FCL's model once over the same triangles.
void BM_FclBuildOBBRSS(benchmark::State& state)
{
    const auto& tris = level().triangles;
    for (auto _ : state) {
        fcl::BVHModel<fcl::OBBRSSd> m;
        m.beginModel(int(tris.size()), int(tris.size() * 3));
        for (const auto& t : tris)
            m.addTriangle(fcl::Vector3d(t[0].x, t[0].y, t[0].z), fcl::Vector3d(t[1].x, t[1].y, t[1].z),
                          fcl::Vector3d(t[2].x, t[2].y, t[2].z));
        m.endModel();
        benchmark::DoNotOptimize(m.getNumBVs());
    }
}
BENCHMARK(BM_FclBuildOBBRSS)->Unit(benchmark::kMillisecond);

} // namespace
