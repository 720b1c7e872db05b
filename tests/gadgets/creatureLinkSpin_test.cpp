// The link to another transform (its offset along the world axes, its
// timed turn, ignoreRotation, unlink, restart and begin) and the free yaw
// spin (its ramp, the slowed stop at zero told once, then nothing written
// until "start").
#include "gadgets/LinkToObject.h"
#include "gadgets/eFreeRotate.h"

#include "../ui/hudScene.h"
#include "core/messages.h"
#include "scene/Pivot.h"
#include "scene/Transform.h"
#include "script/Actor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

const eQuat kNoTurn(0, 0, 0, 1);

void expectNear(const ePoint3& a, const ePoint3& b, float eps = 1e-3f)
{
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

void expectSame(const eQuat& a, const eQuat& b, float eps = 1e-5f)
{
    // q and -q are one rotation.
    const float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    EXPECT_NEAR(std::fabs(dot), 1.0f, eps);
}

struct LinkRig {
    eRef<HeardActor> owner{new HeardActor("lift")};
    eRef<eTransform> node{new eTransform(eString("platform"), nullptr)};
    eRef<eLinkToObject> link{new eLinkToObject};
    const eQuat start{ePoint3(1, 0, 0), 8192, false};

    LinkRig()
    {
        link->setName("link");
        owner->setLocalSRP(eSRP(start, ePoint3(1, 2, 3), 1.0f));
        owner->setWorld(owner->local);
        node->setWorld(eSRP(eQuat(ePoint3(0, 0, 1), 32768, true), ePoint3(10, 20, 30), 2.0f));
        link->begin(owner, nullptr);
    }
    int linkTo(eRefCounter* what)
    {
        eRefMsg msg("linkTo", what);
        return owner->send(link, &msg);
    }
    void step(float dt = 1.0f)
    {
        owner->lastStep = dt;
        link->update(owner->getAnimate());
        owner->setWorld(owner->local);
    }
};

} // namespace

// At "linkTo" the owner takes the node's placement; the offset comes with
// the first update, along the world axes though the node is half turned.
TEST(CreatureLink, OffsetAlongTheWorldAxesFromTheFirstUpdate)
{
    LinkRig r;
    r.link->posOffsetX = 5.0f;
    r.link->posOffsetZ = -1.0f;
    EXPECT_EQ(r.linkTo(r.node), 1);
    EXPECT_FALSE(r.owner->flags & PIVOT_SRP_INHERIT);
    expectNear(r.owner->local.position, ePoint3(10, 20, 30));
    expectSame(r.owner->local.rotation, r.node->world.rotation);
    EXPECT_EQ(r.owner->local.scale, 2.0f);
    r.step();
    expectNear(r.owner->local.position, ePoint3(15, 20, 29));
    // The node moves; the owner follows at the next update.
    r.node->setWorld(eSRP(kNoTurn, ePoint3(0, 0, 0), 0.5f));
    r.step();
    expectNear(r.owner->local.position, ePoint3(5, 0, -1));
    expectSame(r.owner->local.rotation, kNoTurn);
    EXPECT_EQ(r.owner->local.scale, 0.5f);
}

// Over rotationMaxInterpTime 10 the owner turns from its rotation of the
// moment of linking to the node's: halfway at 5, the node's from 10 on.
// A second "linkTo" starts the turn again.
TEST(CreatureLink, RotationBlendsOverTheInterpolationTime)
{
    LinkRig r;
    r.link->rotationMaxInterpTime = 10.0f;
    r.linkTo(r.node);
    expectSame(r.owner->local.rotation, r.start);
    eQuat half;
    half.slerp(r.start, r.node->world.rotation, 0.5f);
    r.step(2.0f);
    r.step(3.0f);
    expectSame(r.owner->local.rotation, half);
    r.step(5.0f);
    expectSame(r.owner->local.rotation, r.node->world.rotation);
    r.step(5.0f);
    expectSame(r.owner->local.rotation, r.node->world.rotation);

    r.linkTo(r.node);
    EXPECT_EQ(r.link->elapsed, 0.0f);
    expectSame(r.link->startRotation, r.node->world.rotation);
}

// With ignoreRotation only the position is taken, without the offset, and
// the rotation of the moment of linking is kept.
TEST(CreatureLink, IgnoreRotationTakesThePositionOnly)
{
    LinkRig r;
    r.link->ignoreRotation = true;
    r.link->posOffsetX = 5.0f;
    r.linkTo(r.node);
    expectNear(r.owner->local.position, ePoint3(10, 20, 30));
    r.step();
    expectNear(r.owner->local.position, ePoint3(10, 20, 30));
    expectSame(r.owner->local.rotation, r.start);
    EXPECT_EQ(r.owner->local.scale, 1.0f);
}

// "unlink" and restart let the node go and give the inheritance back; a
// begin lets it go only; "linkTo" without a transform keeps the link (with
// a warning), and nothing is written without one.
TEST(CreatureLink, UnlinkRestartAndBeginReleaseTheNode)
{
    LinkRig r;
    r.linkTo(r.node);
    eMsg unlink("unlink");
    EXPECT_EQ(r.owner->send(r.link, &unlink), 1);
    EXPECT_EQ(r.link->link.operator eTransform*(), nullptr);
    EXPECT_TRUE(r.owner->flags & PIVOT_SRP_INHERIT);

    r.linkTo(r.node);
    r.link->restart();
    EXPECT_EQ(r.link->link.operator eTransform*(), nullptr);
    EXPECT_TRUE(r.owner->flags & PIVOT_SRP_INHERIT);

    r.linkTo(r.node);
    r.link->begin(r.owner, nullptr);
    EXPECT_EQ(r.link->link.operator eTransform*(), nullptr);
    EXPECT_FALSE(r.owner->flags & PIVOT_SRP_INHERIT);

    r.linkTo(r.node);
    testing::internal::CaptureStdout();
    EXPECT_EQ(r.linkTo(new eFloat(1.0f)), 1);
    EXPECT_EQ(r.linkTo(nullptr), 1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("WARNING: "), std::string::npos);
    EXPECT_EQ(r.link->link.operator eTransform*(), r.node.operator eTransform*());
    r.owner->send(r.link, &unlink);
    r.owner->local.position = ePoint3(7, 7, 7);
    r.step();
    expectNear(r.owner->local.position, ePoint3(7, 7, 7));
}

// ---- free yaw spin

namespace {

struct SpinRig {
    eRef<HeardActor> owner{new HeardActor("windmill")};
    eRef<eFreeRotate> spin{new eFreeRotate};

    explicit SpinRig(const eQuat& at = kNoTurn)
    {
        spin->setName("spin");
        owner->setLocalSRP(eSRP(at, ePoint3(0, 0, 0), 1.0f));
        owner->setWorld(owner->local);
        spin->begin(owner, nullptr);
        spin->restart();
    }
    int tell(const char* name)
    {
        eMsg msg(name);
        return owner->send(spin, &msg);
    }
    void step(float dt = 1.0f)
    {
        owner->lastStep = dt;
        spin->update(owner->getAnimate());
    }
    int reports() const { return owner->count("reachedZero"); }
};

} // namespace

// The speed grows by maxYawStep / toMaxSpeedTime each unit up to the
// maximum; the yaw wraps past a full turn; the rotation written is about
// z. A ramp time of 0 or less is full speed at once.
TEST(CreatureSpin, SpeedRampsToTheMaximum)
{
    SpinRig r;
    r.step(30.0f);
    EXPECT_FLOAT_EQ(r.spin->speed, 0.5f);
    EXPECT_FLOAT_EQ(r.spin->_yaw, 15.0f);
    r.step(60.0f);
    EXPECT_FLOAT_EQ(r.spin->speed, 1.0f);
    r.step(300.0f);
    EXPECT_FLOAT_EQ(r.spin->_yaw, 15.0f);
    expectSame(r.owner->local.rotation, eQuat(ePoint3(0, 0, 1), int(15.0f * 182.04445f), true));

    for (float t : {0.0f, -5.0f}) {
        SpinRig instant;
        instant.spin->toMaxSpeedTime = t;
        instant.step(2.0f);
        EXPECT_EQ(instant.spin->speed, 1.0f);
        EXPECT_EQ(instant.spin->_yaw, 2.0f);
        EXPECT_FALSE(std::isnan(instant.owner->local.rotation.w));
    }
}

// "stopAtZero" from 100 at speed 1: full speed up to 320, then the step's
// speed shrinks over the last 40 degrees (0.5 at 340), held at 0.3 from 348;
// crossing 360 stops at exactly 360 (no turn) and tells "reachedZero" once.
// From then nothing is written until "start", whose ramp begins at 0.
TEST(CreatureSpin, StopAtZeroSlowsOverTheLastFortyDegreesAndReportsOnce)
{
    const struct {
        float at, step;
    } speeds[] = {{300, 1.0f}, {320, 1.0f}, {340, 0.5f}, {346, 0.35f}, {348, 0.3f}, {355, 0.3f}};
    for (const auto& s : speeds) {
        SpinRig r;
        r.spin->speed = 1.0f;
        r.tell("stopAtZero");
        r.spin->_yaw = s.at;
        r.step();
        EXPECT_NEAR(r.spin->_yaw - s.at, s.step, 1e-4f) << s.at;
        EXPECT_EQ(r.spin->speed, 1.0f);
    }

    SpinRig r;
    r.spin->_yaw = 100.0f;
    r.spin->speed = 1.0f;
    EXPECT_EQ(r.tell("stopAtZero"), 1);
    int steps = 0;
    while (!r.spin->reached && steps < 1000) {
        r.step();
        ++steps;
    }
    EXPECT_EQ(r.spin->_yaw, 360.0f);
    EXPECT_EQ(r.reports(), 1);
    expectSame(r.owner->local.rotation, kNoTurn);
    // 220 at full speed, and the slowed 40 degrees.
    EXPECT_GT(steps, 280);
    EXPECT_LT(steps, 320);

    r.owner->local.rotation = eQuat(ePoint3(0, 0, 1), 1000, true);
    r.step();
    r.tell("stopAtZero");
    r.step();
    EXPECT_EQ(r.reports(), 1);
    expectSame(r.owner->local.rotation, eQuat(ePoint3(0, 0, 1), 1000, true));

    EXPECT_EQ(r.tell("start"), 1);
    r.step();
    EXPECT_NEAR(r.spin->speed, 1.0f / 60.0f, 1e-6f);
    expectSame(r.owner->local.rotation, eQuat(ePoint3(0, 0, 1), int(std::fmod(360.0f + 1.0f / 60.0f, 360.0f) * 182.04445f), true));
}

// Stopped before it ever ran (speed 0) below 320, it never moves and never
// reports.
TEST(CreatureSpin, StopAtZeroAtSpeedZeroNeverReports)
{
    SpinRig r;
    r.spin->_yaw = 100.0f;
    r.tell("stopAtZero");
    for (int i = 0; i < 500; ++i)
        r.step();
    EXPECT_EQ(r.spin->_yaw, 100.0f);
    EXPECT_EQ(r.reports(), 0);
}

// The yaw read at begin and restart: the angle of the rotation in 16-bit
// steps, negative about -z; a yaw begun negative stays negative until it
// passes zero.
TEST(CreatureSpin, YawIsReadFromTheOwner)
{
    EXPECT_EQ(eFreeRotate::yawOf(kNoTurn), 0.0f);
    EXPECT_NEAR(eFreeRotate::yawOf(eQuat(ePoint3(0, 0, 1), 16384, true)), 90.0f, 0.011f);
    SpinRig r(eQuat(ePoint3(0, 0, -1), 16384, true));
    EXPECT_NEAR(r.spin->_yaw, -90.0f, 0.011f);
    r.step(30.0f);
    EXPECT_NEAR(r.spin->_yaw, -75.0f, 0.011f);
    r.tell("stopAtZero");
    r.spin->restart();
    EXPECT_FALSE(r.spin->stopping);
    EXPECT_EQ(r.spin->time, 0.0f);
}
