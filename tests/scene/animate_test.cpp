// Animation playback: frames by loop type, eased cross-fades and pruning,
// hard cuts, the rate ramp, restart, and the records.
#include "core/Cloner.h"
#include "core/cameraMath.h"
#include "scene/Animate.h"
#include "sceneTestUtil.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

using fixture::ArchiveWriter;
using testing::ExitedWithCode;

namespace {

// An animate as an archivable object, as a pivot carries one.
class AnimHolder : public eRefCounter {
    E_TYPE(AnimHolder)
public:
    eAnimate anim;
    void serialize(eArchive& ar) override { anim.serialize(ar); }
};

const unsigned kHolderUid = 0x7E5C9001;

std::vector<int> trackOrder(const eAnimate& a)
{
    std::vector<int> ids;
    for (auto* it = a.states.head; it; it = it->next)
        ids.push_back(it->value->aID);
    return ids;
}

std::string stateText(eAnimate& a)
{
    std::ostringstream os;
    a.dumpTracks(os);
    a.dumpState(os);
    return os.str();
}

// idle (REPEAT, 10..20), walk (SINGLE, 0..30), spin (QUARTZ).
void addTracks(eAnimate& a)
{
    a.addTrack(new eTrack("idle", 10, 20, LOOP_REPEAT));
    a.addTrack(new eTrack("walk", 0, 30, LOOP_SINGLE));
    a.addTrack(new eTrack("spin", 5, 6, LOOP_QUARTZ));
}

} // namespace

E_REGISTER_CLASS(AnimHolder, kHolderUid, eRefCounter, &eObject::handler)

TEST(AnimState, FramesByLoopType)
{
    struct Case {
        int loopType;
        float start, end, time;
        float citt, cott;
    } cases[] = {
        {LOOP_SINGLE, 10, 20, 15, 20, 25}, {LOOP_SINGLE, 10, 20, 4, 14, 14},  {LOOP_SINGLE, 10, 20, -2, 8, 8},
        {LOOP_REPEAT, 10, 20, 15, 15, 25}, {LOOP_REPEAT, 10, 20, 25, 15, 35}, {LOOP_REPEAT, 10, 10, 15, 10, 10},
        {LOOP_QUARTZ, 10, 20, 15, 15, 15}, {7, 10, 20, 33, 33, 33},
    };
    for (const Case& c : cases) {
        eAnimState s;
        s.loopType = c.loopType;
        s.interval = eInterval(c.start, c.end);
        s.time = c.time - 1;
        s.citt = 123;
        s.cott = 456;
        EXPECT_TRUE(s.update(1));
        EXPECT_EQ(s.citt, c.citt) << c.loopType << " " << c.time;
        EXPECT_EQ(s.cott, c.cott) << c.loopType << " " << c.time;
        EXPECT_EQ(s.pitt, 123);
        EXPECT_EQ(s.pott, 456);
        EXPECT_EQ(s.step, 1);
    }
}

TEST(Animate, CrossFadeEasesThenPrunesOlderStates)
{
    eAnimate a;
    addTracks(a);
    a.play(0, 0, 0);
    a.play(0, 0, 0); // a hard cut leaves exactly one state
    EXPECT_EQ(trackOrder(a), std::vector<int>{0});
    EXPECT_EQ(a.paused, 0);

    a.update(3, 0, nullptr);
    a.play(1, 10, 0);
    eAnimState* walk = a.headState();
    EXPECT_EQ(walk->w, 0.0f);
    EXPECT_EQ(walk->citt, 0.0f);
    a.headState()->bef = 0.2f; // as the script's animation gadget sets them
    a.headState()->bet = 0.3f;
    for (int i = 1; i < 10; ++i) {
        a.update(1, 0, nullptr);
        EXPECT_EQ(walk->w, ease(float(i) / 10, 0.2f, 0.3f)) << i;
        EXPECT_EQ(trackOrder(a), (std::vector<int>{1, 0})) << i;
    }
    // A third play during the fade keeps everything: newest first.
    a.play(2, 4, 0);
    EXPECT_EQ(trackOrder(a), (std::vector<int>{2, 1, 0}));
    a.update(1, 0, nullptr); // walk reaches weight 1: idle goes
    EXPECT_EQ(walk->w, 1.0f);
    EXPECT_EQ(trackOrder(a), (std::vector<int>{2, 1}));
    EXPECT_EQ(a.states.tail->value, walk);
    EXPECT_EQ(a.states.tail->next, nullptr);
    for (int i = 0; i < 3; ++i)
        a.update(1, 0, nullptr);
    EXPECT_EQ(trackOrder(a), (std::vector<int>{2}));
    EXPECT_EQ(a.states.head, a.states.tail);

    // A start time inside the fade starts part-way in.
    a.play(0, 8, 2);
    EXPECT_EQ(a.headState()->w, 0.25f);
    EXPECT_EQ(a.headState()->citt, 12.0f);
}

TEST(Animate, QuartzIgnoresTheTrack)
{
    eAnimate a;
    addTracks(a);
    a.play(0, 5, 0);
    eAnimate_play_arg4_startFrame = 3;
    a.quartz(1, 6);
    eAnimate_play_arg4_startFrame = 0;
    ASSERT_EQ(trackOrder(a), std::vector<int>{1});
    const eAnimState* s = a.headState();
    EXPECT_EQ(s->w, 0.0f);
    EXPECT_EQ(s->bs, 3.0f);
    EXPECT_EQ(s->loopType, LOOP_QUARTZ);
    for (int i = 0; i < 50; ++i)
        a.update(1, 0, nullptr);
    EXPECT_EQ(s->citt, 50.0f); // past the track's 0..30: no limit
    EXPECT_EQ(s->cott, 50.0f);
}

TEST(Animate, RateRamp)
{
    eAnimate a;
    addTracks(a);
    a.play(2, 0, 0);
    a.setRate(2, 0);
    a.update(1, 0, nullptr);
    EXPECT_EQ(a.lastStep, 2.0f);
    EXPECT_EQ(a.headState()->time, 2.0f);
    a.setRate(0, 30);
    a.update(15, 0, nullptr); // half-way: rate 1
    EXPECT_EQ(a.lastStep, 15.0f);
    a.update(15, 0, nullptr); // the ramp has ended
    EXPECT_EQ(a.lastStep, 0.0f);
    EXPECT_EQ(a.rateDuration, 0.0f);
    EXPECT_EQ(a.clock, 17.0f);
    EXPECT_EQ(a.headState()->time, 17.0f);
}

TEST(Animate, Restart)
{
    // With tracks: a hard cut to the newest state's track from startFrame.
    eAnimate a;
    addTracks(a);
    a.startFrame = 4;
    a.play(0, 0, 0);
    a.play(1, 10, 0);
    a.setRate(3, 0);
    a.update(5, 0, nullptr);
    a.playOnRestart = 0;
    a.restart();
    EXPECT_EQ(trackOrder(a), std::vector<int>{1});
    EXPECT_EQ(a.headState()->time, 4.0f);
    EXPECT_EQ(a.headState()->citt, 4.0f);
    EXPECT_EQ(a.clock, 0.0f);
    EXPECT_EQ(a.computeRate(), 1.0f);
    EXPECT_EQ(a.paused, 1);

    // Without tracks: the newest state restarts in place, the others go.
    eAnimate b;
    b.quartz(0, 0);
    b.update(7, 0, nullptr);
    auto* newest = new eAnimState;
    b.states.insertBeforeHead(eRef<eAnimState>(newest));
    b.headState()->interval = eInterval(2, 9);
    b.headState()->time = 5;
    b.paused = 1;
    b.restart();
    ASSERT_EQ(b.states.head, b.states.tail);
    EXPECT_EQ(b.headState(), newest);
    EXPECT_EQ(newest->time, 0.0f);
    EXPECT_EQ(newest->citt, 2.0f);
    EXPECT_EQ(b.paused, 1);

    // With tracks and nothing playing: nothing to replay, nothing breaks.
    eAnimate c;
    addTracks(c);
    c.restart();
    EXPECT_EQ(c.states.head, nullptr);
    EXPECT_EQ(c.paused, 0);
    eAnimate empty;
    empty.restart();
    EXPECT_EQ(empty.states.head, nullptr);
}

TEST(Animate, TrackNumbersOutsideTheTableStartNothing)
{
    eAnimate a;
    addTracks(a);
    a.play(0, 0, 0);
    a.paused = 1;
    for (int bad : {3, -1, 1 << 30})
        a.play(bad, 0, 0);
    EXPECT_EQ(trackOrder(a), std::vector<int>{0});
    EXPECT_EQ(a.paused, 1);
    // A state that names a missing track (as a file may) still dumps and restarts.
    a.headState()->aID = 9;
    EXPECT_NE(stateText(a).find("aID:  9  [?]"), std::string::npos);
    a.restart();
    EXPECT_EQ(a.headState()->aID, 9);
}

TEST(Animate, NamesAndStateChange)
{
    eAnimate a;
    addTracks(a);
    EXPECT_EQ(a.getAnimByName("walk"), 1);
    EXPECT_EQ(a.getAnimByName("Walk"), -1);
    EXPECT_EQ(a.getAnimByName("run"), -1);

    EXPECT_FALSE(a.wasStateChanged()); // play-on-restart set
    a.playOnRestart = 0;
    EXPECT_FALSE(a.wasStateChanged()); // nothing plays
    a.play(0, 0, 0);
    EXPECT_FALSE(a.wasStateChanged());
    a.update(1, 0, nullptr);
    EXPECT_TRUE(a.wasStateChanged());
    a.setRate(0.5f, 0);
    EXPECT_FALSE(a.wasStateChanged());
    a.setRate(1, 0);
    a.play(1, 0, 0);
    EXPECT_TRUE(a.wasStateChanged());
}

TEST(Animate, DebugText)
{
    eAnimate a;
    a.addTrack(new eTrack("idle", 10, 20, LOOP_REPEAT));
    a.play(0, 4, 1);
    EXPECT_EQ(stateText(a), "Tracks: \n"
                            " 0: (name: idle, interval: (10, 20), LT: 1) \n"
                            "\n"
                            "Animate: [rate: 1, startFrame: 0] aID:  0  [idle] time: 1 citt: 11 pitt: 11 cott: 11 "
                            "pott: 11 bt: 4 bs: 0 bef: 0 bet: 0 w: 0.25\n"
                            "\n");
}

TEST(Animate, RecordRoundTripAndQuickSave)
{
    eRef<AnimHolder> h(new AnimHolder);
    addTracks(h->anim);
    h->anim.play(0, 0, 0);
    h->anim.update(3, 0, nullptr);
    h->anim.play(1, 10, 0);
    h->anim.update(2, 0, nullptr);
    h->anim.startFrame = 1.5f;
    h->anim.playOnRestart = 0;
    const std::string before = stateText(h->anim);

    eRef<AnimHolder> copy = loadRoot<AnimHolder>(archiveBytes(h));
    EXPECT_EQ(stateText(copy->anim), before);
    EXPECT_EQ(copy->anim.playOnRestart, 0);

    // A quick save carries the states but not the tracks, and a quick load
    // keeps the tracks in place.
    const fixture::Bytes quick = archiveBytes(h, true);
    h->anim.update(20, 0, nullptr);
    eTrack* idle = h->anim.getTrack(0);
    loadInto(h, quick, true);
    EXPECT_EQ(stateText(h->anim), before);
    EXPECT_EQ(h->anim.getTrack(0), idle);
}

// A version-88 animate without tracks and with its inline-track form: the
// paused byte decides play-on-restart; tracks of versions 46 to 124 carry an
// unused float table.
TEST(Animate, OldRecords)
{
    for (int paused : {0, 1}) {
        ArchiveWriter w(88);
        w.newObject(kHolderUid);
        w.null().null(); // no states
        w.i32(1);        // one track, inline
        w.u32(0);
        w.addRef(); // the track's index
        w.string("idle");
        w.f32(10).f32(20).i32(LOOP_REPEAT);
        w.i32(2).f32(0.5f).f32(0.25f); // the old float table
        w.u8(uint8_t(paused));
        eRef<AnimHolder> h = loadRoot<AnimHolder>(w.bytes());
        EXPECT_EQ(h->anim.playOnRestart, paused ? 0 : 1);
        EXPECT_EQ(h->anim.startFrame, 0.0f);
        ASSERT_EQ(h->anim.trackCount(), 1);
        EXPECT_EQ(h->anim.getTrack(0)->name, "idle");
        EXPECT_EQ(h->anim.getTrack(0)->interval.end, 20.0f);
    }

    // A version-110 state has no unwrapped frames: cott starts at citt.
    ArchiveWriter s(110);
    s.newObject(kHolderUid);
    const int item = s.newItem();
    s.null().null();
    s.newObject(0xac000001);
    s.i32(0).f32(1).f32(5).f32(15).f32(14).f32(0).f32(0).f32(1).i32(LOOP_REPEAT).f32(10).f32(20).f32(1);
    s.ref(item);
    s.i32(0); // no tracks
    s.u8(0).f32(0).u8(1);
    eRef<AnimHolder> h = loadRoot<AnimHolder>(s.bytes());
    ASSERT_NE(h->anim.headState(), nullptr);
    EXPECT_EQ(h->anim.headState()->cott, 15.0f);
    EXPECT_EQ(h->anim.headState()->step, 1.0f);
}

TEST(Animate, BadTrackTablesAreFatal)
{
    ArchiveWriter w(137);
    w.newObject(kHolderUid);
    w.null().null();
    w.i32(-1); // a count no file can hold
    w.u8(0).f32(0).u8(1);
    const fixture::Bytes bytes = w.bytes();
    EXPECT_EXIT(loadRoot<AnimHolder>(bytes), ExitedWithCode(1), "exceeds");

    ArchiveWriter t(137);
    t.newObject(kHolderUid);
    t.null().null();
    t.i32(1);
    t.newObject(0xac000001); // a state where a track belongs
    const fixture::Bytes wrong = t.bytes();
    EXPECT_EXIT(loadRoot<AnimHolder>(wrong), ExitedWithCode(1), "");
}

TEST(Track, CloneCopiesEverything)
{
    eRef<eTrack> t(new eTrack("walk", 1, 9, LOOP_SINGLE));
    eCloner cloner(eCloner::CopyAll);
    eRef<eTrack> c(static_cast<eTrack*>(t->clone(cloner)));
    EXPECT_NE(c, t);
    EXPECT_EQ(c->name, "walk");
    EXPECT_EQ(c->interval.start, 1.0f);
    EXPECT_EQ(c->interval.end, 9.0f);
    EXPECT_EQ(c->loopType, LOOP_SINGLE);
    eTrack fresh;
    EXPECT_EQ(fresh.loopType, 0);
    eAnimState s;
    EXPECT_EQ(s.loopType, 1);
    EXPECT_EQ(s.w, 1.0f);
    EXPECT_EQ(s.clone(cloner), nullptr); // states are not cloned
}
