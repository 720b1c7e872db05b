// eParticleGeometry: the drawable node of every particle system. It owns
// three parallel per-particle arrays (colour, rotation as sine and cosine in
// z and w, centre with the half-width in w) and draws their first
// activeCount entries as camera-facing textured quads with its material.
// It moves nothing itself: subclasses fill the arrays before they draw.
//
// Record: the geometry record alone; the arrays and counts are not stored.
#pragma once

#include "core/Matrix.h"
#include "render/Geometry.h"

// Node flag: particles closer to the camera than 700 fade out, and vanish
// at 400 (set by a particle set whose emitter allows it).
enum : unsigned { NODE_PARTICLE_NEAR_FADE = 0x40000 };

// The entry of the draw context's frame statistics (after its STAT_* ones)
// that counts the particle systems prepared.
constexpr int STAT_PARTICLE_SYSTEMS = 4;

// Quads one GX quad list holds: its vertex count is a 16-bit number.
constexpr int kParticleQuadsPerBatch = 16383;

class eParticleGeometry : public eGeometry {
    E_TYPE(eParticleGeometry)
public:
    eGeoArray<ePoint4> colors;
    eGeoArray<ePoint4> rotations;
    eGeoArray<ePoint4> positions;
    // Entries drawn; never more than the arrays' count.
    int activeCount = 0;
    // The draw frame of the last preparation, for the subclasses.
    int lastFrame = -1;

    eParticleGeometry() = default;
    // The geometry part copied (material shared, same box); the arrays
    // empty and nothing active.
    eParticleGeometry(eParticleGeometry& source, eCloner& cloner);
    ~eParticleGeometry() override;

    eObject* clone(eCloner& cloner) override;
    void innerDraw(eDrawContext* dc) override;
    void drawElement(eDrawContext*, int) override {}
    void compileDList() override {}
    void deleteDList() override {}

    virtual void drawArrays() {}
    // The three arrays take n entries (freed below 1) and every entry is
    // reset: colour (0, 0, 1, 1), rotation (0, 0, 0, 1), position 0;
    // activeCount drops to n when above it.
    virtual void setTotalCount(int n);
    int getTotalCount() const { return positions.count; }

    // The arrays as the graphics processor would read them on another
    // console; nothing on this one.
    void convertPCBuffers(int) {}
};

// The four corners of one quad of half-width size about centre, turned by
// the angle whose sine and cosine are s and c, in the plane of the camera
// axes R (elements 0 to 2 of m) and U (elements 4 to 6): C - A - B, C + A - B,
// C + A + B, C - A + B with A = sR - cU and B = cR + sU, each times size.
void gcrb4(ePoint3* corners, float size, float s, float c, const ePoint3& centre, const eMatrix4& m);

extern unsigned eParticleGeometry_ClassID;
