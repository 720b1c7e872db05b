// The Anim gadget on a running actor: tracks chosen by state names and
// prefixes, blends from shifts and properties, the end of a track as event
// and statuses in every loop mode, overrun carried into the next track, the
// messages it answers and its record.
#include "archiveBytes.h"
#include "core/random.h"
#include "scene/Animate.h"
#include "script/Anim.h"
#include "script/Namespace.h"
#include "script/NodeRef.h"
#include "script/scriptTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace scripttest;
using testing::ExitedWithCode;

namespace {

// Hears the "finished" events the actor routes: their overrun and sender.
class FinishedSpy : public Gadget {
    E_TYPE(FinishedSpy)
public:
    std::vector<float> overruns;
    std::vector<eObject*> senders;
    int vhandler(eMsg* msg) override
    {
        if (msg->name == "finished") {
            float v = -99.0f;
            EXPECT_TRUE(getFloatParam(msg, v));
            overruns.push_back(v);
            senders.push_back(msg->sender);
        }
        return -1;
    }
};

E_REGISTER_CLASS(FinishedSpy, 0x7e572801, Gadget, &eObject::handler)

enum { WALK_TRACK = 0, RUN_TRACK = 1, X_RUN_TRACK = 2 };

// Walker [idle] { default Walk (walk) { default Fast }, Stroll (walk),
// Run (run), Still, Jump (jump), Other [x] (run) }, with "anim" (index 0)
// and a spy (index 1) in the root. The actor's tracks: idle_walk (0 to
// walkLength, walkLoop), idle_run (0 to 4, repeat), x_run (10 to 16, single).
struct Walker {
    eRef<Namespace> ns{new Namespace};
    State *walk, *fast, *stroll, *run, *still, *jump, *other;
    eRef<Actor> actor{new Actor("walker")};
    ExecContext ctx{actor};
    Anim* anim = nullptr;
    FinishedSpy* spy = nullptr;

    explicit Walker(int walkLoop = LOOP_SINGLE, float walkLength = 10.0f)
    {
        ns->setName("Walker");
        ns->setDepth(0);
        ns->setAnimPrefix("idle");
        walk = addState(ns, "Walk", true);
        walk->setAnimName("walk");
        fast = addState(walk, "Fast", true);
        stroll = addState(ns, "Stroll");
        stroll->setAnimName("walk");
        run = addState(ns, "Run");
        run->setAnimName("run");
        still = addState(ns, "Still");
        jump = addState(ns, "Jump");
        jump->setAnimName("jump");
        other = addState(ns, "Other");
        other->setAnimPrefix("x");
        other->setAnimName("run");
        ns->setNumGadgets(2);
        ns->addGadget(GadgetDesc(&Anim::_TypeInfo, 0, "anim"));
        ns->addGadget(GadgetDesc(&FinishedSpy::_TypeInfo, 1, "spy"));

        actor->addTrack(new eTrack("idle_walk", 0.0f, walkLength, walkLoop));
        actor->addTrack(new eTrack("idle_run", 0.0f, 4.0f, LOOP_REPEAT));
        actor->addTrack(new eTrack("x_run", 10.0f, 16.0f, LOOP_SINGLE));
        actor->setNamespace(ns);
        anim = static_cast<Anim*>(State::gadgetOf(actor, 0));
        spy = static_cast<FinishedSpy*>(State::gadgetOf(actor, 1));
        actor->begin();
    }
    // Enters the default states (the first track starts without a blend).
    void start() { actor->restart(actor->getAnimate()); }
    // One frame of dt: the actor's animation, then its script.
    void step(float dt) { actor->update(actor->getAnimate(), dt, 0.0f, nullptr, false); }
    // The innermost active state runs "shift target", with a parameter for
    // the anim gadget when one is given.
    void shiftTo(State* target, eRefCounter* param = nullptr)
    {
        eRef<ShiftInstruction> shift(new ShiftInstruction(target, ns));
        if (param)
            shift->shiftInfo.params.add(ShiftParam(0, param));
        State* inner = actor->_activePath[actor->activePathLength - 1];
        ASSERT_TRUE(inner->executeCode(shift, &ctx));
    }
    eAnimState* head() const { return actor->headState(); }
    int status(const char* name, eObject* argument = nullptr) { return anim->getStatus(name, argument); }
    std::string path() const
    {
        std::string text;
        for (int i = 0; i < actor->activePathLength; ++i)
            text += (i ? " " : "") + nameOf(actor->_activePath[i]);
        return text;
    }
};

} // namespace

TEST(Anim, StatesLinkToTheTracksTheirNamesAndPrefixesGive)
{
    Walker w;
    // A second actor whose tracks lie in another order: the lookup answers
    // for it without touching what linking stored.
    eRef<Actor> mirror(new Actor("mirror"));
    mirror->addTrack(new eTrack("x_run", 0.0f, 1.0f, LOOP_SINGLE));
    mirror->addTrack(new eTrack("idle_walk", 0.0f, 1.0f, LOOP_SINGLE));
    const struct {
        State* state;
        int track;       // stored by begin for the walker
        int mirrorTrack; // findTrackIDByState for the mirror
        float length;
    } rows[] = {
        {w.ns, -1, -1, 0.0f},                  // no name anywhere
        {w.walk, WALK_TRACK, 1, 10.0f},        // idle_walk
        {w.fast, WALK_TRACK, 1, 10.0f},        // the name of the enclosing state
        {w.stroll, WALK_TRACK, 1, 10.0f},      // another state, the same track
        {w.run, RUN_TRACK, -1, 4.0f},          // idle_run
        {w.still, -1, -1, 0.0f},               // plays nothing
        {w.jump, -1, -1, 0.0f},                // idle_jump is no track
        {w.other, X_RUN_TRACK, 0, 6.0f},       // its own prefix: x_run, 10 to 16
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(nameOf(r.state));
        EXPECT_EQ(r.state->getAnimTrack(), r.track);
        EXPECT_EQ(w.anim->findTrackIDByState(r.state, w.actor), r.track);
        EXPECT_EQ(w.anim->findTrackIDByState(r.state, mirror), r.mirrorTrack);
        EXPECT_EQ(r.state->getAnimTrack(), r.track);
        EXPECT_FLOAT_EQ(w.anim->getLength(r.state), r.length);
    }
}

TEST(Anim, StateChangesPlayTheirTracksAndLeaveOthersRunning)
{
    Walker w;
    w.anim->blendTime = 2.0f;
    w.start();
    EXPECT_EQ(w.path(), "Walker Walk Fast");
    ASSERT_NE(w.head(), nullptr);
    // The first track starts at once.
    EXPECT_EQ(w.head()->aID, WALK_TRACK);
    EXPECT_EQ(w.head()->bt, 0.0f);
    EXPECT_EQ(w.anim->currentTrack, WALK_TRACK);
    eAnimState* walking = w.head();

    // States without a track of their own leave the walk playing.
    for (State* s : {w.still, w.jump}) {
        w.shiftTo(s);
        EXPECT_EQ(w.head(), walking) << nameOf(s);
    }
    w.shiftTo(w.run);
    EXPECT_EQ(w.head()->aID, RUN_TRACK);
    EXPECT_EQ(w.head()->bt, 2.0f);
    // Blending: the walk still plays underneath.
    ASSERT_NE(w.actor->states.head->next, nullptr);
    EXPECT_EQ(w.actor->states.head->next->value->aID, WALK_TRACK);
    w.shiftTo(w.other);
    EXPECT_EQ(w.head()->aID, X_RUN_TRACK);
}

TEST(Anim, EnteringAStateOfThePlayingTrackChangesNothing)
{
    Walker w;
    w.start();
    for (int i = 0; i < 11; ++i)
        w.step(1.0f);
    ASSERT_TRUE(w.status("isFinished"));
    eAnimState* walking = w.head();
    eRef<eFloat> quick(new eFloat(3.0f));
    w.shiftTo(w.stroll, quick);
    EXPECT_EQ(w.head(), walking);
    EXPECT_TRUE(w.status("isFinished"));
    EXPECT_EQ(w.anim->getShiftParameter(), quick);
    // The kept parameter serves the next change of track.
    w.shiftTo(w.run);
    EXPECT_EQ(w.head()->aID, RUN_TRACK);
    EXPECT_EQ(w.head()->bt, 3.0f);
    EXPECT_EQ(w.anim->getShiftParameter(), nullptr);
    EXPECT_FALSE(w.status("isFinished"));
}

TEST(Anim, BlendSettingsComeFromTheShiftParameterOrTheProperties)
{
    const struct {
        const char* name;
        eRefCounter* param;
        float blend, easeIn, easeOut;
    } rows[] = {
        // blendTime 3, blendEaseFrom 25 (0.5), blendEaseTo 60 (clamped to 1)
        {"none", nullptr, 3.0f, 0.5f, 1.0f},
        {"eFloat", new eFloat(4.0f), 4.0f, 0.5f, 1.0f},
        {"negative eFloat", new eFloat(-5.0f), 0.0f, 0.5f, 1.0f},
        // A pair has no ease-out: blendEaseTo gives it.
        {"eFloatPair", new eFloatPair(2.0f, 10.0f), 2.0f, 0.2f, 1.0f},
        {"eFloatTriple", new eFloatTriple(1.0f, 50.0f, 25.0f), 1.0f, 1.0f, 0.5f},
        {"clamped eFloatTriple", new eFloatTriple(1.0f, -10.0f, 100.0f), 1.0f, 0.0f, 1.0f},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        eRef<eRefCounter> param(r.param);
        Walker w;
        w.anim->blendTime = 3.0f;
        w.anim->blendEaseFrom = 25.0f;
        w.anim->blendEaseTo = 60.0f;
        w.start();
        w.shiftTo(w.run, param);
        ASSERT_EQ(w.head()->aID, RUN_TRACK);
        EXPECT_FLOAT_EQ(w.head()->bt, r.blend);
        EXPECT_FLOAT_EQ(w.head()->bef, r.easeIn);
        EXPECT_FLOAT_EQ(w.head()->bet, r.easeOut);
        EXPECT_FLOAT_EQ(w.anim->lastBlendTime, r.blend);
        EXPECT_FLOAT_EQ(w.anim->lastEaseIn, r.easeIn);
        EXPECT_FLOAT_EQ(w.anim->lastEaseOut, r.easeOut);
        // A blend time of 0 is a hard cut: the walk is gone.
        EXPECT_EQ(w.actor->states.head->next == nullptr, r.blend == 0.0f);
        EXPECT_EQ(w.anim->getShiftParameter(), nullptr);
    }
}

TEST(Anim, AFinishedEventShiftsThroughAHandlerAndCarriesTheOverrun)
{
    for (const bool latency : {false, true}) {
        SCOPED_TRACE(latency ? "latency tracking" : "no latency tracking");
        Walker w;
        w.anim->allowLatencyTrackingSingle = latency;
        // Walk: when finished from anim, shift Run.
        w.walk->addWhen(new GadgetInstanceWhen(0, "finished", new ShiftInstruction(w.run, w.ns)));
        w.start();
        for (int i = 0; i < 3; ++i)
            w.step(2.575f);
        EXPECT_EQ(w.path(), "Walker Walk Fast");
        EXPECT_TRUE(w.spy->overruns.empty());
        w.step(2.575f); // 10.3: 0.3 past the end
        ASSERT_EQ(w.spy->overruns.size(), 1u);
        EXPECT_EQ(w.spy->senders[0], w.anim);
        EXPECT_EQ(w.path(), "Walker Run");
        ASSERT_EQ(w.head()->aID, RUN_TRACK);
        EXPECT_NEAR(w.spy->overruns[0], latency ? 0.3f : 0.0f, 1e-5f);
        // The run starts where the walk ran over.
        EXPECT_NEAR(w.head()->time, latency ? 0.3f : 0.0f, 1e-5f);
    }
}

TEST(Anim, EndOfTrackInEveryLoopModeAndBackwards)
{
    // Walk track 4 frames long, one frame per step, nine steps; one
    // character per step.
    const struct {
        const char* name;
        int trackLoop;
        int forced; // loopType
        bool sendInLooping;
        float rate;
        float startFrame;
        const char* finished;
        const char* events;
        const char* finished2; // isFinishedN 2
    } rows[] = {
        {"single", LOOP_SINGLE, -1, false, 1.0f, 0.0f, "000111111", "000100000", "000000000"},
        {"repeat", LOOP_REPEAT, -1, false, 1.0f, 0.0f, "000100010", "000000000", "000000011"},
        {"repeat with events", LOOP_REPEAT, -1, true, 1.0f, 0.0f, "000100010", "000100010", "000000011"},
        {"forced repeat", LOOP_SINGLE, 1, false, 1.0f, 0.0f, "000100010", "000000000", "000000011"},
        {"forced quartz", LOOP_REPEAT, 2, true, 1.0f, 0.0f, "000111111", "000100000", "000000000"},
        {"forced single", LOOP_REPEAT, 0, true, 1.0f, 0.0f, "000111111", "000100000", "000000000"},
        // From 2.5 backwards: below 0 at the third step.
        {"backwards", LOOP_SINGLE, -1, false, -1.0f, 2.5f, "001111111", "001000000", "000000000"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        Walker w(r.trackLoop, 4.0f);
        w.anim->loopType = r.forced;
        w.anim->sendFinishedInLooping = r.sendInLooping;
        w.anim->startFrame = r.startFrame;
        w.start();
        if (r.forced >= 0) {
            EXPECT_EQ(w.head()->loopType, r.forced);
        }
        eRefMsg rate("setRate", new eFloat(r.rate));
        EXPECT_EQ(w.actor->vhandler(&rate), 1);
        eRef<eFloat> two(new eFloat(2.0f));
        std::string finished, events, finished2;
        for (int i = 0; i < 9; ++i) {
            const size_t before = w.spy->overruns.size();
            w.step(1.0f);
            finished += w.status("isFinished") ? '1' : '0';
            events += char('0' + (w.spy->overruns.size() - before));
            finished2 += w.status("isFinishedN", two) ? '1' : '0';
        }
        EXPECT_EQ(finished, r.finished);
        EXPECT_EQ(events, r.events);
        EXPECT_EQ(finished2, r.finished2);
        eRef<eFloat> zero(new eFloat(0.0f));
        EXPECT_TRUE(w.status("isFinishedN", zero));
    }
}

TEST(Anim, RepeatingEventsCarryTheirOverrunWhateverTheLatencySetting)
{
    Walker w(LOOP_REPEAT, 4.0f);
    w.anim->sendFinishedInLooping = true;
    w.start();
    for (int i = 0; i < 3; ++i)
        w.step(1.5f); // 4.5: 0.5 past the loop point
    ASSERT_EQ(w.spy->overruns.size(), 1u);
    EXPECT_FLOAT_EQ(w.spy->overruns[0], 0.5f);
    EXPECT_EQ(w.anim->overrun, 0.0f);
    EXPECT_EQ(w.anim->loopCounter, 2.0f);
}

TEST(Anim, StartOffsetFromThePropertyOrTheSharedGenerator)
{
    {
        Walker w;
        w.anim->startFrame = 1.5f;
        w.start();
        EXPECT_FLOAT_EQ(w.head()->time, 1.5f);
        // The blend-in is counted from the offset; the engine's argument is
        // back to 0 after the call.
        EXPECT_FLOAT_EQ(w.head()->bs, 1.5f);
        EXPECT_EQ(eAnimate_play_arg4_startFrame, 0.0f);
    }
    {
        Walker w;
        w.anim->useRandomFrame = true;
        w.anim->startFrame = 7.0f; // not used
        eRnd::randomSeed = 18;
        const float u = eRnd::draw();
        eRnd::randomSeed = 18;
        w.start();
        EXPECT_FLOAT_EQ(w.head()->time, u * 10.0f);
        EXPECT_FLOAT_EQ(w.head()->bs, u * 10.0f);
        EXPECT_NE(eRnd::randomSeed, 18u);
    }
}

TEST(Anim, PlayTrackTakesItsValuesAsTheyAre)
{
    Walker w;
    w.start();
    w.anim->playTrack(RUN_TRACK, 2.0f, 0.5f, 3.0f, -1.0f);
    eAnimState* running = w.head();
    EXPECT_EQ(running->aID, RUN_TRACK);
    EXPECT_EQ(running->bt, 2.0f);
    EXPECT_EQ(running->time, 0.5f);
    EXPECT_EQ(running->bef, 3.0f);
    EXPECT_EQ(running->bet, -1.0f);
    w.anim->playTrack(RUN_TRACK, 0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(w.head(), running);
    // A track the actor does not have starts nothing and changes no state.
    w.anim->playTrack(17, 0.0f, 0.0f, 0.5f, 0.5f);
    EXPECT_EQ(w.head(), running);
    EXPECT_EQ(running->bef, 3.0f);
}

TEST(Anim, PauseResumeAndRateMessages)
{
    Walker w;
    w.start();
    eMsg pause("pause"), resume("resume");
    EXPECT_EQ(w.actor->vhandler(&pause), 1);
    EXPECT_EQ(w.actor->paused, 1);
    EXPECT_EQ(w.actor->vhandler(&resume), 1);
    EXPECT_EQ(w.actor->paused, 0);
    // A new track lets a paused animation run again.
    w.actor->vhandler(&pause);
    w.shiftTo(w.run);
    EXPECT_EQ(w.actor->paused, 0);

    eRefMsg ramp("setRate", new eFloatPair(2.0f, 5.0f));
    EXPECT_EQ(w.actor->vhandler(&ramp), 1);
    EXPECT_EQ(w.actor->newRate, 2.0f);
    EXPECT_EQ(w.actor->rateDuration, 5.0f);
    eRefMsg at("setRate", new eFloat(0.5f));
    EXPECT_EQ(w.actor->vhandler(&at), 1);
    EXPECT_EQ(w.actor->computeRate(), 0.5f);
    eMsg bare("setRate");
    EXPECT_EQ(w.anim->vhandler(&bare), -1);
    eRefMsg text("setRate", new eString2("fast"));
    EXPECT_EXIT(w.anim->vhandler(&text), ExitedWithCode(1), "Anim::setRate\\(\\): unknown msg type eString2\\.");
}

TEST(Anim, ArgumentsOfAnotherClassAreFatalNamingIt)
{
    Walker w;
    w.start();
    eRef<GadgetRef> gadgetRef(new GadgetRef(1));
    eRef<NodeRef> nodeRef(new NodeRef);
    eRef<eString2> text(new eString2("x"));
    for (eRefCounter* p : {(eRefCounter*)gadgetRef, (eRefCounter*)nodeRef, (eRefCounter*)text}) {
        const std::string cls = p->getType()->getName();
        EXPECT_EXIT(w.anim->shift(w.walk, w.run, p), ExitedWithCode(1),
                    "Anim::shift\\(\\): unknown parameter type " + cls + "\\.");
        EXPECT_EXIT(w.status("isFinishedN", p), ExitedWithCode(1),
                    "Anim::isFinishedN\\(\\): unknown argument type " + cls + "\\.");
    }
    EXPECT_EXIT(w.status("isFinishedN"), ExitedWithCode(1), "Anim::isFinishedN\\(\\): unknown argument type <null>\\.");
    EXPECT_EXIT(w.status("isPlaying"), ExitedWithCode(1), "Undefined status isPlaying");
    // A shift without a parameter for the gadget is no error.
    w.anim->shift(w.walk, w.run, nullptr);
    EXPECT_EQ(w.anim->getShiftParameter(), nullptr);
}

TEST(Anim, RestartReturnsToIdle)
{
    Walker w;
    w.anim->allowLatencyTrackingSingle = true;
    w.start();
    for (int i = 0; i < 4; ++i)
        w.step(2.6f);
    w.anim->shift(w.walk, w.run, eRef<eFloat>(new eFloat(1.0f)));
    ASSERT_TRUE(w.anim->finished);
    ASSERT_GT(w.anim->overrun, 0.0f);
    w.anim->restart();
    EXPECT_FALSE(w.anim->finished);
    EXPECT_EQ(w.anim->overrun, 0.0f);
    EXPECT_EQ(w.anim->loopCounter, 1.0f);
    EXPECT_EQ(w.anim->currentTrack, -1);
    EXPECT_EQ(w.anim->getShiftParameter(), nullptr);
    // The actor's restart enters its default state again: a hard cut.
    w.anim->blendTime = 5.0f;
    w.start();
    EXPECT_EQ(w.head()->aID, WALK_TRACK);
    EXPECT_EQ(w.head()->bt, 0.0f);
    EXPECT_EQ(w.actor->states.head->next, nullptr);
}

TEST(Anim, RecordKeepsThePlaybackFields)
{
    eRef<Anim> anim(new Anim);
    anim->overrun = 0.25f;
    anim->finished = true;
    anim->loopCounter = 3.0f;
    eRef<Anim> now = loadAs<Anim>(saveBytes(anim));
    ASSERT_TRUE(now);
    EXPECT_EQ(std::string(*now->getName()), "anim");
    EXPECT_EQ(now->overrun, 0.25f);
    EXPECT_TRUE(now->finished);
    EXPECT_EQ(now->loopCounter, 3.0f);
    // Before version 64 the record has no loop counter.
    eRef<Anim> old = loadAs<Anim>(saveBytes(anim, 63), 42);
    ASSERT_TRUE(old);
    EXPECT_EQ(old->overrun, 0.25f);
    EXPECT_TRUE(old->finished);
    EXPECT_EQ(old->loopCounter, 1.0f);
}
