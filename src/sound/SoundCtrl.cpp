/*
 * Turns a span of animation time into sound plays. eMultiSoundCtrl::emit picks the controller of
 * the head state's track and hands it that state's previous and current frame; eSoundCtrl::emit
 * walks the keys in time order, repeating them in cycles as long as end minus start, and plays
 * those that fall in the span. uploadSamples belongs before play, so that samples are already
 * cached, and it may rewrite a controller's range, which every emitter sharing that controller
 * then sees.
 */
#include "sound/SoundCtrl.h"

#include "core/Archive.h"
#include "core/Logf.h"
#include "scene/Animate.h"
#include "sound/Sample.h"
#include "sound/SndEmiter.h"
#include "sound/SoundDevice.h"

#include <cmath>
#include <ostream>

E_REGISTER_CLASS(eSoundCtrl, 0x44444555, eCtrlBase, &eObject::handler)

eSoundCtrl::~eSoundCtrl() = default;

const char* eSoundCtrl::typeName(int type)
{
    switch (type) {
    case OORT_NONE:
        return "OORT_NONE";
    case OORT_LOOP:
        return "OORT_LOOP";
    case OORT_PINGPONG:
        return "OORT_PINGPONG";
    default:
        return "OORT_<invalid>";
    }
}

void eSoundCtrl::dump(std::ostream& os, int)
{
    os << "SoundCtrl: " << typeName(before) << typeName(after) << "(" << start << ", " << end << ")\n";
}

namespace {

bool isOdd(int c)
{
    // The low bit also works for the negative cycles before the range: -1 & 1 is 1, whereas -1 % 2
    // is -1.
    return (c & 1) != 0;
}

} // namespace

void eSoundCtrl::emit(float p, float t, eSndEmiter* emitter)
{
    const int n = keys.count;
    if (n == 0 || !emitter)
        return;
    const float S = start, E = end;
    // The span is [p, t), so a key at S waits when t equals S, while p equal to E still goes on.
    if (before == OORT_NONE && t <= S)
        return;
    if (after == OORT_NONE && p > E)
        return;
    const float R = E - S;
    // R is a divisor below and the step between cycles; at zero the walk would never advance in
    // time.
    if ((before != OORT_NONE || after != OORT_NONE) && !(R > 0.0f))
        return;
    // A time no cycle number can hold emits nothing.
    if (!std::isfinite(p) || !std::isfinite(t))
        return;
    const eSoundKey* k = keys.data;

    // Where the walk begins: cycle c, key i.
    int c = 0, i = 0;
    if (!(p < S && before == OORT_NONE)) {
        float q = p;
        float cycle = 0.0f;
        if (p < S) {
            const float x = p - S;
            cycle = std::floor(x / R);
            // fmod keeps the sign of x, hence the added R: with S 0, E 10 and p -3, cycle is -1
            // and q is 7.
            q = S + R + std::fmod(x, R);
        } else if (p > E) {
            const float x = p - S;
            cycle = std::floor(x / R);
            q = S + std::fmod(x, R);
        }
        // Checked before the cast, as converting a float too large for int is undefined.
        if (!(std::fabs(cycle) < float(1 << 30)))
            return;
        c = int(cycle);
        const bool pingPong = (p < S ? before : after) == OORT_PINGPONG;
        if (!isOdd(c) || !pingPong) {
            if (q < k[0].time) {
                i = 0;
            } else if (q > k[n - 1].time) {
                ++c;
                i = pingPong ? n - 1 : 0;
            } else {
                while (k[i].time < q)
                    ++i;
            }
        } else {
            // A reversed cycle: visited from the last key down, so the first
            // key whose mirrored time is not before p; none, and the walk
            // goes on with the next cycle's first key.
            i = n - 1;
            while (i >= 0 && float(c) * R + S + (E - k[i].time) < p)
                --i;
            if (i < 0) {
                ++c;
                i = 0;
            }
        }
    }

    const int firstCycle = c;
    for (;;) {
        const int mode = c < 0 ? before : after;
        const bool backwards = mode == OORT_PINGPONG && isOdd(c);
        // With S 0 and E 10, a key at 3 falls at 13 in looped cycle 1, and at 10 + 0 + (10 - 3) =
        // 17 when that cycle runs backwards.
        const float expanded = backwards ? float(c) * R + S + (E - k[i].time) : float(c) * R + k[i].time;
        // Relies on keys in increasing time: the first at or past t ends the walk, and a call
        // starting at t picks it up.
        if (expanded >= t)
            return;
        if (c - firstCycle > kMaxCycles) {
            warningf("sound keys: a frame from %g to %g crosses more than %d cycles of (%g, %g); the rest is "
                     "not played",
                     p, t, kMaxCycles, S, E);
            return;
        }
        // Keys outside the range are stepped over silently but still count as places in the walk.
        if (S <= k[i].time && k[i].time <= E)
            emitter->play(createSmpl(k[i].name, false, false), &keys.data[i]);
        if (backwards) {
            if (i == 0)
                ++c;
            else
                --i;
        } else if (i == n - 1) {
            if (mode == OORT_NONE)
                return;
            // A ping-pong turns round on the same index: i stays at the last key, where the
            // backward cycle begins.
            ++c;
            if (mode != OORT_PINGPONG)
                i = 0;
        } else {
            ++i;
        }
    }
}

void eSoundCtrl::serialize(eArchive& ar)
{
    ar.swap4(&before);
    ar.swap4(&after);
    ar.swap4(&start);
    ar.swap4(&end);
    ar << keys;
}

eArchive& operator<<(eArchive& ar, eArray<eSoundKey>& keys)
{
    unsigned n = unsigned(keys.count);
    ar.swap4(&n);
    const bool old = ar.version() < 91;
    if (ar.isLoading()) {
        // time, a string tag, volume; the old form's two words before.
        n = ar.checkCount(n, old ? 20 : 12);
        // Sized in full before the loop, so the key addresses given to addRef stay put while the
        // rest load.
        keys.create(int(n), int(n));
    }
    for (unsigned j = 0; j < n; ++j) {
        eSoundKey& key = keys.data[j];
        if (old) {
            // The old form numbers each key as an object met.
            ar.addRef(static_cast<void*>(&key));
            unsigned unused = 0;
            ar.swap4(&unused);
            ar.swap4(&unused);
        }
        ar.swap4(&key.time);
        ar << key.name;
        ar.swap4(&key.volume);
        if (ar.version() >= 96)
            ar.swap1(&key.random);
        else if (ar.isLoading())
            key.random = false;
    }
    return ar;
}

void eMultiSoundCtrl::shareFrom(const eMultiSoundCtrl& other)
{
    // The own list is emptied first, so other must be a different object.
    ctrls.empty();
    for (int i = 0; i < other.ctrls.count; ++i)
        ctrls.add(other.ctrls.data[i]);
}

void eMultiSoundCtrl::emit(float, float, eAnimate* anim, eSndEmiter* emitter)
{
    eAnimState* state = anim ? anim->headState() : nullptr;
    if (!state || state->aID < 0 || state->aID >= ctrls.count)
        return;
    if (eSoundCtrl* ctrl = ctrls.data[state->aID])
        ctrl->emit(state->pitt, state->citt, emitter);
}

void eMultiSoundCtrl::uploadSamples()
{
    for (int c = 0; c < ctrls.count; ++c) {
        eSoundCtrl* ctrl = ctrls.data[c];
        if (!ctrl)
            continue;
        eSample* last = nullptr;
        for (int i = 0; i < ctrl->keys.count; ++i)
            last = createSmpl(ctrl->keys.data[i].name, false, false);
        // A lone looping key keeps its loop going: re-emitted every second,
        // which restarts it when it was stopped.
        if (ctrl->keys.count == 1 && last && last->isLooped() &&
            (ctrl->before == OORT_NONE || ctrl->after == OORT_NONE)) {
            // A key at 12 gets the range 12 to 42 and comes round again at 42, 72 and so on; a
            // zero-length range would make emit return at once.
            ctrl->before = ctrl->after = OORT_LOOP;
            ctrl->start = ctrl->keys.data[0].time;
            ctrl->end = ctrl->keys.data[0].time + 30.0f;
        }
    }
}

eArchive& operator<<(eArchive& ar, eMultiSoundCtrl& multi)
{
    unsigned n = unsigned(multi.ctrls.count);
    ar.swap4(&n);
    if (ar.isLoading()) {
        n = ar.checkCount(n, 4);
        multi.ctrls.create(int(n), int(n));
    }
    for (unsigned i = 0; i < n; ++i)
        ar << multi.ctrls.data[i];
    return ar;
}
