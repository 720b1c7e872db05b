// Fuzz target: any bytes as a synthesizer wavetable (".wt"), the first four
// giving the size of the uploaded ".pcm". Every input must be read or refused
// with a reason, never crash or read past the bytes; a table read must keep
// every zone inside the ".pcm" and every program inside the zone table, so
// that what the voices are given never leaves the bank.
#include "syn/synWavetable.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4 || size > 0xFFFFFFFFu)
        return 0;
    u32 uploaded;
    std::memcpy(&uploaded, data, 4);
    SYNWavetable wt;
    std::string why;
    if (!SYNParseWavetable(data + 4, u32(size - 4), uploaded, wt, why)) {
        if (why.empty())
            std::abort();
        return 0;
    }
    if (wt.pcmBytes > uploaded)
        std::abort();
    for (const SYNProgram& p : wt.programs)
        if (u32(p.firstZone) + p.zoneCount > wt.zones.size())
            std::abort();
    for (const SYNZone& z : wt.zones) {
        if (u64(z.offset) + (u64(z.end) / 16 + 1) * 8 > wt.pcmBytes || z.end % 16 < 2)
            std::abort();
        if (z.looped && (z.loopStart > z.end || z.loopStart % 16 < 2))
            std::abort();
        for (u32 key = z.keyLo; key <= z.keyHi; ++key)
            if (key > 127)
                std::abort();
    }
    for (u32 p = 0; p < 130; ++p)
        for (u32 key = 0; key < 128; key += 7)
            if (const SYNZone* z = SYNFindZone(wt, p, key); z && (key < z->keyLo || key > z->keyHi))
                std::abort();
    return 0;
}
