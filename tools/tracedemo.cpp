// tracedemo --tris N --segments M [--seed S]: builds a level of about N
// triangles (terrain of strips, buildings of lists, signs of strips on
// nested transforms, trees of cylinder and sphere nodes) and traces M random segments through it three ways:
// through the scene tree, as a visitor over every mesh, and over the
// colliders the broad phase lists for a probe box around each segment.
// Every reported crossing is checked against brute force (the triangle and
// shape tests over every triangle and shape node, in tree-walk order, and a
// double-precision Möller-Trumbore test of the triangles); the statistics follow. Exit
// status 1 on any disagreement.
#include "collision/ALBox.h"
#include "collision/Tracer.h"
#include "render/Observer.h"
#include "render/TriMesh.h"
#include "tracescene/traceCheck.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

namespace {

const char* const kUsage = "usage: tracedemo --tris N --segments M [--seed S]  (N 100 to 1000000, M 1 to 10000000)\n";

[[noreturn]] void usage()
{
    std::fputs(kUsage, stderr);
    std::exit(1);
}

long numberArg(const char* text, long lo, long hi)
{
    return tracescene::numberArg(text, lo, hi, kUsage);
}

// Counts and shows what one way of tracing found wrong.
struct Tally {
    const char* route;
    long long crossings = 0;
    long long faults = 0;

    void check(size_t index, const std::vector<std::string>& lines)
    {
        for (const std::string& l : lines) {
            if (faults < 10)
                std::printf("%s, segment %zu: %s\n", route, index, l.c_str());
            ++faults;
        }
    }
    void print(const eTracer& tracer) const
    {
        std::printf("%-10s %lld crossings, %lld disagreements; %s\n", route, crossings, faults,
                    tracer.statisticsLine().c_str());
    }
};

} // namespace

int main(int argc, char** argv)
{
    long tris = -1, count = -1, seed = 1;
    for (int i = 1; i < argc; ++i) {
        if (i + 1 >= argc)
            usage();
        if (std::strcmp(argv[i], "--tris") == 0)
            tris = numberArg(argv[++i], 100, 1000000);
        else if (std::strcmp(argv[i], "--segments") == 0)
            count = numberArg(argv[++i], 1, 10000000);
        else if (std::strcmp(argv[i], "--seed") == 0)
            seed = numberArg(argv[++i], 0, 0x7FFFFFFF);
        else
            usage();
    }
    if (tris < 0 || count < 0)
        usage();

    Tally tree{"tree"}, visitor{"visitor"}, colliders{"colliders"};
    int triangles = 0;
    {
        // Without broad-phase boxes: the tree walk reaches every mesh.
        const tracescene::Scene scene = tracescene::build(int(tris), false, uint32_t(seed));
        triangles = scene.triangles;
        const std::vector<tracescene::Segment> segments = tracescene::segments(scene, int(count), uint32_t(seed) + 1);
        const tracescene::MollerTrumbore brute(scene.meshes);
        tracescene::RecordingTracer byTree, byVisitor;
        std::vector<tracescene::Crossing> want, wantMeshes;
        // The visitor traces meshes only.
        const std::vector<eGeometry*> meshes(scene.meshes.begin(), scene.meshes.end());
        for (size_t i = 0; i < segments.size(); ++i) {
            const tracescene::Segment& s = segments[i];
            want.clear();
            tracescene::exhaustive(scene.parts, s, want);

            byTree.got.clear();
            byTree.trace(scene.root, s.from, s.to);
            tree.crossings += static_cast<long long>(byTree.got.size());
            tree.check(i, tracescene::differences(want, byTree.got));
            tree.check(i, brute.disagreements(s, byTree.got));

            wantMeshes.clear();
            tracescene::exhaustive(meshes, s, wantMeshes);
            byVisitor.got.clear();
            byVisitor.start = s.from;
            byVisitor.end = s.to;
            scene.root->traverse(byVisitor);
            ++byVisitor.numTraces;
            visitor.crossings += static_cast<long long>(byVisitor.got.size());
            visitor.check(i, tracescene::differences(wantMeshes, byVisitor.got));
        }
        tree.print(byTree);
        visitor.print(byVisitor);
    }
    {
        // The same level with a static box on every terrain tile and
        // building; a probe box spans each segment and the broad phase
        // lists what it overlaps.
        const tracescene::Scene scene = tracescene::build(int(tris), true, uint32_t(seed));
        const std::vector<tracescene::Segment> segments = tracescene::segments(scene, int(count), uint32_t(seed) + 1);
        const tracescene::MollerTrumbore brute(scene.meshes);
        eObserver* probe = new eObserver;
        scene.root->attachChild(probe, -1);
        new eALBox(probe, eBox3(ePoint3(0, 0, 0), ePoint3(0, 0, 0)));
        tracescene::RecordingTracer tracer;
        tracer.excludedNode = probe;
        std::vector<tracescene::Crossing> want;
        std::vector<eGeometry*> listed;
        for (size_t i = 0; i < segments.size(); ++i) {
            const tracescene::Segment& s = segments[i];
            tracer.start = s.from;
            tracer.end = s.to;
            probe->alBox->set(tracer.getBox());
            listed.clear();
            for (int k = 0; k < probe->alBox->colliders.count; ++k)
                for (const auto& [node, parts] : scene.objects)
                    if (node == probe->alBox->colliders[k])
                        listed.insert(listed.end(), parts.begin(), parts.end());
            want.clear();
            tracescene::exhaustive(listed, s, want);

            tracer.got.clear();
            tracer.iterateColliders(probe->alBox);
            ++tracer.numTraces;
            colliders.crossings += static_cast<long long>(tracer.got.size());
            colliders.check(i, tracescene::differences(want, tracer.got));
            // Against every mesh: nothing the broad phase left out is crossed.
            colliders.check(i, brute.disagreements(s, tracer.got));
        }
        colliders.print(tracer);
    }
    std::printf("%d triangles, %ld segments\n", triangles, count);
    std::printf("tree walk:\n");
    abstat.dump(std::cout);
    const bool agreed = tree.faults + visitor.faults + colliders.faults == 0;
    std::printf("%s\n", agreed ? "all crossings agree" : "DISAGREEMENTS");
    return agreed ? 0 : 1;
}
