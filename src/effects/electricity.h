// Electric arcs. The gadget eElectricity builds, at begin, a mesh of four
// crossed ribbons between two points of its actor, gives the actor a
// broad-phase box as wide as the arc is long, optionally hangs an omni sound
// emitter for the arc's hum, and runs an on/off cycle that it reports to the
// script as "isActive" and "isNotActive"; the script shows and hides the arc
// with "enableElectricity" and "disableElectricity".
//
// The strip modifier eElectricityModyfier owns the mesh's geometry and bends
// it at every draw by a class-wide noise table read at the scene clock, so the
// shape changes at each whole unit of the clock and stands still in a pause.
#pragma once

#include "core/Point.h"
#include "core/String.h"
#include "render/Modifier.h"
#include "script/Gadget.h"

#include <cstdint>

class eGeoSet;
class eSound;
class eSndEmiterOmni;
class eTriMesh;

class eElectricityModyfier : public eModifier {
    E_TYPE(eElectricityModyfier)
public:
    static constexpr int kNoiseSize = 256;
    // Segments beyond this would not fit the strips' 16-bit vertex counts.
    static constexpr int kMaxSegments = 8191;
    // Written by every setUp with the same values.
    static float perlinNoiseLookUp[kNoiseSize];

    int numSegments = 0;
    float radius = 0.0f;
    float width = 0.0f;
    float phase = 0.0f; // offset of the noise clock, in [0, 1000)
    ePoint4 start{0, 0, 0, 1};
    ePoint4 end{0, 0, 0, 1};

    // Builds the geometry set of n segments and hangs it, with this
    // modifier, on the mesh; draws the phase; writes the fixed texture
    // coordinates and colours and the noise table.
    void setUp(eTriMesh* mesh, int n, float radius, float width, const ePoint4& start, const ePoint4& end);
    // 8n vertices with positions, colours and one texture set, in four
    // strips of 2n.
    static eRef<eGeoSet> createGeoSet(int n);
    static void fillNoiseTable();
    // The integer noise of the table, in (-1, 1].
    static float integerNoise(int32_t k);

    // Rewrites every strip position from the scene clock.
    void evalState(eGeoSet* set) override;
    // The same at a given clock value.
    void evalAt(eGeoSet* set, float clock);
};

class eElectricity : public Gadget {
    E_TYPE(eElectricity)
    E_HANDLER()
public:
    enum {
        ALWAYS_ACTIVE = 1,
        EMIT_SOUND,
        NUM_SEGMENTS,
        MIN_X,
        MIN_Y,
        MIN_Z,
        MAX_X,
        MAX_Y,
        MAX_Z,
        PRE_DELAY,
        BLEND_MODE,
        TEXTURE_NAME,
        ACTIVE_TIME,
        NOT_ACTIVE_TIME,
        RADIUS,
        WIDTH,
    };
    enum { MATERIAL_OPAQUE = 0, MATERIAL_BLEND = 1, MATERIAL_ADDITIVE = 2 };
    static constexpr const char* kSampleName = "objects//electricity//electr.wav";

    eRef<eTriMesh> mesh;
    eRef<eElectricityModyfier> modifier;
    int numSegments = 8;
    float radius = 32.0f;
    ePoint3 minPoint{0, 0, 0};
    ePoint3 maxPoint{0, 0, 0};
    float minX = 0.0f, minY = 0.0f, minZ = 0.0f;
    float maxX = 0.0f, maxY = 0.0f, maxZ = 0.0f;
    eString textureName;
    int blendMode = MATERIAL_ADDITIVE;
    float activeTime = 90.0f;
    float notActiveTime = 30.0f;
    bool alwaysActive = false;
    float width = 16.0f;
    float timer = 0.0f;
    bool activePhase = false;
    float preDelay = 0.0f;
    float delay = 0.0f;
    bool emitSound = false;
    // Both belong to the scene and may go first: weak.
    eWeakRef<eSndEmiterOmni> emitter;
    eWeakRef<eSound> sound;

    eElectricity();
    ~eElectricity() override;

    void begin(Actor* actor, State* state) override;
    void enter(State* state) override;
    void leave(State*) override {}
    void update(eAnimate* anim) override;
    void restart() override;
    float getMaxDeltaTime() const { return 30.0f; }
    const char* getGadgetName() const { return "eElectricity"; }

    void enableElectricity();
    void disableElectricity();

private:
    void raise(const char* event);
};

extern unsigned eElectricity_ClassID;
extern unsigned eElectricityModyfier_ClassID;
