// eDzwig: the crane game. The left stick accelerates two arm positions with
// inertia, at a fixed step of half a time unit, each within its range; the
// positions shift two named transforms of the crane through position extra
// controllers put over their animation. Two looped arm sounds follow the
// arms' speeds through callbacks of their own. "addCoins" counts treasures
// on the head-up display (20 are "perfect"); "countMoney" counts them down
// and hides the display. To the level list it counts as a thousand medals,
// collected once persistent float 6 is above 0.
#pragma once

#include "core/String.h"
#include "script/Gadget.h"
#include "sound/Sample.h"
#include "sound/sound.h"

class eExtraPosMultiCtrl;
class ePadGadget;
class eSndEmiter;
class eTransform;

// Eases one arm sound's volume and pitch towards the targets the crane sets.
class eDzwigSoundCallback : public eSoundCallback {
    E_TYPE(eDzwigSoundCallback)
public:
    float targetVolume = 0.0f;
    float targetPitch = 0.5f;
    float volume = 0.0f;
    float pitch = 0.5f;
    float pitchScale = 1.0f;

    // A tenth of the way to each target that differs, set on the sound;
    // never ends it.
    bool update(eSound* sound, eAnimate* anim, float step, float time) override;
};

class eDzwig : public Gadget {
    E_TYPE(eDzwig)
    E_HANDLER()
public:
    enum : int {
        DIR_X_TRANSFORM_KEY = 1,
        DIR_Y_TRANSFORM_KEY,
        X_RANGE_KEY,
        Y_RANGE_KEY,
        X_SPEED_KEY,
        Y_SPEED_KEY,
    };
    // The level list's packed answer: type 0 (medals), persistent float 6,
    // worth 1000.
    static constexpr int ITEM_TO_COLLECT = 0x03E80600;
    static constexpr const char* kArmSample = "objects//dzwig//ramie.wav";
    // The arms move in steps of this many time units, at most kMaxSteps an
    // update.
    static constexpr float kStep = 0.5f;
    static constexpr float kMaxStepAcc = 8.0f;
    static constexpr float kInertia = 0.92f;
    static constexpr float kPerfectCoins = 20.0f;
    // Names that no node has: scripts always set the transforms.
    static constexpr const char* kNoTransform = "<set dirXTransform/dirYTransform>";

    eRef<eDzwigSoundCallback> xSoundCallback, ySoundCallback;
    // The arm sounds of the latest "start", stopped before the next one, at
    // restart and at end, so that no run leaves a voice looping.
    eRef<eSound> xSound, ySound;
    // The arm's sample, loaded at begin; held so it stays with the game
    // rather than only in the device's cache.
    eRef<eSample> armSample;
    // The scene owns its ambient emitter: weak.
    eWeakRef<eSndEmiter> soundEmitter;
    eRef<ePadGadget> pad;
    // The actor's nodes, held while the game runs.
    eRef<eNode> dirX, dirY;
    float xRange = 0.0f, yRange = 0.0f;
    float posX = 0.0f, posY = 0.0f;
    float velX = 0.0f, velY = 0.0f;
    float xSpeed = 4.0f, ySpeed = 4.0f;
    eString dirXTransform{kNoTransform};
    eString dirYTransform{kNoTransform};
    // Held by their transforms: weak.
    eWeakRef<eExtraPosMultiCtrl> xCtrl, yCtrl;
    // The scene's "UserInterfaceGadget"; the scene owns it: weak.
    eWeakRef<eNode> ui;
    float coins = 0.0f;
    bool counting = false;
    int countTicks = 0;
    float countAcc = 0.0f;
    bool started = false;
    float stepAcc = 0.0f;

    eDzwig();
    ~eDzwig() override;

    void begin(Actor* actor, State* state) override;
    void end(Actor* actor, State* state) override;
    void enter(State*) override {}
    void update(eAnimate* animation) override;
    void restart() override;
    float getMaxDeltaTime() { return 30.0f; }

    // The messages.
    void start();
    void countMoney();
    void addCoins();

    // One fixed step of the arms under the stick (sx, sy): velocities,
    // positions within the ranges, the controllers' offsets and the sounds'
    // targets.
    void step(float sx, float sy);
    // Stops the arm sounds of the last "start", if they still play.
    void stopSounds();

private:
    // The transform named so in the actor, with an offset controller over its
    // animation; a missing transform or one driven otherwise is fatal.
    eExtraPosMultiCtrl* takeTransform(const eString& transformName, eRef<eNode>& node);
    void setOffsets();
};

extern unsigned eDzwig_ClassID;
extern unsigned eDzwigSoundCallback_ClassID;
