// The airborne mode's collision response and detectors: sub-step counts,
// the flags of touched materials, water and solid ceilings, acute corners
// and locks inside the sub-steps, the velocity's wall part, opposing ground,
// the ear-walk gap, the probe's pre-clamps and the effect played at the
// ground, a step of no time, root motion against a slide-only slope, the
// ledge search after the response, the bottomless-drop check with and
// without the extra box, and the climb-wall check.
#include "game/hero/edge.h"
#include "game/hero/extraAlbox.h"
#include "game/hero/jumping.h"

#include "collision/ALBox.h"
#include "script/collision.h"
#include "effectForTests.h"
#include "gadgets/eAddFX.h"
#include "hangRig.h"
#include "probeScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace physicstest;
using probescene::P;

namespace {

const eQuat kIdentity(0, 0, 0, 1);

// The hero of the airborne mode (with its gravity) at the origin of an
// empty scene, its query answering from the script; a test may declare
// gadgets before it starts.
struct Air : hangtest::ModeRig<eJumpPhysics> {
    Air() : ModeRig(true) {}
    // Geometry and extra gadgets have to be in place before this call, since it starts the mode.
    // Placing the hero and setting history fields come after it, so that the start does not undo
    // them.
    void go(const std::function<void(int mode)>& properties = {})
    {
        startMode(properties);
        scriptedMode();
        // The tests call respond() directly and not a whole frame update, so the step is given by
        // hand. It matters: the way out of an acute corner is scaled by it, and a step of zero
        // skips the move.
        m()->frameStep = 1.0f;
    }
    eGravity* grav() { return h.gadget<eGravity>(gravity); }
};

// A ledge ahead of a hero facing -y: an edge list at height 40, y = yAt.
eGeoEdge* ledgeAt(eScene* scene, float yAt)
{
    auto* ledge = new eTransform("ledge", scene);
    ledge->setNoCollisionFlags(0);
    eGeoEdge* edge = probescene::edges(ledge, {P(-50, yAt, 40), P(50, yAt, 40)});
    // The box takes its two corners from the two ends of the edge list, so it has no thickness in
    // y or z.
    new eALBox(edge, eBox3(P(-50, yAt, 40), P(50, yAt, 40)));
    return edge;
}

// Sets the detector to fit ledgeAt(): Z is the ledge's height of 40, and Y is the 30 that both
// ledge tests leave between the end of the move and the ledge, from -35 to -65 in the lock test
// and from 0 to -30 in the hang test. Call it after go(), on the started mode.
void reachLedges(eJumpPhysics* m)
{
    m->edgeDetectorR = 15;
    m->edgeDetectorY = 30;
    m->edgeDetectorZ = 40;
}

} // namespace

// The count depends on the direction as well as the length. Sideways, 35 gives 4 sub-steps while
// 50 and 80 both give 5; a rise of 61 and one of 100 both give 3; a fall does not raise the count,
// so 500 down is a single step and 900 down with 12 sideways is 2.
TEST(JumpResponse, SubStepsOfTheMove)
{
    const struct {
        ePoint3 move;
        int steps;
    } rows[] = {
        {P(35, 0, 0), 4},   {P(0, 0, 100), 3}, {P(80, 0, 0), 5},  {P(0, 0, -500), 1}, {P(0, 0, -5), 1},
        {P(30, 40, 0), 5},  {P(0, 0, 61), 3},  {P(25, 0, 40), 3}, {P(0, 0, 0), 1},    {P(12, 0, -900), 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::PrintToString(row.move));
        EXPECT_EQ(eJumpPhysics::airSubStepCount(row.move), row.steps);
        Air r;
        r.go();
        r.script.groundType = kNone;
        r.respond(row.move);
        ASSERT_EQ(int(r.script.positions.size()), row.steps);
        // With nothing scripted to push, the sub-steps are equal parts of the move, each tested at
        // its end: 35 in 4 parts is tested at 8.75, 17.5, 26.25 and 35.
        for (int i = 0; i < row.steps; ++i)
            expectNear(r.script.positions[i], row.move * (float(i + 1) / float(row.steps)), 1e-3f);
        expectNear(r.m()->targetSRP.position, row.move, 1e-3f);
    }
}

// Among the hurting materials one flag wins by rank, not by order of touch: kKillObject beats
// kHurtLava both when it is touched second (second row) and when it is touched first (last row),
// and kHurtLava beats kHurtObject. The water flag is apart from that ranking and is raised beside
// the winner.
TEST(JumpResponse, TouchedMaterialsRaiseOneHurtFlag)
{
    const struct {
        std::vector<int> touched;
        unsigned flags;
    } rows[] = {
        {{kNormal}, 0},
        {{kHurtLava, kKillObject}, eHistory::ENV_KILL_OBJECT},
        {{kHurtObject, kHurtLava}, eHistory::ENV_HURT_LAVA},
        {{kHurtGround}, eHistory::ENV_HURT_OBJECT},
        {{kKillWater}, eHistory::ENV_IN_WATER},
        {{kGiraffeWater, kKillObject, kHurtLava}, eHistory::ENV_IN_WATER | eHistory::ENV_KILL_OBJECT},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.flags);
        Air r;
        r.go();
        // Keeps a reference to each material until the end of the row, past the response that
        // reads the touched list.
        std::vector<eRef<eMaterial>> held;
        for (int type : row.touched) {
            held.push_back(probescene::material(uint32_t(type)));
            r.script.touched.push_back(held.back());
        }
        // The whole flag word is compared below, so it has to start from zero.
        r.hist()->flags = 0;
        r.respond(P(35, 0, 0));
        EXPECT_EQ(r.hist()->flags, row.flags);
    }
}

TEST(JumpResponse, AWaterCeilingNeitherPushesNorWedges)
{
    // Four sub-steps of 8.75 sideways; the ceiling pushes 7 down in each.
    const struct {
        // The end shows which rule applied. Wedged between a solid ceiling and ground, the hero
        // loses the whole move and stays at 0. Without ground the four pushes add up, 4 * -7 =
        // -28, and the 35 sideways is kept. Under either kind of water the same scripted push
        // leaves no trace in the height.
        const char* what;
        int ceiling, ground;
        ePoint3 end;
    } rows[] = {
        {"a solid ceiling over ground wedges", kNormal, kNormal, P(0, 0, 0)},
        {"a solid ceiling without ground pushes", kNormal, kNone, P(35, 0, -28)},
        {"a giraffe-water ceiling over ground", kGiraffeWater, kNormal, P(35, 0, 0)},
        {"a killing-water ceiling without ground", kKillWater, kNone, P(35, 0, 0)},
        {"no ceiling", kNone, kNormal, P(35, 0, 0)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Air r;
        r.go();
        r.script.ceilType = row.ceiling;
        // The default hull is 115 high, so a ceiling at 100 reaches 15 into it.
        r.script.ceilAbove = 100;
        if (row.ceiling != kNone)
            r.script.ceil = P(0, 0, -7);
        r.script.groundType = row.ground;
        r.respond(P(35, 0, 0));
        expectNear(r.m()->targetSRP.position, row.end, 1e-3f);
    }
}

TEST(JumpResponse, ALockEndsTheSubStepsAndSkipsTheLedgeSearch)
{
    const struct {
        const char* what;
        // While acute is set, wall is the corner's way out. A zero one leaves the hero nowhere to
        // go and is handled as a lock, even with locked unset: one sub-step, then hold.
        bool acute, locked;
        ePoint3 wall;
        int steps;
        bool ledge, hold;
    } rows[] = {
        {"free: the ledge ahead is found", false, false, P(0, 0, 0), 4, true, false},
        {"locked in the first sub-step", true, true, P(0, 0, 0), 1, false, true},
        {"acute with no way out is a lock too", true, false, P(0, 0, 0), 1, false, true},
        {"acute with a way out: every sub-step, no search", true, false, P(1, 0, 0), 4, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Air r;
        eGeoEdge* edge = ledgeAt(r.scene, -65);
        r.go();
        reachLedges(r.m());
        r.script.acute = row.acute;
        r.script.locked = row.locked;
        r.script.wall = row.wall;
        r.respond(P(0, -35, 0));
        EXPECT_EQ(int(r.script.positions.size()), row.steps);
        EXPECT_EQ(r.hist()->edge.node.get(), row.ledge ? edge : nullptr);
        EXPECT_EQ(r.hist()->hold, row.hold);
        // The fall is frozen by the acute corner itself, with or without a way out, whereas hold
        // above is set just for the two locks.
        EXPECT_EQ(r.grav()->frozen, row.acute);
        EXPECT_EQ(r.hist()->acuteEdge, row.acute);
    }
}

TEST(JumpResponse, AnAcuteCornerTakesTheStepBackByConeSide)
{
    // One sub-step of (4, 0, ±20); the corner's way out (2, 0, 0) is taken
    // five times the frame step, 1 here.
    const struct {
        const char* what;
        bool lower, upper;
        float dz;
        bool verticalBack;
    } rows[] = {
        {"lower cone, falling", true, false, -20, true},
        {"lower cone, rising", true, false, 20, false},
        {"upper cone, rising", false, true, 20, true},
        {"upper cone, falling", false, true, -20, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Air r;
        r.go();
        r.script.groundType = kNone;
        r.script.acute = true;
        r.script.acuteLowerCone = row.lower;
        r.script.acuteUpperCone = row.upper;
        r.script.wall = P(2, 0, 0);
        // None of these components equals one of the way out (2, 0, 0), so a component left over
        // from the old velocity would show.
        r.hist()->velocity = P(7, 7, 7);
        r.respond(P(4, 0, row.dz));
        ASSERT_EQ(r.script.positions.size(), 1u);
        // The sideways 4 is taken back in each row and the way out added: 0 + 2 * 5 * 1 = 10. The
        // height of 20 is taken back only if the move runs into the cone's side, which is falling
        // for the lower cone and rising for the upper; otherwise dz stays in the result.
        expectNear(r.m()->targetSRP.position, P(10, 0, row.verticalBack ? 0 : row.dz));
        EXPECT_EQ(r.hist()->velocity, P(2, 0, 0)) << "the velocity becomes the way out";
        EXPECT_TRUE(r.hist()->acuteEdge);
        EXPECT_TRUE(r.grav()->frozen);

        // Out of the corner the flag drops and the fall resumes.
        r.script.acute = false;
        r.script.wall = P(0, 0, 0);
        // The same move again, now without a corner, so the changes below come from the corner's
        // absence alone.
        r.respond(P(4, 0, row.dz));
        EXPECT_FALSE(r.hist()->acuteEdge);
        EXPECT_FALSE(r.grav()->frozen);
    }
}

TEST(JumpResponse, TheWallTakesItsPartOfTheVelocity)
{
    // Sub-steps of 8.75: a push longer than 1.75 is a real one.
    const struct {
        // The limit of 1.75 is a fifth of the 8.75 sub-step, and a push of exactly that length
        // still leaves the velocity alone. A longer push removes the velocity's part along its
        // axis whichever way that part points: the push of -2 takes the opposing 10 in x, and the
        // push of +3 takes the 5 in y that runs along with it.
        ePoint3 wall;
        ePoint3 velocity;
    } rows[] = {
        {P(-2, 0, 0), P(0, 5, 3)},
        {P(-1.75f, 0, 0), P(10, 5, 3)},
        {P(0, 0, 0), P(10, 5, 3)},
        {P(0, 3, 0), P(10, 0, 3)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::PrintToString(row.wall));
        Air r;
        r.go();
        r.script.groundType = kNone;
        r.script.wall = row.wall;
        r.hist()->velocity = P(10, 5, 3);
        r.respond(P(35, 0, 0));
        expectNear(r.hist()->velocity, row.velocity);
    }
}

// Ground is dropped, and type 0 reported, when the ground's push and the wall's push point against
// each other. They need not be exact opposites: (0, 0.5, -3) is about 9.5 degrees off straight
// down and still counts. A wall at right angles to the ground's push, or a ground that pushes
// nothing, leaves kIce in place.
TEST(JumpResponse, GroundOpposingTheWallIsNotCounted)
{
    const struct {
        ePoint3 ground, wall;
        int type;
    } rows[] = {
        {P(0, 0, 5), P(0, 0, -3), 0},
        {P(0, 0, 5), P(0, 0.5f, -3), 0},
        {P(0, 0, 5), P(3, 0, 0), kIce},
        {P(0, 0, 0), P(0, 0, -3), kIce},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::PrintToString(row.wall));
        Air r;
        r.go();
        r.script.groundType = kIce;
        r.script.ground = row.ground;
        r.script.wall = row.wall;
        r.respond(P(0, 0, -5));
        EXPECT_EQ(r.hist()->groundType, row.type);
    }
}

TEST(JumpResponse, AnEarWalkCeilingCountsInReachOfTheEars)
{
    const float hull = 115; // the default hull's height
    // The gap between the hull's top and the ceiling has to lie from 15 to 25, both ends included;
    // outside that band the ceiling's type is reported as 0. A gap of -5 is a ceiling inside the
    // hull. The end values are whole numbers, exact as floats, so the rows for 15 and 25 do test
    // the ends themselves.
    const struct {
        float gap;
        int type;
    } rows[] = {{14.9f, 0}, {15, 3}, {20, 3}, {25, 3}, {25.1f, 0}, {-5, 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.gap);
        Air r;
        r.go();
        r.script.groundType = kNone;
        r.script.ceilType = 3;
        // The scripted height counts from the hero's position, not from the hull's top, so a gap
        // of 15 becomes 130 and one of 25 becomes 140.
        r.script.ceilAbove = hull + row.gap;
        r.respond(P(0, 0, 0));
        EXPECT_EQ(r.hist()->ceilType, row.type);
    }
}

TEST(JumpResponse, TheProbeClampsTheMoveToGroundAndCeiling)
{
    // Solid floors and ceilings; the vertical probe stands where the move
    // leads sideways.
    const struct {
        const char* what;
        float floor, ceiling;
        ePoint3 move;
        std::vector<ePoint3> steps;
    } rows[] = {
        {"a fall ends on the floor", -20, 150, P(0, 0, -50), {P(0, 0, -20)}},
        {"a fall short of it is kept", -20, 150, P(0, 0, -15), {P(0, 0, -15)}},
        {"a rise stops with the hull's top at the ceiling", -20, 150, P(0, 0, 60), {P(0, 0, 17.5f), P(0, 0, 35)}},
        {"a ceiling lower than the hero over the feet's ground wedges", 0, 100, P(35, 0, -5), {P(0, 0, 0)}},
        {"not over ground below the feet", -20, 100, P(0, 0, -5), {P(0, 0, -5)}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Air r;
        probescene::boxAround(probescene::floorAt(r.scene, row.floor, nullptr, 100));
        probescene::boxAround(probescene::floorAt(r.scene, row.ceiling, nullptr, 100));
        r.go();
        r.h.actor->local.position = P(0, 0, 0); // not on the floor
        // A scale other than 1 shows that the effect takes over the hero's scale.
        r.h.actor->world.scale = 2.0f;
        eRef<eAddFX> fx(new eAddFX);
        fx->fx = effectForTests();
        r.m()->fx = fx;
        r.m()->fxAtGround = true;
        r.script.groundType = kNone;
        r.respond(row.move);
        ASSERT_EQ(r.script.positions.size(), row.steps.size());
        for (size_t i = 0; i < row.steps.size(); ++i)
            expectNear(r.script.positions[i], row.steps[i], 1e-3f);
        EXPECT_EQ(r.m()->overGroundHeight, -row.floor);
        // The point on the floor uses the sideways part of the move as asked for, not as clamped:
        // in the wedged row the hero stays at 0 but the point is at x = 35.
        const ePoint3 below = P(row.move.x, row.move.y, row.floor);
        EXPECT_EQ(r.hist()->getCameraPivotPoint(), below);
        // The effect asked for at the ground plays there once.
        EXPECT_TRUE(fx->fx->flags & NODE_ENABLED);
        EXPECT_EQ(fx->fx->getWorldSRP().position, below);
        EXPECT_EQ(fx->fx->getWorldSRP().scale, 2.0f);
        // The request is cleared once the effect has been played, so a later response does not
        // play it again.
        EXPECT_FALSE(r.m()->fxAtGround);
    }
}

TEST(JumpResponse, AStepOfNoTimeSkipsTheMoveAndKeepsTheVelocity)
{
    const struct {
        const char* what;
        // Zero, a step as tiny as 1e-7 and NaN are all handled as no time at all.
        float step;
        bool acute;
        ePoint3 wall;
    } rows[] = {
        {"free", 0, false, P(0, 0, 0)},
        {"a wall", 0, false, P(-5, 0, 0)},
        {"an acute corner", 0, true, P(-5, 0, 0)},
        {"a step below the least", 1e-7f, true, P(-5, 0, 0)},
        {"no number", std::numeric_limits<float>::quiet_NaN(), true, P(-5, 0, 0)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Air r;
        r.go();
        r.script.groundType = kNone;
        r.script.acute = row.acute;
        r.script.wall = row.wall;
        r.m()->frameStep = row.step;
        r.hist()->velocity = P(10, 5, 3);
        // Off the origin, so that a position that was kept differs from one that was reset to
        // zero.
        r.h.actor->local.position = P(1, 2, 3);
        r.respond(P(35, 0, -12));
        const ePoint3 end = r.m()->targetSRP.position;
        // A plain wall still pushes the hero out, from 1 to 1 - 5 = -4, because that push does not
        // depend on time. An acute corner's way out is scaled by the step and so moves nothing.
        // The comparison is exact: a step of 1e-7 taken at face value would already shift x.
        EXPECT_EQ(end.x, 1 + (row.wall.x == 0 ? 0 : row.wall.x) * (row.acute ? 0 : 1));
        EXPECT_EQ(end.y, 2);
        EXPECT_EQ(end.z, 3);
        EXPECT_EQ(r.hist()->velocity, P(10, 5, 3));
    }
}

TEST(JumpResponse, TheLedgeSearchNeedsNoFloorBeyondAndRoomToHang)
{
    // The ledge 30 ahead of the hero's detector; the ledge mode hangs the
    // hero 20 before it.
    const struct {
        const char* what;
        bool floorBeyond, blockAtHang;
        // These are two separate results. found is the edge stored in the history, which needs the
        // floor check to be clear; flag is ENV_EDGE, which needs room for the hanging hull as
        // well. With something at the hanging place the edge is therefore stored but the flag
        // stays off.
        bool found, flag;
    } rows[] = {
        {"free", false, false, true, true},
        {"something across the floor check", true, false, false, false},
        {"something where the hero would hang", false, true, true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Air r;
        eGeoEdge* edge = ledgeAt(r.scene, -30);
        if (row.floorBeyond) {
            // Across the floor check: 30 from the edge, towards the hero.
            auto* top = probescene::transform(r.scene, eSRP(kIdentity, P(0, 0, 30), 1));
            probescene::boxAround(probescene::floorAt(top, 0, nullptr, 5));
        }
        if (row.blockAtHang) {
            // In the middle of the hull hanging at (0, -10, 40).
            auto* post = probescene::transform(r.scene, eSRP(kIdentity, P(0, -10, 120), 1));
            probescene::boxAround(probescene::floorAt(post, 0, nullptr, 3));
        }
        const int hang = r.h.declare(r.h.ns, &eEdgePhysics::_TypeInfo, "hang");
        // The distance d decides where the hull is tried: the ledge at y = -30 and 20 back towards
        // the hero give the y = -10 at which the post above stands. At height 120 the post is
        // between the hanging hull's ends, 40 and 40 + 115 = 155.
        r.go([&](int) { r.h.setProp(hang, "d", 20.0f); });
        reachLedges(r.m());
        ScriptedQuery way;
        r.h.gadget<eEdgePhysics>(hang)->query.script = &way;
        r.hist()->flags = 0;
        r.respond(P(0, 0, 0));
        EXPECT_EQ(r.hist()->edge.node.get(), row.found ? edge : nullptr);
        EXPECT_EQ(r.hist()->flags & eHistory::ENV_EDGE, row.flag ? unsigned(eHistory::ENV_EDGE) : 0u);
        // The return value goes with the stored edge, not with ENV_EDGE, so it is true even where
        // the hero has no room to hang.
        EXPECT_EQ(r.m()->detectEdge(), row.found);
    }
}

TEST(JumpResponse, ABottomlessDropNeedsTheExtraBox)
{
    // A fall over nothing, frame after frame; the drop is reported once the
    // fall over it has lasted maxPrecipiceFallingTime (35) of the scene's
    // steps.
    const struct {
        const char* what;
        bool extraBox, endBox, body;
        ePoint3 floorAt;
        // active is the state after the last frame, flag whether ENV_PRECIPICE came up in some
        // frame. The last row has the one without the other: the ground aside holds the drop off
        // until the search narrows, and the frames left after that are too few for the fall time
        // to reach its limit.
        bool active, flag;
    } rows[] = {
        {"no extra box", false, false, false, P(0, 0, 0), false, false},
        {"an extra box over nothing", true, false, false, P(0, 0, 0), true, true},
        {"the hero's own collidable body is no ground", true, false, true, P(0, 0, 0), true, true},
        {"an extra box whose actor has gone", true, true, false, P(0, 0, 0), false, false},
        {"ground 15,000 below", true, false, false, P(0, 0, -15000), false, false},
        {"ground 300 aside counts until the search narrows", true, false, false, P(300, 0, -3000), true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Air r;
        r.scene->setAsCurrent();
        // The fall time grows by the scene's step, not by the mode's frameStep, so with 1 here the
        // 36 frames below just pass the limit of 35.
        r.scene->lastStep = 1.0f;
        // A height of 0 in the row stands for no ground at all.
        if (row.floorAt.z != 0) {
            auto* ground = probescene::transform(r.scene, eSRP(kIdentity, row.floorAt, 1));
            probescene::boxAround(probescene::floorAt(ground, 0, nullptr, 10));
        }
        if (row.body) {
            // A collision cylinder around the hero, as enemies hit it.
            r.h.declare(r.h.ns, &eActorCollision::_TypeInfo, "collision");
            const int body = r.h.declare(r.h.ns, &eCollisionCylinder::_TypeInfo, "body");
            r.h.setProp(body, "r", 40.0f);
            r.h.setProp(body, "h", 120.0f);
        }
        // Stays -1 without the box. The one row with endBox also has extraBox, so the index is
        // valid wherever it is used.
        int extra = -1;
        if (row.extraBox)
            extra = r.h.declare(r.h.ns, &eExtraAlbox::_TypeInfo, "extra");
        r.go();
        if (row.extraBox)
            r.m()->extraAlbox = r.h.gadget<eExtraAlbox>(extra);
        // The box is ended after the mode was given it, so the check meets a box that is still set
        // but no longer has an actor, and must treat it like none.
        if (row.endBox)
            r.h.gadget<eExtraAlbox>(extra)->end(r.h.actor, nullptr);
        r.script.groundType = kNone;
        r.h.actor->local.position = P(0, 0, 0);
        unsigned flags = 0;
        for (int frame = 0; frame < 36; ++frame) {
            // Cleared in each frame and gathered in flags, so that a flag raised in a single frame
            // is not lost.
            r.hist()->flags = 0;
            r.respond(P(0, 0, -1));
            flags |= r.hist()->flags;
        }
        EXPECT_EQ(r.m()->precipiceCheckTime, 36.0f) << "the check runs all the same";
        EXPECT_EQ(r.m()->precipiceActive, row.active);
        EXPECT_EQ((flags & eHistory::ENV_PRECIPICE) != 0, row.flag);
        if (row.flag) {
            // Equal to the time the check has run, so the drop was counted from the first frame
            // on.
            EXPECT_EQ(r.m()->precipiceFallTime, 36.0f);
        }
    }
}

TEST(JumpResponse, RootMotionDoesNotClimbASlideOnlySlope)
{
    // The slope's normal leans towards +x: a move towards -x goes into it.
    // A sub-step into it takes the hero back to where the frame began and
    // holds the fall; the sub-steps after it stand there.
    const struct {
        const char* what;
        bool xyDummy;
        ePoint3 move;
        ePoint3 end;
        bool frozen;
        ePoint3 lastTested;
    } rows[] = {
        {"root motion into the slope", true, P(-8, 0, 0), P(0, 0, 0), true, P(-8, 0, 0)},
        {"root motion into it in four sub-steps", true, P(-35, 0, 0), P(0, 0, 0), true, P(0, 0, 0)},
        {"root motion down the slope", true, P(8, 0, 0), P(8, 0, 0), false, P(8, 0, 0)},
        {"stick motion into it", false, P(-8, 0, 0), P(-8, 0, 0), false, P(-8, 0, 0)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Air r;
        r.go([&](int mode) { r.h.setProp(mode, "useXYDummy", row.xyDummy); });
        r.script.groundType = kSlope;
        // The sign of the move along this normal decides: (-8, 0, 0) gives -6.4 and goes into the
        // slope, (8, 0, 0) gives 6.4 and leaves it.
        r.script.groundNormal = P(0.8f, 0, 0.6f);
        r.respond(row.move);
        expectNear(r.m()->targetSRP.position, row.end, 1e-3f);
        // Later sub-steps of no move may let the fall go again.
        if (r.script.positions.size() == 1) {
            EXPECT_EQ(r.grav()->frozen, row.frozen);
        }
        // A position is recorded before its step is taken back, so the single step of -8 is tested
        // at -8 though the hero ends at 0. In four sub-steps the first is tested at -8.75 and
        // taken back, and the last one is tested at 0.
        expectNear(r.script.positions.back(), row.lastTested, 1e-3f);
    }
}

TEST(JumpResponse, TheClimbWallCheckFindsOnlyClimbableWallsWhileFalling)
{
    // A wall 40 ahead of the hero (it faces -y), across the check's segment
    // 50 up.
    const struct {
        const char* what;
        uint32_t type;
        // The third row has the same climbable wall as the first, so gravity at 0 is what turns
        // the check off there: the hero is not falling.
        float gravity;
        bool found;
    } rows[] = {
        {"climbable", 2, 1, true},
        {"not climbable", 0, 1, false},
        {"climbable, gravity at rest", 2, 0, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Air r;
        eRef<eMaterial> mat(probescene::material(row.type));
        probescene::boxAround(probescene::wallAt(r.scene, -40, 0, 100, mat, 50));
        r.go();
        r.grav()->gravity = row.gravity;
        r.hist()->flags = 0;
        // Called directly and not through respond(), so the flags compared next hold nothing but
        // what this check raised.
        EXPECT_EQ(r.m()->detectClimbWall(), row.found);
        EXPECT_EQ(r.hist()->flags, row.found ? unsigned(eHistory::ENV_CLIMB_WALL) : 0u);
        if (row.found) {
            // The stored point is where the check's segment meets the wall: the wall's y of -40 at
            // the segment's height of 50.
            expectNear(r.hist()->climbWall, P(0, -40, 50), 1e-3f);
            // Turned to face the wall: forward (-y) towards it.
            expectNear(forward(r.m()->targetSRP.rotation), P(0, -1, 0), 1e-3f);
        }
    }
}
