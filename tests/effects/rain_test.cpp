// The rain: the snow system with rain settings, plus impacts and splashes
// from pools built once at begin, spawned where one vertical probe per step
// hits the ground around the midpoint of observer and hero, and the looped
// rain sound whose volume eases towards the visibility.
#include "effects/rain.h"
#include "effects/emiter.h"

#include "../core/discFolder.h"
#include "../game/probeScene.h"
#include "classRecord.h"
#include "effectsRig.h"
#include "collision/ALBox.h"
#include "core/Application.h"
#include "core/Archive.h"
#include "core/Cloner.h"
#include "core/fileio.h"
#include "core/random.h"
#include "meshbuild/meshBuild.h"
#include "render/Environment.h"
#include "render/Observer.h"
#include "render/TriMesh.h"
#include "scene/Factory.h"
#include "scene/Scene.h"
#include "scene/sceneActions.h"
#include "sound/SndEmiter.h"
#include "sound/SoundDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using testing::ExitedWithCode;

namespace {

using probescene::P;

using effectsrig::HeroGame;
using effectsrig::placeAt;

// Counts only plays of the rain sample, so other logged sounds cannot disturb the result. The log
// is global and begin() adds a play of its own, so tests either clear it after begin() or allow
// for that one.
int rainPlays()
{
    int n = 0;
    for (const eSoundCall& c : soundCalls)
        if (c.kind == eSoundCall::PLAY && c.sample == eString("ambients\\\\rain.wav"))
            ++n;
    return n;
}

// Writes the two effect archives the rain loads: "rainDrop.ar" (a scene
// group holding the ring mesh, or only a plain node) and
// "particle/deszcz_krople.ar" (a point emitter, or a plain node).
void writeArchives(bool dropMesh, bool splashEmitter)
{
    // The ASSERT macros below need a function returning void, and a failed one leaves only this
    // helper, not the calling test.
    eRef<eGroup> drop(new eGroup(eString("rainDrop"), nullptr));
    if (dropMesh) {
        auto* ring = new eTriMesh;
        ring->setGeoSet(meshbuild::disc(12, 4.0f));
        ring->setName("ring");
        drop->attachChild(ring, -1);
    } else {
        new eTransform(eString("nothing"), drop);
    }
    ASSERT_TRUE(eArchive::save(*(eFS::getBuildPath() + "rainDrop.ar"), drop, eArchive::kCurrentVersion, false));
    // Held as the base node type because the root is either an emitter or a plain node. The plain
    // one still saves correctly, so the failure it provokes comes when the rain checks the loaded
    // root.
    eRef<eNode> splash;
    if (splashEmitter)
        splash = new ePointEmiter;
    else
        splash = new eNode;
    splash->setName("deszcz_krople");
    ASSERT_TRUE(eArchive::save("particle/deszcz_krople.ar", splash, eArchive::kCurrentVersion, false));
}

// A game with observer and hero over a wide floor, in a current scene
// holding a rain node; sound off, so plays are only written down.
struct RainShower : testing::Test {
    // Declared first, so it is constructed before the game and the scene and destroyed after them.
    DiscFolder disc{"rain"};
    HeroGame game;
    eRef<eScene> scene{new eScene};
    eRef<eObserver> observer{new eObserver};
    eRef<eRain> rain{new eRain};
    eTriMesh* floor = nullptr;

    void SetUp() override
    {
        eSoundDevice::isNoSound = true;
        // Must come before any begin(), which loads both archives. The fatal test overwrites them
        // with incomplete ones.
        writeArchives(true, true);
        scene->setAsCurrent();
        // The floor reaches far beyond the rain's box of 1124 by 1024, so a probe anywhere in the
        // box lands on it as long as observer and hero stay near the origin.
        floor = probescene::floorAt(scene, 0.0f, nullptr, 3000.0f);
        probescene::boxAround(floor);
        scene->attachChild(observer, -1);
        // With the hero at z 0 the midpoint lies at z 100. The box is 550 high, so it spans z -175
        // to 375 and the floor at z 0 is inside it.
        placeAt(observer, P(0, 0, 200));
        game.setObserver(observer);
        game.hero = new eTransform(eString("pim"), scene);
        placeAt(game.hero, P(0, 0, 0));
        scene->attachChild(rain, -1);
        soundCalls.clear();
    }
    void TearDown() override
    {
        game.setObserver(nullptr);
        // Purged so that archives loaded by one test are not served to the next, which writes its
        // own.
        theFactory.purge();
        scene->discard();
    }
    // Hands the same dt to the scene and to update(), so both sources of the step length agree.
    // The time argument stays 0.
    void step(float dt = 1.0f)
    {
        scene->lastStep = dt;
        rain->update(scene, dt, 0.0f, nullptr, false);
    }
};

} // namespace

TEST(RainRecord, ClassesSettingsAndDropQuads)
{
    expectClassRecord({"eRain", 0x323a7f8, "eSnow"});
    expectClassRecord({"eRainSoundCallback", 0x9923456, "eSoundCallback"});

    eRef<eRain> rain(new eRain);
    EXPECT_EQ(rain->flakeCount, 500);
    EXPECT_EQ(rain->groupSize, 200);
    EXPECT_EQ(rain->fallPeriod, 60.0f);
    EXPECT_EQ(rain->fallAcceleration, 0.00072f);
    EXPECT_EQ(rain->volumeSize, 1300.0f);
    EXPECT_EQ(rain->layerOffset, 0.1f);
    EXPECT_TRUE(rain->flags & NODE_NO_VFC);

    // The vertex arrays read below are filled here. 2000 active entries are four times the
    // flakeCount of 500.
    rain->create(true);
    const int n = rain->activeCount;
    ASSERT_EQ(n, 2000);
    // Both ends, the neighbour of the first and the middle are sampled. The w of a position grows
    // with the index from 12 towards 14: entry 0 has 12, entry 1000 has 13, and the last stays
    // just below 14.
    for (int i : {0, 1, n / 2, n - 1}) {
        SCOPED_TRACE(i);
        const ePoint4& c = rain->colors[i];
        EXPECT_EQ(c.x, c.y);
        EXPECT_EQ(c.y, c.z);
        EXPECT_GE(c.x, 0.8f);
        EXPECT_LE(c.x, 1.0f);
        EXPECT_EQ(c.w, 1.0f);
        EXPECT_EQ(rain->rotations[i].z, 0.0f);
        EXPECT_EQ(rain->rotations[i].w, 1.0f);
        EXPECT_FLOAT_EQ(rain->positions[i].w, 12.0f + 2.0f * float(i) / float(n));
    }
    // The drops are not all one grey.
    EXPECT_NE(rain->colors[0].x, rain->colors[1].x);

    // Every group sways by the same fixed offset.
    for (const auto& [t, g] : {std::pair{0.0f, 0}, {37.5f, 3}, {1000.0f, 9}}) {
        // Starts from ones so that a component left untouched would show: z has to be written to
        // 0, not merely skipped.
        ePoint3 o(1, 1, 1);
        rain->ofsFunction(o, t, g);
        EXPECT_EQ(o.x, 16.0f);
        EXPECT_EQ(o.y, 8.0f);
        EXPECT_EQ(o.z, 0.0f);
    }

    // A copy is a plain particle geometry.
    eCloner cloner(eCloner::ShareData);
    eRef<eRefCounter> copy(static_cast<eRefCounter*>(rain->clone(cloner)));
    EXPECT_EQ(copy->getType(), &eParticleGeometry::_TypeInfo);
}

TEST_F(RainShower, BeginBuildsThePoolsOnce)
{
    rain->begin();
    ASSERT_EQ(rain->drops.count, eRain::kDropCount);
    ASSERT_EQ(rain->splashes.count, eRain::kSplashCount);
    // All members start out free. An index moves from the free list to the active one when spawned
    // and back when it expires, so the two counts of a pool add up to its size.
    EXPECT_EQ(rain->freeDrops.count, 61);
    EXPECT_EQ(rain->freeSplashes.count, 11);
    EXPECT_EQ(rain->activeDrops.count, 0);
    // The template is the last member and the first used.
    EXPECT_EQ(rain->freeDrops[60], 60);
    // The free lists work as stacks, with pop() taking the last entry. Impacts therefore come out
    // as 60, 59, 58 and splashes as 10, 9, which is why later tests can name drops[60] and
    // splashes[10] directly.
    EXPECT_EQ(rain->freeSplashes[10], 10);
    eTransform* pattern = rain->drops[60];
    EXPECT_EQ(pattern->getName(), eString("rainDrop"));
    EXPECT_FALSE(pattern->flags & NODE_UPDATABLE);
    ASSERT_EQ(pattern->getNumChildren(), 1);
    EXPECT_TRUE(pattern->getIthChild(0)->instanceOf(&eTriMesh::_TypeInfo));
    // The ring carries no collision box, unlike the floor, which the fixture boxes explicitly.
    EXPECT_EQ(pattern->getIthChild(0)->getALBox(), nullptr);
    // 0 and 59 are the two ends of the range of copies, since 60 is the template. An unused copy
    // has scale 0 and no parent, so it is outside the scene until it is spawned.
    for (int i : {0, 59}) {
        eTransform* copy = rain->drops[i];
        EXPECT_NE(copy, pattern);
        EXPECT_EQ(copy->getLocalSRP().scale, 0.0f);
        EXPECT_EQ(copy->getParent(), nullptr);
        ASSERT_EQ(copy->getNumChildren(), 1);
    }
    eTransform* splash = rain->splashes[10];
    EXPECT_EQ(splash->getName(), eString("rainDropParticles"));
    EXPECT_TRUE(splash->flags & NODE_UPDATABLE);
    ASSERT_EQ(splash->getNumChildren(), 1);
    // The archive holds an ePointEmiter. Checking with instanceOf against the base class accepts
    // any kind of particle emitter.
    EXPECT_TRUE(splash->getIthChild(0)->instanceOf(&eParticleEmiter::_TypeInfo));
    EXPECT_EQ(rain->splashes[3]->getLocalSRP().scale, 0.0f);

    // The broad-phase box: only its extent counts.
    ASSERT_NE(rain->getALBox(), nullptr);
    const ePoint3 size = rain->getALBox()->getMax() - rain->getALBox()->getMin();
    EXPECT_EQ(size.x, 1124.0f);
    EXPECT_EQ(size.y, 1024.0f);
    EXPECT_EQ(size.z, 550.0f);
    EXPECT_EQ(rain->noCollisionFlags, 0x00FF);

    eEnvironment* group = rain->rainGroup;
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->getName(), eString("Rain group"));
    // The group is appended to the scene beside the rain, not below it. Spawned impacts and
    // splashes become its children.
    EXPECT_EQ(scene->getIthChild(scene->getNumChildren() - 1), static_cast<eNode*>(group));
    ASSERT_NE(static_cast<eSndEmiter*>(rain->ambientEmitter), nullptr);
    EXPECT_EQ(rain->ambientEmitter->getName(), eString("&SceneAmbSndEmtr"));
    // begin() already issues one play, yet soundStarted stays false, so the first update still
    // plays the sample itself.
    EXPECT_EQ(rainPlays(), 1);
    EXPECT_FALSE(rain->soundStarted);

    // Later begins do nothing.
    const int children = scene->getNumChildren();
    // Guards against a second call growing the pools, adding another group to the scene or playing
    // the sample twice.
    rain->begin();
    EXPECT_EQ(rain->drops.count, 61);
    EXPECT_EQ(scene->getNumChildren(), children);
    EXPECT_EQ(rainPlays(), 1);
}

TEST_F(RainShower, AnArchiveWithoutItsMeshOrEmitterIsFatal)
{
    const struct {
        bool mesh, emitter;
        const char* message;
    } cases[] = {
        {false, true, "rainDrop.ar: no triangle mesh"},
        {true, false, "particle/deszcz_krople.ar: the root is no particle emitter"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // Without the purge the factory could hand out the archives of the previous case instead
        // of the ones written next.
        theFactory.purge();
        writeArchives(c.mesh, c.emitter);
        // A fresh rain for each case, because begin() loads only once per object. EXPECT_EXIT runs
        // it in a child process, so in this process the object is never begun and can simply be
        // detached.
        eRef<eRain> other(new eRain);
        scene->attachChild(other, -1);
        EXPECT_EXIT(other->begin(), ExitedWithCode(1), c.message);
        scene->detachChild(other);
    }
}

TEST_F(RainShower, WithoutObserverOrHeroNothingHappens)
{
    rain->begin();
    rain->restart(nullptr);
    // One impact is activated by hand with age 3, so that any ageing during the idle steps would
    // change a value that can be compared.
    rain->activeDrops.add(rain->freeDrops.pop());
    const int k = rain->activeDrops[0];
    rain->dropAges[k] = 3.0f;
    soundCalls.clear();
    for (const char* missing : {"observer", "hero"}) {
        SCOPED_TRACE(missing);
        // These references keep observer and hero alive while the game lets go of them, and allow
        // both to be put back before the next round.
        eRef<eObserver> keptObserver = observer;
        eRef<eTransform> keptHero = game.hero;
        if (std::string(missing) == "observer")
            game.setObserver(nullptr);
        else
            game.hero = nullptr;
        // An unchanged seed shows that no random number was drawn, so the update stopped before
        // choosing a probe position.
        const uint32_t seed = eRnd::randomSeed;
        step();
        EXPECT_EQ(eRnd::randomSeed, seed);
        EXPECT_EQ(rainPlays(), 0);
        EXPECT_FALSE(rain->soundStarted);
        EXPECT_EQ(rain->activeDrops.count, 1);
        EXPECT_EQ(rain->dropAges[k], 3.0f);
        game.setObserver(keptObserver);
        game.hero = keptHero;
    }
    // Before begin there are no pools: nothing either.
    eRef<eRain> unbegun(new eRain);
    // Observer and hero are both back in place here, so only the absent pools can stop this
    // update.
    scene->attachChild(unbegun, -1);
    unbegun->update(scene, 1.0f, 0.0f, nullptr, false);
    EXPECT_EQ(rainPlays(), 0);
}

TEST_F(RainShower, AStepSpawnsOneImpactAndSplashOnTheGround)
{
    rain->begin();
    rain->restart(nullptr);
    // Drops the play issued by begin(), leaving only what the update does.
    soundCalls.clear();
    step(2.0f);
    EXPECT_EQ(rainPlays(), 1);
    EXPECT_TRUE(rain->soundStarted);
    // The box is centred between observer (z 200) and hero (z 0).
    const ePoint3 mid = (rain->getALBox()->getMin() + rain->getALBox()->getMax()) * 0.5f;
    EXPECT_EQ(mid.x, 0.0f);
    EXPECT_EQ(mid.z, 100.0f);

    ASSERT_EQ(rain->activeDrops.count, 1);
    EXPECT_EQ(rain->activeDrops[0], 60);
    eTransform* drop = rain->drops[60];
    EXPECT_EQ(drop->getParent(), static_cast<eGroup*>(static_cast<eEnvironment*>(rain->rainGroup)));
    // The ground is at z 0, so an impact is placed 10 units above the point that was hit.
    EXPECT_EQ(drop->getLocalSRP().position.z, 10.0f);
    // 562 is half the box's width of 1124, measured from the midpoint at x 0.
    EXPECT_LE(std::fabs(drop->getLocalSRP().position.x), 562.0f);
    // Aged in the same step: 2 units old.
    EXPECT_EQ(rain->dropAges[60], 2.0f);
    // Scale grows and alpha falls by age / 15. At age 2 that is 0.25 + 0.133 = 0.383 for the scale
    // and 1 - 0.133 = 0.867 for alpha, at full visibility.
    EXPECT_FLOAT_EQ(drop->getLocalSRP().scale, 0.25f + 2.0f / 15.0f);
    EXPECT_FLOAT_EQ(drop->alpha, 1.0f - 2.0f / 15.0f);

    ASSERT_EQ(rain->activeSplashes.count, 1);
    eTransform* splash = rain->splashes[10];
    EXPECT_EQ(splash->getParent(), drop->getParent());
    EXPECT_EQ(splash->getLocalSRP().position.x, drop->getLocalSRP().position.x);
    EXPECT_GE(splash->getLocalSRP().scale, 0.8f);
    EXPECT_LE(splash->getLocalSRP().scale, 1.1f);
    // A splash taken from the pool must have its emitter running, or it would sit in the scene
    // without emitting.
    EXPECT_FALSE(static_cast<eParticleEmiter*>(splash->getIthChild(0))->isPaused());

    // One more step: the next members, the sound not played again.
    step();
    EXPECT_EQ(rain->activeDrops[1], 59);
    EXPECT_EQ(rain->activeSplashes[1], 9);
    EXPECT_EQ(rainPlays(), 1);
}

TEST_F(RainShower, SpawningNeedsVisibilityAFreeImpactAndGround)
{
    rain->begin();
    rain->restart(nullptr);
    // Visibility of 0.95 already stops spawning. The two pools are not symmetrical: without a free
    // impact there is no splash either, although 11 are free, while without a free splash the
    // impact still appears.
    const struct {
        const char* name;
        float visibility;
        int busyDrops, busySplashes;
        bool overGround;
        int newDrops, newSplashes;
    } cases[] = {
        {"shown", 1.0f, 0, 0, true, 1, 1},
        {"fading", 0.95f, 0, 0, true, 0, 0},
        {"hidden", 0.0f, 0, 0, true, 0, 0},
        {"impacts all busy", 1.0f, 61, 0, true, 0, 0},
        {"splashes all busy", 1.0f, 0, 11, true, 1, 0},
        {"nothing under the probe", 1.0f, 0, 0, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        eRef<eRain> r(new eRain);
        scene->attachChild(r, -1);
        r->begin();
        r->visibility = c.visibility;
        for (int i = 0; i < c.busyDrops; ++i)
            r->activeDrops.add(r->freeDrops.pop());
        for (int i = 0; i < c.busySplashes; ++i)
            r->activeSplashes.add(r->freeSplashes.pop());
        // Observer and hero move together, so the midpoint moves by the full 20000 and the probe
        // falls far outside the floor.
        const ePoint3 away = c.overGround ? P(0, 0, 0) : P(20000, 0, 0);
        placeAt(observer, away + P(0, 0, 200));
        placeAt(game.hero, away);
        scene->lastStep = 0.5f;
        r->update(scene, 0.5f, 0.0f, nullptr, false);
        EXPECT_EQ(r->activeDrops.count - c.busyDrops, c.newDrops);
        EXPECT_EQ(r->activeSplashes.count - c.busySplashes, c.newSplashes);
        scene->detachChild(r);
    }
}

TEST_F(RainShower, ImpactsInFlightFadeWithTheVisibility)
{
    rain->begin();
    rain->restart(nullptr);
    step();
    // Anything below full visibility stops new impacts, so the second step only ages the first one
    // to 2. Its alpha is then 0.5 * 0.867 = 0.433.
    rain->visibility = 0.5f;
    step();
    ASSERT_EQ(rain->activeDrops.count, 1);
    EXPECT_FLOAT_EQ(rain->drops[60]->alpha, 0.5f * (1.0f - 2.0f / 15.0f));
    EXPECT_EQ(rain->soundCallback->targetVolume, 0.5f);
}

TEST_F(RainShower, TwoImpactsExpiringInOneStepBothReturn)
{
    rain->begin();
    rain->restart(nullptr);
    rain->visibility = 0.0f; // nothing new
    // The pops give 60 the age 10 and 59 and 58 the age 15.5. After a step of 1 the first is 11
    // and lives on, while the others reach 16.5. They are neighbours in the active list, so a loop
    // that skips an entry after a removal would miss one.
    for (float a : {10.0f, 15.5f, 15.5f}) {
        const int k = rain->freeDrops.pop();
        rain->activeDrops.add(k);
        rain->dropAges[k] = a;
    }
    const int survivor = rain->activeDrops[0];
    step();
    ASSERT_EQ(rain->activeDrops.count, 1);
    EXPECT_EQ(rain->activeDrops[0], survivor);
    // 58 were left free after three pops, and the two that expired make 60.
    EXPECT_EQ(rain->freeDrops.count, 60);
    EXPECT_EQ(rain->drops[59]->getLocalSRP().scale, 0.0f);
    EXPECT_EQ(rain->drops[58]->getLocalSRP().scale, 0.0f);
    EXPECT_FLOAT_EQ(rain->drops[survivor]->getLocalSRP().scale, 0.25f + 11.0f / 15.0f);

    // Splashes go back after 15.
    for (float a : {14.5f, 14.5f}) {
        // Both splashes go from 14.5 to 15.5 in the step, again as neighbours in their active
        // list.
        const int m = rain->freeSplashes.pop();
        rain->activeSplashes.add(m);
        rain->splashAges[m] = a;
    }
    step();
    EXPECT_EQ(rain->activeSplashes.count, 0);
    EXPECT_EQ(rain->freeSplashes.count, 11);
}

TEST_F(RainShower, DownwardGroundGivesAnUprightImpact)
{
    // The floor's triangles turned over: their normal points down.
    floor->detach();
    // The order of the corners decides the normal. For the first triangle the edges (6000, 6000)
    // and (6000, 0) have a cross product of -36000000 in z, which points down.
    eTriMesh* under = probescene::mesh(
        scene, tracescene::geoSet({P(-3000, -3000, 0), P(3000, 3000, 0), P(3000, -3000, 0), P(-3000, -3000, 0),
                                   P(-3000, 3000, 0), P(3000, 3000, 0)}));
    probescene::boxAround(under);
    rain->begin();
    rain->restart(nullptr);
    step();
    ASSERT_EQ(rain->activeDrops.count, 1);
    const eQuat& q = rain->drops[60]->getLocalSRP().rotation;
    // Turning up onto a downward normal would be a half turn with w 0. A w of 1 means no rotation
    // at all, so the ring lies flat and faces up.
    EXPECT_NEAR(q.w, 1.0f, 1e-6f);
    EXPECT_NEAR(q.x, 0.0f, 1e-6f);
    EXPECT_NEAR(q.y, 0.0f, 1e-6f);
}

TEST_F(RainShower, RestartStopsTheSoundUntilTheNextUpdate)
{
    rain->begin();
    rain->restart(nullptr);
    soundCalls.clear();
    step();
    EXPECT_EQ(rainPlays(), 1);
    const int inFlight = rain->activeDrops.count;
    // Cleared by hand so that the check below proves restart() sets it again. Impacts already in
    // flight are kept by restart().
    rain->flags &= ~NODE_UPDATABLE;
    rain->restart(nullptr);
    EXPECT_FALSE(rain->soundStarted);
    EXPECT_TRUE(rain->flags & NODE_UPDATABLE);
    EXPECT_EQ(rain->activeDrops.count, inFlight);
    step();
    EXPECT_EQ(rainPlays(), 2);
}

// 0.9/0.1 smoothing towards the target with a flutter of period 180 on the
// global volume; untouched once the volume equals the target.
TEST(RainSoundCallback, EasesTowardsTheTargetWithAFlutter)
{
    eSound sound;
    eRef<eRainSoundCallback> cb(new eRainSoundCallback);
    EXPECT_EQ(cb->targetVolume, 1.0f);
    EXPECT_EQ(cb->volume, 0.0f);
    // Volume becomes 0.9 * volume + 0.1 * target: 0.1 towards 1 gives 0.19. The flutter factor is
    // 0.79 + 0.2 * sin(2 pi * time / 180), so times 45, 0 and 135 give 0.99, 0.79 and 0.59.
    const struct {
        float volume, target, time;
        float expectVolume, expectGlobal;
    } steps[] = {
        {0.0f, 1.0f, 45.0f, 0.1f, 0.1f * 0.99f},
        {0.1f, 1.0f, 0.0f, 0.19f, 0.19f * 0.79f},
        {0.5f, 0.0f, 135.0f, 0.45f, 0.45f * 0.59f},
        {0.7f, 0.7f, 45.0f, 0.7f, -1.0f},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.volume);
        cb->volume = s.volume;
        cb->targetVolume = s.target;
        // -1 lies outside anything the callback computes, so finding it afterwards in the last
        // case shows that the global volume was not written. The callback returns true there as
        // well.
        sound.setGlobalVolume(-1.0f);
        EXPECT_TRUE(cb->update(&sound, nullptr, 1.0f, s.time));
        EXPECT_FLOAT_EQ(cb->volume, s.expectVolume);
        EXPECT_NEAR(sound.getGlobalVolume(), s.expectGlobal, 1e-6f);
    }
}
