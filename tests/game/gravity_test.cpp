// Gravity: the position law with its capped velocity term, step by step;
// freezing; the enter rules; the script's statuses and messages.
#include "core/Application.h"
#include "core/debugKeys.h"
#include "core/messages.h"
#include "game/hero/behaviour.h"
#include "game/hero/history.h"
#include "heroScript.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <vector>

using herotest::ScriptedHero;
using testing::ExitedWithCode;

namespace {

// actDelta of n updates of 1 from a fresh fall.
std::vector<float> fall(float gravity, float v0, float limit, int n)
{
    eGravity g;
    g.setParams(v0, gravity, limit);
    std::vector<float> deltas;
    for (int i = 0; i < n; ++i) {
        g.update(1.0f);
        deltas.push_back(g.getActDelta());
    }
    return deltas;
}

} // namespace

TEST(Gravity, PositionLaw)
{
    // Gravity is the coefficient of t^2: P = -10, -40, -90.
    EXPECT_EQ(fall(10, 0, 100, 3), (std::vector<float>{-10, -30, -50}));
    // An initial downward speed adds a straight term: P = -15, -50, -105.
    EXPECT_EQ(fall(10, 5, 100, 3), (std::vector<float>{-15, -35, -55}));
    // Upwards: v = 10 t reaches the cap at t = 10; from then on P = 100 t.
    const std::vector<float> up = fall(-10, 0, 100, 13);
    EXPECT_EQ(up[0], 10);
    EXPECT_EQ(up[8], 170) << "t = 9: 810 - 640";
    EXPECT_EQ(up[9], 190) << "t = 10: capped 1000 - 810";
    EXPECT_EQ(up[10], 100);
    EXPECT_EQ(up[11], 100);
    EXPECT_EQ(up[12], 100);
}

TEST(Gravity, StartOfAFallDividesByNothing)
{
    // Time 0 is where every fall starts: P(0) = 0 whatever the cap, found
    // without dividing by the time (no division-by-zero or invalid flag
    // raised), and a zero step moves nothing.
    const struct {
        float gravity, v0, limit;
    } rows[] = {{10, 0, 100}, {-10, 0, 0}, {-10, 5, -5}, {0, 0, 100}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.gravity);
        eGravity g;
        g.setParams(row.v0, row.gravity, row.limit);
        std::feclearexcept(FE_ALL_EXCEPT);
        g.update(0.0f);
        EXPECT_FALSE(std::fetestexcept(FE_DIVBYZERO | FE_INVALID));
        EXPECT_EQ(g.getActDelta(), 0.0f);
        EXPECT_EQ(g.position(0.0f), 0.0f);
    }
}

TEST(Gravity, FrozenKeepsTimeAndDelta)
{
    eGravity g;
    g.setParams(0, 10, 100);
    g.update(1.0f);
    g.freeze();
    g.update(1.0f);
    g.update(1.0f);
    EXPECT_EQ(g.time, 1.0f);
    EXPECT_EQ(g.getActDelta(), -10.0f);
    g.unfreeze();
    g.update(1.0f);
    EXPECT_EQ(g.getActDelta(), -30.0f);
    // setParams unfreezes and starts again.
    g.freeze();
    g.setParams(0, 10, 100);
    g.update(1.0f);
    EXPECT_EQ(g.getActDelta(), -10.0f);
}

TEST(Gravity, StartAndZero)
{
    eGravity g;
    g.setParams(5, 10, 100);
    g.update(1.0f);
    g.start(true);
    EXPECT_EQ(g.time, 0.0f);
    EXPECT_EQ(g.getActDelta(), 0.0f);
    EXPECT_EQ(g.initialVelocity, 5.0f);
    g.start(false);
    EXPECT_EQ(g.initialVelocity, 0.0f);
    EXPECT_FALSE(g.isZero());
    g.setZero();
    EXPECT_TRUE(g.isZero());
}

TEST(Gravity, EnterRules)
{
    // After two updates of a fall, the state entered again: does the fall
    // restart (time 0)?
    const struct {
        const char* what;
        float gravity, gravityAtEnter, v0;
        bool continueZ;
        bool restarts;
    } rows[] = {
        {"first enter with gravity", 10, 0, 0, false, true},
        {"same gravity again", 10, 10, 0, false, false},
        {"other gravity, same rule", 5, 10, 0, false, false},
        {"initial velocity set", 10, 10, 3, false, true},
        {"continuing the movement", 10, 10, 0, true, true},
        {"gravity off", 0, 0, 0, true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        eGravity g;
        g.limit = 100;
        g.gravity = row.gravity;
        g.initialVelocity = row.v0;
        g.continueZMovement = row.continueZ;
        g.update(1.0f);
        g.update(1.0f);
        g.gravityAtEnter = row.gravityAtEnter;
        g.enter(nullptr);
        EXPECT_EQ(g.time == 0.0f, row.restarts);
        EXPECT_EQ(g.gravityAtEnter, row.gravity);
    }
}

TEST(Gravity, DeveloperPlot)
{
    // With the toggle count of '\' at 2 modulo 13 each update plots the
    // step's speed; at other counts the curve is left alone.
    eGravity g;
    g.setParams(0, 10, 100);
    userYName = nullptr;
    esetKeyToggleCount('\\', 3);
    g.update(2.0f);
    EXPECT_EQ(userYName, nullptr);
    esetKeyToggleCount('\\', 15);
    g.update(2.0f);
    EXPECT_STREQ(userYName, "_actDelta/deltaTime");
    EXPECT_EQ(userYData, -120.0f / 2.0f) << "P(4) - P(2) = -160 + 40";
    esetKeyToggleCount('\\', 0);
}

TEST(Gravity, PublishedVocabulary)
{
    EXPECT_EQ(herotest::enumOf(&eGravity::_TypeInfo),
              "prop gravity float 0; prop initialVelocity float 0; prop continueZMovement bool 0; "
              "status velocityLT eFloat; status velocityGT eFloat; msg discard");
}

TEST(Gravity, ScriptVocabulary)
{
    ScriptedHero h;
    const int gi = h.declare(h.ns, &eGravity::_TypeInfo, "gravity");
    h.setProp(gi, "gravity", 10.0f);
    h.setProp(gi, "initialVelocity", 2.0f);
    h.start();
    auto* g = h.gadget<eGravity>(gi);
    EXPECT_EQ(g->gravity, 10.0f);
    EXPECT_EQ(g->initialVelocity, 2.0f);
    EXPECT_EQ(g->limit, 100.0f);
    EXPECT_FALSE(g->history) << "no history declared";

    g->update(1.0f);
    ASSERT_EQ(g->getActDelta(), -12.0f);
    eRef<eFloat> zero = new eFloat(0.0f);
    EXPECT_TRUE(g->getStatus("velocityLT", zero));
    EXPECT_FALSE(g->getStatus("velocityGT", zero));
    eRef<eFloat> low = new eFloat(-20.0f);
    EXPECT_TRUE(g->getStatus("velocityGT", low));

    for (const char* m : {"discard", "reset_gravity"}) {
        g->update(1.0f);
        EXPECT_EQ(h.send(m), 1) << m;
        EXPECT_EQ(g->time, 0.0f) << m;
        EXPECT_EQ(g->getActDelta(), 0.0f) << m;
    }
    EXPECT_EQ(h.heard(), "") << "answered by the gravity";
    eMsg other("jump");
    EXPECT_EQ(g->vhandler(&other), -1);

    EXPECT_EXIT(g->getStatus("velocityEQ", zero), ExitedWithCode(1), "Undefined status velocityEQ");
    EXPECT_EXIT(g->getStatus("velocityLT", nullptr), ExitedWithCode(1), "not eFloat");
}
