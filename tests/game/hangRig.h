// A hero for the hanging modes' tests: the physics tests' hero (history, pad,
// a broad-phase box, a scene of its own, a query that can answer from a
// script) whose root declares the mode under test instead of the walking
// mode, after an eGravity when the mode needs one.
#pragma once

#include "game/hero/behaviour.h"
#include "physicsRig.h"

#include <cmath>
#include <functional>

namespace hangtest {

template <class Mode>
struct ModeRig : physicstest::PhysicsRig {
    int mode = -1, gravity = -1;

    explicit ModeRig(bool withGravity = false)
    {
        if (withGravity)
            gravity = h.declare(h.ns, &eGravity::_TypeInfo, "gravity");
    }
    // Declares the mode, lets the test set its properties, and starts.
    void startMode(const std::function<void(int mode)>& properties = {})
    {
        mode = h.declare(h.ns, &Mode::_TypeInfo, "mode");
        if (properties)
            properties(mode);
        h.start();
    }
    Mode* m() { return h.gadget<Mode>(mode); }
    // The mode's query answers from the script from now on.
    void scriptedMode() { m()->query.script = &script; }
    // One collision response from where the hero stands.
    void respond(const ePoint3& displacement) { respondWith(m(), displacement); }
    void update(float step = 1.0f) { updateWith(m(), step); }
    void stick(float x, float y)
    {
        padGadget()->_leftStick = ePoint3(x, y, 0);
        padGadget()->_leftLength = std::sqrt(x * x + y * y);
    }
    // Updates with the scene stepping by step.
    void frames(int n, float step = 1.0f)
    {
        for (int i = 0; i < n; ++i) {
            scene->getAnimate()->lastStep = step;
            update(step);
        }
    }
};

} // namespace hangtest
