// eGeoEdge: a geometry node holding line segments (ledges) instead of
// triangles: points 2k and 2k + 1 of the edges array are the ends of edge k,
// in the parent transform's space; w is carried along unread. Only the edge
// queries use it; it lives in the debug draw pass and draws nothing.
//
// Record (after eGeometry's): from version 106 the edges as an object
// reference; earlier the array's body inline, without an object tag.
#pragma once

#include "render/Geometry.h"

class eGeoEdge : public eGeometry {
    E_TYPE(eGeoEdge)
public:
    eRef<eGeoArray<ePoint4>> edges;

    eGeoEdge();
    // Shares the edges array.
    eGeoEdge(eGeoEdge& source, eCloner& cloner);
    ~eGeoEdge() override;

    eObject* clone(eCloner& cloner) override { return new eGeoEdge(*this, cloner); }
    void serialize(eArchive& ar) override;
    int isect(eIsectAction& action) override;
    void innerDraw(eDrawContext*) override {}
    // The box around the points; empty without any.
    void recomputeBoxBound() override;
    // Centre of the box, reaching its maximum corner; radius -1 for an empty box.
    void recomputeSphBound() override;
};
