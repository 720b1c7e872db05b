// ePrimitive: the base of everything with a spatial extent (every scene node
// and the stand-alone shapes), reporting an axis-aligned box and its centre.
#pragma once

#include "core/Point.h"
#include "core/lang.h"

class eDrawContext;

class ePrimitive : public eRefCounter {
    E_TYPE(ePrimitive)
public:
    ePrimitive() = default;
    ePrimitive(ePrimitive& source, eCloner& cloner) : eRefCounter(source, cloner) {}

    virtual eBox3 getBox() = 0;
    // (minimum + maximum) x 0.5 per axis of getBox().
    virtual ePoint3 getCenter();
    virtual eBox3 getLocalBox() { return getBox(); }
    virtual ePoint3 getLocalCenter() { return getCenter(); }
    virtual void reFit() {}
    virtual void draw(eDrawContext*) {}
};

extern unsigned ePrimitive_ClassID;
