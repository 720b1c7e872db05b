// A swimmer for the swimming mode's tests: the physics tests' hero with the
// swimming mode (no bone unless the test names one) in a current scene
// stepping 1 time unit per update, facing -y.
#pragma once

#include "game/hero/waterphysics.h"
#include "hangRig.h"
#include "probeScene.h"

#include <cmath>
#include <functional>

namespace swimtest {

using probescene::P;

struct SwimRig : hangtest::ModeRig<eWaterPhysics> {
    explicit SwimRig(const std::function<void(SwimRig&, int mode)>& properties = {})
    {
        scene->setAsCurrent();
        scene->getAnimate()->lastStep = 1.0f;
        startMode([&](int i) {
            h.setProp(i, "yawName", "");
            if (properties)
                properties(*this, i);
        });
    }
    eWaterPhysics* w() { return m(); }
    int handle(eMsg& msg) { return eWaterPhysics::handler(w(), &msg); }
    int handle(const char* name, eRefCounter* param = nullptr)
    {
        eRefMsg msg(name, param);
        return handle(msg);
    }
    // A static mesh group at the origin of the scene.
    eTransform* level()
    {
        auto* t = new eTransform("level", scene);
        t->local = t->setWorld(eSRP(eQuat(0, 0, 0, 1), P(0, 0, 0), 1.0f));
        t->setNoCollisionFlags(0);
        return t;
    }
    // The actor's broad-phase box over the whole test level.
    void bigBox() { h.actor->getALBox()->set(P(-3000, -3000, -3000), P(3000, 3000, 3000)); }
};

} // namespace swimtest
