// One sub-step of the follow camera: the turn helpers, the pitch limits with
// the zone pitch mode at exactly 20, the fall freeze, the automatic swing
// after repeated pull-ins towards the side with more room, second targets
// and directed zones turning the view, the kept direction.
#include "cameraGadgetRig.h"
#include "followRig.h"
#include "game/camera/SecondCameraTarget.h"
#include "probeScene.h"

#include <cmath>
#include <memory>
#include <string>

using namespace followrig;

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kDeg = kPi / 180.0f;

float azimuth(const ePoint3& v)
{
    return std::atan2(v.x, v.y);
}

class FollowUpdateTest : public FollowHeroTest {
protected:
    float pitchDegrees() const
    {
        return std::atan2(follow->_currentH - follow->_lookAtH, follow->_currentR) / kDeg;
    }
};

} // namespace

TEST(FollowCameraTurns, RotateLOSTurnsTheShortWayByAtMostTheStep)
{
    const struct {
        const char* what;
        float from, to, step; // degrees
        float applied, after;
    } rows[] = {
        {"within the step", 0, 30, 45, 30, 30},
        {"held to the step", 0, 30, 10, 10, 10},
        {"held on the other side", 0, -30, 10, -10, -10},
        {"across the back, the short way", 170, -170, 45, 20, -170},
        {"a yaw above pi counts from below", 0, 350, 45, -10, -10},
        {"none to turn", 40, 40, 45, 0, 40},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ePoint3 los(std::sin(row.from * kDeg) * 100, std::cos(row.from * kDeg) * 100, 50);
        const float applied = rotateLOS(los, row.to * kDeg, row.step * kDeg);
        EXPECT_NEAR(applied / kDeg, row.applied, 1e-3f);
        EXPECT_NEAR(azimuth(los) / kDeg, row.after, 1e-3f);
        EXPECT_NEAR(std::hypot(los.x, los.y), 100.0f, 1e-3f);
        EXPECT_EQ(los.z, 50.0f);
    }
}

TEST(FollowCameraTurns, RotationLimitsBlendTowardsTheNewDirectionRatherThanRotate)
{
    const ePoint3 ref(0, 1, 0);
    // 5 degrees per time unit: a small turn passes, a larger one is blended
    // by limit / angle and renormalised, which turns slightly less than the
    // limit.
    ePoint3 small(std::sin(3 * kDeg), std::cos(3 * kDeg), 0);
    eFollowCameraCtrl::applyRotationLimits(small, ref, 1.0f);
    EXPECT_NEAR(azimuth(small) / kDeg, 3.0f, 1e-4f);

    ePoint3 big(1, 0, 0);
    eFollowCameraCtrl::applyRotationLimits(big, ref, 1.0f);
    const float blended = 0.0872665f / (kPi / 2);
    const ePoint3 want = ePoint3(blended, 1 - blended, 0).normalize();
    EXPECT_NEAR(big.x, want.x, 1e-6f);
    EXPECT_NEAR(big.y, want.y, 1e-6f);
    EXPECT_LT(azimuth(big) / kDeg, 5.0f);
    EXPECT_NEAR(big.length(), 1.0f, 1e-6f);

    // dt 0 allows no turn at all; an opposite vector blends through zero
    // and is left zero.
    ePoint3 still(1, 0, 0);
    eFollowCameraCtrl::applyRotationLimits(still, ref, 0.0f);
    EXPECT_NEAR(still.x, 0.0f, 1e-6f);
    EXPECT_NEAR(still.y, 1.0f, 1e-6f);
}

TEST_F(FollowUpdateTest, PitchSteeringStopsAtItsLimitsAndExactly20SelectsTheZoneRange)
{
    // From atan2(60, 280) = 12.09 degrees, steered up or down at one degree
    // per time unit for 40 time units. A directed packet's pitch is
    // atan2(300 - 120, 300) = 30.96 degrees.
    const struct {
        const char* what;
        float maxPitch;
        bool directed;
        float steer;
        float want;
    } rows[] = {
        {"19.9 up", 19.9f, false, 1, 19.9f},
        {"20.1 up", 20.1f, false, 1, 20.1f},
        {"20 up: level is the top, and a higher view is not pulled in", 20.0f, false, 1, 12.0948f},
        {"20 up with a directed packet: its pitch is the top", 20.0f, true, 1, 30.9638f},
        {"19.9 up with a directed packet: unaffected", 19.9f, true, 1, 19.9f},
        {"19.9 down", 19.9f, false, -1, -15.0f},
        {"20 down with a directed packet: the usual bottom", 20.0f, true, -1, -15.0f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        follow->rsYMaxPitch = row.maxPitch;
        follow->_packet = nullptr;
        follow->cut();
        if (row.directed) {
            eRef<eCameraZonePacket> p(new eCameraZonePacket);
            p->type = 1;
            p->R = 300;
            p->H = 300;
            follow->_packet = p;
        }
        for (int i = 0; i < 40; ++i) {
            camera->steering[1] = row.steer;
            follow->update(1.0f);
        }
        EXPECT_NEAR(pitchDegrees(), row.want, 2e-3f);
    }
    camera->steering[1] = 0.0f;
}

TEST_F(FollowUpdateTest, TheEyeFreezesHighAboveAFallingTargetAndFollowsAgain)
{
    // The eye stands 180 above the target; the actor's height and its floor
    // decide.
    const struct {
        const char* what;
        float actorZ;
        int floor;
        float normalZ;
        bool frozen;
    } rows[] = {
        {"700 below without a floor", -700, -1, 1, true},
        {"700 below over a precipice", -700, 3, 0.3f, true},
        {"700 below over flat ground", -700, 3, 1, false},
        {"600 below without a floor", -600, -1, 1, false},
        {"700 below over a 70 degree slope", -700, 3, 0.35f, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        follow->cut();
        follow->_frozenHigh = false;
        const ePoint3 eye = follow->getEye();
        follow->actorPos = ePoint3(0, 0, row.actorZ);
        follow->floorSurface = row.floor;
        follow->floorNormal = ePoint3(std::sqrt(1 - row.normalZ * row.normalZ), 0, row.normalZ);
        follow->_prevTargetPos = ePoint3(40, 0, 0);
        follow->update(1.0f);
        EXPECT_EQ(follow->_frozenHigh, row.frozen);
        if (row.frozen) {
            expectNear(follow->getEye(), eye, 0.0f);
            expectNear(follow->_prevTargetPos, ePoint3(40, 0, 0), 0.0f);
            // The view keeps looking where the actor fell from.
            follow->applyLookAtPoint(camera, ePoint3(200, 300, 0));
            const ePoint3 dir = camera->direction;
            EXPECT_NEAR(std::atan2(dir.x, dir.y), std::atan2(0.0f - eye.x, 0.0f - eye.y), 1e-3f);
            // A target back within reach lets the update go on.
            follow->actorPos = ePoint3(0, 0, 0);
            follow->update(1.0f);
            EXPECT_FALSE(follow->_frozenHigh);
        }
    }
}

TEST_F(FollowUpdateTest, SixPullInsAskForAFortyFiveDegreeSwingAndNoSecondOneStartsWhileItRuns)
{
    // The query answered an eye pulled in to 100 from the target point, far
    // below 24/59 of the optimal 286.3.
    const ePoint3 target(0, 0, 0);
    const ePoint3 pulled(0, 80, 180);
    for (int i = 1; i <= 6; ++i) {
        follow->_currentR = 280;
        follow->_currentH = 180;
        follow->takeCollisionAnswer(pulled, target, true, false);
        EXPECT_EQ(follow->_cdrCount, i);
        EXPECT_EQ(follow->_autoYawRequest, i == 6) << i;
    }
    // Not after a steered update, nor a query that did not pull in.
    follow->_autoYawRequest = false;
    follow->_currentR = 280;
    follow->takeCollisionAnswer(pulled, target, true, true);
    EXPECT_FALSE(follow->_autoYawRequest);
    follow->takeCollisionAnswer(pulled, target, false, false);
    EXPECT_EQ(follow->_cdrCount, 0);

    // The request starts a swing of 45 degrees over 5 time units (both
    // sides have the same room here: the + side).
    follow->cut();
    const float before = azimuth(follow->getEye());
    follow->_autoYawRequest = true;
    follow->update(1.0f);
    EXPECT_FALSE(follow->_autoYawRequest) << "consumed";
    EXPECT_NEAR(follow->_autoYaw, kPi / 4, 1e-6f);
    EXPECT_EQ(follow->_autoYawDuration, 5.0f);
    EXPECT_NEAR(azimuth(follow->getEye()) - before, kPi / 20, 1e-4f);
    for (int i = 0; i < 3; ++i) {
        follow->_autoYawRequest = true;
        follow->update(1.0f);
        EXPECT_NEAR(follow->_autoYaw, kPi / 4, 1e-6f) << "a request while one runs is ignored";
    }
    follow->update(1.0f);
    EXPECT_EQ(follow->_autoYaw, 0.0f);
    EXPECT_NEAR(azimuth(follow->getEye()) - before, kPi / 4, 1e-3f);
    follow->update(1.0f);
    EXPECT_NEAR(azimuth(follow->getEye()) - before, kPi / 4, 1e-3f) << "over";
}

TEST_F(FollowUpdateTest, AnAnswerCappedToTheModelDistanceIsNoPullIn)
{
    // The query answered an eye 115.02 from the look-at height, farther than
    // the model's 114.22 (well below 24/59 of the optimal distance): the
    // model keeps its distance, and that asks for no swing, whatever the
    // rounding of the capped R and H. A real pull-in still asks.
    ASSERT_EQ(follow->_lookAtH, 120.0f);
    ASSERT_GT(0.40678f * follow->getTargetDist(), 114.22f);
    const ePoint3 target(0, 351, 0);
    const struct {
        float R, H;
        ePoint3 answered;
        bool request;
    } rows[] = {
        {90, 190.33f, ePoint3(84.21f, 300, 179.48f), false},
        {93, 186.31f, ePoint3(84.21f, 300, 179.48f), false},
        {99, 176.97f, ePoint3(84.21f, 300, 179.48f), false},
        {93, 186.31f, ePoint3(42.1f, 325, 150), true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.R);
        follow->_currentR = row.R;
        follow->_currentH = row.H;
        const float d0 = follow->computeCurrentDist();
        follow->_cdrCount = 6;
        follow->_autoYawRequest = false;
        follow->takeCollisionAnswer(row.answered, target, true, false);
        EXPECT_EQ(follow->_cdrCount, 7);
        EXPECT_EQ(follow->_autoYawRequest, row.request);
        EXPECT_LE(follow->computeCurrentDist(), d0 * 1.000001f) << "never lengthened";
    }
}

TEST_F(FollowUpdateTest, TheSwingGoesToTheSideWithMoreRoom)
{
    // A wall block on one side of the line of sight, 60 from the target
    // point: the probe on that side is pulled in.
    eRef<eALBox> box(new eALBox);
    camera->setALBox(box);
    const struct {
        const char* what;
        float wallX; // 0: no wall
        float want;
    } rows[] = {
        {"blocked on the + side", 60, -kPi / 4},
        {"blocked on the - side", -60, kPi / 4},
        {"open: the + side", 0, kPi / 4},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        box->colliders.create(0, 0);
        if (row.wallX != 0) {
            using probescene::P;
            const float x = row.wallX;
            eTriMesh* m = probescene::mesh(app.getScene(), tracescene::geoSet({P(x, -100, -200), P(x, 600, -200),
                                                                               P(x, 600, 600), P(x, -100, -200),
                                                                               P(x, 600, 600), P(x, -100, 600)}));
            box->colliders.add(m);
        }
        follow->cut();
        const ePoint3 los = follow->getEye() - follow->getTargetPos();
        EXPECT_NEAR(follow->chooseSwingSide(los, follow->getTargetPos(), kPi / 4), row.want, 1e-6f);
    }
}

namespace {

// A second target at a point of the level, active, with its properties.
struct SecondTarget {
    camrig::GadgetActor a;
    eSecondCameraTarget* g;
    SecondTarget(const ePoint3& at, float yawStep, bool useCollision = true)
        : a(&eSecondCameraTarget::_TypeInfo, at), g(a.get<eSecondCameraTarget>())
    {
        g->yawStep.set(yawStep);
        g->useCollision = useCollision;
        g->active = true;
    }
};

} // namespace

TEST_F(FollowUpdateTest, SecondTargetsTurnTheViewPastTheActorWithinTheirRange)
{
    // The eye starts behind the actor at azimuth 0; a target at distance
    // 600 along +y pulls the eye round to the far side (azimuth 180), one at
    // +x to azimuth -90, at pi x dt x its yawStep x the influence per update.
    const struct {
        const char* what;
        ePoint3 at;
        float yawStep, influence;
        bool active;
        float turned; // degrees after one update
        bool acting;
    } rows[] = {
        {"yawStep 0.01", ePoint3(600, 0, 0), 0.01f, 1, true, -1.8f, true},
        {"half the influence", ePoint3(600, 0, 0), 0.01f, 0.5f, true, -0.9f, true},
        {"inside the dead zone", ePoint3(200, 0, 0), 0.01f, 1, true, 0, false},
        {"beyond the range", ePoint3(1100, 0, 0), 0.01f, 1, true, 0, false},
        {"passive", ePoint3(600, 0, 0), 0.01f, 1, false, 0, false},
        {"snapping: at once", ePoint3(0, 600, 0), 1.0f, 1, true, 180, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        camera->secondTargets.create(0, 0);
        SecondTarget st(row.at, row.yawStep);
        st.g->active = row.active;
        follow->secondTargetInfluence.set(row.influence);
        follow->cut();
        follow->update(1.0f);
        EXPECT_NEAR(std::fabs(azimuth(follow->getEye()) / kDeg), std::fabs(row.turned), 2e-3f);
        EXPECT_EQ(follow->_secondTargetActive, row.acting);
        st.a.h.actor->detach();
    }
}

TEST_F(FollowUpdateTest, ASnappingTargetWithoutCollisionBlocksPitchSteeringAndTheQuery)
{
    for (bool useCollision : {true, false}) {
        SCOPED_TRACE(useCollision);
        camera->secondTargets.create(0, 0);
        SecondTarget st(ePoint3(0, 600, 0), 1.0f, useCollision);
        follow->cut();
        follow->_cdrCount = 3;
        const float before = pitchDegrees();
        camera->steering[1] = 1.0f;
        follow->update(1.0f);
        camera->steering[1] = 0.0f;
        EXPECT_NEAR(pitchDegrees() - before, useCollision ? 1.0f : 0.0f, 1e-3f);
        EXPECT_EQ(follow->_cdrCount, 0) << "cleared: the open scene pulls nothing in either";
        st.a.h.actor->detach();
    }
    // A dead second target is passed over.
    {
        SecondTarget st(ePoint3(0, 600, 0), 1.0f);
        st.a.h.actor->detach();
    }
    theFactory.purge();
    follow->cut();
    follow->update(1.0f);
    EXPECT_FALSE(follow->_secondTargetActive);
}

TEST_F(FollowUpdateTest, ADirectedZoneTurnsTheViewAtFourDegreesOrAtOnceWithASnappingTarget)
{
    // A zone of type 1 at the origin whose point lies along +x: the eye
    // turns towards azimuth 90 at 4 degrees per time unit, weighted by the
    // zone ratio.
    eRef<eTransform> zone(new eTransform("zone", nullptr));
    eRef<eCameraZonePacket> p(new eCameraZonePacket);
    p->type = 1;
    p->R = 280;
    p->H = 180;
    p->point = ePoint3(1000, 0, 0);
    const struct {
        const char* what;
        float ratio;
        bool snapping;
        float turned;
    } rows[] = {
        {"full weight", 1, false, 4},
        {"half weight", 0.5f, false, 2},
        {"a snapping target at -y sets the yaw at once, the zone bends it by its weight", 0.5f, true, 45},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        camera->secondTargets.create(0, 0);
        std::unique_ptr<SecondTarget> st;
        if (row.snapping)
            st = std::make_unique<SecondTarget>(ePoint3(0, -600, 0), 1.0f);
        follow->_packet = nullptr;
        follow->cut();
        follow->_packet = p;
        follow->_packetXform = zone;
        follow->_zoneRatio = row.ratio;
        follow->update(1.0f);
        EXPECT_NEAR(azimuth(follow->getEye()) / kDeg, row.turned, 2e-3f);
        if (st)
            st->a.h.actor->detach();
    }
}

TEST_F(FollowUpdateTest, AnEyeCloseToTheLookAtPointKeeps60AndRisesWithTheApproachTime)
{
    // The eye 40 in front of and 20 under the look-at point (0, 0, 120);
    // the target stands still, so it does not move away along the view.
    const struct {
        const char* what;
        float approach, maxPitch;
        ePoint3 eye;
    } rows[] = {
        {"10 units into the approach", 10, 60, ePoint3(0, 58.2086f, 134.5521f)},
        {"the rise is held to 42.4264", 100, 60, ePoint3(0, 41.1597f, 163.6564f)},
        {"no rise in the zone pitch mode", 10, 20, ePoint3(0, 60, 120)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        follow->rsYMaxPitch = row.maxPitch;
        follow->cut();
        follow->_currentR = 40;
        follow->_currentH = 100;
        follow->setEye(ePoint3(0, 40, 100));
        follow->_approachTime = row.approach;
        follow->update(1.0f);
        expectNear(follow->getEye(), row.eye, 2e-3f);
        EXPECT_EQ(follow->_approachTime, row.approach + 1);
        EXPECT_NEAR(follow->_currentR, row.eye.y, 2e-3f);
        EXPECT_NEAR(follow->_currentH, row.eye.z, 2e-3f);
    }
    // Far enough, the approach clock starts again.
    follow->cut();
    follow->_approachTime = 10;
    follow->update(1.0f);
    EXPECT_EQ(follow->_approachTime, 0.0f);
}

TEST_F(FollowUpdateTest, KeepDirectionCarriesTheEyeAlongUnlessASecondTargetTurnedTheView)
{
    // The target point steps 50 sideways: a kept direction moves the eye
    // with it; otherwise the line of sight turns towards the new point by
    // the 5 degrees per time unit of the rotation limit.
    const struct {
        const char* what;
        bool keep, secondTarget;
        float azimuth; // degrees, of the eye seen from the new target point
    } rows[] = {
        {"kept", true, false, 0},
        {"not kept", false, false, -5},
        {"kept, but a second target turned the view", true, true, -5},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        hero->place(ePoint3(0, 0, 0), 0);
        follow->cut();
        follow->keepDirection = row.keep;
        follow->_secondTargetActive = row.secondTarget;
        hero->place(ePoint3(50, 0, 0), 0);
        follow->eCameraTarget::resetTarget(nullptr);
        follow->update(1.0f);
        const ePoint3 seen = follow->getEye() - ePoint3(50, 0, 0);
        EXPECT_NEAR(azimuth(seen) / kDeg, row.azimuth, 1e-2f);
        EXPECT_NEAR(std::hypot(seen.x, seen.y), 280.0f, 1e-2f);
        EXPECT_NEAR(seen.z, 180.0f, 1e-2f);
    }
}
