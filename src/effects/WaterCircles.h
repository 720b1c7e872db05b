// Water rings and splashes.
//
// eWaterCircle: one pooled set of identical ring meshes that appear at a
// point on the water, grow, spin one degree a time unit (neighbouring rings
// 20 degrees apart) and fade over the second half of their life. All rings
// are made at init (count copies of a template, then the template itself);
// afterwards they only move between the free stack and the living list, and
// an emission that finds no free ring is skipped.
//
// eWaterCircles: the gadget that gives an actor splashes. "splash" (at the
// actor) or "splashAtBone" (at a transform, which becomes the followed bone)
// shows a particle burst, the splash model and, with "playSound", the splash
// sound fading with the listener's distance; small and big rings then spread
// around the splash point for a while, and while "on" main rings drop around
// the bone. The nodes come from one pool of five splash groups under
// "waterCirclesGroup", shared by every gadget of the scene: the first gadget
// to begin makes its node and groups, the first restart fills it (rings,
// bursts, splash models, the sample) and the free list (4 is handed out
// first), and the first gadget to end takes it down. Filling at the restart
// that ends a level's load keeps the level's own files first in its packed
// stream, so the level loads alike with or without an actor that splashes.
//
// Script use: messages "on", "off", "splash", "splashAtBone" (eTransform);
// direct properties "boneName" (string), "numCircles" (int, 32),
// "zOffset" (float, 0), "playSound" (bool, false), "splashAtBoneOnly"
// (bool, false).
#pragma once

#include "core/Array.h"
#include "core/Point.h"
#include "core/Quat.h"
#include "core/String.h"
#include "script/Gadget.h"

class eGroup;
class ePivot;
class eSample;
class eScene;
class eSndEmiter;
class eTransform;

class eWaterCircle : public eRefCounter {
public:
    // The ring nodes: the copies first, the template last.
    eArray<eRef<eTransform>> rings;
    // Per ring: time since its emission, in the caller's units.
    eArray<float> ages;
    // A stack: the last appended is handed out first.
    eArray<int> freeRings;
    // In no particular order; removal swaps with the last entry.
    eArray<int> activeRings;
    eRef<eGroup> group;
    float lastEmitTime = 0.0f;
    float startScale = 0.5f;
    float growth = 2.5f;
    float lifetime = 30.0f;
    float interval = 1.0f;

    eWaterCircle() = default;
    ~eWaterCircle() override;

    // count + 1 rings of the first triangle mesh of the model archive, hung
    // under parent. A model without a mesh is fatal.
    void init(const eString& model, int count, eGroup* parent);
    // Every ring free and hidden; the interval counts from the scene's clock.
    void restart();
    // At most one emission at position (when emit and more than interval
    // since the last attempt), then one ageing pass.
    void update(float time, float dt, const ePoint3& position, bool emit);
    // Lets go of every ring and of the group.
    void clear();

    int livingCount() const { return activeRings.count; }

    // The ring spin at that age and index: about z, through 16-bit angle
    // units, one degree a unit and 20 degrees per index.
    static eQuat spin(float age, int index);
    // Full until half the life, then linear to 0.
    static float fade(float fraction);
};

class eWaterCircles : public Gadget {
    E_TYPE(eWaterCircles)
    E_HANDLER()
public:
    static constexpr int kGroups = 5;
    static constexpr const char* WATER_SPLASH_NAME = "water_splash.ar";
    static constexpr const char* kRingModel = "rainDrop.ar";
    static constexpr const char* kBurstName = "particle/waterSplash.ar";
    static constexpr const char* kSplashSound = "pim/splash.wav";
    static constexpr const char* kPoolName = "waterCirclesGroup";

    enum : int {
        SPLASH_AT_BONE_ONLY = 1,
        BONE_NAME,
        NUM_CIRCLES,
        Z_OFFSET,
        PLAY_SOUND,
    };

    // The class-wide pool, one per scene.
    static eWaterCircle circles[kGroups];
    static eWaterCircle smallCircles[kGroups];
    static eWaterCircle bigCircles[kGroups];
    static eRef<eGroup> wcGroups[kGroups];
    static eRef<eTransform> splashParticle[kGroups];
    static eRef<ePivot> splashPivot[kGroups];
    static eArray<int> freeGroups;
    static bool firstRestart;
    // The main ring count of the gadget that made the pool.
    static int poolCircles;
    // Both read null once their objects die (a cache purge, a scene change),
    // and the pool's take-down clears them.
    static eWeakRef<eSample> sample;
    static eWeakRef<eSndEmiter> soundEmiter;

    bool splashAtBoneOnly = false;
    eRef<eGroup> poolNode;
    eString boneName = "Undefined bone i eWaterCircles habdler";
    int numCircles = 32;
    // Not owned: another actor's transform may die first.
    eWeakRef<eTransform> bone;
    bool isOn = false;
    bool isSplashing = false;
    float splashTimer = 0.0f;
    bool isBig = false;
    float bigTimer = 0.0f;
    ePoint3 splashPoint{0.0f, 0.0f, 0.0f};
    bool begun = false;
    bool playSound = false;
    int groupIndex = -1;
    ePoint3 lastBonePos{0.0f, 0.0f, 0.0f};
    float zOffset = 0.0f;
    float pivotTimer = 0.0f;

    eWaterCircles() = default;
    ~eWaterCircles() override = default;

    void begin(Actor* actor, State* state) override;
    void end(Actor* actor, State* state) override;
    void enter(State*) override {}
    void update(eAnimate* anim) override;
    void restart() override;
    float getMaxDeltaTime() const { return 30.0f; }
    const char* getGadgetName() const { return "eWaterCircles"; }

    // A splash at the actor (at null) or at that transform; false when no
    // group is free.
    bool splash(eTransform* at);

    // The splash's volume factor at that listener distance: 1 up to 1,000,
    // falling to the floor of 0.2 at 10,000 and beyond.
    static float falloff(float distance);

private:
    void buildPool(eScene* scene);
    void fillPool();
    static void takePoolDown();
    static void hideGroup(int g, unsigned particleFlags);
};

extern unsigned eWaterCircles_ClassID;
