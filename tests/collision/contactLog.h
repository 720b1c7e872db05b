// A query that logs every contact handed to either hit, and helpers to build
// the small meshes the contact tests need.
#pragma once

#include "collision/Plane.h"
#include "collision/isectAction.h"
#include "render/TriMesh.h"
#include "tracescene/traceScene.h"

#include <vector>

namespace contactlog {

struct Contact {
    bool triangleForm; // the four-argument hit
    ePoint3 point;
    eGeometry* geometry;
    int triangle;
    ePlane plane;
};

// Wraps a query type and records its hits; the four-argument hit answers the
// listed values in turn (0 after the list), or the wrapped query's own
// answer when ownAnswers is set.
template <class Query>
class Logged : public Query {
public:
    std::vector<Contact> got;
    std::vector<int> answers;
    bool ownAnswers = false;

    using Query::Query;
    int hit(const ePoint3& point, eGeometry* geometry, int triangle, ePlane& plane) override
    {
        got.push_back({true, point, geometry, triangle, plane});
        if (ownAnswers)
            return Query::hit(point, geometry, triangle, plane);
        this->hitFlag = true;
        return got.size() <= answers.size() ? answers[got.size() - 1] : 0;
    }
    int hit(const ePoint3& point) override
    {
        got.push_back({false, point, nullptr, 0, ePlane(ePoint3(0, 0, 0), 0)});
        return Query::hit(point);
    }
};

// A base query with no shape of its own, for calling the tests directly.
class Bare : public eIsectAction {
public:
    eBox3 getBox() override { return eBox3(ePoint3(0, 0, 0), ePoint3(0, 0, 0)); }
    int processTri(eTriMesh*, int, int, int) override { return 0; }
};

// A mesh of a triangle list (with its tree), not in any scene.
inline eRef<eTriMesh> listMesh(const std::vector<ePoint3>& corners)
{
    eRef<eTriMesh> m(new eTriMesh);
    m->setGeoSet(tracescene::geoSet(corners));
    m->setNoCollisionFlags(0);
    return m;
}

inline ePoint3 P(float x, float y, float z)
{
    return ePoint3(x, y, z);
}

inline const eSRP kIdentity{eQuat(0, 0, 0, 1), ePoint3(0, 0, 0), 1.0f};

} // namespace contactlog
