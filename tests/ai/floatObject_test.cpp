// The floating object: landing factors from the hero's vertical speed, the
// sink of 18 after 104 one-unit updates (27 after 95 at 1.5), the emerge of
// period 40, the tilt toward the hero, the bob while the hero walks, its
// events and answers, the properties read at enter (a period or length of 0
// or less is a gadget error), and an update without a hero.
#include "game/combat/eFloatObject.h"

#include "core/messages.h"
#include "enemyYard.h"
#include "scene/Ctrl.h"
#include "scene/Scene.h"
#include "script/Property.h"
#include "script/State.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace yard;
using testing::ExitedWithCode;

namespace {

// A log at rest at the origin under the scene root; the hero beside it.
template <class G = eFloatObject>
struct Water {
    HeroApp app;
    eRef<eScene> scene{new eScene};
    eRef<Listening> actor{new Listening("log")};
    eRef<G> f{new G};

    explicit Water(State* state = nullptr, bool withHero = true)
    {
        scene->attachChild(actor, -1);
        place(actor, ePoint3(0, 0, 0));
        if (withHero)
            hero(ePoint3(0, 0, 20));
        f->setName("float");
        f->begin(actor, state);
        f->enter(state);
        f->restart();
    }
    ~Water() { f->end(actor, nullptr); }

    void hero(const ePoint3& p)
    {
        app.hero = new Actor("hero");
        place(app.hero, p);
    }
    int land(float v)
    {
        eFloatMsg m("murok_stepped_onto", v);
        return actor->send(f, &m);
    }
    int leave()
    {
        eFloatMsg m("murok_stepped_out", 0.0f);
        return actor->send(f, &m);
    }
    void step(float s = 1.0f)
    {
        actor->lastStep = s;
        f->update(actor);
        settle(actor);
    }
    float z() const { return actor->getLocalSRP().position.z; }
};

} // namespace

TEST(PropFloat, LandingFactorsFromTheHerosSpeed)
{
    Water w;
    const struct {
        float v, factor;
    } cases[] = {{0, 0.5f}, {15, 0.75f}, {-30, 1.0f}, {60, 1.0f}, {150, 1.5f}, {15, 0.5f}, {15, 0.75f}, {-150, 1.5f}, {60, 1.0f}};
    for (const auto& c : cases) {
        EXPECT_EQ(w.land(c.v), -1);
        EXPECT_EQ(w.f->landingFactor, c.factor) << c.v;
    }
}

TEST(PropFloat, EventsAndAnswers)
{
    Water w;
    EXPECT_EQ(w.land(40.0f), -1);
    EXPECT_EQ(w.leave(), -1);
    EXPECT_EQ(w.actor->heard, (std::vector<std::string>{"fallDown", "startFloat", "fallUp"}));
    // Under another message class the stepping names do nothing.
    w.actor->heard.clear();
    eMsg bare("murok_stepped_onto");
    EXPECT_EQ(w.actor->send(w.f, &bare), -1);
    EXPECT_FALSE(w.f->heroOn);
    EXPECT_TRUE(w.actor->heard.empty());
    eMsg play("play");
    EXPECT_EQ(w.actor->send(w.f, &play), 1);
    Vocabulary v;
    w.actor->send(w.f, &v);
    EXPECT_EQ(v.names, (std::vector<std::string>{
                           "prop fallDownInertiaTime", "prop totalTime", "prop emergeTime", "prop deep",
                           "prop numCycles", "prop dumpWave", "prop objectLength", "prop downAngleInterpolation",
                           "prop upAngleInterpolation", "event fallDown", "event fallUp", "event startFloat"}));
}

TEST(PropFloat, SinksEighteenAfter104UpdatesAndEmergesOverForty)
{
    struct Case {
        float v;
        int updates;
        float depth;
    } cases[] = {{30.0f, 104, 18.0f}, {150.0f, 95, 27.0f}};
    for (const Case& c : cases) {
        Water w;
        w.land(c.v);
        for (int t = 1; t < c.updates; ++t) {
            w.step();
            ASSERT_FALSE(w.f->sunk) << c.v << " update " << t;
        }
        w.step();
        EXPECT_TRUE(w.f->sunk);
        EXPECT_NEAR(w.z(), -c.depth, 1e-4) << c.v;
        EXPECT_EQ(w.f->bobWeight, 0.3f);
        // Held down while the hero stays still: the bob dies out.
        for (int t = 0; t < 40; ++t)
            w.step();
        EXPECT_NEAR(w.f->bobWeight, 0.0f, 1e-6);
        EXPECT_NEAR(w.z(), -c.depth, 1e-4) << c.v;
        // Off: the emerge starts at once and takes 120 / 3.
        w.leave();
        w.step();
        EXPECT_TRUE(w.f->emerging);
        EXPECT_EQ(w.f->wavePeriod, 40.0f);
        for (int t = 1; t < 40; ++t)
            w.step();
        EXPECT_FALSE(w.f->emerging);
        EXPECT_NEAR(w.z(), 0.0f, 1e-4);
        // At rest again: updates change nothing.
        const eSRP before = w.actor->getLocalSRP();
        w.step();
        EXPECT_EQ(w.actor->getLocalSRP().position.z, before.position.z);
    }
}

TEST(PropFloat, SoftLandingTiltsButDoesNotSink)
{
    // At 6 (factor 0.6) nothing sinks; the hero 150 to the +x side tilts the
    // +x edge down by 10 degrees, a twentieth of the way each update.
    Water w;
    w.hero(ePoint3(150, 0, 20));
    w.land(6.0f);
    EXPECT_EQ(w.actor->heard, (std::vector<std::string>{"fallDown", "startFloat"}));
    for (int t = 0; t < 200; ++t)
        w.step();
    EXPECT_FALSE(w.f->sinking);
    EXPECT_EQ(w.z(), 0.0f);
    const eQuat want(ePoint3(0, -1, 0), int(182.04444f * 10.0f), true);
    const eQuat& r = w.actor->getLocalSRP().rotation;
    EXPECT_NEAR(r.y, want.y, 1e-4);
    EXPECT_NEAR(r.w, want.w, 1e-4);
    // The tilt stays when the hero leaves: nothing updates without a wave.
    w.leave();
    w.step();
    EXPECT_NEAR(w.actor->getLocalSRP().rotation.y, want.y, 1e-4);
    // Right above the centre there is no tilt to go to.
    Water c;
    c.land(6.0f);
    for (int t = 0; t < 10; ++t)
        c.step();
    EXPECT_EQ(c.actor->getLocalSRP().rotation.w, 1.0f);
}

TEST(PropFloat, BobsWhileTheHeroWalksAfterTheSink)
{
    Water w;
    w.land(30.0f);
    for (int t = 0; t < 104; ++t)
        w.step();
    ASSERT_TRUE(w.f->sunk);
    // Walking 5 a unit: the weight grows by 0.1 a unit to 1.
    for (int t = 0; t < 10; ++t) {
        place(w.app.hero, ePoint3(5.0f * float(t + 1), 0, 20));
        w.step();
    }
    EXPECT_NEAR(w.f->bobWeight, 1.0f, 1e-5);
    float lowest = 0.0f, highest = -100.0f;
    for (int t = 0; t < 30; ++t) {
        place(w.app.hero, ePoint3(60.0f + 5.0f * float(t), 0, 20));
        w.step();
        lowest = std::min(lowest, w.z());
        highest = std::max(highest, w.z());
    }
    // Up to deep / 4 either side of the held depth.
    EXPECT_NEAR(highest, -18.0f + 4.5f, 0.1f);
    EXPECT_NEAR(lowest, -18.0f - 4.5f, 0.1f);
}

TEST(PropFloat, PropertiesAtEnterAndThePlacementControllerReleased)
{
    eRef<State> s(new State("Float", nullptr));
    s->addStringProp("float", new StringProperty("deep", "10"));
    s->addStringProp("float", new StringProperty("totalTime", "60"));
    s->addStringProp("float", new StringProperty("numCycles", "2"));
    Water w(s);
    EXPECT_EQ(w.f->deep, 10.0f);
    EXPECT_EQ(w.f->totalTime, 60.0f);
    EXPECT_EQ(w.f->emergeTime, 60.0f);
    EXPECT_EQ(w.f->numCycles, 2.0f);
    EXPECT_EQ(w.f->objectLength, 150.0f);
    EXPECT_EQ(w.f->fallDownInertiaTime, 10.0f);
    EXPECT_EQ(w.f->dumpWave, 0.003f);
    EXPECT_EQ(w.f->downAngleInterpolation, 0.05f);
    EXPECT_EQ(w.f->upAngleInterpolation, 0.05f);
    // The controller the actor had is let go at enter.
    Water c;
    c.actor->ctrl = new eSRPCombineCtrl(nullptr, nullptr, nullptr);
    c.f->enter(nullptr);
    EXPECT_EQ(static_cast<eCtrl<eSRP>*>(c.actor->ctrl), nullptr);
}

TEST(PropFloatDeathTest, NonPositivePeriodsAndLengthAreGadgetErrors)
{
    const struct {
        const char* key;
        const char* value;
        const char* says;
    } cases[] = {
        {"totalTime", "0", "totalTime must be above 0"},
        {"numCycles", "-1", "numCycles must be above 0"},
        {"emergeTime", "0", "emergeTime must be above 0"},
        {"objectLength", "0", "objectLength must be above 0"},
    };
    for (const auto& c : cases) {
        eRef<State> s(new State("Float", nullptr));
        s->addStringProp("float", new StringProperty(c.key, c.value));
        EXPECT_EXIT(Water<eFloatObject> w(s), ExitedWithCode(1), c.says) << c.key;
    }
    // "emergeTime" -1 is "totalTime"; -2 is an error.
    eRef<State> s(new State("Float", nullptr));
    s->addStringProp("float", new StringProperty("emergeTime", "-2"));
    EXPECT_EXIT(Water<eFloatObject> w(s), ExitedWithCode(1), "emergeTime must be above 0");
}

TEST(PropFloat, WithoutAHeroItStillSinksButNeitherTiltsNorBobs)
{
    Water w(nullptr, false);
    w.land(30.0f);
    for (int t = 0; t < 104; ++t)
        w.step();
    EXPECT_TRUE(w.f->sunk);
    EXPECT_NEAR(w.z(), -18.0f, 1e-4);
    EXPECT_EQ(w.actor->getLocalSRP().rotation.w, 1.0f);
    w.step();
    EXPECT_LT(w.f->bobWeight, 0.3f);
}

TEST(PropFloat, RestartPutsItBackAtRest)
{
    Water w;
    w.land(150.0f);
    for (int t = 0; t < 20; ++t)
        w.step();
    w.f->restart();
    EXPECT_EQ(w.z(), 0.0f);
    EXPECT_FALSE(w.f->sinking);
    EXPECT_FALSE(w.f->heroOn);
    EXPECT_EQ(w.f->landingFactor, 1.0f);
    EXPECT_EQ(w.f->bobWeight, 0.0f);
}
