/*
 * Turns a wavetable's bytes into program and zone structs, refusing the whole file at the first
 * value that does not fit. SYNParseWavetable checks the counts against the file's size before it
 * walks the tables, so the reads in its loops need no bounds checks. Its checks on programs and
 * zones are what let SYNFindZone index, and the synthesizer form sample addresses, without
 * repeating them. After a failure the output may be partly filled and is not for use.
 */
#include "syn/synWavetable.h"

#include <cstring>

namespace {

// Built byte by byte, so neither the data's alignment nor the host's byte order matters.
u16 get16(const u8* p)
{
    return u16(p[0] | p[1] << 8);
}

u32 get32(const u8* p)
{
    // Each byte is widened first; a top byte of 0x80 or more would otherwise shift into an int's
    // sign bit.
    return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24;
}

bool fail(std::string& why, std::string text)
{
    why = std::move(text);
    return false;
}

// A nibble address that holds a sample: not one of a frame's two header nibbles.
bool sampleNibble(u32 a)
{
    // Frames are 16 nibbles long, so 16 and 17 are header nibbles again and 18 holds a sample.
    return a % 16 >= 2;
}

} // namespace

bool SYNParseWavetable(const u8* data, u32 size, u32 pcmBytes, SYNWavetable& out, std::string& why)
{
    out = SYNWavetable{};
    if (!data || size < SYN_WT_HEADER_BYTES)
        return fail(why, "shorter than its header");
    if (std::memcmp(data, "SYWT", 4) != 0)
        return fail(why, "not a wavetable (no \"SYWT\" at its start)");
    const u32 declaredPcm = get32(data + 4);
    const u32 programs = get16(data + 8), zones = get16(data + 10);
    if (programs < 1 || programs > SYN_WT_MAX_PROGRAMS)
        return fail(why, "program count " + std::to_string(programs) + " is not 1 to 128");
    if (zones > SYN_WT_MAX_ZONES)
        return fail(why, "zone count " + std::to_string(zones) + " is above 4096");
    // One program and two zones make 32 + 4 + 144 = 180 bytes. The size must match exactly, so
    // trailing bytes are refused too.
    const u64 want = SYN_WT_HEADER_BYTES + u64(programs) * SYN_WT_PROGRAM_BYTES + u64(zones) * SYN_WT_ZONE_BYTES;
    if (want != size)
        return fail(why, "its counts make " + std::to_string(want) + " bytes, the file has " + std::to_string(size));
    if (declaredPcm > pcmBytes)
        return fail(why, "its samples need " + std::to_string(declaredPcm) + " bytes of \".pcm\", " +
                             std::to_string(pcmBytes) + " were uploaded");
    out.pcmBytes = declaredPcm;

    // One pointer runs through both tables, so the zone loop starts where the program loop
    // stopped.
    const u8* p = data + SYN_WT_HEADER_BYTES;
    for (u32 i = 0; i < programs; ++i, p += SYN_WT_PROGRAM_BYTES) {
        const SYNProgram pr{get16(p), get16(p + 2)};
        // A first zone equal to the zone count passes only when the program has no zones.
        if (u32(pr.firstZone) + pr.zoneCount > zones)
            return fail(why, "program " + std::to_string(i) + "'s zones lie past the zone table");
        out.programs.push_back(pr);
    }
    for (u32 i = 0; i < zones; ++i, p += SYN_WT_ZONE_BYTES) {
        SYNZone z{};
        z.keyLo = p[0];
        z.keyHi = p[1];
        z.rootKey = p[2];
        z.looped = p[3] & 1;
        z.offset = get32(p + 4);
        z.end = get32(p + 8);
        z.loopStart = get32(p + 12);
        z.rate = get32(p + 16);
        z.releaseMs = get16(p + 20);
        for (int c = 0; c < 16; ++c)
            z.coefs[c] = s16(get16(p + 24 + 2 * c));
        z.gain = get16(p + 56);
        z.predScale = get16(p + 58);
        z.yn1 = s16(get16(p + 60));
        z.yn2 = s16(get16(p + 62));
        z.loopPredScale = get16(p + 64);
        z.loopYn1 = s16(get16(p + 66));
        z.loopYn2 = s16(get16(p + 68));
        const std::string name = "zone " + std::to_string(i);
        if (z.keyLo > z.keyHi || z.keyHi > 127 || z.rootKey > 127)
            return fail(why, name + ": keys are not 0 to 127 with the lowest first");
        if (z.offset % 8 != 0)
            return fail(why, name + ": its data does not start on an ADPCM frame");
        if (!sampleNibble(z.end))
            return fail(why, name + ": its end is not a sample's nibble");
        // The frames that hold the end, whole.
        const u64 bytes = (u64(z.end) / 16 + 1) * 8;
        // An end of 18 lies in the second frame, so (18 / 16 + 1) * 8 = 16 bytes are needed from
        // the offset. The 64-bit sum cannot wrap.
        if (u64(z.offset) + bytes > declaredPcm)
            return fail(why, name + ": its samples run past the end of the \".pcm\"");
        // A one-shot's loop start goes unchecked because noteOn reads it only for looped zones.
        if (z.looped && (!sampleNibble(z.loopStart) || z.loopStart > z.end))
            return fail(why, name + ": its loop start is not a sample's nibble before its end");
        if (z.rate < 1 || z.rate > SYN_WT_MAX_RATE)
            return fail(why, name + ": sample rate " + std::to_string(z.rate) + " is not 1 to 96000");
        if (z.releaseMs > SYN_WT_MAX_RELEASE_MS)
            return fail(why, name + ": release " + std::to_string(z.releaseMs) + " ms is above 10000");
        // Bits 4 to 7 choose one of the eight coefficient pairs; 0x80 would ask for pair 8 and is
        // refused.
        if ((z.predScale >> 4 & 15) > 7 || (z.loopPredScale >> 4 & 15) > 7)
            return fail(why, name + ": a predictor above 7");
        out.zones.push_back(z);
    }
    return true;
}

// Where key ranges overlap, the zone earlier in the table wins. The pointer refers into wt and
// lasts only while its zones stay unchanged.
const SYNZone* SYNFindZone(const SYNWavetable& wt, u32 program, u32 key)
{
    if (program >= wt.programs.size())
        return nullptr;
    const SYNProgram& pr = wt.programs[program];
    for (u32 i = 0; i < pr.zoneCount; ++i) {
        const SYNZone& z = wt.zones[pr.firstZone + i];
        if (key >= z.keyLo && key <= z.keyHi)
            return &z;
    }
    return nullptr;
}
