// The follow controller as the game camera's follow controller: made current
// by its messages, cut to the eye R and H behind the followed actor's
// heading, blended in from where the view was, dragged along by a moving
// actor; and the double target standing in for the game
// camera's target: activated once, given back only while it still stands
// there, its middle point, and never a dead target on either side.
#include "core/Application.h"
#include "core/discFolder.h"
#include "cameraRig.h"
#include "followRig.h"
#include "game/camera/DoubleCameraTarget.h"
#include "game/camera/FollowCameraCtrl.h"
#include "heroScript.h"
#include "scene/Scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>

using namespace followrig;

TEST_F(FollowCameraTest, MakeCurrentCutsToTheEyeBehindTheActorAtTheDefaultDistanceAndHeight)
{
    // The actor faces its -y: the eye is R along its +y and H along its +z,
    // turned with the actor's heading only: the reset position is level.
    const struct {
        const char* what;
        ePoint3 axis;
        float degrees;
        ePoint3 offset;
    } rows[] = {
        {"facing -y", ePoint3(0, 0, 1), 0.0f, ePoint3(0, 280, 180)},
        {"a quarter turn", ePoint3(0, 0, 1), 90.0f, ePoint3(280, 0, 180)},
        {"about", ePoint3(0, 0, 1), 180.0f, ePoint3(0, -280, 180)},
        {"an eighth the other way", ePoint3(0, 0, 1), -45.0f, ePoint3(-197.98990f, 197.98990f, 180)},
        {"tilted 30 degrees about x", ePoint3(1, 0, 0), 30.0f, ePoint3(0, 280, 180)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const ePoint3 at(100, 200, 30);
        CameraActor hero("hero", &eFollowCameraCtrl::_TypeInfo, app.getScene(), at);
        const eQuat q(row.axis, units(row.degrees), true);
        hero.h.actor->local.rotation = q;
        hero.h.actor->setWorld(eSRP(q, at, 1.0f));
        EXPECT_EQ(hero.h.send("makeCurrent"), 1);
        frame();
        auto* follow = hero.get<eFollowCameraCtrl>();
        ASSERT_EQ(camera->blendCount, 1);
        EXPECT_EQ(camera->getFollowCtrl(), static_cast<eCameraCtrl2*>(follow));
        EXPECT_EQ(camera->getCameraTarget(), static_cast<eCameraTarget*>(follow));
        EXPECT_EQ(follow->getGameCamera(), camera.operator eGameCamera*());

        const ePoint3 eye = at + row.offset;
        const ePoint3 lookAt = at + ePoint3(0, 0, 120);
        // The rotations are made from 16-bit angles.
        expectNear(camera->local.position, eye, 0.06f);
        expectNear(camera->direction, (lookAt - eye).normalize(), 3e-4f);
        hero.h.actor->detach();
    }
}

TEST_F(FollowCameraTest, ScheduleCurrentTakesTheControllerWithoutCuttingAway)
{
    CameraActor hero("hero", &eFollowCameraCtrl::_TypeInfo, app.getScene(), ePoint3(0, 0, 0));
    eRef<eCamera> level = camrig::levelCamera("level", ePoint3(500, 0, 100));
    camera->cutTo(level, PATH_SEARCH_NONE);
    EXPECT_EQ(hero.h.send("scheduleCurrent"), 1);
    frame();
    EXPECT_EQ(camera->getFollowCtrl(), static_cast<eCameraCtrl2*>(hero.get<eFollowCameraCtrl>()));
    ASSERT_EQ(camera->blendCount, 1);
    EXPECT_EQ(camera->getSlaveCamera(), level.operator eCamera*()) << "the level camera still shows";
    expectNear(camera->local.position, ePoint3(500, 0, 100), 0.0f);

    // A blend back reaches the controller. It starts where the view is,
    // brought within the optimal distance of the target point: the level
    // camera's (500, 0, 100) scaled to sqrt(280^2 + 180^2). The actor stands
    // still, so nothing draws the eye back behind it.
    eMsg back("blend_to_game_camera");
    camera->vhandler(&back);
    ASSERT_EQ(camera->blendCount, 2);
    for (int i = 0; i < 46; ++i)
        frame();
    EXPECT_EQ(camera->blendCount, 1);
    // (The floorless target point settles by a hair meanwhile.)
    const float m = std::sqrt(280.0f * 280.0f + 180.0f * 180.0f);
    const ePoint3 start = ePoint3(500, 0, 100) * (m / ePoint3(500, 0, 100).length());
    expectNear(camera->local.position, start, 0.5f);
}

TEST_F(FollowCameraTest, AMovingActorDragsTheEyeAtItsDistanceAndATurnDoesNotSwingIt)
{
    CameraActor hero("hero", &eFollowCameraCtrl::_TypeInfo, app.getScene(), ePoint3(0, 0, 0));
    hero.h.send("makeCurrent");
    frame();
    auto* follow = hero.get<eFollowCameraCtrl>();
    hero.place(ePoint3(50, -20, 0), 0);
    frame();
    // The distance model holds from the new target point, and the line of
    // sight turns towards it by the 5 degrees per time unit the rotation
    // limit allows, not the whole 9.46: the eye is dragged, not set behind
    // the actor.
    const ePoint3 d = follow->getEye() - ePoint3(50, -20, 0);
    EXPECT_NEAR(std::sqrt(d.x * d.x + d.y * d.y), 280.0f, 1e-2f);
    EXPECT_NEAR(d.z, 180.0f, 1e-2f);
    const float turned = std::atan2(-d.x, d.y) * 180.0f / 3.14159265f;
    EXPECT_NEAR(turned, 5.0f, 1e-3f);

    // A sudden quarter turn of the actor does not swing the eye round to
    // its new back: it stays on the +y side.
    hero.place(ePoint3(50, -20, 0), units(90.0f));
    for (int i = 0; i < 4; ++i)
        frame(0.5f);
    const ePoint3 seen = camera->local.position - ePoint3(50, -20, 0);
    EXPECT_LT(std::fabs(std::atan2(seen.x, seen.y)), 5.0f * 3.14159265f / 180.0f);
}

TEST(FollowCameraDeath, MakeCurrentWithoutAGameCameraIsTheGadgetsError)
{
    EXPECT_EXIT(
        {
            ensureEngine();
            eApplication app;
            app.setObserver(new eObserver);
            CameraActor hero("hero", &eFollowCameraCtrl::_TypeInfo, app.getScene(), ePoint3(0, 0, 0));
            hero.h.send("makeCurrent");
        },
        testing::ExitedWithCode(1), "eGameCamera not found\\.");
}

// ---- the double target

namespace {

class DoubleTargetTest : public FollowCameraTest {
protected:
    std::unique_ptr<CameraActor> hero, other;
    eFollowCameraCtrl* follow = nullptr;
    eDoubleCameraTarget* twin = nullptr;

    void SetUp() override
    {
        FollowCameraTest::SetUp();
        hero = std::make_unique<CameraActor>("hero", &eFollowCameraCtrl::_TypeInfo, app.getScene(),
                                             ePoint3(0, 0, 0));
        other = std::make_unique<CameraActor>("other", &eDoubleCameraTarget::_TypeInfo, app.getScene(),
                                              ePoint3(400, 0, 100));
        follow = hero->get<eFollowCameraCtrl>();
        twin = other->get<eDoubleCameraTarget>();
        hero->h.send("makeCurrent");
        frame();
    }
    int send(const char* name) { return other->h.send(name); }
    eCameraTarget* target() const { return camera->getCameraTarget(); }
};

} // namespace

TEST_F(DoubleTargetTest, ActivatingTwiceKeepsTheTargetSavedTheFirstTime)
{
    EXPECT_EQ(send("activate"), 1);
    EXPECT_EQ(target(), static_cast<eCameraTarget*>(twin));
    EXPECT_EQ(twin->getProxiedTarget(), static_cast<eCameraTarget*>(follow));
    EXPECT_EQ(send("activate"), 1);
    ASSERT_EQ(twin->getProxiedTarget(), static_cast<eCameraTarget*>(follow)) << "not itself";
    frame();
    EXPECT_EQ(send("passivate"), 1);
    EXPECT_EQ(target(), static_cast<eCameraTarget*>(follow));
    EXPECT_FALSE(twin->active);
}

TEST_F(DoubleTargetTest, PassivatingAfterAnotherTargetTookItsPlaceLeavesThatTarget)
{
    send("activate");
    CameraActor third("third", &eFollowCameraCtrl::_TypeInfo, app.getScene(), ePoint3(-300, 0, 0));
    third.h.send("makeCurrent");
    frame();
    ASSERT_EQ(target(), static_cast<eCameraTarget*>(third.get<eFollowCameraCtrl>()));
    EXPECT_TRUE(twin->active) << "the change of controller leaves the flag";
    send("passivate");
    EXPECT_EQ(target(), static_cast<eCameraTarget*>(third.get<eFollowCameraCtrl>()));
    EXPECT_FALSE(twin->active);
    third.h.actor->detach();
}

TEST_F(DoubleTargetTest, TheLookAtPointMovesFromTheFollowedTargetTowardsTheSecondActor)
{
    send("activate");
    // Views made from now on look through the double target.
    camera->cutTo(nullptr, PATH_SEARCH_NONE);
    const struct {
        float ratio;
        ePoint3 lookAt;
    } rows[] = {
        {0.0f, ePoint3(0, 0, 120)},
        {0.5f, ePoint3(200, 0, 170)},
        {1.0f, ePoint3(400, 0, 220)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.ratio);
        eRefMsg set("ratio.set", new eFloat(row.ratio));
        EXPECT_EQ(other->h.actor->send(other->h.actor, &set), 1);
        expectNear(twin->getLookAtPt(), row.lookAt, 1e-4f);
        // The game camera's blend entries look at the same point.
        frame();
        expectNear(camera->entry(0).lookAt, row.lookAt, 1e-3f);
    }
}

TEST_F(DoubleTargetTest, AnEndingSecondActorGivesTheGameCameraItsTargetBack)
{
    send("activate");
    other->h.actor->end();
    EXPECT_EQ(target(), static_cast<eCameraTarget*>(follow));
    EXPECT_FALSE(twin->active);
}

TEST_F(DoubleTargetTest, ADestroyedSecondActorGivesTheGameCameraItsTargetBack)
{
    send("activate");
    other->h.actor->detach();
    other.reset();
    EXPECT_EQ(target(), static_cast<eCameraTarget*>(follow));
    frame();
}

TEST_F(DoubleTargetTest, ADeadProxiedTargetIsForgottenNotCalled)
{
    send("activate");
    hero->h.actor->detach();
    hero.reset();
    EXPECT_EQ(twin->getProxiedTarget(), nullptr);
    // Standing for its own actor, it still answers.
    expectNear(twin->getTargetPos(), ePoint3(400, 0, 100), 0.0f);
    expectNear(twin->getLookAtPt(), ePoint3(400, 0, 220), 0.0f);
    twin->preUpdate();
    twin->preEval(1.0f, 1.0f);
    twin->postUpdate();
}

TEST(DoubleTargetDeath, ActivatingWithoutACameraTargetIsTheGadgetsError)
{
    EXPECT_EXIT(
        {
            ensureEngine();
            DiscFolder disc("doubletargetdeath");
            std::filesystem::create_directories(disc.root / "output" / *eFS::getBuildPath());
            camrig::writeShakeArchive();
            eApplication app;
            app.setObserver(new eGameCamera(eString("camera")));
            CameraActor other("other", &eDoubleCameraTarget::_TypeInfo, app.getScene(), ePoint3(0, 0, 0));
            other.h.send("activate");
        },
        testing::ExitedWithCode(1), "something went wrong: gameCamera->getCameraTarget\\(\\) is null\\.");
}
