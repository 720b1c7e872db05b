#include "sound/SoundDevice.h"

#include "core/CallLog.h"
#include "core/fileio.h"

#include "sound/Sample.h"
#include "sound/SndEmiter.h"
#include "sound/VirtualSoundGCN.h"
#include "sound/sound.h"

#include "ax/ai.h"
#include "ax/am.h"
#include "ax/arq.h"
#include "ax/ax.h"
#include "ax/mix.h"
#include "os/os.h"
#include "seq/seq.h"
#include "syn/syn.h"
#include "vm/vm.h"

#include <algorithm>
#include <cassert>
#include <strings.h>

eArray<eSample*> eSoundDevice::samples;
namespace {
// The cache is a static array, whose own end frees its storage without
// releasing what it holds: the samples still cached when the program ends
// are released before it.
struct ReleaseCachedSamples {
    ~ReleaseCachedSamples()
    {
        for (eSample* s : eSoundDevice::samples)
            s->unRef();
        eSoundDevice::samples.empty();
    }
} releaseCachedSamplesAtExit;
} // namespace
eTranslationTable eSoundDevice::transTbl;
uint32_t aramSize = 0;
uint32_t aramBase = 0;
std::atomic<uint32_t> callbackAudioFrameCounter{0};
bool eSoundDevice::isNoSound = true;
eSRP eSoundDevice::lstnrWorldSRP{eQuat(0, 0, 0, 1), ePoint3(0, 0, 0), 1.0f};
std::vector<eSoundCall> soundCalls;

void noteSoundCall(const eSoundCall& call)
{
    constexpr std::size_t kKept = 4096;
    if (soundCalls.size() >= 2 * kKept)
        soundCalls.erase(soundCalls.begin(), soundCalls.end() - kKept);
    soundCalls.push_back(call);
}
bool forceMonoOutput = false;

namespace {

uint32_t aramMemArray[2];

// Start-up steps 4 to 6, which purgeCache repeats after the restart.
void startMixing()
{
    AXRegisterCallback(callbackAudioFrame);
    if (OSGetSoundMode() == 1) {
        MIXSetSoundMode(MIX_SOUND_MODE_STEREO);
        forceMonoOutput = false;
    } else {
        MIXSetSoundMode(MIX_SOUND_MODE_MONO);
        forceMonoOutput = true;
    }
    AXRegisterAuxACallback(nullptr, nullptr);
    AXRegisterAuxBCallback(nullptr, nullptr);
    AXSetCompressor(AX_COMPRESSOR_ON);
    AXSetMode(AX_MODE_STEREO);
}

// The libraries over the sample block, then mixing: the start-up's order,
// which purgeCache repeats after quitting them.
void startLibraries()
{
    AXInit();
    MIXInit();
    SYNInit();
    SEQInit();
    AMInit(aramBase, aramSize);
    startMixing();
}

} // namespace

void eSoundDevice::initialize(void*)
{
    ARInit(aramMemArray, 2);
    ARQInit();
    AIInit(nullptr);
    // The block is the program's: a second start keeps the one it has.
    if (aramBase == 0) {
        aramSize = 0x800000;
        aramBase = ARAlloc(aramSize);
    }
    startLibraries();
    isNoSound = false;
}

void eSoundDevice::terminate() {}

void callbackAudioFrame()
{
    SEQRunAudioFrame();
    SYNRunAudioFrame();
    callbackAudioFrameCounter.fetch_add(1, std::memory_order_relaxed);
    MIXUpdateSettings();
}

void setDirtFlagForSounds()
{
    for (eVirtualSound* v : eVirtualSound::playedSounds)
        v->markDirty();
}

void eSoundDevice::removeSmpls()
{
#ifndef NDEBUG
    // Every sample is destroyed here: a voice still playing one would read
    // freed memory.
    for (eVirtualSound* v : eVirtualSound::playedSounds)
        assert(samples.find(v->getSample()) < 0 && "a voice still plays a sample of the cache");
#endif
    for (eSample* s : samples)
        s->unRef();
    samples.empty();
}

void eSoundDevice::purgeCache()
{
    recordCall("eSoundDevice::purgeCache");
    SEQQuit();
    SYNQuit();
    MIXQuit();
    AXQuit();
    startLibraries();
}

eSample* createSmpl(const eString& name, bool speech, bool noUpload)
{
    eString key = name;
    key.replace('/', '\\');
    eSoundCall call;
    call.sample = key;
    call.speech = speech;
    call.noUpload = noUpload;
    noteSoundCall(call);
    for (eSample* s : eSoundDevice::samples)
        if (strcasecmp(*s->getName(), *key) == 0)
            return s;
    const eString file = eFS::addExt(key, "dsp");
    eSample* s;
    if (!eSoundDevice::isNoSound) {
        eGCAdpcm loader;
        loader.load(file);
        s = new eSample(loader, speech, noUpload);
        s->setName(key);
    } else {
        // No sample memory before the device starts: only the name, and
        // for a speech line the envelope the speaking animation reads.
        s = new eSample(key);
        s->notUploaded = noUpload;
        if (speech && !noUpload) {
            eGCAdpcm loader;
            loader.load(file);
            loader.createSpeechBuffer(&s->speechEnvelope, &s->speechEnvelopeCount);
        }
    }
    s->mkRef();
    eSoundDevice::samples.add(s);
    // Its surface variants come with it, so no footstep waits for the disc.
    for (int material : {0x1000, 0x2000, 0x4000, 0x8000, 1})
        eSoundDevice::transTbl.convertSample(s, material);
    return s;
}
