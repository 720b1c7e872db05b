// sndart SOUNDS: writes the sample disc's sound effects into the folder
// SOUNDS (the disc's "sound" folder) as the game's sample files, made in
// code: the hero's footsteps and landings on every ground the surface table
// knows (each variant its own pitch), the pelican's steps, the motorboat's
// engine (looped) and splash, the hero's splash, and the looped rain,
// electricity and forest ambience, and the spark burst's crack. Files are
// named as the disc names them:
// the game asks for "pim\stepSoft1.wav" and reads "sound/pim/stepsoft1.dsp".
// Every sample is short and at 16 kHz: the samples a level uses are read as
// it loads, so their size lengthens the level's load.
#include "adpcm/dspAdpcm.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr unsigned kRate = 16000;
constexpr float kPi = 3.14159265f;

// The tools' own noise: the same every build.
struct Noise {
    uint32_t seed = 1;
    float next()
    {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1u << 23) - 1.0f;
    }
};

int16_t sample(float v)
{
    return int16_t(std::lround(std::fmax(-1.0f, std::fmin(1.0f, v)) * 14000.0f));
}

// A step or a landing: a noise burst coloured by a tone of frequency f,
// falling away over its length.
std::vector<int16_t> thud(float f, float seconds, float noise, uint32_t seed)
{
    Noise n{seed};
    const int count = int(seconds * float(kRate));
    std::vector<int16_t> pcm;
    float low = 0.0f;
    for (int i = 0; i < count; ++i) {
        const float t = float(i) / float(count);
        const float decay = std::fmin(float(i) / 32.0f, 1.0f) * (1.0f - t) * (1.0f - t);
        low += 0.3f * (n.next() - low);
        pcm.push_back(sample(decay * (noise * low + (1.0f - noise) * std::sin(2.0f * kPi * f * float(i) / float(kRate)))));
    }
    return pcm;
}

// A loop of whole periods: partials at multiples of f (f must divide the
// rate over the length), with noise mixed in, seamless at its end.
std::vector<int16_t> loop(float f, float seconds, std::vector<float> partials, float noise, uint32_t seed)
{
    Noise n{seed};
    const int count = int(seconds * float(kRate));
    std::vector<int16_t> pcm;
    float low = 0.0f;
    for (int i = 0; i < count; ++i) {
        float v = 0.0f;
        for (size_t k = 0; k < partials.size(); ++k)
            v += partials[k] * std::sin(2.0f * kPi * f * float(k + 1) * float(i) / float(kRate));
        low += 0.5f * (n.next() - low);
        pcm.push_back(sample(0.6f * v + noise * low));
    }
    return pcm;
}

struct Sound {
    std::string file;
    std::vector<int16_t> pcm;
    bool looped;
};

bool writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(f.flush());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: sndart SOUNDS\n");
        return 1;
    }
    const std::filesystem::path out = argv[1];
    // Footsteps by ground, two feet a little apart; the slow steps lower.
    struct Ground {
        const char* name;
        float f, noise;
    };
    const Ground grounds[] = {{"soft", 180.0f, 0.9f},  {"softslow", 150.0f, 0.9f}, {"wood", 320.0f, 0.4f},
                              {"metal", 900.0f, 0.2f}, {"stone", 520.0f, 0.6f},    {"snow", 240.0f, 1.0f},
                              {"sand", 280.0f, 0.95f}};
    std::vector<Sound> sounds;
    uint32_t seed = 7;
    for (const Ground& g : grounds)
        for (int foot = 1; foot <= 2; ++foot)
            sounds.push_back({std::string("pim/step") + g.name + char('0' + foot) + ".dsp",
                              thud(g.f * (foot == 1 ? 1.0f : 1.12f), 0.08f, g.noise, ++seed), false});
    // Landings: one per ground but the slow steps'.
    for (const Ground& g : grounds)
        if (std::string(g.name) != "softslow")
            sounds.push_back({std::string("pim/landing") + g.name + ".dsp", thud(g.f * 0.7f, 0.15f, g.noise, ++seed), false});
    // The pelican's soft and wooden steps.
    for (const bool soft : {true, false})
        for (int foot = 1; foot <= 2; ++foot)
            sounds.push_back({std::string("characters/pelikan/") + (soft ? "stepsoft" : "step") + char('0' + foot) + ".dsp",
                              thud((soft ? 200.0f : 360.0f) * (foot == 1 ? 1.0f : 1.1f), 0.08f, soft ? 0.9f : 0.4f, ++seed),
                              false});
    // The boat, the splashes and the loops (whole periods of 16 kHz: 80 Hz
    // fits 0.25 s, 200 Hz and 400 Hz too).
    sounds.push_back({"objects/motorowka/engine.dsp", loop(80.0f, 0.25f, {0.6f, 0.3f, 0.2f, 0.1f}, 0.1f, ++seed), true});
    sounds.push_back({"objects/motorowka/splash.dsp", thud(400.0f, 0.3f, 1.0f, ++seed), false});
    sounds.push_back({"pim/splash.dsp", thud(300.0f, 0.3f, 1.0f, ++seed), false});
    sounds.push_back({"ambients/rain.dsp", loop(0.0f, 0.25f, {}, 0.5f, ++seed), true});
    sounds.push_back({"objects/electricity/electr.dsp", loop(200.0f, 0.25f, {0.3f, 0.0f, 0.3f, 0.0f, 0.2f}, 0.2f, ++seed), true});
    sounds.push_back({"ambients/forest.dsp", loop(400.0f, 0.25f, {0.2f, 0.0f, 0.0f, 0.3f}, 0.15f, ++seed), true});
    // The spark burst's crack (level 1's effects yard).
    sounds.push_back({"fx/burst.dsp", thud(900.0f, 0.2f, 0.8f, ++seed), false});
    for (const Sound& s : sounds)
        if (!writeFile(out / s.file, dspadpcm::soundFile(s.pcm, kRate, s.looped))) {
            std::fprintf(stderr, "sndart: %s was not written\n", (out / s.file).string().c_str());
            return 1;
        }
    return 0;
}
