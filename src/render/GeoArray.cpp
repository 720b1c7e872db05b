/*
 * Implements the storage, byte order, archiving and deindexing of geometry arrays and registers a
 * type record for each element type. Loading checks the count against the archive, allocates,
 * reads the elements in one block and converts them in place; saving converts copies, so the array
 * in memory stays as it was. The inline head functions read and write arrays embedded in other
 * records, and number a new array before its contents so that later tags can refer to it.
 */
#include "render/GeoArray.h"

#include "core/Archive.h"
#include "core/Cloner.h"
#include "core/Logf.h"
#include "os/os.h"
#include "render/gcn/colors.h"

#include <cstdint>
#include <utility>

// The heap call takes a 32-bit size, so a larger request is turned into a failure instead of being
// cut down to a small block. Callers use the result untested and rely on errorf not returning.
void* geoArrayAlloc(unsigned long size)
{
    void* p = size <= UINT32_MAX ? OSAllocFromHeap(OSGetCurrentHeap(), u32(size)) : nullptr;
    if (!p)
        errorf("Failed to allocate %lu bytes for a geometry array.", size);
    return p;
}

// Returns the block to whichever heap is current now, so that must be the heap it was allocated
// from.
void geoArrayFree(void* p)
{
    OSFreeToHeap(OSGetCurrentHeap(), p);
}

// For example 0x11223344 becomes 0x44332211.
void reverseArray32(int* p, int n)
{
    for (int i = 0; i < n; ++i)
        p[i] = int(__builtin_bswap32(uint32_t(p[i])));
}

void reverseArray16(short* p, int n)
{
    // Going through uint16_t keeps the sign of a negative value out of the swap.
    for (int i = 0; i < n; ++i)
        p[i] = short(__builtin_bswap16(uint16_t(p[i])));
}

namespace {

// Between file order and memory order of one element; its own inverse.
// Only the words whose memory order the console fixes need a change on this
// little-endian host.
template <class T>
void convertElement(T& e)
{
    if constexpr (std::is_same_v<T, eRGBAColor>) {
        std::swap(e.r, e.a);
        std::swap(e.g, e.b);
    } else if constexpr (std::is_same_v<T, ePhyVertex>) {
        // The file's first word arrives as fourth, bone 2, bone 1, bone 0. Swapping the outer and
        // the inner pair puts each byte in its field; the weights need no change.
        std::swap(e.bone[0], e.fourth);
        std::swap(e.bone[1], e.bone[2]);
    }
}

// Must name the same types as convertElement: a type missing here is read and written as a plain
// block without conversion.
template <class T>
constexpr bool kNeedsConversion = std::is_same_v<T, eRGBAColor> || std::is_same_v<T, ePhyVertex>;

} // namespace

// Widens before multiplying, so where unsigned long has 64 bits an oversized request reaches
// geoArrayAlloc at its true size and is refused there.
template <class T>
unsigned long eGeoArray<T>::bytesFor(int n)
{
    return (unsigned long)(unsigned(n)) * sizeof(T);
}

template <class T>
void eGeoArray<T>::serialize(eArchive& ar)
{
    // A local copy, so that on loading count still describes the old storage when resize runs.
    int n = count;
    ar.swap4(&n);
    if (ar.isLoading()) {
        // Checked before resize, so a count the archive cannot hold is caught before memory is
        // taken for it.
        if (n > 0)
            ar.checkCount(unsigned(n), sizeof(T));
        resize(n);
        if (count < 1)
            return;
        ar.swap(data, unsigned(count) * unsigned(sizeof(T)));
        if constexpr (kNeedsConversion<T>) {
            for (int i = 0; i < count; ++i)
                convertElement(data[i]);
        }
    } else if (count > 0) {
        if constexpr (kNeedsConversion<T>) {
            for (int i = 0; i < count; ++i) {
                // Converted in a copy, because the array stays in use after the save.
                T e = data[i];
                convertElement(e);
                ar.swap(&e, sizeof(T));
            }
        } else {
            ar.swap(data, unsigned(count) * unsigned(sizeof(T)));
        }
    }
}

namespace {

// Each part is truncated to a byte before the sum, which loses a little: blending 255 with 255 at
// t = 0.5 adds 127 and 127, so the result is below 255.
unsigned char lerpChannel(unsigned char a, unsigned char b, float t)
{
    const unsigned char partA = toGXByte((float(a) / 255.0f) * (1.0f - t));
    const unsigned char partB = toGXByte((float(b) / 255.0f) * t);
    return toGXByte(float(partA) / 255.0f + float(partB) / 255.0f);
}

} // namespace

template <>
void eGeoArray<eRGBAColor>::lerp(int dst, int a, int b, float t)
{
    // Both inputs are copied first, so dst may be the same element as a or b.
    const eRGBAColor ca = data[a], cb = data[b];
    data[dst] = {lerpChannel(ca.r, cb.r, t), lerpChannel(ca.g, cb.g, t), lerpChannel(ca.b, cb.b, t),
                 lerpChannel(ca.a, cb.a, t)};
}

// The records. Registered at start-up, with eGeometry's.
#define GEO_ARRAY_RECORD(T, id, regName, Parent)                                                              \
    template <>                                                                                               \
    constinit eTypeInfo eGeoArray<T>::_TypeInfo(regName, id, &Parent::_TypeInfo, &eGeoArray<T>::newObject, \
                                                &eObject::handler, false);

// The records are constinit, so they are complete before any start-up code runs and registration
// in another file may point at them in any order.
GEO_ARRAY_RECORD(unsigned short, 0xeeeeeee0, "eGeoArray<ushort>", eRefCounter)
GEO_ARRAY_RECORD(ePoint2, 0xeeeeeee1, "eGeoArray<ePoint2>", eRefCounter)
GEO_ARRAY_RECORD(ePoint3, 0xeeeeeee2, "eGeoArray<ePoint3>", eRefCounter)
GEO_ARRAY_RECORD(ePoint4, 0xeeeeeee3, "eGeoArray<ePoint4>", eRefCounter)
GEO_ARRAY_RECORD(eABB, 0xeeeeeee4, "eGeoArray<eABB>", eRefCounter)
GEO_ARRAY_RECORD(ePhyVertex, 0xeeeeeee5, "eGeoArray<ePhyVertex>", eRefCounter)
GEO_ARRAY_RECORD(unsigned int, 0xeeeeeee6, "eGeoArray<uint>", eRefCounter)
GEO_ARRAY_RECORD(eRGBAColor, 0xeeeeeee7, "eGeoArray<eRGBAColor>", eRefCounter)

template class eGeoArray<unsigned short>;
template class eGeoArray<ePoint2>;
template class eGeoArray<ePoint3>;
template class eGeoArray<ePoint4>;
template class eGeoArray<eABB>;
template class eGeoArray<ePhyVertex>;
template class eGeoArray<unsigned int>;
template class eGeoArray<eRGBAColor>;

E_REGISTER_CLASS(e3fXArray, 0xeeeeeedf, eGeoArray<ePoint3>, eObject::handler)

unsigned eGeoArray_ushort_ClassID = eTypeInfo::registerTypeInfo(&eGeoArray<unsigned short>::_TypeInfo);
unsigned eGeoArray_ePoint2_ClassID = eTypeInfo::registerTypeInfo(&eGeoArray<ePoint2>::_TypeInfo);
unsigned eGeoArray_ePoint3_ClassID = eTypeInfo::registerTypeInfo(&eGeoArray<ePoint3>::_TypeInfo);
unsigned eGeoArray_ePoint4_ClassID = eTypeInfo::registerTypeInfo(&eGeoArray<ePoint4>::_TypeInfo);
unsigned eGeoArray_eABB_ClassID = eTypeInfo::registerTypeInfo(&eGeoArray<eABB>::_TypeInfo);
unsigned eGeoArray_ePhyVertex_ClassID = eTypeInfo::registerTypeInfo(&eGeoArray<ePhyVertex>::_TypeInfo);
unsigned eGeoArray_uint_ClassID = eTypeInfo::registerTypeInfo(&eGeoArray<unsigned int>::_TypeInfo);
unsigned eGeoArray_eRGBAColor_ClassID = eTypeInfo::registerTypeInfo(&eGeoArray<eRGBAColor>::_TypeInfo);

// Builds the new elements in separate storage, since an element may be needed several times: {A,
// B, C} with indices 2, 0, 2 becomes {C, A, C}. The array object itself stays, so references to it
// remain valid.
template <class T>
void deindexInPlace(eGeoArray<T>* a, const eGeoArray<unsigned short>* indices)
{
    const int n = indices ? indices->count : 0;
    if (!a || a->count == 0 || n == 0)
        return;
    T* fresh = static_cast<T*>(geoArrayAlloc((unsigned long)(unsigned(n)) * sizeof(T)));
    for (int i = 0; i < n; ++i) {
        const int k = indices->data[i];
        // The index comes from an unsigned short and cannot be negative, so only the upper end is
        // tested.
        if (k >= a->count)
            errorf("deindex: index %d of %d is beyond the array of %d.", k, i, a->count);
        fresh[i] = a->data[k];
    }
    // The old storage can go only now, after the last element has been copied out of it.
    geoArrayFree(a->data);
    a->data = fresh;
    a->count = n;
}

template void deindexInPlace(eGeoArray<ePoint3>*, const eGeoArray<unsigned short>*);
template void deindexInPlace(eGeoArray<ePhyVertex>*, const eGeoArray<unsigned short>*);
template void deindexInPlace(eGeoArray<ePoint2>*, const eGeoArray<unsigned short>*);
template void deindexInPlace(eGeoArray<eRGBAColor>*, const eGeoArray<unsigned short>*);

namespace {

template <class A>
void deindexArray(eRef<A>& ref, const eGeoArray<unsigned short>* indices)
{
    if (!ref)
        return;
    // A count of 1 means ref is the only holder, so the array can be rewritten without a copy.
    if (ref->getRefCount() >= 2) {
        eCloner cloner(eCloner::CopyAll);
        ref = cloner.clone(ref);
    }
    deindexInPlace(static_cast<A*>(ref), indices);
}

} // namespace

void deindex(eRef<eGeoArray<ePoint2>>& ref, const eGeoArray<unsigned short>* indices)
{
    deindexArray(ref, indices);
}
void deindex(eRef<eGeoArray<ePoint3>>& ref, const eGeoArray<unsigned short>* indices)
{
    deindexArray(ref, indices);
}
void deindex(eRef<e3fXArray>& ref, const eGeoArray<unsigned short>* indices)
{
    deindexArray(ref, indices);
}
void deindex(eRef<eGeoArray<eRGBAColor>>& ref, const eGeoArray<unsigned short>* indices)
{
    deindexArray(ref, indices);
}

// Shared by the compact readers here and the skinning vertices' reader.
template <class A>
int readInlineHead(eRef<A>& ref, eArchive& ar, const char* saveMessage)
{
    if (!ar.isLoading())
        errorf("%s", saveMessage);
    // Cleared first, so tag 1 leaves null even when ref held an array before.
    ref = nullptr;
    const unsigned tag = ar.loadIndex();
    if (tag == 1)
        return -1;
    // Tag 2 is object 0 and tag 5 is object 3. The elements were read where that object first
    // appeared, hence -1.
    if (tag >= 2) {
        ref = ar.getRef<A>(int(tag - 2));
        return -1;
    }
    ar.loadIndex(); // the class id, not checked: the form fixes the class
    A* a = new A;
    ref = a;
    // Numbered before the count and elements are read, matching the order in writeInlineHead;
    // otherwise later back references would find the wrong object.
    ar.addRef(static_cast<eSerializable*>(a));
    int n = 0;
    ar.swap4(&n);
    // An empty new array is still left in ref, but the caller has nothing to fill.
    if (n < 1)
        return -1;
    // 16 is the size of an element in the file, not in memory, where a point takes 12 bytes and a
    // colour 4.
    ar.checkCount(unsigned(n), 16);
    a->resize(n);
    return n;
}

template int readInlineHead(eRef<e3fXArray>&, eArchive&, const char*);
template int readInlineHead(eRef<eGeoArray<eRGBAColor>>&, eArchive&, const char*);
template int readInlineHead(eRef<eGeoArray<ePhyVertex>>&, eArchive&, const char*);

bool writeInlineHead(eArchive& ar, eRefCounter* array, int count)
{
    if (!array) {
        ar.writeIndex(1);
        return false;
    }
    ar.addRef(static_cast<eSerializable*>(array));
    ar.writeIndex(0);
    ar.writeIndex(array->getType()->uid);
    ar.swap4(&count);
    return true;
}

void serialize3fXArray(eRef<e3fXArray>& ref, eArchive& ar)
{
    const int n = readInlineHead(ref, ar, "save is not supported for ePoint3fX in 3f.");
    // A head that returned -1 makes this loop do nothing, so a null or already loaded array is not
    // touched.
    for (int i = 0; i < n; ++i) {
        float p[4];
        ar.swap(p, sizeof p);
        ref->data[i] = ePoint3(p[0], p[1], p[2]);
    }
}

void serializeColorArray(eRef<eGeoArray<eRGBAColor>>& ref, eArchive& ar)
{
    const int n = readInlineHead(ref, ar, "save is not supported for eRGBAColor in 4ub format.");
    for (int i = 0; i < n; ++i) {
        float c[4];
        ar.swap(c, sizeof c);
        // For example 0.5 becomes 127 and 1.0 becomes 255, while 2.0 wraps to 254 because only the
        // low byte of 510 is kept.
        ref->data[i] = {toGXByte(c[0]), toGXByte(c[1]), toGXByte(c[2]), toGXByte(c[3])};
    }
}
