// Fuzz target: any bytes as a sample file ("sound/....dsp") through the
// sample loader's checks. Every input must be read or stop with a fatal
// message, never crash or read past the bytes; a file read must hold the
// header and its data, and its frames decode within them.
#include "adpcm/dspAdpcm.h"
#include "fuzz/fuzzFatal.h"
#include "sound/Sample.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    errorfHook = &fuzzFatal;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0xFFFFFFFFu)
        return 0;
    eGCAdpcm loader;
    try {
        loader.parse("fuzz.dsp", data, uint32_t(size));
    } catch (const FuzzFatal&) {
        return 0;
    }
    const uint64_t dataAt = uint64_t(loader.getHeaderOffset()) + eGCAdpcm::kHeaderSize;
    if (dataAt > size)
        std::abort();
    // The upload length is the data rounded up to 32 bytes, which a file
    // need not hold (menuart's sounds end with their last frame): the
    // frames the voices would decode, up to the loop end, within the file.
    const uint32_t held = uint32_t(std::min<uint64_t>(loader.getLength(), size - dataAt));
    int16_t coefs[16];
    for (int i = 0; i < 16; ++i)
        coefs[i] = int16_t(data[loader.getHeaderOffset() + 28 + 2 * i] << 8 | data[loader.getHeaderOffset() + 29 + 2 * i]);
    const uint32_t samples = std::min<uint32_t>(loader.getLoopEnd() / 16 * 14 + 14, 1u << 16);
    volatile int16_t sink = 0;
    for (int16_t s : dspadpcm::decode(data + dataAt, held, samples, coefs))
        sink = int16_t(sink + s);
    return 0;
}
