// eSample: a resident sound sample, shared by everything that plays it and
// kept by the sample cache under its name. A speech sample also keeps its
// line's speech envelope: the loudness of the recording, 60 entries a
// second, which the speaking animation reads while the line plays. The
// sample data, its rate and loop points come with the mixer; for now a
// sample is its name and, for speech, its envelope.
#pragma once

#include "core/String.h"
#include "core/lang.h"

#include <cstdint>
#include <vector>

class eGCAdpcm;

class eSample : public eRefCounter {
public:
    explicit eSample(const eString& name) : name(name) {}
    // From a loaded file: the envelope is copied only with speech set and
    // noUpload clear (a sample that is only registered keeps nothing).
    eSample(eGCAdpcm& loader, bool speech, bool noUpload);
    ~eSample() override;
    eSample(const eSample&) = delete;
    eSample& operator=(const eSample&) = delete;

    const eString& getName() const { return name; }
    void setName(const eString& n) { name = n; }

    // Entry i of the envelope read unsigned; the caller keeps i below the count.
    unsigned envelopeAt(unsigned i) const { return uint16_t(speechEnvelope[i]); }

    // Owned copy of the file's envelope; null unless a speech sample.
    int16_t* speechEnvelope = nullptr;
    uint32_t speechEnvelopeCount = 0;
    // Registered without its data being sent to the sound memory.
    bool notUploaded = false;

private:
    // The cache key: the requested name with '/' turned into '\'.
    eString name;
};

// The loader of sample files ("sound/" + name, extension "dsp"): a u32 count
// N, N 16-bit envelope entries, padding to a multiple of 32 bytes, a 96-byte
// big-endian DSP ADPCM header and the compressed data. Every count is checked
// against the file's size before it is used: a file that cannot hold what it
// claims is fatal, naming the file.
class eGCAdpcm {
public:
    static constexpr uint32_t kHeaderSize = 96;

    eGCAdpcm() = default;
    ~eGCAdpcm();
    eGCAdpcm(const eGCAdpcm&) = delete;
    eGCAdpcm& operator=(const eGCAdpcm&) = delete;

    // Reads and checks "sound/" + name; answers 1 (a bad file does not return).
    int load(const eString& name);
    // The same checks over bytes already in memory; what load does after
    // reading the file. The envelope is copied out, so the bytes may go
    // once it returns.
    int parse(const eString& name, const uint8_t* bytes, uint32_t size);
    // A new copy of the envelope (null when it is empty) and its count.
    void createSpeechBuffer(int16_t** envelope, uint32_t* count) const;
    void freeData();

    const eString& getName() const { return name; }
    uint32_t getLength() const { return length; }
    uint32_t getLoopEnd() const { return loopEnd; }
    uint32_t getLoopStart() const { return loopStart; }
    uint32_t getFreq() const { return freq; }
    // Offset of the header from the start of the file.
    uint32_t getHeaderOffset() const { return headerOffset; }
    uint32_t getEnvelopeCount() const { return envelopeCount; }

private:
    eString name;
    // Owned while loaded from the disc.
    void* buffer = nullptr;
    uint32_t length = 0, loopEnd = 0, loopStart = 0, freq = 0;
    uint32_t headerOffset = 0;
    std::vector<int16_t> envelope;
    uint32_t envelopeCount = 0;
};
