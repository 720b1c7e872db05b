// The program on the sample disc, headless, with the free camera: on the
// disc's pad script demo/music.pad the camera rises into level 1's music zone
// and the music switches to the drum loop, with the rain and the splash; the
// same run with the camera at rest keeps to the melody. Both runs' sound,
// written to WAV, is the same until the switch and differs after it, where
// the switched run is far from silent.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string readText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The 16-bit samples of a WAV file's data chunk (both channels); empty when
// the file has none.
std::vector<int16_t> wavSamples(const fs::path& path)
{
    const std::string bytes = readText(path);
    size_t at = 12;
    while (at + 8 <= bytes.size()) {
        uint32_t size = 0;
        std::memcpy(&size, bytes.data() + at + 4, 4);
        if (bytes.compare(at, 4, "data") == 0) {
            const size_t n = std::min<size_t>(size, bytes.size() - at - 8) / 2;
            std::vector<int16_t> samples(n);
            std::memcpy(samples.data(), bytes.data() + at + 8, n * 2);
            return samples;
        }
        at += 8 + size + (size & 1);
    }
    return {};
}

double rms(const std::vector<int16_t>& s, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += double(s[i]) * double(s[i]);
    return to > from ? std::sqrt(sum / double(to - from)) : 0.0;
}

struct ProgramRun {
    std::string out, err;
    std::vector<int16_t> wav;
};

ProgramRun play(const fs::path& dir, const char* name, const std::string& pad)
{
    const std::string disc = PIM2_BINARY_DIR "/disc";
    const fs::path base = dir / name;
    const std::string command = std::string(PIM2_BINARY_DIR "/pim2") + " --disc " + disc + " --frames 720" +
                                (pad.empty() ? "" : " --pad " + disc + "/output/demo/" + pad) + " --wav " +
                                base.string() + ".wav -novs -fc > " + base.string() + ".out 2> " + base.string() +
                                ".err";
    ProgramRun run;
    if (std::system(command.c_str()) != 0)
        return run;
    run.out = readText(base.string() + ".out");
    run.err = readText(base.string() + ".err");
    run.wav = wavSamples(base.string() + ".wav");
    return run;
}

} // namespace

TEST(MusicPlayerRun, TheFreeCameraRisingIntoTheZoneIsHeardSwitchingToTheDrums)
{
    const fs::path dir = fs::temp_directory_path() / ("pim2_musicrun_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const ProgramRun flown = play(dir, "flown", "music.pad");
    const ProgramRun resting = play(dir, "resting", "");
    ASSERT_FALSE(flown.wav.empty()) << flown.err;
    ASSERT_FALSE(resting.wav.empty()) << resting.err;

    EXPECT_NE(flown.out.find(" resuming player :1\n"), std::string::npos);
    EXPECT_EQ(resting.out.find(" resuming player"), std::string::npos);
    for (const char* sound : {"sound: play ambients\\rain.wav", "sound: play pim\\splash.wav"}) {
        EXPECT_NE(flown.err.find(sound), std::string::npos) << sound;
        EXPECT_EQ(resting.err.find(sound), std::string::npos) << sound;
    }

    // The same sound until the camera comes into the zone, some way into
    // the level (shown from about 7.7 s, 32,000 stereo samples a second).
    ASSERT_EQ(flown.wav.size(), resting.wav.size());
    size_t first = 0;
    while (first < flown.wav.size() && flown.wav[first] == resting.wav[first])
        ++first;
    ASSERT_LT(first, flown.wav.size()) << "the switch is not heard";
    EXPECT_GT(first, size_t(7 * 64000));
    // The last two seconds: the drums (and the fading rain) instead of the
    // melody, loud and unlike it.
    const size_t n = flown.wav.size(), from = n - 2 * 64000;
    std::vector<int16_t> diff(n - from);
    for (size_t i = from; i < n; ++i)
        diff[i - from] = int16_t(std::clamp(int(flown.wav[i]) - int(resting.wav[i]), -32768, 32767));
    EXPECT_GT(rms(flown.wav, from, n), 300.0);
    EXPECT_GT(rms(diff, 0, diff.size()), 0.5 * rms(resting.wav, from, n));
    fs::remove_all(dir);
}
