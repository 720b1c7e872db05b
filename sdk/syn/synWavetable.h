// The synthesizer's bank: the wavetable (".wt", kept in main memory) and the
// ADPCM data it indexes (".pcm", uploaded whole to auxiliary RAM). The format
// is this stand-in's own; tools/banktool writes both files.
//
// ".wt", little-endian:
//   header, 32 bytes:
//     0  4  magic "SYWT"
//     4  4  bytes of the ".pcm" the zones index
//     8  2  programs P (1 to 128; a MIDI program of P or more plays nothing)
//     10 2  zones Z (0 to 4096)
//     12 20 zero
//   P programs, 4 bytes each: u16 first zone, u16 zone count
//   Z zones, 72 bytes each:
//     0  1  lowest key, 1 highest key, 2 root key (the key that plays the
//           sample at its recorded rate), 3 flags (bit 0: looped)
//     4  4  byte offset of the zone's first ADPCM frame in the ".pcm" (a
//           multiple of 8)
//     8  4  end: nibble address of the last sample, from that offset
//     12 4  loop start: nibble address the loop restarts at, from that offset
//     16 4  sample rate in Hz (1 to 96000)
//     20 2  release time in milliseconds (0 to 10000)
//     22 2  zero
//     24 32 16 decoder coefficients (signed)
//     56 2  gain, 58 2 initial predictor/scale, 60 2 history 1, 62 2 history 2
//     64 2  loop predictor/scale, 66 2 loop history 1, 68 2 loop history 2
//     70 2  zero
// A note plays the first zone of its channel's program whose key range holds
// the note. The file is exactly as long as its counts say.
#pragma once
#include "types.h"

#include <string>
#include <vector>

#define SYN_WT_HEADER_BYTES 32
#define SYN_WT_PROGRAM_BYTES 4
#define SYN_WT_ZONE_BYTES 72
#define SYN_WT_MAX_PROGRAMS 128
#define SYN_WT_MAX_ZONES 4096
#define SYN_WT_MAX_RATE 96000
#define SYN_WT_MAX_RELEASE_MS 10000

struct SYNZone {
    u8 keyLo, keyHi, rootKey;
    bool looped;
    u32 offset;    // bytes into the ".pcm"
    u32 end;       // nibble address of the last sample, from offset
    u32 loopStart; // nibble address, from offset
    u32 rate;
    u32 releaseMs;
    s16 coefs[16];
    u16 gain, predScale;
    s16 yn1, yn2;
    u16 loopPredScale;
    s16 loopYn1, loopYn2;
};

struct SYNProgram {
    u16 firstZone, zoneCount;
};

struct SYNWavetable {
    u32 pcmBytes = 0;
    std::vector<SYNProgram> programs;
    std::vector<SYNZone> zones;
};

// Reads a ".wt" of size bytes whose ".pcm" holds pcmBytes bytes. Every count,
// offset and range is checked against the file and the ".pcm"; false with the
// reason in why when one does not fit.
bool SYNParseWavetable(const u8* data, u32 size, u32 pcmBytes, SYNWavetable& out, std::string& why);

// The zone that plays key on program, or null.
const SYNZone* SYNFindZone(const SYNWavetable& wt, u32 program, u32 key);
