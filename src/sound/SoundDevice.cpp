#include "sound/SoundDevice.h"

#include "core/CallLog.h"
#include "core/fileio.h"

#include "sound/Sample.h"
#include "sound/SndEmiter.h"
#include "sound/sound.h"
#include "sound/VirtualSoundGCN.h"

#include <algorithm>
#include <strings.h>

eArray<eSample*> eSoundDevice::samples;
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

void eSoundDevice::initialize(void*)
{
    isNoSound = false;
}
void eSoundDevice::terminate() {}

void callbackAudioFrame()
{
    callbackAudioFrameCounter.fetch_add(1, std::memory_order_relaxed);
}

void setDirtFlagForSounds()
{
    for (int i = 0; i < eVirtualSound::playedSounds.count; ++i)
        eVirtualSound::playedSounds.data[i]->markDirty();
}

void eSoundDevice::removeSmpls()
{
    for (eSample* s : samples)
        s->unRef();
    samples.empty();
}

void eSoundDevice::purgeCache()
{
    recordCall("eSoundDevice::purgeCache");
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
    eSample* s;
    if (speech && !noUpload) {
        eGCAdpcm loader;
        loader.load(eFS::addExt(key, "dsp"));
        s = new eSample(loader, speech, noUpload);
        s->setName(key);
    } else {
        s = new eSample(key);
        s->notUploaded = noUpload;
    }
    s->mkRef();
    eSoundDevice::samples.add(s);
    return s;
}
