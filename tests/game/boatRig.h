// A boat for the motorboat tests: the physics tests' hero with a gravity,
// the boat manager (unless a test leaves it out) and the motorboat mode, a
// wake node "+killwasser", in a current scene stepping 1 time unit per
// update, facing -y. Levels are small meshes built here.
#pragma once

#include "game/hero/whalePhysics.h"
#include "hangRig.h"
#include "probeScene.h"
#include "sound/SoundDevice.h"

#include <cmath>
#include <functional>

namespace boattest {

using probescene::P;

// What a test may leave out.
struct BoatOptions {
    bool withManager = true;
    bool withWake = true;
    bool withGravity = true;
};

struct BoatRig : hangtest::ModeRig<eWhalePhysics> {
    int manager = -1;

    explicit BoatRig(const std::function<void(BoatRig&, int mode)>& properties = {}, BoatOptions o = {})
        : ModeRig(o.withGravity)
    {
        scene->setAsCurrent();
        scene->getAnimate()->lastStep = 1.0f;
        if (o.withWake) {
            auto* wake = new eNode;
            wake->setName("+killwasser");
            h.actor->attachChild(wake, -1);
        }
        if (o.withManager)
            manager = h.declare(h.ns, &eWhaleManager::_TypeInfo, "manager");
        startMode([&](int i) {
            if (properties)
                properties(*this, i);
        });
    }
    // The boat cached its two samples; the cache is the program's, emptied
    // here as the application does when it ends.
    ~BoatRig() { eSoundDevice::removeSmpls(); }
    eWhalePhysics* w() { return m(); }
    eWhaleManager* mgr() { return h.gadget<eWhaleManager>(manager); }
    eGravity* grav() { return h.gadget<eGravity>(gravity); }
    // Updates as a scene would: the world placement of the last update
    // becomes the previous one, from which the boat sets off.
    void frames(int n, float step = 1.0f)
    {
        for (int i = 0; i < n; ++i) {
            h.actor->previousWorld = h.actor->world;
            ModeRig::frames(1, step);
            h.actor->world = h.actor->local;
        }
    }
    // Puts the boat at p, as if it had stood there in the last update.
    void placeAt(const ePoint3& p) { h.actor->local.position = h.actor->world.position = p; }
    int handle(eMsg& msg) { return eWhalePhysics::handler(w(), &msg); }
    int handle(const char* name, eRefCounter* param = nullptr)
    {
        eRefMsg msg(name, param);
        return handle(msg);
    }
    int handleManager(const char* name, eRefCounter* param = nullptr)
    {
        eRefMsg msg(name, param);
        return eWhaleManager::handler(mgr(), &msg);
    }
    // A static mesh group in the scene, placed at a yaw (degrees) about the
    // origin.
    eTransform* level(float yaw = 0.0f)
    {
        auto* t = new eTransform("level", scene);
        t->local = t->setWorld(eSRP(eWhalePhysics::yawQuat(yaw), P(0, 0, 0), 1.0f));
        t->setNoCollisionFlags(0);
        return t;
    }
    // The actor's broad-phase box over the whole test level.
    void bigBox() { h.actor->getALBox()->set(P(-5000, -5000, -5000), P(5000, 5000, 5000)); }
};

} // namespace boattest
