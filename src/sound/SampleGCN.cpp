/*
 * Reads a sample file into a loader and turns the loader into a sample whose data lies in the
 * sound memory. load fetches the bytes and passes them to parse, which checks the counts and fills
 * the fields; the eSample constructor copies what it needs from them and then frees the loader's
 * buffer. Parsing must therefore come before the sample is made, and the loader has no header left
 * afterwards.
 */
#include "sound/Sample.h"

#include "core/Logf.h"
#include "core/fileio.h"

#include "ax/am.h"
#include "os/os.h"

#include <algorithm>

namespace {

// The count and the envelope are little-endian, the header behind them big-endian. Building values
// byte by byte works for either host order and for unaligned addresses.
uint32_t readLE32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint32_t readBE32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

uint16_t readBE16(const uint8_t* p)
{
    return uint16_t(p[0] << 8 | p[1]);
}

} // namespace

eGCAdpcm::~eGCAdpcm()
{
    freeData();
}

int eGCAdpcm::load(const eString& fileName)
{
    // Gives back the buffer of an earlier load, which the assignment below would otherwise lose.
    freeData();
    const eString path = eString("sound/") + fileName;
    if (!eFS::staysInDiscFolder(*fileName))
        errorf("'%s': a sample name may not lead out of the disc folder.", *path);
    unsigned int size = 0;
    buffer = eFS::loadFile(*path, size, 0);
    return parse(path, static_cast<const uint8_t*>(buffer), size);
}

int eGCAdpcm::parse(const eString& fileName, const uint8_t* bytes, uint32_t size)
{
    name = fileName;
    if (size < 4)
        errorf("'%s': a sample file of %u bytes has no envelope count.", *name, size);
    envelopeCount = readLE32(bytes);
    // In 64 bits: a hostile count must not wrap past the size test.
    const uint64_t envelopeEnd = 4 + 2 * uint64_t(envelopeCount);
    // Rounds up to a multiple of 32: 10 entries end at byte 24 and put the header at 32, 14
    // entries end at 32 and leave it there.
    const uint64_t headerAt = (envelopeEnd + 31) & ~uint64_t(31);
    if (headerAt + kHeaderSize > size)
        errorf("'%s': %u envelope entries and the sample header need more than the file's %u bytes.", *name,
               envelopeCount, size);
    headerOffset = uint32_t(headerAt);
    envelope.resize(envelopeCount);
    for (uint32_t i = 0; i < envelopeCount; ++i)
        envelope[i] = int16_t(uint16_t(bytes[4 + 2 * i] | bytes[5 + 2 * i] << 8));
    const uint8_t* h = bytes + headerOffset;
    header = h;
    // Two nibbles make a byte. For 100 nibbles the length is (100 + 63) >> 1 = 81, cut to 64: the
    // 50 bytes of data rounded up to whole units.
    const uint32_t nibbles = readBE32(h + 4);
    // Whole 32-byte units are sent to the sound memory; the file must hold
    // at least the data's own bytes.
    length = uint32_t(((uint64_t(nibbles) + 63) >> 1) & ~uint64_t(31));
    if (headerAt + kHeaderSize + (uint64_t(nibbles) + 1) / 2 > size)
        errorf("'%s': %u ADPCM nibbles need more than the file's %u bytes.", *name, nibbles, size);
    // The last unit may reach past the end of the file: with those 50 bytes at the very end,
    // length is 64 but dataBytes 50.
    dataBytes = uint32_t(std::min<uint64_t>(length, size - headerAt - kHeaderSize));
    freq = readBE32(h + 8);
    loopEnd = readBE32(h + 20);
    // A voice plays up to the loop end: it must lie within what is uploaded.
    if (uint64_t(loopEnd) >= 2 * uint64_t(length) && loopEnd != 0)
        errorf("'%s': the end nibble %u lies past the sample's %u bytes of data.", *name, loopEnd, length);
    // Every loop restarts at the beginning of the sample.
    loopStart = readBE16(h + 12) == 0 ? loopEnd : 0;
    return 1;
}

void eGCAdpcm::createSpeechBuffer(int16_t** out, uint32_t* count) const
{
    *count = envelopeCount;
    *out = nullptr;
    if (envelope.empty())
        return;
    *out = new int16_t[envelope.size()];
    std::copy(envelope.begin(), envelope.end(), *out);
}

void eGCAdpcm::getAdpcmState(uint16_t* out) const
{
    // Header bytes 28 to 67, big-endian words, in the order of the voice
    // library's block: coefficients, gain, predictor/scale, two histories.
    for (uint32_t i = 0; i < eSample::kAdpcmStateSize / 2; ++i)
        out[i] = header ? readBE16(header + 28 + 2 * i) : 0;
}

// Clears both pointers, so a second call does nothing and getAdpcmData answers null. The numbers
// and the envelope stay readable.
void eGCAdpcm::freeData()
{
    if (buffer)
        eFS::freeBuffer(buffer);
    buffer = nullptr;
    header = nullptr;
}

eSample::eSample(eGCAdpcm& loader, bool speech, bool noUpload)
    : notUploaded(noUpload), name(loader.getName()), length(loader.getLength())
{
    if (!noUpload) {
        loader.getAdpcmState(adpcmState);
        sampleRate = loader.getFreq();
        void* data = const_cast<uint8_t*>(loader.getAdpcmData());
        // The transfer reads main memory, not the processor's cache, so the data must be written
        // back first.
        DCFlushRange(data, loader.getDataBytes());
        sampleAddress = AMPushData(data, loader.getDataBytes());
        if (sampleAddress == 0)
            errorf("Cannot allocate aram for sample %s ", *name);
        loopStart = loader.getLoopStart();
        loopEnd = loader.getLoopEnd();
        endAddress = loopEnd;
        if (speech)
            loader.createSpeechBuffer(&speechEnvelope, &speechEnvelopeCount);
    }
    // Comes last because the state and the data above are read through the header that this
    // clears.
    loader.freeData();
}

eSample::~eSample()
{
    delete[] speechEnvelope;
}
