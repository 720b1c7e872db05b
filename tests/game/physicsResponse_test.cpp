// The common ground, wall and ceiling response of the hero's modes, from
// scripted query results: the sub-steps, hold, lock and acute edges, the
// slope and its timer (and the downhill trace against a wall, in a scene),
// low ceilings, the ground that becomes the geometry parent, the touched
// materials and the ceiling of the vertical check, and "moveOnTheWall".
#include "physicsRig.h"
#include "probeScene.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace physicstest;
using probescene::P;

// The move is cut into equal parts and each tested position is compared. The rows fit one sub-step
// per started 10 units of length, with at least one and at most five: 10.5 gives two steps of
// 5.25, while 55 would need six and is held at five steps of 11. A zero move still runs one step,
// which later tests use to get the response without moving.
TEST(PhysicsResponse, SubSteps)
{
    const struct {
        float length;
        int steps;
        float step;
    } rows[] = {{0, 1, 0}, {55, 5, 11}, {100, 5, 20}, {30, 3, 10}, {10.5f, 2, 5.25f}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.length);
        PhysicsRig r;
        r.startScripted();
        r.h.actor->local.position = P(1, 2, 3);
        r.respond(P(0, row.length, 0));
        // Fatal on a mismatch, because the loop below indexes the recorded positions by the
        // expected count.
        ASSERT_EQ(int(r.script.positions.size()), row.steps);
        // The script pushes nothing here, so the tested positions simply add up from the start.
        // For length 55 the y values are 13, 24, 35, 46 and 57.
        for (int i = 0; i < row.steps; ++i)
            expectNear(r.script.positions[i], P(1, 2 + row.step * float(i + 1), 3));
        expectNear(r.physics()->targetSRP.position, P(1, 2 + row.length, 3));
    }
}

// A move of 30 makes three steps of 10, and the x of each tested position tells whether the
// previous step was kept, taken back or pushed. The plain wall of -4 gives 10, then 10 - 4 + 10 =
// 16, then 12 + 10 = 22, and ends at 22 - 4 = 18. A step that is taken back ends where it began,
// so the next one tests 10 again.
TEST(PhysicsResponse, HoldLockAndAcuteEdges)
{
    const struct {
        const char* what;
        bool hold, acute, locked;
        ePoint3 wall;
        int queryGround;
        // Expected: the x of each tested position and the end, the ground
        // type given to the history and its acute-edge flag (set before;
        // a locked step leaves it).
        std::vector<float> tested;
        float endX;
        int ground;
        bool acuteFlag;
    } rows[] = {
        {"locked: every step taken back", false, true, true, P(0, 0, 0), kIce, {10, 10, 10}, 0, kNormal, true},
        {"locked on hurting ground", false, true, true, P(0, 0, 0), kHurtGround, {10, 10, 10}, 0, kHurtGround, true},
        {"held: no step, no response", true, false, false, P(-3, 0, 0), kIce, {0, 0, 0}, 0, kNormal, false},
        {"held on hurting ground", true, false, false, P(0, 0, 0), kHurtGround, {0, 0, 0}, 0, kHurtGround, false},
        {"acute edges against the move", false, true, false, P(-1, 0, 0), kIce, {10, 10, 10}, 0, kNormal, true},
        {"acute edges across the move", false, true, false, P(0, 2, 0), kIce, {10, 10, 10}, 0, kNormal, true},
        {"acute edges along the move push on", false, true, false, P(2, 0, 0), kIce, {10, 22, 34}, 36, kIce, false},
        {"a plain wall pushes", false, false, false, P(-4, 0, 0), kIce, {10, 16, 22}, 18, kIce, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        PhysicsRig r;
        r.startScripted();
        eHistory* h = r.hist();
        h->hold = row.hold;
        // Set beforehand so that the rows expecting false prove the response clears the flag.
        h->acuteEdge = true;
        // A position the hero never reaches; the locked rows check below that it was overwritten.
        h->lastGroundPos = P(99, 99, 99);
        r.script.acute = row.acute;
        r.script.locked = row.locked;
        r.script.wall = row.wall;
        r.script.groundType = row.queryGround;
        r.respond(P(30, 0, 0));
        // The sizes must agree before the loop reads both lists with one index.
        ASSERT_EQ(r.script.positions.size(), row.tested.size());
        for (size_t i = 0; i < row.tested.size(); ++i)
            EXPECT_EQ(r.script.positions[i], P(row.tested[i], 0, 0)) << i;
        EXPECT_EQ(r.physics()->targetSRP.position, P(row.endX, 0, 0));
        // In the rows where the step is held or taken back, the query's ice is not stored: the
        // history reads normal ground, except that hurting ground still comes through. Ice is
        // stored only where the hero really moves.
        EXPECT_EQ(h->groundType, row.ground);
        EXPECT_EQ(h->acuteEdge, row.acuteFlag);
        EXPECT_FALSE(h->hold) << "cleared by the first step that is not locked";
        // Held or pushed back, the hero has no ground to stand on.
        EXPECT_EQ(h->getGeoParent(), nullptr);
        // A locked step records the place it was taken back to, the origin, and not the tested x
        // of 10.
        if (row.locked) {
            EXPECT_EQ(h->lastGroundPos, P(0, 0, 0));
        }
    }
}

// A length of 20 gives two steps, so one can be locked and the other free. Both are tested at the
// origin: the hold suppresses the movement of the whole response, although its flag is down by the
// end.
TEST(PhysicsResponse, LockedStepsKeepTheHoldForLater)
{
    // The first step is locked, the second is not: the hold ends there.
    PhysicsRig r;
    r.startScripted();
    r.hist()->hold = true;
    // The comparison is evaluated first, so both flags are true for step 0 and false afterwards.
    r.script.perStep = [](ScriptedQuery& q, int i) { q.locked = q.acute = i == 0; };
    r.respond(P(20, 0, 0));
    EXPECT_EQ(r.script.positions, (std::vector<ePoint3>{P(0, 0, 0), P(0, 0, 0)}));
    EXPECT_FALSE(r.hist()->hold);
}

// The slide timer has three ranges here: above maxSlopeTime no slide has begun, between zero and
// maxSlopeTime the hero is sliding, and below zero the slope no longer carries it. With a maximum
// of 30, walking into the slope at 60 sets the timer to 30, while 15 and -3 stay as they are. The
// response therefore starts the slide but does not count it down.
TEST(PhysicsResponse, Slope)
{
    // The slope rises towards +x: its normal leans to -x.
    const ePoint3 uphill = P(-0.6f, 0, 0.8f), downhill = P(0.6f, 0, 0.8f);
    const float max = 30.0f;
    const struct {
        const char* what;
        ePoint3 normal;
        float move;
        float slopeTime; // in units of maxSlopeTime
        ePoint3 wall;
        ePoint3 end;
        int ground;
        bool against;
        float slopeTimeAfter;
    } rows[] = {
        {"down the slope", downhill, 20, 2, P(0, 0, 0), P(20, 0, -4), kSlope, false, 2},
        {"a step too small to count", uphill, 0.05f, 2, P(0, 0, 0), P(0.05f, 0, 0), kNone, true, 2},
        {"into it: the slide starts", uphill, 20, 2, P(0, 0, 0), P(20, 0, -4), kSlope, true, 1},
        {"into it while sliding", uphill, 20, 0.5f, P(0, 0, 0), P(20, 0, -4), kSlope, true, 0.5f},
        {"into it once the slide time ran out", uphill, 20, -0.1f, P(0, 0, 0), P(20, 0, 0), kNone, true, -0.1f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        PhysicsRig r;
        r.startScripted();
        eHistory* h = r.hist();
        h->maxSlopeTime = max;
        h->slopeTime = row.slopeTime * max;
        // Stays untouched in the rows that end without ground, which the last check relies on.
        h->lastGroundPos = P(99, 99, 99);
        r.script.groundType = kSlope;
        r.script.groundNormal = row.normal;
        // Added once per step, so a move of 20, being two steps, ends at z = -4. Rows that end at
        // z = 0 show that the ground response was left out.
        r.script.ground = P(0, 0, -2);
        r.script.wall = row.wall;
        r.respond(P(row.move, 0, 0));
        expectNear(r.physics()->targetSRP.position, row.end);
        EXPECT_EQ(h->groundType, row.ground);
        EXPECT_EQ(h->slopeAgainst, row.against);
        EXPECT_FLOAT_EQ(h->slopeTime, row.slopeTimeAfter * max);
        // A slope never becomes the geometry parent in these rows, even when it is stored as the
        // ground type.
        EXPECT_EQ(h->getGeoParent(), nullptr);
        if (row.ground == kNone)
            EXPECT_EQ(h->lastGroundPos, P(99, 99, 99));
        else
            expectNear(h->lastGroundPos, row.end);
    }
}

// Twice maxSlopeTime is the resting value of the timer. Restoring it lets the next contact with a
// slope start a full slide, instead of continuing with the 3 left over here.
TEST(PhysicsResponse, LeavingTheSlopeEndsTheSlide)
{
    PhysicsRig r;
    r.startScripted();
    eHistory* h = r.hist();
    h->slopeTime = 3.0f;
    r.script.ground = P(0, 0, 1.5f);
    r.respond(P(5, 0, 0));
    EXPECT_EQ(h->slopeTime, 2.0f * h->maxSlopeTime);
    EXPECT_EQ(r.physics()->targetSRP.position, P(5, 0, 1.5f));
}

namespace {

// A hero on a slope against a wall: a step of floor at z = -5 ahead of it
// down the slope (type ice), which the downhill trace may find.
struct SlopeStep : PhysicsRig {
    // Kept so that a test can name this mesh as the ground the hero stands on.
    eTriMesh* floor;
    SlopeStep()
    {
        floor = probescene::floorAt(scene, -5, probescene::material(kIce), 50);
        probescene::boxAround(floor);
        // Has to run before the position is set, since it moves the hero down to z = -5.
        start();
        // The restart put it onto the floor.
        h.actor->local.position = P(0, 0, 0);
        scripted();
        script.groundType = kSlope;
        // Rising towards +x; down the slope is (-0.8, 0, -0.6).
        script.groundNormal = P(-0.6f, 0, 0.8f);
    }
};

} // namespace

// Three outcomes of pushing into a slope with a wall in the way. If the trace finds a usable
// floor, the hero is put there and takes its ground type; otherwise the wall's push is added to
// the tested x of 5, giving 5.5 or 4.5, and the ground stays a slope.
TEST(PhysicsResponse, SlopeAgainstAWallTracesDownhill)
{
    // The trace runs from (5, 0, 0.2) to (-11, 0, -11.8) and crosses the
    // floor at x = 5 - 0.8 s, z = 0.2 - 0.6 s = -5.
    const float s = 5.2f / 0.6f;
    // With s about 8.67, well inside the trace's length of 20, x comes to about -1.93. That is on
    // the -x side of the hero, so a push of -0.5 points towards it and a push of 0.5 away from it.
    const ePoint3 crossing = P(5 - 0.8f * s, 0, -5);
    const struct {
        const char* what;
        ePoint3 wall;
        bool floorIsGround;
        ePoint3 end;
        int ground;
    } rows[] = {
        {"the wall pushes towards the step: the hero goes onto it", P(-0.5f, 0, 0), false, crossing, kIce},
        {"the step lies against the wall's push: the ground response", P(0.5f, 0, 0), false, P(5.5f, 0, 0), kSlope},
        {"the flat faces of the ground stood on do not count", P(-0.5f, 0, 0), true, P(4.5f, 0, 0), kSlope},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        SlopeStep r;
        // Half the maximum means a slide is already running, so the last check can tell a slide
        // that goes on from one that was ended.
        r.hist()->slopeTime = 0.5f * r.hist()->maxSlopeTime;
        r.script.wall = row.wall;
        // Naming the floor as the owner of the scripted ground makes the trace pass over it,
        // although its geometry is the same as in the first row.
        r.script.groundOwner = row.floorIsGround ? r.floor : nullptr;
        r.respond(P(5, 0, 0));
        expectNear(r.physics()->targetSRP.position, row.end, 1e-3f);
        EXPECT_EQ(r.hist()->groundType, row.ground);
        // Reaching the step ends the slide.
        EXPECT_EQ(r.hist()->slopeTime, (row.ground == kIce ? 2.0f : 0.5f) * r.hist()->maxSlopeTime);
    }
}

// A ceiling that is too low takes the step back and cancels the rest of the move, but the
// remaining sub-steps still run. The ceiling types for water, hurting and destroyable surfaces do
// not stop the hero even at the height that stops it under a normal one.
TEST(PhysicsResponse, LowCeilingStopsTheMove)
{
    const struct {
        const char* what;
        int ceil;
        float above;
        bool stops;
    } rows[] = {
        {"lower than the hero", kNormal, 100, true},
        {"just high enough", kNormal, 115, false},
        {"water", kKillWater, 100, false},
        {"hurting", kHurtObject, 100, false},
        {"destroyable", kDestroyable, 100, false},
        {"none", kNone, 10, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        PhysicsRig r;
        r.startScripted();
        // Only over the first step.
        r.script.perStep = [&row](ScriptedQuery& q, int i) { q.ceilType = i == 0 ? row.ceil : kNone; };
        r.script.ceilAbove = row.above;
        // The wall still applies after the stop.
        r.script.wall = P(0, 1, 0);
        // In the stopped row the first step returns to the origin without its wall push. The two
        // later steps add 1 each, hence y = 2 at the end, against y = 3 where all three pushes
        // count.
        r.respond(P(30, 0, 0));
        const std::vector<ePoint3> tested = row.stops
                                                ? std::vector<ePoint3>{P(10, 0, 0), P(0, 0, 0), P(0, 1, 0)}
                                                : std::vector<ePoint3>{P(10, 0, 0), P(20, 1, 0), P(30, 2, 0)};
        EXPECT_EQ(r.script.positions, tested);
        EXPECT_EQ(r.physics()->targetSRP.position, row.stops ? P(0, 2, 0) : P(30, 3, 0));
    }
}

// The parent is the mesh that owns the ground, and the parent actor is the platform above that
// mesh. The owner is given in every row, so a null parent comes from the ground type alone.
TEST(PhysicsResponse, GroundBecomesTheGeometryParent)
{
    const struct {
        const char* what;
        int ground;
        bool parent;
    } rows[] = {{"normal", kNormal, true}, {"hurting", kHurtGround, true}, {"a slope", kSlope, false},
                {"none", kNone, false}, {"destroyable, stored as normal", kDestroyable, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        PhysicsRig r;
        herotest::ScriptedHero platform("platform");
        r.scene->attachChild(platform.actor, -1);
        eTriMesh* floor = probescene::floorAt(platform.actor, 0, probescene::material(kIce));
        r.startScripted();
        r.script.groundType = row.ground;
        r.script.groundOwner = floor;
        r.respond(P(5, 0, 0));
        eHistory* h = r.hist();
        EXPECT_EQ(h->getGeoParent(), row.parent ? floor : nullptr);
        EXPECT_EQ(h->getParentActor(), row.parent ? static_cast<Actor*>(platform.actor) : nullptr);
        if (row.parent) {
            // The surface type is read from the mesh's own material, so it is ice whatever type
            // the query reported.
            ASSERT_NE(h->getGroundProp(), nullptr);
            EXPECT_EQ(h->getGroundProp()->surfaceType, uint32_t(kIce));
        }
        EXPECT_EQ(h->groundType, row.ground == kDestroyable ? kNormal : row.ground);
    }
}

// Of the harmful materials only the gravest sets a flag, whatever the order of touching: killing
// before lava, lava before plain hurting. Water is judged separately and can be combined with a
// harm flag.
TEST(PhysicsResponse, TouchedMaterialsRaiseEnvironmentFlags)
{
    const struct {
        std::vector<int> touched;
        unsigned flags;
    } rows[] = {
        {{kNormal}, 0},
        {{kHurtLava, kKillObject, kHurtObject}, eHistory::ENV_KILL_OBJECT},
        {{kHurtObject, kHurtLava}, eHistory::ENV_HURT_LAVA},
        {{kHurtObject}, eHistory::ENV_HURT_OBJECT},
        {{kHurtGround}, eHistory::ENV_HURT_OBJECT},
        {{kKillWater}, eHistory::ENV_IN_WATER},
        {{kGiraffeWater, kHurtGround}, eHistory::ENV_IN_WATER | eHistory::ENV_HURT_OBJECT},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.flags);
        PhysicsRig r;
        auto* waterTop = new eTransform("waterTop", r.h.actor);
        // Bit 0 is cleared first so that the check at the end sees the response set it on touching
        // water.
        waterTop->flags &= ~0x1u;
        r.h.setProp(r.history, "waterPointName", "waterTop");
        r.startScripted();
        // The water point is given in world space and stored relative to the actor, so at scale 2
        // the point (2, 4, 60) becomes (1, 2, 30).
        r.h.actor->world.scale = 2.0f;
        eNode_placementChanged();
        std::vector<eRef<eMaterial>> held;
        for (int type : row.touched) {
            held.push_back(probescene::material(uint32_t(type)));
            r.script.touched.push_back(held.back());
        }
        r.script.waterPoint = P(2, 4, 60);
        // Cleared after the start, so the comparison covers only what this response raises.
        r.hist()->flags = 0;
        r.respond(P(0, 0, 0));
        EXPECT_EQ(r.hist()->flags, row.flags);
        const bool water = row.flags & eHistory::ENV_IN_WATER;
        EXPECT_EQ(waterTop->local.position, water ? P(1, 2, 30) : P(0, 0, 0));
        EXPECT_EQ((waterTop->flags & 0x1) != 0, water);
    }
}

// The camera pivot normally rests on the floor at z = -20. Under giraffe water it is lifted to the
// surface at 150, with or without a floor, and its ceiling becomes 150 + 10,000 = 10,150. Killing
// water raises its flag but leaves the pivot on the floor.
TEST(PhysicsResponse, WaterCeilingOfTheVerticalCheck)
{
    // The hero at (3, 4, 0); the vertical check sees a ceiling at 150 and,
    // unless left out, a floor at -20.
    const struct {
        const char* what;
        int ceiling;
        bool floor;
        unsigned flags;
        ePoint3 pivot;
        // Placing the pivot on the giraffe water's surface puts the pivot's
        // ceiling 10,000 above it again.
        ePoint3 pivotCeiling;
    } rows[] = {
        {"killing water", kKillWater, true, eHistory::ENV_UNDER_KILL_WATER, P(3, 4, -20), P(3, 4, 150)},
        {"giraffe water", kGiraffeWater, true, eHistory::ENV_UNDER_GIRAFFE_WATER, P(3, 4, 150), P(3, 4, 10150)},
        {"giraffe water without ground", kGiraffeWater, false, eHistory::ENV_UNDER_GIRAFFE_WATER, P(3, 4, 150),
         P(3, 4, 10150)},
        {"no water", kIce, true, 0, P(3, 4, -20), P(3, 4, 150)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        PhysicsRig r;
        probescene::boxAround(probescene::floorAt(r.scene, 150, probescene::material(uint32_t(row.ceiling)), 50));
        if (row.floor)
            probescene::boxAround(probescene::floorAt(r.scene, -20, probescene::material(kNormal), 50));
        r.startScripted();
        r.h.actor->local.position = P(3, 4, 0);
        r.hist()->flags = 0;
        r.respond(P(0, 0, 0));
        EXPECT_EQ(r.hist()->flags, row.flags);
        expectNear(r.hist()->getCameraPivotPoint(), row.pivot);
        expectNear(r.hist()->pivotCeiling, row.pivotCeiling);
    }
}

// The wall must push largely against the move along +x: a push of (-0.8, 0.6) counts and (-0.6,
// 0.8) does not. A sideways push or none at all gives false.
TEST(PhysicsResponse, MoveOnTheWall)
{
    const struct {
        ePoint3 wall;
        bool onTheWall;
    } rows[] = {
        {P(-1, 0, 0), true},   {P(-0.8f, 0.6f, 0), true}, {P(-0.6f, 0.8f, 0), false},
        {P(0, 1, 0), false},   {P(0, 0, 0), false},       {P(-7, 0.1f, 0), true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::PrintToString(row.wall));
        PhysicsRig r;
        r.startScripted();
        // Starts as the opposite of the expected value, so the response has to write the flag in
        // both directions.
        r.physics()->moveOnTheWall = !row.onTheWall;
        r.script.wall = row.wall;
        r.respond(P(8, 0, 0));
        EXPECT_EQ(r.physics()->moveOnTheWall, row.onTheWall);
        EXPECT_EQ(r.physics()->getStatus("moveOnTheWall", nullptr), int(row.onTheWall));
    }
}
