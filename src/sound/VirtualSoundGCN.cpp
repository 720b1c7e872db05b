/*
 * Puts a sound on a hardware voice for as long as it is heard. play checks two limits, acquires a
 * voice, enters it in playedSounds and programs it silent; setAll must follow before anything is
 * heard. stop undoes play and is also run by the destructor, which keeps playedSounds free of dead
 * pointers. Pausing works through the resampling ratio, so a held sound keeps its voice, slot and
 * place in the list.
 */
#include "sound/VirtualSoundGCN.h"

#include "sound/Sample.h"
#include "sound/SoundDevice.h"
#include "sound/sound.h"

#include "ax/am.h"
#include "ax/ax.h"
#include "ax/mix.h"
#include "os/os.h"

#include <cmath>
#include <cstring>

eArray<eVirtualSound*> eVirtualSound::playedSounds;
// setAll multiplies it in, so a new master volume reaches a playing voice at its next setAll.
float mVol = 1.0f;

namespace {

// Every voice plays at unity envelope: levels are the mixer's.
AXPBVE g_ve{AX_VE_UNITY, 0};

uint16_t hi(uint32_t v)
{
    return uint16_t(v >> 16);
}

uint16_t lo(uint32_t v)
{
    return uint16_t(v & 0xFFFF);
}

} // namespace

void ax_drop_voice_callback(void*) {}

eVirtualSound::eVirtualSound(eSound* owner) : sample(owner ? owner->getSample() : nullptr), owner(owner) {}

eVirtualSound::~eVirtualSound()
{
    stop();
}

float eVirtualSound::rate() const
{
    // A sample without data has no rate: its silence plays at the output's.
    return sampleAddress != 0 ? float(sample->getSampleRate()) : 32000.0f;
}

float eVirtualSound::ratio(float pitch) const
{
    return pitch * rate() / 32000.0f;
}

void eVirtualSound::play()
{
    if (active || !sample)
        return;
    int same = 0;
    bool taken[kMaxSlots] = {};
    for (const eVirtualSound* v : playedSounds) {
        if (v->sample == sample)
            ++same;
        taken[v->slot] = true;
    }
    if (same >= kMaxPerSample)
        return;
    // slot is the lowest free number, not the index in playedSounds, so it stays the same when
    // stop moves entries about.
    int free = 0;
    while (free < kMaxSlots && taken[free])
        ++free;
    if (free == kMaxSlots)
        return;
    voice = AXAcquireVoice(kPriority, ax_drop_voice_callback, 0);
    if (!voice)
        return;
    active = true;
    slot = free;
    playedSounds.add(this);
    lastVolume = lastPan = lastPitch = -1.0f;
    dirty = false;
    paused = false;
    int address = 0;
    sample->duplicateSB(&address);
    sampleAddress = uint32_t(address);

    AXPBADPCM adpcm;
    static_assert(sizeof adpcm == eSample::kAdpcmStateSize);
    std::memcpy(&adpcm, sample->getAdpcmDescriptor(), sizeof adpcm);
    AXPBADDR addr{};
    const bool looped = sample->isLooped();
    // ADPCM addresses count 4-bit nibbles, two to a byte, and the first two nibbles of a frame are
    // its header: a sample at byte 0x1000 starts at nibble 0x2002.
    uint32_t start = 2 * sampleAddress + 2;
    uint32_t end = 2 * sampleAddress + sample->getEndAddress();
    if (sampleAddress == 0) {
        // Not in the sound memory: the block of silence, looped or not.
        start = 2 * AMGetZeroBuffer() + 2;
        end = 2 * AMGetZeroBuffer() + 2 * AM_ZERO_BUFFER_SIZE - 1;
    }
    const uint32_t loop = looped ? start : 2 * AMGetZeroBuffer() + 2;
    addr.loopFlag = looped ? AX_PB_LOOP_ON : AX_PB_LOOP_OFF;
    addr.format = AX_PB_FORMAT_ADPCM;
    addr.loopAddressHi = hi(loop);
    addr.loopAddressLo = lo(loop);
    addr.endAddressHi = hi(end);
    addr.endAddressLo = lo(end);
    addr.currentAddressHi = hi(start);
    addr.currentAddressLo = lo(start);
    // Every loop restarts the decoder as at the start of the sample.
    const AXPBADPCMLOOP adpcmLoop{adpcm.pred_scale, adpcm.yn1, adpcm.yn2};
    // The ratio is 16.16 fixed point: 22050 Hz gives 0.6890625, or 45158 after truncation; 48000
    // Hz gives 98304, halves 1 and 32768. rate() tests sampleAddress, which therefore has to be
    // set first.
    const uint32_t step = uint32_t(65536.0f * (rate() / 32000.0f));
    AXPBSRC src{};
    src.ratioHi = hi(step);
    src.ratioLo = lo(step);

    // The audio frame must never find the voice half programmed.
    const BOOL level = OSDisableInterrupts();
    AXSetVoiceType(voice, AX_PB_TYPE_NORMAL);
    AXSetVoiceAddr(voice, &addr);
    AXSetVoiceAdpcm(voice, &adpcm);
    AXSetVoiceAdpcmLoop(voice, &adpcmLoop);
    AXSetVoiceVe(voice, &g_ve);
    AXSetVoiceSrcType(voice, AX_SRC_TYPE_4TAP_8K);
    AXSetVoiceSrc(voice, &src);
    MIXInitChannel(voice, 0, MIX_SILENCE, MIX_SILENCE, MIX_SILENCE, 64, 127, 0);
    AXSetVoiceState(voice, AX_PB_STATE_RUN);
    OSRestoreInterrupts(level);
}

void eVirtualSound::stop()
{
    if (!active)
        return;
    active = false;
    AXSetVoiceState(voice, AX_PB_STATE_STOP);
    MIXReleaseChannel(voice);
    AXFreeVoice(voice);
    voice = nullptr;
    const int at = playedSounds.find(this);
    if (at >= 0) {
        playedSounds[at] = playedSounds[playedSounds.count - 1];
        playedSounds.pop();
    }
}

// Volume 1 gives -26 and 0.5 gives -61; at 0.0001 or below, or when not a number, x is 1 and the
// result is -920.
int eVirtualSound::level(float v)
{
    const float x = v > 0.0001f ? -std::log(22170.0f * v / 25273.6f) / 18.0f : 1.0f;
    return int(-900.0f * x - 20.0f);
}

int eVirtualSound::panValue(float pan)
{
    return int(64.0f * pan + 64.0f);
}

void eVirtualSound::setAll(float volume, float pan, float pitch)
{
    if (active) {
        const float v = volume * mVol;
        if (std::fabs(v - lastVolume) > 0.001f) {
            MIXSetInput(voice, level(v));
            MIXSetFader(voice, -40);
            lastVolume = v;
        }
        if (pan != lastPan) {
            lastPan = pan;
            MIXSetPan(voice, forceMonoOutput ? 64 : panValue(pan));
        }
        // A held voice keeps the change for its resume.
        if (!paused && pitch != lastPitch) {
            // While paused, lastPitch stays behind, so the first setAll after resume still sees
            // the difference and sends it.
            lastPitch = pitch;
            currentPitch = pitch;
            AXSetVoiceSrcRatio(voice, ratio(pitch));
        }
    }
    dirty = false;
}

// A one-shot that has run out leaves the RUN state and reads false here, yet stays active and
// keeps its slot until stop is called.
bool eVirtualSound::isPlaying() const
{
    if (!active)
        return false;
    return paused || voice->pb.state == AX_PB_STATE_RUN;
}

void eVirtualSound::pause()
{
    paused = true;
    if (active)
        AXSetVoiceSrcRatio(voice, 0.0f);
}

void eVirtualSound::resume()
{
    paused = false;
    if (active)
        AXSetVoiceSrcRatio(voice, ratio(currentPitch));
}

void pauseAll()
{
    for (eVirtualSound* v : eVirtualSound::playedSounds)
        v->pause();
}

// Resumes voices paused one by one as well; the list does not record who paused them.
void resumeAll()
{
    for (eVirtualSound* v : eVirtualSound::playedSounds)
        v->resume();
}
