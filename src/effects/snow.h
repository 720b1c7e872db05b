// eSnow: the weather particle system, a volume of falling flakes that always
// surrounds the camera. No flake state is kept from frame to frame: every
// draw recomputes each flake in closed form from its fixed seed and the scene
// time (a fall under constant acceleration in a fixed period, tiled around
// the observer, swaying in groups, faded at the top, bottom and sides) and
// draws it as a cluster of four quads. The ambient flake variants and the
// rain derive from it: they change its settings in their constructors and
// override the three hooks ofsFunction, create and setUpMaterial.
//
// Record: the geometry record alone; after it has been read or written the
// flakes are built again (create(true)), so every loaded snow has its
// constructor's settings.
#pragma once

#include "effects/particleGeometry.h"

class eSnow : public eParticleGeometry {
    E_TYPE(eSnow)
    E_HANDLER()
public:
    // One seed a flake: x, y = horizontal place in the volume (0 to 1),
    // z = fall height in volume units, w = phase in the fall cycle.
    eGeoArray<ePoint4> flakes;
    // Flakes; each is drawn as four particles.
    int flakeCount = 500;
    // Particles a sway group; a group holds groupSize / 4 flakes.
    int groupSize = 100;
    // Scene time units for one fall through the volume.
    float fallPeriod = 120.0f;
    // In volume units.
    float fallAcceleration = 0.0001f;
    // Horizontal half-extent in world units; heights are scaled by half of it.
    float volumeSize = 2000.0f;
    // Taken off every flake's height, in volume units.
    float layerOffset = 0.0f;
    // The horizontal tiling period is tilingScale × volumeSize.
    float tilingScale = 1.0f;
    // Spread of the flakes' initial fall speeds.
    float speedSpread = 0.0045f;
    // The current fade of the whole system and the one it moves towards.
    float visibility = 1.0f;
    float targetVisibility = 1.0f;

    // Set by the option "-lqae": create builds half the flakes.
    static bool particleLowDetail;

    // The defaults above; never frustum culled.
    eSnow();
    ~eSnow() override;

    // The geometry record, then create(true).
    void serialize(eArchive& ar) override;
    // Fades, prepares and draws.
    void innerDraw(eDrawContext* dc) override;

    // The sway offset of a flake group at scene time t.
    virtual void ofsFunction(ePoint3& out, float t, int group);
    // Builds the flake seeds (drawing from the global random seed) and the
    // particle slots; names the node "Snow". The argument is not used here.
    virtual void create(bool b);
    // Gives the node its default material (a level's snow carries its own).
    virtual void setUpMaterial();

    // Recomputes the particle arrays for the draw context's observer and
    // time. Flakes at or behind the camera plane take no slots.
    void prepare(eDrawContext* dc);

    // The flake count create built from, before low detail halved it: each
    // create halves this one, not the already halved flakeCount, so saving
    // and loading never halve again. A flakeCount changed by hand since the
    // last create is taken as the new request.
    int requestedFlakeCount() const { return requestedCount; }

private:
    int requestedCount = -1;
    int createdCount = -1;
};

// A sway angle given in degrees, quantised as the weather does it: truncated
// toward zero to 16-bit angle units (65,536 to a turn), then in radians.
float snowAngle(float degrees);

class eBitmap;
// The material of a weather system: the bitmap wrapped in a new material
// with the transparency mode given (eMaterial::TM_*), given to the node.
void setWeatherMaterial(eSnow* node, eBitmap* bitmap, int transparencyMode);

extern unsigned eSnow_ClassID;
