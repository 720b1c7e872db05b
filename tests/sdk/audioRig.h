// The audio tests' rig: auxiliary RAM as the game sets it up, voices of
// hand-made ADPCM frames, and frames run on the test's thread.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ax/ai.h"
#include "ax/am.h"
#include "ax/arq.h"
#include "ax/ax.h"
#include "ax/dsp.h"
#include "ax/mix.h"
#include "os/os.h"
#include "vm/vm.h"

namespace audiotest {

// The coefficient pairs of the tests' frames (in 1/2048).
inline const s16 kCoefs[16] = {0, 0, 2048, 0, 4096, -2048, 3584, -1536, 1024, 0, 3072, -1024, 2560, -512, 1536, -512};

// One 8-byte frame: predictor/scale and up to 14 nibbles (the rest 0).
inline std::vector<u8> frame(u8 predScale, std::initializer_list<u8> nibbles)
{
    std::vector<u8> f(8, 0);
    f[0] = predScale;
    int i = 0;
    for (u8 n : nibbles) {
        f[1 + i / 2] |= u8((n & 15) << (i % 2 ? 0 : 4));
        ++i;
    }
    return f;
}

inline std::vector<u8> operator+(std::vector<u8> a, const std::vector<u8>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Auxiliary RAM, its manager and the voice and mixer libraries, fresh; the
// output of each frame run collected in out (stereo pairs).
struct Rig {
    u32 table[2] = {};
    u32 base = 0;
    std::vector<s16> out;

    Rig()
    {
        ARHostReset();
        ARInit(table, 2);
        ARQInit();
        base = ARAlloc(0x800000);
        AMInit(base, 0x800000);
        AXInit();
        MIXInit();
        MIXSetSoundMode(MIX_SOUND_MODE_STEREO);
        AXHostSetOutput(
            [](const s16* stereo, u32 frames, void* self) {
                auto& o = static_cast<Rig*>(self)->out;
                o.insert(o.end(), stereo, stereo + 2 * frames);
            },
            this);
    }
    ~Rig()
    {
        AXHostSetOutput(nullptr, nullptr);
        AXQuit();
        MIXQuit();
    }

    void frames(int n)
    {
        for (int i = 0; i < n; ++i)
            AXHostRunFrame();
    }

    std::vector<s16> left() const
    {
        std::vector<s16> l;
        for (size_t i = 0; i < out.size(); i += 2)
            l.push_back(out[i]);
        return l;
    }

    // Starts a voice on data (placed in auxiliary RAM) as the game's sound
    // voices are started: current 2 nibbles in, end at endNibble from the
    // data's start, loop to 2 nibbles in when looped; centred at 0 dB.
    AXVPB* start(const std::vector<u8>& data, u32 endNibble, bool looped, f32 ratio = 1.0f,
                 u32 srcType = AX_SRC_TYPE_NONE, AXPBADPCMLOOP loop = {}, u16 yn1 = 0)
    {
        const u32 at = AMPushData(const_cast<u8*>(data.data()), u32(data.size()));
        EXPECT_NE(at, 0u);
        AXVPB* v = AXAcquireVoice(31, nullptr, 0);
        EXPECT_NE(v, nullptr);
        const u32 loopAt = looped ? 2 * at + 2 : 2 * AMGetZeroBuffer() + 2;
        const u32 end = 2 * at + endNibble, cur = 2 * at + 2;
        AXPBADDR addr = {u16(looped), AX_PB_FORMAT_ADPCM, u16(loopAt >> 16), u16(loopAt), u16(end >> 16),
                         u16(end), u16(cur >> 16), u16(cur)};
        AXPBADPCM adpcm{};
        std::memcpy(adpcm.a, kCoefs, sizeof kCoefs);
        adpcm.pred_scale = data[0]; // the first frame's, as a sample file's header holds it
        adpcm.yn1 = yn1;
        AXPBVE ve = {AX_VE_UNITY, 0};
        AXPBSRC src{};
        const BOOL old = OSDisableInterrupts();
        AXSetVoiceType(v, AX_PB_TYPE_NORMAL);
        AXSetVoiceAddr(v, &addr);
        AXSetVoiceAdpcm(v, &adpcm);
        AXSetVoiceAdpcmLoop(v, &loop);
        AXSetVoiceVe(v, &ve);
        AXSetVoiceSrcType(v, srcType);
        AXSetVoiceSrc(v, &src);
        AXSetVoiceSrcRatio(v, ratio);
        MIXInitChannel(v, 0, 0, MIX_SILENCE, MIX_SILENCE, 64, 127, 0);
        AXSetVoiceState(v, AX_PB_STATE_RUN);
        OSRestoreInterrupts(old);
        MIXUpdateSettings();
        return v;
    }
};

// A frame of constant value: pair (2048, 0) holds the previous sample, so
// with history yn1 = value every nibble 0 decodes to value.
inline std::vector<u8> constantFrame()
{
    return frame(0x10, {});
}

} // namespace audiotest
