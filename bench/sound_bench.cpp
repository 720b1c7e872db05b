// The sounds' share of a frame, in microseconds per frame.
// - BM_UpdateSounds/500: 500 looping sounds on 50 omni emitters round a
//   listener that walks past them: each frame marks the voices dirty,
//   updates every emitter (rule, voice start and stop, change-only sends)
//   and runs the post-tick refresh. Voices hold silence (no sample data),
//   so this is the update's cost, not the mixer's.
// - BM_FootstepFrame: the footstep scene: the hero's emitter on a walk of
//   two footstep keys a loop, a forest loop on an omni emitter and a hum in
//   a box, one video frame of the scene's sound work with the audio frames
//   that fall in it (1/60 s: 3 or 4 frames of 5 ms), mixed.
#include "scene/Animate.h"
#include "sound/Sample.h"
#include "sound/SndEmiter.h"
#include "sound/SoundCtrl.h"
#include "sound/SoundDevice.h"
#include "sound/VirtualSoundGCN.h"

#include "ax/ax.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// A sample known by name, held by the benchmark; looped or not.
eSample* sample(const std::string& name, bool looped)
{
    eSample* s = new eSample(name.c_str());
    if (looped)
        s->setLoop(0, 4096);
    s->mkRef();
    return s;
}

eSRP at(float x, float y)
{
    return eSRP(eQuat(0, 0, 0, 1), ePoint3(x, y, 0), 1.0f);
}

void BM_UpdateSounds(benchmark::State& state)
{
    eSoundDevice::initialize(nullptr);
    const int count = int(state.range(0));
    std::vector<eRef<eSndEmiterOmni>> emitters;
    std::vector<eSample*> samples;
    for (int i = 0; i < count; ++i) {
        if (i % 10 == 0) {
            emitters.emplace_back(new eSndEmiterOmni(200.0f, 800.0f));
            const float a = float(i) * 0.0125f;
            emitters.back()->setWorld(at(300.0f * std::cos(a), 300.0f * std::sin(a)));
        }
        // Five voices at most play one sample: a sample every five sounds.
        if (i % 5 == 0)
            samples.push_back(sample("loop" + std::to_string(i / 5) + ".wav", true));
        emitters.back()->play(samples.back(), 0.5f, 1.0f, 0.0f);
    }
    float t = 0.0f;
    for (auto _ : state) {
        t += 1.0f;
        eSoundDevice::lstnrWorldSRP = at(400.0f * std::sin(t * 0.01f), 0.0f);
        setDirtFlagForSounds();
        for (eSndEmiterOmni* e : emitters)
            e->update(nullptr, 1.0f, t, nullptr, false);
        updateSoundsFromPausedEmiters(1.0f, t);
    }
    state.counters["voices"] = double(eVirtualSound::playedSounds.count);
    emitters.clear();
    for (eSample* s : samples)
        s->unRef();
    eSoundDevice::isNoSound = true;
}
BENCHMARK(BM_UpdateSounds)->Arg(500)->Unit(benchmark::kMicrosecond);

void BM_FootstepFrame(benchmark::State& state)
{
    eSoundDevice::initialize(nullptr);
    eSoundDevice::removeSmpls();
    std::vector<eSample*> held = {sample("pim\\stepSoft1.wav", false), sample("pim\\stepSoft2.wav", false),
                                  sample("forest.wav", true), sample("hum.wav", true)};
    for (eSample* s : held) {
        s->mkRef();
        eSoundDevice::samples.add(s);
    }
    eAnimate anim;
    anim.addTrack(new eTrack("walk", 30, 60, LOOP_REPEAT));
    eRef<eSndEmiterOmni> hero = new eSndEmiterOmni(200.0f, 800.0f);
    eRef<eSoundCtrl> steps = new eSoundCtrl;
    steps->start = 30;
    steps->end = 60;
    steps->keys.create(2, 2);
    steps->keys.data[0].time = 44;
    steps->keys.data[0].name = "pim\\stepSoft1.wav";
    steps->keys.data[1].time = 59;
    steps->keys.data[1].name = "pim\\stepSoft2.wav";
    hero->getSoundKeys().ctrls.add(steps);
    anim.play(0, 0, 0);
    eRef<eSndEmiterOmni> forest = new eSndEmiterOmni(200.0f, 800.0f);
    forest->setWorld(at(0, 100));
    forest->play(held[2], 0.6f, 1.0f, 0.0f);
    eRef<eSndEmiterBox> hum = new eSndEmiterBox;
    hum->innerHalf = ePoint3(60, 60, 60);
    hum->outerHalf = ePoint3(160, 160, 120);
    hum->setWorld(at(-90, 0));
    hum->play(held[3], 0.6f, 1.0f, 0.0f);
    const eSRP world = at(0, 0);
    float t = 0.0f;
    unsigned audioFrames = 0;
    for (auto _ : state) {
        t += 1.0f;
        eSoundDevice::lstnrWorldSRP = at(0.0f, 100.0f - std::fmod(t, 400.0f));
        hero->setWorld(eSoundDevice::lstnrWorldSRP);
        anim.update(1.0f, t, nullptr);
        setDirtFlagForSounds();
        for (eSndEmiter* e : {static_cast<eSndEmiter*>(hero), static_cast<eSndEmiter*>(forest),
                              static_cast<eSndEmiter*>(hum)})
            e->update(&anim, 1.0f, t, &world, false);
        updateSoundsFromPausedEmiters(1.0f, t);
        // 200 audio frames a second against 60 video frames.
        for (const unsigned due = unsigned(t * 200.0f / 60.0f); audioFrames < due; ++audioFrames)
            AXHostRunFrame();
    }
    hero = nullptr;
    forest = nullptr;
    hum = nullptr;
    eSoundDevice::removeSmpls();
    for (eSample* s : held)
        s->unRef();
    eSoundDevice::isNoSound = true;
}
BENCHMARK(BM_FootstepFrame)->Unit(benchmark::kMicrosecond);

} // namespace
