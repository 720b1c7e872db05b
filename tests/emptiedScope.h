// For tests that fill a global array of the engine's (the language table's
// texts, the level list, the level settings) with their own entries: the
// array is empty while the scope lives, whatever earlier tests or the game's
// start-up left in it, and its entries before come back when the scope ends.
#pragma once

#include "core/Array.h"

template <class T>
class EmptiedScope {
public:
    explicit EmptiedScope(eArray<T>& array) : array(array)
    {
        for (const T& entry : array)
            saved.add(entry);
        array.create(0, 0);
    }
    ~EmptiedScope()
    {
        array.create(0, 0);
        for (const T& entry : saved)
            array.add(entry);
    }
    EmptiedScope(const EmptiedScope&) = delete;
    EmptiedScope& operator=(const EmptiedScope&) = delete;

private:
    eArray<T>& array;
    eArray<T> saved;
};
