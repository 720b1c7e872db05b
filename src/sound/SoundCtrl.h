// Sound keys: sounds placed on an animation's time line (at this frame of the
// walk, a footstep). An emitter carries one eSoundCtrl per animation track of
// its pivot, gathered in an eMultiSoundCtrl; every frame the controller of the
// track playing emits the keys that the animation crossed since the previous
// frame, each played on the emitter. Out of its key range a controller
// repeats its keys as a loop or a ping-pong, or stays silent.
#pragma once

#include "core/Array.h"
#include "core/String.h"
#include "scene/Ctrl.h"

#include <iosfwd>

class eAnimate;
class eArchive;
class eSndEmiter;

// A key: its time (scene time units), the sample, the volume and whether
// volume and pitch vary at random.
class eSoundKey : public eKeyBase {
public:
    eString name;
    float volume = 1.0f;
    bool random = false;
};

class eSoundCtrl : public eCtrlBase {
    E_TYPE(eSoundCtrl)
public:
    // A call crossing more cycles than this stops there, with a warning: a
    // jump of the animation's clock must not become a burst of sounds.
    static constexpr int kMaxCycles = 1000;

    // Out-of-range types (OORT_NONE, OORT_LOOP, OORT_PINGPONG; any other
    // value emits as a loop).
    int before = OORT_NONE;
    int after = OORT_NONE;
    float start = 0.0f;
    float end = 0.0f;
    // In increasing time.
    eArray<eSoundKey> keys;

    eSoundCtrl() = default;
    ~eSoundCtrl() override;

    // Plays every key whose time, on the time line the out-of-range types
    // expand, lies in [previous, now).
    void emit(float previous, float now, eSndEmiter* emitter);
    // "SoundCtrl: ", the two types' names, "(start, end)" and a line end.
    void dump(std::ostream& os, int depth) override;
    void serialize(eArchive& ar) override;

    // "OORT_NONE", "OORT_LOOP", "OORT_PINGPONG" or "OORT_<invalid>".
    static const char* typeName(int type);
};

// The keys' record: a count, then each key in the layout of the archive's
// version.
eArchive& operator<<(eArchive& ar, eArray<eSoundKey>& keys);

// An emitter's controllers, indexed by the animation track of its pivot;
// shared by reference with the emitter's copies.
class eMultiSoundCtrl {
public:
    eArray<eRef<eSoundCtrl>> ctrls;

    eMultiSoundCtrl() = default;
    eMultiSoundCtrl(const eMultiSoundCtrl&) = delete;
    eMultiSoundCtrl& operator=(const eMultiSoundCtrl&) = delete;

    // The same controllers, shared.
    void shareFrom(const eMultiSoundCtrl& other);
    int count() const { return ctrls.count; }

    // Emits the keys of the track playing on anim: the head state's track
    // picks the controller, run from the state's previous to its current
    // frame. The two floats are not used.
    void emit(float step, float time, eAnimate* anim, eSndEmiter* emitter);
    // Creates every key's sample ahead of play; a controller whose one key
    // is a looped sample and that is silent on a side becomes a loop of 30
    // units from that key.
    void uploadSamples();
};

// A count, then that many controllers in object form (null entries stay).
eArchive& operator<<(eArchive& ar, eMultiSoundCtrl& multi);

extern unsigned eSoundCtrl_ClassID;
