// eKalmar: a swimming creature (the squid) that travels lap after lap along
// its path while it rises and sinks smoothly, turning gently toward its
// direction of travel. Built on the spline mover base, which finds the path
// and holds the parameter, but registered as a plain gadget: a search for a
// spline mover does not find it. The oscillation's frequency is drawn from
// the shared generator at begin, and its phase alternates from creature to
// creature with the parity of the class-wide begin count, which no level
// resets. It moves only while enabled and while a hero exists; its time runs
// whenever it is enabled.
#pragma once

#include "gadgets/SplineBase.h"

#include <cstdint>

class eKalmar : public eSplineBase {
    E_TYPE(eKalmar)
    E_HANDLER()
public:
    enum : int {
        Z_MAX_OFFSET_KEY = FIRST_MOVER_KEY,
        Z_MIN_OFFSET_KEY,
        Z_MAX_VELOCITY_KEY,
        FREQUENCY_BEGIN_KEY,
        FREQUENCY_OFFSET_KEY,
        EASE_FROM_KEY,
        EASE_TO_KEY,
        SPEED_KEY,
        USE_DUMMY_KEY,
    };

    // Begins of every eKalmar since start-up.
    static uint32_t _BeginCount;

    // _BeginCount after this gadget's latest begin: odd starts at the top.
    int ordinal = 0;
    bool enabled = false;
    float _zOffset = 0.0f;
    float _zMaxOffset = 100.0f;
    float _zMinOffset = -100.0f;
    // Published for scripts; nothing reads it.
    float zMaxVelocity = 30.0f;
    // Half swings per scene time unit, drawn at begin.
    float frequency = 0.01f;
    float frequencyBegin = 0.01f;
    float frequencyOffset = 0.0f;
    bool useDummy = true;
    float speed = 25.0f;
    // Scene time run while enabled.
    float time = 0.0f;
    float easeFrom = 1.0f;
    float easeTo = 1.0f;

    void begin(Actor* actor, State* state) override;
    void update(eAnimate* animation) override;
    void restart() override;

    // The rotation without roll whose local -Y axis points along d's
    // heading, raised by half of d's slope (atan2(d.z, 2 |d.xy|)).
    static eQuat computeRotation(const ePoint3& d);
    // The eased swing from 0 (bottom) to 1 (top) at a time, for a creature
    // of that ordinal.
    float swing(float at) const;
};

extern unsigned eKalmar_ClassID;
