// eParticleSet: one layer of a particle effect, a child of a particle
// emitter. It keeps a pool of particles with their own life, variations and
// controllers: the emitter asks it on every emission update to add the
// particles due, it retires those whose life is over, and once per drawn
// frame its four controllers fill the geometry's colour, rotation and
// position arrays.
//
// The number alive is counted against the effect clock: rate times the
// effect time, less the particles that have died (deadCount), capped by the
// pool; no fraction is carried from update to update.
//
// Record: the geometry record, the pool (15 words a particle, no age), the
// wobble spreads and controller, the other three controllers, the rate and
// counts, life and variations, flags and spare words. Loading thins pools
// above 8 for the console (to a half, above 128 to a quarter), sizes the
// pool and compiles the controllers with the life as their sample count.
#pragma once

#include "core/Array.h"
#include "effects/particleGeometry.h"
#include "effects/prtctrl.h"

class eParticleEmiter;

// Pools above this many particles are past what the console's data held;
// loading one warns.
constexpr int kParticleSetLargePool = 2048;
// A record whose pool (after thinning) is bigger than this is a bad archive.
constexpr int kParticleSetMaxPool = 65536;

class eParticleSet : public eParticleGeometry {
    E_TYPE(eParticleSet)
public:
    // Entries 0 to activeCount - 1 are alive.
    eArray<eParticle> particles;
    // Shared with the set's copies.
    eRef<ePosCtrl> posCtrl;
    eRef<eRotCtrl> rotCtrl;
    eRef<eColorCtrl> colorCtrl;
    eRef<eOscilationCtrl> oscCtrl;
    // Particles per unit of effect time.
    float rate = 0.0f;
    // The pool: the most particles alive at once.
    int maxCount = 0;
    // Retired since emission began, offset by startEmit.
    int deadCount = 0;
    // Created since the last restart.
    int spawnCount = 0;
    // Nominal life in effect time units; also the controllers' sample count.
    float life = 0.0f;
    float sizeVariation = 0.0f;
    float lifeVariation = 0.0f;
    float speedVariation = 0.0f;
    float rotationVariation = 0.0f;
    // Stored and copied, read by nothing.
    int spare0 = 0, spare1 = 0;
    float spare2 = 0.0f;
    int spare3 = 0;
    // Emission never ends by count, and a restart pre-runs the effect.
    bool continuous = false;
    bool rotate = false;
    bool spare4 = false, spare5 = false;
    bool randomPhase = false;
    bool spare6 = false;
    bool oscillate = false;
    int spare7 = 0;
    float oscillationVariationB = 0.0f;
    float oscillationVariationA = 0.0f;
    // Share of the particles kept at full distance thinning.
    float keepShare = 0.5f;
    bool rotationResetDone = false;
    // No particle is added until emission starts again.
    bool finished = false;

    // Four default controllers, nothing to emit; no frustum culling.
    eParticleSet();
    // The settings copied and the controllers shared; the pool sized and
    // empty, the counters 0.
    eParticleSet(eParticleSet& source, eCloner& cloner);
    ~eParticleSet() override;

    void serialize(eArchive& ar) override;
    eObject* clone(eCloner& cloner) override;
    // Prepares once per drawn frame, then draws the quads.
    void innerDraw(eDrawContext* dc) override;
    // Counters 0, the pool sized; a continuous set is pre-run by its
    // emitter when anim is not null. The geometry's restart does not run.
    void restart(eAnimate* anim) override;
    // The colour controller learns whether the material is additive.
    void setMaterial(eMaterial* m) override;
    // Near fade on when the emitter allows it.
    void compileDList() override;
    // The arrays and the pool take n entries.
    void setTotalCount(int n) override;

    // Emission counts from the effect time of params on.
    void startEmit(eGlobalParams& params);
    // No particle is added any more; the live ones run out.
    void finishEmit();
    // Adds the particles due at the effect time of params.
    void addParticles(eGlobalParams& params);
    // The age pass alone: ages, retires the dead, fills the age table.
    void liveParticle(eGlobalParams& params);
    // The age pass and the controllers into the arrays, when the emitter
    // updated this frame.
    void prepare(eGlobalParams& params, eDrawContext* dc);

    // The parent node as an emitter; null when it is none.
    eParticleEmiter* getEmiter() const;
    // Compiles the controllers the set runs, with life as the sample count
    // (loading does; a set built in code calls it once its curves are set).
    void compileControllers();

private:
    // Fills the set's part of a new particle (after the emitter's).
    void vary(eParticle& p);
};

extern unsigned eParticleSet_ClassID;
