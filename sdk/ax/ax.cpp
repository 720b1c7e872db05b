/*
 * Keeps the fixed table of voices together with the registered callbacks and output settings. A
 * caller acquires a voice by priority, fills in its parameter block through the setters, sets it
 * running and later frees it, unless a request of higher priority takes it first. Setters ignore
 * pointers outside the table, and those that write a whole block or a split value hold AXExclusive
 * meanwhile.
 */
#include "ax/ax.h"

#include <cmath>

#include "ax/axInternal.h"
#include "os/os.h"

namespace {

struct AXState {
    AXVPB voices[AX_MAX_VOICES];
    AXUserCallback callback = nullptr;
    AXAuxCallback auxA = nullptr, auxB = nullptr;
    void* auxAContext = nullptr;
    void* auxBContext = nullptr;
    u32 compressor = AX_COMPRESSOR_ON;
    u32 mode = AX_MODE_STEREO;
    // Sets the same starting values as clearVoice, without resetting mixer channels; a default
    // changed in one must be changed in the other.
    AXState()
    {
        for (u32 i = 0; i < AX_MAX_VOICES; ++i) {
            voices[i].index = i;
            voices[i].pb.ve.currentVolume = AX_VE_UNITY;
            voices[i].pb.srcSelect = AX_SRC_TYPE_4TAP_8K;
            voices[i].pb.src.ratioHi = 1;
        }
    }
};
AXState g_ax;


// The assignment also wipes the owner's callback, context and priority, which is how a voice
// becomes free again. The index comes by value, so callers can pass the voice's own index although
// the assignment overwrites it.
void clearVoice(AXVPB& v, u32 index)
{
    v = AXVPB{};
    v.index = index;
    v.pb.ve.currentVolume = AX_VE_UNITY;
    v.pb.srcSelect = AX_SRC_TYPE_4TAP_8K;
    v.pb.src.ratioHi = 1;
    mixHostResetChannel(index);
}

// Owners are not told: their voice callbacks are dropped without being called.
void resetVoices()
{
    AXExclusive x;
    for (u32 i = 0; i < AX_MAX_VOICES; ++i)
        clearVoice(g_ax.voices[i], i);
    g_ax.callback = nullptr;
    g_ax.auxA = g_ax.auxB = nullptr;
    g_ax.auxAContext = g_ax.auxBContext = nullptr;
    g_ax.compressor = AX_COMPRESSOR_ON;
    g_ax.mode = AX_MODE_STEREO;
}

// Checks only that the pointer lies in the table, not that the voice is acquired.
bool valid(const AXVPB* v)
{
    return v && v >= g_ax.voices && v < g_ax.voices + AX_MAX_VOICES;
}

u16 hi(u32 v)
{
    return u16(v >> 16);
}

u16 lo(u32 v)
{
    return u16(v);
}

} // namespace

void AXInit(void)
{
    resetVoices();
}

void AXQuit(void)
{
    resetVoices();
}

AXUserCallback AXRegisterCallback(AXUserCallback callback)
{
    AXExclusive x;
    const AXUserCallback old = g_ax.callback;
    g_ax.callback = callback;
    return old;
}

void AXRegisterAuxACallback(AXAuxCallback callback, void* context)
{
    g_ax.auxA = callback;
    g_ax.auxAContext = context;
}

void AXRegisterAuxBCallback(AXAuxCallback callback, void* context)
{
    g_ax.auxB = callback;
    g_ax.auxBContext = context;
}

void AXSetCompressor(u32 compressor)
{
    g_ax.compressor = compressor;
}

void AXSetMode(u32 mode)
{
    g_ax.mode = mode;
}

u32 AXGetMode(void)
{
    return g_ax.mode;
}

// A free voice is used first. Otherwise only a strictly lower priority gives way: if the voices
// hold 5, 3 and 3, a request at 4 takes the first 3, while a request at 3 gets null.
AXVPB* AXAcquireVoice(u32 priority, AXVoiceCallback callback, uintptr_t userContext)
{
    if (priority < AX_PRIORITY_LOWEST || priority >= AX_PRIORITY_STACKS)
        return nullptr;
    AXExclusive x;
    AXVPB* taken = nullptr;
    for (AXVPB& v : g_ax.voices)
        if (v.priority == AX_PRIORITY_FREE) {
            taken = &v;
            break;
        }
    if (!taken) {
        // The lowest priority below the one asked for; of equals, the voice
        // of the lowest index.
        for (AXVPB& v : g_ax.voices)
            if (v.priority < priority && (!taken || v.priority < taken->priority))
                taken = &v;
        if (!taken)
            return nullptr;
        // The dropped voice falls silent before its owner hears of it; the
        // owner may free it, and it is handed out all the same.
        taken->pb.state = AX_PB_STATE_STOP;
        // Runs while the voice still holds the old owner's context, and inside AXExclusive, which
        // an AXFreeVoice call from here enters again.
        if (taken->callback)
            taken->callback(taken);
    }
    // Comes after the callback, so nothing the old owner wrote there reaches the new one.
    clearVoice(*taken, taken->index);
    taken->priority = priority;
    taken->callback = callback;
    taken->userContext = userContext;
    return taken;
}

void AXFreeVoice(AXVPB* voice)
{
    if (!valid(voice))
        return;
    AXExclusive x;
    clearVoice(*voice, voice->index);
}

void AXSetVoicePriority(AXVPB* voice, u32 priority)
{
    // A voice cannot be freed by setting its priority; AXFreeVoice must do that, as it also resets
    // the mixer channel.
    if (!valid(voice) || voice->priority == AX_PRIORITY_FREE || priority < AX_PRIORITY_LOWEST ||
        priority >= AX_PRIORITY_STACKS)
        return;
    AXExclusive x;
    voice->priority = priority;
}

void AXSetVoiceType(AXVPB* voice, u16 type)
{
    if (valid(voice))
        voice->pb.type = type;
}

void AXSetVoiceState(AXVPB* voice, u16 state)
{
    if (valid(voice))
        voice->pb.state = state ? AX_PB_STATE_RUN : AX_PB_STATE_STOP;
}

void AXSetVoiceAddr(AXVPB* voice, const AXPBADDR* addr)
{
    if (!valid(voice) || !addr)
        return;
    AXExclusive x;
    voice->pb.addr = *addr;
}

void AXSetVoiceAdpcm(AXVPB* voice, const AXPBADPCM* adpcm)
{
    if (!valid(voice) || !adpcm)
        return;
    AXExclusive x;
    voice->pb.adpcm = *adpcm;
}

void AXSetVoiceAdpcmLoop(AXVPB* voice, const AXPBADPCMLOOP* loop)
{
    if (!valid(voice) || !loop)
        return;
    AXExclusive x;
    voice->pb.adpcmLoop = *loop;
}

void AXSetVoiceSrc(AXVPB* voice, const AXPBSRC* src)
{
    if (!valid(voice) || !src)
        return;
    AXExclusive x;
    voice->pb.src = *src;
}

void AXSetVoiceSrcType(AXVPB* voice, u32 type)
{
    if (valid(voice))
        voice->pb.srcSelect = u16(type);
}

void AXSetVoiceSrcRatio(AXVPB* voice, f32 ratio)
{
    if (!valid(voice))
        return;
    // Truncated to 16.16; a negative or not-a-number ratio holds, one past
    // the 16.16 range plays at its top.
    const f32 scaled = ratio * 65536.0f;
    // The negated test also catches not-a-number, which fails every comparison. The upper bound is
    // the largest float below 2^32, so the cast stays in range. A ratio of 1.5 scales to 98304, or
    // 0x18000, stored as high 1 and low 0x8000.
    const u32 fixed = !(scaled > 0.0f) ? 0u : scaled >= 4294967040.0f ? 0xFFFFFFFFu : (u32)scaled;
    AXExclusive x;
    voice->pb.src.ratioHi = hi(fixed);
    voice->pb.src.ratioLo = lo(fixed);
}

void AXSetVoiceVe(AXVPB* voice, const AXPBVE* ve)
{
    if (!valid(voice) || !ve)
        return;
    AXExclusive x;
    voice->pb.ve = *ve;
}

void AXSetVoiceLoop(AXVPB* voice, u16 loop)
{
    if (valid(voice))
        voice->pb.addr.loopFlag = loop;
}

namespace {

// The member pointers choose which address is written. Both halves change under one AXExclusive,
// so they stay a pair: 0x00012345 is stored as 0x0001 and 0x2345.
void setAddress(AXVPB* voice, u16 AXPBADDR::*high, u16 AXPBADDR::*low, u32 address)
{
    if (!valid(voice))
        return;
    AXExclusive x;
    voice->pb.addr.*high = hi(address);
    voice->pb.addr.*low = lo(address);
}

} // namespace

void AXSetVoiceLoopAddr(AXVPB* voice, u32 address)
{
    setAddress(voice, &AXPBADDR::loopAddressHi, &AXPBADDR::loopAddressLo, address);
}

void AXSetVoiceEndAddr(AXVPB* voice, u32 address)
{
    setAddress(voice, &AXPBADDR::endAddressHi, &AXPBADDR::endAddressLo, address);
}

void AXSetVoiceCurrentAddr(AXVPB* voice, u32 address)
{
    setAddress(voice, &AXPBADDR::currentAddressHi, &AXPBADDR::currentAddressLo, address);
}

AXVPB* AXHostVoice(u32 index)
{
    return index < AX_MAX_VOICES ? &g_ax.voices[index] : nullptr;
}

AXUserCallback axHostCallback(void)
{
    return g_ax.callback;
}
