#pragma once

#include "core/Array.h"

// For tests that add a few entries of their own to what is there: the
// entries before come back when the scope ends, whatever was added.
template <class T>
class KeptScope {
public:
    explicit KeptScope(eArray<T>& array) : array(array)
    {
        for (const T& entry : array)
            saved.add(entry);
    }
    ~KeptScope()
    {
        array.create(0, 0);
        for (const T& entry : saved)
            array.add(entry);
    }
    KeptScope(const KeptScope&) = delete;
    KeptScope& operator=(const KeptScope&) = delete;

private:
    eArray<T>& array;
    eArray<T> saved;
};

// For tests that fill a global array of the engine's (the language table's
// texts, the level list, the level settings) with their own entries: the
// array is empty while the scope lives, whatever earlier tests or the game's
// start-up left in it, and its entries before come back when the scope ends.
template <class T>
class EmptiedScope : public KeptScope<T> {
public:
    explicit EmptiedScope(eArray<T>& array) : KeptScope<T>(array) { array.create(0, 0); }
};
