/*
 * Collects the crossings of a segment with scene geometry along separate paths and compares the
 * lists. Two tracer classes work inside the framework's own walk and record what it meets, while a
 * plain loop over parts and triangles yields the list the trace should match in content and order.
 * That comparison is bit for bit, so both sides must work in the same local frames. A further
 * check works on world-space corners copied in advance, and looks only at which triangles were
 * crossed, leaving doubtful cases alone.
 */
#include "tracescene/traceCheck.h"

#include "collision/ABTree.h"
#include "collision/ShapeNodes.h"
#include "render/TriMesh.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <set>
#include <utility>

namespace tracescene {

bool Crossing::operator==(const Crossing& o) const
{
    return geometry == o.geometry && triangle == o.triangle && std::memcmp(&point, &o.point, sizeof point) == 0 &&
           std::memcmp(&plane, &o.plane, sizeof plane) == 0;
}

std::string Crossing::text() const
{
    // Nine significant digits tell any two different finite floats apart, so a difference in the
    // last bit still shows in the text.
    char line[200];
    std::snprintf(line, sizeof line, "%p tri %d at (%.9g, %.9g, %.9g) plane (%.9g, %.9g, %.9g; %.9g)",
                  static_cast<const void*>(geometry), triangle, double(point.x), double(point.y), double(point.z),
                  double(plane.n.x), double(plane.n.y), double(plane.n.z), double(plane.d));
    return line;
}

int RecordingTracer::hit(const ePoint3& point, eGeometry* geometry, int triangle, ePlane& plane)
{
    // Point and plane are copied; the geometry pointer serves only as an identity and is never
    // followed by the comparisons or the text.
    got.push_back({geometry, triangle, point, plane});
    return 0;
}

int ReferenceTracer::isectGroup(eGroup* group)
{
    return eIsectAction::isectGroup(group);
}

int ReferenceTracer::isectABNodesOfMesh(eTriMesh* mesh)
{
    return eIsectAction::isectABNodesOfMesh(mesh);
}

// Relies on localizeShapeBound having run for the current object, as it reads the local ends and
// noFrame set there. The entry point is computed but dropped: only whether the segment meets the
// box counts.
bool ReferenceTracer::isectABBox(eABB& node)
{
    ePoint3 entry;
    return !noFrame && isectLineBox(entry, localStart, localEnd, eBox3(node.min, node.max));
}

void ReferenceTracer::localizeShapeBound()
{
    eMatrix4 inverse;
    objectTransform.toInverseMatrix4(inverse);
    unsigned nonFinite = 0;
    // A float whose eight exponent bits are all set is an infinity or a NaN. For example 1.0f is
    // 0x3F800000 and passes as finite, while infinity is 0x7F800000 and is caught. One such
    // element spoils the whole frame.
    for (float e : inverse.m)
        nonFinite |= (std::bit_cast<unsigned>(e) & 0x7F800000u) == 0x7F800000u;
    noFrame = objectTransform.scale == 0.0f || nonFinite;
    if (noFrame) {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        // The ends are overwritten rather than left alone, so that the previous object's local
        // segment cannot be taken for this one's.
        localStart = localEnd = ePoint3(nan, nan, nan);
        localBox = eBox3(localStart, localEnd);
        return;
    }
    inverse.xform43(localStart, start);
    inverse.xform43(localEnd, end);
    // The segment may run either way along an axis, so each bound is sorted: ends (5, 0, 0) and
    // (2, 3, 0) give the box (2, 0, 0) to (5, 3, 0).
    localBox = eBox3(ePoint3(std::min(localStart.x, localEnd.x), std::min(localStart.y, localEnd.y),
                             std::min(localStart.z, localEnd.z)),
                     ePoint3(std::max(localStart.x, localEnd.x), std::max(localStart.y, localEnd.y),
                             std::max(localStart.z, localEnd.z)));
}

// Appends to out without clearing it, so a caller that reuses a list must empty it first.
void exhaustive(const std::vector<eGeometry*>& parts, const Segment& segment, std::vector<Crossing>& out)
{
    for (eGeometry* part : parts) {
        eMatrix4 inverse;
        frameOf(part).toInverseMatrix4(inverse);
        ePoint3 s, e;
        inverse.xform43(s, segment.from);
        inverse.xform43(e, segment.to);
        eTraceCrossing shape[4];
        int n = 0;
        if (part->instanceOf(&eSphNode::_TypeInfo))
            n = segmentSphere(s, e, static_cast<eSphNode*>(part)->radius, shape);
        else if (part->instanceOf(&eCylNode::_TypeInfo))
            n = segmentCylinder(s, e, static_cast<eCylNode*>(part)->radius, static_cast<eCylNode*>(part)->height, shape);
        // Shape nodes have no triangles, and -1 marks their crossings.
        for (int i = 0; i < n; ++i)
            out.push_back({part, -1, shape[i].point, shape[i].plane});
        if (!part->instanceOf(&eTriMesh::_TypeInfo))
            continue;
        const eGeoSet& set = *static_cast<eTriMesh*>(part)->getGeoSet();
        const eTriSource src = triSourceOf(set);
        // A set without a tree counts as zero nodes, so it adds no crossings.
        const int count = set.abTree ? set.abTree->count : 0;
        // Accepting every box switches off pruning but keeps the leaf order of the tree, which
        // matters because the lists are compared position by position.
        walkABTree(
            count ? set.abTree->data : nullptr, count, src.firstTriCode(), [](const eABB&) { return true; },
            [&](unsigned code) {
                int v[3];
                src.corners(code, v);
                // corners() needs the full code, but the recorded number has the parity bit
                // removed. MollerTrumbore strips its codes in the same way, so the numbers can be
                // matched.
                Crossing c{part, int(code & ~kStripParity), {}, {}};
                if (segmentTriangle(s, e, src.positions[v[0]], src.positions[v[1]], src.positions[v[2]], c.point,
                                    c.plane))
                    out.push_back(c);
                return 0;
            });
    }
}

std::vector<std::string> differences(const std::vector<Crossing>& want, const std::vector<Crossing>& got)
{
    std::vector<std::string> out;
    const size_t n = std::max(want.size(), got.size());
    // Running to the longer length reports extra and absent entries too: with three wanted and two
    // equal ones got, the only line is "crossing 2", got none. One crossing left out early shifts
    // all later ones, so the first line tells the most. An empty result means the lists are
    // identical.
    for (size_t i = 0; i < n && out.size() < 4; ++i) {
        if (i < want.size() && i < got.size() && want[i] == got[i])
            continue;
        out.push_back("crossing " + std::to_string(i) + ": want " + (i < want.size() ? want[i].text() : "none") +
                      ", got " + (i < got.size() ? got[i].text() : "none"));
    }
    return out;
}

// Copies world corners once. After a transform moves or a set's corners change, a new object must
// be built, or the check runs against old positions.
MollerTrumbore::MollerTrumbore(const std::vector<eTriMesh*>& meshes)
{
    for (eTriMesh* mesh : meshes) {
        // The corners from the set's own drawing walk, in drawing order,
        // which is the order of the triangle codes.
        struct Walk : eTriAction {
            std::vector<std::array<int, 3>> tris;
            void process(eGeoSet*, int a, int b, int c) override { tris.push_back({a, b, c}); }
        } walk;
        eGeoSet* set = mesh->getGeoSet();
        set->processTriAction(&walk);
        const std::vector<unsigned> codes = triSourceOf(*set).triCodes();
        const eMatrix4 m = frameOf(mesh).toMatrix4();
        const ePoint3* pos = set->positions[set->currentBuffer]->data;
        for (size_t i = 0; i < walk.tris.size() && i < codes.size(); ++i) {
            Triangle t{mesh, int(codes[i] & ~kStripParity), {}, {}, {}};
            double* corner[3] = {t.a, t.b, t.c};
            for (int k = 0; k < 3; ++k) {
                ePoint3 w;
                // The transform is done before widening to double, so the stored corners still
                // carry its rounding; the margin in disagreements has to cover that.
                m.xform43(w, pos[walk.tris[i][k]]);
                corner[k][0] = w.x;
                corner[k][1] = w.y;
                corner[k][2] = w.z;
            }
            triangles.push_back(t);
        }
    }
}

std::vector<std::string> MollerTrumbore::disagreements(const Segment& segment, const std::vector<Crossing>& got) const
{
    // Keyed by mesh and triangle number, so order and repeats do not matter here. Crossings of
    // shape nodes match no stored triangle and are ignored.
    std::set<std::pair<const eGeometry*, int>> reported;
    for (const Crossing& c : got)
        reported.insert({c.geometry, c.triangle});
    const double o[3] = {segment.from.x, segment.from.y, segment.from.z};
    const double d[3] = {double(segment.to.x) - o[0], double(segment.to.y) - o[1], double(segment.to.z) - o[2]};
    const auto sub = [](const double* a, const double* b, double* r) {
        for (int i = 0; i < 3; ++i)
            r[i] = a[i] - b[i];
    };
    const auto cross = [](const double* a, const double* b, double* r) {
        r[0] = a[1] * b[2] - a[2] * b[1];
        r[1] = a[2] * b[0] - a[0] * b[2];
        r[2] = a[0] * b[1] - a[1] * b[0];
    };
    const auto dot = [](const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    // Clear of float rounding in scenes some hundreds of units across.
    const double margin = 1e-3;
    std::vector<std::string> out;
    for (const Triangle& t : triangles) {
        double e1[3], e2[3], p[3], q[3], s[3];
        sub(t.b, t.a, e1);
        sub(t.c, t.a, e2);
        cross(d, e2, p);
        const double det = dot(e1, p);
        // Nearly within the triangle's plane: no clear answer either way.
        if (std::fabs(det) < 1e-9 * std::sqrt(dot(e1, e1) * dot(e2, e2) * dot(d, d)))
            continue;
        sub(o, t.a, s);
        cross(s, e1, q);
        // u, v and w are the weights of corners b, c and a, and k is the fraction of the way along
        // the segment, printed as t. Dividing by the signed det lets a triangle count from either
        // side.
        const double u = dot(s, p) / det, v = dot(d, q) / det, w = 1.0 - u - v, k = dot(e2, q) / det;
        // The two verdicts leave a band between them: u = 0.0005 is neither clearly in nor clearly
        // out, so that triangle is never reported as a disagreement.
        const bool clearlyIn = u > margin && v > margin && w > margin && k > margin && k < 1.0 - margin;
        const bool clearlyOut = u < -margin || v < -margin || w < -margin || k < -margin || k > 1.0 + margin;
        const bool was = reported.count({t.mesh, t.code}) != 0;
        if ((clearlyIn && !was) || (clearlyOut && was)) {
            char line[160];
            std::snprintf(line, sizeof line, "%p tri %d: %s (u %.6g, v %.6g, t %.6g)", static_cast<const void*>(t.mesh),
                          t.code, was ? "reported but missed" : "crossed but not reported", u, v, k);
            out.push_back(line);
        }
    }
    return out;
}

} // namespace tracescene
