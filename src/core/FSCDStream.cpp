// Packed streams: the reader side of eFS. The stream is read front to back in
// 64 KB chunks through two buffers; the read of the next chunk always targets
// the buffer that is not current, and is waited for only when its bytes are
// needed. Reads never run from one part into the next: the neutral part ends
// where its size says, even when it is smaller than the first two chunks,
// and the language part is reached by one seek.
#include "core/fileio.h"

#include "core/Logf.h"
#include "core/fileioRecord.h"
#include "platform/fileio_ngc.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

int eFS::_StreamHandle = -1;
unsigned char* eFS::_Buffers[2] = {nullptr, nullptr};
int eFS::_CurrentBuffer = 0;
unsigned char* eFS::_DataPtr = nullptr;
unsigned eFS::_BytesLeftInBuffer = 0;
unsigned eFS::_BytesPending = 0;
unsigned eFS::_BytesLeftToRead = 0;
unsigned eFS::_StreamSize = 0;
unsigned eFS::_StreamNSize = 0;
unsigned eFS::_StreamLSize = 0;
unsigned eFS::_LPartOffset = 0;
bool eFS::_HasLPart = false;
bool eFS::_AlreadyInLPart = false;
bool eFS::_PendingInLPart = false;
bool eFS::_CurrentInLPart = false;
unsigned eFS::_StreamPosForNotify = 0;
eFS::StreamProgressCallback* eFS::_Progress = nullptr;
eFS::StreamEntry eFS::_Entry = {{0, 0, 0, 0}, -1, 0, 0, {0}};
unsigned eFS::_ItemLeft = 0;
bool eFS::_CheckStreamName = true;

static_assert(sizeof(eFS::StreamEntry) == 128);

namespace {

constexpr unsigned kChunk = 0x10000;
constexpr unsigned kEntry = 128;
constexpr unsigned kMinStream = 384;
constexpr int kMaxLangs = 8;
constexpr unsigned kNameField = 48;

unsigned word(const unsigned char* p)
{
    return unsigned(p[0]) | unsigned(p[1]) << 8 | unsigned(p[2]) << 16 | unsigned(p[3]) << 24;
}

unsigned roundUp128(unsigned n)
{
    return (n + (kEntry - 1)) & ~(kEntry - 1);
}

// A name field of the stream compared with a name, never beyond the field:
// a field without its terminator matches nothing.
bool fieldEquals(const char* field, unsigned fieldSize, const char* name, bool ignoreCase)
{
    const size_t n = strnlen(field, fieldSize);
    if (n == fieldSize || std::strlen(name) != n)
        return false;
    return ignoreCase ? strncasecmp(field, name, n) == 0 : std::strncmp(field, name, n) == 0;
}

// The item entry's name, cut at its field's end, for messages.
struct EntryName {
    char text[sizeof eFS::StreamEntry::name + 1];
    explicit EntryName(const eFS::StreamEntry& e)
    {
        std::memcpy(text, e.name, sizeof e.name);
        text[sizeof e.name] = 0;
    }
};

void notifyProgress()
{
    if (eFS::_Progress)
        eFS::_Progress->notifyStreamProgress(int(eFS::_StreamPosForNotify), int(eFS::_StreamSize));
}

// Starts reading the next chunk into the buffer that is not current: more of
// the stream part being read, or, once the neutral part is all read, the first chunk
// of the language part after one seek.
void startNextRead()
{
    eFS::_BytesPending = eFS::_BytesLeftToRead;
    if (eFS::_BytesLeftToRead == 0 && eFS::_HasLPart && !eFS::_AlreadyInLPart) {
        eFS::_AlreadyInLPart = true;
        eFSRaw::seekFile(eFS::_StreamHandle, eFS::_LPartOffset);
        eFS::_BytesPending = eFS::_BytesLeftToRead = eFS::_StreamLSize;
    }
    eFS::_PendingInLPart = eFS::_AlreadyInLPart;
    if (eFS::_BytesPending != 0) {
        eFS::_BytesPending = std::min(eFS::_BytesPending, kChunk);
        eFSRaw::ireadFile(eFS::_StreamHandle, eFS::_Buffers[eFS::_CurrentBuffer ^ 1], eFS::_BytesPending);
    }
}

// The current buffer is used up: the chunk in flight becomes current.
void nextChunk()
{
    if (eFS::_BytesPending == 0)
        errorf("stream broken: no pending bytes.");
    eFS::_BytesLeftToRead -= eFS::_BytesPending;
    eFS::_StreamPosForNotify += eFS::_BytesPending;
    notifyProgress();
    eFSRaw::isyncFile(eFS::_StreamHandle);
    eFS::_CurrentBuffer ^= 1;
    eFS::_DataPtr = eFS::_Buffers[eFS::_CurrentBuffer];
    eFS::_BytesLeftInBuffer = eFS::_BytesPending;
    eFS::_CurrentInLPart = eFS::_PendingInLPart;
    startNextRead();
}

void advance(unsigned n)
{
    eFS::_DataPtr += n;
    eFS::_BytesLeftInBuffer -= n;
}

// Copies (to non-null) or skips n bytes, moving on through the chunks.
void take(unsigned char* to, unsigned n)
{
    while (n > 0) {
        if (eFS::_BytesLeftInBuffer == 0)
            nextChunk();
        const unsigned k = std::min(n, eFS::_BytesLeftInBuffer);
        if (to) {
            std::memcpy(to, eFS::_DataPtr, k);
            to += k;
        }
        advance(k);
        n -= k;
    }
}

// Bytes of the stream part the current buffer belongs to that are not yet consumed.
unsigned partLeft()
{
    const bool samePart = eFS::_CurrentInLPart == eFS::_AlreadyInLPart;
    return eFS::_BytesLeftInBuffer + (samePart ? eFS::_BytesLeftToRead : 0);
}

void dropItem()
{
    eFS::_Entry.size = -1;
    eFS::_ItemLeft = 0;
}

void resetStream()
{
    eFS::_StreamHandle = -1;
    eFS::_Buffers[0] = eFS::_Buffers[1] = nullptr;
    eFS::_CurrentBuffer = 0;
    eFS::_DataPtr = nullptr;
    eFS::_BytesLeftInBuffer = eFS::_BytesPending = eFS::_BytesLeftToRead = 0;
    eFS::_StreamSize = eFS::_StreamNSize = eFS::_StreamLSize = eFS::_LPartOffset = 0;
    eFS::_HasLPart = eFS::_AlreadyInLPart = eFS::_PendingInLPart = eFS::_CurrentInLPart = false;
    eFS::_StreamPosForNotify = 0;
    dropItem();
}

} // namespace

bool eFS::isInStreamMode()
{
    return _StreamHandle != -1;
}

void eFS::setStreamProgressCallback(StreamProgressCallback* callback)
{
    _Progress = callback;
}

void eFS::beginGroup(const char* group, const char* lang)
{
    if (isInStreamMode())
        errorf("eFS::beginGroup(): %s: stream already opened.", group);
    if (isRecording()) {
        fsRecordBegin(group, lang);
        return;
    }
    if (!lang)
        lang = "";
    const eString file = eString(group) + ".PAK";
    resetStream();
    _StreamHandle = eFSRaw::openFile(*file, true);
    _Buffers[0] = static_cast<unsigned char*>(eFSRaw::allocBuffer(kChunk));
    _Buffers[1] = static_cast<unsigned char*>(eFSRaw::allocBuffer(kChunk));
    if (!_Buffers[0] || !_Buffers[1])
        errorf("eFS::beginGroup(): %s: no memory.", group);
    const unsigned size = unsigned(eFSRaw::fileSize(_StreamHandle));
    if (size < kMinStream)
        errorf("eFS::beginGroup(): %s: stream broken (has %i bytes).", group, int(size));

    const unsigned first = std::min(size, kChunk);
    eFSRaw::ireadFile(_StreamHandle, _Buffers[0], first);
    eFSRaw::isyncFile(_StreamHandle);
    _CurrentBuffer = 0;

    const unsigned char* h = _Buffers[0];
    const unsigned magic = word(h);
    _StreamNSize = word(h + 4);
    const unsigned langs = word(h + 12);
    if (std::memcmp(h, "VORN", 4) != 0)
        errorf("%s: stream magic (0x%08X) invalid.", group, magic);
    if (langs > unsigned(kMaxLangs))
        errorf("%s: too many langs (%i).", group, int(langs));
    // Every part must lie inside the file and hold whole entries, with room
    // for the header and the closing entry.
    if (_StreamNSize % kEntry != 0 || _StreamNSize < 2 * kEntry || _StreamNSize > size)
        errorf("%s: stream broken (neutral part of %u bytes).", group, _StreamNSize);

    int chosen = -1;
    unsigned long long offset = _StreamNSize;
    for (unsigned i = 0; i < langs; ++i) {
        const unsigned char* e = h + 64 + 8 * i;
        const unsigned partSize = word(e + 4);
        if (partSize % kEntry != 0 || partSize < kEntry || offset + partSize > size)
            errorf("%s: stream broken (language part %u of %u bytes).", group, i, partSize);
        if (chosen < 0 && std::strncmp(reinterpret_cast<const char*>(e), lang, 4) == 0) {
            chosen = int(i);
            _LPartOffset = unsigned(offset);
            _StreamLSize = partSize;
        }
        offset += partSize;
    }
    if (langs > 0 && chosen < 0) {
        std::printf("Lang not found: using 1st one...\n");
        _LPartOffset = _StreamNSize;
        _StreamLSize = word(h + 64 + 4);
    }
    _HasLPart = langs > 0;

    // The first chunk counts against the neutral part only as far as it goes.
    const unsigned used = std::min(first, _StreamNSize);
    _DataPtr = _Buffers[0] + kEntry;
    _BytesLeftInBuffer = used - kEntry;
    _BytesLeftToRead = _StreamNSize - used;
    _StreamSize = _StreamNSize + _StreamLSize;
    _StreamPosForNotify = used;
    startNextRead();
    notifyProgress();

    if (_CheckStreamName && !fieldEquals(reinterpret_cast<const char*>(h + 16), kNameField, group, false))
        errorf("%s: stream name is invalid.", group);
    dropItem();
}

void eFS::startLang()
{
    if (_RecordingGroup)
        fsRecordStartLang();
    if (!isInStreamMode())
        return;
    // The rest of a partly used buffer goes, a full one stays.
    advance(_BytesLeftInBuffer % kChunk);
    // Whatever of the neutral part is still ahead is never read as language data.
    while (_HasLPart && !_CurrentInLPart) {
        advance(_BytesLeftInBuffer);
        nextChunk();
    }
}

void eFS::endGroup()
{
    if (_RecordingGroup) {
        fsRecordEnd();
        return;
    }
    if (!isInStreamMode())
        errorf("eFS::endGroup(): no stream to close.");
    // The read in flight must not land in a freed buffer.
    if (_BytesPending != 0)
        eFSRaw::isyncFile(_StreamHandle);
    eFSRaw::closeFile(_StreamHandle);
    eFSRaw::freeBuffer(_Buffers[0]);
    eFSRaw::freeBuffer(_Buffers[1]);
    resetStream();
}

int eFS::streamOpenFile(const char* name)
{
    if (_Entry.size != -1)
        errorf("2 files at some time: %s and %s", EntryName(_Entry).text, name);
    for (;;) {
        if (_BytesLeftInBuffer == 0)
            nextChunk();
        if (_BytesLeftInBuffer < kEntry)
            errorf("%s: stream broken.", name);
        std::memcpy(&_Entry, _DataPtr, kEntry);
        advance(kEntry);
        if (_BytesLeftToRead == 0 && _BytesLeftInBuffer == 0) {
            dropItem();
            errorf("%s: file not found.", name);
        }
        if (std::memcmp(_Entry.magic, "item", 4) != 0) {
            dropItem();
            errorf("%s: invalid magic.", name);
        }
        const unsigned size = unsigned(_Entry.size);
        if (size > partLeft() || roundUp128(size) > partLeft()) {
            dropItem();
            errorf("%s: stream broken (item of %u bytes).", name, size);
        }
        if (fieldEquals(_Entry.name, sizeof _Entry.name, name, true)) {
            _ItemLeft = size;
            return _StreamHandle;
        }
        std::printf("order of files has changed. please rebuild...\nexpected file:\n   <%s>\n - vs -  \n  stream "
                    "file:\n   <%s>.\n",
                    name, EntryName(_Entry).text);
        dropItem();
        take(nullptr, roundUp128(size));
    }
}

unsigned int eFS::streamReadFile(void* buffer, unsigned int n)
{
    if (_Entry.size == -1)
        errorf("eFS::readFile(): no file of the stream is open.");
    if (n > _ItemLeft)
        errorf("%s: read past the end of the file (%u bytes wanted, %u left).", EntryName(_Entry).text, n, _ItemLeft);
    take(static_cast<unsigned char*>(buffer), n);
    _ItemLeft -= n;
    return n;
}

void eFS::streamCloseFile()
{
    if (_Entry.size == -1)
        return;
    // The rest of the data and the filler up to the next entry.
    const unsigned size = unsigned(_Entry.size);
    take(nullptr, _ItemLeft + (roundUp128(size) - size));
    dropItem();
}

void* eFS::streamLoadFile(const char* name, unsigned int& size, int terminate)
{
    const int handle = streamOpenFile(name);
    size = unsigned(_Entry.size);
    if (size == 0)
        errorf("file '%s' was null - not reading", name);
    auto* buffer = static_cast<unsigned char*>(eFSRaw::allocBuffer(int(terminate ? size + 1 : size)));
    if (!buffer)
        errorf("'%s': no memory for %u bytes.", name, size);
    streamReadFile(buffer, size);
    if (terminate)
        buffer[size] = 0;
    closeFile(handle);
    return buffer;
}

void eFS::grabData(int, unsigned char*& data, unsigned int& size)
{
    if (!isInStreamMode() || _Entry.size == -1)
        errorf("eFS::grabData(): no file of a stream is open.");
    size = std::min(size, _ItemLeft);
    if (size > 0 && _BytesLeftInBuffer == 0)
        nextChunk();
    size = std::min(size, _BytesLeftInBuffer);
    data = _DataPtr;
    advance(size);
    _ItemLeft -= size;
}
