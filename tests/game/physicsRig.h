// A hero for the physics tests: its script declares the history, the pad
// gadget and the walking mode (a test may leave one out or add more), it
// carries a broad-phase box 200 wide and 400 high in a scene of its own, and
// its collision query can run on scripted results instead of the scene.
#pragma once

#include "core/Application.h"
#include "core/messages.h"
#include "game/hero/BasePhysics.h"
#include "game/hero/history.h"
#include "game/hero/padgadget.h"
#include "game/hero/walking.h"
#include "heroScript.h"
#include "render/Geometry.h"
#include "render/Material.h"
#include "render/Observer.h"
#include "scene/Scene.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <vector>

// Exact comparison and printing of points.
[[maybe_unused]] static bool operator==(const ePoint3& a, const ePoint3& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
[[maybe_unused]] static void PrintTo(const ePoint3& p, std::ostream* os)
{
    *os << "(" << p.x << ", " << p.y << ", " << p.z << ")";
}

namespace physicstest {

inline void expectNear(const ePoint3& a, const ePoint3& b, float tolerance = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// The heading of a rotation: where it turns the forward axis (local -y).
inline ePoint3 forward(const eQuat& q)
{
    return q * ePoint3(0, -1, 0);
}

// An application whose observer stands at a place and looks along a
// direction.
struct ObserverApp {
    eApplication app;
    eRef<eObserver> observer{new eObserver};
    ObserverApp(const ePoint3& at, const ePoint3& direction)
    {
        observer->local.position = at;
        observer->direction = direction;
        observer->up = ePoint3(0, 0, 1);
        app.setObserver(observer);
    }
};

// Surface-type words.
constexpr int kNormal = 0, kIce = 1, kHurtGround = 0x20000006, kHurtObject = 0x20000007, kHurtLava = 0x2000000d,
              kKillObject = 0x2000000e, kKillWater = 0x30000009, kGiraffeWater = 0x1000000a,
              kDestroyable = int(0x80000000), kNone = -1, kSlope = -5;

// The query's results, the same for every sub-step unless perStep changes
// them; the positions the sub-steps were tested at are written down.
struct ScriptedQuery : eMurokIAScript {
    int groundType = kNormal;
    eGeometry* groundOwner = nullptr;
    ePoint3 groundNormal{0, 0, 1};
    ePoint3 ground{0, 0, 0};
    ePoint3 wall{0, 0, 0};
    bool acute = false, locked = false;
    // The hull's side of the acute pair.
    bool acuteLowerCone = false, acuteUpperCone = false;
    int ceilType = kNone;
    ePoint3 ceil{0, 0, 0};
    float ceilAbove = 0.0f; // the ceiling's height above the tested position
    std::vector<eMaterial*> touched;
    ePoint3 waterPoint{0, 0, 0};
    std::function<void(ScriptedQuery&, int subStep)> perStep;
    std::vector<ePoint3> positions;

    void collide(eMurokIA& q) override
    {
        if (perStep)
            perStep(*this, int(positions.size()));
        positions.push_back(q.position);
        for (eMaterial* m : touched) {
            q.materials.setCurrentMaterial(m);
            q.materials.enableCurrMatFlag(eMaterialService::TOUCHED);
        }
        q.waterPoint = waterPoint;
        q.groundType = groundType;
        q.groundOwner = groundOwner;
        q.groundNormal = groundNormal;
        q.ceilType = ceilType;
    }
    void wallResponse(eMurokIA& q) override
    {
        q.wallResponse = wall;
        q.acuteSet = acute;
        q.acuteLowerCone = acuteLowerCone;
        q.acuteUpperCone = acuteUpperCone;
        q.locked = locked;
    }
    void groundResponse(eMurokIA& q) override { q.groundResponse = ground; }
    void ceilResponse(eMurokIA& q) override
    {
        q.ceilType = ceilType;
        q.ceilResponse = ceil;
        q.tracedPoints[eMurokIA::CEIL] = q.position + ePoint3(0, 0, ceilAbove);
    }
};

struct PhysicsRig {
    eRef<eScene> scene{new eScene};
    herotest::ScriptedHero h;
    int history = -1, pad = -1, walk = -1;
    ScriptedQuery script;

    explicit PhysicsRig(bool withBox = true, bool withHistory = true, bool withPad = true)
    {
        scene->setNoCollisionFlags(0);
        h.actor->setNoCollisionFlags(0);
        scene->attachChild(h.actor, -1);
        if (withHistory)
            history = h.declare(h.ns, &eHistory::_TypeInfo, "history");
        if (withPad)
            pad = h.declare(h.ns, &ePadGadget::_TypeInfo, "pad");
        if (withBox) {
            h.setString("misc", "box.x", "200");
            h.setString("misc", "box.y", "200");
            h.setString("misc", "box.z", "400");
        }
    }
    // The walking mode goes after what the test added.
    void start()
    {
        walk = h.declare(h.ns, &eWalkingPhysics::_TypeInfo, "walk");
        h.start();
    }
    // The query answers from the script from now on.
    void scripted() { physics()->query.script = &script; }
    void startScripted()
    {
        start();
        scripted();
    }
    eHistory* hist() { return h.gadget<eHistory>(history); }
    ePadGadget* padGadget() { return h.gadget<ePadGadget>(pad); }
    eWalkingPhysics* physics() { return h.gadget<eWalkingPhysics>(walk); }
    // One response from where the hero stands, for that displacement.
    void respond(const ePoint3& displacement) { respondWith(physics(), displacement); }
    // One whole update with the animation step given.
    void update(float step = 1.0f) { updateWith(physics(), step); }

protected:
    void respondWith(eBasePhysics* p, const ePoint3& displacement)
    {
        p->startSRP = p->targetSRP = h.actor->local;
        p->displacement = displacement;
        p->collisionResponse();
    }
    void updateWith(eBasePhysics* p, float step)
    {
        h.actor->lastStep = step;
        p->update(h.actor->getAnimate());
    }
};

} // namespace physicstest
