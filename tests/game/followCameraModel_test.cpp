// The follow controller's distance model and script interface: the optimal
// values with the "not set" marker, the moves to new optimal values at their
// rates, the target's movement fed back into R and H, the steering answers,
// the shrinking sphere bound, the collision target point, freezing, and the
// refusals of bad parameters.
#include "followRig.h"

#include <cmath>
#include <string>

using namespace followrig;

namespace {

// The marker is tested for R and for H on their own, so one of them can be explicit while the
// other still falls through to the packet or the default.
constexpr float kUnset = eFollowCameraCtrl::kUnset;

// Tests of the numbers behind the camera: they write the controller's fields directly, run single
// updates or send script messages, and compare the fields afterwards. R is the horizontal distance
// from target point to eye, H the eye's height above the target's base.
class FollowModelTest : public FollowHeroTest {
protected:
    // The actor to at, the target point taken along at once, then one update.
    void moveAndUpdate(const ePoint3& at, float dt = 1.0f)
    {
        hero->place(at, 0);
        // The qualified call runs the base class's own version without virtual dispatch, so the
        // target point is brought to the new place but nothing the controller might add to a reset
        // comes into play.
        follow->eCameraTarget::resetTarget(nullptr);
        follow->update(dt);
    }
    // The eye at R and H behind the target point at the origin, the model
    // matching it.
    void standAt(float r, float h)
    {
        // The two values and the eye have to agree: with back propagation on, an update works from
        // the eye's relation to the target, with it off from R and H. An eye that did not match
        // would blur what the expected numbers show.
        follow->_currentR = r;
        follow->_currentH = h;
        follow->setEye(ePoint3(0, r, h));
    }
    // Type 0 is a distance packet, 1 a directed one and 3 one with a fixed direction, as the
    // steering rows use them. The result is counted, so it can be handed straight to the
    // controller's own reference.
    eRef<eCameraZonePacket> packet(int type, float r, float h)
    {
        eRef<eCameraZonePacket> p(new eCameraZonePacket);
        p->type = type;
        p->R = r;
        p->H = h;
        return p;
    }
};

} // namespace

// R and H are looked up separately. With an explicit R of 150, an unset H and a packet of 400 and
// 90, the result is 150 and 90: the explicit value wins for R and the packet fills in H.
TEST_F(FollowModelTest, TheOptimalValuesComeFromTheExplicitOnesThenThePacketThenTheDefaults)
{
    const struct {
        const char* what;
        float r, h;
        bool withPacket;
        float wantR, wantH;
    } rows[] = {
        {"defaults", kUnset, kUnset, false, 280, 180},
        {"the packet's", kUnset, kUnset, true, 400, 90},
        {"explicit over the packet", 150, 60, true, 150, 60},
        {"explicit R only", 150, kUnset, true, 150, 90},
        {"explicit without packet", 320, 200, false, 320, 200},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        follow->_optimalR = row.r;
        follow->_optimalH = row.h;
        follow->_packet = row.withPacket ? packet(0, 400, 90) : nullptr;
        EXPECT_EQ(follow->getOptimalR(), row.wantR);
        EXPECT_EQ(follow->getOptimalH(), row.wantH);
        // The target distance runs from the eye to the look-at point, not to the actor's feet.
        // With the defaults and a look-at height of 120 that is the root of 280² + 60², about
        // 286.4; a negative difference, as with H 90, counts the same once squared.
        const float up = row.wantH - follow->_lookAtH;
        EXPECT_FLOAT_EQ(follow->getTargetDist(), std::sqrt(row.wantR * row.wantR + up * up));
    }
}

// Both values move by 6 per unit of time and stop at the goal: R takes 6, 6, 6 and then only 2 to
// reach 300, H takes 6 and then 4 to reach 190.
TEST_F(FollowModelTest, SetOptimalRHMovesAtTheStepRatesWithoutPassingTheValuesAndSetDefaultRHMovesBack)
{
    EXPECT_EQ(hero->h.send("setOptimalRH", new eFloatPair(300, 190)), 1);
    EXPECT_TRUE(follow->_allowInterp);
    // The R from which the move set out; the end of this test uses the field to tell whether a new
    // move was begun.
    EXPECT_EQ(follow->_startR, 280.0f);
    const float r[] = {286, 292, 298, 300};
    const float h[] = {186, 190, 190, 190};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        follow->update(1.0f);
        EXPECT_NEAR(follow->_currentR, r[i], 1e-3f);
        EXPECT_NEAR(follow->_currentH, h[i], 1e-3f);
    }
    // The move ends only when the slower value has arrived. H was there after two updates, but R
    // needed all four.
    EXPECT_FALSE(follow->_allowInterp) << "both values reached";

    EXPECT_EQ(hero->h.send("setDefaultRH"), 1);
    EXPECT_TRUE(follow->_allowInterp);
    EXPECT_EQ(follow->_optimalR, kUnset);
    // The way back uses the same rate of 6, towards the defaults of 280 and 180, since no packet
    // is present: 300 becomes 294 and 190 becomes 184.
    follow->update(1.0f);
    EXPECT_NEAR(follow->_currentR, 294.0f, 1e-3f);
    EXPECT_NEAR(follow->_currentH, 184.0f, 1e-3f);
    // Together with the update above this makes five steps, one more than the 20 units of R need.
    for (int i = 0; i < 4; ++i)
        follow->update(1.0f);
    EXPECT_FALSE(follow->_allowInterp);

    // With both values unset already, a second one changes nothing.
    follow->_startR = 1.0f;
    // The 1.0 written just before is a probe: a message that started another move would overwrite
    // it with the current R.
    EXPECT_EQ(hero->h.send("setDefaultRH"), 1);
    EXPECT_FALSE(follow->_allowInterp);
    EXPECT_EQ(follow->_startR, 1.0f);
}

// Covers a missing parameter and one of the wrong type. The message is answered with 1 in both
// cases, so the refusal shows only in the warning and in the untouched fields.
TEST_F(FollowModelTest, SetOptimalRHWithoutAFloatPairWarnsAndChangesNothing)
{
    for (eRefCounter* parameter : {static_cast<eRefCounter*>(nullptr), static_cast<eRefCounter*>(new eFloat(5))}) {
        // Takes a count before the send, so the parameter lives until the end of the round
        // whatever the receiver does with its own references.
        eRef<eRefCounter> held(parameter);
        testing::internal::CaptureStdout();
        EXPECT_EQ(hero->h.send("setOptimalRH", parameter), 1);
        EXPECT_NE(testing::internal::GetCapturedStdout().find("WARNING: setOptimalRH"), std::string::npos);
        EXPECT_EQ(follow->_optimalR, kUnset);
        EXPECT_FALSE(follow->_allowInterp);
    }
}

// R gives way only towards its optimum of 280, and the eye makes up the rest. When the target
// leaves by 50 with R at 200, R grows to 233.238 instead of the full 250, so the eye trails from y
// 200 to 183.238. With R already at 280 the eye is dragged the whole 50.
TEST_F(FollowModelTest, BackPropagationFollowsTheTargetMovingAwayAndTowardsTheEye)
{
    // The eye stands R and H from the origin; the target point moves along
    // y, away from the eye (-50) or towards it (+50).
    const struct {
        const char* what;
        float r, h, move;
        float wantR, wantH;
    } rows[] = {
        {"away, R below its optimum grows, H eases", 200, 150, -50, 233.238f, 154.275f},
        {"away, R at its optimum stays, H eases", 280, 150, -50, 280, 153.711f},
        {"towards, R above its optimum shrinks", 350, 180, 50, 311.124f, 180},
        {"towards, R below its optimum stays", 200, 180, 50, 200, 180},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        hero->place(ePoint3(0, 0, 0), 0);
        follow->cut();
        // The previous target point is put at the origin so that the update sees exactly the row's
        // move as the target's displacement, with nothing left over from the row before.
        follow->_prevTargetPos = ePoint3(0, 0, 0);
        // Comes after the cut, so that the update starts from the row's R and H and not from
        // whatever the cut leaves.
        standAt(row.r, row.h);
        moveAndUpdate(ePoint3(0, row.move, 0));
        EXPECT_NEAR(follow->_currentR, row.wantR, 2e-3f);
        EXPECT_NEAR(follow->_currentH, row.wantH, 2e-3f);
        // The eye is checked in world space, so the target's move is added to R. In the last row
        // the target comes 50 nearer while R stays 200, which pushes the eye back to y 250.
        expectNear(follow->getEye(), ePoint3(0, row.move + row.wantR, row.wantH), 2e-3f);
    }

    // Off, the model keeps its values and the eye is rebuilt from them.
    follow->backPropagation = false;
    hero->place(ePoint3(0, 0, 0), 0);
    follow->cut();
    follow->_prevTargetPos = ePoint3(0, 0, 0);
    standAt(200, 150);
    moveAndUpdate(ePoint3(0, -50, 0));
    EXPECT_NEAR(follow->_currentR, 200.0f, 1e-3f);
    EXPECT_NEAR(follow->_currentH, 150.0f, 1e-3f);
}

// Yaw needs steering to be active, a yaw rate other than zero and no packet of type 1 or 3. Pitch
// needs only the first and its own rate, so it stays available under a packet that fixes the
// direction.
TEST_F(FollowModelTest, SteeringAnswersDependOnThePropertiesAndOnADirectedPacket)
{
    const struct {
        const char* what;
        bool active;
        float xRate, yRate;
        int packetType; // -1: none
        bool x, y;
    } rows[] = {
        {"defaults", true, 7, 1, -1, true, true},
        {"inactive", false, 7, 1, -1, false, false},
        {"no yaw rate", true, 0, 1, -1, false, true},
        {"no pitch rate", true, 7, 0, -1, true, false},
        {"distance packet", true, 7, 1, 0, true, true},
        {"directed packet", true, 7, 1, 1, false, true},
        {"fixed-direction packet", true, 7, 1, 3, false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        follow->rsActive = row.active;
        follow->rsXDegsPerFrame = row.xRate;
        follow->rsYDegsPerFrame = row.yRate;
        follow->_packet = row.packetType < 0 ? nullptr : packet(row.packetType, 100, 100);
        EXPECT_EQ(follow->canSteerX(), row.x);
        EXPECT_EQ(follow->canSteerY(), row.y);
    }
    follow->rsCanShowIcon = false;
    EXPECT_FALSE(follow->canShowIcon());
}

// The bound scales with the distance from eye to look-at point divided by 150, up to 1. R 75 at H
// 120 gives 75 / 150 = 0.5, so the radius halves to 40 and the offset moves halfway from 70 to
// 120, to 95. R 90 at H 240 is exactly 150 away and keeps the full size.
TEST_F(FollowModelTest, TheSphereBoundShrinksBelow150AndIsOffInMostOfTheSubjectiveView)
{
    // lookAtH 120, sphBoundRadius 80, sphBoundOffset 70.
    const struct {
        float r, h, svRatio;
        float radius, offset;
    } rows[] = {
        {280, 180, 1.0f, 80, 70},
        {75, 120, 1.0f, 40, 95},
        {90, 240, 1.0f, 80, 70},
        {0, 120, 1.0f, 0, 120},
        {280, 180, 0.9f, 80, 70},
        {280, 180, 0.89f, -1, 70},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.r);
        follow->_currentR = row.r;
        follow->_currentH = row.h;
        // A ratio of 0.9 still has the bound and 0.89 does not. Off is reported as radius -1,
        // which differs from the radius 0 of an eye standing on the look-at point; the offset is
        // unaffected.
        follow->_svRatio = row.svRatio;
        EXPECT_FLOAT_EQ(follow->getSphBoundRadius(), row.radius);
        EXPECT_FLOAT_EQ(follow->getSphBoundOffset(), row.offset);
    }
    EXPECT_TRUE(follow->isInSubjectiveView()) << "any ratio but 1";
}

// The height starts at the actor's, rises to the target point if that is higher, and is replaced
// by the trace point's when the pivot is fixed. A ceiling then limits it to 125 below itself: 350
// cuts the pivot's 300 to 225. The actor's height is the floor, so a ceiling at 100, whose limit
// would be -25, gives 10.
TEST_F(FollowModelTest, TheCollisionTargetPointIsRaisedPinnedAndKeptUnderTheCeiling)
{
    const struct {
        const char* what;
        bool dummy, pivot, ceiling;
        float targetZ, ceilingZ;
        float wantZ;
    } rows[] = {
        {"the actor's height", false, false, false, 50, 0, 10},
        {"raised to the target point", true, false, false, 50, 0, 50},
        {"never lowered by the target point", true, false, false, -50, 0, 10},
        {"the fixed pivot's height", true, true, false, 50, 0, 300},
        {"under a low ceiling, not below the actor", true, false, true, 50, 100, 10},
        {"under a high ceiling", true, false, true, 50, 200, 50},
        {"a ceiling cuts the pivot", false, true, true, 50, 350, 225},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        follow->actorPos = ePoint3(5, 6, 10);
        follow->useDummyTargetForResponse = row.dummy;
        follow->fixedPivot = row.pivot;
        follow->tracePoint = ePoint3(0, 0, 300);
        follow->ceilingValid = row.ceiling;
        follow->ceilingPoint = ePoint3(0, 0, row.ceilingZ);
        // The argument's x and y differ from the actor's on purpose: the result takes both from
        // the actor, and only the height can come from the argument.
        const ePoint3 p = follow->getCDRTargetPt(ePoint3(1, 2, row.targetZ));
        expectNear(p, ePoint3(5, 6, row.wantZ), 1e-4f);
    }
}

// The message and the property set two separate flags, and either one alone must hold the camera
// still.
TEST_F(FollowModelTest, AFrozenControllerNeitherEvaluatesNorBlends)
{
    const ePoint3 before = follow->getFinalEye();
    for (const char* how : {"message", "property"}) {
        SCOPED_TRACE(how);
        if (how[0] == 'm')
            EXPECT_EQ(hero->h.send("freezeCamera"), 1);
        else
            follow->isFrozen = true;
        // The move gives a controller that was not frozen something to follow, so an unchanged eye
        // proves that nothing was evaluated.
        hero->place(ePoint3(300, 0, 0), 0);
        // A value that blendTo has to replace, so the check below can tell that the step was
        // written even while frozen.
        follow->_dt = 0.25f;
        follow->eval(camera, 1.0f, 0.0f);
        follow->blendTo(camera);
        expectNear(follow->getFinalEye(), before, 0.0f);
        EXPECT_EQ(follow->_dt, 1.0f) << "blendTo sets the step before it looks at the flags";
        // Both flags are cleared in each round, whichever one was set, so the second round tests
        // its own flag alone.
        EXPECT_EQ(hero->h.send("unfreezeCamera"), 1);
        follow->isFrozen = false;
        hero->place(ePoint3(0, 0, 0), 0);
    }
    follow->eval(camera, 1.0f, 0.0f);
    EXPECT_TRUE(follow->_updated);
}

TEST_F(FollowModelTest, TheSwitchMessagesSetTheirFlags)
{
    const struct {
        const char* message;
        // A pointer to member lets one loop check messages that write different fields.
        bool eFollowCameraCtrl::*flag;
        bool value;
    } rows[] = {
        {"enableSubjectiveView", &eFollowCameraCtrl::_svEnabled, true},
        {"disableSubjectiveView", &eFollowCameraCtrl::_svEnabled, false},
        {"disableCollisions", &eFollowCameraCtrl::_collisionsEnabled, false},
        {"enableCollisions", &eFollowCameraCtrl::_collisionsEnabled, true},
        {"disableZBlendOnce", &eFollowCameraCtrl::_disableZBlendOnce, true},
        {"freezeCamera", &eFollowCameraCtrl::_frozen, true},
        {"unfreezeCamera", &eFollowCameraCtrl::_frozen, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.message);
        // Starting from the opposite value makes the message responsible for the result; a flag
        // that already had the wanted value would pass without it.
        follow->*row.flag = !row.value;
        EXPECT_EQ(hero->h.send(row.message), 1);
        EXPECT_EQ(follow->*row.flag, row.value);
    }
}

TEST_F(FollowModelTest, TheScriptInterfaceIsPublishedInItsOrder)
{
    const std::string text = herotest::enumOf(&eFollowCameraCtrl::_TypeInfo);
    const std::string head =
        "prop useCollision bool 1; prop skipWater bool 1; prop isFrozen bool 0; prop useTargetPitch bool 0; "
        "prop forceViewYaw float -1; prop svInterpTotal float 30; prop svToggleTime float 15; "
        "prop svEaseFrom float 25; prop svEaseTo float 25; prop svPitchLerpBgn float 2; "
        "prop svPitchSpeed float 4; prop svYawSpeed float 5; event beginSubjectiveView; event endSubjectiveView; "
        "msg enableSubjectiveView; msg disableSubjectiveView; msg cut; msg enterCameraZone eCameraZonePacket; "
        "msg leaveCameraZone; msg makeCurrent; msg scheduleCurrent; prop defaultOptimalR float 280; "
        "prop defaultOptimalH float 180; prop keepDirection bool 0; prop rsXDegsPerFrame float 7; "
        "prop rsYDegsPerFrame float 1; prop rsYMaxPitch float 60; prop rsYMinPitch float -15; "
        "prop rsActive bool 1; prop rsXActive bool 1; prop rsYActive bool 1; prop rsCanShowIcon bool 1; "
        "prop yawStep float 0; prop cdrOffset float 120; prop backPropagation bool 1; "
        "msg setOptimalRH eFloatPair; msg setDefaultRH; msg enableCollisions; msg disableCollisions; "
        "msg disableZBlendOnce; prop allowAutoYR bool 0; prop useDummyTargetForResponse bool 1; "
        "msg freezeCamera; msg unfreezeCamera; ";
    // If the text is shorter than the expected head, substr returns what there is and the
    // comparison fails instead of throwing.
    EXPECT_EQ(text.substr(0, head.size()), head);
    // The eased values, then the camera target's own list.
    const size_t influence = text.find("secondTargetInfluence");
    const size_t rStep = text.find("rStep");
    const size_t hStep = text.find("hStep");
    const size_t target = text.find("prop useTracePoint");
    EXPECT_LT(influence, rStep);
    EXPECT_LT(rStep, hStep);
    EXPECT_LT(hStep, target);
    // A name that is not found gives npos, the largest value. For the first three the next
    // less-than check fails on it, but a missing last one would pass them all, hence this separate
    // check.
    EXPECT_NE(target, std::string::npos);
}

TEST_F(FollowModelTest, AZoneThatGoesFirstLeavesNothingDangling)
{
    // The controller counts the packet and reads the zone's transform
    // through a weak link.
    eRef<eTransform> zone(new eTransform("zone", nullptr));
    eRef<eCameraZonePacket> p = packet(1, 300, 200);
    follow->_packet = p;
    follow->_packetXform = zone;
    // Kept only to compare identity once the test has given up its own reference; it does not hold
    // the packet.
    eCameraZonePacket* raw = p;
    p = nullptr;
    zone = nullptr;
    EXPECT_EQ(follow->_packetXform.get(), nullptr);
    EXPECT_EQ(follow->_packet->R, 300.0f) << "still held";
    EXPECT_EQ(static_cast<eCameraZonePacket*>(follow->_packet), raw);
    // The update has to cope with a directed packet whose transform is gone, the state a destroyed
    // zone leaves behind.
    follow->update(1.0f);
}

// Zero is refused as well as negative lengths. The length used instead, 30, is also the property's
// published default.
TEST(FollowCameraBegin, ANonPositiveTransitionLengthIsRefusedWithAWarningAndActsAs30)
{
    // Declared first and so destroyed last, after the application and the camera that are created
    // below.
    DiscFolder disc{"followbegin"};
    ensureEngine();
    std::filesystem::create_directories(disc.root / "output" / *eFS::getBuildPath());
    camrig::writeShakeArchive();
    eApplication app;
    eRef<eGameCamera> camera(new eGameCamera(eString("camera")));
    camera->fov = 52.0f;
    app.setObserver(camera);
    app.getScene()->setAsCurrent();
    for (float bad : {0.0f, -3.0f}) {
        SCOPED_TRACE(bad);
        testing::internal::CaptureStdout();
        // The hero is built while output is captured, because the warning comes during its
        // construction, when the controller begins.
        CameraActor hero("hero", &eFollowCameraCtrl::_TypeInfo, app.getScene(), ePoint3(0, 0, 0),
                         [bad](ScriptedHero& h, int g) { h.setProp(g, "svInterpTotal", bad); });
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("WARNING: hero: svInterpTotal"), std::string::npos) << out;
        auto* follow = hero.get<eFollowCameraCtrl>();
        EXPECT_EQ(follow->svTotal(), 30.0f);
        EXPECT_EQ(follow->_defaultFov, 52.0f) << "taken from the observer at begin";
        // Takes the hero out of the scene before the next round puts another of the same name
        // there.
        hero.h.actor->detach();
    }
    theFactory.purge();
}

TEST(FollowCameraDeath, AHeroWithoutABroadPhaseBoxIsTheTargetsFatalError)
{
    // The block runs in a child process, so the fatal exit with code 1 ends only that one. The
    // hero is a bare scripted one with no box, and the message is matched as a regular expression,
    // which is why its dots are escaped.
    EXPECT_EXIT(
        {
            ensureEngine();
            eApplication app;
            ScriptedHero h("hero");
            app.getScene()->attachChild(h.actor, -1);
            h.declare(h.ns, &eFollowCameraCtrl::_TypeInfo, "camera");
            h.start();
        },
        testing::ExitedWithCode(1), "no ALBox\\. use /prop misc\\.sphere\\.radius = 1/ to create it\\.\\.\\.");
}
