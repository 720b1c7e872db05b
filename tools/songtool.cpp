// songtool midi SONG OUT.mid: writes the standard MIDI file (format 0) a song
// text describes.
// songtool tones DIR: writes the music bank's instrument recordings as mono
// 16-bit WAVs at 32 kHz (the bank's description, data/music/levels.bank,
// names them): lead.wav and bass.wav, looped tones at key 60, and the drums
// kick.wav, snare.wav and hat.wav.
//
// A song text, one statement a line ('#' starts a comment):
//   division N                  ticks a quarter note (default 96)
//   tempo TICK BPM              the tempo from that tick on
//   channel C PROGRAM VOLUME PAN
//                               program, volume (controller 7) and pan
//                               (controller 10) of channel C, at tick 0
//   notes C VELOCITY LENGTH START STEP KEY...
//                               from tick START, one note each STEP ticks,
//                               held LENGTH ticks; a key "-" is a rest
//   end TICK                    the song's length (it loops there)
#include "bank/midiWrite.h"
#include "movie/movieWrite.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kRate = 32000;
constexpr double kPi = 3.14159265358979;

struct Event {
    uint32_t tick;
    int order; // at one tick: tempo and settings, then offs, then ons
    std::vector<uint8_t> bytes;
};

bool fail(const std::string& where, const std::string& what)
{
    std::fprintf(stderr, "songtool: %s: %s\n", where.c_str(), what.c_str());
    return false;
}

bool inRange(long v, long lo, long hi)
{
    return v >= lo && v <= hi;
}

bool readSong(const std::string& path, std::vector<uint8_t>& out)
{
    std::ifstream in(path);
    if (!in)
        return fail(path, "cannot read");
    std::vector<Event> events;
    long division = 96, end = -1;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const std::string where = path + ":" + std::to_string(number);
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string word;
        if (!(words >> word))
            continue;
        if (word == "division") {
            if (!(words >> division) || !inRange(division, 1, 0x7FFF))
                return fail(where, "division is 1 to 32767");
        } else if (word == "tempo") {
            long tick, bpm;
            if (!(words >> tick >> bpm) || !inRange(tick, 0, 1 << 24) || !inRange(bpm, 1, 1000))
                return fail(where, "tempo TICK BPM");
            const uint32_t micros = uint32_t(60000000 / bpm);
            events.push_back({uint32_t(tick), 0,
                              {0xFF, 0x51, 0x03, uint8_t(micros >> 16), uint8_t(micros >> 8), uint8_t(micros)}});
        } else if (word == "channel") {
            long c, program, volume, pan;
            if (!(words >> c >> program >> volume >> pan) || !inRange(c, 0, 15) || !inRange(program, 0, 127) ||
                !inRange(volume, 0, 127) || !inRange(pan, 0, 127))
                return fail(where, "channel C PROGRAM VOLUME PAN");
            const uint8_t ch = uint8_t(c);
            events.push_back({0, 0, {uint8_t(0xC0 | ch), uint8_t(program)}});
            events.push_back({0, 0, {uint8_t(0xB0 | ch), 7, uint8_t(volume)}});
            events.push_back({0, 0, {uint8_t(0xB0 | ch), 10, uint8_t(pan)}});
        } else if (word == "notes") {
            long c, velocity, length, start, step;
            if (!(words >> c >> velocity >> length >> start >> step) || !inRange(c, 0, 15) ||
                !inRange(velocity, 1, 127) || !inRange(length, 1, 1 << 20) || !inRange(start, 0, 1 << 24) ||
                !inRange(step, 1, 1 << 20))
                return fail(where, "notes C VELOCITY LENGTH START STEP KEY...");
            long at = start;
            for (std::string key; words >> key; at += step) {
                if (key == "-")
                    continue;
                long k = -1;
                try {
                    k = std::stol(key);
                } catch (...) {
                }
                if (!inRange(k, 0, 127))
                    return fail(where, "a key is 0 to 127 or -");
                const uint8_t ch = uint8_t(c);
                events.push_back({uint32_t(at), 2, {uint8_t(0x90 | ch), uint8_t(k), uint8_t(velocity)}});
                events.push_back({uint32_t(at + length), 1, {uint8_t(0x80 | ch), uint8_t(k), 0}});
            }
        } else if (word == "end") {
            if (!(words >> end) || !inRange(end, 1, 1 << 24))
                return fail(where, "end TICK");
        } else {
            return fail(where, "unknown statement '" + word + "'");
        }
    }
    if (end < 0)
        return fail(path, "no end");
    std::stable_sort(events.begin(), events.end(),
                     [](const Event& a, const Event& b) { return a.tick != b.tick ? a.tick < b.tick : a.order < b.order; });
    midiwrite::Track track;
    uint32_t at = 0;
    for (const Event& e : events) {
        if (e.tick > uint32_t(end))
            break;
        midiwrite::number(track.bytes, e.tick - at);
        track.bytes.insert(track.bytes.end(), e.bytes.begin(), e.bytes.end());
        at = e.tick;
    }
    track.end(uint32_t(end) - at);
    out = midiwrite::file(0, uint16_t(division), {track});
    return true;
}

// A looped tone at key 60: 8 periods in 978 samples, its harmonics weighted.
std::vector<int16_t> tone(const std::array<float, 4>& harmonics, float peak)
{
    std::vector<int16_t> pcm;
    for (int i = 0; i < 978; ++i) {
        const double ph = 2.0 * kPi * i * 8.0 / 978.0;
        double v = 0.0;
        for (int h = 0; h < 4; ++h)
            v += harmonics[size_t(h)] * std::sin((h + 1) * ph);
        pcm.push_back(int16_t(std::lround(peak * v)));
    }
    return pcm;
}

// The drums' noise: the shared generator's recurrence, its top bits.
struct Noise {
    uint32_t seed = 18;
    double next()
    {
        seed = seed * 214013u + 2531011u;
        return double(seed >> 16) / 32768.0 - 1.0;
    }
};

std::vector<int16_t> kick()
{
    std::vector<int16_t> pcm;
    double phase = 0.0;
    for (uint32_t i = 0; i < kRate / 4; ++i) {
        const double t = double(i) / kRate;
        phase += (50.0 + 90.0 * std::exp(-t * 30.0)) / kRate;
        pcm.push_back(int16_t(std::lround(20000.0 * std::exp(-t * 14.0) * std::sin(2.0 * kPi * phase))));
    }
    return pcm;
}

std::vector<int16_t> noiseBurst(uint32_t samples, double decay, double body)
{
    Noise noise;
    std::vector<int16_t> pcm;
    for (uint32_t i = 0; i < samples; ++i) {
        const double t = double(i) / kRate;
        const double v = noise.next() + body * std::sin(2.0 * kPi * 190.0 * t);
        pcm.push_back(int16_t(std::lround(9000.0 * std::exp(-t * decay) * v)));
    }
    return pcm;
}

int tones(const std::string& dir)
{
    const std::vector<std::pair<const char*, std::vector<int16_t>>> files = {
        {"lead.wav", tone({1.0f, 0.0f, 0.3f, 0.0f}, 7000.0f)},
        {"bass.wav", tone({1.0f, 0.5f, 0.25f, 0.12f}, 8000.0f)},
        {"kick.wav", kick()},
        {"snare.wav", noiseBurst(kRate / 5, 18.0, 0.6)},
        {"hat.wav", noiseBurst(kRate / 16, 60.0, 0.0)},
    };
    for (const auto& [name, pcm] : files) {
        std::string error;
        if (!writeWav(dir + "/" + name, kRate, 1, pcm, error)) {
            std::fprintf(stderr, "songtool: %s\n", error.c_str());
            return 1;
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "tones")
        return tones(argv[2]);
    if (argc != 4 || std::string(argv[1]) != "midi") {
        std::fprintf(stderr, "usage: songtool midi SONG OUT.mid | songtool tones DIR\n");
        return 2;
    }
    std::vector<uint8_t> bytes;
    if (!readSong(argv[2], bytes))
        return 1;
    std::ofstream out(argv[3], std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out.flush()) {
        std::fprintf(stderr, "songtool: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
