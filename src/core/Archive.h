// eArchive: loads and saves object graphs. One archive object works in both
// directions: every transfer reads when the archive is loading and writes
// otherwise, so each class has one serialize(eArchive&) for both. Objects and
// string buffers met again are written once and referred to by number, so
// sharing and cycles survive.
//
// File: "vorn", the version (current 137, oldest read 84), the number of
// reference indices the file hands out (absent up to version 10, except in a
// version-6 file of exactly 150 bytes), then the root in object form. Words
// are little-endian.
//
// Forms (one transfer each):
// - object (serializeObject): 0, the class id, the object's record; 1 null;
//   n >= 2 the object numbered n - 2. A new object is numbered before its
//   record, so the record may refer to it.
// - string (operator<< on eString): 0, the length, the bytes; n >= 2 the
//   buffer numbered n - 2; 1 (never written) the empty string.
// - type (operator<< on const eTypeInfo*): the class id, 0 for none.
// - list item (serializePtr): as an object without the class id; the item's
//   record is its type's operator<<.
// Objects, string buffers, list items and addRef share one numbering from 0.
//
// Everything read is checked before it is used: a reference to an index not
// yet handed out or of another kind, more indices than the header announced,
// a length beyond the bytes left in the file, an object of another class
// than its field holds: each stops the program with a message naming the
// file.
//
// How a class writes its record:
//   void eThing::serialize(eArchive& ar)
//   {
//       eBase::serialize(ar);
//       ar << name;                          // eString
//       ar.swap4(&count);                    // int, unsigned, float
//       ar.swap1(&visible);                  // bool
//       ar.serializeObject(parent);          // eNode*: typed, checked on load
//       ar << controller;                    // eRef<eCtrl>: typed and counted
//       if (ar.version() >= 120) ar << range; // eInterval, eSRP
//       n = ar.checkCount(n, 4);             // a count read from the file
//   }
#pragma once

#include "core/Array.h"
#include "core/BiList2.h"
#include "core/String.h"
#include "core/lang.h"

#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

// Stands for a file name when the archive's data is already in memory: its
// first byte is 0. Nothing is opened and nothing is freed.
struct eArchiveMemoryBlock {
    unsigned marker = 0; // always 0
    const void* data = nullptr;
    unsigned size = 0;

    const char* name() const { return reinterpret_cast<const char*>(this); }
};

class eArchive {
public:
    enum { MODE_IDLE = 0, MODE_LOAD = 1, MODE_SAVE = 2 };
    static constexpr int kCurrentVersion = 137;
    static constexpr int kOldestVersion = 84;
    static constexpr unsigned kWindowSize = 0x40000;
    // Slots of the save table when a save starts; it grows beyond.
    static constexpr unsigned kHashSize = 711573;
    // Objects and list items nested inside one another's records, on load
    // and on save alike.
    static constexpr int kMaxDepth = 2000;

    class RefTable {
    public:
        struct HashEntry {
            const void* ptr; // null: empty
            int index;
        };
        struct Slot {
            void* ptr;
            const void* kind; // what the index stands for
        };
        HashEntry* hash = nullptr; // saving: pointer -> index
        Slot* index = nullptr;     // loading: index -> pointer
        int count = 0;             // next index to hand out
        int size = -1;             // hash entries, or the indices the file announced; -1 without a table
        unsigned used = 0;         // hash entries in use
        int slots = 0;             // index slots allocated (they grow up to size)
    };

    // Follows a load as it happens (the archive tool prints the tree from it).
    class Tracer {
    public:
        virtual void newObject(int index, const eTypeInfo* type) = 0;
        virtual void endObject() = 0;
        // What a tag referred to: an object, a string buffer or a list item.
        virtual void reference(const char* form, int index) = 0;
        virtual void null(const char* form) = 0;
        virtual void newString(int index, const eString& text) = 0;
        virtual void newItem(int index) = 0;

    protected:
        ~Tracer() = default;
    };

    int mode = MODE_IDLE;
    unsigned fill = 0;     // loading: bytes valid in the window; after a save: bytes written
    unsigned position = 0; // next byte of the buffer
    unsigned capacity = 0; // of the save buffer
    unsigned char* buffer = nullptr;
    int _version = 0;
    bool dynamicOnly = false; // quick save and load: changing state only
    RefTable refs;
    char* fileName = nullptr;
    int fileHandle = -1;
    int fileSize = -1;
    unsigned consumed = 0; // bytes of the file moved into the window
    Tracer* tracer = nullptr;

    eArchive();
    ~eArchive();
    eArchive(const eArchive&) = delete;
    eArchive& operator=(const eArchive&) = delete;

    // A whole file (or memory block) in, its root out. Versions outside
    // [minVersion, maxVersion] are fatal. The bool is not used.
    static eObject* load(const char* name, int minVersion, int maxVersion, bool);
    // A whole graph out to the file service; its result (1 written, 0 not).
    static int save(const char* name, eObject* root, int version, bool dynamicOnly);

    // Piecewise: load(name), loadBegin, transfers, loadClose.
    int load(const char* name);
    void loadBegin(int minVersion, int maxVersion, bool dynamicOnly);
    void loadClose();
    // Piecewise: saveBegin, transfers, saveClose, save(name).
    void saveBegin(int version, bool dynamicOnly);
    void saveClose();
    int save(const char* name);

    void serializeObject(eSerializable*& object);
    // A field that only ever refers to an object met before (or is null): on
    // load a new object there is fatal.
    void serializeEarlierObject(eSerializable*& object);
    // A typed field: on load an object of another class is fatal.
    template <class T>
    void serializeObject(T*& object);
    template <class T>
    void serializePtr(T*& item);
    // A whole list: its head item, then its tail item, in list-item form.
    // Loading empties the old list first, and takes the new one only when
    // its items, followed from the head, link back to each other and end at
    // the tail, and no other list holds them: anything else is fatal.
    template <class T>
    void serializeList(eBiList2<T>& list);

    void swap4(void* p)
    {
        if (mode == MODE_LOAD && fill - position >= 4) {
            std::memcpy(p, buffer + position, 4);
            position += 4;
        } else {
            swap(p, 4);
        }
    }
    void swap2(void* p) { swap(p, 2); }
    void swap1(void* p) { swap(p, 1); }
    // A bool takes one byte; any non-zero byte loads as true.
    void swap1(bool* b);
    void swap(void* p, unsigned int n);

    void writeIndex(unsigned int word);
    unsigned int loadIndex();

    // Numbers a pointer without writing anything. An object numbered this
    // way may be referred to in object form.
    void addRef(void* p);
    void addRef(eSerializable* object);
    // The pointer numbered i while loading; i must have been handed out.
    void* getRef(int i);
    // The object numbered i while loading, of class T.
    template <class T>
    T* getRef(int i);

    bool isLoading() const { return mode == MODE_LOAD; }
    int version() const { return _version; }

    // Loading: bytes of the file (or memory block) not yet read.
    unsigned bytesLeft() const;
    // A count read from the file, each element taking at least bytesEach
    // bytes of it: returned when the file can hold that many, fatal otherwise.
    unsigned checkCount(unsigned count, unsigned bytesEach);

    // Frees both tables and, for a file, the read window and the name.
    void discard();

    // Loading: the indices handed out so far, and the object numbered i
    // (null when i is not an object).
    int handedOut() const { return refs.count; }
    eSerializable* loadedObject(int i) const;

    // The name for messages.
    const char* name() const { return fileName ? fileName : "<memory>"; }

    // Loading: runs check(*this, object) once the outermost record being
    // loaded is complete. A check that walks what a record refers to needs
    // it: a reference may reach a record still open above it (a state's
    // owner is met inside the state), whose later fields are not read yet.
    using LoadedCheck = void (*)(eArchive& ar, eSerializable* object);
    void checkWhenLoaded(eSerializable* object, LoadedCheck check);

    // Kinds of numbered pointers.
    static const char kObjectKind, kStringKind, kOtherKind, kListedKind;

private:
    void loadObject(unsigned tag, eSerializable*& object);
    enum class Window { None, Own, Stream, Memory, Output };
    Window window = Window::None;
    int depth = 0;
    std::vector<std::pair<eSerializable*, LoadedCheck>> loadedChecks;

    void releaseBuffer();
    void freeTables();
    // Closes the file, if one is open, and drops the name.
    void closeAndForget();
    void refill();
    void grow(unsigned needed);

    void enter();
    void leave() { --depth; }
    // Loading, at the end of the outermost record: the checks waiting for it.
    void runLoadedChecks();
    // Loading: fatal when every index the file announced is handed out.
    void roomForOneMore() const;
    void numberLoaded(void* p, const void* kind);
    void* loadedRef(unsigned index, const void* kind, const char* form);
    int findSaved(const void* p) const;
    void numberSaved(const void* p);
    // Saving a reference: its number + 2 when p was met before (false), or
    // 0 with p numbered now, its record to follow (true).
    bool saveTag(const void* p);
    void serializeString(eString& s);

    [[noreturn]] void wrongClass(const eSerializable* object, const eTypeInfo* expected) const;
    // Indices from first on that are of kind; with claim, they become listed.
    int countKind(int first, const void* kind, bool claim);
    // The items of the list's kind from first on that no list holds yet
    // join the list, which then owns them.
    template <class T>
    void adoptUnlisted(int first, eBiList2<T>& list);
    [[noreturn]] void brokenList() const;

    template <class T>
    T* checkedCast(eSerializable* object) const
    {
        if (!object)
            return nullptr;
        T* t = dynamic_cast<T*>(object);
        if (!t || !object->getType()->isSpecializationOf(&T::_TypeInfo))
            wrongClass(object, &T::_TypeInfo);
        return t;
    }

    // List items of one type share a kind; items that are objects are objects.
    template <class T>
    static const void* itemKind()
    {
        if constexpr (std::is_base_of_v<eSerializable, T>) {
            return &kObjectKind;
        } else {
            static const char kind = 0;
            return &kind;
        }
    }

    friend eArchive& operator<<(eArchive& ar, eString& s);
};

eArchive& operator<<(eArchive& ar, eString& s);
eArchive& operator<<(eArchive& ar, const eTypeInfo*& type);

// A counted reference in object form: on load the old object loses its count
// first, and the object read, which must be a T, gains one.
template <class T>
eArchive& operator<<(eArchive& ar, eRef<T>& ref)
{
    if (ar.isLoading()) {
        ref = nullptr;
        T* p = nullptr;
        ar.serializeObject(p);
        ref = p;
    } else {
        T* p = ref;
        ar.serializeObject(p);
    }
    return ar;
}

template <class T>
void eArchive::serializeObject(T*& object)
{
    static_assert(std::is_base_of_v<eSerializable, T>, "only objects have the object form");
    eSerializable* s = object;
    serializeObject(s);
    if (isLoading())
        object = checkedCast<T>(s);
}

template <class T>
T* eArchive::getRef(int i)
{
    return checkedCast<T>(static_cast<eSerializable*>(loadedRef(unsigned(i), &kObjectKind, "an object")));
}

template <class T>
void eArchive::serializePtr(T*& item)
{
    if (isLoading()) {
        const unsigned tag = loadIndex();
        if (tag == 0) {
            roomForOneMore();
            T* p = new T();
            if constexpr (std::is_base_of_v<eSerializable, T>)
                numberLoaded(static_cast<eSerializable*>(p), &kObjectKind);
            else
                numberLoaded(p, itemKind<T>());
            if (tracer)
                tracer->newItem(refs.count - 1);
            item = p;
            enter();
            *this << *p;
            leave();
            if (tracer)
                tracer->endObject();
            if (depth == 0)
                runLoadedChecks();
        } else if (tag == 1) {
            item = nullptr;
            if (tracer)
                tracer->null("item");
        } else {
            void* p = loadedRef(tag - 2, itemKind<T>(), "a list item");
            if constexpr (std::is_base_of_v<eSerializable, T>)
                item = checkedCast<T>(static_cast<eSerializable*>(p));
            else
                item = static_cast<T*>(p);
            if (tracer)
                tracer->reference("item", int(tag - 2));
        }
        return;
    }
    if (!item) {
        writeIndex(1);
        return;
    }
    const void* key = item;
    if constexpr (std::is_base_of_v<eSerializable, T>)
        key = static_cast<const eSerializable*>(item);
    if (saveTag(key)) {
        enter();
        *this << *item;
        leave();
    }
}

template <class T>
void eArchive::serializeList(eBiList2<T>& list)
{
    using Item = typename eBiList2<T>::Item;
    if (!isLoading()) {
        serializePtr(list.head);
        serializePtr(list.tail);
        return;
    }
    list.clear();
    const int first = refs.count;
    // Items are plain structs that only the list owns. Should the load stop
    // before they are attached (a fuzz build unwinds its fatal errors), the
    // list takes the ones made so far, so its owner frees them with itself.
    struct Unattached {
        eArchive& ar;
        eBiList2<T>& list;
        int first;
        bool attached = false;
        ~Unattached()
        {
            if (!attached)
                ar.adoptUnlisted(first, list);
        }
    } unattached{*this, list, first};
    Item* head = nullptr;
    Item* tail = nullptr;
    serializePtr(head);
    serializePtr(tail);
    // Every item made for this list must be on the walk from head to tail,
    // once; the walk cannot loop or stray into items of other lists.
    const int made = countKind(first, itemKind<Item>(), false);
    int walked = 0;
    Item* previous = nullptr;
    for (Item* it = head; it; it = it->next) {
        if (++walked > made || it->prev != previous)
            brokenList();
        previous = it;
    }
    if (walked != made || previous != tail)
        brokenList();
    countKind(first, itemKind<Item>(), true);
    list.head = head;
    list.tail = tail;
    unattached.attached = true;
}

template <class T>
void eArchive::adoptUnlisted(int first, eBiList2<T>& list)
{
    using Item = typename eBiList2<T>::Item;
    // The links read may be anything: the items are chained again in the
    // order they were made, after whatever the list holds.
    for (int i = first; i < refs.count; ++i) {
        if (refs.index[i].kind != itemKind<Item>())
            continue;
        refs.index[i].kind = &kListedKind;
        auto* item = static_cast<Item*>(refs.index[i].ptr);
        item->prev = list.tail;
        item->next = nullptr;
        if (list.tail)
            list.tail->next = item;
        else
            list.head = item;
        list.tail = item;
    }
}

// The count word of an array of records, each taking at least bytesEach
// bytes of the file: loading drops the old elements and leaves exactly the
// count read, each a new element (a negative count holds none), for the
// caller to transfer.
template <class T>
void serializeArrayCount(eArchive& ar, eArray<T>& array, unsigned bytesEach)
{
    int n = array.count;
    ar.swap4(&n);
    if (!ar.isLoading())
        return;
    array.create(0, 0);
    if (n > 0) {
        ar.checkCount(unsigned(n), bytesEach);
        array.create(n, n);
    }
}

// An array of counted references: the count, then each reference in object
// form. Loading releases the references held first, then keeps exactly the
// storage for the count read.
template <class T>
void serializeRefArray(eArchive& ar, eArray<eRef<T>>& array)
{
    int n = array.count;
    ar.swap4(&n);
    if (!ar.isLoading()) {
        for (int i = 0; i < n; ++i)
            ar << array.data[i];
        return;
    }
    array.create(0, 0);
    ar.checkCount(unsigned(n), 4);
    array.create(0, n);
    for (int i = 0; i < n; ++i) {
        eRef<T> ref;
        ar << ref;
        array.add(ref);
    }
}
