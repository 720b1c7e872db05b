// Checks of a segment trace against brute force: what the tree walk reports
// must be, crossing for crossing and in order, what the triangle test gives
// over every triangle of the same meshes in the order of the trees' leaves
// (no pruning); and every crossing must agree with a double-precision
// Möller-Trumbore test wherever that one is clear of rounding.
#pragma once

#include "collision/Tracer.h"
#include "tracescene/traceScene.h"

#include <string>
#include <vector>

class eTriMesh;

namespace tracescene {

struct Crossing {
    const eGeometry* geometry;
    int triangle;
    ePoint3 point;
    ePlane plane;

    // Bit for bit.
    bool operator==(const Crossing& o) const;
    std::string text() const;
};

// Keeps every crossing and goes on.
class RecordingTracer : public eTracer {
public:
    std::vector<Crossing> got;

    RecordingTracer() { continueAfterHit = 1; }
    int hit(const ePoint3& point, eGeometry* geometry, int triangle, ePlane& plane) override;
    using eTracer::hit;
};

// The trace as it ran before anything was kept between segments: the
// framework's own group and tree walks (every child visited, every tree node
// clipped exactly), the inverse of the object's frame built afresh for every
// object. What the tracer reports must be this, bit for bit.
class ReferenceTracer : public RecordingTracer {
public:
    int isectGroup(eGroup* group) override;
    int isectABNodesOfMesh(eTriMesh* mesh) override;
    bool isectABBox(eABB& node) override;
    void localizeShapeBound() override;
};

// Every crossing of the segment with the parts (meshes and shape nodes),
// part after part, each mesh's triangles in the order of its tree's leaves,
// none passed over, in the frame the trace uses for that piece.
void exhaustive(const std::vector<eGeometry*>& parts, const Segment& segment, std::vector<Crossing>& out);

// The differences between two crossing lists, one line each (at most a few).
std::vector<std::string> differences(const std::vector<Crossing>& want, const std::vector<Crossing>& got);

// The meshes' triangles in world space, in double precision, for the
// Möller-Trumbore check.
class MollerTrumbore {
public:
    explicit MollerTrumbore(const std::vector<eTriMesh*>& meshes);
    // Triangles that the test crosses clearly but the trace did not report,
    // and reported ones that it finds clearly missed, one line each.
    std::vector<std::string> disagreements(const Segment& segment, const std::vector<Crossing>& got) const;

private:
    struct Triangle {
        const eGeometry* mesh;
        int code;
        double a[3], b[3], c[3];
    };
    std::vector<Triangle> triangles;
};

} // namespace tracescene
