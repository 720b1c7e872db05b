/*
 * Plays animation tracks and fades from one to the next. eAnimate keeps its states newest first:
 * play adds one at the head and, when blending, leaves the older ones running behind it. Each
 * update scales the time step by the playback rate, advances the states from the head on, and
 * drops everything older than the first fully blended one. A state turns its running time into a
 * looped position (citt), an unlooped one (cott), their previous values (pitt, pott) and a weight
 * w. The serializers serve loading and saving alike, so the order of their calls is the file
 * layout.
 */
#include "scene/Animate.h"

#include "core/Archive.h"
#include "core/cameraMath.h"

#include <cmath>
#include <iomanip>
#include <ostream>

// play and quartz copy this into the new state's bs, the time from which its blend is measured.
float eAnimate_play_arg4_startFrame = 0.0f;

// ---- eTrack

void eTrack::serialize(eArchive& ar)
{
    ar << name << interval;
    ar.swap4(&loopType);
    if (ar.version() >= 46 && ar.version() <= 124) {
        // A table of floats that these versions kept and nothing uses.
        unsigned n = 0;
        // n stays 0 when saving, so an empty table is written.
        ar.swap4(&n);
        ar.checkCount(n, 4);
        for (unsigned i = 0; i < n; ++i) {
            float unused;
            ar.swap4(&unused);
        }
    }
}

eObject* eTrack::clone(eCloner&)
{
    return new eTrack(name, interval.start, interval.end, loopType);
}

// ---- eAnimState

void eAnimState::serialize(eArchive& ar)
{
    ar.swap4(&aID);
    ar.swap4(&factor);
    ar.swap4(&time);
    ar.swap4(&citt);
    ar.swap4(&pitt);
    ar.swap4(&bt);
    ar.swap4(&bs);
    ar.swap4(&w);
    ar.swap4(&loopType);
    ar << interval;
    if (ar.version() >= 38)
        ar.swap4(&step);
    else if (ar.isLoading())
        step = 0.0f;
    if (ar.version() >= 111) {
        ar.swap4(&cott);
        ar.swap4(&pott);
        ar.swap4(&bef);
        ar.swap4(&bet);
    } else if (ar.isLoading()) {
        cott = citt;
        bef = bet = 0.0f;
    }
}

// Returns true once the state is fully blended in, which tells eAnimate::update that the older
// ones can go.
bool eAnimState::update(float dt)
{
    // Saved before the time moves on, so that the previous and current values span exactly this
    // step.
    pitt = citt;
    pott = cott;
    time += dt;
    step = dt;

    bool blendedIn = true;
    w = 1.0f;
    // A blend time of 0 means full weight at once and keeps the division away from zero. With bt =
    // 0.5 and bs = 0, time 0.2 gives f = 0.4 and an eased weight; from time 0.5 on the weight is
    // 1.
    if (bt > 0.0f) {
        const float f = (time - bs) / bt;
        if (f < 1.0f) {
            w = ease(f, bef, bet);
            blendedIn = false;
        }
    }

    const float start = interval.start;
    const float len = interval.end - start;
    switch (loopType) {
    case LOOP_SINGLE:
        // For an interval of 10 to 40 and time 35, citt stops at 40 while cott runs on to 45.
        cott = time + start;
        citt = (time < len ? time : len) + start;
        break;
    case LOOP_REPEAT:
        // fmod by a length of 0 would give NaN, so a track of no length stays at its start.
        if (len == 0.0f) {
            citt = cott = start;
        } else {
            // For an interval of 10 to 40 and time 65, citt is 10 + 5 = 15 and cott is 75.
            citt = start + std::fmod(time, len);
            cott = time + start;
        }
        break;
    default:
        // Other loop types, LOOP_QUARTZ among them, use the running time as it is, without the
        // interval.
        citt = cott = time;
        break;
    }
    return blendedIn;
}

void eAnimState::dump(std::ostream& os, eAnimate* owner)
{
    os << " aID:  " << aID;
    if (owner && owner->trackCount() > 0) {
        const eTrack* t = owner->getTrack(aID);
        os << "  [" << (t ? t->name : eString("?")) << "]";
    }
    os << " time: " << time << " citt: " << citt << " pitt: " << pitt << " cott: " << cott << " pott: " << pott
       << " bt: " << bt << " bs: " << bs << " bef: " << bef << " bet: " << bet << " w: " << w << "\n";
}

void eAnimState::restart()
{
    bs = 0.0f;
    time = 0.0f;
    bt = 0.0f;
    w = 1.0f;
    citt = pitt = cott = pott = interval.start;
}

void eAnimState::play(float blendTime, float startTime)
{
    bs = 0.0f;
    bt = blendTime;
    bef = bet = 0.0f;
    factor = 1.0f;
    time = startTime;
    w = 1.0f;
    if (blendTime > 0.0f) {
        // A start inside the blend begins with part of the weight: 2 into a blend of 8 gives 0.25.
        // This first value is linear; the next update replaces it with the eased one.
        const float f = startTime / blendTime;
        w = f < 1.0f ? f : 1.0f;
    }
    step = 0.0f;
    citt = pitt = cott = pott = startTime + interval.start;
}

// ---- eAnimate

eAnimate::eAnimate(int) {}

eAnimate::~eAnimate()
{
    states.clear();
    tracks.create(0, 0);
}

// Makes item the tail and deletes everything behind it. The list is cut first, and each next
// pointer is read before its item is deleted.
void eAnimate::dropOlderThan(eBiList2<eRef<eAnimState>>::Item* item)
{
    auto* older = item->next;
    item->next = nullptr;
    states.tail = item;
    while (older) {
        auto* next = older->next;
        delete older;
        older = next;
    }
}

void eAnimate::play(int track, float blendTime, float startTime)
{
    const eTrack* t = getTrack(track);
    // An unknown track leaves the states, and the pause, as they were.
    if (!t)
        return;
    paused = 0;
    if (blendTime == 0.0f)
        states.clear();
    auto* s = new eAnimState;
    s->aID = track;
    // Interval and loop type are copied, so later changes to the track do not reach a state
    // already playing.
    s->interval = t->interval;
    s->loopType = t->loopType;
    s->play(blendTime, startTime);
    // Has to follow s->play, which resets bs to 0.
    s->bs = eAnimate_play_arg4_startFrame;
    states.insertBeforeHead(eRef<eAnimState>(s));
}

void eAnimate::quartz(int track, float blendTime)
{
    // The track is not read: its number only tells multi-track controllers
    // which curve to follow.
    paused = 0;
    states.clear();
    auto* s = new eAnimState;
    s->aID = track;
    s->bt = blendTime;
    s->bs = eAnimate_play_arg4_startFrame;
    s->w = blendTime > 0.0f ? 0.0f : 1.0f;
    s->interval = eInterval(0.0f, 1.0e30f);
    s->loopType = LOOP_QUARTZ;
    states.insertBeforeHead(eRef<eAnimState>(s));
}

void eAnimate::restart()
{
    clock = 0.0f;
    oldRate = newRate = 1.0f;
    rateElapsed = rateDuration = 0.0f;
    if (tracks.count > 0) {
        // A hard cut to the newest state's track; with nothing playing there
        // is no track to replay.
        if (const eAnimState* head = headState())
            play(head->aID, 0.0f, startFrame);
        // Has to come after play, which clears paused.
        paused = playOnRestart ? 0 : 1;
    } else if (states.head) {
        headState()->restart();
        dropOlderThan(states.head);
    }
}

// Not a pure query: when the blend is over it zeroes rateDuration, which ends it. Going from rate
// 1 to 3 over 4 units of time, 1 unit in gives 1 + 0.25 * 2 = 1.5.
float eAnimate::computeRate()
{
    if (rateDuration > 0.0f) {
        const float f = rateElapsed / rateDuration;
        if (f >= 1.0f) {
            rateDuration = 0.0f;
            return newRate;
        }
        return oldRate + f * (newRate - oldRate);
    }
    return newRate;
}

void eAnimate::setRate(float rate, float blendTime)
{
    if (blendTime == 0.0f) {
        oldRate = newRate = rate;
        rateElapsed = rateDuration = 0.0f;
    } else {
        // Read before the fields below change, so a new rate set in mid-blend starts from the rate
        // reached, without a jump.
        oldRate = computeRate();
        newRate = rate;
        rateElapsed = 0.0f;
        rateDuration = blendTime;
    }
}

void eAnimate::update(float dt, float, eAnimate*)
{
    // The rate's own blend runs on unscaled time; only the states and the clock get the scaled
    // step.
    rateElapsed += dt;
    const float rate = computeRate();
    const float step = dt * rate;
    clock += step;
    lastStep = step;
    for (auto* item = states.head; item; item = item->next) {
        // A fully blended state hides every older one: they go.
        if (item->value->update(step) && item->next) {
            dropOlderThan(item);
            break;
        }
    }
}

int eAnimate::getAnimByName(const eString& name) const
{
    for (int i = 0; i < tracks.count; ++i)
        if (tracks.data[i] && tracks.data[i]->name == name)
            return i;
    return -1;
}

// Compares with what a restart from track 0 would give: rate 1 and time at startFrame. With
// playOnRestart set, or with nothing playing, it reports no change.
bool eAnimate::wasStateChanged()
{
    if (playOnRestart)
        return false;
    if (computeRate() != 1.0f)
        return false;
    const eAnimState* head = headState();
    if (!head)
        return false;
    return head->aID != 0 || head->time != startFrame;
}

void eAnimate::serialize(eArchive& ar)
{
    ar.serializeList(states);
    // From version 45 on, dynamicOnly archives carry the states but not the tracks.
    if (!(ar.dynamicOnly && ar.version() >= 45)) {
        if (ar.version() >= 125) {
            serializeRefArray(ar, tracks);
        } else {
            // Older files hold each track's record inline, after a word that
            // is not used; the track still takes a reference index.
            int n = tracks.count;
            ar.swap4(&n);
            if (ar.isLoading()) {
                tracks.create(0, 0);
                // The count comes from the file, so it goes to checkCount, at 20 bytes a record,
                // before it sizes the array.
                ar.checkCount(unsigned(n), 4 + 4 + 8 + 4);
                tracks.create(0, n);
                for (int i = 0; i < n; ++i)
                    tracks.add(eRef<eTrack>(new eTrack));
            }
            for (int i = 0; i < n; ++i) {
                unsigned unused = 0;
                ar.swap4(&unused);
                eTrack none; // a missing track is written empty
                eTrack* t = tracks.data[i] ? (eTrack*)tracks.data[i] : &none;
                ar.addRef(static_cast<eSerializable*>(t));
                t->serialize(ar);
            }
        }
    }
    ar.swap1(&paused);
    if (ar.version() >= 89) {
        ar.swap4(&startFrame);
        ar.swap1(&playOnRestart);
    } else if (ar.isLoading()) {
        startFrame = 0.0f;
        // Older files lack the flag, so it follows from paused, which must have been read by now:
        // an animation saved running plays on restart.
        playOnRestart = paused == 0 ? 1 : 0;
    }
}

void eAnimate::dumpTracks(std::ostream& os) const
{
    os << "Tracks: \n";
    for (int i = 0; i < tracks.count; ++i) {
        const eTrack* t = tracks.data[i];
        os << std::setw(2) << i << ": (name: ";
        if (t)
            os << t->name << ", interval: " << t->interval << ", LT: " << t->loopType;
        os << ") \n";
    }
    os << "\n";
}

void eAnimate::dumpState(std::ostream& os)
{
    // computeRate may end a finished rate blend, which is why this dump is not const.
    os << "Animate: [rate: " << computeRate() << ", startFrame: " << startFrame << "]";
    for (auto* item = states.head; item; item = item->next)
        item->value->dump(os, this);
    os << "\n";
}

E_REGISTER_CLASS(eTrack, 0xac000000, eRefCounter, &eObject::handler)
E_REGISTER_CLASS(eAnimState, 0xac000001, eRefCounter, &eObject::handler)
