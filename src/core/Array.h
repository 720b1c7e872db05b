// eArray: the engine's growable array. When an append finds it full it grows
// to 3 x (count + appended) + 32 elements; storage never shrinks except through
// empty() or destruction. Searches are linear from the first element.
#pragma once

#include "core/Logf.h"

#include <cassert>
#include <climits>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

template <class T>
class eArray {
public:
    int count = 0;     // elements in use
    int capacity = 0;  // elements the storage holds
    T* data = nullptr; // null when the capacity is 0

    eArray() = default;
    explicit eArray(int n) { allocateEmpty(n); }
    eArray(const eArray&) = delete;
    eArray& operator=(const eArray&) = delete;
    ~eArray() { destroyAll(); }

    // Sets the count and the capacity and allocates storage for the capacity.
    // The elements are value-initialised (null for pointers), so none is ever
    // read or destroyed unset.
    void create(int n, int cap)
    {
        destroyAll();
        if (n < 0)
            n = 0;
        if (cap < n)
            cap = n;
        allocateEmpty(cap);
        for (int i = 0; i < n; ++i)
            new (data + i) T();
        count = n;
    }

    int add(const T& x) { return append(x, 1); }
    int push(const T& x) { return append(x, 1); }
    // Appends n copies; returns the index of the first.
    int add(const T& x, int n) { return append(x, n); }

    // Removes the last element and hands it over, so a counted reference
    // keeps its object alive even when the array held the only one.
    T pop()
    {
        assert(count > 0);
        T last(std::move(data[count - 1]));
        data[count - 1].~T();
        --count;
        return last;
    }

    int find(const T& x) const
    {
        for (int i = 0; i < count; ++i)
            if (data[i] == x)
                return i;
        return -1;
    }

    T& get(int i)
    {
        assert(i >= 0 && i < count);
        return data[i];
    }
    const T& get(int i) const
    {
        assert(i >= 0 && i < count);
        return data[i];
    }
    T& operator[](int i) { return get(i); }
    const T& operator[](int i) const { return get(i); }
    int length() const { return count; }

    T* begin() { return data; }
    T* end() { return data + count; }
    const T* begin() const { return data; }
    const T* end() const { return data + count; }

    // Frees the storage without destroying the elements (arrays of raw
    // pointers whose objects live elsewhere).
    void empty()
    {
        ::operator delete(data);
        data = nullptr;
        count = capacity = 0;
    }

private:
    void allocateEmpty(int cap)
    {
        count = 0;
        capacity = cap > 0 ? cap : 0;
        data = capacity ? allocate(capacity) : nullptr;
    }

    static T* allocate(long long cap)
    {
        if (cap > (long long)(INT_MAX / sizeof(T)))
            errorf("eArray: %lld elements of %zu bytes are too many.\n", cap, sizeof(T));
        return static_cast<T*>(::operator new(std::size_t(cap) * sizeof(T)));
    }

    // Moves the elements to new storage; nothing is copied or destroyed twice.
    static void relocate(T* to, T* from, int n)
    {
        if constexpr (std::is_trivially_copyable_v<T>) {
            if (n)
                std::memcpy(static_cast<void*>(to), static_cast<const void*>(from), std::size_t(n) * sizeof(T));
        } else {
            for (int i = 0; i < n; ++i) {
                new (to + i) T(std::move(from[i]));
                from[i].~T();
            }
        }
    }

    int append(const T& x, int n)
    {
        const int first = count;
        if (n <= 0)
            return first;
        const long long needed = (long long)count + n;
        if (needed > capacity) {
            const long long cap = needed + 2 * needed + 32;
            T* to = allocate(cap);
            // The new elements are built before the old storage goes: x may
            // be one of the elements being moved.
            for (int i = 0; i < n; ++i)
                new (to + count + i) T(x);
            relocate(to, data, count);
            ::operator delete(data);
            data = to;
            capacity = int(cap);
        } else {
            for (int i = 0; i < n; ++i)
                new (data + count + i) T(x);
        }
        count = int(needed);
        return first;
    }

    void destroyAll()
    {
        for (int i = 0; i < count; ++i)
            data[i].~T();
        ::operator delete(data);
        data = nullptr;
        count = capacity = 0;
    }
};
