// ecameraCDR: the follow camera's collision query. It keeps the eye out of the
// level: the obstacles between the target point and the wanted eye are
// gathered into a fixed store of clipped polygons, and the eye is answered
// pulled in along the line of sight, pitched up or down about the target
// point, yawed about the vertical through it, or a pair of these.
//
// The class has no instances; it groups the query's types and statics. The one
// action object is static and holds the running query's polygons, so queries
// never overlap or nest. Nothing is allocated per query or per triangle.
//
// Frame of a query: E the eye, T the target point, F = unit(T - E),
// S = unit(UP_VEC x F) (the side), V = unit(F x S) (up across the view).
// The clip volume is a wedge from the horizontal segment T +- 29 S out to a
// 58 x 58 square behind the eye; every plane's normal points inward.
#pragma once

#include "collision/Plane.h"
#include "collision/isectAction.h"
#include "core/Application.h"
#include "core/Matrix.h"
#include "core/Point.h"

class eALBox;
class eCollisionMesh;
class eCylNode;
class eSphNode;
class eTriMesh;

class ecameraCDR {
public:
    // Kept by each follow controller and carried from one query to the next.
    class ResponseContext {
    public:
        float _yawVel = 0.0f;        // -1 .. 1; > 0 after turns away from plane R
        float _responseType = -1.0f; // code of the last query's response; -1 before any
        float _ctrlYaw = 0.0f;       // the controller's own yaw in the current update

        ResponseContext() = default;
        void restart()
        {
            _yawVel = 0.0f;
            _responseType = -1.0f;
            _ctrlYaw = 0.0f;
        }
        // First thing in every controller update.
        void start() { _ctrlYaw = 0.0f; }
    };

    // The codes written to _responseType.
    enum ResponseType {
        RT_NONE = 0,
        RT_RD_TUNING = 5,
        RT_YRR_BT = 10,
        RT_YRR_PRU = 15,
        RT_YRR_PRD = 20,
        RT_YRR_SIMPLE = 25,
        RT_YRL_BT = 30,
        RT_YRL_PRU = 35,
        RT_YRL_PRD = 40,
        RT_YRL_SIMPLE = 45,
        RT_PRD_YRL = 50,
        RT_PRD_YRR = 55,
        RT_RD = 60,
        RT_SEP_YRR_RD = 65,
        RT_SEP_YRL_RD = 70,
        RT_SEP_RD = 75,
        RT_PRD = 80,
        RT_PRU = 85,
        RT_FAIL = 95,
    };
    // "RT_NONE" ... "RT_FAIL"; "?" for a code not in the table.
    static const char* responseTypeName(int code);

    // The faces of the clip volume: N lower, F upper, R on the +S side, L on
    // the -S side, B behind the eye, T through the target line. Clip-mask bit k
    // is plane k.
    enum ClipPlaneEnum { PLANE_N = 0, PLANE_F = 1, PLANE_R = 2, PLANE_L = 3, PLANE_B = 4, PLANE_T = 5, CLIP_PLANES = 6 };
    enum ClipBits { CLIP_N = 1, CLIP_F = 2, CLIP_R = 4, CLIP_L = 8, CLIP_B = 16, CLIP_T = 32 };
    static constexpr char _NamesOfClipPlanes[] = "NFRLBT";
    // One character per plane in N, F, R, L, B, T order: its letter where the
    // bit is set, '_' elsewhere; out gets 7 characters with the terminator.
    static void clipMaskToString(char out[7], int mask);

    // One polygon point: a position and the mask of the faces it lies on.
    struct PointInfo {
        float x, y, z;
        int clipMask;

        ePoint3 pos() const { return ePoint3(x, y, z); }
        void set(const ePoint3& p, int mask)
        {
            x = p.x;
            y = p.y;
            z = p.z;
            clipMask = mask;
        }
    };

    // A convex polygon of at most 12 points. Its points are the count slots
    // from first on. Each clip writes its output one slot below its input, so
    // a triangle loaded at slots 9..11 can take nine clips; a polygon with no
    // slot left below it is dropped by the next clip instead.
    class PolyInfo {
    public:
        static constexpr int kSlots = 12;
        static constexpr int kFirstSlot = kSlots - 3;

        PointInfo points[kSlots];
        ePlane plane;
        int first;
        int count;
        int clipMask;

        // Keeps what lies on the non-negative side of the plane. A point made
        // on a cut edge gets bit | (the masks both ends share). A distance that
        // is not a number counts as outside. Fewer than three points left:
        // count 0.
        void clipTo(const ePlane& plane, int bit);
        const PointInfo& point(int i) const { return points[first + i]; }
    };

    static constexpr int kMaxPolys = 68;
    // The camera's collision radius: the clip volume's half-width, the swept
    // sphere's radius and the least horizontal distance of a pulled-in eye.
    static constexpr float kRadius = 29.0f;
    // The distance sought when there is no contact.
    static constexpr float kNoContact = 3.37e38f;

    class CameraIsectAction : public eIsectAction, public ePostDrawCallback {
    public:
        // Continue after hit, no-collide mask 0x28.
        CameraIsectAction();

        // ---- the query (cameraCDRSolve.cpp)
        // Answers the response's success and writes the clip mask.
        bool main(ePoint3& eye, int& clipMask, ResponseContext* context, const ePoint3& wantedEye,
                  const ePoint3& previousEye, const ePoint3& target, const ePoint3& previousTarget, eALBox* box,
                  bool tuning, bool skipWater, float tuningRadius, bool skipShapes, float dt);

        // ---- gathering (cameraCDR.cpp)
        // Step one of a query: the flags and the step taken, every counter,
        // list, the clip mask and the yaw side cleared.
        void beginQuery(ResponseContext* context, bool tuning, bool skipWater, bool skipShapes, float dt);
        // Step four: the volume for eye and target, the world query box
        // around both grown by 58, the shape pushes zeroed, then the visit of
        // the colliders of box.
        void gather(const ePoint3& eye, const ePoint3& target, eALBox* box);
        void recomputeClipPlanes(const ePoint3& eye, const ePoint3& target);
        // clipTo(plane, 0) on the polygons of the set.
        void clipPolySetToPlane(PolyInfo** list, int count, const ePlane& plane);
        // The i-th polygon of a set: the list's, or the store's when list is null.
        PolyInfo* polyOf(PolyInfo** list, int i) { return list ? list[i] : &polys[i]; }

        int isectMesh(eTriMesh* mesh) override;
        int isectCylNode(eCylNode* node) override;
        int isectSphNode(eSphNode* node) override;
        int isectMeshChecker(eCollisionMesh* shape) override;
        eBox3 getBox() override { return worldBox; }
        int processTri(eTriMesh* mesh, int t, int t1, int t2) override;
        void localizeShapeBound() override;
        int processMesh(eTriMesh* mesh) override;
        // Adds the yaw and pitch push of a sphere of radius r at c.
        void responseSphere(const ePoint3& c, float r);

        // ---- pull-in (cameraCDR.cpp)
        // Answers true with out written, false with out untouched.
        bool radiusDecreasing(ePoint3& out, const ePoint3& eye, const ePoint3& target, PolyInfo** list, int count,
                              bool allowClose, float maximum);
        // Lowers best to the first contact distance of the sphere swept from
        // origin along the unit direction against the polygon.
        void responseSpherePoly(float& best, const ePoint3& origin, const ePoint3& direction,
                                const PolyInfo& polygon);
        static float solveRDVertexResponse(const ePoint3& origin, const ePoint3& direction, const ePoint3& point);
        static float solveRDEdgeResponse(const ePoint3& origin, const ePoint3& direction, const ePoint3& a,
                                         const ePoint3& b);

        // ---- rotations (cameraCDRSolve.cpp)
        void pitchRotateUp(ePoint3& out, const ePoint3& eye, const ePoint3& target, PolyInfo** list, int count);
        void pitchRotateDown(ePoint3& out, const ePoint3& eye, const ePoint3& target, PolyInfo** list, int count);
        // plane is PLANE_R or PLANE_L; sets yawSide to 2 or 3 once a point is seen.
        void yawRotate(ePoint3& out, const ePoint3& eye, const ePoint3& target, ClipPlaneEnum plane,
                       PolyInfo** list, int count, bool refine);

        // ---- state of the running query
        bool skipWater = false;
        bool tuning = false;
        ePlane clipPlanes[CLIP_PLANES];
        ePlane splitPlane;    // through eye and target, positive on the +S side
        ePlane nearSlabPlane; // positive up to 60 in front of the back face
        bool nearOnly = false; // the mesh entered through isectMesh has no-collision bit 0x10
        ePoint3 lineOfSight{0, 0, 0}; // D = T - E
        ePoint3 fwd{0, 0, 0};         // F
        ePoint3 side{0, 0, 0};        // S
        ePoint3 up{0, 0, 0};          // V
        eBox3 worldBox{};
        eMatrix4 meshMatrix;
        PolyInfo polys[kMaxPolys];
        int polyCount = 0;
        int pointCount = 0;
        int clipMask = 0;
        int insideCount = 0;
        int listACount = 0;
        PolyInfo* listA[kMaxPolys]; // a point on the -S side of the split plane
        int listBCount = 0;
        PolyInfo* listB[kMaxPolys]; // a point on the split plane or its +S side
        ePoint3 target{0, 0, 0};
        ePoint3 eye{0, 0, 0};
        int yawSide = 0; // 0, or 2 / 3 after yawRotate for plane R / L saw a point
        ePlane eyePlane;  // normal F through E
        float eyeDistance = 0.0f;
        float yawPush = 0.0f;   // degrees, from spheres and cylinders
        float pitchPush = 0.0f; // degrees
        bool skipShapes = false;
        float depthR = 30.0f; // how far the back face lies behind the eye
        float dt = 0.0f;
        int trianglesTested = 0;
        ResponseContext* _rc = nullptr;
        // Set while main runs: a query started inside another is refused.
        bool running = false;

        // The store-full line is printed once per run.
        static bool overflowReported;
    };

    static CameraIsectAction cameraIsectAction;
    static const ePoint3 UP_VEC;

    static float getRadius() { return kRadius; }
    // Looks at target + (0, 0, heightOffset); answers true exactly for
    // responses 60, 65, 70 and 75. eye is always written.
    static bool cameraCDR(ePoint3& eye, ResponseContext* context, const ePoint3& wantedEye,
                          const ePoint3& previousEye, const ePoint3& target, const ePoint3& previousTarget,
                          eALBox* box, float heightOffset, bool tuning, bool skipWater, float tuningRadius,
                          bool skipShapes, float dt);
};
