// The vertical probes turn a triangle away without making its plane where the
// segment is vertical in the triangle's frame and the normal surely points
// along z. That shortcut must never turn away a triangle the full segment
// test crosses: checked directly on triangles made to sit on its edges (on
// an edge, at a corner, nearly upright, nearly degenerate, far out), and over
// random levels whose objects move and whose geometry is edited between
// rounds, where every crossing handed to the probes, their records and the
// walk counts must come out bit for bit as without it.
#include "collision/ALBox.h"
#include "collision/Tracer.h"
#include "collision/WalkCache.h"
#include "game/hero/GroundTest.h"
#include "game/hero/checkers.h"
#include "render/Observer.h"
#include "render/TriMesh.h"
#include "scene/Transform.h"
#include "tracescene/traceCheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using tracescene::Crossing;
using tracescene::Random;
using tracescene::Segment;

// Restores the shortcut whatever a test does.
struct ShortcutScope {
    ~ShortcutScope() { setVerticalShortcut(true); }
};

// A corner near the vertical line x, y: mostly close to it, sometimes on it
// or one float away, now and then far out or not finite.
ePoint3 cornerNear(Random& rng, float x, float y)
{
    const auto near = [&rng](float c) {
        switch (rng.next() % 10) {
        case 0:
            return c;
        case 1:
            return std::nextafter(c, rng.next() % 2 ? 1e30f : -1e30f);
        case 2:
            return c + rng.uniform(-1e-4f, 1e-4f);
        case 3:
            return rng.next() % 50 ? c + rng.uniform(-3e6f, 3e6f) : std::numeric_limits<float>::infinity();
        default:
            return c + rng.uniform(-4, 4);
        }
    };
    return ePoint3(near(x), near(y), rng.uniform(-3, 3));
}

TEST(QueryCache, VerticalShortcutNeverTurnsAwayACrossing)
{
    Random rng(21);
    int turnedAway = 0, crossed = 0;
    for (int i = 0; i < 400000; ++i) {
        const float x = rng.next() % 8 ? rng.uniform(-50, 50) : (rng.next() % 2 ? 0.0f : -0.0f);
        const float y = rng.uniform(-50, 50);
        ePoint3 p[3] = {cornerNear(rng, x, y), cornerNear(rng, x, y), cornerNear(rng, x, y)};
        switch (rng.next() % 6) {
        case 0: // an edge through the line
            p[1] = ePoint3(2 * x - p[0].x, 2 * y - p[0].y, p[1].z);
            break;
        case 1: // a corner on it
            p[2].x = x, p[2].y = y;
            break;
        case 2: // nearly upright: z barely dominant, or not
            p[2] = ePoint3(p[0].x + (p[1].y - p[0].y) * rng.uniform(0.9f, 1.1f),
                           p[0].y - (p[1].x - p[0].x) * rng.uniform(0.9f, 1.1f), p[0].z + rng.uniform(-40, 40));
            break;
        case 3: // nearly degenerate
            p[2] = p[0] + (p[1] - p[0]) * rng.uniform(0, 1) + ePoint3(rng.uniform(-1e-5f, 1e-5f), 0, 0);
            break;
        default:
            break;
        }
        const float top = rng.uniform(-5, 20), bottom = rng.next() % 20 ? rng.uniform(-20, 5) : top;
        ePoint3 s(x, y, top), e(x, y, bottom);
        if (rng.next() % 2)
            std::swap(s, e);
        ePoint3 point;
        ePlane plane;
        const bool crosses = segmentTriangle(s, e, p[0], p[1], p[2], point, plane);
        const bool misses = verticalMisses(s, e, p[0], p[1], p[2]);
        ASSERT_FALSE(crosses && misses) << "triangle " << i << ": " << p[0].x << " " << p[0].y << " " << p[0].z
                                        << " / " << p[1].x << " " << p[1].y << " " << p[1].z << " / " << p[2].x
                                        << " " << p[2].y << " " << p[2].z << ", line " << x << " " << y;
        turnedAway += misses;
        crossed += crosses;
    }
    // The shortcut is really taken, and crossings really tested.
    EXPECT_GT(turnedAway, 50000);
    EXPECT_GT(crossed, 20000);

    // Segments it must leave alone: not vertical, or not finite.
    const ePoint3 a(-1, -1, 0), b(1, -1, 0), c(0, 1, 0);
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const Segment open[] = {{{5, 5, 1}, {5.0001f, 5, -1}},
                            {{5, 5, 1}, {5, 5.0001f, -1}},
                            {{inf, 5, 1}, {inf, 5, -1}},
                            {{nan, 5, 1}, {nan, 5, -1}}};
    for (const Segment& s : open)
        EXPECT_FALSE(verticalMisses(s.from, s.to, a, b, c)) << s.from.x << " " << s.to.x;
}

// Every crossing the probe is handed, in order, beside its records.
class RecordingProbe : public eVerticalTrace {
public:
    std::vector<Crossing> got;

    int hit(const ePoint3& point, eGeometry* geometry, int triangle, ePlane& plane) override
    {
        got.push_back({geometry, triangle, point, plane});
        return eVerticalTrace::hit(point, geometry, triangle, plane);
    }
    using eVerticalTrace::hit;
};

struct ProbeRun {
    std::vector<Crossing> crossings;
    int groundType, ceilingType, groundTriangle, ceilingTriangle;
    ePoint3 groundPoint, ceilingPoint;
    unsigned entered, boxesMet, boxesMissed;
};

template <class Probe = RecordingProbe>
ProbeRun runProbe(eALBox* box, const Segment& s, float ground, float ceiling, eNode* excluded)
{
    const unsigned entered = abstat.isectABBox, met = abstat.triBoxCountS, missed = abstat.triBoxCountF;
    Probe p;
    p.start = s.from;
    p.end = s.to;
    p.groundThreshold = ground;
    p.ceilingThreshold = ceiling;
    p.excludedNode = excluded;
    p.iterateColliders(box);
    return {p.got,
            p.groundType,
            p.ceilingType,
            p.groundTriangle,
            p.ceilingTriangle,
            p.groundType == -1 ? ePoint3(0, 0, 0) : p.groundPoint,
            p.ceilingType == -1 ? ePoint3(0, 0, 0) : p.ceilingPoint,
            abstat.isectABBox - entered,
            abstat.triBoxCountS - met,
            abstat.triBoxCountF - missed};
}

bool samePoint(const ePoint3& a, const ePoint3& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The same crossings in the same order, the same records and walk counts.
void expectSameRun(const ProbeRun& want, const ProbeRun& got, const std::string& where)
{
    ASSERT_EQ(tracescene::differences(want.crossings, got.crossings), std::vector<std::string>()) << where;
    ASSERT_TRUE(got.groundType == want.groundType && got.ceilingType == want.ceilingType &&
                got.groundTriangle == want.groundTriangle && got.ceilingTriangle == want.ceilingTriangle &&
                samePoint(got.groundPoint, want.groundPoint) && samePoint(got.ceilingPoint, want.ceilingPoint))
        << where;
    ASSERT_TRUE(got.entered == want.entered && got.boxesMet == want.boxesMet && got.boxesMissed == want.boxesMissed)
        << where << ": nodes entered " << got.entered << " / " << want.entered;
}

// A vertical probe somewhere over the level, up to 400 long, with its
// thresholds between its ends; upwards when asked.
struct VerticalCase {
    Segment segment;
    float ground, ceiling;
};

VerticalCase verticalCase(Random& rng, const eBox3& b, bool upwards)
{
    const float x = rng.uniform(b.min.x, b.max.x), y = rng.uniform(b.min.y, b.max.y);
    const float top = rng.uniform(b.min.z, b.max.z + 20), bottom = top - rng.uniform(0, 400);
    const float ground = rng.uniform(bottom, top), ceiling = rng.uniform(ground, top);
    VerticalCase c{{ePoint3(x, y, top), ePoint3(x, y, bottom)}, ground, ceiling};
    if (upwards)
        std::swap(c.segment.from, c.segment.to);
    return c;
}

// The probe box around the segment.
void setProbeBox(eALBox* box, const Segment& s)
{
    eTracer bounds;
    bounds.start = s.from;
    bounds.end = s.to;
    box->set(bounds.getBox());
}

// Over random levels (an identity terrain tile and objects under moving
// frames), vertical probes over the colliders of a box around them and
// ground tests under moving nodes: the same crossings, records and walk
// counts with the shortcut as without, round after round of moves and edits.
TEST(QueryCache, VerticalProbesAsWithoutTheShortcutWhileThingsMove)
{
    ShortcutScope restore;
    const tracescene::Scene scene = tracescene::build(6000, true, 13);
    scene.root->setAsCurrent();
    eRef<eObserver> probeNode(new eObserver);
    scene.root->attachChild(probeNode, -1);
    new eALBox(probeNode, eBox3(ePoint3(0, 0, 0), ePoint3(0, 0, 0)));
    // Ground tests hang under a few of the moving objects' frames.
    std::vector<eGroundTest*> grounds;
    for (size_t k = 0; k < scene.objects.size() && grounds.size() < 12; k += 3) {
        auto* g = new eGroundTest("ground test", 8, 20);
        static_cast<eGroup*>(scene.objects[k].first)->attachChild(g, -1);
        g->init();
        grounds.push_back(g);
    }
    Random rng(17);
    const eBox3& b = scene.bounds;
    long long crossings = 0, floors = 0;
    for (int round = 0; round < 8; ++round) {
        // Where a probe found ground, for the ground tests to stand on.
        std::vector<ePoint3> footing;
        for (int i = 0; i < 600; ++i) {
            const VerticalCase c = verticalCase(rng, b, i % 2);
            const Segment& s = c.segment;
            const float x = s.from.x, y = s.from.y, ground = c.ground, ceiling = c.ceiling;
            setProbeBox(probeNode->alBox, s);
            setVerticalShortcut(false);
            const ProbeRun want = runProbe(probeNode->alBox, s, ground, ceiling, probeNode);
            setVerticalShortcut(true);
            const ProbeRun got = runProbe(probeNode->alBox, s, ground, ceiling, probeNode);
            crossings += static_cast<long long>(got.crossings.size());
            if (got.groundType != -1)
                footing.push_back(ePoint3(x, y, b.max.z));
            expectSameRun(want, got, "round " + std::to_string(round) + ", segment " + std::to_string(i));
            if (HasFatalFailure())
                return;
        }
        for (size_t k = 0; k < grounds.size(); ++k) {
            grounds[k]->setPos(footing.empty() ? b.max : footing[rng.next() % footing.size()]);
            float want = 0, got = 0;
            setVerticalShortcut(false);
            const bool foundBefore = grounds[k]->floor(want);
            setVerticalShortcut(true);
            const bool found = grounds[k]->floor(got);
            ASSERT_EQ(found, foundBefore) << "round " << round << ", ground test " << k;
            if (found) {
                ASSERT_TRUE(samePoint(ePoint3(0, 0, got), ePoint3(0, 0, want)))
                    << "round " << round << ", ground test " << k << ": " << got << " / " << want;
            }
            floors += found;
        }
        if (round % 2)
            tracescene::moveInnerFrames(scene, rng);
        else
            tracescene::moveThings(scene, rng);
    }
    for (eGroundTest* g : grounds)
        g->parent->detachChild(g);
    scene.root->detachChild(probeNode);
    EXPECT_GT(crossings, 1000);
    EXPECT_GT(floors, 20);
}

// The vertical probe as it walked before the tracer's walk made its node
// test inline: the framework's walk of every tree, the probe's node test
// written out (the world vertical line for a mesh at the identity placement,
// else the exact clip of the local segment).
class FrameworkWalkProbe : public RecordingProbe {
public:
    int isectABNodesOfMesh(eTriMesh* mesh) override
    {
        const eTransform* t = mesh->getParentTransform();
        identity = !t || t->getWorldSRP() == identityPlacement;
        return eIsectAction::isectABNodesOfMesh(mesh);
    }
    bool isectABBox(eABB& box) override
    {
        if (!identity) {
            ePoint3 entry;
            return !noFrame && isectLineBox(entry, localStart, localEnd, eBox3(box.min, box.max));
        }
        const float sx = start.x, sy = start.y, sz = start.z, ez = end.z;
        return !(sx < box.min.x || sy < box.min.y || box.max.x < sx || box.max.y < sy ||
                 (sz < box.min.z && ez < box.min.z) || (sz > box.max.z && ez > box.max.z));
    }
};

// Over random levels whose objects move, vertical probes (and some a little
// off the vertical, whose line is the start's), with the wide node tests and
// the portable ones: every crossing in the same order, the same records and
// walk counts as the framework's walk gives.
TEST(QueryCache, VerticalWalkAsTheFrameworkWalkWhileThingsMove)
{
    const tracescene::Scene scene = tracescene::build(6000, true, 21);
    scene.root->setAsCurrent();
    eRef<eObserver> probeNode(new eObserver);
    scene.root->attachChild(probeNode, -1);
    new eALBox(probeNode, eBox3(ePoint3(0, 0, 0), ePoint3(0, 0, 0)));
    Random rng(23);
    const eBox3& b = scene.bounds;
    long long crossings = 0;
    for (int round = 0; round < 6; ++round) {
        for (int i = 0; i < 400; ++i) {
            VerticalCase c = verticalCase(rng, b, i % 2);
            Segment& s = c.segment;
            if (i % 7 == 0)
                s.to.x += rng.uniform(-3, 3);
            const float ground = c.ground, ceiling = c.ceiling;
            setProbeBox(probeNode->alBox, s);
            const ProbeRun want = runProbe<FrameworkWalkProbe>(probeNode->alBox, s, ground, ceiling, probeNode);
            for (bool wide : {true, false}) {
                eWalk_setWideVectors(wide);
                const ProbeRun got = runProbe(probeNode->alBox, s, ground, ceiling, probeNode);
                crossings += static_cast<long long>(got.crossings.size());
                expectSameRun(want, got,
                              "round " + std::to_string(round) + ", segment " + std::to_string(i) +
                                  (wide ? ", wide" : ", portable"));
                if (HasFatalFailure()) {
                    eWalk_setWideVectors(true);
                    return;
                }
            }
        }
        eWalk_setWideVectors(true);
        if (round % 2)
            tracescene::moveInnerFrames(scene, rng);
        else
            tracescene::moveThings(scene, rng);
    }
    scene.root->detachChild(probeNode);
    EXPECT_GT(crossings, 1000);
}

} // namespace
