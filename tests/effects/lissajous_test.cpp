// The Lissajous swarm: begin copies one effect into instances of transforms
// under a group named after the actor and the gadget; "attachTo" starts the
// instances in turn at a target; after every scene step a running instance
// blends from its curves to the goal (the hero, or a point above the target)
// with an easing that compounds per transform, stops its effects at instance
// time 50 and switches off after 200.
#include "effects/Lisajoux.h"
#include "effects/emiter.h"

#include "../core/discFolder.h"
#include "classRecord.h"
#include "effectsRig.h"
#include "core/Application.h"
#include "core/Archive.h"
#include "core/Cloner.h"
#include "core/messages.h"
#include "core/random.h"
#include "scene/Factory.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "scene/sceneActions.h"
#include "script/Actor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using testing::ExitedWithCode;

namespace {

using effectsrig::HeroGame;
using effectsrig::placeAt;
using effectsrig::Vocabulary;

void expectAt(eTransform* t, const ePoint3& p, float tolerance = 1e-3f)
{
    const ePoint3& q = t->getLocalSRP().position;
    EXPECT_NEAR(q.x, p.x, tolerance);
    EXPECT_NEAR(q.y, p.y, tolerance);
    EXPECT_NEAR(q.z, p.z, tolerance);
}

// A disc with "particle/firefly.ar" (a point emitter) and "particle/stone.ar"
// (a plain node); a game with its hero; an actor "jar" in a current scene
// and three targets.
struct LissajousSwarm : testing::Test {
    DiscFolder disc{"lissajous"};
    HeroGame game;
    eRef<eScene> scene{new eScene};
    eRef<Actor> actor{new Actor(eString("jar"))};
    eTransform* targets[3] = {};

    void SetUp() override
    {
        eRef<eParticleEmiter> fly(new ePointEmiter);
        fly->setName("firefly");
        ASSERT_TRUE(eArchive::save("particle/firefly.ar", fly, eArchive::kCurrentVersion, false));
        eRef<eNode> stone(new eNode);
        ASSERT_TRUE(eArchive::save("particle/stone.ar", stone, eArchive::kCurrentVersion, false));
        eScene::currentScene = scene;
        actor->setScriptName("fireflies");
        scene->attachChild(actor, -1);
        placeAt(actor, ePoint3(10, 20, 30));
        game.hero = new eTransform(eString("pim"), scene);
        placeAt(game.hero, ePoint3(1000, 0, 0));
        for (int i = 0; i < 3; ++i) {
            targets[i] = new eTransform(eString(("flower" + std::to_string(i)).c_str()), scene);
            placeAt(targets[i], ePoint3(0, 100.0f * float(i + 1), 0));
        }
    }
    void TearDown() override
    {
        theFactory.purge();
        eScene::currentScene = nullptr;
        scene->discard();
    }
    eRef<eLisajoux> swarm(int curves = 3, int xforms = 2)
    {
        eRef<eLisajoux> g(new eLisajoux);
        g->setName("swarm");
        g->particleName = "particle/firefly.ar";
        g->numCurves = curves;
        g->numCurveXforms = xforms;
        g->scale = 0.5f;
        g->begin(actor, nullptr);
        return g;
    }
    int attach(eLisajoux* g, eRefCounter* target)
    {
        eRef<eRefMsg> msg(new eRefMsg(eString("attachTo"), target));
        return eLisajoux::handler(g, msg);
    }
    // Scene steps of dt frames until the instance time (4 per frame) has
    // advanced by the given amount.
    void advance(float instanceTime, float dt = 1.0f)
    {
        for (float done = 0.0f; done < instanceTime; done += 4.0f * dt)
            scene->update(dt, 0.0f);
    }
};

} // namespace

TEST(LissajousRecord, ClassVocabularyAndTheCurve)
{
    expectClassRecord({"eLisajoux", 0x3bebd8fa, "Gadget"});
    Vocabulary v;
    eLisajoux::handler(nullptr, &v);
    EXPECT_EQ(v.text, "msg attachTo eTransform; string particleName=\"eLisajoux particle name is invalid\"; "
                      "int numCurveXforms=2; int numCurves=3; float rx=48.000000; float ry=48.000000; "
                      "float rz=48.000000; float goUp=0.000000; float timeScale=4.000000; float scale=1.000000; "
                      "int timeBase=1; const TIME_LINEAR=0; const TIME_SQUARE=1; const TIME_SINF=2");

    // Copying gives the gadget itself.
    eRef<eLisajoux> g(new eLisajoux);
    eCloner cloner(eCloner::ShareData);
    EXPECT_EQ(g->clone(cloner), static_cast<eObject*>(static_cast<eLisajoux*>(g)));

    // Transform k starts half a turn further along x and y; the phase turns
    // x in radians and y in degrees.
    const struct {
        float t, k, phase;
        ePoint3 expected;
    } points[] = {
        {0, 0, 0, ePoint3(0, 1, 0)},
        {0, 1, 0, ePoint3(0, 1, 0.25881904f)},
        {0, 0, 90, ePoint3(std::sin(90.0f), 0, 0)},
        {0, 0, 1.5707964f, ePoint3(1, std::cos(1.5707964f * 0.017453292f), 0)},
        {100, 0, 0, ePoint3(std::sin(10.466667f) * std::cos(3.3052634f), std::cos(4.4857144f) * std::cos(3.925f),
                            std::sin(1.57f))},
    };
    for (const auto& p : points) {
        const ePoint3 c = g->lisajouxFunction(p.t, p.k, p.phase);
        EXPECT_NEAR(c.x, p.expected.x, 1e-5f) << p.t << " " << p.k << " " << p.phase;
        EXPECT_NEAR(c.y, p.expected.y, 1e-5f) << p.t << " " << p.k << " " << p.phase;
        EXPECT_NEAR(c.z, p.expected.z, 1e-5f) << p.t << " " << p.k << " " << p.phase;
    }
}

TEST_F(LissajousSwarm, BeginBuildsTheInstancesOnceUnderANamedGroup)
{
    eRef<eLisajoux> g = swarm(3, 2);
    ASSERT_EQ(g->instances.count, 3);
    eGroup* root = g->root;
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getName(), eString("lisajoux: fireflies / swarm"));
    EXPECT_EQ(root->getParent(), static_cast<eGroup*>(scene));
    EXPECT_EQ(root->getNumChildren(), 6);
    for (eLisajouxInstace* i : g->instances) {
        EXPECT_EQ(i->active, 0.0f);
        ASSERT_EQ(i->transforms.count, 2);
        for (eTransform* t : i->transforms) {
            EXPECT_EQ(t->getParent(), root);
            EXPECT_EQ(t->getName(), eString("Lisajous"));
            expectAt(t, ePoint3(10, 20, 30));
            EXPECT_EQ(t->getLocalSRP().scale, 0.5f);
            ASSERT_EQ(t->getNumChildren(), 1);
            EXPECT_TRUE(t->getIthChild(0)->instanceOf(&eParticleEmiter::_TypeInfo));
        }
    }
    // Each transform has an effect of its own.
    EXPECT_NE(g->instances[0]->transforms[0]->getIthChild(0), g->instances[0]->transforms[1]->getIthChild(0));
    ASSERT_EQ(scene->postUpdateCallbacks.count, 1);

    // A second begin keeps what is built and stays registered once.
    g->begin(actor, nullptr);
    EXPECT_EQ(g->instances.count, 3);
    EXPECT_EQ(root->getNumChildren(), 6);
    EXPECT_EQ(scene->postUpdateCallbacks.count, 1);

    // After end a begin finds the same group and adds a new set.
    g->end(actor, nullptr);
    EXPECT_EQ(g->instances.count, 0);
    EXPECT_EQ(scene->postUpdateCallbacks.count, 0);
    EXPECT_EQ(root->getNumChildren(), 6);
    g->begin(actor, nullptr);
    EXPECT_EQ(static_cast<eGroup*>(g->root), root);
    EXPECT_EQ(root->getNumChildren(), 12);

    // A gadget dropped without its end leaves the scene's list.
    g = nullptr;
    EXPECT_EQ(scene->postUpdateCallbacks.count, 0);
}

TEST_F(LissajousSwarm, AnArchiveWithoutAnEmitterIsFatal)
{
    eRef<eLisajoux> g(new eLisajoux);
    g->setName("swarm");
    g->particleName = "particle/stone.ar";
    EXPECT_EXIT(g->begin(actor, nullptr), ExitedWithCode(1), "bad archive: eParticleEmiter expected in 'particle/stone.ar'");
}

TEST_F(LissajousSwarm, AttachToStartsTheInstancesInTurn)
{
    // Before begin there is no instance: ignored, the message goes on.
    eRef<eLisajoux> idle(new eLisajoux);
    EXPECT_EQ(attach(idle, targets[0]), -1);
    EXPECT_EQ(idle->nextInstance, 0);

    eRef<eLisajoux> g = swarm(3, 2);
    const int expected[] = {0, 1, 2, 0};
    const int target_[] = {0, 1, 2, 1};
    for (int n = 0; n < 4; ++n) {
        SCOPED_TRACE(n);
        eLisajouxInstace* i = g->instances[expected[n]];
        i->time = 77.0f;
        i->finished = true;
        for (eTransform* t : i->transforms)
            t->flags &= ~NODE_ENABLED;
        const uint32_t seedBefore = eRnd::randomSeed;
        EXPECT_EQ(attach(g, targets[target_[n]]), -1);
        EXPECT_EQ(g->nextInstance, (expected[n] + 1) % 3);
        EXPECT_EQ(static_cast<eTransform*>(i->target), targets[target_[n]]);
        EXPECT_EQ(i->active, 1.0f);
        EXPECT_EQ(i->time, 0.0f);
        EXPECT_FALSE(i->finished);
        // One draw per transform; the last one drawn is the phase.
        eRnd::randomSeed = seedBefore;
        eRnd::draw();
        EXPECT_EQ(i->phase, 360.0f * eRnd::draw());
        for (eTransform* t : i->transforms) {
            expectAt(t, targets[target_[n]]->getWorldSRP().position);
            EXPECT_TRUE(t->flags & NODE_ENABLED);
            auto* e = static_cast<eParticleEmiter*>(t->getIthChild(0));
            EXPECT_FALSE(e->isPaused());
            EXPECT_EQ(e->lastTime, -1.0f);
        }
    }

    // Something that is no transform starts nothing.
    eRef<eGroup> plain(new eGroup(eString("plain"), scene));
    EXPECT_EQ(attach(g, plain), -1);
    EXPECT_EQ(attach(g, nullptr), -1);
    EXPECT_EQ(g->nextInstance, 1);
}

// At instance time 25 (u = 0.5) transform j sits between its curve point and
// the goal by the easing applied j + 1 times.
TEST_F(LissajousSwarm, EasingCompoundsPerTransform)
{
    const float half = 0.5f;
    const float sin45 = std::sin(0.7853982f);
    const struct {
        int timeBase;
        float first, second;
    } cases[] = {
        {eLisajoux::TIME_LINEAR, half, half},
        {eLisajoux::TIME_SQUARE, half * half, half * half * half * half},
        {eLisajoux::TIME_SINF, sin45, std::sin(1.5707964f * sin45)},
        {7, half, half},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.timeBase);
        eRef<eLisajoux> g = swarm(1, 2);
        g->timeBase = c.timeBase;
        attach(g, targets[0]);
        eLisajouxInstace* i = g->instances[0];
        advance(25.0f, 6.25f);
        ASSERT_FLOAT_EQ(i->time, 25.0f);
        const ePoint3 goal = game.hero->getWorldSRP().position + ePoint3(0, 0, 30);
        const float eased[] = {c.first, c.second};
        for (int j = 0; j < 2; ++j) {
            const ePoint3 p = g->lisajouxFunction(25.0f, float(j), i->phase);
            const ePoint3 curve = targets[0]->getWorldSRP().position + ePoint3(48 * p.x, 48 * p.y, 48 * p.z + 32);
            expectAt(i->transforms[j], curve * (1 - eased[j]) + goal * eased[j]);
        }
        g->end(actor, nullptr);
    }
}

// The goal is 30 above the hero, or with goUp above 0 that far above the
// target; at instance time 50 every transform is there, the effects stop,
// and the instance waits there, unmoved, until its time passes 200.
TEST_F(LissajousSwarm, BlendEndsAtTheGoalAndSwitchesOffAfter200)
{
    const struct {
        float goUp;
        ePoint3 goal;
    } cases[] = {
        {0.0f, ePoint3(1000, 0, 30)},
        {-5.0f, ePoint3(1000, 0, 30)},
        {100.0f, ePoint3(0, 100, 100)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.goUp);
        placeAt(game.hero, ePoint3(1000, 0, 0));
        eRef<eLisajoux> g = swarm(1, 3);
        g->goUp = c.goUp;
        attach(g, targets[0]);
        eLisajouxInstace* i = g->instances[0];
        advance(48.0f);
        EXPECT_FALSE(i->finished);
        advance(2.0f);
        EXPECT_TRUE(i->finished);
        for (eTransform* t : i->transforms)
            expectAt(t, c.goal);

        placeAt(game.hero, ePoint3(-500, 0, 0));
        advance(148.0f);
        EXPECT_EQ(i->active, 1.0f);
        for (eTransform* t : i->transforms) {
            expectAt(t, c.goal);
            EXPECT_TRUE(t->flags & NODE_ENABLED);
        }
        advance(4.0f);
        EXPECT_EQ(i->active, 0.0f);
        for (eTransform* t : i->transforms)
            EXPECT_FALSE(t->flags & NODE_ENABLED);
        // Idle: the clock stands.
        const float stopped = i->time;
        advance(8.0f);
        EXPECT_EQ(i->time, stopped);
        g->end(actor, nullptr);
    }
}

TEST_F(LissajousSwarm, WithoutAHeroNothingMoves)
{
    eRef<eLisajoux> g = swarm(1, 1);
    attach(g, targets[0]);
    game.hero = nullptr;
    advance(20.0f);
    EXPECT_EQ(g->instances[0]->time, 0.0f);
    expectAt(g->instances[0]->transforms[0], targets[0]->getWorldSRP().position);
}

TEST_F(LissajousSwarm, ATargetDeletedMidFlightStaysReadable)
{
    eRef<eLisajoux> g = swarm(1, 1);
    eTransform* doomed = new eTransform(eString("moth"), scene);
    placeAt(doomed, ePoint3(300, 300, 0));
    attach(g, doomed);
    scene->detachChild(doomed);
    // The instance holds the only reference now: it keeps flying around the
    // last place of its target.
    advance(50.0f);
    EXPECT_TRUE(g->instances[0]->finished);
    expectAt(g->instances[0]->transforms[0], ePoint3(1000, 0, 30));
    EXPECT_EQ(g->instances[0]->target->getWorldSRP().position.x, 300.0f);
}

TEST_F(LissajousSwarm, RestartIdlesEveryInstanceUntilItsNextStart)
{
    eRef<eLisajoux> g = swarm(2, 2);
    attach(g, targets[0]);
    attach(g, targets[1]);
    advance(10.0f);
    g->restart();
    EXPECT_EQ(g->nextInstance, 0);
    for (eLisajouxInstace* i : g->instances) {
        EXPECT_EQ(i->active, 0.0f);
        for (eTransform* t : i->transforms) {
            EXPECT_FALSE(t->flags & (NODE_ENABLED | NODE_RESTART_ENABLED));
            EXPECT_EQ(static_cast<eParticleEmiter*>(t->getIthChild(0))->lastTime, -1.0f);
        }
    }
    const ePoint3 before = g->instances[0]->transforms[0]->getLocalSRP().position;
    advance(10.0f);
    expectAt(g->instances[0]->transforms[0], before);
    attach(g, targets[2]);
    EXPECT_TRUE(g->instances[0]->transforms[0]->flags & NODE_ENABLED);
}
