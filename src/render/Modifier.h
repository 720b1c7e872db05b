// eModifier: the base of the objects that rewrite a geometry set's vertices
// every frame (skinning, morphing, effects). No instance of the base is made.
#pragma once

#include "core/lang.h"
#include "render/GeoArray.h"

class eGeoSet;

class eModifier : public eRefCounter {
    E_TYPE(eModifier)
public:
    eModifier() = default;
    eModifier(eModifier& source, eCloner& cloner) : eRefCounter(source, cloner) {}

    // Rewrites the set's current-buffer positions and normals for this frame.
    virtual void evalState(eGeoSet* set) = 0;
    // A modifier with per-vertex data expands it by the index list.
    virtual void deindex(const eGeoArray<unsigned short>*) {}
    virtual void preGeoSetCompile(eGeoSet*) {}
    virtual void postGeoSetCompile(eGeoSet*) {}
    // Once after all passes of a draw.
    virtual void postDraw(eGeoSet*) {}
};

extern unsigned eModifier_ClassID;
