/*
 * Reads and writes a graph of objects and strings as one binary stream, keeping shared and
 * circular pointers. Loading goes through load, loadBegin and loadClose and pulls bytes through a
 * refillable window; saving gathers everything in one growing memory block between saveBegin and
 * saveClose, which save then writes out. Both directions end in swap, which chooses by mode, so
 * one serialize method serves a class both ways. Objects and strings are numbered as they are met,
 * and loading must meet them in the saved order because a repeat is stored as its number alone.
 */
#include "core/Archive.h"

#include "core/Logf.h"
#include "core/fileio.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <new>

// Entries are told apart by the addresses of these constants, not by their equal values, so they
// must remain separate objects.
const char eArchive::kObjectKind = 0;
const char eArchive::kStringKind = 0;
const char eArchive::kOtherKind = 0;
const char eArchive::kListedKind = 0;

namespace {

constexpr unsigned kMagic = 0x6E726F76; // "vorn" read as a little-endian word
constexpr unsigned kAssumedRefs = 100000;

using Buffer = eStringBuffer<char>;

void retainBuffer(Buffer* b)
{
    ++b->refCount;
}

// The last release uses plain operator delete to match the raw operator new in serializeString,
// which allocates header and text as one block.
void releaseBuffer(Buffer* b)
{
    if (--b->refCount <= 0)
        ::operator delete(b);
}

// The low three bits are dropped because they are usually the same for aligned heap blocks and
// would crowd the entries together.
unsigned homeSlot(const void* p, unsigned size)
{
    return unsigned((reinterpret_cast<uintptr_t>(p) >> 3) % size);
}

} // namespace

eArchive::eArchive()
{
    const char untitled[] = "<untitled>";
    fileName = static_cast<char*>(std::malloc(sizeof untitled));
    std::memcpy(fileName, untitled, sizeof untitled);
}

eArchive::~eArchive()
{
    freeTables();
    if (fileHandle >= 0)
        eFS::closeFile(fileHandle);
    releaseBuffer();
    std::free(fileName);
}

// ---- buffers and tables

void eArchive::releaseBuffer()
{
    // Only Own and Output windows belong to the archive. A Memory or Stream buffer is merely
    // forgotten here, as its owner frees it.
    switch (window) {
    case Window::Own: eFS::freeBuffer(buffer); break;
    case Window::Output: ::operator delete(buffer); break;
    default: break;
    }
    window = Window::None;
    buffer = nullptr;
    fill = position = capacity = 0;
}

void eArchive::freeTables()
{
    if (refs.index) {
        // The table holds a count on every string buffer it numbered, so a
        // string dropped while loading cannot leave a later share dangling.
        for (int i = 0; i < refs.count; ++i)
            if (refs.index[i].kind == &kStringKind)
                ::releaseBuffer(static_cast<Buffer*>(refs.index[i].ptr));
        std::free(refs.index);
    }
    delete[] refs.hash;
    refs = RefTable();
}

void eArchive::discard()
{
    freeTables();
    if (fileName) {
        releaseBuffer();
        std::free(fileName);
        fileName = nullptr;
    }
}

// ---- whole-file use

eObject* eArchive::load(const char* name, int minVersion, int maxVersion, bool)
{
    eArchive ar;
    ar.load(name);
    ar.loadBegin(minVersion, maxVersion, false);
    eObject* root = nullptr;
    ar.serializeObject(root);
    ar.loadClose();
    // The loaded objects outlive the archive: this drops the window, the name and the table's
    // string counts, while the root goes to the caller.
    ar.discard();
    return root;
}

int eArchive::save(const char* name, eObject* root, int version, bool dynamicOnly)
{
    eArchive ar;
    ar.saveBegin(version, dynamicOnly);
    ar.serializeObject(root);
    // Must precede save, since it sets fill, the number of bytes that save writes.
    ar.saveClose();
    return ar.save(name);
}

void eArchive::closeAndForget()
{
    if (fileHandle >= 0)
        eFS::closeFile(fileHandle);
    fileHandle = -1;
    std::free(fileName);
    fileName = nullptr;
}

// ---- loading

int eArchive::load(const char* name)
{
    freeTables();
    releaseBuffer();
    closeAndForget();
    position = fill = consumed = 0;
    // A first byte of zero means that the pointer is really an eArchiveMemoryBlock. Its data is
    // used in place, without a copy, so it must stay alive until loading ends. Setting consumed to
    // the full size makes a read past the end fail in refill.
    if (name[0] == 0) {
        const auto* block = reinterpret_cast<const eArchiveMemoryBlock*>(name);
        window = Window::Memory;
        buffer = static_cast<unsigned char*>(const_cast<void*>(block->data));
        fill = consumed = block->size;
        fileSize = int(block->size);
        return 1;
    }
    const size_t n = std::strlen(name) + 1;
    fileName = static_cast<char*>(std::malloc(n));
    std::memcpy(fileName, name, n);
    fileHandle = eFS::openFile(name);
    // A negative size is not reported here: the function still returns 1, and the first read then
    // fails in refill.
    fileSize = eFS::fileSize(fileHandle);
    if (eFS::isInStreamMode()) {
        // The window is the stream's own buffer.
        window = Window::Stream;
    } else {
        buffer = static_cast<unsigned char*>(eFS::allocBuffer(int(kWindowSize)));
        if (!buffer)
            errorf("archive %s: no memory for its read window.", name);
        window = Window::Own;
    }
    return 1;
}

void eArchive::loadBegin(int minVersion, int maxVersion, bool dynamic)
{
    mode = MODE_LOAD;
    position = 0;
    dynamicOnly = dynamic;
    depth = 0;
    loadedChecks.clear();
    const unsigned magic = loadIndex();
    _version = int(loadIndex());
    unsigned count = kAssumedRefs;
    // Only these archives carry a reference count as their third word. For others the word must
    // stay unread, because it already belongs to the first stored item, and the assumed limit
    // applies instead.
    if (_version > 10 || (_version == 6 && fileSize == 150))
        count = loadIndex();
    freeTables();
    refs.size = int(std::min(std::max(count, 1u), unsigned(INT_MAX)));
    // The magic is tested before the version, so a file of another format is reported as such and
    // not as a wrong version. Code after an errorf call here and below relies on that call not
    // returning.
    if (magic != kMagic)
        errorf("%s: invalid archive magic [0x%08X].", name(), magic);
    if (_version < minVersion)
        errorf("%s: invalid archive version %i (versions: current: %i, minimum: %i).", name(), _version, maxVersion,
               minVersion);
    if (_version > maxVersion)
        errorf("%s: invalid archive version %i (versions: required: %i, current: %i, minimum: %i).", name(), _version,
               _version, maxVersion, minVersion);
}

void eArchive::loadClose()
{
    freeTables();
    mode = MODE_IDLE;
    if (fileHandle >= 0)
        eFS::closeFile(fileHandle);
    fileHandle = -1;
}

unsigned eArchive::bytesLeft() const
{
    if (fileSize < 0)
        return 0;
    // Unread file bytes plus the unread rest of the window. With a 1000-byte file, 600 bytes
    // consumed into a full 600-byte window and position 580, this gives 400 + 20 = 420.
    return unsigned(fileSize) - consumed + (fill - position);
}

unsigned eArchive::checkCount(unsigned count, unsigned bytesEach)
{
    if (bytesEach == 0)
        bytesEach = 1;
    // Dividing avoids the overflow that count times bytesEach could cause. With 420 bytes left and
    // 4 bytes each, the highest count accepted is 105. Callers can therefore check a stored count
    // before allocating for it.
    if (count > bytesLeft() / bytesEach)
        errorf("%s: archive count %u exceeds the %u bytes left.", name(), count, bytesLeft());
    return count;
}

void eArchive::refill()
{
    if (fileSize < 0 || consumed >= unsigned(fileSize))
        errorf("archive %s failed to read.", name());
    unsigned want = unsigned(fileSize) - consumed;
    // The stream supplies its own buffer and may hand over fewer bytes than wanted, so the amount
    // is tested afterwards. A file read must deliver exactly what was asked.
    if (window == Window::Stream) {
        eFS::grabData(fileHandle, buffer, want);
        if (want == 0)
            errorf("archive %s failed to read.", name());
    } else {
        want = std::min(want, kWindowSize);
        const unsigned got = eFS::readFile(fileHandle, buffer, want);
        if (got != want || got == 0)
            errorf("archive %s failed to read.", name());
    }
    fill = want;
    consumed += want;
    position = 0;
}

void eArchive::swap(void* p, unsigned int n)
{
    auto* to = static_cast<unsigned char*>(p);
    // Every mode but MODE_LOAD writes, the idle one included.
    if (mode != MODE_LOAD) {
        // Writes go to the archive's own output, never into a read window.
        if (window != Window::Output || n > capacity - position)
            grow(n);
        std::memcpy(buffer + position, to, n);
        position += n;
        return;
    }
    // A value may straddle two windows. With 4 bytes left and 10 wanted, 4 are copied, the window
    // is refilled, and the loop ends once the remaining 6 fit. Refill overwrites the window, so
    // the tail has to be copied first.
    while (n > fill - position) {
        const unsigned have = fill - position;
        if (have) {
            std::memcpy(to, buffer + position, have);
            to += have;
            n -= have;
        }
        position = fill;
        refill();
    }
    if (n) {
        std::memcpy(to, buffer + position, n);
        position += n;
    }
}

void eArchive::swap1(bool* b)
{
    // A bool takes one byte, saved as 0 or 1; any nonzero byte loads as true.
    unsigned char c = *b ? 1 : 0;
    swap(&c, 1);
    *b = c != 0;
}

unsigned int eArchive::loadIndex()
{
    unsigned int word = 0;
    swap4(&word);
    return word;
}

void eArchive::writeIndex(unsigned int word)
{
    swap4(&word);
}

// ---- saving

void eArchive::grow(unsigned n)
{
    const unsigned long long needed = (unsigned long long)position + n;
    // Doubling keeps the number of copies low as the archive grows: the first 4-byte write
    // reserves 2 * 4 + 65536 = 65544 bytes. The limit keeps sizes within a signed int, which save
    // passes on.
    const unsigned long long size = 2 * needed + 65536;
    if (size > 0x7FFFFFFFull)
        errorf("%s: an archive of more than %llu bytes cannot be saved.", name(), needed);
    auto* bigger = static_cast<unsigned char*>(::operator new(size_t(size)));
    if (position)
        std::memcpy(bigger, buffer, position);
    if (window == Window::Output)
        ::operator delete(buffer);
    else if (window == Window::Own)
        eFS::freeBuffer(buffer);
    buffer = bigger;
    capacity = unsigned(size);
    window = Window::Output;
}

void eArchive::saveBegin(int version, bool dynamic)
{
    freeTables();
    refs.hash = new RefTable::HashEntry[kHashSize]();
    refs.size = int(kHashSize);
    mode = MODE_SAVE;
    // An output block from an earlier save is kept and overwritten from position 0; a read window
    // is given up.
    if (window != Window::Output)
        releaseBuffer();
    closeAndForget();
    position = 0;
    _version = version;
    dynamicOnly = dynamic;
    depth = 0;
    writeIndex(kMagic);
    writeIndex(unsigned(version));
    // Holds the place of the reference count, unknown until saveClose writes it over bytes 8 to
    // 11.
    writeIndex(0xFFFFFFFFu);
}

void eArchive::saveClose()
{
    // Taken before freeTables resets the table. It is stored low byte first, so 300 becomes 2C 01
    // 00 00.
    const unsigned count = unsigned(refs.count);
    if (position >= 12)
        for (int i = 0; i < 4; ++i)
            buffer[8 + i] = (unsigned char)(count >> (8 * i));
    freeTables();
    mode = MODE_IDLE;
    fill = position;
    dprintf("----------------------------------------\n");
    dprintf("Archive::SaveClose: %i bytes stored, %i refs\n", int(fill), int(count));
}

int eArchive::save(const char* name)
{
    return eFS::saveFile(name, buffer, int(fill));
}

// ---- numbering

void eArchive::enter()
{
    // Nested objects recurse through serialize, so this limit bounds the use of the call stack.
    if (++depth > kMaxDepth)
        errorf("%s: archive objects nested more than %i deep.", name(), kMaxDepth);
}

void eArchive::roomForOneMore() const
{
    if (refs.count >= refs.size)
        errorf("%s: more archive references than the %i announced.", name(), refs.size);
}

void eArchive::numberLoaded(void* p, const void* kind)
{
    roomForOneMore();
    if (refs.count == refs.slots) {
        // Slots grow with use, so an announced count the file cannot hold
        // costs no memory.
        const int more = int(std::min<long long>(refs.size, std::max(64LL, 2LL * refs.slots)));
        void* bigger = std::realloc(refs.index, size_t(more) * sizeof(RefTable::Slot));
        if (!bigger)
            errorf("%s: no memory for %i archive references.", name(), more);
        refs.index = static_cast<RefTable::Slot*>(bigger);
        refs.slots = more;
    }
    refs.index[refs.count++] = {p, kind};
}

void* eArchive::loadedRef(unsigned index, const void* kind, const char* form)
{
    if (index >= unsigned(refs.count))
        errorf("%s: invalid archive reference %u (%i handed out).", name(), index, refs.count);
    const RefTable::Slot& s = refs.index[index];
    // The kind test keeps a damaged archive from having a string buffer used as an object, or the
    // reverse.
    if (s.kind != kind)
        errorf("%s: archive reference %u is not %s.", name(), index, form);
    return s.ptr;
}

int eArchive::findSaved(const void* p) const
{
    if (!refs.hash)
        errorf("%s: archive written outside a save.", name());
    const unsigned size = unsigned(refs.size);
    // Linear probing from the home slot, wrapping at the end. A null pointer marks an empty entry,
    // so null cannot be a key; serializeObject writes its own tag for null before searching.
    for (unsigned i = homeSlot(p, size);; i = i + 1 == size ? 0 : i + 1) {
        const RefTable::HashEntry& e = refs.hash[i];
        if (e.ptr == p)
            return e.index;
        if (!e.ptr)
            return -1;
    }
}

void eArchive::numberSaved(const void* p)
{
    if (refs.count == INT_MAX)
        errorf("%s: too many archive references.", name());
    // The table doubles before it is three quarters full, so a probe always
    // ends at an empty entry.
    if (refs.used + 1 > unsigned(refs.size) / 4 * 3) {
        const unsigned size = unsigned(refs.size) * 2 + 1;
        auto* bigger = new RefTable::HashEntry[size]();
        for (int i = 0; i < refs.size; ++i) {
            const RefTable::HashEntry& e = refs.hash[i];
            if (!e.ptr)
                continue;
            // Slots depend on the table size, so each entry is placed anew, but it keeps its
            // index, which may already be written in the archive.
            unsigned j = homeSlot(e.ptr, size);
            while (bigger[j].ptr)
                j = j + 1 == size ? 0 : j + 1;
            bigger[j] = e;
        }
        delete[] refs.hash;
        refs.hash = bigger;
        refs.size = int(size);
    }
    unsigned i = homeSlot(p, unsigned(refs.size));
    while (refs.hash[i].ptr)
        i = i + 1 == unsigned(refs.size) ? 0 : i + 1;
    refs.hash[i] = {p, refs.count++};
    ++refs.used;
}

bool eArchive::saveTag(const void* p)
{
    // Tag 0 announces new contents, 1 is null, and n + 2 repeats number n: the third item met has
    // number 2 and is repeated as 4. True tells the caller to write the contents.
    const int found = findSaved(p);
    if (found >= 0) {
        writeIndex(unsigned(found) + 2);
        return false;
    }
    numberSaved(p);
    writeIndex(0);
    return true;
}

void eArchive::addRef(void* p)
{
    if (isLoading())
        numberLoaded(p, &kOtherKind);
    else
        numberSaved(p);
}

void eArchive::addRef(eSerializable* object)
{
    if (isLoading())
        numberLoaded(object, &kObjectKind);
    else
        numberSaved(object);
}

void* eArchive::getRef(int i)
{
    if (i < 0 || i >= refs.count)
        errorf("%s: invalid archive reference %i (%i handed out).", name(), i, refs.count);
    return refs.index[i].ptr;
}

eSerializable* eArchive::loadedObject(int i) const
{
    // While saving there is no index table, so the answer is null. Unlike getRef, a bad number or
    // another kind is no error here.
    if (!refs.index || i < 0 || i >= refs.count || refs.index[i].kind != &kObjectKind)
        return nullptr;
    return static_cast<eSerializable*>(refs.index[i].ptr);
}

void eArchive::wrongClass(const eSerializable* object, const eTypeInfo* expected) const
{
    errorf("%s: archive object of class %s where %s is expected.", name(), object->getType()->name, expected->name);
}

int eArchive::countKind(int first, const void* kind, bool claim)
{
    int n = 0;
    for (int i = first; i < refs.count; ++i) {
        if (refs.index[i].kind != kind)
            continue;
        ++n;
        // A claimed entry no longer matches its old kind, so a later count skips it and loadedRef
        // refuses it under that kind.
        if (claim)
            refs.index[i].kind = &kListedKind;
    }
    return n;
}

void eArchive::brokenList() const
{
    errorf("%s: archive list is broken.", name());
}

// ---- forms

void eArchive::loadObject(unsigned tag, eSerializable*& object)
{
    if (tag == 0) {
        const unsigned uid = loadIndex();
        const eTypeInfo* type = eTypeInfo::getTypeInfoByUID(uid);
        // Checked before creation, so that no object is made which could not be numbered.
        roomForOneMore();
        eObject* created = type->newObject();
        if (!created)
            errorf("abstract object deserialization [TypeInfo: 0x%08X - %s].", uid, type->name);
        object = created;
        // Numbered before its contents are read, as in saving, so that a member can point back to
        // this object and inner objects get the following numbers.
        numberLoaded(object, &kObjectKind);
        if (tracer)
            tracer->newObject(refs.count - 1, type);
        enter();
        object->serialize(*this);
        leave();
        if (tracer)
            tracer->endObject();
        // Depth is 0 only once the outermost object is complete, so the checks see the whole graph
        // beneath it.
        if (depth == 0)
            runLoadedChecks();
    } else if (tag == 1) {
        object = nullptr;
        if (tracer)
            tracer->null("object");
    } else {
        object = static_cast<eSerializable*>(loadedRef(tag - 2, &kObjectKind, "an object"));
        if (tracer)
            tracer->reference("object", int(tag - 2));
    }
}

void eArchive::checkWhenLoaded(eSerializable* object, LoadedCheck check)
{
    loadedChecks.emplace_back(object, check);
}

void eArchive::runLoadedChecks()
{
    // A check must not queue another, because this loop walks the list that checkWhenLoaded
    // appends to.
    for (const auto& [object, check] : loadedChecks)
        check(*this, object);
    loadedChecks.clear();
}

void eArchive::serializeEarlierObject(eSerializable*& object)
{
    if (isLoading()) {
        const unsigned tag = loadIndex();
        if (tag == 0)
            errorf("%s: a new object where only one met before may stand.", name());
        loadObject(tag, object);
        return;
    }
    // The object must already have been saved; otherwise it is written as new, and loading rejects
    // it.
    serializeObject(object);
}

void eArchive::serializeObject(eSerializable*& object)
{
    if (isLoading()) {
        loadObject(loadIndex(), object);
        return;
    }
    if (!object) {
        writeIndex(1);
        return;
    }
    if (!saveTag(object))
        return;
    writeIndex(object->getType()->uid);
    // The same limit as loading: never write what cannot be read back.
    enter();
    object->serialize(*this);
    leave();
}

void eArchive::serializeString(eString& s)
{
    if (!isLoading()) {
        // The buffer is what gets numbered, so strings sharing one are stored once and share again
        // after loading.
        const Buffer* b = s.getBuffer();
        if (!saveTag(b))
            return;
        writeIndex(unsigned(b->length));
        swap(const_cast<char*>(b->text()), unsigned(b->length));
        return;
    }
    s.release();
    const unsigned tag = loadIndex();
    if (tag == 1) {
        if (tracer)
            tracer->null("string");
        return;
    }
    Buffer* b;
    if (tag == 0) {
        const unsigned length = checkCount(loadIndex(), 1);
        roomForOneMore();
        void* mem = ::operator new(sizeof(Buffer) + length + 1);
        // The first count is the table's: it frees the buffer should the
        // bytes not arrive.
        b = new (mem) Buffer{1, int(length), int(length) + 1};
        numberLoaded(b, &kStringKind);
        swap(b->text(), length);
        b->text()[length] = 0;
        // The second count belongs to s. When freeTables drops the table's count, one remains for
        // each string still using the buffer.
        retainBuffer(b);
        s.buf = b;
        if (tracer)
            tracer->newString(refs.count - 1, s);
        return;
    }
    b = static_cast<Buffer*>(loadedRef(tag - 2, &kStringKind, "a string"));
    retainBuffer(b);
    s.buf = b;
    if (tracer)
        tracer->reference("string", int(tag - 2));
}

eArchive& operator<<(eArchive& ar, eString& s)
{
    ar.serializeString(s);
    return ar;
}

eArchive& operator<<(eArchive& ar, const eTypeInfo*& type)
{
    if (ar.isLoading()) {
        // Types are stored as a bare uid, with 0 for null; they take no tag and no reference
        // number.
        const unsigned uid = ar.loadIndex();
        type = uid ? eTypeInfo::getTypeInfoByUID(uid) : nullptr;
    } else {
        ar.writeIndex(type ? type->uid : 0);
    }
    return ar;
}
