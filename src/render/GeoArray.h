// Geometry arrays: the counted, archivable arrays that hold the vertex data,
// indices, edge points, skinning vertices and collision trees of meshes, one
// class per element type, all from the eGeoArray template. Also the byte-swap
// helpers and the two readers of the compact point and colour arrays found
// inside geometry-set records.
//
// Storage comes from geoArrayAlloc and goes back through geoArrayFree. An
// empty array has count 0 and no storage. Arrays are shared by reference;
// clone always copies the storage, and deindex copies a shared array before
// it writes.
//
// Record (the body of the object form): the count (32-bit), then the
// elements as little-endian words. Words whose memory order is fixed by the
// graphics processor are converted explicitly: a colour is one word with red
// as its most significant byte (file bytes A, B, G, R; memory R, G, B, A), and
// the first word of a skinning vertex holds the fourth byte as its least
// significant byte and bone 0 as its most significant.
#pragma once

#include "core/Point.h"
#include "core/lang.h"

#include <concepts>
#include <cstring>

class eArchive;
class eCloner;

// A vertex colour as the graphics processor reads it: bytes R, G, B, A.
struct eRGBAColor {
    unsigned char r, g, b, a;
};
static_assert(sizeof(eRGBAColor) == 4);

// A skinning vertex: three bone numbers (255 none), a byte skinning ignores,
// and the three bones' weights.
struct ePhyVertex {
    unsigned char bone[3];
    unsigned char fourth;
    float weight[3];
};
static_assert(sizeof(ePhyVertex) == 16);

// One inner node of a collision tree: the box's minimum corner, the first
// child, the maximum corner, the second child. A child value with the top bit
// set is a leaf (a triangle code), else the index of an inner node.
struct eABB {
    ePoint3 min;
    unsigned first;
    ePoint3 max;
    unsigned second;
};
static_assert(sizeof(eABB) == 32);

// Storage of geometry arrays. Exhaustion is fatal, like the global new.
void* geoArrayAlloc(unsigned long size);
void geoArrayFree(void* p);

// Reverse the bytes of each of n 32-bit or 16-bit values in place; nothing
// for n <= 0. Files are little-endian like this host, so reading them needs
// no call; these serve data whose memory order is big-endian.
void reverseArray32(int* p, int n);
void reverseArray16(short* p, int n);

template <class T>
class eGeoArray : public eRefCounter {
public:
    static eTypeInfo _TypeInfo;
    const eTypeInfo* getType() const override { return &_TypeInfo; }
    static eObject* newObject() { return new eGeoArray; }

    T* data = nullptr; // null when count is 0
    int count = 0;

    eGeoArray() = default;
    // n elements, contents unset; n <= 0 gives an empty array.
    explicit eGeoArray(int n) { resize(n); }
    // Cloning constructor: a separate copy of the elements.
    eGeoArray(eGeoArray& source, eCloner& cloner) : eRefCounter(source, cloner) { copyFrom(source); }
    eGeoArray(const eGeoArray&) = delete;
    eGeoArray& operator=(const eGeoArray&) = delete;
    ~eGeoArray() override { release(); }

    eObject* clone(eCloner& cloner) override { return new eGeoArray(*this, cloner); }
    void serialize(eArchive& ar) override;

    // The same count: nothing. Below 1: empty. Otherwise new storage keeps
    // the first min(old, new) elements; the rest are unset.
    void resize(int n)
    {
        if (n == count)
            return;
        if (n < 1) {
            release();
            return;
        }
        T* fresh = static_cast<T*>(geoArrayAlloc(bytesFor(n)));
        if (count > 0)
            std::memcpy(static_cast<void*>(fresh), data, size_t(count < n ? count : n) * sizeof(T));
        if (data)
            geoArrayFree(data);
        data = fresh;
        count = n;
    }

    T& operator[](int i) { return data[i]; }
    const T& operator[](int i) const { return data[i]; }

    // Colour arrays only: element dst becomes the blend of elements a and b
    // at t, each channel truncated through bytes as the console computed it.
    void lerp(int dst, int a, int b, float t);

protected:
    void copyFrom(const eGeoArray& source)
    {
        if (source.count < 1)
            return;
        data = static_cast<T*>(geoArrayAlloc(bytesFor(source.count)));
        std::memcpy(static_cast<void*>(data), source.data, size_t(source.count) * sizeof(T));
        count = source.count;
    }

private:
    void release()
    {
        if (data)
            geoArrayFree(data);
        data = nullptr;
        count = 0;
    }
    // n >= 1; fatal when the size does not fit (cannot happen for counts
    // that passed the archive's bytes-left check).
    static unsigned long bytesFor(int n);
};

// Positions and normals: an eGeoArray<ePoint3> of its own type.
// Only colours blend; other arrays have no lerp.
template <>
void eGeoArray<eRGBAColor>::lerp(int dst, int a, int b, float t);

class e3fXArray : public eGeoArray<ePoint3> {
    E_TYPE(e3fXArray)
public:
    e3fXArray() = default;
    explicit e3fXArray(int n) : eGeoArray<ePoint3>(n) {}
    e3fXArray(e3fXArray& source, eCloner& cloner) : eGeoArray<ePoint3>(source, cloner) {}
    eObject* clone(eCloner& cloner) override { return new e3fXArray(*this, cloner); }
};

// The registered members; their records are defined with the template.
template <>
eTypeInfo eGeoArray<unsigned short>::_TypeInfo;
template <>
eTypeInfo eGeoArray<ePoint2>::_TypeInfo;
template <>
eTypeInfo eGeoArray<ePoint3>::_TypeInfo;
template <>
eTypeInfo eGeoArray<ePoint4>::_TypeInfo;
template <>
eTypeInfo eGeoArray<eABB>::_TypeInfo;
template <>
eTypeInfo eGeoArray<ePhyVertex>::_TypeInfo;
template <>
eTypeInfo eGeoArray<unsigned int>::_TypeInfo;
template <>
eTypeInfo eGeoArray<eRGBAColor>::_TypeInfo;

extern template class eGeoArray<unsigned short>;
extern template class eGeoArray<ePoint2>;
extern template class eGeoArray<ePoint3>;
extern template class eGeoArray<ePoint4>;
extern template class eGeoArray<eABB>;
extern template class eGeoArray<ePhyVertex>;
extern template class eGeoArray<unsigned int>;
extern template class eGeoArray<eRGBAColor>;

// Turns an indexed array into one element per index: element[indices[i]] in
// index order. A shared array (two or more references) is first replaced in
// ref by a private copy, so other holders keep theirs. Nothing changes when
// either count is 0. An index beyond the array is fatal.
// The same without the copy: every holder of the array sees the change.
template <class T>
void deindexInPlace(eGeoArray<T>* array, const eGeoArray<unsigned short>* indices);
void deindex(eRef<eGeoArray<ePoint2>>& ref, const eGeoArray<unsigned short>* indices);
void deindex(eRef<eGeoArray<ePoint3>>& ref, const eGeoArray<unsigned short>* indices);
void deindex(eRef<e3fXArray>& ref, const eGeoArray<unsigned short>* indices);
void deindex(eRef<eGeoArray<eRGBAColor>>& ref, const eGeoArray<unsigned short>* indices);

// Readers of the compact forms inside geometry-set records (load only;
// saving is fatal): an object tag (1 none, n >= 2 the object numbered n - 2,
// 0 a new array: a class id that is ignored, the count, then count elements
// of four float32 each). Points keep x, y, z and drop w; colours become bytes
// of 255 x the value, truncated, low byte.
void serialize3fXArray(eRef<e3fXArray>& ref, eArchive& ar);
// The loading side of an inline form's head: the tag, and for a new array
// its ignored class id, its number and its count (checked against the file
// at 16 bytes an element). Returns the count of a new array, which the
// caller fills, else -1. Saving stops with saveMessage.
template <class A>
int readInlineHead(eRef<A>& ref, eArchive& ar, const char* saveMessage);
// The saving side of an inline form's head: 1 for no array; else the array
// is numbered where it is met (as the reader numbers it), then 0, its class
// id and its count. True when the caller is to write the count elements.
bool writeInlineHead(eArchive& ar, eRefCounter* array, int count);
void serializeColorArray(eRef<eGeoArray<eRGBAColor>>& ref, eArchive& ar);
