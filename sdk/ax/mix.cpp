/*
 * Keeps a channel of levels and pan for each voice and turns it into the left and right gains the
 * audio frame multiplies samples by. The setters only store values; MIXUpdateSettings computes the
 * gains of the active channels and takes over the sound mode, so changes made between two updates
 * are heard together. A voice finds its channel by its index, once MIXInitChannel has made it
 * active.
 */
#include "ax/mix.h"

#include <algorithm>
#include <cmath>

#include "ax/axInternal.h"
#include "os/os.h"

namespace {

struct Channel {
    bool active = false;
    u32 mode = 0;
    int input = MIX_SILENCE, auxA = MIX_SILENCE, auxB = MIX_SILENCE;
    int pan = 64, span = 127, fader = 0;
    // What the voice plays with, from the last MIXUpdateSettings.
    f32 left = 0.0f, right = 0.0f;
};

// mode is what was asked for last; appliedMode is what the frame reads, and follows only in
// MIXUpdateSettings.
struct MIXState {
    Channel channels[AX_MAX_VOICES];
    u32 mode = MIX_SOUND_MODE_STEREO;
    u32 appliedMode = MIX_SOUND_MODE_STEREO;
};
MIXState g_mix;


// Null for a null voice, a pointer that is not the voice table's own entry, or an inactive
// channel; setters then do nothing and getters give defaults.
Channel* channel(const AXVPB* voice)
{
    if (!voice || voice != AXHostVoice(voice->index))
        return nullptr;
    Channel& c = g_mix.channels[voice->index];
    return c.active ? &c : nullptr;
}

} // namespace

f32 MIXHostGain(int level)
{
    if (level <= MIX_SILENCE)
        return 0.0f;
    // Tenths of a decibel over 200 is the amplitude exponent: level 0 gives 1, and -60 gives
    // 10^-0.3, about 0.5.
    return std::pow(10.0f, f32(level) / 200.0f);
}

void MIXHostPanGains(int pan, f32* left, f32* right)
{
    pan = std::clamp(pan, 0, 127);
    // A quarter turn over each half, so that 0, 64 and 127 are exactly left,
    // centre and right; the sum of the squares stays 2.
    constexpr f32 kQuarter = 0.78539816f;
    // Pan 32 gives an angle of 0.393, so left is about 1.307 and right about 0.541.
    const f32 angle = pan <= 64 ? f32(pan) / 64.0f * kQuarter : kQuarter + f32(pan - 64) / 63.0f * kQuarter;
    constexpr f32 kSqrt2 = 1.41421356f;
    *left = std::cos(angle) * kSqrt2;
    *right = std::sin(angle) * kSqrt2;
    // Rounding in the cosine and sine could miss 1 slightly, so the centre is set outright.
    if (pan == 64)
        *left = *right = 1.0f;
}

void MIXHostVoiceGains(const AXVPB* voice, f32* left, f32* right)
{
    const Channel* c = channel(voice);
    *left = c ? c->left : 0.0f;
    *right = c ? c->right : 0.0f;
}

// The gains drop to 0 at once, without waiting for MIXUpdateSettings.
void mixHostResetChannel(u32 index)
{
    if (index < AX_MAX_VOICES)
        g_mix.channels[index] = Channel{};
}

u32 mixHostAppliedMode(void)
{
    return g_mix.appliedMode;
}

void MIXInit(void)
{
    AXExclusive x;
    g_mix = MIXState{};
}

void MIXQuit(void)
{
    MIXInit();
}

void MIXSetSoundMode(u32 mode)
{
    g_mix.mode = mode;
}

u32 MIXGetSoundMode(void)
{
    return g_mix.mode;
}

void MIXInitChannel(AXVPB* voice, u32 mode, int input, int auxA, int auxB, int pan, int span, int fader)
{
    // channel() would not do here, as it refuses a channel that is not active yet.
    if (!voice || voice != AXHostVoice(voice->index))
        return;
    AXExclusive x;
    Channel& c = g_mix.channels[voice->index];
    // Starting from a fresh Channel leaves both gains 0, so the voice is silent until the next
    // MIXUpdateSettings.
    c = Channel{};
    c.active = true;
    c.mode = mode;
    c.input = input;
    c.auxA = auxA;
    c.auxB = auxB;
    c.pan = std::clamp(pan, 0, 127);
    c.span = std::clamp(span, 0, 127);
    c.fader = fader;
}

void MIXReleaseChannel(AXVPB* voice)
{
    if (!voice || voice != AXHostVoice(voice->index))
        return;
    AXExclusive x;
    mixHostResetChannel(voice->index);
}

// expr is evaluated inside the exclusive section with c and value in scope, so an adjusting setter
// reads and writes its field in one step.
#define MIX_SETTER(name, field, expr)                                                                                  \
    void name(AXVPB* voice, int value)                                                                                 \
    {                                                                                                                  \
        AXExclusive x;                                                                                                   \
        if (Channel* c = channel(voice))                                                                               \
            c->field = (expr);                                                                                         \
    }
MIX_SETTER(MIXSetInput, input, value)
MIX_SETTER(MIXAdjustInput, input, c->input + value)
MIX_SETTER(MIXSetAuxA, auxA, value)
MIX_SETTER(MIXSetAuxB, auxB, value)
MIX_SETTER(MIXSetPan, pan, std::clamp(value, 0, 127))
MIX_SETTER(MIXSetSPan, span, std::clamp(value, 0, 127))
MIX_SETTER(MIXSetFader, fader, value)
MIX_SETTER(MIXAdjustFader, fader, c->fader + value)
#undef MIX_SETTER

int MIXGetInput(AXVPB* voice)
{
    const Channel* c = channel(voice);
    return c ? c->input : MIX_SILENCE;
}

int MIXGetPan(AXVPB* voice)
{
    const Channel* c = channel(voice);
    return c ? c->pan : 64;
}

int MIXGetFader(AXVPB* voice)
{
    const Channel* c = channel(voice);
    return c ? c->fader : MIX_SILENCE;
}

void MIXUpdateSettings(void)
{
    AXExclusive x;
    for (Channel& c : g_mix.channels) {
        if (!c.active)
            continue;
        // Summed in 64 bits: levels are the caller's ints.
        const s64 level = std::clamp<s64>(s64(c.input) + c.fader, MIX_SILENCE, 1000);
        // Input -100 and fader -60 sum to -160, a gain of about 0.158.
        const f32 gain = MIXHostGain(int(level));
        MIXHostPanGains(c.pan, &c.left, &c.right);
        c.left *= gain;
        c.right *= gain;
    }
    // Set in the same exclusive section as the gains, so a frame never pairs new gains with an old
    // mode.
    g_mix.appliedMode = g_mix.mode;
}
