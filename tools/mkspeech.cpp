// mkspeech OUT [ENTRIES [PEAK]]: writes a sample file of a synthetic spoken
// line: ENTRIES (default 200) envelope entries of syllables up to PEAK
// (default 12000), 60 a second, over silent ADPCM data of the same length.
//
// mkspeech --firefly DIR: writes the start countdown's three words, the
// firefly voice's "ready", "steady" and "go", as silent sample files
// DIR/ready.dsp, DIR/steady.dsp and DIR/go.dsp (the game asks for
// voices_<lang>/firefly/ready.wav and finds sound/voices_<lang>/firefly/ready.dsp).
//
// mkspeech --ramie DIR: writes the crane's arm sound, a looped half second of
// silence, as DIR/ramie.dsp (the game asks for objects//dzwig//ramie.wav).
#include "speech/speechFile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    const bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (f && std::fclose(f) != 0)
        return false;
    if (!ok)
        std::fprintf(stderr, "mkspeech: cannot write '%s'\n", path.c_str());
    return ok;
}

// The countdown's words: plain one-shot samples without an envelope, a
// quarter of a second each, short enough not to lengthen the level's load.
int fireflyWords(const std::string& dir)
{
    const std::vector<int16_t> silence(speechfile::kSampleRate / 4, 0);
    for (const char* word : {"ready", "steady", "go"})
        if (!writeFile(dir + "/" + word + ".dsp", dspadpcm::soundFile(silence, speechfile::kSampleRate, false)))
            return 1;
    return 0;
}

// The crane's two arm voices both loop this one sample while the game runs.
int craneArmSound(const std::string& dir)
{
    const std::vector<int16_t> silence(speechfile::kSampleRate / 2, 0);
    return writeFile(dir + "/ramie.dsp", dspadpcm::soundFile(silence, speechfile::kSampleRate, true)) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && !std::strcmp(argv[1], "--firefly"))
        return fireflyWords(argv[2]);
    if (argc == 3 && !std::strcmp(argv[1], "--ramie"))
        return craneArmSound(argv[2]);
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: mkspeech OUT [ENTRIES [PEAK]] | mkspeech --firefly DIR | mkspeech --ramie DIR\n");
        return 2;
    }
    const long entries = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 200;
    const long peak = argc > 3 ? std::strtol(argv[3], nullptr, 10) : 12000;
    if (entries < 0 || entries > 1000000 || peak < 0 || peak > 65535) {
        std::fprintf(stderr, "mkspeech: ENTRIES is 0..1000000 and PEAK 0..65535\n");
        return 2;
    }
    const auto bytes = speechfile::build(speechfile::syntheticEnvelope(uint32_t(entries), uint16_t(peak)));
    return writeFile(argv[1], bytes) ? 0 : 1;
}
