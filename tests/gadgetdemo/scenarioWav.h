// What the scenario sound tests share: a gadgetdemo scenario run with --wav,
// and the loudness of a stretch of the WAV it writes.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace scenariowav {

inline std::string readFile(const std::filesystem::path& file)
{
    std::stringstream text;
    text << std::ifstream(file, std::ios::binary).rdbuf();
    return text.str();
}

// The RMS of both channels from second `from` to second `to` of a 32 kHz
// 16-bit stereo WAV's samples (after its 44-byte header).
inline double rms(const std::string& wav, double from, double to)
{
    const size_t first = 44 + size_t(from * 32000) * 4;
    const size_t last = 44 + size_t(to * 32000) * 4;
    double sum = 0;
    size_t n = 0;
    for (size_t at = first; at + 2 <= last && at + 2 <= wav.size(); at += 2, ++n) {
        const int16_t s = int16_t(uint16_t(uint8_t(wav[at])) | uint16_t(uint8_t(wav[at + 1])) << 8);
        sum += double(s) * s;
    }
    return n ? std::sqrt(sum / double(n)) : 0.0;
}

// The scenario's WAV, its trace in *trace; empty (with a test failure) when
// the run fails.
inline std::string run(const std::string& scenario, std::string* trace = nullptr)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("pim2_" + scenario + "_wav_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string command = std::string(PIM2_BINARY_DIR "/tools/gadgetdemo --wav ") +
                                (dir / (scenario + ".wav")).string() + " " PIM2_BINARY_DIR "/disc " + scenario +
                                " > " + (dir / "trace.txt").string() + " 2> " + (dir / "log.txt").string();
    const int status = std::system(command.c_str());
    EXPECT_EQ(status, 0) << readFile(dir / "log.txt");
    const std::string wav = status == 0 ? readFile(dir / (scenario + ".wav")) : std::string();
    if (trace)
        *trace = readFile(dir / "trace.txt");
    fs::remove_all(dir);
    return wav;
}

} // namespace scenariowav
