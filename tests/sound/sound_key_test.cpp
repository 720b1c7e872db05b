// Sound keys: the keys a frame crosses, [previous, now) on the time line the
// out-of-range types expand (nothing, a loop, a ping-pong; other types as a
// loop); a range not positive is silent where keys repeat; a walk starting in
// a reversed ping-pong cycle; a jump across more than 1,000 cycles stops with
// a warning; the head state's track picks the controller; a lone looping key
// becomes a 30-unit loop; the dump line; the records of versions < 91, 91 and
// 96.
#include "soundScene.h"

#include "core/Archive.h"
#include "scene/Animate.h"
#include "scene/sceneTestUtil.h"
#include "sound/SoundCtrl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <vector>

namespace {

// Builds a controller for the tests below. The types before and after are plain ints so that a
// case can pass values with no named constant, such as 1 or 7. Each key's volume equals its time,
// which lets played() read a key's time back from the recorded call; a test that needs another
// volume overwrites it afterwards.
eRef<eSoundCtrl> makeCtrl(std::vector<float> times, float start, float end, int before, int after,
                          const char* name = "shot.wav")
{
    eRef<eSoundCtrl> c = new eSoundCtrl;
    c->start = start;
    c->end = end;
    c->before = before;
    c->after = after;
    c->keys.create(int(times.size()), int(times.size()));
    for (std::size_t i = 0; i < times.size(); ++i) {
        c->keys.data[i].time = times[i];
        c->keys.data[i].name = name;
        c->keys.data[i].volume = times[i]; // tells the keys apart in the record of plays
    }
    return c;
}

// Reports what one call of emit plays. The times come back in the order of the play calls, repeats
// included, so a comparison checks order and count as well as which keys sounded.
class SoundKey : public testing::Test {
protected:
    // Declared before the emitter, so it is constructed first and destroyed after the emitter's
    // reference is released.
    SoundScene scene{"keys"};
    eRef<eSndEmiterAmb> emitter{new eSndEmiterAmb};

    // The keys played, by time, from previous to now.
    std::vector<float> played(eSoundCtrl* c, float previous, float now)
    {
        // Dropping the earlier calls keeps plays from a previous emit out of this result.
        soundCalls.clear();
        c->emit(previous, now, emitter);
        std::vector<float> keys;
        for (const eSoundCall& call : soundCalls)
            if (call.kind == eSoundCall::PLAY)
                keys.push_back(call.volume);
        return keys;
    }
};

TEST_F(SoundKey, AFramePlaysTheKeysItCrosses)
{
    constexpr int NONE = OORT_NONE, LOOP = OORT_LOOP, PING = OORT_PINGPONG;
    // With the range 0 to 20, cycles start at multiples of 20. A loop repeats key 10 at 30 and 50,
    // so a frame from 0 to 45 crosses 0, 10, 20, 30 and 40. A ping-pong runs its second cycle
    // backwards, from 20 to 40, putting key 15 at 25 and key 5 at 35. Before the range the
    // reversed cycle is -20 to 0: starting at -14 misses key 15 at -15, meets key 5 at -5, and
    // meets it again at 5 inside the range.
    static const struct {
        const char* what;
        std::vector<float> keys;
        float start, end;
        int before, after;
        float previous, now;
        std::vector<float> played;
    } kCases[] = {
        {"the key at the start", {0, 10}, 0, 20, NONE, NONE, 0, 1, {0}},
        {"a key at now is not yet", {0, 10}, 0, 20, NONE, NONE, 9, 10, {}},
        {"a key at previous is", {0, 10}, 0, 20, NONE, NONE, 10, 11, {10}},
        {"before the range, nothing", {0, 10}, 0, 20, NONE, NONE, -5, 0, {}},
        {"after the range, nothing", {0, 10}, 0, 20, NONE, NONE, 21, 40, {}},
        {"a loop's next cycle", {0, 10}, 0, 20, NONE, LOOP, 19, 21, {0}},
        {"a loop's third cycle", {0, 10}, 0, 20, NONE, LOOP, 39.5f, 41, {0}},
        {"several cycles in one frame", {0, 10}, 0, 20, NONE, LOOP, 0, 45, {0, 10, 0, 10, 0}},
        {"a loop before the range", {0, 10}, 0, 20, LOOP, NONE, -15, -5, {10}},
        {"a ping-pong walks back", {5, 15}, 0, 20, NONE, PING, 19, 40, {15, 5}},
        {"the key at the turn twice", {0, 20}, 0, 20, NONE, PING, 19, 21, {20, 20}},
        {"a key outside the range never", {25}, 0, 20, NONE, LOOP, 0, 60, {}},
        {"another type loops", {0, 10}, 0, 20, NONE, 1, 19, 21, {0}},
        {"an invalid type loops", {0, 10}, 0, 20, NONE, 7, 19, 21, {0}},
        {"a loop of no length is silent", {10}, 10, 10, NONE, LOOP, 0, 30, {}},
        {"a loop of negative length is silent", {10}, 10, 5, LOOP, LOOP, 0, 30, {}},
        {"no keys", {}, 0, 20, LOOP, LOOP, 0, 100, {}},
        // Starting inside a reversed cycle (25 … 35 visits 15 then 5).
        {"from inside a reversed cycle", {5, 15}, 0, 20, NONE, PING, 26, 40, {5}},
        {"from the start of a reversed cycle", {5, 15}, 0, 20, NONE, PING, 25, 40, {15, 5}},
        {"from past a reversed cycle's keys", {5, 15}, 0, 20, NONE, PING, 36, 50, {5}},
        {"from a reversed cycle before the range", {5, 15}, 0, 20, PING, NONE, -14, 6, {5, 5}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        eRef<eSoundCtrl> ctrl = makeCtrl(c.keys, c.start, c.end, c.before, c.after);
        EXPECT_EQ(played(ctrl, c.previous, c.now), c.played);
    }
}

TEST_F(SoundKey, AJumpAcrossMoreThanAThousandCyclesStopsWithAWarning)
{
    // One key at the start of a range one unit long gives one play per cycle, so the number of
    // plays counts the cycles walked.
    eRef<eSoundCtrl> ctrl = makeCtrl({0}, 0, 1, OORT_NONE, OORT_LOOP);
    testing::internal::CaptureStdout();
    const std::size_t crossed = played(ctrl, 0, 5000).size();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(crossed, std::size_t(eSoundCtrl::kMaxCycles + 1));
    EXPECT_EQ(out.rfind("WARNING: ", 0), 0u) << out;
    // Google Test allows one stdout capture at a time, so the first had to be read before this one
    // starts.
    testing::internal::CaptureStdout();
    // From 0 to 999.5 the key is crossed at 0, 1 and so on up to 999, which makes 1000 plays and
    // stays within the limit without a warning.
    EXPECT_EQ(played(ctrl, 0, 999.5f).size(), 1000u);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(SoundKey, TheHeadStatesTrackPicksTheController)
{
    eAnimate anim;
    anim.addTrack(new eTrack("idle", 0, 30, LOOP_REPEAT));
    anim.addTrack(new eTrack("walk", 0, 30, LOOP_REPEAT));
    anim.addTrack(new eTrack("run", 0, 30, LOOP_REPEAT));
    eMultiSoundCtrl multi;
    // Entries match tracks by index: track 0 meets a null entry, track 1 a controller with a key
    // at 5, and track 2 lies past the end of the list.
    multi.ctrls.add(eRef<eSoundCtrl>());
    multi.ctrls.add(makeCtrl({5}, 0, 30, OORT_NONE, OORT_NONE));
    soundCalls.clear();
    // No track has been played yet, so there is no head state to choose a controller by.
    multi.emit(1, 1, &anim, emitter);
    EXPECT_TRUE(soundCalls.empty()) << "nothing plays";
    for (int track : {0, 2, 1}) {
        SCOPED_TRACE(track);
        anim.play(track, 0, 0);
        // The first update only moves the track to frame 4; the second makes the step from 4 to 6
        // that crosses the key at 5.
        anim.update(4, 0, nullptr);
        anim.update(2, 0, nullptr);
        soundCalls.clear();
        multi.emit(1, 1, &anim, emitter);
        const auto plays = std::count_if(soundCalls.begin(), soundCalls.end(),
                                         [](const eSoundCall& c) { return c.kind == eSoundCall::PLAY; });
        EXPECT_EQ(plays, track == 1 ? 1 : 0) << "from frame 4 to 6; a null entry or no entry emits nothing";
    }
}

// The new range starts at the key's own time, 5, and ends 30 units later at 35, replacing 0 to 20.
// Entries 1 to 3 each miss one condition and keep their end of 20, and the null entry has to be
// passed over.
TEST_F(SoundKey, ALoneLoopingKeyBecomesALoopOfThirtyUnits)
{
    eMultiSoundCtrl multi;
    multi.ctrls.add(makeCtrl({5}, 0, 20, OORT_NONE, OORT_NONE, "loop.wav"));
    multi.ctrls.add(makeCtrl({5}, 0, 20, OORT_NONE, OORT_NONE, "shot.wav"));
    multi.ctrls.add(makeCtrl({5, 6}, 0, 20, OORT_NONE, OORT_NONE, "loop2.wav"));
    multi.ctrls.add(makeCtrl({5}, 0, 20, OORT_PINGPONG, OORT_PINGPONG, "loop.wav"));
    multi.ctrls.add(eRef<eSoundCtrl>());
    multi.uploadSamples();
    const eSoundCtrl& loop = *multi.ctrls.data[0];
    EXPECT_EQ(loop.before, OORT_LOOP);
    EXPECT_EQ(loop.after, OORT_LOOP);
    EXPECT_EQ(loop.start, 5.0f);
    EXPECT_EQ(loop.end, 35.0f);
    for (int i : {1, 2, 3}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(multi.ctrls.data[i]->end, 20.0f) << "a one-shot, two keys, or repeating both sides";
    }
    // Four controllers name three different waves; the two that use loop.wav share one sample.
    EXPECT_EQ(eSoundDevice::samples.count, 3) << "every key's sample made";
}

// Type 1 is dumped as invalid although emit plays it as a loop.
TEST_F(SoundKey, TheDumpLineNamesBothTypesTogether)
{
    static const struct {
        int before, after;
        const char* line;
    } kCases[] = {
        {0, 2, "SoundCtrl: OORT_NONEOORT_LOOP(0, 20)\n"},
        {3, 1, "SoundCtrl: OORT_PINGPONGOORT_<invalid>(0, 20)\n"},
    };
    for (const auto& c : kCases) {
        std::ostringstream os;
        makeCtrl({}, 0, 20, c.before, c.after)->dump(os, 4);
        EXPECT_EQ(os.str(), c.line);
    }
}

// The versions sit on both sides of each format change: 90 is the older layout, 91 and 95 bound
// the middle one, and 96 and 137 carry the flag.
TEST_F(SoundKey, RecordsOfEachVersionRoundTrip)
{
    for (int version : {90, 91, 95, 96, 137}) {
        SCOPED_TRACE(version);
        eRef<eSoundCtrl> ctrl = makeCtrl({2, 7}, 1, 9, OORT_LOOP, OORT_PINGPONG);
        ctrl->keys.data[1].random = true;
        ctrl->keys.data[1].volume = 0.75f;
        eRef<eSoundCtrl> back = loadRoot<eSoundCtrl>(archiveBytes(ctrl, false, version));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->before, OORT_LOOP);
        EXPECT_EQ(back->after, OORT_PINGPONG);
        EXPECT_EQ(back->start, 1.0f);
        EXPECT_EQ(back->end, 9.0f);
        ASSERT_EQ(back->keys.count, 2);
        EXPECT_EQ(back->keys.data[1].time, 7.0f);
        EXPECT_STREQ(*back->keys.data[1].name, "shot.wav");
        EXPECT_EQ(back->keys.data[1].volume, 0.75f);
        // Below version 96 the flag is not stored, so a key saved with it set reads back false.
        EXPECT_EQ(back->keys.data[1].random, version >= 96) << "the flag's byte from version 96";
    }
    // A version-90 key is two unused words longer, a version-96 key one
    // byte longer, than a version-91 key.
    eRef<eSoundCtrl> one = makeCtrl({2}, 1, 9, 0, 0);
    // With a single key in the record, the difference in total size is the difference per key: two
    // four-byte words make 8, and the flag makes 1.
    const std::size_t v90 = archiveBytes(one, false, 90).size(), v91 = archiveBytes(one, false, 91).size(),
                      v96 = archiveBytes(one, false, 96).size();
    EXPECT_EQ(v90, v91 + 8);
    EXPECT_EQ(v96, v91 + 1);
}

} // namespace
