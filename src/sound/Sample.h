// eSample: a resident sound sample, shared by everything that plays it and
// kept by the sample cache under its name. Its ADPCM data lies in the sound
// block of auxiliary RAM; the sample keeps where, its rate, its loop points
// and the decoder state a voice starts from. A speech sample also keeps its
// line's speech envelope: the loudness of the recording, 60 entries a
// second, which the speaking animation reads while the line plays.
#pragma once

#include "core/String.h"
#include "core/lang.h"

#include <cstdint>
#include <vector>

class eGCAdpcm;

class eSample : public eRefCounter {
public:
    // Bytes of the decoder state: sixteen coefficients, the gain, the initial
    // predictor/scale and the two initial history samples.
    static constexpr uint32_t kAdpcmStateSize = 40;

    // A sample known by its name only: no data, address 0, not looped.
    explicit eSample(const eString& name) : name(name) {}
    // From a loaded file. Unless noUpload is set, the data is sent to
    // auxiliary RAM (a full block is fatal) with the decoder state and loop
    // points, and the envelope is copied when speech is set; with noUpload
    // only the name and the length are kept. The loader's file buffer is
    // freed either way.
    eSample(eGCAdpcm& loader, bool speech, bool noUpload);
    ~eSample() override;
    eSample(const eSample&) = delete;
    eSample& operator=(const eSample&) = delete;

    const eString& getName() const { return name; }
    void setName(const eString& n) { name = n; }

    // Looped exactly when a loop restarts somewhere before the end.
    bool isLooped() const { return loopStart != loopEnd; }
    // The decoder state in the voice library's ADPCM block layout (twenty
    // 16-bit words in host order).
    const uint16_t* getAdpcmDescriptor() const { return adpcmState; }
    // Writes the auxiliary-RAM byte address of the data.
    void duplicateSB(int* address) const { *address = int(sampleAddress); }
    uint32_t getSampleRate() const { return sampleRate; }
    // Nibble offset of the end, relative to the first byte of the data.
    uint32_t getEndAddress() const { return endAddress; }
    uint32_t getLength() const { return length; }
    uint32_t getLoopStart() const { return loopStart; }
    uint32_t getLoopEnd() const { return loopEnd; }
    // Loop points of a sample made without a file (its end goes with them).
    void setLoop(uint32_t start, uint32_t end)
    {
        loopStart = start;
        loopEnd = end;
        endAddress = end;
    }

    // Entry i of the envelope read unsigned; the caller keeps i below the count.
    unsigned envelopeAt(unsigned i) const { return uint16_t(speechEnvelope[i]); }

    uint32_t sampleRate = 0;
    uint32_t sampleAddress = 0;
    uint32_t endAddress = 0;
    // Owned copy of the file's envelope; null unless a speech sample.
    int16_t* speechEnvelope = nullptr;
    uint32_t speechEnvelopeCount = 0;
    // Registered without its data being sent to the sound memory.
    bool notUploaded = false;
    uint16_t adpcmState[kAdpcmStateSize / 2] = {};

private:
    // The cache key: the requested name with '/' turned into '\'.
    eString name;
    uint32_t length = 0, loopStart = 0, loopEnd = 0;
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
    // reading the file. The bytes must stay until the sample is made from
    // the loader (the data and the header are read from them).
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
    // The 96-byte header and the first data byte, inside the bytes parsed.
    const uint8_t* getHeader() const { return header; }
    const uint8_t* getAdpcmData() const { return header ? header + kHeaderSize : nullptr; }
    // Bytes of data the file holds within the length: what is sent to the
    // sound memory, which pads the rest of the last unit with zeros.
    uint32_t getDataBytes() const { return dataBytes; }
    // The decoder state of header bytes 28 to 67 as host-order words.
    void getAdpcmState(uint16_t* out) const;

private:
    eString name;
    // Owned while loaded from the disc.
    void* buffer = nullptr;
    const uint8_t* header = nullptr;
    uint32_t length = 0, loopEnd = 0, loopStart = 0, freq = 0;
    uint32_t headerOffset = 0;
    uint32_t dataBytes = 0;
    std::vector<int16_t> envelope;
    uint32_t envelopeCount = 0;
};
