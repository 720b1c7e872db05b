// eMap: an association list of (key, value) pairs searched linearly from the
// first. Keys are not unique: add never looks for an existing key.
#pragma once

#include "core/Array.h"

template <class K, class V>
struct ePair {
    K key;
    V value;
};

template <class K, class V>
class eMap {
public:
    eArray<ePair<K, V>> pairs;

    int add(const K& key, const V& value) { return pairs.add(ePair<K, V>{key, value}); }

    // The value of the first pair with an equal key, or a null value.
    V findPtr(const K& key) const
    {
        for (const ePair<K, V>& p : pairs)
            if (p.key == key)
                return p.value;
        return V();
    }

    int length() const { return pairs.length(); }
};
