// eRain: the rain weather node. The snow system with rain settings (smaller
// sway groups, a faster fall, grey drop quads, a fixed group offset), plus
// drop impacts on the ground around the player and a looping rain sound whose
// volume follows the system's visibility and flutters slowly.
//
// Around the midpoint of observer and hero, every update step casts one
// vertical probe at a random point of a broad-phase box and, while the rain is
// fully shown, starts one impact (a drop-ring mesh that grows and fades) and
// one splash emitter where it hits. Both come from pools built once at begin
// from "rainDrop.ar" and "particle/deszcz_krople.ar" and are reused by index.
//
// eRainSoundCallback: eases the rain sound's volume towards the visibility.
//
// Record: the snow system's (the geometry record, then create(true)); none of
// the rain's settings is stored.
#pragma once

#include "core/Array.h"
#include "effects/snow.h"
#include "sound/sound.h"

class eEnvironment;
class eSndEmiter;
class eTransform;

class eRainSoundCallback : public eSoundCallback {
    E_TYPE(eRainSoundCallback)
public:
    float targetVolume = 1.0f;
    float volume = 0.0f;

    // Moves volume a tenth of the way to the target and sets the sound's
    // global volume to it with a slow flutter; untouched once there.
    // Always keeps the sound.
    bool update(eSound* sound, eAnimate* anim, float step, float time) override;
};

class eRain : public eSnow {
    E_TYPE(eRain)
public:
    // Impacts and splashes in the pools.
    static constexpr int kDropCount = 61;
    static constexpr int kSplashCount = 11;
    // Ages, in scene time units, after which they return to their pool.
    static constexpr float kDropLife = 16.0f;
    static constexpr float kSplashLife = 15.0f;

    // The scene's ambient emitter the rain sound plays on; null until the
    // first begin. Counted: the scene may drop it first.
    eRef<eSndEmiter> ambientEmitter;
    eRef<eRainSoundCallback> soundCallback;
    eArray<eRef<eTransform>> drops;
    eArray<float> dropAges;
    eArray<int> activeDrops;
    eArray<int> freeDrops; // a stack: last in, first out
    eArray<eRef<eTransform>> splashes;
    eArray<float> splashAges;
    eArray<int> activeSplashes;
    eArray<int> freeSplashes;
    // Under the scene root: holds the impacts and splashes in flight.
    eRef<eEnvironment> rainGroup;
    bool soundStarted = false;

    eRain();
    ~eRain() override;

    // The probe, spawning and ageing of one scene step; nothing without an
    // observer, a hero or a begin.
    void update(eAnimate* anim, float dt, float t, const eSRP* parentWorld, bool parentMoved) override;
    // Only the first begin of a node builds the pools, the box and "Rain
    // group" and starts the sound.
    void begin() override;
    // The sound starts again with the next update; impacts in flight stay.
    void restart(eAnimate* anim) override;

    void ofsFunction(ePoint3& out, float t, int group) override;
    // The snow's create, then grey unturned drop quads of 12 to 14.
    void create(bool b) override;
    void setUpMaterial() override;

private:
    void buildDropPool();
    void buildSplashPool();
    void spawn(const ePoint3& ground, const ePoint3& normal);
    void ageDrops(float step);
    void ageSplashes(float step);
};

extern unsigned eRain_ClassID;
extern unsigned eRainSoundCallback_ClassID;
