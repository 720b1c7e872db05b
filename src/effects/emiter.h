// eParticleEmiter: the base of the particle emitter nodes. For now the class
// and its global controller exist, a plain group never made from a record
// (the emitter shapes are), so that the load-time passes recognise emitters
// and the board and boat can scale their spray.
#pragma once

#include "effects/prtctrl.h"
#include "scene/Group.h"

struct eParticle;
class eParticleSet;

class eParticleEmiter : public eGroup {
    E_TYPE(eParticleEmiter)
public:
    eGlobalCtrl globalCtrl;

    // Distance thinning of emission, 0 near to 1 far; read by the sets.
    float degradationFactor = 0.0f;
    // The emitter updated this frame: its sets prepare their particles.
    bool refreshParticles = true;

    virtual eGlobalCtrl* getGlobalCtrl() { return &globalCtrl; }
    // Writes a new particle's position, birth time and direction; blend is
    // the share of the way from the previous to the current position.
    virtual void createParticle(eParticle&, float /*birthTime*/, float /*blend*/) {}

    // Whether the sets may fade their particles close to the camera.
    bool canBeAlphaCulledWhenCloser() { return false; }
    // Pre-runs a set so that a looping effect starts full.
    void fakeUpdate(eParticleSet*) {}

    // Emission of every particle set under the emitter starts again, or
    // ends with the live particles running out. No particle sets exist yet,
    // so neither has anything to tell.
    void startEmit() {}
    void finishEmit() {}

    // Un-pausing enables the emitter, and its parent too when the emitter is
    // that parent's only child (an emitter wrapped in its own placement).
    void setPaused(bool on);
    bool isPaused() const { return paused; }
    // Placed again at its parent transform, restarted and un-paused; it has
    // no sound to play yet.
    void restartThenPlay();

private:
    bool paused = false;
};

extern unsigned eParticleEmiter_ClassID;
