// The observer: view vectors from pitch and yaw, the frustum and guard
// planes, projection and view, orbiting, billboard caches, the controller,
// its record of every version, and its copy.
#include "render/Observer.h"

#include "archiveBytes.h"
#include "core/Cloner.h"
#include "core/debugKeys.h"
#include "fixture/fixture.h"
#include "render/DrawContext.h"
#include "scene/Animate.h"
#include "scene/Ctrl.h"
#include "scene/sceneTestUtil.h"

#include "gx/gx_record.h"
#include "mtx/mtx.h"
#include "os/os.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using fixture::ArchiveWriter;
using fixture::Bytes;

// A controller that records its calls; it may take time, or detach itself.
class TestCameraCtrl : public eCameraCtrl {
    E_TYPE(TestCameraCtrl)
public:
    int evals = 0;
    eObserver* seen = nullptr;
    float dt = 0.0f, t = 0.0f;
    // Ticks by which eval advances the host clock. Zero leaves the clock alone; 405000 ticks make
    // 10 ms, which the update test expects to see as 0.01 in lastObserverTime.
    OSTime takes = 0;
    bool detachItself = false;

    TestCameraCtrl() = default;
    // The base copies its part. The fields here are not in the initializer list, so a copy starts
    // from their defaults: evals is 0 and detachItself is false, whatever the source held.
    TestCameraCtrl(TestCameraCtrl& source, eCloner& cloner) : eCameraCtrl(source, cloner) {}
    eObject* clone(eCloner& cloner) override { return new TestCameraCtrl(*this, cloner); }
    void eval(eObserver* o, float dt_, float t_) override
    {
        // Detaching comes before the writes below on purpose. If the observer held the last
        // reference, those writes touch a dead object unless the caller keeps the controller alive
        // until eval returns.
        if (detachItself)
            o->detachCtrl();
        ++evals;
        seen = o;
        dt = dt_;
        t = t_;
        // The clock moves inside the call, so a time measured around eval comes out as exactly the
        // ticks asked for and does not depend on the host's speed.
        OSHostAdvanceTime(takes);
    }
    void setTarget(ePivot*) override {}
    void reset(eObserver*) override {}
};
// A record names an object's class by its number, as newObject(0x5000) does further down. The
// round trip needs this number registered to make the controller again from the bytes.
E_REGISTER_CLASS(TestCameraCtrl, 0x7E57CA01, eCameraCtrl, &eObject::handler)

namespace {

// The tolerance is absolute and applies to each component. Callers pass 0.0f where the value must
// come back unchanged, and 1e-3f where coordinates run into the hundreds.
void expectNear(const ePoint3& p, float x, float y, float z, const std::string& what, float tol = 1e-5f)
{
    EXPECT_NEAR(p.x, x, tol) << what;
    EXPECT_NEAR(p.y, y, tol) << what;
    EXPECT_NEAR(p.z, z, tol) << what;
}

void expectNear(const ePoint4& p, const ePoint4& want, const std::string& what, float tol = 1e-5f)
{
    EXPECT_NEAR(p.x, want.x, tol) << what;
    EXPECT_NEAR(p.y, want.y, tol) << what;
    EXPECT_NEAR(p.z, want.z, tol) << what;
    // The tolerance for w grows with its size, because w holds a distance. For the far plane's
    // 220000 it is about 2.2, while neighbouring floats there already lie 1/64 apart; for w = 0 it
    // stays at 1e-5.
    EXPECT_NEAR(p.w, want.w, tol * (1.0f + std::fabs(want.w))) << what;
}

// Compares component by component, so a quaternion and its negative count as different although
// they are the same rotation. Expected values must carry the right sign, such as {0, 0, 0, -1} in
// the billboard table.
void expectNear(const eQuat& q, const eQuat& want, const std::string& what, float tol = 1e-5f)
{
    expectNear(ePoint4(q.x, q.y, q.z, q.w), ePoint4(want.x, want.y, want.z, want.w), what, tol);
}

// A point through the top of the draw context's stack.
ePoint3 toEye(const eDrawContext& dc, const ePoint3& p)
{
    // The matrix is stored by columns: elements 12 to 14 are the translation, and the row 3, 7,
    // 11, 15 is left out because a view matrix does not need it for points.
    const float* m = dc.matrixStack.getTop()->m;
    return ePoint3(m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                   m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]);
}

std::string label(float a, float b)
{
    return std::to_string(a) + ", " + std::to_string(b);
}

} // namespace

TEST(Observer, TheRegistryMakesTheDefaultObserver)
{
    eRef<eObserver> o(dynamic_cast<eObserver*>(eTypeInfo::getTypeInfoByUID(0x5000)->newObject()));
    ASSERT_NE(o, nullptr);
    EXPECT_TRUE(o->getType()->isSpecializationOf(&eTransform::_TypeInfo));
    EXPECT_STREQ(*o->name, "Observer");
    EXPECT_EQ(o->flags, NODE_DEFAULT_FLAGS | NODE_NO_VFC | NODE_PASS3 | NODE_VISIBLE);
    expectNear(o->local.position, 0, 0, 0, "position");
    EXPECT_FALSE(o->ortho);
    EXPECT_FALSE(o->orbit);
    // Other tests build on these defaults without setting them: the perspective planes and the
    // expected projection are worked out from 75, 32 and 220000.
    EXPECT_EQ(o->fov, 75.0f);
    EXPECT_EQ(o->nearPlane, 32.0f);
    EXPECT_EQ(o->farPlane, 220000.0f);
    const float box[4] = {200, -200, -200, 200};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(o->orthoBox[i], box[i]) << i;
    EXPECT_EQ(o->getCtrl(), nullptr);
    EXPECT_EQ(eTypeInfo::getTypeInfoByUID(0x202122)->newObject(), nullptr) << "controllers are made by code";
}

TEST(Observer, PitchAndYawGiveTheViewVectors)
{
    // At zero angles the observer looks along +y with z up. Positive yaw turns it towards +x and
    // positive pitch tips it down, so the direction is (cos p sin y, cos p cos y, -sin p); pitch
    // 45 and yaw 90 give (0.707, 0, -0.707).
    struct Case {
        float pitch, yaw;
        ePoint3 direction, up, right;
    } cases[] = {
        {0, 0, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
        {0, 90, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
        {90, 0, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
        {45, 90, {0.707107f, 0, -0.707107f}, {0.707107f, 0, 0.707107f}, {0, -1, 0}},
        // 30 degrees are 5,461 whole angle units.
        {30, -60, {-0.750028f, 0.433093f, -0.499889f}, {-0.432901f, 0.249972f, 0.866089f}, {0.500055f, 0.865993f, 0}},
    };
    // The last row is not the exact trigonometry: its z is -0.499889 where sin 30 gives -0.5. That
    // gap is wider than the 1e-5 tolerance, so the table holds the engine's own values.
    for (const Case& c : cases) {
        eRef<eObserver> o(new eObserver);
        // Both bits are raised by hand, without computing a billboard, so that the check at the
        // end of the loop shows setPitchYaw clearing them. A bit left standing would keep a
        // rotation of the old orientation in use.
        o->flags |= OBSERVER_ZBIND_CACHED | OBSERVER_FULL_CACHED;
        o->setPitchYaw(c.pitch, c.yaw);
        const std::string what = label(c.pitch, c.yaw);
        EXPECT_EQ(o->pitch, c.pitch);
        EXPECT_EQ(o->yaw, c.yaw);
        expectNear(o->direction, c.direction.x, c.direction.y, c.direction.z, what + " direction");
        expectNear(o->up, c.up.x, c.up.y, c.up.z, what + " up");
        expectNear(o->right, c.right.x, c.right.y, c.right.z, what + " right");
        // The node turns its -z to the direction and its y to up.
        expectNear(o->local.rotation * ePoint3(0, 0, -1), c.direction.x, c.direction.y, c.direction.z,
                   what + " node -z");
        expectNear(o->local.rotation * ePoint3(0, 1, 0), c.up.x, c.up.y, c.up.z, what + " node y");
        EXPECT_EQ(o->flags & (OBSERVER_ZBIND_CACHED | OBSERVER_FULL_CACHED), 0u) << what;
    }
}

TEST(Observer, RotateClampsPitchAndKeepsTheSignOfTheYaw)
{
    // Pitch stops at 90 either way. Yaw drops whole turns and keeps its sign: 350 + 20 = 370
    // becomes 10, and -350 - 20 = -370 becomes -10. A sum inside one turn stays as it is, so 100 +
    // 100 is 200 and not -160.
    struct Case {
        float pitch, yaw, dPitch, dYaw;
        float wantPitch, wantYaw;
    } cases[] = {
        {0, 0, 100, 0, 90, 0},    {0, 0, -100, 0, -90, 0}, {80, 0, 5, 0, 85, 0},
        {0, 0, 0, 370, 0, 10},    {0, 0, 0, -370, 0, -10}, {0, 350, 0, 20, 0, 10},
        {0, 10, 0, -20, 0, -10},  {0, -350, 0, -20, 0, -10}, {0, 100, 0, 100, 0, 200},
        {0, -100, 0, -100, 0, -200},
    };
    for (const Case& c : cases) {
        eRef<eObserver> o(new eObserver);
        o->setPitchYaw(c.pitch, c.yaw);
        o->rotate(c.dPitch, c.dYaw);
        EXPECT_FLOAT_EQ(o->pitch, c.wantPitch) << label(c.dPitch, c.dYaw);
        EXPECT_FLOAT_EQ(o->yaw, c.wantYaw) << label(c.dPitch, c.dYaw);
    }
}

TEST(Observer, SetDirTakesPitchAndYawAndKeepsTheDirectionGiven)
{
    // Yaw comes from x and y, pitch from the height against them: {-1, 0, 1} rises at 45 degrees
    // towards -x, hence -45 and -90. Straight down leaves no heading, and yaw becomes 0, not the
    // 20 set before.
    struct Case {
        ePoint3 dir;
        float pitch, yaw;
    } cases[] = {
        {{3, 0, 0}, 0, 90},
        {{0, -1, 0}, 0, 180},
        {{0, 0, -2}, 90, 0},
        {{-1, 0, 1}, -45, -90},
        {{0, 0, 0}, 10, 20}, // no direction: the orientation stays
    };
    for (const Case& c : cases) {
        eRef<eObserver> o(new eObserver);
        // Starting away from zero makes the row without a direction meaningful: it must still read
        // 10 and 20 afterwards.
        o->setPitchYaw(10, 20);
        const ePoint3 before = o->direction;
        o->setDir(c.dir);
        const std::string what = label(c.dir.x, c.dir.y) + ", " + std::to_string(c.dir.z);
        EXPECT_NEAR(o->pitch, c.pitch, 1e-4f) << what;
        EXPECT_NEAR(o->yaw, c.yaw, 1e-4f) << what;
        // The product is the dot product, zero here for the null vector alone. The tolerance of 0
        // below means the vector is kept with its length, {3, 0, 0} and not {1, 0, 0}, and is not
        // rebuilt from the angles.
        const ePoint3 want = c.dir * c.dir == 0.0f ? before : c.dir;
        expectNear(o->direction, want.x, want.y, want.z, what, 0.0f);
    }
}

TEST(Observer, FrustumAndGuardPlanes)
{
    // Planes are in eye space, looking along -z, with the inside on the positive side. The point
    // (0, 0, -100) gives 100 - 32 = 68 at the near plane and 220000 - 100 = 219900 at the far one.
    eRef<eObserver> persp(new eObserver);
    persp->setupFrustumClipPlanes();
    // fov 75: half-angles 37.5 and 45.654 degrees; the guard band's 78.446 and 81.283.
    const ePoint4 perspPlanes[6] = {{0, 0.79335334f, -0.60876143f, 0}, {0, -0.79335334f, -0.60876143f, 0},
                                    {0.69898646f, 0, -0.71513490f, 0}, {-0.69898646f, 0, -0.71513490f, 0},
                                    {0, 0, -1, -32},                   {0, 0, 1, 220000}};
    // The guard band widens the tangents of the half-angles 6.375 times: tan 37.5 is 0.7673, times
    // 6.375 is 4.8917, the tangent of 78.446 degrees.
    const ePoint4 perspGuards[4] = {{0, 0.20028532f, -0.97973761f, 0}, {0, -0.20028532f, -0.97973761f, 0},
                                    {0.15154972f, 0, -0.98844964f, 0}, {-0.15154972f, 0, -0.98844964f, 0}};

    eRef<eObserver> ortho(new eObserver);
    ortho->setOrtho(-100, 100, -50, 50);
    // A negative near value puts the near plane behind the eye. Its w is minus the near value, so
    // -6000 gives 6000, the same as the far plane's.
    ortho->setRange(-6000, 6000);
    ortho->setupFrustumClipPlanes();
    // Only the top (50) counts, with the window's aspect 640 / 448.
    const ePoint4 orthoPlanes[6] = {{0, 1, 0, 50},         {0, -1, 0, 50}, {1, 0, 0, 71.428574f},
                                    {-1, 0, 0, 71.428574f}, {0, 0, -1, 6000}, {0, 0, 1, 6000}};
    const ePoint4 orthoGuards[4] = {
        {0, 1, 0, 455.35714f}, {0, -1, 0, 455.35714f}, {1, 0, 0, 455.35717f}, {-1, 0, 0, 455.35717f}};

    for (int i = 0; i < 6; ++i) {
        expectNear(persp->planes[i], perspPlanes[i], "perspective plane " + std::to_string(i));
        expectNear(ortho->planes[i], orthoPlanes[i], "orthographic plane " + std::to_string(i));
    }
    // The guard band has just the four sides; near and far have no wider counterpart.
    for (int i = 0; i < 4; ++i) {
        expectNear(persp->guardPlanes[i], perspGuards[i], "perspective guard " + std::to_string(i));
        expectNear(ortho->guardPlanes[i], orthoGuards[i], "orthographic guard " + std::to_string(i));
    }
}

TEST(Observer, ApplySetsAPerspectiveProjectionOnly)
{
    for (bool orthographic : {false, true}) {
        // apply takes no context, yet its view ends up on this one's matrix stack, as the next
        // test reads it. The context therefore has to exist before apply is called.
        eDrawContext dc;
        eRef<eObserver> o(new eObserver);
        if (orthographic)
            o->setOrtho(-100, 100, -100, 100);
        // Filled with a value the projection would not produce in all sixteen places, so an
        // untouched matrix can be told from a written one.
        for (auto& row : _Projection)
            for (float& e : row)
                e = 7.0f;
        GXHostRecord(true);
        o->apply();
        GXHostRecord(false);
        int projections = 0;
        for (const std::string& line : GXHostCallLog())
            projections += line.rfind("GXSetProjection(", 0) == 0;
        Mtx44 want;
        // The aspect is 4:3 here, unlike the 640 / 448 of the orthographic planes. The elements
        // are compared for equality, so the arguments must match the observer's to the last bit.
        C_MTXPerspective(want, 75.0f, 1.3333334f, 32.0f, 220000.0f);
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(_Projection[r][k], orthographic ? 7.0f : want[r][k]) << orthographic << r << k;
        EXPECT_EQ(projections, orthographic ? 0 : 1);
    }
}

TEST(Observer, ApplyLooksAlongTheDirectionFromTheEyeOrTheDebugEye)
{
    // The observer stands at y = -300 looking along +y, so y = -200 is 100 ahead and reads z =
    // -100. The debug eye sits at (100, -500, 100) and looks at the point one unit ahead of the
    // observer, (0, -299, 0); its distance is the root of 100² + 201² + 100², 245.766.
    struct Case {
        bool debugEye;
        ePoint3 world, eye;
    } cases[] = {
        {false, {0, -300, 0}, {0, 0, 0}},
        {false, {0, -200, 0}, {0, 0, -100}},
        {false, {10, -300, 5}, {10, 5, 0}},
        // Behind, right and above: eye - 200 direction + 100 right + 100 up.
        {true, {100, -500, 100}, {0, 0, 0}},
        {true, {0, -299, 0}, {0, 0, -245.76615f}}, // the target stays
    };
    for (const Case& c : cases) {
        esetKeyToggleCount(73, c.debugEye ? 1 : 0);
        eDrawContext dc;
        eRef<eObserver> o(new eObserver);
        o->local.position = ePoint3(0, -300, 0);
        o->apply();
        const ePoint3 e = toEye(dc, c.world);
        const std::string what = std::to_string(c.debugEye) + " " + label(c.world.x, c.world.y);
        expectNear(e, c.eye.x, c.eye.y, c.eye.z, what, 1e-3f);
    }
    // The toggle count outlives the test body, so it is put back to 0; otherwise later calls of
    // apply would look from the debug eye.
    esetKeyToggleCount(73, 0);

    // The planes follow, so culling sees the frame's view.
    eDrawContext dc;
    eRef<eObserver> o(new eObserver);
    o->local.position = ePoint3(0, -300, 0);
    o->apply();
    dc.observer = o;
    // The first sphere is 300 ahead and wholly inside, 0x40. The second is 100 behind and gives 0.
    // The third, around the eye with radius 40, reaches 8 past the near plane at 32 and so crosses
    // it, 0xC0.
    EXPECT_EQ(dc.vfSphereCull(eSphere(ePoint3(0, 0, 0), 10.0f)), 0x40u);
    EXPECT_EQ(dc.vfSphereCull(eSphere(ePoint3(0, -400, 0), 10.0f)), 0u);
    EXPECT_EQ(dc.vfSphereCull(eSphere(ePoint3(0, -300, 0), 40.0f)), 0xC0u) << "around the eye";
}

TEST(Observer, OrbitKeepsTheDistanceAndFacesTheOrigin)
{
    // The new position is the origin minus the direction times the old distance. From {300, 0, 0}
    // with yaw 0 the distance is 300 and the direction +y, giving {0, -300, 0}; at distance 0 the
    // observer stays at the origin.
    struct Case {
        ePoint3 position;
        float yaw;
        ePoint3 want;
    } cases[] = {
        {{0, -300, 0}, 0, {0, -300, 0}},
        {{300, 0, 0}, 0, {0, -300, 0}},
        {{0, -300, 0}, 90, {-300, 0, 0}},
        {{0, 0, 0}, 90, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        eDrawContext dc;
        eRef<eObserver> o(new eObserver);
        o->orbit = true;
        o->local.position = c.position;
        o->setPitchYaw(0, c.yaw);
        o->apply();
        expectNear(o->local.position, c.want.x, c.want.y, c.want.z, label(c.position.x, c.yaw), 1e-3f);
    }
}

TEST(Observer, BillboardRotationsAreCachedUntilTheOrientationChanges)
{
    // The z-bound rotation follows the yaw alone, so the rows with pitch 0 and 45 at yaw 90 share
    // it, while their full rotations differ.
    struct Case {
        float pitch, yaw;
        eQuat full, zBind;
    } cases[] = {
        {0, 0, {0, 0, 0, -1}, {0, 0, 1, 0}},
        {0, 90, {0, 0, -0.707107f, -0.707107f}, {0, 0, 0.707107f, -0.707107f}},
        {45, 90, {-0.270598f, 0.270598f, -0.653281f, -0.653281f}, {0, 0, 0.707107f, -0.707107f}},
        {30, -60, {0.224095f, 0.129371f, -0.482944f, 0.836546f}, {0, 0, 0.865993f, 0.500055f}},
    };
    for (const Case& c : cases) {
        eRef<eObserver> o(new eObserver);
        o->setPitchYaw(c.pitch, c.yaw);
        const std::string what = label(c.pitch, c.yaw);
        expectNear(o->getFullBillboard(), c.full, what + " full");
        // The heading is truncated to whole angle units: within two of them.
        expectNear(o->getZBindBillboardRot(), c.zBind, what + " z-bound", 2e-4f);
        EXPECT_EQ(o->flags & (OBSERVER_ZBIND_CACHED | OBSERVER_FULL_CACHED),
                  unsigned(OBSERVER_ZBIND_CACHED | OBSERVER_FULL_CACHED));

        // A rotation set behind the observer's back is not seen until the
        // caches are cleared.
        o->local.rotation = eQuat::identityQuat;
        expectNear(o->getFullBillboard(), c.full, what + " cached");
        // The update clears the caches even without an animation or a controller, so a rotation
        // written straight into local takes effect after the next update.
        o->update(nullptr, 0.0f, 0.0f, nullptr, false);
        EXPECT_EQ(o->flags & (OBSERVER_ZBIND_CACHED | OBSERVER_FULL_CACHED), 0u) << what;
        expectNear(o->getFullBillboard(), eQuat(0.707107f, 0, 0, 0.707107f), what + " recomputed");
    }
}

TEST(Observer, TheControllerMovesTheObserverInItsUpdate)
{
    eRef<eObserver> o(new eObserver);
    eRef<TestCameraCtrl> c(new TestCameraCtrl);
    c->takes = 405000; // 10 ms of the time base
    o->attachCtrl(c);
    o->attachCtrl(nullptr);
    ASSERT_EQ(o->getCtrl(), static_cast<eCameraCtrl*>(c)) << "a null controller is ignored";

    eAnimate running, paused;
    running.resume();
    paused.pause();
    // A measured time cannot be negative, so -1 still standing after the paused update shows that
    // the time was not written at all.
    lastObserverTime = -1.0f;
    o->update(&paused, 0.5f, 2.0f, nullptr, false);
    EXPECT_EQ(c->evals, 0);
    EXPECT_EQ(lastObserverTime, -1.0f);
    o->update(&running, 0.5f, 2.0f, nullptr, false);
    EXPECT_EQ(c->evals, 1);
    EXPECT_EQ(c->seen, static_cast<eObserver*>(o));
    EXPECT_EQ(c->dt, 0.5f);
    EXPECT_EQ(c->t, 2.0f);
    EXPECT_FLOAT_EQ(lastObserverTime, 0.01f);
    // evalFrame runs the controller directly: it takes no animation that could hold it back.
    EXPECT_EQ(o->evalFrame(0.1f, 0.2f), 0);
    EXPECT_EQ(c->evals, 2);

    o->detachCtrl();
    EXPECT_EQ(o->getCtrl(), nullptr);
    o->update(&running, 0.5f, 2.0f, nullptr, false);
    EXPECT_EQ(c->evals, 2);

    // A controller held by the observer alone may detach itself while it runs.
    auto* only = new TestCameraCtrl;
    only->detachItself = true;
    o->attachCtrl(only);
    o->evalFrame(0.1f, 0.2f);
    EXPECT_EQ(o->getCtrl(), nullptr);
}

TEST(ObserverRecord, RoundTripAtTheCurrentVersion)
{
    eRef<eObserver> o(new eObserver);
    o->setName("cam");
    o->local = eSRP(eQuat(0, 0, 0.6f, 0.8f), ePoint3(1, 2, 3), 2.0f);
    o->setWorld(eSRP(eQuat(0, 0.6f, 0, 0.8f), ePoint3(4, 5, 6), 1.0f));
    // ctrl is the placement controller of the node, kept apart from the camera controller that
    // attachCtrl sets and getCtrl returns. The record carries both.
    o->ctrl = new eSRPCombineCtrl;
    o->setOrtho(-10, 20, -30, 40);
    o->fov = 60;
    o->setRange(1, 10);
    // This also replaces the rotation given to local above, which is why the loaded placement is
    // compared with o->local and not with the numbers written here.
    o->setPitchYaw(30, -60);
    o->orbit = true;
    o->attachCtrl(new TestCameraCtrl);

    const Bytes bytes = saveBytes(o);
    eRef<eObserver> l(dynamic_cast<eObserver*>(loadBytes(bytes)));
    ASSERT_NE(l, nullptr);
    EXPECT_STREQ(*l->name, "cam");
    EXPECT_EQ(l->local, o->local);
    EXPECT_EQ(l->world, o->world);
    ASSERT_NE(l->ctrl, nullptr);
    EXPECT_TRUE(l->ortho);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(l->orthoBox[i], o->orthoBox[i]) << i;
    EXPECT_EQ(l->fov, 60.0f);
    EXPECT_EQ(l->nearPlane, 32.0f) << "the range is not taken from the record";
    EXPECT_EQ(l->farPlane, 220000.0f);
    expectNear(l->direction, o->direction.x, o->direction.y, o->direction.z, "direction", 0.0f);
    expectNear(l->up, o->up.x, o->up.y, o->up.z, "up", 0.0f);
    expectNear(l->right, o->right.x, o->right.y, o->right.z, "right", 0.0f);
    EXPECT_EQ(l->pitch, 30.0f);
    EXPECT_EQ(l->yaw, -60.0f);
    EXPECT_TRUE(l->orbit);
    ASSERT_NE(l->getCtrl(), nullptr);
    EXPECT_EQ(l->getCtrl()->getType(), &TestCameraCtrl::_TypeInfo);
}

// Older records, loaded over a live observer as a quick load does: a range
// of its own, a placement controller, a camera controller, the orbit flag.
TEST(ObserverRecord, OlderVersionsLeaveOutWhatTheyDidNotHave)
{
    // The versions sit in pairs around each change: 18 and 19 for the orbit byte, 23 and 24 for
    // the camera controller, 65 and 66 for the placement controller.
    struct Case {
        int version;
        bool dynamicOnly;
    } cases[] = {{18, false}, {19, false}, {23, true}, {24, true}, {65, true}, {66, true}, {137, true}};
    for (const Case& c : cases) {
        ArchiveWriter w(c.version);
        w.newObject(0x5000);
        for (float f : {1.0f, 0.0f, 0.0f, 0.6f, 0.8f, 1.0f, 2.0f, 3.0f}) // local: scale, rotation, position
            w.f32(f);
        for (float f : {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 4.0f, 5.0f, 6.0f}) // world
            w.f32(f);
        if (c.version >= 66)
            w.null();
        w.u8(1);
        // The near and far values 1 and 10 must be read past though they are not kept; otherwise
        // the vectors and angles after them would come out shifted.
        for (float f : {50.0f, -50.0f, -25.0f, 25.0f, 60.0f, 1.0f, 10.0f}) // box, fov, near, far
            w.f32(f);
        // The vectors belong to pitch 0 and yaw 0, yet the angles say 5 and 7. The load takes the
        // angles as stored and does not derive them from the vectors.
        for (float f : {0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 5.0f, 7.0f}) // vectors, pitch, yaw
            w.f32(f);
        if (c.version >= 19)
            w.u8(1);
        if (c.version >= 24)
            w.null();

        eRef<eObserver> o(new eObserver);
        o->setRange(16, 5000);
        // Both controllers are in place before the load, so a null in the record, which removes
        // one, can be told from a version without the field, which leaves it attached.
        o->ctrl = new eSRPCombineCtrl;
        o->attachCtrl(new TestCameraCtrl);
        o->orbit = c.version < 19; // so that both reading and clearing show
        loadInto(o, w.bytes(), c.dynamicOnly, 6);

        const std::string what = "version " + std::to_string(c.version);
        EXPECT_EQ(o->local, eSRP(eQuat(0, 0, 0.6f, 0.8f), ePoint3(1, 2, 3), 1.0f)) << what;
        EXPECT_EQ(o->world, eSRP(eQuat(0, 0, 0, 1), ePoint3(4, 5, 6), 1.0f)) << what;
        EXPECT_TRUE(o->ortho) << what;
        EXPECT_EQ(o->orthoBox[3], 25.0f) << what;
        EXPECT_EQ(o->fov, 60.0f) << what;
        EXPECT_EQ(o->nearPlane, 16.0f) << what;
        EXPECT_EQ(o->farPlane, 5000.0f) << what;
        EXPECT_EQ(o->pitch, 5.0f) << what;
        EXPECT_EQ(o->yaw, 7.0f) << what;
        EXPECT_EQ(o->orbit, c.version >= 19) << what << ": read, or cleared before version 19";
        EXPECT_EQ(o->ctrl == nullptr, c.version >= 66) << what;
        EXPECT_EQ(o->getCtrl() == nullptr, c.version >= 24) << what;
    }
}

TEST(Observer, ACopySharesWhatItsSourcesShared)
{
    eRef<TestCameraCtrl> shared(new TestCameraCtrl);
    eRef<eObserver> a(new eObserver), b(new eObserver);
    a->attachCtrl(shared);
    b->attachCtrl(shared);
    a->setOrtho(-1, 2, -3, 4);
    a->fov = 50;
    a->setRange(5, 6);
    a->setPitchYaw(30, -60);
    a->orbit = true;
    // Planes and the full billboard are computed on the source first, so that their absence in the
    // copy means something: a copied near plane would have w = -5.
    a->setupFrustumClipPlanes();
    a->getFullBillboard();

    eCloner cloner(eCloner::CopyAll);
    // Both copies go through one cloner, which remembers what it has copied. The shared controller
    // is thus cloned once and both copies point to that clone; a cloner for each would split them.
    eRef<eObserver> ca(new eObserver(*a, cloner)), cb(new eObserver(*b, cloner));
    ASSERT_NE(ca->getCtrl(), nullptr);
    EXPECT_NE(ca->getCtrl(), static_cast<eCameraCtrl*>(shared));
    EXPECT_EQ(ca->getCtrl(), cb->getCtrl());
    EXPECT_TRUE(ca->ortho && ca->orbit);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(ca->orthoBox[i], a->orthoBox[i]) << i;
    EXPECT_EQ(ca->fov, 50.0f);
    EXPECT_EQ(ca->nearPlane, 5.0f);
    EXPECT_EQ(ca->farPlane, 6.0f);
    EXPECT_EQ(ca->pitch, 30.0f);
    EXPECT_EQ(ca->yaw, -60.0f);
    expectNear(ca->direction, a->direction.x, a->direction.y, a->direction.z, "direction", 0.0f);
    expectNear(ca->up, a->up.x, a->up.y, a->up.z, "up", 0.0f);
    expectNear(ca->right, a->right.x, a->right.y, a->right.z, "right", 0.0f);
    EXPECT_EQ(ca->planes[4].w, 0.0f) << "planes are not copied";
    EXPECT_EQ(ca->flags & OBSERVER_FULL_CACHED, 0u) << "nor the billboard caches";
}
