// Display lists of geometry sets: a set's triangles compiled once into a list
// of vertex indices and replayed each draw, the index sender of the direct
// mesh path, and the display-list statistics. Every vertex is sent as its one
// index repeated once per described attribute (position, normal, colour 0,
// colour 1 with set flag 0x2000, texture coordinate 0): 8-bit for sets of up
// to 255 vertices, else 16-bit.
#pragma once

#include "render/GeoSet.h"

class eDrawContext;

// A compiled display list: a 32-byte aligned heap block (null when empty) and
// its size in bytes.
class eNNativeTriSet {
public:
    void* data = nullptr;
    unsigned size = 0;

    explicit eNNativeTriSet(eGeoSet* set);
    ~eNNativeTriSet();
    eNNativeTriSet(const eNNativeTriSet&) = delete;
    eNNativeTriSet& operator=(const eNNativeTriSet&) = delete;
};

// Handles are small positive numbers from a table, never addresses; 0 is none.
// A set the list could not be made from (indices past its vertices, strips
// past its indices) gets 0 and a warning.
int endc_compileTriSet(eGeoSet* set);
void endc_drawTriSet(int handle);
// Handle 0 is ignored by both; a handle already deleted or never given is
// ignored with a warning.
void endc_deleteTriSet(int handle);
// The compiled list of a handle, or null.
const eNNativeTriSet* endc_findTriSet(int handle);

void kickIndexedVertex(eGeoSet* set, int index);

// Sends triangles by index (kickIndexedVertex), opening a new triangle list
// whenever one is full; announces the given number of triangles in all.
class eDrawTriActionGCN : public eTriAction {
public:
    explicit eDrawTriActionGCN(long long triangles) : left(triangles) {}
    using eTriAction::process;
    void process(eGeoSet* set, int i0, int i1, int i2) override;

private:
    long long left;
    int inList = 0;
};

// The set's triangles as triangle lists (one per 21,845 triangles: a
// primitive holds at most 65,535 vertices).
void endc_drawIndices(eGeoSet* set);

// One pass of one set: the vertex description (position, colour 0, colour 1
// with set flag 0x2000, texture coordinate 0, normal; all indexed by one
// index, 8-bit up to 255 vertices), the arrays, and the display list, which
// is compiled here when missing or made for another vertex count. Arrays
// missing, or holding fewer than vertexCount elements, are replaced by the
// positions with strides that stay inside them; a set whose positions are
// short draws nothing. A pass whose generation mode is 1 takes its texture
// coordinates from the view-space normals and restores the plain generation.
void drawGeoSet(eDrawContext* dc, eGeoSet* set, int pass);

// "endc_info: _DLTotalCount = n, _DLTotalSize1 = bytes, _DLTotalSize2 = change\n" on stdout.
void endc_info();

// Display lists compiled, their bytes, and the change of the heap's free bytes
// across the compilations (negative as the heap fills).
extern int _DLTotalCount;
extern int _DLTotalSize1;
extern int _DLTotalSize2;
