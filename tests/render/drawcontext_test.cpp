// The draw context's own half: frustum classes of spheres and boxes, the
// cull mode kept behind a two-sided material, and the frame brackets.
#include "render/DrawContext.h"
#include "render/Observer.h"

#include "gx/gx_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using testing::ExitedWithCode;

namespace {

// An eye-space box for a frustum: x and y within ±10, z from -1 to -100;
// guard planes at ±20.
struct Frustum {
    eDrawContext dc;
    eRef<eObserver> observer{new eObserver};

    Frustum()
    {
        const ePoint4 planes[6] = {{0, 1, 0, 10},  {0, -1, 0, 10}, {1, 0, 0, 10},
                                   {-1, 0, 0, 10}, {0, 0, -1, -1}, {0, 0, 1, 100}};
        const ePoint4 guards[4] = {{0, 1, 0, 20}, {0, -1, 0, 20}, {1, 0, 0, 20}, {-1, 0, 0, 20}};
        for (int i = 0; i < 6; ++i)
            observer->planes[i] = planes[i];
        for (int i = 0; i < 4; ++i)
            observer->guardPlanes[i] = guards[i];
        dc.observer = observer;
    }
    void top(const eMatrix4& m, float scale) { dc.matrixStack.load(m, scale); }
};

eMatrix4 identity()
{
    eMatrix4 m;
    for (int i = 0; i < 16; ++i)
        m.m[i] = i % 5 == 0 ? 1.0f : 0.0f;
    return m;
}

eMatrix4 scaled(float s)
{
    eMatrix4 m = identity();
    m.m[0] = m.m[5] = m.m[10] = s;
    return m;
}

// x' = y, y' = z + 50, z' = x - 50: a matrix read transposed or with its
// translation in the wrong slots puts the bound elsewhere.
eMatrix4 permuted()
{
    eMatrix4 m;
    const float e[16] = {0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 50, -50, 1};
    for (int i = 0; i < 16; ++i)
        m.m[i] = e[i];
    return m;
}

} // namespace

TEST(DrawContextCull, SphereClasses)
{
    struct Case {
        const char* what;
        eMatrix4 top;
        float scale;
        ePoint3 centre;
        float radius;
        unsigned want;
    } cases[] = {
        {"radius -1", identity(), 1, {0, 0, -50}, -1.0f, 0},
        {"radius -0.0", identity(), 1, {0, 0, -50}, -0.0f, 0},
        {"radius +0.0", identity(), 1, {0, 0, -50}, 0.0f, 0x40},
        {"inside", identity(), 1, {0, 0, -50}, 1.0f, 0x40},
        {"touching a side plane from inside (d = r)", identity(), 1, {9, 0, -50}, 1.0f, 0x40},
        {"crossing a side plane", identity(), 1, {9.5f, 0, -50}, 1.0f, 0x80},
        {"crossing a side plane and its guard", identity(), 1, {9.5f, 0, -50}, 11.0f, 0xC0},
        {"crossing the near plane", identity(), 1, {0, 0, -1.5f}, 1.0f, 0x80},
        {"touching a side plane from outside (d = -r)", identity(), 1, {11, 0, -50}, 1.0f, 0x80},
        {"outside a side plane", identity(), 1, {11.5f, 0, -50}, 1.0f, 0},
        {"behind the eye", identity(), 1, {0, 0, 5}, 1.0f, 0},
        {"radius times the top scale", scaled(2), 2, {4.5f, 0, -25}, 1.0f, 0x80},
        {"radius times the absolute top scale", scaled(-2), -2, {-4.5f, 0, 25}, 1.0f, 0x80},
        {"centre through the top matrix", permuted(), 1, {0, 9.5f, -50}, 1.0f, 0x80},
        {"centre through the top matrix, inside", permuted(), 1, {0, 0, -50}, 1.0f, 0x40},
    };
    for (const Case& c : cases) {
        Frustum f;
        f.top(c.top, c.scale);
        EXPECT_EQ(f.dc.vfSphereCull(eSphere(c.centre, c.radius)), c.want) << c.what;
    }
}

TEST(DrawContextCull, AWhollyInsideSphereSkipsTheGuardPlanes)
{
    Frustum f;
    // Guard planes nothing lies inside.
    for (ePoint4& g : f.observer->guardPlanes)
        g = ePoint4(0, 0, 0, -1);
    EXPECT_EQ(f.dc.vfSphereCull(eSphere(ePoint3(0, 0, -50), 1.0f)), 0x40u);
    EXPECT_EQ(f.dc.vfSphereCull(eSphere(ePoint3(9.5f, 0, -50), 1.0f)), 0xC0u);
}

TEST(DrawContextCull, BoxClasses)
{
    struct Case {
        const char* what;
        eMatrix4 top;
        eBox3 box;
        unsigned parent;
        unsigned want;
    } cases[] = {
        {"empty", identity(), {{1, -1, -51}, {0, 1, -49}}, 0xC0, 0},
        {"inside", identity(), {{-1, -1, -51}, {1, 1, -49}}, 0xC0, 0x40},
        {"crossing a side plane under 128", identity(), {{9, -1, -51}, {11, 1, -49}}, 0x80, 0x80},
        {"crossing a side plane under 192", identity(), {{9, -1, -51}, {11, 1, -49}}, 0xC0, 0xC0},
        {"crossing the near plane", identity(), {{-1, -1, -2}, {1, 1, 0}}, 0x80, 0xC0},
        {"crossing the far plane", identity(), {{-1, -1, -101}, {1, 1, -99}}, 0x80, 0xC0},
        {"a corner on a side plane", identity(), {{10, -1, -51}, {12, 1, -49}}, 0x80, 0x80},
        {"outside a side plane", identity(), {{10.5f, -1, -51}, {12, 1, -49}}, 0xC0, 0},
        {"around the whole frustum", identity(), {{-50, -50, -200}, {50, 50, 10}}, 0x80, 0xC0},
        {"corners through the top matrix", permuted(), {{-1, 9, -51}, {1, 11, -49}}, 0x80, 0x80},
        {"corners through the top matrix, inside", permuted(), {{-1, -1, -51}, {1, 1, -49}}, 0x80, 0x40},
    };
    for (const Case& c : cases) {
        Frustum f;
        f.top(c.top, 1.0f);
        f.dc.clipState = c.parent;
        EXPECT_EQ(f.dc.vfBoxCull(c.box), c.want) << c.what;
    }
}

TEST(DrawContext, CullModeWaitsBehindATwoSidedMaterial)
{
    struct Case {
        unsigned boundFlags;
        int before, mode;
        bool sent;
    } cases[] = {
        {0x30, 1, 2, true},
        {0x30, 2, 2, false},
        {0x31, 1, 2, false},
        {0x31, 2, 0, false},
    };
    for (const Case& c : cases) {
        eDrawContext dc;
        dc.boundFlags = c.boundFlags;
        dc.cullMode = c.before;
        GXHostRecord(true);
        dc.setCullFace(c.mode);
        GXHostRecord(false);
        const std::vector<std::string> want =
            c.sent ? std::vector<std::string>{"GXSetCullMode(" + std::to_string(c.mode) + ")"}
                   : std::vector<std::string>{};
        EXPECT_EQ(GXHostCallLog(), want) << c.boundFlags << " " << c.before << " -> " << c.mode;
        EXPECT_EQ(dc.cullMode, c.mode) << "the wanted mode is kept for the next one-sided binding";
    }
}

TEST(DrawContext, TheLastOneBuiltIsCurrentUntilItGoes)
{
    auto a = std::make_unique<eDrawContext>();
    EXPECT_EQ(eDrawContext::_Current, a.get());
    auto b = std::make_unique<eDrawContext>();
    EXPECT_EQ(eDrawContext::_Current, b.get());
    a.reset();
    EXPECT_EQ(eDrawContext::_Current, b.get()) << "one that is not current leaves it alone";
    b.reset();
    EXPECT_EQ(eDrawContext::_Current, nullptr);
}

TEST(DrawContextFrame, BeginFrameStartsFromAKnownState)
{
    eDrawContext dc;
    eRef<eObserver> observer(new eObserver);
    observer->local.position = ePoint3(0, -300, 0);
    eRef<eTransform> drawn(new eTransform);
    dc.clipState = 0x40;
    dc.drawMask = 0x10000000;
    dc.currentTransform = drawn;
    dc.loadedTransform = drawn;
    dc.cullMode = 2;
    dc.textureKnown = true;
    dc.matrixLoads = dc.materialRequests = dc.materialChanges = dc.visibleObjects = 5;
    dc.frameStats[7] = dc.moreStats[3] = 5;
    eDrawContext_numTextureBinds = numTraversedEnvironments = numProcessedLights = numProcessedFogs = 5;
    dc.matrixStack.load(scaled(3), 3);
    const int frame = dc.frameCounter;

    GXHostRecord(true);
    dc.beginFrame(observer);
    GXHostRecord(false);
    EXPECT_EQ(dc.frameCounter, frame + 1);
    EXPECT_EQ(dc.clipState, 0xC0u);
    EXPECT_EQ(dc.drawMask, 0x30000000u);
    EXPECT_EQ(dc.observer, observer);
    EXPECT_EQ(dc.currentTransform, nullptr);
    EXPECT_EQ(static_cast<eTransform*>(dc.loadedTransform), nullptr);
    EXPECT_EQ(dc.cullMode, 1);
    const auto& log = GXHostCallLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "GXSetCullMode(1)"), log.end());
    EXPECT_FALSE(dc.textureKnown);
    // Zeroed after the bindings of the frame's start, so those do not count.
    for (int n : {dc.matrixLoads, dc.materialRequests, dc.materialChanges, dc.visibleObjects, dc.frameStats[7],
                  dc.moreStats[3], eDrawContext_numTextureBinds, numTraversedEnvironments, numProcessedLights,
                  numProcessedFogs})
        EXPECT_EQ(n, 0);
    // The view over an identity top: the observer's eye at the origin.
    EXPECT_EQ(dc.matrixStack.getTopScale(), 1.0f);
    EXPECT_EQ(dc.vfSphereCull(eSphere(ePoint3(0, -200, 0), 1.0f)), 0x40u);
    EXPECT_EQ(dc.vfSphereCull(eSphere(ePoint3(0, -400, 0), 1.0f)), 0u);

    dc.endFrame();
    EXPECT_EQ(dc.observer, nullptr);
}

TEST(DrawContextFrameDeathTest, EndFrameWithAnUnbalancedStackIsFatal)
{
    EXPECT_EXIT(
        {
            eDrawContext dc;
            dc.matrixStack.push();
            dc.endFrame();
        },
        ExitedWithCode(1), "stack is not empty");
}
