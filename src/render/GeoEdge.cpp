/*
 * Gives a node of line segments its bounds, its archive record and its entry into the edge
 * queries. The box is grown around the edge points and the sphere is derived from a fresh box,
 * while isect hands the node to the action.
 */
#include "render/GeoEdge.h"

#include "collision/isectAction.h"
#include "core/Archive.h"

#include <algorithm>
#include <cmath>

E_REGISTER_CLASS(eGeoEdge, 0x34567fe, eGeometry, &eNode::handler)

eGeoEdge::eGeoEdge()
{
    setDrawPassMask(NODE_PASS3);
}

eGeoEdge::eGeoEdge(eGeoEdge& source, eCloner& cloner) : eGeometry(source, cloner), edges(source.edges) {}

eGeoEdge::~eGeoEdge()
{
    edges = nullptr;
}

int eGeoEdge::isect(eIsectAction& action)
{
    return action.isectGeoEdges(this);
}

void eGeoEdge::recomputeBoxBound()
{
    eGeometry::recomputeBoxBound();
    if (!edges)
        return;
    for (int i = 0; i < edges->count; ++i) {
        const ePoint3 p(edges->data[i].x, edges->data[i].y, edges->data[i].z);
        if (i == 0) {
            // The first point replaces the box left by eGeometry, and later points only widen it.
            boxBound = eBox3(p, p);
        } else {
            boxBound.min = ePoint3(std::min(boxBound.min.x, p.x), std::min(boxBound.min.y, p.y),
                                   std::min(boxBound.min.z, p.z));
            boxBound.max = ePoint3(std::max(boxBound.max.x, p.x), std::max(boxBound.max.y, p.y),
                                   std::max(boxBound.max.z, p.z));
        }
    }
}

void eGeoEdge::recomputeSphBound()
{
    sphBound.aroundBox(freshBoxBound());
}

void eGeoEdge::serialize(eArchive& ar)
{
    eGeometry::serialize(ar);
    if (ar.version() >= 106) {
        ar << edges;
        return;
    }
    if (ar.isLoading()) {
        edges = new eGeoArray<ePoint4>;
    } else if (!edges) {
        // With no edges, an empty array's body is written, so an old-format reader still finds a
        // count where it expects one.
        eGeoArray<ePoint4> none;
        none.serialize(ar);
        return;
    }
    edges->serialize(ar);
}
