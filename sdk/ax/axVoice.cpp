// One voice's share of an audio frame: DSP ADPCM decoding from auxiliary RAM,
// the loop, the resampler and the volume envelope.
#include <algorithm>

#include "ax/axInternal.h"
#include "ax/dsp.h"
#include "vm/vm.h"

namespace {

// The resampler steps at most 16 input samples per output sample, so a frame
// never decodes more than this many samples of one voice.
constexpr u64 kMaxRatio = u64(16) << 16;

u32 join(u16 hi, u16 lo)
{
    return u32(hi) << 16 | lo;
}

struct Decoder {
    AXPB& pb;
    u32 current, end, loop;
    s16 coef[16];
    u8 predScale;
    s16 yn1, yn2;
    bool running = true;

    explicit Decoder(AXPB& p)
        : pb(p), current(join(p.addr.currentAddressHi, p.addr.currentAddressLo)),
          end(join(p.addr.endAddressHi, p.addr.endAddressLo)),
          loop(join(p.addr.loopAddressHi, p.addr.loopAddressLo)), predScale(u8(p.adpcm.pred_scale)),
          yn1(s16(p.adpcm.yn1)), yn2(s16(p.adpcm.yn2))
    {
        for (int i = 0; i < 16; ++i)
            coef[i] = s16(p.adpcm.a[i / 2][i % 2]);
        running = p.addr.format == AX_PB_FORMAT_ADPCM;
    }

    // The byte holding nibble address a, or null outside auxiliary RAM.
    static const u8* byteAt(u32 a) { return ARHostPointer(a >> 1, 1); }

    bool next(s16& out)
    {
        if ((current & 15) == 0) {
            // A frame's first two nibbles are its predictor and scale.
            const u8* header = byteAt(current);
            if (!header)
                return running = false;
            predScale = *header;
            current += 2;
        }
        const u8* byte = byteAt(current);
        if (!byte)
            return running = false;
        out = DSPHostDecodeNibble(current & 1 ? *byte & 15 : *byte >> 4, predScale, coef, &yn1, &yn2);
        if (current < end) {
            ++current;
        } else if (pb.addr.loopFlag) {
            // Every loop starts the decoder afresh from the loop block.
            current = loop;
            predScale = u8(pb.adpcmLoop.loop_pred_scale);
            yn1 = s16(pb.adpcmLoop.loop_yn1);
            yn2 = s16(pb.adpcmLoop.loop_yn2);
        } else {
            // A one-shot's last sample: the voice stops after it.
            running = false;
        }
        return true;
    }

    void store()
    {
        pb.addr.currentAddressHi = u16(current >> 16);
        pb.addr.currentAddressLo = u16(current);
        pb.adpcm.pred_scale = predScale;
        pb.adpcm.yn1 = u16(yn1);
        pb.adpcm.yn2 = u16(yn2);
        if (!running)
            pb.state = AX_PB_STATE_STOP;
    }
};

// Catmull-Rom through the four history samples, between the middle two.
f32 interpolate(const s16* h, f32 t)
{
    const f32 p0 = h[0], p1 = h[1], p2 = h[2], p3 = h[3];
    return p1 + 0.5f * t * (p2 - p0 + t * (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3 + t * (3.0f * (p1 - p2) + p3 - p0)));
}

} // namespace

void axRenderVoice(AXVPB* voice, f32* out)
{
    AXPB& pb = voice->pb;
    Decoder d(pb);
    const u64 ratio = std::min<u64>(join(pb.src.ratioHi, pb.src.ratioLo), kMaxRatio);
    u64 position = pb.src.currentAddressFrac;
    s16 history[4];
    for (int i = 0; i < 4; ++i)
        history[i] = s16(pb.src.last_samples[i]);
    s32 volume = pb.ve.currentVolume;
    u32 i = 0;
    for (; i < AX_FRAME_SAMPLES && d.running; ++i) {
        position += ratio;
        for (; position >= 0x10000; position -= 0x10000) {
            s16 s;
            if (!d.next(s))
                break;
            history[0] = history[1];
            history[1] = history[2];
            history[2] = history[3];
            history[3] = s;
            if (!d.running)
                break;
        }
        if (!d.running)
            break;
        const f32 sample = pb.srcSelect == AX_SRC_TYPE_NONE
                               ? f32(history[3])
                               : interpolate(history, f32(position) * (1.0f / 65536.0f));
        out[i] = sample * (f32(volume) * (1.0f / 32768.0f));
        volume = std::clamp(volume + pb.ve.currentDelta, 0, 0xFFFF);
    }
    for (; i < AX_FRAME_SAMPLES; ++i)
        out[i] = 0.0f;
    d.store();
    pb.src.currentAddressFrac = u16(position);
    for (int k = 0; k < 4; ++k)
        pb.src.last_samples[k] = u16(history[k]);
    pb.ve.currentVolume = u16(volume);
}
