// What the triangle contact tests share: a query that records every contact
// handed to hit, and a mesh of given corners.
#pragma once

#include "collision/Plane.h"
#include "collision/isectAction.h"
#include "render/TriMesh.h"
#include "tracescene/traceScene.h"

#include <vector>

struct Contact {
    ePoint3 point;
    eGeometry* geometry;
    int triangle;
    ePlane plane;
};

// Records the contacts; answers every hit with `answer`, which the contact
// tests must not heed.
class ContactProbe : public eIsectAction {
public:
    std::vector<Contact> got;
    int answer = 0;

    int hit(const ePoint3& point, eGeometry* geometry, int triangle, ePlane& plane) override
    {
        got.push_back({point, geometry, triangle, plane});
        return answer;
    }
    using eIsectAction::hit;
    eBox3 getBox() override { return eBox3(ePoint3(0, 0, 0), ePoint3(0, 0, 0)); }
    int processTri(eTriMesh*, int, int, int) override { return 0; }
};

// A mesh whose vertices are these positions in order (a list, or strips).
inline eRef<eTriMesh> meshOf(const std::vector<ePoint3>& positions, const std::vector<unsigned short>& strips = {})
{
    eRef<eTriMesh> m = new eTriMesh;
    m->setGeoSet(tracescene::geoSet(positions, {}, strips));
    return m;
}

inline const eSRP kNoPlacement{eQuat(0, 0, 0, 1), ePoint3(0, 0, 0), 1.0f};
