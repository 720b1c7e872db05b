// A trace-heavy frame allocates nothing: once the tracer, the frames' kept
// inverses and the broad phase's lists have met a level, tracing the same
// frame's segments again (from the root and over the colliders of a probe
// box moved to each) takes no memory from the heap.
#include "collision/ALBox.h"
#include "collision/Tracer.h"
#include "core/mem.h"
#include "render/Observer.h"
#include "tracescene/traceScene.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class CountingTracer : public eTracer {
public:
    long long crossings = 0;
    CountingTracer() { continueAfterHit = 1; }
    int hit(const ePoint3&, eGeometry*, int, ePlane&) override
    {
        ++crossings;
        return 0;
    }
};

} // namespace

TEST(TraceFrame, ASecondFrameOfTracesAllocatesNothing)
{
    const tracescene::Scene scene = tracescene::build(6000, true, 3);
    const std::vector<tracescene::Segment> segments = tracescene::segments(scene, 2000, 4, 0.5f);
    eObserver* probe = new eObserver;
    scene.root->attachChild(probe, -1);
    new eALBox(probe, eBox3(ePoint3(0, 0, 0), ePoint3(0, 0, 0)));
    CountingTracer tracer;
    tracer.excludedNode = probe;
    unsigned long long before = 0;
    for (int frame = 0; frame < 2; ++frame) {
        if (frame == 1)
            before = eMem_Allocations;
        for (const tracescene::Segment& s : segments) {
            tracer.trace(scene.root, s.from, s.to);
            tracer.start = s.from;
            tracer.end = s.to;
            probe->alBox->set(tracer.getBox());
            tracer.iterateColliders(probe->alBox);
        }
    }
    EXPECT_EQ(eMem_Allocations.load(), before);
    EXPECT_GT(tracer.crossings, 1000);
    scene.root->detachChild(probe);
}
