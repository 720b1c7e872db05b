// The ceiling-hanging mode: its sub-steps, the hanging height under an
// EARWALK ceiling, the slide along the nearest edge of the ceiling triangle
// past the end of the EARWALK surface, the blocked rule, the ceilings that
// never carry, the anchor it starts from, and the geometry it reads.
#include "game/hero/ear.h"

#include "core/Application.h"
#include "game/camera/CameraTarget.h"
#include "render/Observer.h"
#include "hangRig.h"
#include "probeScene.h"
#include "render/GeoSet.h"
#include "tracescene/traceScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace physicstest;
using probescene::P;

namespace {

// The material type that carries the hanging hero. The scripted tests and the real ceilings below
// both use it, and OtherCeilingsNeverCarry pits it against five other types.
constexpr int kEarwalk = 3;

using EarRig = hangtest::ModeRig<eEarWalkPhysics>;

// A ceiling square of this type, 2 * half wide, at height z, its centre at
// (x, y).
eTriMesh* ceiling(eScene* scene, int type, float x, float y, float z, float half)
{
    // The transform carries only x and y. The height goes into the mesh through floorAt, so z must
    // not be added to the placement as well, or the ceiling would sit at twice its height.
    auto* t = new eTransform("ceilingPlace", scene);
    t->local = t->setWorld(eSRP(eQuat(0, 0, 0, 1), P(x, y, 0), 1.0f));
    t->setNoCollisionFlags(0);
    eTriMesh* m = probescene::floorAt(t, z, probescene::material(uint32_t(type)), half);
    probescene::boxAround(m);
    return m;
}

// An EARWALK ceiling -50 … 50 square at z = 150, split along x = y, with an
// ordinary one beside it from x = 50 to 150; the hero hangs from the first.
struct UnderCeiling : EarRig {
    explicit UnderCeiling(int besideType = kNormal)
    {
        // The two squares meet at x = 50 at the same height, so a hero crossing that line still
        // has a ceiling above it and only the type changes.
        ceiling(scene, kEarwalk, 0, 0, 150, 50);
        ceiling(scene, besideType, 100, 0, 150, 50);
        startMode();
    }
    // Hanging at (x, y) from the ceiling point above.
    void hangAt(float x, float y)
    {
        // 40 is the ceiling's 150 less the default hangHeight of 110. The anchor is set along with
        // the position because a move that finds no place to hang falls back to the anchor, not to
        // the actor.
        h.actor->local.position = P(x, y, 40);
        m()->lastCeilingPoint = P(x, y, 150);
    }
};

} // namespace

TEST(EarWalk, SubSteps)
{
    // There is at least one sub-step, even for no movement, and the count stops at ten, after
    // which the steps grow instead: 60 gives ten of 6 and 100 gives ten of 10.
    const struct {
        float length;
        int steps;
        float step;
    } rows[] = {{0, 1, 0}, {12, 3, 4}, {60, 10, 6}, {100, 10, 10}, {5, 1, 5}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.length);
        EarRig r;
        r.startMode();
        r.scriptedMode();
        r.script.ceilType = kEarwalk;
        // A ceiling 110 above equals the default hangHeight, so hanging corrects nothing and z
        // stays 3 in each recorded position.
        r.script.ceilAbove = 110;
        r.h.actor->local.position = P(1, 2, 3);
        r.respond(P(0, row.length, 0));
        ASSERT_EQ(int(r.script.positions.size()), row.steps);
        for (int i = 0; i < row.steps; ++i)
            expectNear(r.script.positions[i], P(1, 2 + row.step * float(i + 1), 3));
        expectNear(r.m()->targetSRP.position, P(1, 2 + row.length, 3));
    }
}

TEST(EarWalk, HangsExactlyHangHeightBelowTheCeiling)
{
    // Hanging height is 150 - hangHeight, approached from both sides: with 110 the hero belongs at
    // 40, so 35 and 20 are lifted. With 80 it belongs at 70, so 75 is lowered.
    const struct {
        float hangHeight, heroZ;
    } rows[] = {{110, 40}, {110, 35}, {110, 20}, {90, 60}, {80, 75}};
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.hangHeight << " from " << row.heroZ);
        EarRig r;
        ceiling(r.scene, kEarwalk, 0, 0, 150, 50);
        r.startMode([&](int i) { r.h.setProp(i, "hangHeight", row.hangHeight); });
        r.h.actor->local.position = P(3, -4, row.heroZ);
        // Each frame starts from the previous frame's target. The exact comparisons make sure that
        // a hero already at the right height neither drifts nor bobs.
        for (int frame = 0; frame < 3; ++frame) {
            r.respond(P(0, 0, 0));
            const ePoint3 found = r.m()->ceilingPoint;
            EXPECT_EQ(r.m()->targetSRP.position, found - P(0, 0, row.hangHeight));
            EXPECT_EQ(r.m()->lastCeilingPoint, found);
            expectNear(found, P(3, -4, 150));
            r.h.actor->local.position = r.m()->targetSRP.position;
        }
    }
}

TEST(EarWalk, OtherCeilingsNeverCarry)
{
    const int types[] = {kNormal, kIce, 2, kHurtObject, kDestroyable, kEarwalk};
    for (int type : types) {
        SCOPED_TRACE(type);
        EarRig r;
        ceiling(r.scene, type, 0, 0, 150, 50);
        r.startMode();
        r.h.actor->local.position = P(0, 0, 30);
        // startMode has already entered the state, but at the old position. Entering again puts
        // the anchor at z = 30 + 110 = 140, so a ceiling that does not carry sends the hero back
        // to 140 - 110 = 30.
        r.m()->enter(r.m()->ownState);
        r.respond(P(4, 3, 0));
        // Only EARWALK lifts the hero to hang; any other leaves it where the
        // hanging began.
        EXPECT_EQ(r.m()->targetSRP.position, type == kEarwalk ? P(4, 3, 40) : P(0, 0, 30));
    }
}

TEST(EarWalk, SlidesAlongTheNearestEdgePastTheEnd)
{
    // In the first row the move would reach x = 52, off the surface, and the edge x = 50 is 2
    // away, so only the y part, 3, is kept. In the second, a length of 10 makes two sub-steps,
    // each sliding by the full 6: -20 + 6 + 6 = -8. In the third, the diagonal is about 0.7 away,
    // and sliding 3.5 along both axes ends at (51.5, 50.5), past the corner.
    const struct {
        const char* what;
        ePoint3 from, displacement, end;
    } rows[] = {
        {"along the edge x = 50 by the move's y", P(48, -20, 0), P(4, 3, 0), P(48, -17, 40)},
        {"each sub-step slides by the whole displacement", P(48, -20, 0), P(8, 6, 0), P(48, -8, 40)},
        {"the inner diagonal is nearer; nothing above its slide: stays", P(48, 47, 0), P(3, 4, 0), P(48, 47, 40)},
        {"equal distances: the lower edge (y = -50) wins, its slide leaves the surface", P(47, -47, 0), P(4, 3, 0),
         P(47, -47, 40)},
        {"still on EARWALK: no slide", P(20, -20, 0), P(4, 3, 0), P(24, -17, 40)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        UnderCeiling r;
        r.hangAt(row.from.x, row.from.y);
        r.respond(row.displacement);
        expectNear(r.m()->targetSRP.position, row.end);
        // The anchor must stay 110 above the result even when the hero does not move, since the
        // next frame's fallback is computed from it.
        expectNear(r.m()->lastCeilingPoint, row.end + P(0, 0, 110));
    }
}

TEST(EarWalk, NoEarwalkCeilingAnywhereStays)
{
    EarRig r;
    ceiling(r.scene, kNormal, 0, 0, 150, 50);
    r.startMode();
    r.h.actor->local.position = P(10, 10, 40);
    // The anchor is deliberately not above the actor at (10, 10). Ending at (5, 5) shows that the
    // fallback position comes from the anchor.
    r.m()->lastCeilingPoint = P(5, 5, 150);
    r.respond(P(4, 3, 0));
    EXPECT_EQ(r.m()->targetSRP.position, P(5, 5, 40)) << "the last hanging position";
    EXPECT_EQ(r.m()->lastCeilingPoint, P(5, 5, 150));
}

TEST(EarWalk, AWallPushingBackBlocksTheMove)
{
    // The move points along +x, so the wall's x component tells how squarely it pushes back. -0.6
    // blocks while -0.5, a push 60 degrees off straight back, does not. A zero vector means no
    // wall.
    const struct {
        ePoint3 wall;
        bool blocked;
    } rows[] = {
        {P(-1, 0, 0), true},       {P(-3, 0.5f, 0), true}, {P(-0.6f, 0.8f, 0), true},
        {P(-0.5f, 0.8660254f, 0), false}, {P(0, 1, 0), false},  {P(0, 0, 0), false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::PrintToString(row.wall));
        EarRig r;
        r.startMode();
        r.scriptedMode();
        r.script.ceilType = kEarwalk;
        r.script.ceilAbove = 110;
        r.script.wall = row.wall;
        r.m()->lastCeilingPoint = P(1, 2, 150);
        r.respond(P(12, 0, 0));
        // A move of 12 makes three sub-steps of 4, and a block ends the loop after the first.
        EXPECT_EQ(r.script.positions.size(), row.blocked ? 1u : 3u) << "the remaining sub-steps are skipped";
        if (row.blocked) {
            EXPECT_EQ(r.m()->targetSRP.position, P(1, 2, 40));
        } else {
            expectNear(r.m()->targetSRP.position, P(12, 0, 0));
        }
    }
}

TEST(EarWalk, LockedHurtAndKillingWater)
{
    const struct {
        const char* what;
        bool locked;
        std::vector<int> touched;
        int ceilingBelow;
        int ground;
        unsigned flags;
    } rows[] = {
        {"locked: normal ground", true, {}, -1, kNormal, 0},
        {"free: the ground stays", false, {}, -1, kIce, 0},
        {"a hurting object", false, {kHurtObject}, -1, kIce, eHistory::ENV_HURT_OBJECT},
        {"lava is no hurting object here", false, {kHurtLava}, -1, kIce, 0},
        {"under killing water", false, {}, kKillWater, kIce, eHistory::ENV_UNDER_KILL_WATER},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EarRig r;
        // Only the killing-water row needs a real ceiling in the scene. The other rows get by with
        // scripted answers.
        if (row.ceilingBelow != -1)
            ceiling(r.scene, row.ceilingBelow, 0, 0, 150, 50);
        r.startMode();
        r.scriptedMode();
        r.script.acute = r.script.locked = row.locked;
        // Keeps a reference to each touched material until the row ends, so they outlive the
        // respond call that reads them.
        std::vector<eRef<eMaterial>> held;
        for (int type : row.touched) {
            held.push_back(probescene::material(uint32_t(type)));
            r.script.touched.push_back(held.back());
        }
        // Starting from ice and cleared flags makes any write visible: only the locked row may
        // change the ground, and the flags must match exactly, with no extra bits.
        r.hist()->groundType = kIce;
        r.hist()->flags = 0;
        r.respond(P(0, 0, 0));
        EXPECT_EQ(r.hist()->groundType, row.ground);
        EXPECT_EQ(r.hist()->flags, row.flags);
    }
}

TEST(EarWalk, TheAnchorStartsAboveTheHeroWhenTheStateIsEntered)
{
    EarRig r;
    r.startMode();
    eEarWalkPhysics* m = r.m();
    r.h.actor->local.position = P(7, 8, 9);
    m->enter(m->ownState);
    // 119 is the hero's height of 9 plus the default hangHeight of 110. Taking the 110 off again
    // is what brings the blocked hero below back to exactly 9.
    EXPECT_EQ(m->lastCeilingPoint, P(7, 8, 119));
    // Blocked in the first sub-step without any ceiling found yet: the hero
    // stays where it entered.
    r.scriptedMode();
    r.script.wall = P(-1, 0, 0);
    r.respond(P(6, 0, 0));
    EXPECT_EQ(m->targetSRP.position, P(7, 8, 9));
    // Entering a state inside the own state does not move the anchor.
    m->lastCeilingPoint = P(1, 1, 1);
    State inner;
    m->enter(&inner);
    EXPECT_EQ(m->lastCeilingPoint, P(1, 1, 1));
}

TEST(EarWalk, UpdateOutsideTheEnterLeavePair)
{
    EarRig r;
    r.startMode();
    r.scriptedMode();
    eEarWalkPhysics* m = r.m();
    EXPECT_TRUE(m->inside) << "the restart entered the root";
    testing::internal::CaptureStdout();
    r.update();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    // A restart clears the inside mark without entering again, so the next update runs outside the
    // pair.
    m->restart();
    EXPECT_FALSE(m->inside);
    r.h.actor->local.position = P(0, 0, 0);
    r.script.ceilType = kEarwalk;
    r.script.ceilAbove = 110;
    m->lastCeilingPoint = P(0, 0, 110);
    testing::internal::CaptureStdout();
    m->ctrlDelta = eSRP(eQuat(0, 0, 0, 1), P(0, 0, 0), 1.0f);
    r.update();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "update outside .enter/.leave pair.\n");
    // The list gathers positions over both updates: one sub-step from the update inside the pair
    // and one from the update outside it.
    EXPECT_EQ(r.script.positions.size(), 2u) << "and it still runs";
}

TEST(EarWalk, TheCameraLooksAtTheHangingPositionInside)
{
    EarRig r;
    // The camera gadget is declared before the mode starts and fetched by its index afterwards.
    const int camera = r.h.declare(r.h.ns, &eCameraTarget::_TypeInfo, "camera");
    r.startMode();
    r.scriptedMode();
    auto* target = r.h.gadget<eCameraTarget>(camera);
    r.script.ceilType = kEarwalk;
    r.script.ceilAbove = 110;
    r.h.actor->local.position = P(5, 6, 7);
    r.respond(P(0, 0, 0));
    EXPECT_TRUE(target->fixedPivot);
    // The pivot lies 120 below the hanging position, which is 7 here because the scripted ceiling
    // is exactly hangHeight above.
    EXPECT_EQ(target->tracePoint, P(5, 6, 7 - 120));

    eEarWalkPhysics* m = r.m();
    m->leave(m->ownState);
    EXPECT_FALSE(target->fixedPivot);
    EXPECT_FALSE(m->inside);
    target->tracePoint = P(0, 0, 0);
    r.respond(P(0, 0, 0));
    EXPECT_FALSE(target->fixedPivot) << "outside the pair the pivot is left alone";
}

TEST(EarWalk, CeilingTriangleCornersStayInsideTheSet)
{
    // Four corners, an index list of two triangles (0 1 2, 2 1 3).
    eRef<eGeoSet> set = tracescene::geoSet({P(0, 0, 0), P(1, 0, 0), P(0, 1, 0), P(1, 1, 0)}, {0, 1, 2, 2, 1, 3});
    // t is an offset into the index list, not a triangle number, so the second triangle is 3.
    // Offset 4 would need entries 4, 5 and 6 of a list of six and is refused. Bit 30 is masked off
    // before the lookup and swaps the last two corners: 2 1 3 becomes 2 3 1.
    const struct {
        const char* what;
        int t;
        bool ok;
        ePoint3 a, b, c;
    } rows[] = {
        {"the first", 0, true, P(0, 0, 0), P(1, 0, 0), P(0, 1, 0)},
        {"the second", 3, true, P(0, 1, 0), P(1, 0, 0), P(1, 1, 0)},
        {"bit 30 flips the winding", 0x40000003, true, P(0, 1, 0), P(1, 1, 0), P(1, 0, 0)},
        {"past the index list", 4, false, {}, {}, {}},
        {"far past it", 0x3fffffff, false, {}, {}, {}},
        {"negative", -3, false, {}, {}, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ePoint3 w[3];
        ASSERT_EQ(eEarWalkPhysics::triangleCorners(*set, row.t, w), row.ok);
        if (row.ok) {
            EXPECT_EQ(w[0], row.a);
            EXPECT_EQ(w[1], row.b);
            EXPECT_EQ(w[2], row.c);
        }
    }
    // An index naming a vertex the set does not have.
    set->indices->data[5] = 9;
    ePoint3 w[3];
    EXPECT_FALSE(eEarWalkPhysics::triangleCorners(*set, 3, w));
}

TEST(EarWalk, PublishedVocabulary)
{
    const std::string e = herotest::enumOf(&eEarWalkPhysics::_TypeInfo);
    // rfind from position 0 is a prefix test: hangHeight must be the first entry, while the status
    // may stand anywhere.
    EXPECT_EQ(e.rfind("prop hangHeight float 110; ", 0), 0u) << e;
    EXPECT_NE(e.find("status moveOnTheWall"), std::string::npos) << e;
    EarRig r;
    r.startMode();
    EXPECT_STREQ(r.m()->getGadgetName(), "ePhysics");
    EXPECT_EQ(eEarWalkPhysics::_TypeInfo.parent, &ePhysics::_TypeInfo);
}

TEST(EarWalk, TurnsTenPercentOfTheWayToTheStick)
{
    // The camera looks along -y; the stick pushed to the right asks for a
    // yaw of 90 degrees: hanging, the hero turns 10 % of the way.
    eApplication app;
    eRef<eObserver> observer(new eObserver);
    observer->local.position = P(0, 300, 0);
    observer->direction = P(0, -1, 0);
    observer->up = P(0, 0, 1);
    app.setObserver(observer);
    // A deflection of 0.05 causes no turn at all. A full one asks for 90 degrees and gets 9.
    const struct {
        float stickLength, yawDegrees;
    } rows[] = {{0.05f, 0.0f}, {1.0f, 9.0f}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.stickLength);
        EarRig r;
        r.startMode();
        r.padGadget()->_leftStick = P(row.stickLength, 0, 0);
        r.padGadget()->_leftLength = row.stickLength;
        eEarWalkPhysics* m = r.m();
        m->startSRP = m->targetSRP = eSRP(eQuat(0, 0, 0, 1), P(1, 2, 3), 1.0f);
        m->ctrlDelta = eSRP(eQuat(0, 0, 0, 1), P(0, -5, 0), 1.0f);
        m->frameStep = 1.0f;
        const ePoint3 moved = m->padResponse();
        const float a = row.yawDegrees * 3.14159265f / 180.0f;
        // The forward move of 5 along -y is turned by the new yaw: at 9 degrees it becomes about
        // (-0.78, -4.94, 0). The length stays 5, so turning costs no speed.
        expectNear(moved, P(-5 * std::sin(a), -5 * std::cos(a), 0), 2e-3f);
        expectNear(r.hist()->velocity, moved);
    }
}
