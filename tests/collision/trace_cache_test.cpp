// The tracer keeps between segments what a segment does not change (the
// inverse of every frame, the world box of every tree root, the world bound
// of every group's children) and settles most tree nodes by slab tests; the
// reference is the framework's plain walk with an exact clip at every node
// and the frame's inverse built for every object. Over random levels whose
// objects (or frames deep inside them) move and whose geometry is edited
// between rounds, so that a kept bound not remade goes stale, both report the
// same crossings bit for bit, in the same order, with the same walk counts,
// with and without the processor's wider vectors. The walk's node tests by
// themselves: wide and portable alike, and right where they answer.
#include "collision/ALBox.h"
#include "collision/ABTree.h"
#include "collision/Tracer.h"
#include "collision/WalkCache.h"
#include "render/GeoSet.h"
#include "render/Observer.h"
#include "render/TriMesh.h"
#include "scene/Transform.h"
#include "tracescene/traceCheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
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

namespace {

// A coordinate near a few values the node tests treat specially: on a face
// or a corner of the reference box (so the exact clip decides), far out, or
// now and then not a number.
float coordinate(tracescene::Random& rng, float face)
{
    switch (rng.next() % 8) {
    case 0:
        return face;
    case 1:
        return std::nextafter(face, rng.next() % 2 ? 1e30f : -1e30f);
    case 2:
        return rng.uniform(-5e6f, 5e6f);
    case 3:
        return rng.next() % 16 ? face + rng.uniform(-1e-3f, 1e-3f) : std::nanf("");
    default:
        return face + rng.uniform(-40, 40);
    }
}

eABB randomNode(tracescene::Random& rng)
{
    eABB n{};
    const ePoint3 c(rng.uniform(-100, 100), rng.uniform(-100, 100), rng.uniform(-100, 100));
    const ePoint3 h(rng.uniform(0, 30), rng.uniform(0, 30), rng.uniform(0, 30));
    n.min = c - h;
    n.max = c + h;
    // The child words lie between the corners: they must play no part.
    n.first = rng.next();
    n.second = rng.next();
    if (rng.next() % 10 == 0)
        n.max.x = n.min.x; // flat
    return n;
}

// The slab form of a segment against a node, wide and portable: the same
// classification, and a node entered exactly when the exact clip enters it.
TEST(TraceWalk, SegmentNodeTestsAgreeWithTheExactClip)
{
    tracescene::Random rng(5);
    const bool haveWide = [] {
        eWalk_setWideVectors(true);
        return eWalk_wideVectors();
    }();
    int surely = 0, clearly = 0;
    for (int i = 0; i < 200000; ++i) {
        const eABB node = randomNode(rng);
        const eABB root = randomNode(rng);
        const ePoint3 s(coordinate(rng, node.min.x), coordinate(rng, node.max.y), coordinate(rng, node.min.z));
        const ePoint3 e(coordinate(rng, node.max.x), coordinate(rng, node.min.y), coordinate(rng, node.max.z));
        ePoint3 entry;
        const bool exact = eTracer::isectLineBox(entry, s, e, eBox3(node.min, node.max));
        eWalkSlab slab;
        eWalk_setWideVectors(false);
        slab.build(s, e, root);
        const unsigned portable = slab.ready ? slab.classify(node) : 0u;
        if (slab.ready) {
            // Sure answers are right ones.
            if (portable & eWalkSlab::kSurely) {
                ++surely;
                ASSERT_TRUE(exact) << "segment " << i;
            }
            if (!(portable & eWalkSlab::kMaybe)) {
                ++clearly;
                ASSERT_FALSE(exact) << "segment " << i;
            }
        }
        for (bool wide : {false, true}) {
            if (wide && !haveWide)
                continue;
            eWalk_setWideVectors(wide);
            slab.build(s, e, root);
            if (slab.ready) {
                ASSERT_EQ(slab.classify(node), portable) << "segment " << i;
            }
            ASSERT_EQ(slab.enters(node, s, e), exact) << "segment " << i << (wide ? ", wide" : ", portable");
        }
    }
    eWalk_setWideVectors(true);
    // Most nodes are settled without the clip.
    EXPECT_GT(surely, 10000);
    EXPECT_GT(clearly, 10000);
}

// A query box against a node, wide and portable, as eBox3::isect has it
// (touching faces do not meet, a not-a-number meets nothing).
TEST(TraceWalk, BoxNodeTestIsTheStrictOverlap)
{
    tracescene::Random rng(9);
    for (int i = 0; i < 200000; ++i) {
        const eABB node = randomNode(rng);
        eBox3 box(ePoint3(coordinate(rng, node.max.x), coordinate(rng, node.max.y), coordinate(rng, node.max.z)),
                  ePoint3(coordinate(rng, node.min.x), coordinate(rng, node.min.y), coordinate(rng, node.min.z)));
        if (rng.next() % 2)
            std::swap(box.min, box.max);
        const bool want = box.isect(node.min, node.max);
        for (bool wide : {false, true}) {
            eWalk_setWideVectors(wide);
            eWalkBox walkBox;
            walkBox.set(box);
            ASSERT_EQ(walkBox.meets(node), want) << "box " << i << (wide ? ", wide" : ", portable");
        }
    }
    eWalk_setWideVectors(true);
}

// The vertical probe's node test, wide and portable, as the probe wrote it:
// the line through the start beside the node on x or y, or both ends below
// it or both above it, misses; a touched face meets; a NaN rejects nothing.
TEST(TraceWalk, VerticalLineNodeTestAsTheProbeHadIt)
{
    tracescene::Random rng(13);
    int met = 0, missed = 0;
    for (int i = 0; i < 200000; ++i) {
        eABB node = randomNode(rng);
        if (rng.next() % 50 == 0)
            node.min.z = std::nanf("");
        ePoint3 s(coordinate(rng, node.min.x), coordinate(rng, node.max.y), coordinate(rng, node.min.z));
        ePoint3 e(s.x, s.y, coordinate(rng, node.max.z));
        if (rng.next() % 2)
            std::swap(s.z, e.z);
        const bool want = !(s.x < node.min.x || s.y < node.min.y || node.max.x < s.x || node.max.y < s.y ||
                            (s.z < node.min.z && e.z < node.min.z) || (s.z > node.max.z && e.z > node.max.z));
        ++(want ? met : missed);
        for (bool wide : {false, true}) {
            eWalk_setWideVectors(wide);
            eWalkLine line;
            line.set(s, e);
            ASSERT_EQ(line.meets(node), want) << "node " << i << (wide ? ", wide" : ", portable");
        }
    }
    eWalk_setWideVectors(true);
    EXPECT_GT(met, 10000);
    EXPECT_GT(missed, 10000);
}

// The kept world box of a mesh's root follows its frame and its tree
// however they change, and equals a box made afresh.
TEST(TraceWalk, RootBoundsFollowThePlacementAndTheTree)
{
    const tracescene::Scene scene = tracescene::build(2000, false, 3);
    tracescene::Random rng(4);
    const auto same = [](const eWalkBounds& a, const eWalkBounds& b) {
        return a.usable == b.usable && (!a.usable || (std::memcmp(a.lo, b.lo, sizeof a.lo) == 0 &&
                                                          std::memcmp(a.hi, b.hi, sizeof a.hi) == 0 &&
                                                          a.magnitude == b.magnitude));
    };
    int usable = 0;
    for (int round = 0; round < 6; ++round) {
        for (eTriMesh* mesh : scene.meshes) {
            const auto* tree = static_cast<const eGeoArray<eABB>*>(mesh->getGeoSet()->abTree);
            if (!tree || tree->count == 0)
                continue;
            const eWalkBounds& kept = eWalk_rootBounds(mesh, tree->data[0]);
            const eWalkBounds fresh = eWalk_rootWorldBox(tracescene::frameOf(mesh), tree->data[0]);
            ASSERT_TRUE(same(kept, fresh)) << "round " << round << ", mesh " << mesh->getName();
            usable += kept.usable;
        }
        if (round % 2)
            tracescene::moveInnerFrames(scene, rng);
        else
            tracescene::moveThings(scene, rng);
    }
    EXPECT_GT(usable, 0);
}

} // namespace
