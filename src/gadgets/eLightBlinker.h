// eLightBlinker: animates the colours of the lights inside its actor. The
// red, green and blue parts of each light's ambient and diffuse colours ease
// to new values or back to the authored ones, and "blink" pulses the red
// parts with a sine whose frequency rises for a while. The lights are
// collected when the actor begins and written every frame, alpha 1.
#pragma once

#include "core/Array.h"
#include "core/Point.h"
#include "render/Light.h"
#include "scene/Node.h"
#include "script/FloatValue.h"
#include "script/Gadget.h"

class eLightBlinker : public Gadget {
    E_TYPE(eLightBlinker)
    E_HANDLER()
public:
    enum : int {
        PERIOD_SPEED_KEY = 1,
        INITIAL_PERIOD_KEY = 2,
    };

    // One light and its eased colour parts.
    struct LightBlink {
        eFloatValue diffuseR, diffuseG, diffuseB;
        eFloatValue ambientR, ambientG, ambientB;
        ePoint4 initialDiffuse{1.0f, 1.0f, 1.0f, 1.0f};
        ePoint4 initialAmbient{1.0f, 1.0f, 1.0f, 1.0f};
        // The actor's subtree may lose the light while the gadget lives.
        eWeakRef<eLight> light;
        eLightBlinker* blinker = nullptr;

        LightBlink() = default;
        LightBlink(const LightBlink&) = default;
        LightBlink& operator=(const LightBlink&) = default;

        // Every value set to its authored part, driven by anim's clock.
        void restart(eAnimate* anim);
    };

    eArray<LightBlink> lights;
    float blinkFactor = 1.0f;
    // Scene time units of blinking left; blinking while above 0.
    float blinkTimeLeft = -1.0f;
    float blinkRate = 1.0f;
    float initialPeriod = 1.0f;
    float periodSpeed = 1.0f;

    eLightBlinker();
    ~eLightBlinker() override;

    void begin(Actor* actor, State* state) override;
    void update(eAnimate* animation) override;
    void restart() override;

    // Appends the records of every light of every light scope under node.
    class eEnviromentTraverse : public eTraverseAction {
    public:
        explicit eEnviromentTraverse(eLightBlinker* blinker) : blinker(blinker) {}
        int action(eNode* node) override;

    private:
        eLightBlinker* blinker;
    };
};

extern unsigned eLightBlinker_ClassID;
