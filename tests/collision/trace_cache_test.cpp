// The tracer keeps between segments what a segment does not change (the
// inverse of every frame, the world box of every tree root, the world bound
// of every group's children) and settles most tree nodes by slab tests; the
// reference is the framework's plain walk with an exact clip at every node
// and the frame's inverse built for every object. Over random levels whose
// objects (or frames deep inside them) move and whose geometry is edited
// between rounds, so that a kept bound not remade goes stale, both report the
// same crossings bit for bit, in the same order, with the same walk counts,
// with and without the processor's wider vectors.
#include "collision/ALBox.h"
#include "collision/ABTree.h"
#include "collision/Tracer.h"
#include "render/GeoSet.h"
#include "render/Observer.h"
#include "render/TriMesh.h"
#include "scene/Transform.h"
#include "tracescene/traceCheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using tracescene::Segment;

struct WalkCounts {
    unsigned entered, boxesMet, boxesMissed;

    static WalkCounts now() { return {abstat.isectABBox, abstat.triBoxCountS, abstat.triBoxCountF}; }
    WalkCounts since(const WalkCounts& before) const
    {
        return {entered - before.entered, boxesMet - before.boxesMet, boxesMissed - before.boxesMissed};
    }
    bool operator==(const WalkCounts&) const = default;
};

// One way of running a segment: from the root, or over the colliders of a
// probe box spanning it.
using Route = void (*)(eTracer& tracer, const tracescene::Scene& scene, eObserver* probe, const Segment& s);

void fromRoot(eTracer& tracer, const tracescene::Scene& scene, eObserver*, const Segment& s)
{
    tracer.trace(scene.root, s.from, s.to);
}

void overColliders(eTracer& tracer, const tracescene::Scene&, eObserver* probe, const Segment& s)
{
    tracer.start = s.from;
    tracer.end = s.to;
    probe->alBox->set(tracer.getBox());
    tracer.iterateColliders(probe->alBox);
}

// Segments that lie in a face plane of some tree node (carried to the world
// by the mesh's frame, so within rounding of the face) or run from one of its
// corners: the cases the slab tests leave to the exact clip.
std::vector<Segment> grazing(const tracescene::Scene& scene, tracescene::Random& rng, int count)
{
    std::vector<Segment> out;
    while (int(out.size()) < count) {
        eTriMesh* mesh = scene.meshes[rng.next() % scene.meshes.size()];
        const eGeoArray<eABB>* tree = static_cast<const eGeoArray<eABB>*>(mesh->getGeoSet()->abTree);
        if (!tree || tree->count == 0)
            continue;
        const eABB& n = tree->data[rng.next() % unsigned(tree->count)];
        const int axis = int(rng.next() % 3);
        const float face = rng.next() % 2 ? (&n.min.x)[axis] : (&n.max.x)[axis];
        ePoint3 a(rng.uniform(n.min.x - 3, n.max.x + 3), rng.uniform(n.min.y - 3, n.max.y + 3),
                  rng.uniform(n.min.z - 3, n.max.z + 3));
        ePoint3 b(rng.uniform(n.min.x - 3, n.max.x + 3), rng.uniform(n.min.y - 3, n.max.y + 3),
                  rng.uniform(n.min.z - 3, n.max.z + 3));
        if (rng.next() % 3 == 0)
            a = n.min;
        else
            (&a.x)[axis] = (&b.x)[axis] = face;
        const eMatrix4 m = tracescene::frameOf(mesh).toMatrix4();
        Segment s;
        m.xform43(s.from, a);
        m.xform43(s.to, b);
        out.push_back(s);
    }
    return out;
}

void expectSameAsReference(bool withBoxes, Route route)
{
    const tracescene::Scene scene = tracescene::build(4000, withBoxes, 5);
    eObserver* probe = nullptr;
    if (withBoxes) {
        probe = new eObserver;
        scene.root->attachChild(probe, -1);
        new eALBox(probe, eBox3(ePoint3(0, 0, 0), ePoint3(0, 0, 0)));
    }
    tracescene::Random rng(11);
    // Kept for the whole test, so what the tracer keeps lives across moves.
    tracescene::RecordingTracer tracer;
    tracescene::ReferenceTracer reference;
    tracer.excludedNode = reference.excludedNode = probe;
    long long crossings = 0;
    for (int round = 0; round < 8; ++round) {
        std::vector<Segment> segments = tracescene::segments(scene, 1000, 100 + round, round % 2 ? 0.05f : 1.0f);
        const std::vector<Segment> edges = grazing(scene, rng, 600);
        segments.insert(segments.end(), edges.begin(), edges.end());
        for (bool wide : {true, false}) {
            eTracer::setWideVectors(wide);
            for (size_t i = 0; i < segments.size(); ++i) {
                reference.got.clear();
                WalkCounts before = WalkCounts::now();
                route(reference, scene, probe, segments[i]);
                const WalkCounts want = WalkCounts::now().since(before);
                tracer.got.clear();
                before = WalkCounts::now();
                route(tracer, scene, probe, segments[i]);
                const WalkCounts got = WalkCounts::now().since(before);
                crossings += static_cast<long long>(tracer.got.size());
                ASSERT_EQ(tracescene::differences(reference.got, tracer.got), std::vector<std::string>())
                    << "round " << round << ", segment " << i << (wide ? ", wide" : ", portable");
                ASSERT_TRUE(got == want) << "round " << round << ", segment " << i << ": nodes entered "
                                         << got.entered << " / " << want.entered << ", triangle boxes met "
                                         << got.boxesMet << " / " << want.boxesMet;
            }
        }
        if (round % 2)
            tracescene::moveInnerFrames(scene, rng);
        else
            tracescene::moveThings(scene, rng);
    }
    eTracer::setWideVectors(true);
    if (probe)
        scene.root->detachChild(probe);
    EXPECT_GT(crossings, 2000);
}

TEST(TraceCache, FromTheRootAsTheReferenceWhileThingsMove)
{
    expectSameAsReference(false, fromRoot);
}

TEST(TraceCache, OverCollidersAsTheReferenceWhileThingsMove)
{
    expectSameAsReference(true, overColliders);
}

} // namespace
