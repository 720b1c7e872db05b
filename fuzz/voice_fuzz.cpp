// Fuzz target: any bytes as a voice's blocks and the ADPCM data it plays.
// The first 64 bytes fill the address, decoder, loop, resampler and envelope
// blocks (addresses relative to the data, or anywhere when the first byte is
// odd); the rest is placed in auxiliary RAM. The frames must never read
// outside auxiliary RAM (the sanitizer sees auxiliary RAM as one host block),
// crash or hang.
#include "ax/am.h"
#include "ax/ax.h"
#include "ax/mix.h"
#include "vm/vm.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static u32 table[2];
    ARInit(table, 2);
    const u32 base = ARAlloc(0x800000);
    AMInit(base, 0x800000);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    u8 head[64] = {};
    std::memcpy(head, data, size < 64 ? size : 64);
    std::vector<u8> body(data + (size < 64 ? size : 64), data + size);
    AMInit(AMGetZeroBuffer(), 0x800000);
    const u32 at = body.empty() ? AMGetZeroBuffer() : AMPushData(body.data(), u32(body.size()));
    if (!at)
        return 0;
    AXInit();
    MIXInit();
    auto word = [&](int i) { return u32(head[i]) << 24 | u32(head[i + 1]) << 16 | u32(head[i + 2]) << 8 | head[i + 3]; };
    const bool anywhere = head[0] & 1;
    auto address = [&](int i) { return anywhere ? word(i) : 2 * at + (word(i) & 0x3FFF); };
    AXVPB* v = AXAcquireVoice(31, nullptr, 0);
    AXPBADDR addr{};
    addr.loopFlag = head[1] & 1;
    addr.format = head[1] & 2 ? AX_PB_FORMAT_PCM16 : AX_PB_FORMAT_ADPCM;
    AXSetVoiceAddr(v, &addr);
    AXSetVoiceLoopAddr(v, address(4));
    AXSetVoiceEndAddr(v, address(8));
    AXSetVoiceCurrentAddr(v, address(12));
    AXPBADPCM adpcm;
    std::memcpy(&adpcm, head + 16, sizeof adpcm);
    AXSetVoiceAdpcm(v, &adpcm);
    AXPBADPCMLOOP loop;
    std::memcpy(&loop, head + 56, sizeof loop);
    AXSetVoiceAdpcmLoop(v, &loop);
    AXPBVE ve = {u16(word(60) >> 16), s16(word(60))};
    AXSetVoiceVe(v, &ve);
    AXSetVoiceSrcType(v, head[2] & 1);
    AXSetVoiceSrcRatio(v, f32(word(0) & 0xFFFFF) / 65536.0f);
    MIXInitChannel(v, 0, 0, MIX_SILENCE, MIX_SILENCE, head[3], 127, 0);
    MIXUpdateSettings();
    AXSetVoiceState(v, AX_PB_STATE_RUN);
    for (int i = 0; i < 4; ++i)
        AXHostRunFrame();
    AXQuit();
    return 0;
}
