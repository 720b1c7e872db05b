// The rotating spike: the swing of a 30-unit period (about 76.4 degrees and
// back), the direction drawn from the shared seed, the controller it puts on
// the bone "Root" (reused, wrapping, or over an identity placement), the
// random playback rate, and what it ignores: a period of 0 or less and a
// period of another class. Without "Root" it stops.
#include "game/combat/eKolec.h"

#include "core/messages.h"
#include "core/random.h"
#include "enemyYard.h"
#include "gadgets/LookAtCtrl.h"
#include "scene/Ctrl.h"

#include <gtest/gtest.h>

#include <cmath>

using testing::ExitedWithCode;

namespace {

// An actor with a bone "Root" under it, optionally carrying a controller.
struct Spike {
    eRef<Actor> actor{new Actor("spike")};
    eRef<eTransform> root{new eTransform("Root", nullptr)};
    eRef<eKolec> kolec{new eKolec};

    explicit Spike(eCtrl<eSRP>* ctrl = nullptr)
    {
        actor->attachChild(root, -1);
        root->ctrl = ctrl;
        kolec->setName("spike");
        kolec->begin(actor, nullptr);
    }
    ~Spike() { kolec->end(actor, nullptr); }

    int send(eMsg* m) { return actor->send(kolec, m); }
    int enable(float period)
    {
        eRefMsg m("enableRot", new eFloat(period));
        return send(&m);
    }
    void step(float s = 1.0f)
    {
        actor->lastStep = s;
        kolec->update(actor);
    }
    eExtraRotMultiCtrl* extra() const
    {
        return dynamic_cast<eExtraRotMultiCtrl*>(static_cast<eCtrl<eSRP>*>(root->ctrl));
    }
};

// The direction the next draw from this seed gives.
float directionFrom(uint32_t seed)
{
    const uint32_t next = seed * 214013u + 2531011u;
    return float(next) * 0x1p-32f < 0.5f ? 1.0f : -1.0f;
}

} // namespace

TEST(PropSpike, SwingOfPeriodThirty)
{
    eRnd::randomSeed = 18;
    Spike s;
    ASSERT_EQ(s.enable(30.0f), 1);
    const float dir = s.kolec->direction;
    float last = 0.0f, fastest = 0.0f, fastestAt = -1.0f;
    for (int t = 0; t < 30; ++t) {
        s.step();
        const float speed = std::fabs(s.kolec->angle - last);
        if (speed > fastest) {
            fastest = speed;
            fastestAt = float(t);
        }
        last = s.kolec->angle;
    }
    // Peak 4 a unit at phase 15; at rest about 8 × 30 / π degrees.
    EXPECT_NEAR(fastest, 4.0f, 1e-5);
    EXPECT_EQ(fastestAt, 15.0f);
    EXPECT_NEAR(s.kolec->angle, dir * 8.0f * 30.0f / 3.1415927f, 0.1f);
    EXPECT_NEAR(std::fabs(s.kolec->angle), 76.4f, 0.1f);
    // The controller's target is that angle in 16-bit units about z.
    const eQuat want(ePoint3(0, 0, 1), int(s.kolec->angle * 65536.0f / 360.0f), true);
    EXPECT_EQ(s.extra()->target.z, want.z);
    EXPECT_EQ(s.extra()->target.w, want.w);
    for (int t = 30; t < 60; ++t)
        s.step();
    EXPECT_NEAR(s.kolec->angle, 0.0f, 1e-3);
    EXPECT_EQ(s.kolec->phaseTime, 60.0f);
}

TEST(PropSpike, DirectionFromTheSeed)
{
    // Seeds on both sides of one half; the draw is made from the shared seed.
    for (uint32_t seed : {18u, 0x40000000u, 0x80000000u, 0xC0000000u, 12345u, 777777u}) {
        eRnd::randomSeed = seed;
        Spike s;
        s.enable(30.0f);
        EXPECT_EQ(s.kolec->direction, directionFrom(seed)) << seed;
        EXPECT_EQ(eRnd::randomSeed, seed * 214013u + 2531011u) << seed;
        s.step();
        s.step();
        EXPECT_EQ(s.kolec->angle > 0.0f, directionFrom(seed) > 0.0f) << seed;
    }
}

TEST(PropSpike, ControllerOnTheRootBone)
{
    // None: one over an identity placement; another: wrapped; an extra
    // rotation already there: used. Each with the order flag on.
    {
        Spike s;
        ASSERT_NE(s.extra(), nullptr);
        EXPECT_TRUE(s.extra()->postRotation);
        eCtrl<eSRP>* under = s.extra()->wrapped;
        ASSERT_NE(under, nullptr);
        EXPECT_TRUE(under->instanceOf(&eSRPCombineCtrl::_TypeInfo));
        EXPECT_EQ(s.extra()->factor, 0.2f);
    }
    {
        eRef<eSRPCombineCtrl> own(new eSRPCombineCtrl(nullptr, nullptr, nullptr));
        Spike s(own);
        ASSERT_NE(s.extra(), nullptr);
        EXPECT_EQ(static_cast<eCtrl<eSRP>*>(s.extra()->wrapped), static_cast<eCtrl<eSRP>*>(own));
        EXPECT_TRUE(s.extra()->postRotation);
    }
    eRef<eExtraRotMultiCtrl> there(new eExtraRotMultiCtrl);
    Spike s(there);
    EXPECT_EQ(s.extra(), static_cast<eExtraRotMultiCtrl*>(there));
    EXPECT_TRUE(there->postRotation);
}

TEST(PropSpike, IgnoresPeriodsOfZeroOrLessAndOfAnotherClass)
{
    // Each is answered, draws nothing and leaves the spike still.
    Spike s;
    eRnd::randomSeed = 99;
    EXPECT_EQ(s.enable(0.0f), 1);
    EXPECT_EQ(s.enable(-30.0f), 1);
    eRefMsg other("enableRot", new eString2);
    EXPECT_EQ(s.send(&other), 1);
    eMsg bare("enableRot");
    EXPECT_EQ(s.send(&bare), 1);
    EXPECT_FALSE(s.kolec->rotating);
    EXPECT_EQ(eRnd::randomSeed, 99u);
    s.step();
    EXPECT_EQ(s.kolec->angle, 0.0f);
    EXPECT_FALSE(std::isnan(s.extra()->target.w));
}

TEST(PropSpike, DisableFreezesAndRestartStops)
{
    eRnd::randomSeed = 18;
    Spike s;
    s.enable(30.0f);
    for (int t = 0; t < 10; ++t)
        s.step();
    eMsg off("disableRot");
    EXPECT_EQ(s.send(&off), 1);
    const float held = s.kolec->angle;
    s.step();
    EXPECT_EQ(s.kolec->angle, held);
    // A new swing starts from the held angle.
    s.enable(30.0f);
    s.step();
    EXPECT_EQ(s.kolec->angle, held);
    s.step();
    EXPECT_NE(s.kolec->angle, held);
    s.kolec->restart();
    EXPECT_FALSE(s.kolec->rotating);
    EXPECT_EQ(s.kolec->direction, 1.0f);
}

TEST(PropSpike, RandomRateDrawsEvenWhenTheRangeIsOnePoint)
{
    Spike s;
    s.kolec->animRateMin = s.kolec->animRateMax = 1.5f;
    eRnd::randomSeed = 7;
    eMsg rate("setRandomRate");
    EXPECT_EQ(s.send(&rate), 1);
    EXPECT_EQ(eRnd::randomSeed, 7u * 214013u + 2531011u);
    EXPECT_EQ(s.actor->newRate, 1.5f);
    EXPECT_EQ(s.actor->rateDuration, 5.0f);
    // Between the two ends by the draw.
    s.kolec->animRateMin = 1.0f;
    s.kolec->animRateMax = 2.0f;
    const uint32_t next = eRnd::randomSeed * 214013u + 2531011u;
    s.send(&rate);
    EXPECT_EQ(s.actor->newRate, 1.0f + 1.0f * (float(next) * 0x1p-32f));
}

TEST(PropSpikeDeathTest, NoRootBoneIsFatal)
{
    eRef<Actor> actor(new Actor("bare"));
    eRef<eKolec> k(new eKolec);
    EXPECT_EXIT(k->begin(actor, nullptr), ExitedWithCode(1), "no bone 'Root'");
}
