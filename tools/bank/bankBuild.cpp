/*
 * Turns a line-based description into a bank in memory, then packs a bank into the two byte arrays
 * the synthesizer plays. readBankText parses and checks one statement at a time and loads the WAV
 * a zone names, so a bank it accepts has its samples in place. buildBank repeats none of those
 * checks: a bank filled in by hand, as audiodemo does, must keep the same limits itself. Both
 * replace what their output arguments held.
 */
#include "bank/bankBuild.h"

#include "adpcm/dspAdpcm.h"
#include "movie/movieWrite.h"
#include "syn/synWavetable.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Accepts a decimal number from lo to hi, and leaves v alone on failure.
bool number(const std::string& word, uint32_t lo, uint32_t hi, uint32_t& v)
{
    char* end = nullptr;
    const unsigned long n = std::strtoul(word.c_str(), &end, 10);
    // strtoul stops at the first character it can't use, so "12x" leaves *end at 'x' and is
    // refused. It would also wrap "-1" to a huge value instead of failing, hence the test for the
    // sign.
    if (word.empty() || *end || word[0] == '-' || n < lo || n > hi)
        return false;
    v = uint32_t(n);
    return true;
}

} // namespace

bool readBankText(const std::string& path, Bank& bank, std::string& error)
{
    // Cleared before the file is opened; after a failure further down, bank holds the zones read
    // up to the bad line.
    bank = Bank{};
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::string line;
    int lineNo = 0;
    int program = -1;
    while (std::getline(in, line)) {
        ++lineNo;
        const std::string where = path + " line " + std::to_string(lineNo) + ": ";
        // Comments go before the split into words, so a file name can hold neither '#' nor a
        // space.
        if (const size_t hash = line.find('#'); hash != std::string::npos)
            line.resize(hash);
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string s; words >> s;)
            w.push_back(s);
        if (w.empty())
            continue;
        uint32_t v[3];
        if (w[0] == "program") {
            if (w.size() != 2 || !number(w[1], 0, 127, v[0])) {
                error = where + "\"program N\" with N from 0 to 127";
                return false;
            }
            program = int(v[0]);
            // Grows but never shrinks: "program 5" as the first statement makes six programs, 0 to
            // 4 without zones. Naming a program again adds further zones to it.
            if (bank.programs.size() <= v[0])
                bank.programs.resize(v[0] + 1);
        } else if (w[0] == "zone") {
            if (program < 0) {
                error = where + "a zone before any program";
                return false;
            }
            // The order matters: LO is parsed first because it is the lower bound for HI. "zone 40
            // 39 60 a.wav" fails at HI.
            if (w.size() < 5 || !number(w[1], 0, 127, v[0]) || !number(w[2], v[0], 127, v[1]) ||
                !number(w[3], 0, 127, v[2])) {
                error = where + "\"zone LO HI ROOT FILE\" with keys 0 to 127, LO not above HI";
                return false;
            }
            BankZone z;
            z.keyLo = uint8_t(v[0]);
            z.keyHi = uint8_t(v[1]);
            z.rootKey = uint8_t(v[2]);
            z.file = w[4];
            // Options come in pairs, in either order, and a repeated one overrides the earlier.
            // The length test comes first so that w[i + 1] exists when it is read.
            for (size_t i = 5; i < w.size(); i += 2) {
                uint32_t n = 0;
                if (i + 1 >= w.size() || (w[i] != "loop" && w[i] != "release") ||
                    !number(w[i + 1], 0, w[i] == "release" ? SYN_WT_MAX_RELEASE_MS : 0xFFFFFFFFu, n)) {
                    error = where + "after the file only \"loop START\" and \"release MS\" (0 to 10000)";
                    return false;
                }
                if (w[i] == "loop") {
                    z.looped = true;
                    z.loopStart = n;
                } else {
                    z.releaseMs = n;
                }
            }
            uint32_t channels = 0;
            std::string why;
            if (!readWav((folder / z.file).string(), z.rate, channels, z.pcm, why)) {
                error = where + why;
                return false;
            }
            if (channels != 1 || z.pcm.empty() || z.rate < 1 || z.rate > SYN_WT_MAX_RATE) {
                error = where + z.file + " is not a mono WAV of at least one sample at 1 to 96000 Hz";
                return false;
            }
            // Possible only now that the WAV is loaded. With 100 samples the last valid START is
            // 99, which leaves a loop of one sample.
            if (z.looped && z.loopStart >= z.pcm.size()) {
                error = where + "the loop starts past the sample's end";
                return false;
            }
            bank.programs[size_t(program)].zones.push_back(std::move(z));
        } else {
            error = where + "unknown statement '" + w[0] + "'";
            return false;
        }
    }
    // A program without zones is enough to pass; a description of nothing but comments is not.
    if (bank.programs.empty()) {
        error = path + ": no program";
        return false;
    }
    return true;
}

void buildBank(const Bank& bank, std::vector<uint8_t>& wt, std::vector<uint8_t>& pcm)
{
    pcm.clear();
    uint32_t zones = 0;
    for (const BankProgram& p : bank.programs)
        zones += uint32_t(p.zones.size());
    // Sized in full up front, since put16 and put32 overwrite bytes in place and don't grow the
    // vector. The header comes first, then the program table, then one table with the zones of all
    // programs.
    wt.assign(SYN_WT_HEADER_BYTES + bank.programs.size() * SYN_WT_PROGRAM_BYTES + zones * SYN_WT_ZONE_BYTES, 0);
    std::memcpy(wt.data(), "SYWT", 4);
    put16(wt, 8, uint32_t(bank.programs.size()));
    put16(wt, 10, zones);
    size_t prog = SYN_WT_HEADER_BYTES;
    size_t at = prog + bank.programs.size() * SYN_WT_PROGRAM_BYTES;
    // Index of a program's first zone in the shared zone table. Programs with 2, 0 and 3 zones get
    // 0, 2 and 2, with their counts beside them.
    uint32_t first = 0;
    for (const BankProgram& p : bank.programs) {
        put16(wt, prog, first);
        put16(wt, prog + 2, uint32_t(p.zones.size()));
        prog += SYN_WT_PROGRAM_BYTES;
        first += uint32_t(p.zones.size());
        for (const BankZone& z : p.zones) {
            dspadpcm::Context loop;
            const std::vector<uint8_t> frames = dspadpcm::encode(z.pcm, z.looped ? &z.loopStart : nullptr, &loop);
            const dspadpcm::Header h =
                dspadpcm::encodedHeader(uint32_t(z.pcm.size()), z.rate, frames, z.looped, z.loopStart, loop);
            // Each zone's frames start on a 32-byte unit of the ".pcm".
            const uint32_t offset = uint32_t(pcm.size());
            // The offset was taken before this append, and the padding after it keeps the next one
            // aligned: 70 bytes of frames grow to 96, while 64 stay 64.
            pcm.insert(pcm.end(), frames.begin(), frames.end());
            pcm.resize((pcm.size() + 31) / 32 * 32, 0);
            wt[at + 0] = z.keyLo;
            wt[at + 1] = z.keyHi;
            wt[at + 2] = z.rootKey;
            wt[at + 3] = z.looped ? 1 : 0;
            put32(wt, at + 4, offset);
            // Loop positions come from the codec's header, not from z.loopStart, which is a sample
            // index.
            put32(wt, at + 8, h.loopEnd);
            put32(wt, at + 12, h.loopStart);
            put32(wt, at + 16, z.rate);
            // Stored in 16 bits, which the limit on "release" in readBankText fits.
            put16(wt, at + 20, z.releaseMs);
            dspadpcm::putDecoderState(h, [&](size_t off, uint16_t v) { put16(wt, at + 24 + off, v); });
            at += SYN_WT_ZONE_BYTES;
        }
    }
    // Written last, as the total size of the sample data is known only after the final zone.
    put32(wt, 4, uint32_t(pcm.size()));
}
