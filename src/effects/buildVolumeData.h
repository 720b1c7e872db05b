// Shadow volume data: a mesh's geo set turned into a welded, indexed triangle
// list in which every triangle knows its three neighbours. Made once, when a
// shadow volume is built over the mesh; the geo set is rewritten for good, so
// a shadow works on a hidden copy of a visible mesh or on a mesh never drawn.
#pragma once

#include "core/Array.h"
#include "core/Point.h"
#include "core/lang.h"
#include "render/GeoArray.h"

#include <cstdint>

class eGeoSet;

// One triangle of a volume: its corners in the geo set's winding order, the
// triangle across each edge (corner 0 to 1, 1 to 2, 2 to 0; its own index
// where the edge is open) and whether it faced away from the light at the
// last draw (0 facing, 1 not).
struct ShadowTri {
    int16_t corner0, corner1, corner2;
    int16_t across0, across1, across2;
    uint8_t facing;
};

// The limit on t + 2 v + 2 (t triangles, v welded vertices) that keeps the
// quadratic searches and the per-frame volume small.
constexpr int kShadowMaxQwc = 650;

// Strips to an indexed list, welds, renumbers, then finds the neighbours.
// Returns one record per triangle, owned by the caller (free with delete[]).
// Fatal without an index array, or when the mesh is too complex.
ShadowTri* buildVolumeData(eGeoSet* geoSet);

// Merges the vertices that coincide within 0.001 (and, skinned, carry the
// same skinning), drops the unused ones and renumbers every vertex array.
void weldVertices(eGeoSet* geoSet);

// Entry i of the result is source entry newToOld[i], for i below count; a
// null source gives a null result. Storage from the geometry-array allocator.
eRef<e3fXArray> remap3fXArray(e3fXArray* source, const eArray<int>& newToOld, int count);

template <class T>
eRef<eGeoArray<T>> remapArray(eGeoArray<T>* source, const eArray<int>& newToOld, int count)
{
    if (!source)
        return eRef<eGeoArray<T>>();
    eRef<eGeoArray<T>> out(new eGeoArray<T>(count));
    for (int i = 0; i < count; ++i)
        out->data[i] = source->data[newToOld[i]];
    return out;
}
