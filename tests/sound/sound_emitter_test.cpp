// Sound emitters: the omni rule (twice the distance between the radii, pan
// from the camera's side, less when near), the box rule (inner and outer
// faces, boxes less than a unit apart, a turned box), mono; the three plays
// (null for one-shots), the looping-key rule and the random key's two draws
// from the shared generator; the update dropping ended sounds; the post-tick
// refresh of sounds whose emitter was not updated, over sounds a callback
// ends meanwhile; the listener's warning per extra listener; the records.
#include "soundScene.h"

#include "core/Application.h"
#include "core/Archive.h"
#include "core/random.h"
#include "render/Observer.h"
#include "scene/Animate.h"
#include "scene/sceneTestUtil.h"
#include "sound/SoundCtrl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// Placement at p with scale 1, unturned unless a rotation is given.
eSRP at(const ePoint3& p, const eQuat& q = eQuat(0, 0, 0, 1))
{
    return eSRP(q, p, 1.0f);
}

// A quarter turn about +z: takes +x to -y.
const eQuat kQuarterZ(ePoint3(0, 0, 1), 16384, true);

// Calls the emitters' rules directly, without starting the sound device. They read three globals,
// the observer, the listener's placement and the mono switch, so these are set before each test.
class SoundEmitterRules : public testing::Test {
protected:
    eApplication app;
    bool oldMono = forceMonoOutput;

    void SetUp() override
    {
        app.createObserver();
        // The camera stands 300 behind the listener, so a rule that measured from the camera
        // instead would give other results: an emitter 25 ahead of the listener is 325 from the
        // camera and would be silent.
        app.getObserver()->setWorld(at(ePoint3(0, -300, 0)));
        eSoundDevice::lstnrWorldSRP = at(ePoint3(0, 0, 0));
        forceMonoOutput = false;
    }
    void TearDown() override
    {
        forceMonoOutput = oldMono;
        eSoundDevice::isNoSound = true;
    }
};

TEST_F(SoundEmitterRules, OmniFadesBetweenTheRadiiAtTwiceTheDistance)
{
    static const struct {
        float distance;
        bool audible;
        float volume;
    } kCases[] = {{25, true, 1.0f}, {50, true, 1.0f}, {100, true, 0.5f}, {150, true, 0.0f}, {151, false, 0.0f}};
    // Doubled distances against radii 100 and 300: 50 counts as 100 and is still full, 100 counts
    // as 200 and gives (300 - 200) / 200 = 0.5, and 150 counts as 300, which is volume 0 but still
    // audible. At 151 the 302 lies outside.
    eRef<eSndEmiterOmni> omni = new eSndEmiterOmni(100, 300);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.distance);
        omni->setWorld(at(ePoint3(0, c.distance, 0)));
        eSoundParams p;
        EXPECT_EQ(omni->calcParams(&p, 1.0f), c.audible);
        EXPECT_EQ(p.volume, c.volume);
        EXPECT_EQ(p.third, 1.0f);
    }
}

TEST_F(SoundEmitterRules, OmniPansToTheCamerasSideLessWhenNear)
{
    // The direction runs from the listener to the emitter, and the camera gives only the side
    // axis; an emitter on its negative x side pans positive. Below a doubled distance of 512 the
    // pan is scaled down: 400 / 512 = 0.78125. At 300 to the side, 600 is past that limit and the
    // pan is whole. The quarter turn lays the camera's x along -y, so an emitter ahead is now at
    // its side.
    static const struct {
        const char* what;
        ePoint3 emitter;
        eQuat camera;
        bool mono;
        float pan;
    } kCases[] = {
        {"200 to the side: D 400 < 512", {-200, 0, 0}, {0, 0, 0, 1}, false, 0.78125f},
        {"the other side", {200, 0, 0}, {0, 0, 0, 1}, false, -0.78125f},
        {"far enough: the whole side", {-300, 0, 0}, {0, 0, 0, 1}, false, 1.0f},
        {"ahead: centred", {0, 200, 0}, {0, 0, 0, 1}, false, 0.0f},
        {"the camera turned a quarter", {0, 200, 0}, kQuarterZ, false, 0.78125f},
        {"mono", {-200, 0, 0}, {0, 0, 0, 1}, true, 0.0f},
    };
    // The outer radius of 1000 keeps all the cases audible, the farthest having a doubled distance
    // of 600.
    eRef<eSndEmiterOmni> omni = new eSndEmiterOmni(0, 1000);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        forceMonoOutput = c.mono;
        app.getObserver()->setWorld(at(ePoint3(0, -300, 0), c.camera));
        omni->setWorld(at(c.emitter));
        eSoundParams p;
        ASSERT_TRUE(omni->calcParams(&p, 1.0f));
        EXPECT_FLOAT_EQ(p.pan, c.pan);
    }
}

TEST_F(SoundEmitterRules, BoxIsFullInsideAndFadesToTheOuterFace)
{
    // With dIn the distance to the inner box and dOut the distance to the outer face, the volume
    // is 1 - dIn / (dIn + dOut) and the pan grows with dIn / (dIn + dOut) towards the side. At x =
    // 15 both distances are 5, giving 0.5. At 10.25 between boxes half a unit apart they are equal
    // too, yet the volume is 0: so close together, the listener counts as being at the outer face.
    static const struct {
        const char* what;
        ePoint3 inner, outer;
        eQuat turn;
        ePoint3 listener;
        bool audible;
        float volume, pan;
    } kCases[] = {
        {"on an inner face", {10, 10, 10}, {20, 20, 20}, {0, 0, 0, 1}, {10, 0, 0}, true, 1.0f, 0.0f},
        {"halfway", {10, 10, 10}, {20, 20, 20}, {0, 0, 0, 1}, {15, 0, 0}, true, 0.5f, 0.5f},
        {"on an outer face", {10, 10, 10}, {20, 20, 20}, {0, 0, 0, 1}, {20, 0, 0}, true, 0.0f, 1.0f},
        {"beyond it", {10, 10, 10}, {20, 20, 20}, {0, 0, 0, 1}, {20.5f, 0, 0}, false, 0.0f, 0.0f},
        {"a corner's distance", {10, 10, 10}, {20, 20, 20}, {0, 0, 0, 1}, {13, 14, 0}, true, 0.0f, 0.0f},
        {"less than a unit apart", {10, 10, 10}, {10.5f, 10.5f, 10.5f}, {0, 0, 0, 1}, {10.25f, 0, 0}, true, 0.0f,
         1.0f},
        {"a turned box", {10, 1, 1}, {20, 10, 10}, kQuarterZ, {0, -15, 0}, true, 0.5f, 0.0f},
        {"a turned box's narrow side", {10, 1, 1}, {20, 10, 10}, kQuarterZ, {15, 0, 0}, false, 0.0f, 0.0f},
    };
    eRef<eSndEmiterBox> box = new eSndEmiterBox;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        box->innerHalf = c.inner;
        box->outerHalf = c.outer;
        // The quarter turn lays the box's long x side along y. The listener at y = -15 is then 5
        // past the inner face and 5 short of the outer one, while x = 15 lies beyond the outer
        // half size of 10, although an unturned box would hold it.
        box->setWorld(at(ePoint3(0, 0, 0), c.turn));
        eSoundDevice::lstnrWorldSRP = at(c.listener);
        eSoundParams p;
        EXPECT_EQ(box->calcParams(&p, 1.0f), c.audible);
        // Compared with the fraction itself; the zeros in this row of the table are not expected
        // values, and the pan is not checked.
        if (std::string(c.what) == "a corner's distance") {
            // dIn = 5 (3, 4 beyond the faces), dOut = 6: 1 - 5/11.
            EXPECT_FLOAT_EQ(p.volume, 1.0f - 5.0f / 11.0f);
            continue;
        }
        EXPECT_FLOAT_EQ(p.volume, c.volume);
        if (c.audible) {
            EXPECT_FLOAT_EQ(p.pan, c.pan);
        }
    }
    // Mono: no pan.
    forceMonoOutput = true;
    box->innerHalf = ePoint3(10, 10, 10);
    box->outerHalf = ePoint3(20, 20, 20);
    box->setWorld(at(ePoint3(0, 0, 0)));
    eSoundDevice::lstnrWorldSRP = at(ePoint3(15, 0, 0));
    eSoundParams p;
    EXPECT_TRUE(box->calcParams(&p, 1.0f));
    EXPECT_EQ(p.pan, 0.0f);
}

TEST(SoundEmitterBoxes, DistancesOutsideAndInside)
{
    // The second point holds whole edge lengths, not halves: 4, 6 and 8 put the faces 2, 3 and 4
    // from the centre. So the centre is 2 from the nearest face, and (6, 9, 3) lies 5 - 2 = 3 and
    // 7 - 3 = 4 outside, which makes 5.
    eOBox3 box{ePoint3(1, 2, 3), ePoint3(4, 6, 8), eQuat(0, 0, 0, 1)};
    // Inside, the member function answers 0, while the free function below gives the distance to
    // the nearest face.
    EXPECT_EQ(box.pointDist(ePoint3(1, 2, 3)), 0.0f);
    EXPECT_EQ(eObox3_pointDist(ePoint3(1, 2, 3), box), 2.0f) << "the nearest face, inside";
    EXPECT_EQ(eObox3_pointDist(ePoint3(2.5f, 2, 3), box), 0.5f);
    EXPECT_EQ(box.pointDist(ePoint3(6, 2, 3)), 3.0f);
    EXPECT_EQ(eObox3_pointDist(ePoint3(6, 2, 3), box), 3.0f) << "the same outside";
    EXPECT_EQ(box.pointDist(ePoint3(6, 9, 3)), 5.0f);
}

// The scene is declared first and so destroyed last, after the emitter and the sounds it holds.
// The generator's seed is saved before a test can set it and put back afterwards, since other code
// draws from the same one.
class SoundEmitter : public testing::Test {
protected:
    SoundScene scene{"emitters"};
    eRef<TestEmitter> emitter{new TestEmitter};
    uint32_t oldSeed = eRnd::randomSeed;
    void TearDown() override { eRnd::randomSeed = oldSeed; }

    // Counts the plays alone, because looking up a sample also adds an entry to the log.
    int plays() const
    {
        return int(std::count_if(soundCalls.begin(), soundCalls.end(),
                                 [](const eSoundCall& c) { return c.kind == eSoundCall::PLAY; }));
    }
};

TEST_F(SoundEmitter, PlaysAnswerLoopsAndKeepOneShots)
{
    eRef<CountingCallback> shaper(new CountingCallback);
    // Null does not mean that nothing was started: the emitter keeps the one-shot in its list, as
    // the count of 3 below shows, but gives the caller no pointer to a sound that may end by
    // itself.
    EXPECT_EQ(emitter->play(scene.shot(), shaper), nullptr);
    EXPECT_EQ(emitter->play(scene.shot(), 0.5f, 1.0f, 0.0f), nullptr);
    eSound* loop = emitter->play(scene.loop(), 0.5f, 1.25f, -0.5f);
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(loop->getGlobalVolume(), 0.5f);
    EXPECT_EQ(loop->getGlobalPitch(), 1.25f);
    EXPECT_EQ(loop->getGlobalPan(), -0.5f);
    ASSERT_EQ(emitter->getSounds().size(), 3u);
    EXPECT_EQ(emitter->calls, 3) << "each play's immediate update";
    EXPECT_EQ(emitter->lastStep, 1.0f);
    EXPECT_EQ(plays(), 3);
    for (const eRef<eSound>& s : emitter->getSounds())
        EXPECT_FALSE(s->getVoice()->isActive()) << "no voice before the frame";

    // Out of hearing: the one-shots are dropped, the loop waits, in order.
    emitter->audible = false;
    emitter->update(nullptr, 1.0f, 1.0f, nullptr, false);
    ASSERT_EQ(emitter->getSounds().size(), 1u);
    EXPECT_EQ(emitter->getSounds()[0].operator eSound*(), loop);
    emitter->audible = true;
    // The loop was kept while silent, so being audible again is enough for this update to give it
    // a voice, without another play.
    emitter->update(nullptr, 1.0f, 2.0f, nullptr, false);
    EXPECT_TRUE(loop->getVoice()->isActive());

    // A weak reference, because the restart deletes the sound and leaves the plain pointer
    // dangling.
    eWeakRef<eSound> gone = loop;
    emitter->restart(nullptr);
    EXPECT_TRUE(emitter->getSounds().empty());
    EXPECT_EQ(gone.get(), nullptr) << "a restart deletes every sound";
}

TEST_F(SoundEmitter, ALoopingKeyPlaysOnceAndAnotherKeyOfItSwitchesItOff)
{
    eSoundKey first, again, other, shot;
    first.name = again.name = other.name = "loop.wav";
    first.time = again.time = 5;
    other.time = 15;
    shot.name = "shot.wav";
    eSound* loop = emitter->play(scene.loop(), &first);
    ASSERT_EQ(emitter->getSounds().size(), 1u);
    EXPECT_EQ(loop, emitter->getSounds().back().operator eSound*());
    EXPECT_EQ(emitter->play(scene.loop(), &again), nullptr) << "the same time: the loop plays on";
    EXPECT_EQ(emitter->getSounds().size(), 1u);
    EXPECT_EQ(emitter->play(scene.shot(), &shot), nullptr);
    EXPECT_EQ(emitter->play(scene.shot(), &shot), nullptr);
    EXPECT_EQ(emitter->getSounds().size(), 3u) << "one-shots start every time";
    // The same name at time 15 instead of 5 ends the running loop and starts nothing in its place,
    // hence the null. The two one-shots stay.
    EXPECT_EQ(emitter->play(scene.loop(), &other), nullptr);
    ASSERT_EQ(emitter->getSounds().size(), 2u) << "another time switches the loop off";
    for (const eRef<eSound>& s : emitter->getSounds())
        EXPECT_FALSE(s->isLooped());
    eSoundKey capital = first;
    capital.name = "LOOP.wav";
    // With the loop switched off, the first key starts it again. The capital key has the same time
    // and sample, so if names were compared ignoring case it would be refused like the repeated
    // key above.
    ASSERT_NE(emitter->play(scene.loop(), &first), nullptr);
    EXPECT_NE(emitter->play(scene.loop(), &capital), nullptr) << "names compare exactly";
}

TEST_F(SoundEmitter, RandomKeysDrawTwiceFromTheSharedGenerator)
{
    // A fixed seed gives fixed draws, volume first and then pitch. The step 18 * 214013 + 2531011
    // = 6383245 is 0.001486 of the 32-bit range, and 0.8 * (0.5 + 0.5 * 0.001486) = 0.400594. The
    // next draw is 0.069929, and 0.8 + 0.4 * 0.069929 = 0.827972.
    eRnd::randomSeed = 18;
    eSoundKey key;
    key.name = "shot.wav";
    key.volume = 0.8f;
    key.random = true;
    static const struct {
        float volume, pitch;
    } kPlays[] = {{0.400594473f, 0.827971637f}, {0.692245126f, 1.05854964f}};
    for (const auto& c : kPlays) {
        emitter->play(scene.shot(), &key);
        const eSound* s = emitter->getSounds().back();
        EXPECT_EQ(s->getGlobalVolume(), c.volume);
        EXPECT_EQ(s->getGlobalPitch(), c.pitch);
    }
    key.random = false;
    // The seed moves with each draw, so an unchanged seed proves that none was made.
    const uint32_t before = eRnd::randomSeed;
    emitter->play(scene.shot(), &key);
    EXPECT_EQ(eRnd::randomSeed, before) << "a plain key draws nothing";
    EXPECT_EQ(emitter->getSounds().back()->getGlobalVolume(), 0.8f);
    EXPECT_EQ(emitter->getSounds().back()->getGlobalPitch(), 1.0f);
}

TEST_F(SoundEmitter, KeysPlayOnlyWhileTheAnimationRuns)
{
    eAnimate anim;
    anim.addTrack(new eTrack("walk", 0, 30, LOOP_REPEAT));
    eRef<eSoundCtrl> ctrl = new eSoundCtrl;
    ctrl->end = 30;
    ctrl->keys.create(1, 1);
    ctrl->keys.data[0].time = 3;
    ctrl->keys.data[0].name = "shot.wav";
    emitter->getSoundKeys().ctrls.add(ctrl);
    anim.play(0, 0, 0);
    // Moves the animation from frame 0 to 4, across the key at 3.
    anim.update(4, 0, nullptr);
    const eSRP world = at(ePoint3(0, 0, 0));
    anim.pause();
    emitter->update(&anim, 1, 1, &world, false);
    EXPECT_EQ(plays(), 0) << "a paused animation emits nothing";
    anim.resume();
    // The animation has not moved since the paused update, and still the key plays: the pause held
    // the crossing back and did not use it up.
    emitter->update(&anim, 1, 1, &world, false);
    EXPECT_EQ(plays(), 1);
    anim.update(4, 0, nullptr);
    emitter->update(&anim, 1, 1, &world, false);
    EXPECT_EQ(plays(), 1) << "frames 4 to 8 cross no key";
}

TEST_F(SoundEmitter, TheRefreshUpdatesSoundsTheirEmitterLeftOut)
{
    eRef<CountingCallback> shaper(new CountingCallback);
    eSound* loop = emitter->play(scene.loop(), shaper);
    ASSERT_NE(loop, nullptr);
    emitter->update(nullptr, 0.5f, 1.0f, nullptr, false);
    ASSERT_TRUE(loop->getVoice()->isActive());
    EXPECT_EQ(shaper->updates, 1);

    // The emitter updated: the refresh finds nothing still dirty.
    setDirtFlagForSounds();
    emitter->update(nullptr, 0.5f, 2.0f, nullptr, false);
    updateSoundsFromPausedEmiters(0.5f, 2.0f);
    EXPECT_EQ(shaper->updates, 2);
    // Not updated (a paused actor): the refresh updates it once, with the
    // scene's step and time, following the listener.
    setDirtFlagForSounds();
    // Changed after the emitter's own update, so that finding 0.5 in the sound's parameters shows
    // that the refresh asked the emitter's rule again.
    emitter->pan = 0.5f;
    updateSoundsFromPausedEmiters(0.25f, 3.0f);
    EXPECT_EQ(shaper->updates, 3);
    EXPECT_EQ(shaper->lastStep, 0.25f);
    EXPECT_EQ(shaper->lastTime, 3.0f);
    EXPECT_EQ(loop->getParams().pan, 0.5f);
    EXPECT_FALSE(loop->getVoice()->isDirty());
    updateSoundsFromPausedEmiters(0.25f, 4.0f);
    EXPECT_EQ(shaper->updates, 3) << "no frame's mark, nothing to do";
}

// Restarts another emitter from inside its update: that emitter's sounds go.
class RestartingCallback : public eSoundCallback {
public:
    // A weak reference, so that the callback does not keep the other emitter alive.
    eWeakRef<eSndEmiter> victim;
    bool update(eSound*, eAnimate*, float, float) override
    {
        if (eSndEmiter* e = victim)
            e->restart(nullptr);
        return true;
    }
};

TEST_F(SoundEmitter, TheRefreshSkipsASoundEndedByAnEarlierOne)
{
    eRef<TestEmitter> other = new TestEmitter;
    eRef<RestartingCallback> restarter(new RestartingCallback);
    eRef<CountingCallback> counter(new CountingCallback);
    ASSERT_NE(emitter->play(scene.loop(), restarter), nullptr);
    eWeakRef<eSound> victim = other->play(createSmpl("loop2.wav", false, false), counter);
    // The order of these two updates sets the order of the played sounds, and the restarting sound
    // must come first for its callback to end one that the refresh has yet to reach.
    emitter->update(nullptr, 0.5f, 1.0f, nullptr, false);
    other->update(nullptr, 0.5f, 1.0f, nullptr, false);
    // Set after the ordinary updates, which run the callback too and would already have deleted
    // the victim there.
    restarter->victim = other.operator TestEmitter*();
    ASSERT_EQ(eVirtualSound::playedSounds.count, 2);
    ASSERT_EQ(eVirtualSound::playedSounds.data[1]->getOwner(), victim.get());
    const int before = counter->updates;
    setDirtFlagForSounds();
    updateSoundsFromPausedEmiters(0.5f, 2.0f);
    EXPECT_EQ(victim.get(), nullptr) << "deleted by the first sound's callback";
    EXPECT_EQ(counter->updates, before) << "and not touched after";
    EXPECT_TRUE(other->getSounds().empty());
}

TEST_F(SoundEmitter, GamePauseHoldsEverySound)
{
    eSound* loop = emitter->play(scene.loop(), 1.0f, 1.0f, 0.0f);
    // A voice is given out in this update and not by the play, and reading the ratio needs one.
    emitter->update(nullptr, 1.0f, 1.0f, nullptr, false);
    emitter->gamePause();
    EXPECT_TRUE(loop->isPaused());
    EXPECT_EQ(voiceRatio(loop), 0u);
    emitter->gameResume();
    EXPECT_FALSE(loop->isPaused());
    // The ratio is 16.16 fixed point, so 0x8000 is 0.5: a 16 kHz sample on the 32 kHz output.
    // While paused it is 0, so the voice stands still without being given up.
    EXPECT_EQ(voiceRatio(loop), 0x8000u);
}

TEST(SoundEmitterListener, EachExtraListenerPrintsOneLine)
{
    const std::string line = " Warning ! More than one listener attached !\n";
    // The key arena's start-up lines come first, not between the listeners.
    ensureArena();
    testing::internal::CaptureStdout();
    eRef<eListener> first = new eListener;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    testing::internal::CaptureStdout();
    eRef<eListener> second = new eListener;
    eRef<eListener> third = new eListener;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), line + line);
    // Both extras go before the archive is loaded, so the single line expected there belongs to
    // the loaded listener beside the first one.
    second = nullptr;
    third = nullptr;
    // One from an archive counts as well.
    const fixture::Bytes bytes = archiveBytes(first);
    testing::internal::CaptureStdout();
    eRef<eListener> loaded = loadRoot<eListener>(bytes);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), line);
    loaded = nullptr;
    first = nullptr;
    testing::internal::CaptureStdout();
    // After the others are gone a new listener is silent again, so the count must fall when a
    // listener is destroyed.
    eRef<eListener> alone = new eListener;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(SoundEmitterListener, UpdatePublishesTheParentsPlacement)
{
    eRef<eListener> listener = new eListener;
    const eSRP parent = at(ePoint3(1, 2, 3), kQuarterZ);
    // The listener's own placement is left at its default, so its place in the world is the
    // parent's, turn included.
    listener->update(nullptr, 1, 1, &parent, true);
    EXPECT_EQ(eSoundDevice::lstnrWorldSRP, parent);
}

TEST(SoundEmitterRecords, EachVariantRoundTrips)
{
    eRef<eSoundCtrl> ctrl = new eSoundCtrl;
    ctrl->after = OORT_LOOP;
    ctrl->end = 10;
    eRef<eSndEmiterAmb> amb = new eSndEmiterAmb;
    // An empty reference goes in ahead of the real one: it must come back as null in the same
    // place and not be dropped, or the second entry would move up.
    amb->getSoundKeys().ctrls.add(eRef<eSoundCtrl>());
    amb->getSoundKeys().ctrls.add(ctrl);
    eRef<eSndEmiterAmb> ambBack = loadRoot<eSndEmiterAmb>(archiveBytes(amb));
    ASSERT_EQ(ambBack->getSoundKeys().count(), 2);
    EXPECT_EQ(ambBack->getSoundKeys().ctrls.data[0].operator eSoundCtrl*(), nullptr);
    EXPECT_EQ(ambBack->getSoundKeys().ctrls.data[1]->after, OORT_LOOP);

    eRef<eSndEmiterOmni> omni = new eSndEmiterOmni(200, 800);
    eRef<eSndEmiterOmni> omniBack = loadRoot<eSndEmiterOmni>(archiveBytes(omni));
    EXPECT_EQ(omniBack->minRadius, 200.0f);
    EXPECT_EQ(omniBack->maxRadius, 800.0f);

    eRef<eSndEmiterDir> dir = new eSndEmiterDir;
    dir->minRadius = 3;
    dir->maxRadius = 4;
    // The four values differ from one another, so two fields swapped between writing and reading
    // would show.
    dir->dirA = 5;
    dir->dirB = 6;
    eRef<eSndEmiterDir> dirBack = loadRoot<eSndEmiterDir>(archiveBytes(dir));
    EXPECT_EQ(dirBack->maxRadius, 4.0f);
    EXPECT_EQ(dirBack->dirA, 5.0f);
    EXPECT_EQ(dirBack->dirB, 6.0f);

    eRef<eSndEmiterBox> box = new eSndEmiterBox;
    box->innerHalf = ePoint3(1, 2, 3);
    box->outerHalf = ePoint3(4, 5, 6);
    eRef<eSndEmiterBox> boxBack = loadRoot<eSndEmiterBox>(archiveBytes(box));
    EXPECT_EQ(boxBack->innerHalf.z, 3.0f);
    EXPECT_EQ(boxBack->outerHalf.x, 4.0f);
}

TEST(SoundEmitterRecordsDeathTest, ANonzeroWordAfterTheKeysIsFatal)
{
    eRef<eSndEmiterAmb> amb = new eSndEmiterAmb;
    // A valid record is written first and then a single byte is changed, so that nothing else in
    // it can cause the failure.
    fixture::Bytes bytes = archiveBytes(amb);
    // The word closes the record, the last in the file.
    bytes[bytes.size() - 4] = 1;
    EXPECT_EXIT(loadRoot<eSndEmiterAmb>(bytes), testing::ExitedWithCode(1),
                "eSndEmiterAmb: ar.version\\(\\) no longer supported. THIS SHOULD NEVER HAPPEN.");
}

} // namespace
