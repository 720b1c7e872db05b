// Billboards: the rotation taken from the application's observer whatever the
// parents' rotation, the two model-view matrices, the plain-transform debug
// key, the record on both sides of version 87, and the copy.
#include "render/Billboard.h"

#include "archiveBytes.h"
#include "core/Application.h"
#include "core/Cloner.h"
#include "core/debugKeys.h"
#include "render/MatrixStack.h"
#include "render/Observer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>

namespace {

void expectQuatNear(const eQuat& a, const eQuat& b, const std::string& what, float tol = 1e-5f)
{
    // q and -q are the same rotation.
    const float sign = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w < 0 ? -1.0f : 1.0f;
    EXPECT_NEAR(a.x, sign * b.x, tol) << what;
    EXPECT_NEAR(a.y, sign * b.y, tol) << what;
    EXPECT_NEAR(a.z, sign * b.z, tol) << what;
    EXPECT_NEAR(a.w, sign * b.w, tol) << what;
}

void expectMatrixNear(const eMatrix4& a, const eMatrix4& b, const std::string& what, float tol = 1e-4f)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a.m[i], b.m[i], tol) << what << " element " << i;
}

eMatrix4 matrix(std::initializer_list<float> elements)
{
    eMatrix4 m;
    std::copy(elements.begin(), elements.end(), m.m);
    return m;
}

eQuat axisAngle(float x, float y, float z, float degrees)
{
    const float h = degrees * 3.14159265f / 360.0f;
    const float n = std::sqrt(x * x + y * y + z * z);
    return eQuat(x / n * std::sin(h), y / n * std::sin(h), z / n * std::sin(h), std::cos(h));
}

// The application with an observer looking by pitch and yaw.
struct BillboardTest : ::testing::Test {
    eApplication app;
    eRef<eObserver> observer = new eObserver;

    BillboardTest() { app.setObserver(observer); }
    ~BillboardTest() override { esetKeyToggleCount(82, 0); }

    // parent (placed by p) -> billboard -> child (identity), updated from the root.
    struct Chain {
        eRef<eTransform> parent;
        eBillboard* billboard;
        eTransform* child;
    };
    static Chain chain(const eSRP& p, bool full, const eSRP& local = eSRP(eQuat::identityQuat, ePoint3(0, 0, 0), 1))
    {
        Chain c;
        c.parent = new eTransform("parent", nullptr);
        c.parent->setLocalSRP(p);
        c.billboard = new eBillboard;
        c.billboard->fullBillboard = full;
        c.billboard->setLocalSRP(local);
        c.parent->attachChild(c.billboard, -1);
        c.child = new eTransform("child", c.billboard);
        c.parent->update(nullptr, 1.0f, 1.0f, nullptr, true);
        return c;
    }
};

const eQuat kParentRotations[] = {
    eQuat::identityQuat,
    axisAngle(0, 0, 1, 90),
    axisAngle(1, 2, 3, 140),
    axisAngle(1, 0, 0, -60),
};

TEST_F(BillboardTest, ParentRotationIsAbsorbed)
{
    observer->setPitchYaw(-25.0f, 130.0f);
    eMatrixStack view;
    view.load(matrix({1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 5, 6, 7, 1}), 1.0f);
    for (bool full : {false, true}) {
        const eQuat want = full ? observer->getFullBillboard() : observer->getZBindBillboardRot();
        eMatrix4 drawnUnrotated{};
        for (const eQuat& r : kParentRotations) {
            const std::string what = std::string(full ? "full" : "z-bound") + " parent " + std::to_string(r.x);
            Chain c = chain(eSRP(r, ePoint3(10, -20, 30), 2.0f), full);
            eBillboard* b = c.billboard;
            expectQuatNear(b->world.rotation, want, what);
            // Composed with the parent again, the local rotation gives the billboard's.
            expectQuatNear((b->local + c.parent->world).rotation, want, what + " local");
            expectQuatNear(c.child->world.rotation, want, what + " child");
            EXPECT_EQ(b->world.position.x, 10.0f) << what;
            EXPECT_EQ(b->world.position.z, 30.0f) << what;
            EXPECT_EQ(b->world.scale, 2.0f) << what;

            // The drawn matrix does not depend on the parent's rotation either.
            view.push();
            c.parent->applyTransformToModelviewStack(view);
            b->applyTransformToModelviewStack(view);
            if (r.w == 1.0f)
                drawnUnrotated = *view.getTop();
            else
                expectMatrixNear(*view.getTop(), drawnUnrotated, what + " drawn");
            view.pop();
        }
    }
}

TEST_F(BillboardTest, ZBoundSeenFromAboveTurnsOnlyAboutZ)
{
    for (float pitch : {-90.0f, -89.0f, 90.0f}) {
        for (float yaw : {0.0f, 45.0f, 170.0f, -100.0f}) {
            // From above it turns as it does seen level, with the same yaw.
            observer->setPitchYaw(0.0f, yaw);
            const eQuat level = observer->getZBindBillboardRot();
            observer->setPitchYaw(pitch, yaw);
            Chain c = chain(eSRP(axisAngle(1, 1, 0, 70), ePoint3(0, 0, 0), 1.0f), false);
            const eQuat q = c.billboard->world.rotation;
            const std::string what = "pitch " + std::to_string(pitch) + " yaw " + std::to_string(yaw);
            EXPECT_NEAR(q.x, 0.0f, 1e-6f) << what;
            EXPECT_NEAR(q.y, 0.0f, 1e-6f) << what;
            expectQuatNear(q, level, what, 2e-4f);
        }
    }
}

TEST_F(BillboardTest, ScreenAlignedKeepsScaleAndPositionButNoRotation)
{
    observer->setPitchYaw(10.0f, 20.0f);
    for (const eQuat& r : kParentRotations) {
        Chain c = chain(eSRP(r, ePoint3(10, -20, 30), 2.0f), true, eSRP(eQuat::identityQuat, ePoint3(1, 2, 3), 1.5f));
        eMatrixStack stack;
        stack.push();
        c.parent->applyTransformToModelviewStack(stack);
        c.billboard->applyTransformToModelviewStack(stack);
        // The local position placed by the parent: rotated, scaled and moved.
        const ePoint3 at = r * ePoint3(1, 2, 3) * 2.0f + ePoint3(10, -20, 30);
        // Scale 3 (2 × 1.5) and a quarter turn about x: y goes to -z, z to y.
        const eMatrix4 want = matrix({3, 0, 0, 0, 0, 0, -3, 0, 0, 3, 0, 0, at.x, at.y, at.z, 0.9999f});
        expectMatrixNear(*stack.getTop(), want, "parent " + std::to_string(r.x));
        EXPECT_NEAR(stack.getTopScale(), 3.0f, 1e-5f);
    }
}

TEST_F(BillboardTest, DebugKey82MakesAPlainTransform)
{
    observer->setPitchYaw(-25.0f, 130.0f);
    const eQuat own = axisAngle(0, 1, 0, 33);
    const eQuat parent = axisAngle(0, 0, 1, 90);
    esetKeyToggleCount(82, 1);
    Chain c = chain(eSRP(parent, ePoint3(1, 2, 3), 1.0f), false, eSRP(own, ePoint3(0, 0, 0), 1.0f));
    expectQuatNear(c.billboard->local.rotation, own, "local kept");
    expectQuatNear(c.billboard->world.rotation, own * parent, "world composed");

    esetKeyToggleCount(82, 2);
    c.parent->update(nullptr, 1.0f, 2.0f, nullptr, true);
    expectQuatNear(c.billboard->world.rotation, observer->getZBindBillboardRot(), "toggled off again");
}

TEST(Billboard, NeedsAnObserver)
{
    eRef<eBillboard> b = new eBillboard;
    EXPECT_EXIT(b->update(nullptr, 1.0f, 1.0f, nullptr, true), ::testing::ExitedWithCode(1), "no observer");
    eApplication app;
    EXPECT_EXIT(b->update(nullptr, 1.0f, 1.0f, nullptr, true), ::testing::ExitedWithCode(1), "no observer");
}

// A billboard record of an old level: the node part as versions 86 to 94
// wrote it, no children, both placements, no controller, then (from
// version 87) the flag byte; one more byte after the record when asked.
fixture::Bytes oldRecord(int version, bool flagByte, unsigned char flag)
{
    fixture::ArchiveWriter w(version);
    w.newObject(0x8222);
    w.string("bb");
    w.null().u32(0xFFFFFF);
    for (float f : {1.f, 0.f, 0.f, 0.f, 0.f, 0.f}) // old box, empty
        w.f32(f);
    w.null().u32(0).null(); // box, flags, visibility controller
    w.u32(0);               // children
    for (int k = 0; k < 2; ++k)
        for (float f : {2.f, 0.f, 0.f, 0.f, 1.f, 4.f, 5.f, 6.f}) // scale, rotation, position
            w.f32(f);
    w.null();
    if (flagByte)
        w.u8(flag);
    return w.bytes();
}

TEST(BillboardRecord, FlagFromVersion87)
{
    const struct {
        int version;
        bool flagByte;
        unsigned char want;
    } cases[] = {{86, false, 0}, {87, true, 1}, {94, true, 1}};
    for (const auto& c : cases) {
        eRef<eBillboard> loaded = dynamic_cast<eBillboard*>(loadBytes(oldRecord(c.version, c.flagByte, 1)));
        ASSERT_TRUE(loaded) << c.version;
        EXPECT_EQ(loaded->fullBillboard, c.want) << c.version;
        EXPECT_EQ(loaded->local.position.z, 6.0f) << c.version;
        EXPECT_EQ(loaded->local.scale, 2.0f) << c.version;
    }

    // Saved and loaded again at the current version.
    eRef<eBillboard> b = new eBillboard;
    for (unsigned char flag : {0, 1}) {
        b->fullBillboard = flag;
        b->setLocalSRP(eSRP(axisAngle(0, 0, 1, 30), ePoint3(4, 5, 6), 2.0f));
        const fixture::Bytes bytes = saveBytes(b);
        EXPECT_EQ(bytes.back(), flag);
        eRef<eBillboard> loaded = dynamic_cast<eBillboard*>(loadBytes(bytes));
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->fullBillboard, flag);
        EXPECT_EQ(loaded->local, b->local);
    }
}

TEST(Billboard, CloneCopiesTheFlagAndPlacement)
{
    eRef<eBillboard> b = new eBillboard;
    b->fullBillboard = 1;
    b->setLocalSRP(eSRP(axisAngle(0, 0, 1, 30), ePoint3(4, 5, 6), 2.0f));
    eCloner cloner(eCloner::CopyAll);
    eRef<eBillboard> copy = dynamic_cast<eBillboard*>(cloner.cloneObject(b));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getType(), &eBillboard::_TypeInfo);
    EXPECT_EQ(copy->fullBillboard, 1);
    EXPECT_EQ(copy->local, b->local);
    eRef<eBillboard> plain = new eBillboard;
    EXPECT_EQ(plain->fullBillboard, 0);
}

} // namespace
