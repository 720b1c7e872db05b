// What the scenario sound tests share: a file read whole, and the loudness
// of a stretch of a gadgetdemo WAV.
#pragma once

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace wavprobe {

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

} // namespace wavprobe
