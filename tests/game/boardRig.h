// A board rider for the board modes' tests: the physics tests' hero with a
// board orientation gadget declared before the mode under test, the mode's
// query answering from a script (walls only: the board finds its track with
// its own trace over the real scene), and track pieces laid under the hero.
#pragma once

#include "game/hero/SnowboardOrientation.h"
#include "game/hero/SnowboardPhysics.h"
#include "hangRig.h"
#include "probeScene.h"
#include "script/PropertyCompleter.h"

#include <functional>

namespace boardtest {

constexpr int kSwampFloor = 0x40000004, kSwampWall = 0x40000005, kSwampRamp = 0x40000008;

// A wall script: every sub-step meets a wall that pushes out by response and
// whose combined normal (pointing into the wall) is normal.
struct WallQuery : physicstest::ScriptedQuery {
    ePoint3 normal{0, 0, 0};
    void wallResponse(eMurokIA& q) override
    {
        ScriptedQuery::wallResponse(q);
        q.edgeCount = 1;
        eEdge& e = eMurokIA::_wallEdge[0];
        e.normal = normal;
        e.projX = q.position.x + normal.x * 30.0f;
        e.projY = q.position.y + normal.y * 30.0f;
    }
};

template <class Mode>
struct BoardRig : hangtest::ModeRig<Mode> {
    int board = -1;
    WallQuery walls;

    // properties may set the mode's (gadget index mode) before the start.
    explicit BoardRig(const std::function<void(BoardRig&, int mode)>& properties = {}, bool withBoard = true)
    {
        if (withBoard)
            board = this->h.declare(this->h.ns, &eSnowboardOrientation::_TypeInfo, "board");
        // The published defaults fill what the test did not set, as for a
        // script read from the disc.
        this->startMode([&](int i) {
            if (properties)
                properties(*this, i);
            emox_parser::invokePropertyCompleter(this->h.ns);
        });
        this->m()->query.script = &walls;
    }
    eSnowboardOrientation* o() { return this->h.template gadget<eSnowboardOrientation>(board); }
    ePoint3& velocity() { return this->hist()->velocity; }
    // A square of track 400 wide at height z under the hero's scene.
    eTriMesh* track(float z, int type, float half = 200.0f)
    {
        auto* t = new eTransform("track", this->scene);
        t->local = t->setWorld(eSRP(eQuat(0, 0, 0, 1), probescene::P(0, 0, 0), 1.0f));
        t->setNoCollisionFlags(0);
        eTriMesh* mesh = probescene::floorAt(t, z, probescene::material(uint32_t(type)), half);
        probescene::boxAround(mesh);
        return mesh;
    }
};

} // namespace boardtest
