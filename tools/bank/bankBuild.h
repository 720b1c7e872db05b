// Synthesizer banks from a text description: the ".wt" and ".pcm" pair the
// stand-in's synthesizer plays (layout in sdk/syn/synWavetable.h).
//
// The description, one statement a line ('#' starts a comment):
//   program N                  the zones below belong to program N (0 to 127)
//   zone LO HI ROOT FILE [loop START] [release MS]
//                              keys LO to HI play FILE (a mono 16-bit WAV,
//                              relative to the description) resampled from
//                              ROOT; looped from sample START to its end;
//                              faded out over MS milliseconds once released
// Programs without zones play nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A ".wt" field written in place, little-endian.
inline void put16(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

inline void put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    put16(b, at, v & 0xFFFF);
    put16(b, at + 2, v >> 16);
}

struct BankZone {
    uint8_t keyLo = 0, keyHi = 127, rootKey = 60;
    bool looped = false;
    uint32_t loopStart = 0; // sample index
    uint32_t releaseMs = 0;
    uint32_t rate = 0;
    std::vector<int16_t> pcm;
    std::string file;
};

struct BankProgram {
    std::vector<BankZone> zones;
};

struct Bank {
    std::vector<BankProgram> programs; // program n at index n
};

// Reads a description; false with the reason (file and line) in error.
bool readBankText(const std::string& path, Bank& bank, std::string& error);

// The two files of the synthesizer's bank.
void buildBank(const Bank& bank, std::vector<uint8_t>& wt, std::vector<uint8_t>& pcm);

// A SoundFont 2 of the same zones, for other synthesizers to play what the
// bank plays: one preset and one instrument a program that has zones, the
// samples as 16-bit PCM, each zone's keys, root key, loop and release.
std::vector<uint8_t> buildSoundFont(const Bank& bank);
