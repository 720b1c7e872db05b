// The segment trace: the crossings of a straight segment with mesh triangles,
// collision spheres and collision cylinders, each test in the frame of the
// object under test. The tracer keeps no crossing; every one goes to hit, in
// the order fixed below, and derived probes choose among them.
#pragma once

#include "collision/Plane.h"
#include "collision/WalkCache.h"
#include "collision/isectAction.h"
#include "core/Point.h"

#include <string>

struct eTriSource;

// One crossing: the point and the plane handed to hit.
struct eTraceCrossing {
    ePoint3 point;
    ePlane plane;
};

// By the dominant axis of a triangle's normal (0 x, 1 y, 2 z): the two axes
// of the plane that drops it, in cyclic order.
inline constexpr int planeid[3][2] = {{1, 2}, {2, 0}, {0, 1}};

// Axis A of p, chosen at compile time.
template <int A>
float coordinate(const ePoint3& p)
{
    if constexpr (A == 0)
        return p.x;
    else if constexpr (A == 1)
        return p.y;
    else
        return p.z;
}

// Whether p lies inside or on the triangle a b c (wound for the axis
// dropped) in the plane of axes U and V. Every edge is tested: which of them
// a segment passes outside follows no pattern a branch could learn.
template <int U, int V>
bool insideEdges(const ePoint3& p, const ePoint3& a, const ePoint3& b, const ePoint3& c)
{
    const float pu = coordinate<U>(p), pv = coordinate<V>(p);
    const float au = coordinate<U>(a), av = coordinate<V>(a), bu = coordinate<U>(b), bv = coordinate<V>(b);
    const float cu = coordinate<U>(c), cv = coordinate<V>(c);
    return ((av - bv) * (pu - au) <= (au - bu) * (pv - av)) & ((bv - cv) * (pu - bu) <= (bu - cu) * (pv - bv)) &
           ((cv - av) * (pu - cu) <= (cu - au) * (pv - cv));
}

// The crossing of the segment s-e with the triangle p0 p1 p2: the ends
// strictly on opposite sides of its plane (either way round) and the point
// inside the triangle or on its boundary. False for a degenerate triangle.
bool segmentTriangle(const ePoint3& s, const ePoint3& e, const ePoint3& p0, const ePoint3& p1, const ePoint3& p2,
                     ePoint3& point, ePlane& plane);

// The crossings of the segment s-e with the sphere of radius r about the
// origin, outward normals: the exit, then the entry. Returns how many.
int segmentSphere(const ePoint3& s, const ePoint3& e, float r, eTraceCrossing out[2]);

// The crossings of the segment s-e with the solid x² + y² <= radius²,
// 0 <= z <= height: the side's exit and entry (rim included), then the top
// and the bottom cap (rim excluded). Returns how many. Without the axial
// branch a segment nearly parallel to the axis gets no linear stand-in for
// the side's quadratic: its roots are taken as they come (none when it has no
// horizontal extent), as the free-standing cylinder trace does.
int segmentCylinder(const ePoint3& s, const ePoint3& e, float radius, float height, eTraceCrossing out[4],
                    bool axialBranch = true);

// The query of a segment from start to end (world space). Each object is
// tested in its own frame: the segment is carried there once (local start
// and end), and every point and plane handed to hit is in that frame, scale
// included. Crossings come in the order of the scene and tree walks, not by
// distance.
class eTracer : public eIsectAction {
public:
    // Statistics. The tracer counts traces and objects; the triangle and
    // tree-node counters are kept, reset and shown for derived probes.
    int numTris = 0;
    int numTraces = 0;
    int numObjects = 0;
    int numABNodes = 0;
    ePoint3 start{0, 0, 0};
    ePoint3 end{0, 0, 0};
    ePoint3 localStart{0, 0, 0};
    ePoint3 localEnd{0, 0, 0};

    // Sets the segment and runs the query from node; clears no result or
    // hit state (the caller's to reset) and counts one trace.
    void trace(eNode* node, ePoint3 from, ePoint3 to);

    // As a pre-order visitor: traces every collidable mesh (by class id, not
    // class tree); 2 from a mesh stops the traversal.
    int action(eNode* node) override;
    // One crossing; here ignored (no hit flag either): go on.
    int hit(const ePoint3& point, eGeometry* geometry, int triangle, ePlane& plane) override;
    using eIsectAction::hit;
    int isectCylNode(eCylNode* node) override;
    int isectSphNode(eSphNode* node) override;
    // The box of the segment in world space.
    eBox3 getBox() override;
    // Only the triangle code is read; the parity flag is cleared in what
    // goes to hit.
    int processTri(eTriMesh* mesh, int tri, int, int) override;
    // The exact clip of the segment, not its box (most nodes are settled
    // by cheaper slab tests with a safety margin first; same answers); with
    // identity, the world vertical line's test. The tracer's own walk
    // makes the same test inline: a derived probe that tests nodes its own
    // way walks its trees itself too (overrides isectABNodesOfMesh, as the
    // reference tracer of the tests does).
    bool isectABBox(eABB& node) override;
    void localizeShapeBound() override;
    // The framework's walk, in the same order with the same counts, but a
    // mesh whose tree root the segment clearly misses is passed over
    // without carrying the segment into its frame. So a derived probe's
    // isectABBox must not enter a box the segment misses by more than
    // rounding.
    int isectABNodesOfMesh(eTriMesh* mesh) override;
    // The framework's walk of a group, passing over each child whose world
    // bound (kept on the group until anything moves) the segment clearly
    // misses: for the same reason as above, nothing it holds would be met.
    int isectGroup(eGroup* group) override;

    // Acceptance hooks for derived probes; the tracer's own tests do not
    // call them.
    virtual bool acceptK(float) { return true; }
    virtual bool acceptDistance(float) { return true; }
    virtual int traceObject(eTriMesh* mesh);
    virtual void resetStatistics();
    // The statistics line, to the debug text hook.
    virtual void drawStatistics(int x, int y);
    // Not the tracer's work: a warning, nothing reported.
    virtual int processTri(const ePoint3&, const ePoint3&, const ePoint3&);

    // What drawStatistics shows.
    std::string statisticsLine() const;

    // The first point of the segment inside the box (faces count as inside):
    // a clip of the start point towards the end, face by face; false when
    // the segment misses the box.
    static bool isectLineBox(ePoint3& entry, const ePoint3& from, const ePoint3& to, const eBox3& box);

    // Whether the node tests use the processor's wider vectors (AVX2, asked
    // at run time); off, they take the portable path. Answers are the same.
    static bool wideVectors() { return eWalk_wideVectors(); }
    static void setWideVectors(bool on) { eWalk_setWideVectors(on); }

private:
    // Hands a shape node's crossings to hit in order; a nonzero answer ends
    // the node's test.
    int reportShape(eGeometry* node, const eTraceCrossing* crossings, int count);

protected:
    // The object's frame cannot be undone (a zero or non-finite scale):
    // nothing in it is met.
    bool noFrame = false;
    // Set by a vertical probe (start and end share x and y) for a mesh that
    // sits exactly at the identity placement: its tree is tested against the
    // world vertical line through start, from start.z to end.z, without
    // carrying the segment into its frame. The tracer never sets it.
    bool identity = false;

private:
    // Whether the world segment clearly misses the tree root of mesh.
    bool missesRoot(eTriMesh* mesh, const eABB& root);
    // Brings worldSlab up to the segment; whether its slab tests can be used.
    bool worldSegmentUsable() { return worldSlab.set(start, end); }
    // isectGroup's filter: the child at index clearly missed by its bound.
    static bool passesOver(eIsectAction& query, eGroup* group, int index);

    // The local segment for the tree walk under way.
    eWalkSlab localSlab;
    // The world segment in slab form, rebuilt when start or end change.
    eWalkSegment worldSlab;
    // The triangles of the mesh being walked, for processTri.
    const eTriSource* walkSource = nullptr;
    const eTriMesh* walkMesh = nullptr;
};
