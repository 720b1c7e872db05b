// dsptool IN.wav OUT.dsp [--loop]: turns a mono 16-bit WAV into the game's
// sample file (an empty speech envelope, the DSP ADPCM header and the frames,
// padded to what the sample loader uploads). With --loop the sample loops
// from its start to its end, the header holding the loop's decoder context.
#include "adpcm/dspAdpcm.h"
#include "movie/movieWrite.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    const bool loop = argc == 4 && std::strcmp(argv[3], "--loop") == 0;
    if (argc != 3 && !loop) {
        std::fprintf(stderr, "usage: dsptool IN.wav OUT.dsp [--loop]\n");
        return 2;
    }
    uint32_t rate = 0, channels = 0;
    std::vector<int16_t> pcm;
    std::string error;
    if (!readWav(argv[1], rate, channels, pcm, error)) {
        std::fprintf(stderr, "dsptool: %s\n", error.c_str());
        return 1;
    }
    if (channels != 1 || pcm.empty()) {
        std::fprintf(stderr, "dsptool: %s is not a mono WAV of at least one sample\n", argv[1]);
        return 1;
    }
    const std::vector<uint8_t> file = dspadpcm::soundFile(pcm, rate, loop);
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    if (!out.flush()) {
        std::fprintf(stderr, "dsptool: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
