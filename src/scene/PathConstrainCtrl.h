// ePathConstrainCtrl: a point controller that keeps an object on a path. A
// float curve gives the path parameter for each animation time (0 = first
// knot, 1 = last); the answer is the path point there, in the path node's
// own space (the path's world placement is not applied).
//
// Record: the path, then the percentage curve, both in object form.
#pragma once

#include "scene/BezierSpline.h"
#include "scene/Ctrl.h"

class ePathConstrainCtrl : public eCtrl<ePoint3> {
    E_TYPE(ePathConstrainCtrl)
public:
    using eCtrl<ePoint3>::getValue;

    eRef<eBezierSplineNode> path;
    eRef<eCtrl<float>> percentCtrl;

    // NaN reports left in this run.
    static int _NanReportsLeft;

    ePathConstrainCtrl() = default;
    ePathConstrainCtrl(eBezierSplineNode* p, eCtrl<float>* percent) : path(p), percentCtrl(percent) {}
    ~ePathConstrainCtrl() override;

    void serialize(eArchive& ar) override;
    void dump(std::ostream& os, int depth) override;
    bool isAnimated() override { return true; }

    // A parameter that is not a number counts as 0; without a curve the
    // parameter is 0, and without a path the answer is the origin.
    ePoint3 getValue(float time) override;

    eBezierSplineNode* getPath() const { return path; }
};

extern unsigned ePathConstrainCtrl_ClassID;
