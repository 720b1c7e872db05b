/*
 * Starts an actor's animation tracks as its script changes state and reports when the playing
 * track ends. begin resolves the script's states to track indices and stores each index in its
 * state, so enter only has to read a number. A transition hands its blend settings to shift, which
 * keeps them for enter to use when it starts the track through startTrack. Afterwards update
 * compares the newest animation state's time with the track's length and sets finished, overrun
 * and loopCounter, on which the statuses, the "finished" event and the next track's start time
 * draw.
 */
#include "script/Anim.h"

#include "core/Archive.h"
#include "core/random.h"
#include "scene/Animate.h"
#include "script/Actor.h"
#include "script/Namespace.h"
#include "script/State.h"

#include <algorithm>
#include <cstring>

E_REGISTER_CLASS(Anim, 0x20001, Gadget, &Anim::handler)

static GadgetMembers animMembers(
    &Anim::_TypeInfo,
    {gadgetMember<&Anim::sendFinishedInLooping>(Anim::SEND_FINISHED_IN_LOOPING),
     gadgetMember<&Anim::useRandomFrame>(Anim::USE_RANDOM_FRAME), gadgetMember<&Anim::startFrame>(Anim::START_FRAME),
     gadgetMember<&Anim::blendTime>(Anim::BLEND_TIME), gadgetMember<&Anim::blendEaseTo>(Anim::BLEND_EASE_TO),
     gadgetMember<&Anim::blendEaseFrom>(Anim::BLEND_EASE_FROM),
     gadgetMember<&Anim::allowLatencyTrackingSingle>(Anim::ALLOW_LATENCY_TRACKING_SINGLE),
     gadgetMember<&Anim::allowLatencyTrackingRepeat>(Anim::ALLOW_LATENCY_TRACKING_REPEAT),
     gadgetMember<&Anim::loopType>(Anim::LOOP_TYPE)});

namespace {

// Takes null as well, so that the error texts can name a missing parameter.
const char* classNameOf(const eObject* p)
{
    return p ? p->getType()->getName() : "<null>";
}

// The state's own text, else that of the nearest enclosing state with one.
const eString& inherit(State* state, const eString& (State::*field)() const)
{
    // The walk starts at the state itself, so its own text wins over an outer one. The state must
    // not be null: when no level has a text, its own empty string is returned, which keeps the
    // reference valid.
    for (State* s = state; s; s = s->getOwner())
        if (!(s->*field)().isEmpty())
            return (s->*field)();
    return (state->*field)();
}

// The track a state names in anim: "<prefix>_<name>" with a prefix, else
// the name; -1 for no name or no such track.
int resolveTrack(State* state, const eAnimate* anim)
{
    // Name and prefix are looked up separately and may come from different levels: a state with
    // the animation name "run" inside one with the prefix "hero" gives "hero_run".
    const eString& animName = inherit(state, &State::getAnimName);
    if (animName.isEmpty() || !anim)
        return -1;
    const eString& prefix = inherit(state, &State::getAnimPrefix);
    return anim->getAnimByName(prefix.isEmpty() ? animName : prefix + "_" + animName);
}

// Run by begin over the whole state tree. A state without a usable track gets -1, replacing any
// earlier index, and enter then leaves the playing track alone.
class LinkTracks : public StateAction {
public:
    explicit LinkTracks(const eAnimate* anim) : anim(anim) {}
    void action(State* s) override { s->setAnimTrack(resolveTrack(s, anim)); }

private:
    const eAnimate* anim;
};

float clamp01(float f)
{
    return f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
}

} // namespace

Anim::Anim() : finishedMsg("finished", 0.0f)
{
    name = "anim";
    // The message is a member: a count held here keeps any reference a
    // receiver takes from ever deleting it.
    finishedMsg.mkRef();
}

eAnimate* Anim::ownerAnimate() const
{
    return owner ? owner->getAnimate() : nullptr;
}

// Loading and saving share this one order of fields. An archive older than version 64 has no loop
// counter, so loading one gives it the starting value 1. The current track and a kept shift
// parameter are not part of the record.
void Anim::serialize(eArchive& ar)
{
    Gadget::serialize(ar);
    ar.swap4(&overrun);
    ar.swap1(&finished);
    if (ar.version() >= 64)
        ar.swap4(&loopCounter);
    else if (ar.isLoading())
        loopCounter = 1.0f;
}

void Anim::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    // Without an actor there are no tracks to link: the shared states keep
    // what another actor's begin stored.
    if (!actor)
        return;
    // The actor's whole script; without one, the tree of the state begun.
    State* root = actor->getNamespace();
    if (!root) {
        root = state;
        while (root && root->getOwner())
            root = root->getOwner();
    }
    if (!root)
        return;
    LinkTracks link(ownerAnimate());
    root->traverse(link);
}

int Anim::findTrackIDByState(State* state, Actor* actor)
{
    if (!state || !actor)
        return -1;
    return resolveTrack(state, actor->getAnimate());
}

// Relies on the index that begin stored in the state, unlike findTrackIDByState, which resolves
// the names anew.
float Anim::getLength(State* state)
{
    const eAnimate* anim = ownerAnimate();
    const eTrack* track = anim && state ? anim->getTrack(state->getAnimTrack()) : nullptr;
    return track ? track->interval.end - track->interval.start : 0.0f;
}

int Anim::getStatus(const eString& statusName, eObject* argument)
{
    if (statusName == "isFinished")
        return finished ? 1 : 0;
    if (statusName == "isFinishedN") {
        if (!argument || !argument->instanceOf(&eFloat::_TypeInfo))
            error("Anim::isFinishedN(): unknown argument type %s.", classNameOf(argument));
        // loopCounter runs one ahead of the completed repeats: after two repeats it is 3, so n = 2
        // gives 1 and n = 3 gives 0.
        return static_cast<eFloat*>(argument)->value < loopCounter ? 1 : 0;
    }
    return Gadget::getStatus(statusName, argument);
}

// Shared by enter and playTrack. The finish flag and the counter are reset first, so that update
// measures the new track from its first end.
void Anim::startTrack(int track, float blend, float startTime, float easeIn, float easeOut)
{
    lastBlendTime = blend;
    loopCounter = 1.0f;
    finished = false;
    eAnimate* anim = ownerAnimate();
    float offset = startFrame;
    // A random start replaces startFrame: a draw of 0.25 on a track 4 long gives the offset 1. A
    // track that is not found counts as length 0, so its offset is 0.
    if (useRandomFrame) {
        const eTrack* t = anim ? anim->getTrack(track) : nullptr;
        offset = eRnd::draw() * (t ? t->interval.end - t->interval.start : 0.0f);
    }
    currentTrack = track;
    if (anim) {
        // The blend-in is counted from the offset, so the engine takes it as
        // the new state's start frame for this one call.
        eAnimate_play_arg4_startFrame = offset;
        anim->play(track, blend, startTime + offset);
        eAnimate_play_arg4_startFrame = 0.0f;
        // A track the animation does not hold starts nothing: the state
        // playing on is left alone.
        eAnimState* started = anim->getTrack(track) ? anim->headState() : nullptr;
        if (started) {
            started->bef = easeIn;
            started->bet = easeOut;
            // LOOP_DEFAULT is -1 and leaves the mode play gave the state; 0 and above replace it.
            if (loopType >= 0)
                started->loopType = loopType;
        }
    }
    lastEaseIn = easeIn;
    lastEaseOut = easeOut;
}

void Anim::playTrack(int track, float blend, float startTime, float easeIn, float easeOut)
{
    if (track == currentTrack)
        return;
    startTrack(track, blend, startTime, easeIn, easeOut);
}

void Anim::enter(State* state)
{
    const int track = state ? state->getAnimTrack() : -1;
    if (track < 0)
        return;
    // No track has been started since construction or the last restart, so there is nothing to
    // blend from: the track starts without blend, ease or overrun.
    if (currentTrack == -1) {
        startTrack(track, 0.0f, 0.0f, 0.0f, 0.0f);
        return;
    }
    if (track == currentTrack)
        return;

    // The properties are the defaults. A kept shift parameter overrides them: a float just the
    // blend time, a pair also the ease-in, a triple all three.
    float blend = blendTime, easeIn = blendEaseFrom, easeOut = blendEaseTo;
    // shift has let only these three classes in.
    if (eRefCounter* p = shiftParameter) {
        if (p->instanceOf(&eFloat::_TypeInfo)) {
            blend = static_cast<eFloat*>(p)->value;
        } else if (p->instanceOf(&eFloatPair::_TypeInfo)) {
            // A pair has no ease-out of its own: the property's stays.
            const auto* pair = static_cast<eFloatPair*>(p);
            blend = pair->first;
            easeIn = pair->second;
        } else if (p->instanceOf(&eFloatTriple::_TypeInfo)) {
            const auto* triple = static_cast<eFloatTriple*>(p);
            blend = triple->x;
            easeIn = triple->y;
            easeOut = triple->z;
        }
    }
    // The eases are given in fiftieths, so 25 becomes 0.5, and 80 is cut from 1.6 to 1. A negative
    // blend time counts as 0. The overrun serves as start time: with latency tracking on, a track
    // that ended 0.05 late makes the next one begin 0.05 further in.
    startTrack(track, std::max(blend, 0.0f), overrun, clamp01(0.02f * easeIn), clamp01(0.02f * easeOut));
    // Dropped after use, so that these settings do not reach a later blend that was given none.
    shiftParameter = nullptr;
}

// Null is accepted and clears what an earlier shift left. The class is checked here because enter
// casts by it.
void Anim::shift(State*, State*, eObject* parameter)
{
    if (parameter && !parameter->instanceOf(&eFloat::_TypeInfo) && !parameter->instanceOf(&eFloatPair::_TypeInfo) &&
        !parameter->instanceOf(&eFloatTriple::_TypeInfo))
        error("Anim::shift(): unknown parameter type %s.", classNameOf(parameter));
    shiftParameter = static_cast<eRefCounter*>(parameter);
}

// Refills the one message object, so a receiver that needs param or word later must copy them
// before the next send. Without an owner nothing is sent.
void Anim::sendFinished(eAnimate* anim)
{
    finishedMsg.param = overrun;
    // The word carries the clock's bits: a plain conversion of a negative or
    // huge time would be undefined.
    std::memcpy(&finishedMsg.word, &anim->clock, sizeof finishedMsg.word);
    if (owner)
        send(owner, &finishedMsg);
}

void Anim::update(eAnimate*)
{
    eAnimate* anim = ownerAnimate();
    if (!anim || anim->trackCount() == 0)
        return;
    const eAnimState* state = anim->headState();
    if (!state)
        return;
    const eTrack* track = anim->getTrack(state->aID);
    const float rate = anim->computeRate();
    // Kept so that the event goes out once, on the change from running to finished, although later
    // updates still find the track past its end.
    const bool wasFinished = finished;

    // Played backwards, a track ends at its start, so it is finished once its time falls below 0,
    // whatever the loop mode. No overrun is kept, and loopCounter stays as it is.
    if (rate < 0.0f) {
        overrun = 0.0f;
        finished = state->time < 0.0f;
        if (finished && !wasFinished)
            sendFinished(anim);
        return;
    }

    const float length = track ? track->interval.end - track->interval.start : 0.0f;
    // The mode comes from the animation state, as the gadget's own property may be -1. With length
    // 2 the first mark is 2: at time 2.1 the overrun is 0.1, the counter becomes 2 and the next
    // mark is 4. An update below the next mark clears finished again. One repeat is counted per
    // update, so after a long step the counter catches up over the following ones.
    if (state->loopType == LOOP_REPEAT) {
        const float mark = length * loopCounter;
        if (state->time >= mark) {
            finished = true;
            overrun = state->time - mark;
            loopCounter += 1.0f;
            if (sendFinishedInLooping)
                sendFinished(anim);
            if (!allowLatencyTrackingRepeat)
                overrun = 0.0f;
        } else {
            overrun = 0.0f;
            finished = false;
        }
        return;
    }

    // Modes other than repeat end here. With length 2, time 1.5 gives -0.5 and is not finished;
    // time 2.05 gives 0.05 and is.
    overrun = state->time - length;
    finished = overrun >= 0.0f;
    // Cleared before the event, whose handler may already start the next
    // track with it.
    if (!allowLatencyTrackingSingle || !finished)
        overrun = 0.0f;
    if (finished && !wasFinished)
        sendFinished(anim);
}

// With currentTrack back at -1, the next enter takes the unblended first start, even for the track
// that was playing.
void Anim::restart()
{
    finished = false;
    overrun = 0.0f;
    loopCounter = 1.0f;
    currentTrack = -1;
    lastBlendTime = lastEaseIn = lastEaseOut = 0.0f;
    shiftParameter = nullptr;
}

int Anim::handler(eObject* self, eMsg* msg)
{
    // The keys listed here must be those of animMembers, which ties them to the members. The
    // message then goes on to Gadget's handler as well.
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumAutoBProp3("sendFinishedInLooping", SEND_FINISHED_IN_LOOPING, false);
            e->enumAutoBProp3("useRandomFrame", USE_RANDOM_FRAME, false);
            e->enumAutoFProp3("startFrame", START_FRAME, 0.0f);
            e->enumAutoFProp3("blendTime", BLEND_TIME, 0.0f);
            e->enumAutoFProp3("blendEaseTo", BLEND_EASE_TO, 0.0f);
            e->enumAutoFProp3("blendEaseFrom", BLEND_EASE_FROM, 0.0f);
            e->enumAutoBProp3("allowLatencyTrackingSingle", ALLOW_LATENCY_TRACKING_SINGLE, false);
            e->enumAutoBProp3("allowLatencyTrackingRepeat", ALLOW_LATENCY_TRACKING_REPEAT, false);
            e->enumAutoIProp3("loopType", LOOP_TYPE, LOOP_DEFAULT);
            e->enumIConst("DEFAULT", LOOP_DEFAULT);
            e->enumIConst("SINGLE", 0);
            e->enumIConst("REPEAT", 1);
            e->enumIConst("QUARTZ", 2);
            e->enumMsg("pause", nullptr);
            e->enumMsg("resume", nullptr);
            // Listed twice, once for each parameter class the setRate branch takes.
            e->enumMsg("setRate", &eFloatPair::_TypeInfo);
            e->enumMsg("setRate", &eFloat::_TypeInfo);
            e->enumEvent("finished", nullptr);
            e->enumStatus("isFinished", nullptr);
            e->enumStatus("isFinishedN", &eFloat::_TypeInfo);
            e->enumShift(&eFloatTriple::_TypeInfo);
            e->enumShift(&eFloatPair::_TypeInfo);
            e->enumShift(&eFloat::_TypeInfo);
        }
        return Gadget::_TypeInfo.handler(self, msg);
    }
    auto* anim = static_cast<Anim*>(self);
    if (!anim)
        return Gadget::_TypeInfo.handler(self, msg);
    Actor* actor = anim->owner;
    // pause and resume count as handled even when there is no actor to act on.
    if (msg->name == "pause") {
        if (actor)
            actor->pause();
        return 1;
    }
    if (msg->name == "resume") {
        if (actor)
            actor->resume();
        return 1;
    }
    // A message that is no eRefMsg is refused with -1. A pair gives the rate first and its blend
    // second; a single float sets the rate with a blend of 0.
    if (msg->name == "setRate") {
        if (!msg->instanceOf(&eRefMsg::_TypeInfo))
            return -1;
        eRefCounter* p = static_cast<eRefMsg*>(msg)->param;
        float rate = 0.0f, rateBlend = 0.0f;
        if (p && p->instanceOf(&eFloatPair::_TypeInfo)) {
            rate = static_cast<eFloatPair*>(p)->first;
            rateBlend = static_cast<eFloatPair*>(p)->second;
        } else if (p && p->instanceOf(&eFloat::_TypeInfo)) {
            rate = static_cast<eFloat*>(p)->value;
        } else {
            anim->error("Anim::setRate(): unknown msg type %s.", classNameOf(p));
        }
        if (actor)
            actor->getAnimate()->setRate(rate, rateBlend);
        return 1;
    }
    return Gadget::_TypeInfo.handler(self, msg);
}
