// eSphereResponseIA: one sphere against everything the broad phase lists for
// an actor, each contact kept as a response item (a plane to be pushed away
// from, the distance from it at which the sphere just touches, and the kind of
// feature), then resolved in one ordered pass into a single push-out vector.
// The swimming and motorboat modes embed one and run it once or more a frame:
// initialize, optionally setNotifier and material settings, iterateColliders,
// computeResponse, getResponse; afterwards the material bookkeeping tells
// which surface kinds were touched.
//
// No allocation during a query: the items are a fixed array copied by value.
#pragma once

#include <cmath>

#include "collision/Plane.h"
#include "collision/QueryShapes.h"
#include "core/Point.h"
#include "game/hero/materialService.h"

class eTriMesh;
class eSphNode;
class eCylNode;
class eCollisionMesh;
class eCollisionSphere;
class eCollisionCylinder;

enum eRIType : int {
    RI_NONE = 0, // no contact yet; to computeResponsePass: every type
    RI_FACE = 1,
    RI_EDGE = 2,
    RI_VERTEX = 3,
    RI_CYLINDER = 4,
    RI_SPHERE = 5,
};

// One contact, in world space.
struct eResponseItem {
    // n points from the obstacle to the side the sphere is pushed to.
    ePlane plane{ePoint3(0.0f, 0.0f, 0.0f), 0.0f};
    // Triangle items only: the planes through edge T0-T1, T2-T0 and T1-T2,
    // standing perpendicular to the triangle.
    ePlane edgePlanes[3];
    // Triangle items only: the corners T0, T1, T2.
    ePoint3 vertices[3];
    // The distance of the centre from plane at which the sphere just touches
    // the feature: where the push takes it.
    float touchDist = 0.0f;
    // Signed distance of the centre from plane when last evaluated: the sort
    // key.
    float planeDist = 0.0f;
    eRIType type = RI_NONE;

    eResponseItem();

    // Larger planeDist first.
    static int compare(const eResponseItem& a, const eResponseItem& b);
    static int compare(const void* a, const void* b);
};

class eSphereResponseIA : public eSphereIsectAction {
public:
    static constexpr int MaxItems = 16;

    // Per surface kind: touched (bit 0), excluded from contact tests (bit 29).
    eMaterialService materials;
    int itemCount = 0;
    // items[itemCount] is the work slot a triangle test writes into; once 16
    // are stored, items[16] is a spare, overwritten and never counted.
    eResponseItem items[MaxItems + 1];
    ePoint3 response{0.0f, 0.0f, 0.0f};
    // A contact found now becomes a stored item; one that is not collected
    // still sets the hit flag and marks its surface kind touched.
    bool collecting = true;
    // The query sphere in the current object's space.
    ePoint3 localCentre{0.0f, 0.0f, 0.0f};
    float localRadius = 0.0f;

    eSphereResponseIA() = default;

    // Clears the touched bits, empties the items, zeroes the response, turns
    // collecting and continue-after-hit on.
    void initialize(float r, ePoint3 c);
    // Zero while the developer key toggle 93 is on.
    ePoint3 getResponse();
    void computeResponse();
    // One ordered pass over the stored items of this type (RI_NONE: all).
    void computeResponsePass(eRIType type);
    // Classifies a triangle item for centre p: fills type, touchDist and
    // planeDist; true when the sphere touches the triangle.
    bool processResponseItem(ePoint3 p, eResponseItem& item);
    // e: the edge plane's value at the projection q; p the centre; true on an
    // edge contact.
    bool projectionCutsEdge(eResponseItem& item, const float& e, const ePoint3& q, const ePoint3& p, int edge);
    void vertexInsideSphere(eResponseItem& item, int corner, const ePoint3& q);
    // Where segment a-b meets the query sphere around p: 0, 1 or 2 (a
    // segment wholly inside counts 0).
    int edgeSphere(const ePoint3& a, const ePoint3& b, const ePoint3& p);
    // The query sphere against one sphere (world space) or the current
    // object's cylinder; adds an item, true on contact.
    bool isectSphere(ePoint3 s, float r);
    bool isectCylinder(ePoint3 position, float h, float r);

    int isectMesh(eTriMesh* mesh) override;
    int isectCylNode(eCylNode* node) override;
    int isectSphNode(eSphNode* node) override;
    int isectCylinderChecker(eCollisionCylinder* shape) override;
    int isectSphereChecker(eCollisionSphere* shape) override;
    int isectMeshChecker(eCollisionMesh* shape) override;
    int processTri(eTriMesh* mesh, int t, int t1, int t2) override;
    void localizeShapeBound() override;

private:
    // The last local sphere and box localizeShapeBound made, and what it
    // made them from.
    bool localized = false;
    eSRP localizedBy{};
    ePoint3 localizedCentre{0.0f, 0.0f, 0.0f};
    float localizedRadius = 0.0f;
    eBox3 localizedBox{};
    ePoint3 localizedLocalCentre{0.0f, 0.0f, 0.0f};
    float localizedLocalRadius = 0.0f;
    // The material gate around one node's test.
    template <class Test> int gated(eMaterial* material, Test&& test);
    // Appends items[itemCount] when collecting and there is room.
    void append();
};

// (a - b).length() < r, inline: every triangle near the sphere asks it for
// its corners. Where the squared distance already reaches r squared (taken
// exactly, in double) the root is not drawn: the correctly rounded root of a
// value at or above r² is at or above r, as r is a float itself.
inline bool eSphereResponse_nearer(const ePoint3& a, const ePoint3& b, float r)
{
    const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    const float squared = x * x + y * y + z * z;
    if (double(squared) >= double(r) * double(r))
        return false;
    return std::sqrt(squared) < r;
}

// The plane with this normal, taken as it is (not normalised), through the
// point: d = -normal · point.
void ePlane_create(ePlane& plane, const ePoint3& normal, const ePoint3& point);
