// Paths: eSpline3D, a piecewise cubic Bezier curve through named knots with
// one parameter t from 0 (first knot) to 1 (last knot), and
// eBezierSplineNode, the scene node that holds one or more of them. Only the
// first spline is the path; the others count only for the bounds. Outside
// 0..1 a path goes on along its end tangents.
//
// Records: eSpline3D: the knot count, per knot the position, the incoming
// and the outgoing control point (nine floats) and the name, then the stored
// length. eBezierSplineNode: the node's record, then the splines (count,
// then each in object form).
#pragma once

#include "core/Array.h"
#include "core/String.h"
#include "scene/Node.h"

class eSpline3D : public eRefCounter {
    E_TYPE(eSpline3D)
public:
    struct Knot {
        ePoint3 position;
        ePoint3 outControl; // absolute; shapes the segment after the knot
        ePoint3 inControl;  // absolute; shapes the segment before the knot
        eString name;       // a navigation mark, may be empty
    };
    // At least two make a curve; with one the path stands at it, with none
    // at the origin.
    eArray<Knot> knots;
    // Total arc length as stored with the level (world units); it only sizes
    // the steps of eBezierSplineNode::integrate.
    float length = 0.0f;

    ~eSpline3D() override;
    void serialize(eArchive& ar) override;

    ePoint3 getValue(float t) const;
    // With respect to the segment's own parameter (not scaled by the number
    // of segments); t is clamped to 0..1.
    ePoint3 derivative(float t) const;

    void addKnot(const ePoint3& position, const ePoint3& inControl, const ePoint3& outControl,
                 const eString& name = eString());
    // The box of the knot positions (control points excluded); empty
    // without knots.
    eBox3 knotBox() const;

private:
    // Segment i (0 .. n - 2) and its local parameter u for t inside 0..1.
    void locate(float t, int& i, float& u) const;
};

class eBezierSplineNode : public eNode {
    E_TYPE(eBezierSplineNode)
public:
    // Live path nodes.
    static int _InstanceCount;

    // Element 0 is the path.
    eArray<eRef<eSpline3D>> splines;

    eBezierSplineNode();
    // A node copy sharing the same splines.
    eBezierSplineNode(eBezierSplineNode& source, eCloner& cloner);
    ~eBezierSplineNode() override;
    eObject* clone(eCloner& cloner) override;
    void serialize(eArchive& ar) override;

    void dump(std::ostream& os, int indent) override;
    void innerDraw(eDrawContext* dc) override;
    void recomputeSphBound() override;
    // The box of the knot positions of every spline.
    virtual void computeBoxBound(eBox3& box);

    // On the first spline, in the node's own space. A node without a path
    // answers the origin and no tangent.
    ePoint3 getValue(float t) const;
    ePoint3 derivative(float t) const;
    // Mapped by the world placement of the nearest transform above.
    ePoint3 getWSPoint(float t);
    // Rotated by that transform's world rotation only.
    ePoint3 getWSDeriv(float t);

    // Bisects 0..1 for the parameter where the signed distance of point
    // (along the path's tangent) changes sign: in plane mode the distance in
    // front of the plane normal to the path, else the distance itself with
    // that sign. Stops when it is within tolerance or the bracket's chord is
    // below 1.0. Assumes one sign change; not a global search.
    float findNearestPoint(const ePoint3& point, float tolerance, bool planeMode);
    // Walks by arc length from t (backwards for a negative distance), halving
    // the step on overshoot until within tolerance; writes the local point
    // reached and returns its parameter. Forwards it stops at 1; backwards it
    // goes on past 0 along the start tangent.
    float integrate(float t, float distance, ePoint3& out, float tolerance);
    // The knot a move from t1 to t2 passed: knot 0 when t1 is 0, the last
    // knot when the move wrapped (t2 < t1), the knot reached when the move
    // changed segment, else nothing.
    eString getNaviPoint(float t1, float t2) const;

    eSpline3D* getPath() const { return splines.count > 0 ? static_cast<eSpline3D*>(splines.data[0]) : nullptr; }
    void addSpline(eSpline3D* s) { splines.add(eRef<eSpline3D>(s)); }

    // Whether the "has no splines" warning was printed in this run.
    static bool _WarnedNoSplines;
};

extern unsigned eSpline3D_ClassID;
extern unsigned eBezierSplineNode_ClassID;
