// The geometry set: the vertex and index data of one triangle mesh. Only what
// display-list compilation reads is here; the rest of the class (vertex
// arrays, editing, bounds, modifiers, its record and registration) comes with
// the geometry work.
#pragma once

#include "core/lang.h"
#include "render/GeoArray.h"

class eGeoSet;

// Visits triangles as three vertex numbers.
class eTriAction {
public:
    virtual ~eTriAction() = default;
    virtual void process(eGeoSet* set, int i0, int i1, int i2) = 0;
};

class eGeoSet : public eRefCounter {
public:
    // 0x2000: a second colour channel, so five indices go with each vertex.
    unsigned flags = 0;
    int vertexCount = 0;
    // One vertex count per triangle strip; none: a triangle list.
    eRef<eGeoArray<unsigned short>> stripLengths;
    // Vertex numbers; none: the vertices in order.
    eRef<eGeoArray<unsigned short>> indices;
    // Handle of the compiled display list; 0 none.
    int displayList = 0;

    // 1 triangle list, 2 strips, plus 16 when indexed (17, 18).
    int primType() const;
    int computeNumTris() const;
    // Visits every triangle in drawing order: strips one after another in the
    // index sequence (or vertex numbers), each in standard strip winding;
    // without strips, consecutive triples.
    void processTriAction(eTriAction* action);
};
