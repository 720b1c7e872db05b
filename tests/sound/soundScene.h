// What the playing-sound, sound-key and emitter tests share: a started sound
// device with a one-shot and a looped sample on its disc, and an emitter whose
// rule the test sets (heard or not, how loud, where).
#pragma once

#include "startedSound.h"

#include "sound/Sample.h"
#include "sound/SndEmiter.h"
#include "sound/SoundDevice.h"
#include "sound/VirtualSoundGCN.h"
#include "sound/sound.h"

#include "ax/ax.h"

#include <cstdint>

class TestEmitter : public eSndEmiter {
public:
    bool audible = true;
    float volume = 1.0f, pan = 0.0f;
    int calls = 0;
    float lastStep = -1.0f;
    bool calcParams(eSoundParams* p, float step) override
    {
        ++calls;
        lastStep = step;
        p->pan = pan;
        p->volume = audible ? volume : 0.0f;
        p->third = 1.0f;
        return audible;
    }
};

// Counts its updates and answers as told.
class CountingCallback : public eSoundCallback {
public:
    int updates = 0;
    bool keep = true;
    float lastStep = -1.0f, lastTime = -1.0f;
    bool update(eSound*, eAnimate*, float step, float time) override
    {
        ++updates;
        lastStep = step;
        lastTime = time;
        return keep;
    }
};

inline uint32_t voiceRatio(const eSound* s)
{
    const AXVPB* v = s->getVoice()->getVoice();
    return uint32_t(v->pb.src.ratioHi) << 16 | v->pb.src.ratioLo;
}

// Sound on, with "shot.wav" (a one-shot), "loop.wav" (looped) and the
// hero's soft steps on the disc, 16 kHz each.
class SoundScene {
public:
    explicit SoundScene(const char* tag) : sound(tag)
    {
        sound.writeTone("shot.dsp");
        sound.writeTone("loop.dsp", 700, 16000, true);
        sound.writeTone("loop2.dsp", 700, 16000, true);
        soundCalls.clear();
    }
    eSample* shot() const { return createSmpl("shot.wav", false, false); }
    eSample* loop() const { return createSmpl("loop.wav", false, false); }

    StartedSound sound;
};
