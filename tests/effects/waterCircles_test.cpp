// Water rings and splashes: a ring set emits at most one ring per interval
// from its free stack, ages, grows, spins and fades its rings and recycles
// them; the splash gadget shares one pool of five splash groups among every
// gadget of the scene, hands groups out from 4 down, shows a burst, the
// splash model and rings, plays the splash sound by the listener's distance,
// and gives a group back once its rings have died.
#include "effects/WaterCircles.h"

#include "../core/discFolder.h"
#include "classRecord.h"
#include "effectsRig.h"
#include "core/Archive.h"
#include "core/fileio.h"
#include "core/messages.h"
#include "core/random.h"
#include "effects/emiter.h"
#include "meshbuild/meshBuild.h"
#include "render/Environment.h"
#include "render/TriMesh.h"
#include "scene/Factory.h"
#include "scene/Pivot.h"
#include "scene/Scene.h"
#include "script/Actor.h"
#include "sound/Sample.h"
#include "sound/SndEmiter.h"
#include "sound/SoundDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using testing::ExitedWithCode;

namespace {

using effectsrig::HeroGame;
using effectsrig::placeAt;
using effectsrig::Vocabulary;

// Formats with std::to_string, which prints six fixed decimals, so two points compared through
// this text match to about a millionth and a mismatch prints readable coordinates.
std::string text(const ePoint3& p)
{
    return std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(p.z);
}

// Hangs one disc mesh per name under a fresh group and saves that group. An empty list is allowed
// and gives an archive without a mesh, which the last fatal case relies on. The ASSERT inside
// returns from this helper alone, so the calling test carries on after a failed save.
void saveMesh(const std::string& path, const std::vector<const char*>& meshes)
{
    eRef<eGroup> root(new eGroup(eString("file"), nullptr));
    for (const char* name : meshes) {
        auto* m = new eTriMesh;
        m->setGeoSet(meshbuild::disc(8, 4.0f));
        m->setName(name);
        root->attachChild(m, -1);
    }
    ASSERT_TRUE(eArchive::save(path.c_str(), root, eArchive::kCurrentVersion, false));
}

// The three archives the pool loads: the ring model, the particle burst and
// the splash model (two top-level meshes, so it loads as a group named after
// the file).
void writeArchives()
{
    // The two mesh archives go under the build path, while the particle archive below uses a path
    // relative to the working folder, so both places must be writable when this runs.
    saveMesh(*(eFS::getBuildPath() + "rainDrop.ar"), {"ring"});
    saveMesh(*(eFS::getBuildPath() + "water_splash.ar"), {"crown", "drops"});
    eRef<eParticleEmiter> burst(new ePointEmiter);
    burst->setName("waterSplash");
    ASSERT_TRUE(eArchive::save("particle/waterSplash.ar", burst, eArchive::kCurrentVersion, false));
}

// Counts PLAY calls of the splash sample since soundCalls was last cleared. Volumes are appended
// in call order to the vector the caller passes, which is not emptied first.
int splashPlays(std::vector<float>* volumes = nullptr)
{
    int n = 0;
    for (const eSoundCall& c : soundCalls)
        if (c.kind == eSoundCall::PLAY && c.sample == eString("pim\\splash.wav")) {
            ++n;
            if (volumes)
                volumes->push_back(c.volume);
        }
    return n;
}

// A scene with the hero game, the archives on a disc folder, and actors
// carrying a transform "bone" 20 above them.
struct Pond : testing::Test {
    // Members are built in declaration order and destroyed in reverse, so the disc folder exists
    // before the game and the scene and is the last of them to go.
    DiscFolder disc{"water"};
    HeroGame game;
    eRef<eScene> scene{new eScene};
    // Runs parallel to gadgets: actors[i] carries gadgets[i]. step and TearDown pair them by
    // index, so entries must be added to and removed from both vectors together.
    std::vector<eRef<Actor>> actors;
    std::vector<eRef<eWaterCircles>> gadgets;

    void SetUp() override
    {
        // Switching sound off does not empty the tests' evidence: splashPlays reads the recorded
        // calls, which still arrive with this flag set.
        eSoundDevice::isNoSound = true;
        writeArchives();
        scene->setAsCurrent();
        game.hero = new eTransform(eString("pim"), scene);
        placeAt(game.hero, ePoint3(0, 0, 0));
        // Cleared at the end of the set-up so that a later count covers just the test's own
        // splashes.
        soundCalls.clear();
    }
    void TearDown() override
    {
        // Ends each gadget with the actor it was begun on. The first end already takes the shared
        // pool down, so the later ones must cope with a missing pool.
        for (size_t i = 0; i < gadgets.size(); ++i)
            gadgets[i]->end(actors[i], nullptr);
        // Emptying the factory keeps a model loaded in this test from being served to the next
        // one, which writes its archives anew.
        theFactory.purge();
        scene->discard();
    }
    // A begun gadget on a new actor at p.
    eWaterCircles* add(const ePoint3& p, bool boneOnly = false, int numCircles = 32)
    {
        // The running number gives each actor its own name: swimmer0, swimmer1 and so on.
        eRef<Actor> actor(new Actor(eString("swimmer") + std::to_string(actors.size()).c_str()));
        scene->attachChild(actor, -1);
        placeAt(actor, p);
        auto* bone = new eTransform(eString("bone"), actor);
        // The bone is handed its absolute place, p plus 20 in z, and not an offset from its parent
        // actor. A main ring dropped by a gadget at z = 0 is therefore expected at z = 20.
        placeAt(bone, p + ePoint3(0, 0, 20));
        eRef<eWaterCircles> w(new eWaterCircles);
        w->setName("splash");
        w->boneName = "bone";
        w->splashAtBoneOnly = boneOnly;
        w->numCircles = numCircles;
        w->playSound = true;
        // Begin looks up boneName below the actor and exits the program when it is not found, so
        // the bone and the gadget's fields have to be in place before this call.
        w->begin(actor, nullptr);
        actors.push_back(actor);
        // This vector holds the lasting reference; the raw pointer returned below stays good as
        // long as the entry does.
        gadgets.push_back(w);
        return w;
    }
    // One update of every gadget with its actor's step.
    void step(float dt = 1.0f)
    {
        // Gadgets update in the order they were added. The actor's step and clock move first,
        // because update is given nothing but the actor to take the time from. The scene's clock
        // is left where it was.
        for (size_t i = 0; i < gadgets.size(); ++i) {
            actors[i]->lastStep = dt;
            actors[i]->clock += dt;
            gadgets[i]->update(actors[i]);
        }
    }
    static int send(eWaterCircles* w, const char* name, eRefCounter* param = nullptr)
    {
        // With a parameter the message is an eRefMsg carrying the object, as splashAtBone needs;
        // without one it is a plain eMsg. The handler's result is passed back: 1 for the messages
        // sent here, even when a splash is ignored, and -1 for an unknown name.
        eRef<eMsg> msg(param ? static_cast<eMsg*>(new eRefMsg(eString(name), param)) : new eMsg(eString(name)));
        return eWaterCircles::handler(w, msg);
    }
    eGroup* pool() const
    {
        // Searches the scene and not a gadget's poolNode, so a result also proves that the pool is
        // attached. Null means there is no such child or it is not a group.
        eNode* n = scene->getChild(eString("waterCirclesGroup"));
        return n && n->instanceOf(&eGroup::_TypeInfo) ? static_cast<eGroup*>(n) : nullptr;
    }
    static std::vector<int> freeList()
    {
        // Copies the shared free list in storage order. Groups are taken from the back: after one
        // splash {0, 1, 2, 3, 4} becomes {0, 1, 2, 3} and the gadget holds 4.
        return std::vector<int>(eWaterCircles::freeGroups.begin(), eWaterCircles::freeGroups.end());
    }
};

// Drives a bare ring set without a gadget, borrowing the ring archive and the scene from Pond. The
// holder is declared before the set, so it is destroyed after it.
struct WaterRings : Pond {
    eRef<eGroup> holder{new eGroup(eString("holder"), nullptr)};
    eWaterCircle set;
    void build(int count, float lifetime = 30.0f, float interval = 1.0f)
    {
        set.init(eString("rainDrop.ar"), count, holder);
        set.lifetime = lifetime;
        set.interval = interval;
        // Restart takes the scene clock as the time of the last emission, so the clock is zeroed
        // first. With interval 1 the first ring is then due as soon as the time passes 1.
        scene->clock = 0.0f;
        set.restart();
    }
};

} // namespace

TEST_F(WaterRings, CountPlusOneRingsTemplateLastAndFirstOut)
{
    // A count of 0 is the edge case: the set still owns one ring, the template itself, and can
    // emit it.
    for (int count : {0, 3}) {
        SCOPED_TRACE(count);
        build(count);
        ASSERT_EQ(set.rings.count, count + 1);
        ASSERT_EQ(holder->getNumChildren(), count + 1);
        for (int k = 0; k <= count; ++k) {
            EXPECT_EQ(holder->getIthChild(k), static_cast<eNode*>(set.rings[k]));
            EXPECT_STREQ(*set.rings[k]->getName(), "waterCircle");
            // A free ring is both scaled to nothing and disabled, and a ring that dies or is
            // restarted has to return to this same state.
            EXPECT_EQ(set.rings[k]->local.scale, 0.0f);
            EXPECT_FALSE(set.rings[k]->flags & NODE_ENABLED);
            ASSERT_EQ(set.rings[k]->getNumChildren(), 1);
            EXPECT_TRUE(set.rings[k]->getIthChild(0)->instanceOf(&eTriMesh::_TypeInfo));
        }
        // The arguments are the time, the step that ages the rings, the place for a new ring and
        // whether emitting is on. Time 2 is more than interval 1 after the start at 0, so one ring
        // appears.
        set.update(2.0f, 1.0f, ePoint3(5, 6, 7), true);
        ASSERT_EQ(set.livingCount(), 1);
        // The template, the highest index, goes first.
        EXPECT_EQ(set.activeRings[0], count);
        EXPECT_EQ(text(set.rings[count]->local.position), text(ePoint3(5, 6, 7)));
        EXPECT_TRUE(set.rings[count]->flags & NODE_ENABLED);
        // The set is emptied and the holder replaced before the next count; otherwise the rings of
        // the first pass would spoil the child count of the second.
        set.clear();
        holder = new eGroup(eString("holder"), nullptr);
    }
}

TEST_F(WaterRings, EmissionIntervalSkipAndBackwardsTime)
{
    // One ring that lives 3 units; interval 1, measured strictly.
    build(0, 3.0f, 1.0f);
    // One row is one update of the same set, so the rows depend on each other and their order
    // matters.
    struct Case {
        float time;
        bool emit;
        int living;
        float lastEmit;
    };
    const Case cases[] = {
        {1.0f, true, 0, 0.0f},   // exactly the interval: not yet
        {1.5f, true, 1, 1.5f},   // emitted
        {3.0f, true, 1, 3.0f},   // no free ring: skipped, but the interval restarts
        {3.5f, true, 1, 3.0f},   // within the new interval
        {9.0f, false, 0, 3.0f},  // switched off: no attempt; the ring died (age 4 > 3)
        {1.0f, true, 1, 1.0f},   // time ran backwards by more than the interval
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        // The step stays 1 whatever the time does, so age counts updates and not elapsed time. The
        // ring emitted at 1.5 has age 1 after that update, 2 at 3.0, 3 at 3.5 and 4 at 9.0, where
        // it dies.
        set.update(c.time, 1.0f, ePoint3(0, 0, 0), c.emit);
        EXPECT_EQ(set.livingCount(), c.living);
        EXPECT_EQ(set.lastEmitTime, c.lastEmit);
    }
}

TEST_F(WaterRings, AgeEqualToLifetimeLivesThenRecycles)
{
    // The interval of 100 lets a single emission through, at 101. The ring then has ages 1, 2 and
    // 3 after the updates at 101, 102 and 103, and passes the lifetime of 3 at 104.
    build(1, 3.0f, 100.0f);
    set.update(101.0f, 1.0f, ePoint3(0, 0, 0), true);
    set.update(102.0f, 1.0f, ePoint3(0, 0, 0), true);
    EXPECT_EQ(set.livingCount(), 1);
    set.update(103.0f, 1.0f, ePoint3(0, 0, 0), true);
    EXPECT_EQ(set.ages[1], 3.0f);
    EXPECT_EQ(set.livingCount(), 1) << "age equal to the lifetime still lives";
    set.update(104.0f, 1.0f, ePoint3(0, 0, 0), true);
    EXPECT_EQ(set.livingCount(), 0);
    EXPECT_EQ(set.rings[1]->local.scale, 0.0f);
    EXPECT_FALSE(set.rings[1]->flags & NODE_ENABLED);
    // Ring 0 was not emitted and still lies at the bottom; the dead ring 1 is pushed on top of it.
    EXPECT_EQ(set.freeRings.count, 2);
    EXPECT_EQ(set.freeRings[1], 1) << "the dead ring is handed out next";
}

TEST_F(WaterRings, GrowthFadeAndSpinSteps)
{
    // An interval of 0.5 is shorter than the unit between updates, so the first three updates emit
    // one ring each and the last two just age them.
    build(2, 8.0f, 0.5f);
    // Three rings emitted a unit apart: indices 2, 1, 0 with ages 3, 2, 1
    // after the third update; then two more updates.
    for (float t = 1.0f; t <= 5.0f; t += 1.0f)
        set.update(t, 1.0f, ePoint3(0, 0, 0), t <= 3.0f);
    struct Case {
        int k;
        float age;
    };
    for (const Case& c : {Case{2, 5.0f}, Case{1, 4.0f}, Case{0, 3.0f}}) {
        SCOPED_TRACE(c.k);
        ASSERT_EQ(set.ages[c.k], c.age);
        // For ring 2, age 5 gives f = 0.625, scale 0.5 + 2.5 * 0.625 = 2.0625 and alpha 1 - 2 *
        // 0.125 = 0.75. Ring 1 sits at f = 0.5, where both branches of the fade give 1.
        const float f = c.age / 8.0f;
        EXPECT_FLOAT_EQ(set.rings[c.k]->local.scale, 0.5f + 2.5f * f);
        const float alpha = f < 0.5f ? 1.0f : 1.0f - 2.0f * (f - 0.5f);
        EXPECT_FLOAT_EQ(set.rings[c.k]->getIthChild(0)->alpha, alpha);
        // One degree per unit of age, 20 per index: about z.
        const double degrees = c.age + 20.0 * c.k;
        const eQuat& q = set.rings[c.k]->local.rotation;
        EXPECT_EQ(q.x, 0.0f);
        EXPECT_EQ(q.y, 0.0f);
        // A quaternion holds the sine and cosine of half the angle, hence 360 and not 180 in the
        // divisor. Ring 2 stands at 5 + 40 = 45 degrees. The tolerance covers the rounding to a
        // 16-bit angle, one step of which is about 0.0055 degrees.
        EXPECT_NEAR(q.z, std::sin(degrees * M_PI / 360.0), 2e-4);
        EXPECT_NEAR(q.w, std::cos(degrees * M_PI / 360.0), 2e-4);
    }
    EXPECT_FLOAT_EQ(eWaterCircle::fade(0.75f), 0.5f);
    // The 16-bit angle: a full turn comes back to the start.
    const eQuat turn = eWaterCircle::spin(360.0f, 0);
    // The sign of w is dropped because w = 1 and w = -1 describe the same rotation.
    EXPECT_NEAR(std::fabs(turn.w), 1.0f, 1e-3);
}

TEST_F(WaterRings, RestartFreesEverythingAndCountsFromTheSceneClock)
{
    build(3, 30.0f, 0.5f);
    for (float t = 1.0f; t <= 3.0f; t += 1.0f)
        set.update(t, 1.0f, ePoint3(0, 0, 0), true);
    ASSERT_EQ(set.livingCount(), 3);
    scene->clock = 50.0f;
    set.restart();
    EXPECT_EQ(set.livingCount(), 0);
    EXPECT_EQ(set.freeRings.count, 4);
    // The template is back on top of the stack, so after a restart the rings go out in the same
    // order as from a new set.
    EXPECT_EQ(set.freeRings[3], 3);
    // With interval 0.5 the next ring is due after 50.5. Without taking over the clock, the first
    // update after a restart would emit at once.
    EXPECT_EQ(set.lastEmitTime, 50.0f);
    for (const eRef<eTransform>& r : set.rings) {
        EXPECT_EQ(r->local.scale, 0.0f);
        EXPECT_FALSE(r->flags & NODE_ENABLED);
    }
}

TEST(WaterSplashRecord, ClassAndVocabulary)
{
    expectClassRecord({"eWaterCircles", 0x3dc2f58a, "Gadget"});
    Vocabulary v;
    // Called without a gadget, the handler describes itself to the Vocabulary: the messages it
    // takes, then the attributes with their types and defaults. This path must not touch the
    // gadget pointer.
    eWaterCircles::handler(nullptr, &v);
    EXPECT_EQ(v.text, "msg on; msg off; msg splash; msg splashAtBone eTransform; "
                      "string boneName=\"Undefined bone i eWaterCircles habdler\"; int numCircles=32; "
                      "float zOffset=0.000000; bool playSound=false; bool splashAtBoneOnly=false");
    eRef<eWaterCircles> w(new eWaterCircles);
    EXPECT_EQ(eWaterCircles::handler(w, eRef<eMsg>(new eMsg(eString("dive")))), -1);
}

using WaterSplash = Pond;

// WaterSplash is an alias of Pond, so these tests run directly on that fixture and the alias
// serves as the suite's name.
TEST_F(WaterSplash, OnePoolPerSceneBuiltByTheFirstGadget)
{
    // The two ring counts differ so that the test can tell whose count the shared pool took.
    eWaterCircles* first = add(ePoint3(0, 0, 0), false, 4);
    eWaterCircles* second = add(ePoint3(100, 0, 0), false, 9);
    eGroup* p = pool();
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->instanceOf(&eEnvironment::_TypeInfo));
    EXPECT_EQ(static_cast<eNode*>(first->poolNode), p);
    EXPECT_EQ(static_cast<eNode*>(second->poolNode), p);
    // The ambient emitter is expected in front of the hero and the actors that were put into the
    // scene.
    EXPECT_EQ(scene->getIthChild(0)->getName(), eString("&SceneAmbSndEmtr"));
    ASSERT_EQ(p->getNumChildren(), 5);
    // Begin only makes the groups; nothing is loaded before the restart
    // that ends the level's load.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(static_cast<eGroup*>(p->getIthChild(i))->getNumChildren(), 0);
    EXPECT_FALSE(eWaterCircles::sample);
    // The second gadget restarts here, not the builder, yet the groups built by the first are
    // filled, with the first one's ring count of 4.
    second->restart();
    EXPECT_TRUE(eWaterCircles::sample);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        auto* g = static_cast<eGroup*>(p->getIthChild(i));
        EXPECT_EQ(g->getName(), eString(("wc" + std::to_string(i)).c_str()));
        // Only the builder's count: 4 + 1 main, 17 small, 11 big, then the
        // splash transform.
        ASSERT_EQ(g->getNumChildren(), 5 + 17 + 11 + 1);
        EXPECT_EQ(eWaterCircles::circles[i].rings.count, 5);
        EXPECT_EQ(eWaterCircles::smallCircles[i].lifetime, 40.0f);
        EXPECT_EQ(eWaterCircles::bigCircles[i].interval, 8.0f);
        eTransform* particle = eWaterCircles::splashParticle[i];
        // The children keep a fixed order: 5 main rings, 17 small and 11 big ones take indices 0
        // to 32, which leaves 33 for the splash transform.
        EXPECT_EQ(g->getIthChild(33), static_cast<eNode*>(particle));
        EXPECT_FALSE(particle->flags & NODE_ENABLED);
        ASSERT_EQ(particle->getNumChildren(), 2);
        EXPECT_TRUE(particle->getIthChild(0)->instanceOf(&eParticleEmiter::_TypeInfo));
        ePivot* pivot = eWaterCircles::splashPivot[i];
        EXPECT_EQ(particle->getIthChild(1), static_cast<eNode*>(pivot));
        EXPECT_TRUE(pivot->getChild(eString("water_splash.ar")));
        ASSERT_EQ(pivot->trackCount(), 1);
        EXPECT_EQ(pivot->tracks[0]->interval.end, 16.0f);
        // The model waits paused on its single track, which ends at 16; a splash sets it running.
        EXPECT_TRUE(pivot->paused);
    }
}

TEST_F(WaterSplash, SixGadgetsGetGroupsFourDownToZeroAndTheSixthNothing)
{
    for (int i = 0; i < 6; ++i)
        add(ePoint3(300.0f * i, 0, 0));
    // Two gadgets restart on purpose: if each restart filled the list again, it would hold ten
    // entries.
    gadgets[0]->restart();
    gadgets[1]->restart();
    EXPECT_EQ(freeList(), (std::vector<int>{0, 1, 2, 3, 4})) << "the free list is filled once";
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(send(gadgets[i], "splash"), 1);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(gadgets[i]->groupIndex, 4 - i);
    // The sixth gadget's message was still answered with 1; an empty pool shows itself in
    // groupIndex staying -1.
    EXPECT_EQ(gadgets[5]->groupIndex, -1);
    EXPECT_EQ(splashPlays(), 5) << "the ignored splash plays no sound";
    // The burst and model of each held group stand at its actor's splash.
    EXPECT_EQ(text(eWaterCircles::splashParticle[2]->local.position), text(ePoint3(600, 0, 8)));
    EXPECT_TRUE(eWaterCircles::splashParticle[2]->flags & NODE_ENABLED);
    EXPECT_TRUE(eWaterCircles::wcGroups[2]->flags & NODE_ENABLED);
    EXPECT_FALSE(eWaterCircles::splashPivot[2]->paused);

    // A group comes back when its rings have died: the sixth gadget then
    // splashes with the first group returned.
    for (int n = 0; n < 100 && gadgets[0]->groupIndex != -1; ++n)
        step();
    EXPECT_EQ(gadgets[0]->groupIndex, -1);
    EXPECT_FALSE(eWaterCircles::wcGroups[4]->flags & NODE_ENABLED);
    send(gadgets[5], "splash");
    // The groups were taken at the same moment, so several may have come back in the same step.
    // The test therefore asks for some group and not for a certain index.
    EXPECT_NE(gadgets[5]->groupIndex, -1);
}

TEST_F(WaterSplash, SecondSplashReusesTheGroupAndRestartsTheTimers)
{
    eWaterCircles* w = add(ePoint3(0, 0, 0));
    w->restart();
    send(w, "splash");
    // Nine units are enough for small rings to be alive and for isBig to be set, so the second
    // splash arrives in the middle of a running one.
    for (int i = 0; i < 9; ++i)
        step();
    const int g = w->groupIndex;
    const int small = eWaterCircles::smallCircles[g].livingCount();
    ASSERT_GT(small, 0);
    EXPECT_TRUE(w->isBig);
    placeAt(actors[0], ePoint3(50, 0, 0));
    send(w, "splash");
    EXPECT_EQ(w->groupIndex, g);
    // No step follows the second splash, so these are the starting values of both timers, not
    // values already run down.
    EXPECT_EQ(w->splashTimer, 14.0f);
    EXPECT_EQ(w->bigTimer, 10.0f);
    EXPECT_EQ(text(eWaterCircles::splashParticle[g]->local.position), text(ePoint3(50, 0, 8)));
    EXPECT_EQ(eWaterCircles::smallCircles[g].livingCount(), small) << "living rings continue";
    // Group 4 is still out and no second group was taken for the repeated splash.
    EXPECT_EQ(freeList(), (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(WaterSplash, ModelHiddenAfterFifteenUnitsWhileRingsLive)
{
    eWaterCircles* w = add(ePoint3(0, 0, 0));
    w->restart();
    send(w, "splash");
    const int g = w->groupIndex;
    for (int i = 0; i < 15; ++i)
        step();
    EXPECT_TRUE(eWaterCircles::splashPivot[g]->flags & NODE_ENABLED) << "15 is not above 15";
    step();
    // The combined mask checks that both bits are clear, not just one of them.
    EXPECT_FALSE(eWaterCircles::splashPivot[g]->flags & (NODE_ENABLED | NODE_RESTART_ENABLED));
    EXPECT_EQ(w->pivotTimer, 200.0f);
    // Hiding the model does not end the splash: the group stays enabled and held because its big
    // rings are still alive.
    EXPECT_GT(eWaterCircles::bigCircles[g].livingCount(), 0);
    EXPECT_TRUE(eWaterCircles::wcGroups[g]->flags & NODE_ENABLED);
}

TEST_F(WaterSplash, SoundFallsOffWithTheListenersDistance)
{
    struct Case {
        float distance, factor;
    };
    // The values fit a line falling from 1 at distance 1000: 1 - 4500 / 9000 = 0.5 at 5500 and 1 -
    // 7200 / 9000 = 0.2 at 8200. At 9100 the line would give 0.1, but the factor stops at 0.2.
    const Case cases[] = {{0, 1}, {1000, 1}, {5500, 0.5f}, {8200, 0.2f}, {9100, 0.2f}, {10000, 0.2f}, {40000, 0.2f}};
    for (const Case& c : cases)
        EXPECT_NEAR(eWaterCircles::falloff(c.distance), c.factor, 1e-6) << c.distance;

    eWaterCircles* w = add(ePoint3(0, 0, 0));
    w->restart();
    // The listener's place is shared static state, read when the splash happens. It is moved back
    // to the origin for the second splash and stays there for later tests.
    eSoundDevice::lstnrWorldSRP.position = ePoint3(0, 10000, 0);
    send(w, "splash");
    eSoundDevice::lstnrWorldSRP.position = ePoint3(0, 0, 0);
    send(w, "splash");
    w->playSound = false;
    send(w, "splash");
    std::vector<float> volumes;
    // Three splashes give two plays: reusing a held group still plays the sound, and playSound
    // switched off silences the third.
    ASSERT_EQ(splashPlays(&volumes), 2);
    EXPECT_FLOAT_EQ(volumes[0], 0.6f * 0.6f * 0.2f);
    EXPECT_FLOAT_EQ(volumes[1], 0.6f * 0.6f);
}

TEST_F(WaterSplash, MainRingsFollowTheBoneAtItsPace)
{
    eWaterCircles* w = add(ePoint3(0, 0, 0));
    w->restart();
    // Main rings need both messages: "on" enables them and "splash" provides the group whose rings
    // are used.
    send(w, "on");
    send(w, "splash");
    const int g = w->groupIndex;
    eWaterCircle& main = eWaterCircles::circles[g];
    // A still bone drops a ring every 4 units.
    for (int i = 0; i < 12; ++i)
        step();
    EXPECT_EQ(main.interval, 4.0f);
    const int still = main.livingCount();
    // Strictly more than 4 units apart means one ring every fifth step. Twelve steps hold two of
    // them, as at 5 and 10, or three, as at 1, 6 and 11, depending on the first.
    EXPECT_GE(still, 2);
    EXPECT_LE(still, 3);
    for (const int k : main.activeRings) {
        const ePoint3 p = main.rings[k]->local.position;
        // A ring is scattered up to 16 units from the bone in x and y, while its height is exactly
        // the bone's.
        EXPECT_LE(std::fabs(p.x), 16.0f);
        EXPECT_LE(std::fabs(p.y), 16.0f);
        EXPECT_EQ(p.z, 20.0f);
    }
    // "splashAtBone" makes another transform the bone; moving, it drops a
    // ring every unit.
    eRef<eTransform> other(new eTransform(eString("float"), scene));
    placeAt(other, ePoint3(500, 0, 0));
    EXPECT_EQ(send(w, "splashAtBone", other), 1);
    EXPECT_EQ(text(w->splashPoint), text(ePoint3(500, 0, 0)));
    const int before = main.livingCount();
    for (int i = 0; i < 6; ++i) {
        placeAt(other, ePoint3(500.0f + 10.0f * i, 0, 0));
        step();
    }
    // The interval belongs to the pool's ring set and changes with the bone's movement, from 4
    // while still to 1 while moving.
    EXPECT_EQ(main.interval, 1.0f);
    // Strictly more than the interval apart: every other unit.
    EXPECT_EQ(main.livingCount(), before + 3);
    // New rings are added at the end of activeRings. Three rings in six steps fit i = 0, 2 and 4,
    // so the newest lies near x = 500 + 10 * 4 = 540, give or take the scatter of 16.
    const ePoint3 last = main.rings[main.activeRings[main.activeRings.count - 1]]->local.position;
    EXPECT_NEAR(last.x, 540.0f, 16.0f);
    // "off" stops them; they die and the group goes back.
    send(w, "off");
    // The bound keeps a group that does not come back from hanging the test; the check after the
    // loop then reports it.
    for (int n = 0; n < 120 && w->groupIndex != -1; ++n)
        step();
    EXPECT_EQ(w->groupIndex, -1);
    EXPECT_EQ(freeList(), (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_F(WaterSplash, EveryUpdateTakesFourDraws)
{
    eWaterCircles* w = add(ePoint3(0, 0, 0));
    w->restart();
    // The generator's seed is shared static state, so a change in the number of draws per update
    // would shift the random sequence for its other users too.
    const uint32_t idle = eRnd::randomSeed;
    step();
    EXPECT_EQ(eRnd::randomSeed, idle) << "no group: no draw";
    send(w, "splash");
    // Read after the splash, so that draws made by the splash itself do not count.
    uint32_t expected = eRnd::randomSeed;
    for (int i = 0; i < 4; ++i)
        expected = expected * 214013u + 2531011u;
    step();
    EXPECT_EQ(eRnd::randomSeed, expected);
}

TEST_F(WaterSplash, SplashOnABoneOnlyGadgetWithoutABoneSkipsTheMainRings)
{
    // The actor has a transform named "bone" as usual, but no splashAtBone is sent. For a
    // bone-only gadget a plain splash then starts the small and big rings and leaves the main ones
    // out, even when switched on.
    eWaterCircles* w = add(ePoint3(0, 0, 0), true);
    w->restart();
    send(w, "on");
    send(w, "splash");
    const int g = w->groupIndex;
    ASSERT_NE(g, -1);
    for (int i = 0; i < 10; ++i)
        step();
    EXPECT_EQ(eWaterCircles::circles[g].livingCount(), 0);
    EXPECT_GT(eWaterCircles::smallCircles[g].livingCount(), 0);
    EXPECT_GT(eWaterCircles::bigCircles[g].livingCount(), 0);

    // A bone that dies while followed: the living main rings age out, none
    // are added, and the group comes back.
    eWaterCircles* v = add(ePoint3(900, 0, 0), true);
    eRef<eTransform> buoy(new eTransform(eString("buoy"), scene));
    placeAt(buoy, ePoint3(900, 0, 0));
    send(v, "on");
    send(v, "splashAtBone", buoy);
    for (int i = 0; i < 6; ++i)
        step();
    const int h = v->groupIndex;
    ASSERT_GT(eWaterCircles::circles[h].livingCount(), 0);
    // Two references have to go before the transform can die: the scene's, dropped by detaching,
    // and the test's own, dropped on the next line.
    buoy->detach();
    buoy = nullptr;
    for (int n = 0; n < 150 && (w->groupIndex != -1 || v->groupIndex != -1); ++n)
        step();
    EXPECT_EQ(v->groupIndex, -1);
    EXPECT_EQ(w->groupIndex, -1);
}

TEST_F(WaterSplash, RestartReturnsTheHeldGroupAndSwitchesOff)
{
    eWaterCircles* w = add(ePoint3(0, 0, 0));
    w->restart();
    send(w, "on");
    send(w, "splash");
    for (int i = 0; i < 5; ++i)
        step();
    w->restart();
    // A restart does not wait for the rings to die as a normal return does: the group goes back,
    // its nodes are disabled and its rings are cleared at once.
    EXPECT_EQ(w->groupIndex, -1);
    EXPECT_FALSE(w->isOn);
    EXPECT_EQ(freeList(), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_FALSE(eWaterCircles::wcGroups[4]->flags & NODE_ENABLED);
    EXPECT_FALSE(eWaterCircles::splashParticle[4]->flags & NODE_ENABLED);
    EXPECT_EQ(eWaterCircles::smallCircles[4].livingCount(), 0);
}

TEST_F(WaterSplash, FirstEndTakesThePoolDownOnceAndLetsGoOfSampleAndEmitter)
{
    eWaterCircles* a = add(ePoint3(0, 0, 0));
    eWaterCircles* b = add(ePoint3(100, 0, 0));
    a->restart();
    send(a, "splash");
    send(b, "splash");
    EXPECT_TRUE(eWaterCircles::sample);
    EXPECT_TRUE(eWaterCircles::soundEmiter);
    // The extra reference keeps the old group alive after the pool is taken down. Its parent can
    // still be asked for, and a new pool cannot land at the same address, which the later pointer
    // comparison depends on.
    eRef<eGroup> p(pool());
    // Gadget b still holds a group at this point, so its groupIndex now refers to a pool that is
    // gone.
    a->end(actors[0], nullptr);
    EXPECT_FALSE(p->getParent());
    EXPECT_FALSE(pool());
    EXPECT_FALSE(a->poolNode);
    EXPECT_FALSE(a->begun);
    EXPECT_FALSE(eWaterCircles::sample);
    EXPECT_FALSE(eWaterCircles::soundEmiter);
    EXPECT_TRUE(eWaterCircles::freeGroups.count == 0);
    for (int i = 0; i < 5; ++i) {
        EXPECT_FALSE(eWaterCircles::wcGroups[i]);
        EXPECT_FALSE(eWaterCircles::splashPivot[i]);
        EXPECT_EQ(eWaterCircles::circles[i].rings.count, 0);
        EXPECT_FALSE(eWaterCircles::circles[i].group);
    }
    // The gadget still holding a group of the old pool neither updates nor
    // splashes into it; its end does nothing more.
    step();
    // The update notices the missing pool and drops the stale index, so b cannot hand an old group
    // to a later pool.
    EXPECT_EQ(b->groupIndex, -1);
    EXPECT_EQ(send(b, "splash"), 1);
    EXPECT_EQ(b->groupIndex, -1);
    b->end(actors[1], nullptr);
    EXPECT_FALSE(b->poolNode);

    // The next scene's first gadget builds a new pool.
    gadgets.clear();
    // Both vectors are emptied together to keep the pairing by index. This releases the first two
    // gadgets as well, so a and b must not be used from here on.
    actors.clear();
    eWaterCircles* c = add(ePoint3(0, 0, 0));
    ASSERT_TRUE(pool());
    EXPECT_NE(pool(), static_cast<eGroup*>(p));
    c->restart();
    EXPECT_EQ(send(c, "splash"), 1);
    // A new pool starts with a full free list, and so the first group out is 4 again.
    EXPECT_EQ(c->groupIndex, 4);
}

TEST_F(WaterSplash, SampleAndEmitterDoNotOutliveTheirObjects)
{
    eWaterCircles* w = add(ePoint3(0, 0, 0));
    w->restart();
    // The scene's ambient emitter goes (a scene change) and the sample
    // cache is emptied: the splash plays nothing and reads nothing freed.
    eNode* ambient = scene->getChild(eString("&SceneAmbSndEmtr"));
    ASSERT_TRUE(ambient);
    // The pool's static pointers must not keep these two objects alive: once the scene lets go of
    // the emitter and the cache of the sample, both have to read as null.
    ambient->detach();
    eSoundDevice::removeSmpls();
    EXPECT_FALSE(eWaterCircles::soundEmiter);
    EXPECT_FALSE(eWaterCircles::sample);
    // The splash itself still succeeds; it is just silent.
    EXPECT_EQ(send(w, "splash"), 1);
    EXPECT_EQ(splashPlays(), 0);
}

TEST_F(WaterSplash, FatalTexts)
{
    // EXPECT_EXIT runs its block in a child process, so the exit and the changed statics do not
    // reach this test. The text is a pattern searched for in the child's error output.
    EXPECT_EXIT(
        {
            eRef<Actor> actor(new Actor(eString("otter")));
            scene->attachChild(actor, -1);
            eRef<eWaterCircles> w(new eWaterCircles);
            w->boneName = "tail";
            w->begin(actor, nullptr);
        },
        ExitedWithCode(1), "Cannot find bone tail in actor otter");
    // The gadget holds group 4 and the list has four entries; two more make six. The steps let the
    // rings die so that the group is handed back to a list that is already too long.
    EXPECT_EXIT(
        {
            eWaterCircles* w = add(ePoint3(0, 0, 0));
            w->restart();
            send(w, "splash");
            // A group handed back twice fills the list past five.
            eWaterCircles::freeGroups.add(0);
            eWaterCircles::freeGroups.add(1);
            for (int i = 0; i < 200; ++i)
                step();
        },
        ExitedWithCode(1), "Water splash free groups number exceed !!");
    // End looks up the model by name in the pivots while taking the pool down. Pivot 3 belongs to
    // a group that was not splashed, so unused groups are checked as well.
    EXPECT_EXIT(
        {
            eWaterCircles* w = add(ePoint3(0, 0, 0));
            w->restart();
            eWaterCircles::splashPivot[3]->getChild(eString("water_splash.ar"))->detach();
            w->end(actors[0], nullptr);
        },
        ExitedWithCode(1), "water_splash.ar not found.");
    // Without the purge the factory could answer with the ring model loaded earlier. Unlike
    // changes in memory, the archive written here really replaces the one on disc, so this case
    // comes last.
    EXPECT_EXIT(
        {
            saveMesh(*(eFS::getBuildPath() + "rainDrop.ar"), {});
            theFactory.purge();
            add(ePoint3(0, 0, 0))->restart();
        },
        ExitedWithCode(1), "rainDrop.ar: no triangle mesh for the water rings");
}
