// Water surface animation. After a level has loaded, every mesh whose
// material carries the water bit gets an eWaterTexGen: a modifier that, when
// made, samples the looping lattice-4 noise at each vertex for 16 frames of
// wave heights and normals, and before each draw blends the two frames around
// the draw time into the vertices: positions move along their normals, the
// normals tilt and the colours shade by the tilt. All noise is evaluated at
// load; a draw only blends.
//
// No archive record and no copy: the modifiers are made anew after every
// level load.
#pragma once

#include "render/GeoArray.h"
#include "render/Modifier.h"

class eGeoSet;
class eNode;
class eTriMesh;

class eWaterTexGen : public eModifier {
    E_TYPE(eWaterTexGen)
public:
    static constexpr int kFrames = 16;
    // The surface-type bit of the water materials.
    static constexpr unsigned kWaterBit = 0x10000000;

    // Not owned: weak, so a set shared with a mesh that dies first, or a
    // modifier held past its set, finds null.
    eWeakRef<eTriMesh> mesh;
    eWeakRef<eGeoSet> geoSet; // the set that holds this modifier
    eRef<eGeoArray<ePoint2>> baseTexCoords;
    // The set's own colours when made (shared, not copied); null: none.
    eRef<eGeoArray<eRGBAColor>> baseColors;
    eRef<e3fXArray> baseNormals;
    eRef<e3fXArray> basePositions;
    int texCoordSet = 0;
    // Per frame and vertex: (normal x, y, z, height).
    eRef<eGeoArray<ePoint4>> frames[kFrames];

    eWaterTexGen() = default;
    // Copies the set's arrays, gives it normals when it has none and a colour
    // array of its own, then computes the frames.
    eWaterTexGen(eTriMesh* mesh, eGeoSet* set, int texCoordSet);
    ~eWaterTexGen() override;
    eWaterTexGen(const eWaterTexGen&) = delete;
    eWaterTexGen& operator=(const eWaterTexGen&) = delete;

    // Works on its own set; the argument is not consulted.
    void evalState(eGeoSet* set) override;
    // The blend at a given draw time (1/30 s), as evalState does it.
    void evalAt(float time);

    void prepareFrames();
};

// Gives the water meshes below root that have no modifier their surface
// animation; a second call adds nothing.
void attachWaterModifiers(eNode* root);

extern unsigned eWaterTexGen_ClassID;
