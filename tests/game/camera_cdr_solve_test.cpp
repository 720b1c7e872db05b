// The camera collision query as a whole: one obstacle layout per row of the
// response table with the eye it answers, the mirrored rows, the yaw
// velocity over a run of queries, probes at dt 0, and the rotation solvers
// on hand-made polygons.
//
// Frame of the fixtures: target point T = (0, 0, 100), wanted eye 300
// behind it along -y, so forward is +y and the side S = up x forward is -x:
// the clip volume's face R lies at x = -29, face L at x = 29.
#include "game/camera/cameraCDR.h"

#include "core/cameraMath.h"
#include "probeScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

using namespace probescene;
using CDR = ecameraCDR;

namespace {

const ePoint3 kT(0, 0, 100);
const ePoint3 kEye(0, -300, 100);

// A polygon set a test hands to the query directly: a collider that writes
// it into the store as gathered polygons, with masks and side lists of the
// test's choosing, to reach choices no geometry can make.
struct PolySpec {
    std::vector<ePoint3> points;
    int mask;
    bool listA, listB;
};

class StoreFeeder : public eNode {
public:
    std::vector<PolySpec> polys;
    int isect(eIsectAction& action) override
    {
        auto& q = static_cast<CDR::CameraIsectAction&>(action);
        for (const PolySpec& s : polys) {
            CDR::PolyInfo& p = q.polys[q.polyCount++];
            p.count = int(s.points.size());
            p.first = CDR::PolyInfo::kSlots - p.count;
            for (int k = 0; k < p.count; ++k)
                p.points[p.first + k].set(s.points[size_t(k)], s.mask);
            ePlane_create(p.plane, s.points[0], s.points[1], s.points[2]);
            p.clipMask = s.mask;
            q.pointCount += p.count;
            q.clipMask |= s.mask;
            if (s.listA)
                q.listA[q.listACount++] = &p;
            if (s.listB)
                q.listB[q.listBCount++] = &p;
        }
        return 0;
    }
};

// A level of meshes in world space, every one listed by the query's box.
struct CdrLevel {
    eRef<TestScene> scene{new TestScene};
    eRef<eALBox> box{new eALBox};
    float mirror = 1; // -1 builds the mirror image in x

    CdrLevel() { scene->setNoCollisionFlags(0); }

    ePoint3 at(float x, float y, float z) const { return ePoint3(mirror * x, y, z); }
    eTriMesh* triangles(const std::vector<ePoint3>& corners, unsigned noCollision = 0)
    {
        eTriMesh* m = mesh(scene, tracescene::geoSet(corners));
        m->setNoCollisionFlags(noCollision);
        box->colliders.add(m);
        return m;
    }
    // The quad a, b, c, d as two triangles.
    eTriMesh* quad(const ePoint3& a, const ePoint3& b, const ePoint3& c, const ePoint3& d, unsigned noCollision = 0)
    {
        return triangles({a, b, c, a, c, d}, noCollision);
    }
    // A wall across the line of sight in the plane y, x from x0 to x1.
    void wall(float y, float x0, float x1, float z0, float z1)
    {
        quad(at(x0, y, z0), at(x1, y, z0), at(x1, y, z1), at(x0, y, z1));
    }
    // A horizontal slab at height z.
    void slab(float z, float x0, float x1, float y0, float y1)
    {
        quad(at(x0, y0, z), at(x1, y0, z), at(x1, y1, z), at(x0, y1, z));
    }
    // An upright block: its four sides.
    void block(float x0, float x1, float y0, float y1, float z0, float z1)
    {
        wall(y0, x0, x1, z0, z1);
        wall(y1, x0, x1, z0, z1);
        quad(at(x0, y0, z0), at(x0, y1, z0), at(x0, y1, z1), at(x0, y0, z1));
        quad(at(x1, y0, z0), at(x1, y1, z0), at(x1, y1, z1), at(x1, y0, z1));
    }
    StoreFeeder* feeder()
    {
        auto* f = new StoreFeeder;
        f->setNoCollisionFlags(0);
        scene->attachChild(f, -1);
        box->colliders.add(f);
        return f;
    }

    struct Answer {
        ePoint3 eye;
        bool result;
        int type;
        float yawVel;
    };
    Answer query(CDR::ResponseContext& rc, const ePoint3& wanted = kEye, float dt = 1, bool tuning = false,
                 float tuningRadius = 0, bool skipShapes = false)
    {
        Answer a{};
        a.result = CDR::cameraCDR(a.eye, &rc, wanted, wanted, kT, kT, box, 0.0f, tuning, false, tuningRadius,
                                  skipShapes, dt);
        a.type = int(rc._responseType);
        a.yawVel = rc._yawVel;
        return a;
    }
    Answer query(const ePoint3& wanted = kEye, float dt = 1, bool tuning = false, float tuningRadius = 0)
    {
        CDR::ResponseContext rc;
        return query(rc, wanted, dt, tuning, tuningRadius);
    }
};

using Build = std::function<void(CdrLevel&)>;

// Layouts on the R side (x < 0); their mirror images are the L rows.
void pillar(CdrLevel& l)
{
    l.block(-35, -5, -150, -120, 0, 300);
}
void lowWall(CdrLevel& l)
{
    l.wall(-150, -200, 10, 0, 90);
}
void ceiling(CdrLevel& l)
{
    l.slab(110, -200, 10, -250, -50);
}
void post(CdrLevel& l)
{
    l.block(-30, -10, -210, -190, 0, 112);
}
void sideSlabs(CdrLevel& l)
{
    l.slab(110, 1, 100, -250, -50);
    l.slab(110, -40, -25, -250, -50);
}
void farWallNearPillar(CdrLevel& l)
{
    l.wall(-200, -100, 100, 0, 250);
    l.block(-40, -20, -70, -50, 0, 300);
}

float dist(const ePoint3& a, const ePoint3& b)
{
    return (a - b).length();
}

// Component by component within tol (0: the same floats).
void expectPoint(const ePoint3& got, const ePoint3& want, float tol = 0)
{
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

// Where each row of the response table is chosen, and what the eye does:
// "keep" the candidate, "yawR" turns toward -S (x grows), "up"/"down"
// pitch about T, "turn" keeps the distance to T, "in" comes nearer T.
TEST(CameraCDRSolve, ResponseTable)
{
    const struct {
        const char* name;
        Build build;
        int type;
        bool result;
        const char* move;
    } rows[] = {
        {"nothing", [](CdrLevel&) {}, 0, false, "keep"},
        {"a triangle wholly inside the volume",
         [](CdrLevel& l) { l.triangles({ePoint3(-5, -150, 99), ePoint3(5, -150, 99), ePoint3(0, -150, 101)}); }, 0,
         false, "keep"},
        {"pillar on the R side", pillar, 10, false, "yawR"},
        {"low wall across the R half", lowWall, 15, false, "up"},
        {"ceiling over the R half", ceiling, 20, false, "down"},
        {"narrow post on the R side", post, 25, false, "yawR"},
        {"wide slab L, narrow slab R", sideSlabs, 50, false, "turn"},
        {"slab across the whole width", [](CdrLevel& l) { l.slab(110, -100, 100, -250, -50); }, 80, false, "down"},
        {"sheet across the whole width, just under the line", [](CdrLevel& l) { l.slab(95, -100, 100, -250, -50); },
         85, false, "up"},
        {"far wall, pillar on the R side near T", farWallNearPillar, 65, true, "in"},
        {"wall across", [](CdrLevel& l) { l.wall(-150, -100, 100, 0, 250); }, 75, true, "in"},
        {"wall across 50 from T: too near horizontally", [](CdrLevel& l) { l.wall(-50, -100, 100, 0, 250); }, 95,
         false, "keep"},
        {"all four faces, every polygon in list B",
         [](CdrLevel& l) {
             l.feeder()->polys.push_back({{ePoint3(-29, -150, 80), ePoint3(29, -150, 80), ePoint3(29, -150, 120),
                                           ePoint3(-29, -150, 120)},
                                          CDR::CLIP_N | CDR::CLIP_F | CDR::CLIP_R | CDR::CLIP_L,
                                          false,
                                          true});
         },
         60, true, "in"},
        {"all four faces in list A only, 40 from T",
         [](CdrLevel& l) {
             l.feeder()->polys.push_back({{ePoint3(-29, -40, 95), ePoint3(29, -40, 95), ePoint3(29, -40, 105),
                                           ePoint3(-29, -40, 105)},
                                          CDR::CLIP_N | CDR::CLIP_F | CDR::CLIP_R | CDR::CLIP_L,
                                          true,
                                          false});
         },
         95, false, "keep"},
        {"only faces B and T: as L clear",
         [](CdrLevel& l) {
             l.feeder()->polys.push_back({{ePoint3(0, -150, 90), ePoint3(1, -150, 90), ePoint3(0, -150, 110)},
                                          CDR::CLIP_B | CDR::CLIP_T,
                                          false,
                                          true});
         },
         25, false, "yawR"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CdrLevel l;
        row.build(l);
        const CdrLevel::Answer a = l.query();
        EXPECT_EQ(a.type, row.type) << CDR::responseTypeName(a.type);
        EXPECT_EQ(a.result, row.result);
        const std::string move = row.move;
        if (move == "keep") {
            expectPoint(a.eye, kEye);
            continue;
        }
        if (move == "in") {
            EXPECT_LT(dist(a.eye, kT), 300.0f - 1);
            EXPECT_GE(length2D(a.eye - kT), 29.0f);
            continue;
        }
        // Rotations keep the distance to T.
        EXPECT_NEAR(dist(a.eye, kT), 300.0f, 0.01f);
        if (move == "yawR") {
            EXPECT_GT(a.eye.x, 0.5f);
        } else if (move == "up") {
            EXPECT_GT(a.eye.z, 100.5f);
            EXPECT_NEAR(a.eye.x, 0.0f, 0.001f);
        } else if (move == "down") {
            EXPECT_LT(a.eye.z, 99.5f);
            EXPECT_NEAR(a.eye.x, 0.0f, 0.001f);
        }
    }
}

// The L rows are the R rows' mirror images: the same turn to the other side.
TEST(CameraCDRSolve, MirroredRows)
{
    const struct {
        const char* name;
        Build build;
        int typeR, typeL;
    } rows[] = {
        {"pillar", pillar, 10, 30},       {"low wall", lowWall, 15, 35},          {"ceiling", ceiling, 20, 40},
        {"post", post, 25, 45},           {"side slabs", sideSlabs, 50, 55},
        {"far wall, near pillar", farWallNearPillar, 65, 70},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CdrLevel r, l;
        l.mirror = -1;
        row.build(r);
        row.build(l);
        const CdrLevel::Answer a = r.query(), b = l.query();
        EXPECT_EQ(a.type, row.typeR) << CDR::responseTypeName(a.type);
        EXPECT_EQ(b.type, row.typeL) << CDR::responseTypeName(b.type);
        EXPECT_EQ(a.result, b.result);
        EXPECT_NEAR(b.eye.x, -a.eye.x, 0.01f);
        EXPECT_NEAR(b.eye.y, a.eye.y, 0.01f);
        EXPECT_NEAR(b.eye.z, a.eye.z, 0.01f);
        // The yaw velocity builds up the opposite way.
        EXPECT_NEAR(b.yawVel, -a.yawVel, 1e-6f);
    }
}

// Pulled in: the wall across at 150 stops the sphere 29 in front of it.
TEST(CameraCDRSolve, PullInEndsARadiusBeforeTheWall)
{
    CdrLevel l;
    l.wall(-150, -100, 100, 0, 250);
    const CdrLevel::Answer a = l.query();
    ASSERT_EQ(a.type, 75);
    EXPECT_NEAR(a.eye.y, -121.0f, 0.01f);
    EXPECT_NEAR(a.eye.x, 0.0f, 0.001f);
    EXPECT_NEAR(a.eye.z, 100.0f, 0.001f);
}

// Tuning: a free view grows the eye back by min(4 dt, 6) toward the
// tuning radius (type 5, a false answer); at dt 0 it stays; a pull-in
// deeper than 30 dt fails the tuning step and the ordinary choice answers.
TEST(CameraCDRSolve, TuningPullIn)
{
    const struct {
        const char* name;
        bool wall;
        float dt;
        int type;
        bool result;
        float eyeY;
    } rows[] = {
        {"free view, dt 1", false, 1, 5, false, -304},
        {"free view, dt 2", false, 2, 5, false, -306},
        {"free view, dt 0", false, 0, 5, false, -300},
        {"wall across, dt 1: too deep", true, 1, 75, true, -121},
        {"wall across, dt 0", true, 0, 5, false, -121},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CdrLevel l;
        if (row.wall)
            l.wall(-150, -100, 100, 0, 250);
        const CdrLevel::Answer a = l.query(kEye, row.dt, true, 1000);
        EXPECT_EQ(a.type, row.type) << CDR::responseTypeName(a.type);
        EXPECT_EQ(a.result, row.result);
        EXPECT_NEAR(a.eye.y, row.eyeY, 0.01f);
    }
}

// Ten queries with one context: five beside the pillar build the yaw
// velocity up by 0.2 each, five in the open let it decay to 0 while the
// automatic yaw turns the eye on by 3 degrees × ease(|v|) a unit.
TEST(CameraCDRSolve, YawVelocityPillarThenFreeView)
{
    CdrLevel withPillar, open;
    pillar(withPillar);
    CDR::ResponseContext rc;
    for (int i = 1; i <= 5; ++i) {
        SCOPED_TRACE(i);
        const CdrLevel::Answer a = withPillar.query(rc);
        EXPECT_EQ(a.type, 10) << CDR::responseTypeName(a.type);
        EXPECT_NEAR(a.yawVel, 0.2f * float(i), 1e-5f);
    }
    for (int i = 1; i <= 5; ++i) {
        SCOPED_TRACE(i);
        const float v = rc._yawVel;
        ePoint3 expected;
        rotateZ(expected, kEye - kT, -0.0523599f * ease(v, 0.5f, 0.5f));
        expected = kT + expected;
        const CdrLevel::Answer a = open.query(rc);
        EXPECT_EQ(a.type, 0);
        EXPECT_NEAR(a.eye.x, expected.x, 1e-3f);
        EXPECT_NEAR(a.eye.y, expected.y, 1e-3f);
        EXPECT_NEAR(a.yawVel, std::max(1.0f - 0.2f * float(i), 0.0f), 1e-5f);
        EXPECT_GT(a.eye.x, 0.0f) << "the automatic yaw carries on away from R";
    }
    // One more step ends on 0 without crossing it, and 0 stays 0.
    EXPECT_EQ(open.query(rc).yawVel, 0.0f);
    const CdrLevel::Answer still = open.query(rc);
    expectPoint(still.eye, kEye);
    EXPECT_EQ(still.yawVel, 0.0f);
}

// The decay never crosses 0: from -0.1 a step of 0.4 ends at 0.
TEST(CameraCDRSolve, YawVelocityDecayStopsAtZero)
{
    for (float v : {-0.1f, 0.1f}) {
        CdrLevel open;
        CDR::ResponseContext rc;
        rc._yawVel = v;
        EXPECT_EQ(open.query(rc, kEye, 2).yawVel, 0.0f) << v;
    }
}

// The automatic yaw waits while the controller turned the other way in
// this update: with _yawVel > 0 the yaw is negative, so a positive
// controller yaw stops it and a negative one lets it through.
TEST(CameraCDRSolve, AutomaticYawAgainstTheControllerYaw)
{
    const struct {
        float ctrlYaw;
        bool turned;
    } rows[] = {{0.1f, false}, {-0.1f, true}, {0.0f, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.ctrlYaw);
        CdrLevel open;
        CDR::ResponseContext rc;
        rc._yawVel = 1.0f;
        rc._ctrlYaw = row.ctrlYaw;
        const CdrLevel::Answer a = open.query(rc);
        if (row.turned)
            EXPECT_NEAR(a.eye.x, 300.0f * std::sin(0.0523599f), 1e-3f);
        else
            expectPoint(a.eye, kEye);
    }
}

// Probes (dt 0) change nothing: no automatic yaw, no yaw velocity update,
// whatever the response.
TEST(CameraCDRSolve, ProbesAtDtZeroChangeNothing)
{
    const struct {
        const char* name;
        Build build;
        int type;
    } rows[] = {
        {"open", [](CdrLevel&) {}, 0},
        {"pillar", pillar, 10},
        {"wall across", [](CdrLevel& l) { l.wall(-150, -100, 100, 0, 250); }, 75},
    };
    for (const auto& row : rows) {
        for (float v : {0.5f, -0.5f, 0.0f}) {
            SCOPED_TRACE(std::string(row.name) + " " + std::to_string(v));
            CdrLevel l;
            row.build(l);
            CDR::ResponseContext rc;
            rc._yawVel = v;
            const CdrLevel::Answer a = l.query(rc, kEye, 0);
            EXPECT_EQ(a.type, row.type);
            EXPECT_EQ(rc._yawVel, v);
            if (row.type == 0)
                expectPoint(a.eye, kEye);
        }
    }
}

// Collision spheres and cylinders push the candidate only when they add
// both a yaw and a pitch turn: an upright cylinder beside the line adds yaw
// alone and leaves the eye; a sphere above and beside it turns the eye down
// and sideways; skipping shapes leaves it.
TEST(CameraCDRSolve, ShapePushNeedsBothTurns)
{
    const eQuat none(0, 0, 0, 1);
    const struct {
        const char* name;
        bool sphere, cylinder, skipShapes, pushed;
    } rows[] = {
        {"cylinder alone", false, true, false, false},
        {"sphere", true, false, false, true},
        {"sphere and cylinder", true, true, false, true},
        {"sphere, skipping shapes", true, false, true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CdrLevel l;
        if (row.sphere)
            l.box->colliders.add(
                tracescene::sphereUnder(transform(l.scene, eSRP(none, ePoint3(-15, -200, 115), 1)), 25));
        if (row.cylinder)
            l.box->colliders.add(
                tracescene::cylinderUnder(transform(l.scene, eSRP(none, ePoint3(20, -180, 0), 1)), 25, 300));
        CDR::ResponseContext rc;
        const CdrLevel::Answer a = l.query(rc, kEye, 1, false, 0, row.skipShapes);
        EXPECT_EQ(a.type, 0);
        if (!row.pushed) {
            expectPoint(a.eye, kEye);
            continue;
        }
        EXPECT_LT(a.eye.z, 100.0f) << "down from a sphere above the line";
        EXPECT_NEAR(dist(a.eye, kT), 300.0f, 0.01f);
    }
}

// A query started from inside another (a collider that asks again) is
// refused: the store belongs to the running query.
TEST(CameraCDRSolveDeathTest, NestedQueryIsRefused)
{
    class Asker : public eNode {
    public:
        eALBox* box = nullptr;
        int isect(eIsectAction&) override
        {
            CDR::ResponseContext rc;
            ePoint3 eye;
            CDR::cameraCDR(eye, &rc, kEye, kEye, kT, kT, box, 0, false, false, 0, false, 1);
            return 0;
        }
    };
    EXPECT_EXIT(
        {
            CdrLevel l;
            auto* a = new Asker;
            a->setNoCollisionFlags(0);
            l.scene->attachChild(a, -1);
            a->box = l.box;
            l.box->colliders.add(a);
            l.query();
        },
        testing::ExitedWithCode(1), "a camera query was started inside another");
}

// ---- the rotation solvers on hand-made polygons

struct Solvers {
    CDR::CameraIsectAction& q = CDR::cameraIsectAction;
    Solvers()
    {
        q.beginQuery(nullptr, false, false, false, 1);
        q.recomputeClipPlanes(kEye, kT);
    }
    void add(std::initializer_list<ePoint3> points)
    {
        CDR::PolyInfo& p = q.polys[q.polyCount++];
        p.count = int(points.size());
        p.first = CDR::PolyInfo::kSlots - p.count;
        int k = p.first;
        for (const ePoint3& x : points)
            p.points[k++].set(x, 0);
        ePlane_create(p.plane, p.point(0).pos(), p.point(1).pos(), p.point(2).pos());
        p.clipMask = 0;
    }
};

float elevation(const ePoint3& v)
{
    return std::atan2(v.z, length2D(v));
}

// The frame's V for an eye: unit(F x S) with S = -x, as the turn about S
// carries it.
ePoint3 upFor(const ePoint3& eye)
{
    const ePoint3 f = (kT - eye).normalize();
    return (f ^ ePoint3(-1, 0, 0)).normalize();
}

// Pitching up over a wall whose top is 10 above the line just in front of
// the eye: the point 29 below the new eye has, seen from T, the elevation of
// the wall top; points already under that point leave the eye.
TEST(CameraCDRSolve, PitchUpOverAWall)
{
    const ePoint3 top(0, -280, 110);
    Solvers s;
    s.add({ePoint3(-50, -280, 0), ePoint3(50, -280, 0), top});
    ePoint3 out;
    s.q.pitchRotateUp(out, kEye, kT, nullptr, s.q.polyCount);
    EXPECT_NEAR(dist(out, kT), 300.0f, 0.01f);
    EXPECT_GT(out.z, 100.0f);
    EXPECT_NEAR(elevation(out - kT - upFor(out) * 29.0f), elevation(top - kT), 1e-4f);

    Solvers low;
    low.add({ePoint3(-50, -280, 0), ePoint3(50, -280, 0), ePoint3(0, -280, 60)});
    low.q.pitchRotateUp(out, kEye, kT, nullptr, low.q.polyCount);
    expectPoint(out, kEye, 1e-4f);
}

// Pitching down under a slab: the point 29 above the new eye has the
// elevation of the slab's lowest point in front of the eye; a slab above
// the raised point leaves the eye.
TEST(CameraCDRSolve, PitchDownUnderASlab)
{
    const ePoint3 lowest(50, -280, 110);
    Solvers s;
    s.add({ePoint3(-50, -280, 110), lowest, ePoint3(50, -100, 110), ePoint3(-50, -100, 110)});
    ePoint3 out;
    s.q.pitchRotateDown(out, kEye, kT, nullptr, s.q.polyCount);
    EXPECT_NEAR(dist(out, kT), 300.0f, 0.01f);
    EXPECT_LT(out.z, 100.0f);
    EXPECT_NEAR(elevation(out - kT + upFor(out) * 29.0f), elevation(lowest - kT), 1e-4f);

    Solvers high;
    high.add({ePoint3(-50, -280, 200), ePoint3(50, -280, 200), ePoint3(50, -100, 200), ePoint3(-50, -100, 200)});
    high.q.pitchRotateDown(out, kEye, kT, nullptr, high.q.polyCount);
    expectPoint(out, kEye, 1e-4f);
}

// The azimuth of an eye about T.
float azimuthOf(const ePoint3& eye)
{
    return std::atan2(eye.x - kT.x, eye.y - kT.y);
}

constexpr float kPi = 3.14159265f;

// Yaw away from R: points already more than the half-width angle toward +S
// leave the eye but still set the yaw side; a turn beyond twice the
// half-width angle is cut to it; a polygon wholly behind the eye sets no
// side; with plane L the side is 3.
TEST(CameraCDRSolve, YawRotate)
{
    const float half = std::atan2(29.0f, 300.0f);
    ePoint3 out;
    {
        Solvers s; // far out on the +S side (x < 0)
        s.add({ePoint3(-200, -150, 0), ePoint3(-150, -150, 0), ePoint3(-150, -150, 200)});
        s.q.yawRotate(out, kEye, kT, CDR::PLANE_R, nullptr, s.q.polyCount, true);
        expectPoint(out, kEye, 1e-4f);
        EXPECT_EQ(s.q.yawSide, 2);
    }
    {
        Solvers s; // across the whole line: the turn is held to 2 x half
        s.add({ePoint3(-100, -150, 0), ePoint3(100, -150, 0), ePoint3(100, -150, 200)});
        s.q.yawRotate(out, kEye, kT, CDR::PLANE_R, nullptr, s.q.polyCount, false);
        EXPECT_NEAR(azimuthOf(out), kPi - 2 * half, 1e-4f);
        EXPECT_EQ(s.q.yawSide, 2);
        s.q.yawRotate(out, kEye, kT, CDR::PLANE_L, nullptr, s.q.polyCount, false);
        EXPECT_NEAR(azimuthOf(out), -kPi + 2 * half, 1e-4f);
        EXPECT_EQ(s.q.yawSide, 3);
    }
    {
        Solvers s; // an edge 10 to the +S side: the eye turns until it lies half beyond
        s.add({ePoint3(-10, -150, 0), ePoint3(-10, -100, 0), ePoint3(-10, -100, 200)});
        s.q.yawRotate(out, kEye, kT, CDR::PLANE_R, nullptr, s.q.polyCount, false);
        EXPECT_NEAR(normalizeAngle(std::atan2(-10.0f, -150.0f) - azimuthOf(out)), half, 1e-4f);
    }
    {
        Solvers s; // wholly behind the eye
        s.add({ePoint3(-50, -350, 0), ePoint3(50, -350, 0), ePoint3(50, -350, 200)});
        s.q.yawRotate(out, kEye, kT, CDR::PLANE_L, nullptr, s.q.polyCount, false);
        expectPoint(out, kEye, 1e-4f);
        EXPECT_EQ(s.q.yawSide, 0);
    }
}

// The parts behind the eye. For plane R a wall behind the eye on the +S
// side, across the sideways path of a sphere started 100 to the -S side,
// turns the eye on toward -S by atan2(100 - b, hd); without refine it adds
// nothing. For plane L and for pitching down the candidates are negative
// and never raise the non-negative turn.
TEST(CameraCDRSolve, RefinementBehindTheEye)
{
    // A wall in the plane x = -20 from y = -310 back: its near edge lies 10
    // from the path, so the sphere touches it when its centre is at
    // x = -20 + sqrt(29^2 - 10^2), after b = 100 - that.
    const std::initializer_list<ePoint3> wall = {ePoint3(-20, -310, 0), ePoint3(-20, -400, 0),
                                                 ePoint3(-20, -400, 200), ePoint3(-20, -310, 200)};
    ePoint3 out;
    for (bool refine : {false, true}) {
        SCOPED_TRACE(refine);
        Solvers s;
        s.add(wall);
        s.q.yawRotate(out, kEye, kT, CDR::PLANE_R, nullptr, s.q.polyCount, refine);
        const float turn = refine ? -std::atan2(std::sqrt(841.0f - 100.0f) - 20.0f, 300.0f) : 0.0f;
        EXPECT_NEAR(normalizeAngle(azimuthOf(out) - kPi), turn, 1e-3f);
        EXPECT_EQ(s.q.yawSide, 0) << "no point in front of the eye";
    }
    Solvers l;
    l.add(wall);
    l.q.yawRotate(out, kEye, kT, CDR::PLANE_L, nullptr, l.q.polyCount, true);
    expectPoint(out, kEye, 1e-4f);
    Solvers d;
    d.add({ePoint3(-50, -320, 80), ePoint3(50, -320, 80), ePoint3(50, -400, 80), ePoint3(-50, -400, 80)});
    d.q.pitchRotateDown(out, kEye, kT, nullptr, d.q.polyCount);
    expectPoint(out, kEye, 1e-4f);
}

} // namespace
