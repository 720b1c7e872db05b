/*
 * Writes a bank as a SoundFont 2 file in memory, for programs that have zones. One pass over the
 * zones fills the sample data and seven record lists side by side; these refer to each other by
 * index, so the counters must advance in step with the records. Terminal records then close the
 * lists, and the finished bodies are wrapped from the inside out: chunks into three LISTs, and
 * those into one RIFF chunk.
 */
#include "bank/bankBuild.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

// SoundFont generators used here.
enum : uint16_t {
    kInstrument = 41,
    kKeyRange = 43,
    kReleaseVolEnv = 38,
    kSampleId = 53,
    kSampleModes = 54,
    kRootKey = 58,
};

// A growing byte buffer; numbers go in low byte first, as RIFF files need.
struct Out {
    std::vector<uint8_t> b;
    void u8(uint8_t v) { b.push_back(v); }
    void u16(uint32_t v)
    {
        u8(uint8_t(v));
        u8(uint8_t(v >> 8));
    }
    void u32(uint32_t v)
    {
        u16(v & 0xFFFF);
        u16(v >> 16);
    }
    void name(const std::string& s, size_t n)
    {
        // Writes exactly n bytes whatever the length of s, which keeps the records around it at
        // their fixed size.
        for (size_t i = 0; i < n; ++i)
            u8(i < s.size() ? uint8_t(s[i]) : 0);
    }
    void tag(const char* t) { b.insert(b.end(), t, t + 4); }
};

// A chunk: tag, length, body (padded to an even length).
void chunk(Out& out, const char* tag, const std::vector<uint8_t>& body)
{
    out.tag(tag);
    // The length leaves out the padding byte that may follow the body.
    out.u32(uint32_t(body.size()));
    out.b.insert(out.b.end(), body.begin(), body.end());
    if (body.size() % 2)
        out.u8(0);
}

// A text field: its characters and a zero, to an even length.
std::vector<uint8_t> text(const std::string& s)
{
    std::vector<uint8_t> b(s.begin(), s.end());
    // "EMU8000" has 7 characters and becomes 8 bytes; "banktool" has 8 and becomes 10, so at least
    // one zero always follows.
    b.resize(b.size() / 2 * 2 + 2, 0);
    return b;
}

// Returns the type and its chunks without the LIST header, which the caller adds through chunk.
std::vector<uint8_t> list(const char* type, const std::vector<std::pair<const char*, std::vector<uint8_t>>>& chunks)
{
    Out out;
    out.tag(type);
    for (const auto& [tag, body] : chunks)
        chunk(out, tag, body);
    return out.b;
}

} // namespace

std::vector<uint8_t> buildSoundFont(const Bank& bank)
{
    Out smpl, phdr, pbag, pgen, inst, ibag, igen, shdr;
    // Running totals, used as the index of the next record. A record stores where its own entries
    // begin, and the following record's index tells where they end.
    uint32_t sampleIndex = 0, presetBags = 0, presetGens = 0, instBags = 0, instGens = 0, instruments = 0;
    for (size_t p = 0; p < bank.programs.size(); ++p) {
        const BankProgram& prog = bank.programs[p];
        if (prog.zones.empty())
            continue;
        const std::string name = "program " + std::to_string(p);
        phdr.name(name, 20);
        phdr.u16(uint32_t(p));
        phdr.u16(0);
        phdr.u16(presetBags);
        phdr.u32(0);
        phdr.u32(0);
        phdr.u32(0);
        // A preset has one bag with a single generator, the one that names its instrument.
        pbag.u16(presetGens++);
        pbag.u16(0);
        ++presetBags;
        pgen.u16(kInstrument);
        // Instruments are numbered without gaps: if programs 0 and 2 have zones and 1 has none,
        // presets 0 and 2 use instruments 0 and 1.
        pgen.u16(instruments++);
        inst.name(name, 20);
        inst.u16(instBags);
        for (const BankZone& z : prog.zones) {
            ibag.u16(instGens);
            ibag.u16(0);
            ++instBags;
            // The format wants the key range first in a zone and the sample last, so keep this
            // order.
            igen.u16(kKeyRange);
            // Low key in the low byte: keys 36 to 60 give 0x3C24.
            igen.u16(uint32_t(z.keyLo) | uint32_t(z.keyHi) << 8);
            // Release in timecents: 1200 log2(seconds), -12000 for none.
            const int release = z.releaseMs ? int(std::lround(1200.0 * std::log2(z.releaseMs / 1000.0))) : -12000;
            // 1000 ms gives 0 and 200 ms gives -2786. Zero is handled apart because its logarithm
            // is not finite.
            igen.u16(kReleaseVolEnv);
            igen.u16(uint16_t(int16_t(release)));
            igen.u16(kSampleModes);
            igen.u16(z.looped ? 1 : 0);
            igen.u16(kRootKey);
            igen.u16(z.rootKey);
            igen.u16(kSampleId);
            igen.u16(sampleIndex++);
            // Must equal the number of generators written above, or the bags of later zones point
            // at the wrong ones.
            instGens += 5;
            // Counted in samples, not bytes, and end excludes the zeros added below: a first
            // sample of 100 runs from 0 to 100 and the next starts at 146.
            const uint32_t start = uint32_t(smpl.b.size() / 2), end = start + uint32_t(z.pcm.size());
            for (int16_t s : z.pcm)
                smpl.u16(uint16_t(s));
            // Every sample is followed by 46 zero samples.
            for (int i = 0; i < 46; ++i)
                smpl.u16(0);
            shdr.name(z.file, 20);
            shdr.u32(start);
            shdr.u32(end);
            // Loop points are positions in the whole sample data, hence the added start.
            shdr.u32(start + (z.looped ? z.loopStart : 0));
            shdr.u32(end);
            shdr.u32(z.rate);
            shdr.u8(z.rootKey);
            shdr.u8(0);
            shdr.u16(0);
            shdr.u16(1); // mono
        }
    }
    // The terminal records.
    phdr.name("EOP", 20);
    // The bag index is what matters here: it marks where the last preset's bags end.
    for (int i = 0; i < 3; ++i)
        phdr.u16(i == 2 ? presetBags : 0);
    for (int i = 0; i < 3; ++i)
        phdr.u32(0);
    pbag.u16(presetGens);
    pbag.u16(0);
    pgen.u32(0);
    inst.name("EOI", 20);
    inst.u16(instBags);
    ibag.u16(instGens);
    ibag.u16(0);
    igen.u32(0);
    shdr.name("EOS", 20);
    for (int i = 0; i < 5; ++i)
        shdr.u32(0);
    shdr.u8(0);
    shdr.u8(0);
    shdr.u16(0);
    shdr.u16(0);
    // No modulators are used, so one zeroed terminal record serves both pmod and imod.
    const std::vector<uint8_t> mod(10, 0);

    Out ifil;
    ifil.u16(2);
    ifil.u16(1);
    const std::vector<uint8_t> info =
        list("INFO", {{"ifil", ifil.b}, {"isng", text("EMU8000")}, {"INAM", text("banktool")}});
    const std::vector<uint8_t> sdta = list("sdta", {{"smpl", smpl.b}});
    // The format fixes the order of these nine chunks.
    const std::vector<uint8_t> pdta =
        list("pdta", {{"phdr", phdr.b}, {"pbag", pbag.b}, {"pmod", mod}, {"pgen", pgen.b}, {"inst", inst.b},
                      {"ibag", ibag.b}, {"imod", mod}, {"igen", igen.b}, {"shdr", shdr.b}});
    Out body;
    body.tag("sfbk");
    for (const auto* l : {&info, &sdta, &pdta})
        chunk(body, "LIST", *l);
    Out file;
    chunk(file, "RIFF", body.b);
    return file.b;
}
