// The squid: its swing (frequency from the shared generator, phase from the
// parity of the class-wide begin count, eased), its travel only while enabled
// with a hero about, its turn, and its registry parent. The begin count is
// never reset by the game: each test starts it from 0.
#include "gadgets/eKalmar.h"

#include "core/random.h"
#include "splineMoverRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using splinerig::Mover;

namespace {

struct CountScope {
    uint32_t count = eKalmar::_BeginCount;
    uint32_t seed = eRnd::randomSeed;
    CountScope() { eKalmar::_BeginCount = 0; }
    ~CountScope()
    {
        eKalmar::_BeginCount = count;
        eRnd::randomSeed = seed;
    }
};

struct Squid : Mover {
    explicit Squid(const std::function<void(herotest::ScriptedHero&, int)>& setup = {})
        : Mover(&eKalmar::_TypeInfo, ePoint3(0, 0, 0), ePoint3(10000, 0, 0), setup)
    {
    }
    eKalmar* squid() { return get<eKalmar>(); }
};

} // namespace

// Defaults: frequency 0.01, a half swing of 100; both ease fractions 1.0
// scale to 0.5. The first squid begun (ordinal 1, odd) starts at the top,
// the second at the bottom; halfway through a half swing e is 0.5, a
// quarter of the way up.
TEST(SplineMoverSquid, SwingPhaseAlternatesWithTheBeginCount)
{
    CountScope scope;
    Squid first, second;
    EXPECT_EQ(first.squid()->ordinal, 1);
    EXPECT_EQ(second.squid()->ordinal, 2);
    const struct {
        float at, even;
    } cases[] = {{0, 0.0f}, {50, 0.5f}, {100, 1.0f}, {150, 0.5f}, {200, 0.0f}, {25, 0.125f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at);
        EXPECT_NEAR(second.squid()->swing(c.at), c.even, 1e-6f);
        EXPECT_NEAR(first.squid()->swing(c.at), 1.0f - c.even, 1e-6f);
    }
    // The offset is the square of the swing between the limits.
    second.squid()->enabled = true;
    second.squid()->time = 49.0f;
    second.step();
    EXPECT_NEAR(second.squid()->_zOffset, -50.0f, 1e-4f);
}

// One draw of the shared generator per begin: frequencyBegin plus
// frequencyOffset times 2 (0.5 - u).
TEST(SplineMoverSquid, FrequencyComesFromOneDrawOfTheSharedGenerator)
{
    CountScope scope;
    eRnd::randomSeed = 12345;
    for (int i = 0; i < 8; ++i) {
        uint32_t seed = eRnd::randomSeed * 214013u + 2531011u;
        const float u = float(seed) * 0x1p-32f;
        Squid s([](herotest::ScriptedHero& h, int g) { h.setProp(g, "frequencyOffset", 0.002f); });
        EXPECT_EQ(eRnd::randomSeed, seed);
        EXPECT_EQ(s.squid()->frequency, 0.01f + 0.002f * 2.0f * (0.5f - u));
        EXPECT_GT(s.squid()->frequency, 0.008f);
        EXPECT_LE(s.squid()->frequency, 0.012f);
    }
}

TEST(SplineMoverSquid, AFrequencyNotAboveZeroOrInfiniteIsAnErrorAtBegin)
{
    CountScope scope;
    for (float f : {0.0f, -0.01f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        EXPECT_EXIT(Squid([&](herotest::ScriptedHero& h, int g) { h.setProp(g, "frequencyBegin", f); }),
                    testing::ExitedWithCode(1), "the swing's frequency must be above 0");
    }
}

// Made disabled; restart disables it again and sets its time back while the
// place on the path stays. Without a hero the time runs but nothing moves.
TEST(SplineMoverSquid, MovesOnlyWhileEnabledAndAHeroExists)
{
    CountScope scope;
    Squid s([](herotest::ScriptedHero& h, int g) { h.setProp(g, "useDummy", false); });
    s.step();
    EXPECT_EQ(s.squid()->time, 0.0f);
    EXPECT_EQ(s.at().x, 0.0f);

    EXPECT_EQ(s.tell("setEnabled"), 1);
    s.app.hero = nullptr;
    s.step(2.0f);
    EXPECT_EQ(s.squid()->time, 2.0f);
    EXPECT_EQ(s.at().x, 0.0f);

    s.app.hero = s.hero;
    s.step();
    EXPECT_NEAR(s.at().x, 25.0f, 2.0f) << "speed 25 a unit of time";
    EXPECT_NEAR(s.at().z, 100.0f * (1.0f - 2.0f * 0.0009f) * (1.0f - 2.0f * 0.0009f) * 2.0f - 100.0f, 1e-2f);

    const float t = s.squid()->t;
    s.squid()->restart();
    EXPECT_FALSE(s.squid()->enabled);
    EXPECT_EQ(s.squid()->time, 0.0f);
    EXPECT_EQ(s.squid()->t, t);
}

// Without root motion the travel by the animation holds the squid at its
// place on the path.
TEST(SplineMoverSquid, RootMotionWithoutAControllerHoldsItsPlace)
{
    CountScope scope;
    Squid s;
    s.tell("setEnabled");
    s.squid()->t = 0.25f;
    s.step();
    EXPECT_EQ(s.squid()->t, 0.25f);
    EXPECT_NEAR(s.at().x, 2500.0f, 1e-2f);
}

// "setSpline" keeps the parameter and does not place; without a path the
// squid and "findBestPoint" do nothing.
TEST(SplineMoverSquid, PathMessagesKeepTheParameter)
{
    CountScope scope;
    Squid s([](herotest::ScriptedHero& h, int g) {
        h.setProp(g, "useDefaultSpline", false);
        h.setProp(g, "useDummy", false);
    });
    s.tell("setEnabled");
    s.h.actor->local.position = ePoint3(1, 2, 3);
    s.step();
    EXPECT_EQ(s.at().x, 1.0f);
    EXPECT_EQ(s.tell("findBestPoint"), 1);
    EXPECT_EQ(s.squid()->t, 0.0f);

    s.squid()->t = 0.5f;
    eRef<eBezierSplineNode> other(splinerig::straightPath("other", ePoint3(0, 1000, 0), ePoint3(1000, 1000, 0)));
    eRefMsg set("setSpline", other);
    EXPECT_EQ(s.squid()->vhandler(&set), 1);
    EXPECT_EQ(s.squid()->t, 0.5f);
    EXPECT_EQ(s.at().x, 1.0f);
    s.step();
    EXPECT_NEAR(s.at().y, 1000.0f, 1e-3f);
    EXPECT_NEAR(s.at().x, 525.0f, 2.0f);

    s.h.actor->setWorld(eSRP(eQuat(0, 0, 0, 1), ePoint3(250, 1010, 0), 1.0f));
    EXPECT_EQ(s.tell("findBestPoint"), 1);
    EXPECT_NEAR(s.squid()->t, 0.25f, 2e-3f);
}

// The turn without roll: the model's front (-Y) along d's heading, raised by
// atan2(d.z, 2 |d.xy|).
TEST(SplineMoverSquid, ComputeRotationFacesAlongTheHeadingAtHalfTheSlope)
{
    const ePoint3 cases[] = {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {3, -4, 0}, {1, 1, 1}, {0, -2, -3}, {-1e6f, 5, 1e6f}};
    for (const ePoint3& d : cases) {
        SCOPED_TRACE(testing::Message() << d.x << " " << d.y << " " << d.z);
        ePoint3 front;
        eKalmar::computeRotation(d).xform(front, ePoint3(0, -1, 0));
        const float h = std::sqrt(d.x * d.x + d.y * d.y);
        const float p = std::atan2(d.z, 2.0f * h);
        EXPECT_NEAR(front.x, std::cos(p) * d.x / h, 2e-4f);
        EXPECT_NEAR(front.y, std::cos(p) * d.y / h, 2e-4f);
        EXPECT_NEAR(front.z, std::sin(p), 2e-4f);
    }
}

// Registered as a plain gadget: a search for a spline mover does not find
// it, though it is one.
TEST(SplineMoverSquid, IsRegisteredUnderGadget)
{
    EXPECT_EQ(eKalmar::_TypeInfo.parent, &Gadget::_TypeInfo);
    eRef<eKalmar> squid(new eKalmar);
    EXPECT_FALSE(squid->instanceOf(&eSplineBase::_TypeInfo));
    EXPECT_TRUE(squid->instanceOf(&Gadget::_TypeInfo));
    EXPECT_STREQ(squid->getGadgetName(), "eSplineBase");
}
