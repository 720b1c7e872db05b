// Standard MIDI files written by the tools and tests: a header chunk and
// track chunks of events given as (delta ticks, bytes).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace midiwrite {

// A variable-length number: seven bits a byte, the high bit on all but the last.
inline void number(std::vector<uint8_t>& out, uint32_t v)
{
    uint8_t bytes[5];
    int n = 0;
    do {
        bytes[n++] = uint8_t(v & 0x7F);
        v >>= 7;
    } while (v);
    while (n--)
        out.push_back(uint8_t(bytes[n] | (n ? 0x80 : 0)));
}

struct Track {
    std::vector<uint8_t> bytes;

    // An event delta ticks after the one before.
    Track& at(uint32_t delta, std::initializer_list<uint8_t> event)
    {
        number(bytes, delta);
        bytes.insert(bytes.end(), event);
        return *this;
    }
    Track& tempo(uint32_t delta, uint32_t microsPerQuarter)
    {
        return at(delta, {0xFF, 0x51, 0x03, uint8_t(microsPerQuarter >> 16), uint8_t(microsPerQuarter >> 8),
                          uint8_t(microsPerQuarter)});
    }
    Track& end(uint32_t delta = 0) { return at(delta, {0xFF, 0x2F, 0x00}); }
};

inline void put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8)
        out.push_back(uint8_t(v >> s));
}

inline std::vector<uint8_t> file(uint16_t format, uint16_t division, const std::vector<Track>& tracks)
{
    std::vector<uint8_t> out = {'M', 'T', 'h', 'd'};
    put32(out, 6);
    for (uint16_t v : {format, uint16_t(tracks.size()), division}) {
        out.push_back(uint8_t(v >> 8));
        out.push_back(uint8_t(v));
    }
    for (const Track& t : tracks) {
        out.insert(out.end(), {'M', 'T', 'r', 'k'});
        put32(out, uint32_t(t.bytes.size()));
        out.insert(out.end(), t.bytes.begin(), t.bytes.end());
    }
    return out;
}

} // namespace midiwrite
