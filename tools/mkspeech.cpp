// mkspeech OUT [ENTRIES [PEAK]]: writes a sample file of a synthetic spoken
// line: ENTRIES (default 200) envelope entries of syllables up to PEAK
// (default 12000), 60 a second, over silent ADPCM data of the same length.
#include "speech/speechFile.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: mkspeech OUT [ENTRIES [PEAK]]\n");
        return 2;
    }
    const long entries = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 200;
    const long peak = argc > 3 ? std::strtol(argv[3], nullptr, 10) : 12000;
    if (entries < 0 || entries > 1000000 || peak < 0 || peak > 65535) {
        std::fprintf(stderr, "mkspeech: ENTRIES is 0..1000000 and PEAK 0..65535\n");
        return 2;
    }
    const auto bytes = speechfile::build(speechfile::syntheticEnvelope(uint32_t(entries), uint16_t(peak)));
    FILE* f = std::fopen(argv[1], "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "mkspeech: cannot write '%s'\n", argv[1]);
        return 1;
    }
    return 0;
}
