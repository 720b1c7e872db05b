// The follow camera put into a known state: the reset position (forced view
// yaw, the 28 floor, the 400 cap with the target's pitch, the heading kept
// level), reset on a frozen controller, the zone fade settled by a cut, and
// the blend-in from the old view with its one-off height.
#include "followRig.h"

#include <cmath>
#include <string>

using namespace followrig;

namespace {

class FollowResetTest : public FollowHeroTest {
protected:
    void turnActor(const ePoint3& axis, float degrees)
    {
        const eQuat q(axis, units(degrees), true);
        hero->h.actor->local.rotation = q;
        hero->h.actor->setWorld(eSRP(q, ePoint3(0, 0, 0), 1.0f));
    }
};

} // namespace

TEST_F(FollowResetTest, TheResetPositionTable)
{
    // lookAtH 120: the eye lies at distance d from the look-at point at the
    // pitch atan2(H - 120, R), behind the actor, which faces its -y.
    const struct {
        const char* what;
        float r, h, forceYaw;
        bool targetPitch;
        float tiltX; // degrees about x
        ePoint3 eye;
    } rows[] = {
        {"defaults", 280, 180, -1, false, 0, ePoint3(0, 280, 180)},
        {"forced yaw 90 puts the eye at the side", 280, 180, 90, false, 0, ePoint3(280, 0, 180)},
        {"distance 20 with the target's pitch is raised to 28", 20, 120, -1, true, 0, ePoint3(0, 28, 120)},
        {"distance 20 without: the reset's own limit is 20", 20, 120, -1, false, 0, ePoint3(0, 20, 120)},
        {"a tilted actor: the heading only", 280, 180, -1, false, 30, ePoint3(0, 280, 180)},
        {"with the target's pitch: 500 is cut to 400", 500, 120, -1, true, 0, ePoint3(0, 400, 120)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        follow->defaultOptimalR = row.r;
        follow->defaultOptimalH = row.h;
        follow->forceViewYaw = row.forceYaw;
        follow->useTargetPitch = row.targetPitch;
        turnActor(ePoint3(1, 0, 0), row.tiltX);
        follow->cut();
        // The 16-bit angles leave a little.
        expectNear(follow->getEye(), row.eye, 0.1f);
    }
    // The target's pitch tilts the reset position with the actor.
    follow->defaultOptimalR = 280;
    follow->defaultOptimalH = 120;
    follow->useTargetPitch = true;
    turnActor(ePoint3(1, 0, 0), 30);
    follow->cut();
    expectNear(follow->getEye(), ePoint3(0, 302.487f, -36.077f), 0.05f);
}

TEST_F(FollowResetTest, ResetOnAFrozenControllerOnlyRefreshesTheActorAndTheFilters)
{
    const ePoint3 eye = follow->getEye();
    follow->_frozen = true;
    follow->_approachTime = 7;
    follow->_frozenHigh = true;
    hero->h.actor->local.position = ePoint3(100, 0, 0);
    follow->reset(camera);
    // The eye stays; the placement is refreshed.
    expectNear(follow->getEye(), eye, 0.0f);
    expectNear(hero->h.actor->world.position, ePoint3(100, 0, 0), 0.0f);
    expectNear(hero->h.actor->getALBox()->getMin() + ePoint3(50, 50, 100), ePoint3(100, 0, 0), 1e-3f);
    EXPECT_EQ(follow->_approachTime, 0.0f);
    EXPECT_FALSE(follow->_frozenHigh);
    expectNear(follow->_prevActorPos, ePoint3(100, 0, 0), 0.0f);
}

TEST_F(FollowResetTest, ACutSettlesAZoneAtOnceAndAResetDropsOneFadingOut)
{
    eRef<eCameraZonePacket> p(new eCameraZonePacket);
    p->R = 400;
    p->H = 240;
    const struct {
        const char* what;
        float duration;
        bool reset;
        bool kept;
        float ratio, r, h;
    } rows[] = {
        {"cut while fading in", 30, false, true, 1, 400, 240},
        {"cut while fading out", -30, false, true, 1, 400, 240},
        {"reset while fading in", 30, true, true, 1, 400, 240},
        {"reset while fading out", -30, true, false, 0, 280, 180},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        follow->_packet = p;
        follow->_zoneDuration = row.duration;
        follow->_zoneTime = 10;
        if (row.reset)
            follow->reset(camera);
        else
            follow->cut();
        EXPECT_EQ(follow->_packet != nullptr, row.kept);
        EXPECT_EQ(follow->_zoneRatio, row.ratio);
        EXPECT_EQ(follow->_zoneDuration, 0.0f);
        // (A reset takes R and H back from the settled eye.)
        EXPECT_NEAR(follow->_currentR, row.r, 1e-3f);
        EXPECT_NEAR(follow->_currentH, row.h, 1e-3f);
        EXPECT_FALSE(follow->_allowInterp);
    }
}

TEST_F(FollowResetTest, TheBlendInStartsAtTheOldViewWithinTheOptimalDistance)
{
    const struct {
        const char* what;
        ePoint3 from;
        bool zBlendOnce;
        float r, h;
        const char* line;
    } rows[] = {
        {"near: kept", ePoint3(0, 100, 50), false, 100, 50, ""},
        {"far: brought in to sqrt(280^2 + 180^2)", ePoint3(0, 600, 450), false, 266.293f, 199.719f, ""},
        {"the height once", ePoint3(0, 100, 50), true, 100, 180, "_disableZBlendOnce/DO.h = 180\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        camera->local.position = row.from;
        camera->setDir((ePoint3(0, 0, 120) - row.from).normalize());
        if (row.zBlendOnce) {
            EXPECT_EQ(hero->h.send("disableZBlendOnce"), 1);
        }
        testing::internal::CaptureStdout();
        follow->blendTo(camera);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.find("_disableZBlendOnce") != std::string::npos, row.zBlendOnce) << out;
        if (row.zBlendOnce) {
            EXPECT_NE(out.find(row.line), std::string::npos) << out;
            EXPECT_EQ(out.find("_disableZBlendOnce"), out.rfind("_disableZBlendOnce")) << "one line";
        }
        EXPECT_NEAR(follow->_currentR, row.r, 1e-3f);
        EXPECT_NEAR(follow->_currentH, row.h, 1e-3f);
        expectNear(follow->getEye(), ePoint3(row.from.x, row.from.y, row.zBlendOnce ? 180 : row.from.z), 1e-4f);
        EXPECT_FALSE(follow->_disableZBlendOnce);
        EXPECT_EQ(follow->_dt, 1.0f);
    }
    // Once only: the next blend keeps the old height and prints nothing.
    testing::internal::CaptureStdout();
    follow->blendTo(camera);
    EXPECT_EQ(testing::internal::GetCapturedStdout().find("_disableZBlendOnce"), std::string::npos);
    EXPECT_NEAR(follow->_currentH, 50.0f, 1e-3f);
}
