// The follow controller as the game camera's follow controller: made current
// by its messages, the eye R and H behind the followed actor's heading at
// once; and the double target standing in for the game
// camera's target: activated once, given back only while it still stands
// there, its middle point, and never a dead target on either side.
#include "core/Application.h"
#include "core/discFolder.h"
#include "cameraRig.h"
#include "game/camera/DoubleCameraTarget.h"
#include "game/camera/FollowCameraCtrl.h"
#include "heroScript.h"
#include "scene/Scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>

namespace {

using herotest::ScriptedHero;

void expectNear(const ePoint3& a, const ePoint3& b, float tolerance)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// A 16-bit angle from degrees.
int units(float degrees)
{
    return int(degrees * 65536.0f / 360.0f);
}

// An actor with a broad-phase box carrying one camera gadget, in the scene.
struct CameraActor {
    ScriptedHero h;
    int gadget = -1;
    CameraActor(const char* name, const eTypeInfo* type, eScene* scene, const ePoint3& at) : h(name)
    {
        h.actor->setNoCollisionFlags(0);
        scene->attachChild(h.actor, -1);
        gadget = h.declare(h.ns, type, "camera");
        h.setString("misc", "box.x", "100");
        h.setString("misc", "box.y", "100");
        h.setString("misc", "box.z", "200");
        h.start();
        place(at, 0);
    }
    template <class G>
    G* get()
    {
        return h.gadget<G>(gadget);
    }
    void place(const ePoint3& at, int yaw)
    {
        const eQuat q(ePoint3(0, 0, 1), yaw, true);
        h.actor->local.position = at;
        h.actor->local.rotation = q;
        h.actor->setWorld(eSRP(q, at, 1.0f));
    }
};

// The game camera of an application on a disc of the test's own; the scene
// has no floor, so targets keep the height they start at.
class FollowCameraTest : public ::testing::Test {
protected:
    DiscFolder disc{"followcam"};
    eApplication app;
    eRef<eGameCamera> camera;

    void SetUp() override
    {
        ensureEngine();
        std::filesystem::create_directories(disc.root / "output" / *eFS::getBuildPath());
        camrig::writeShakeArchive();
        camera = new eGameCamera(eString("camera"));
        app.setObserver(camera);
        app.getScene()->setAsCurrent();
    }
    void TearDown() override { theFactory.purge(); }

    void frame(float dt = 1.0f) { camera->evalFrame(dt, 0.0f); }
};

} // namespace

TEST_F(FollowCameraTest, MakeCurrentCutsToTheEyeBehindTheActorAtTheDefaultDistanceAndHeight)
{
    // The actor faces its -y: the eye is R along its +y and H along its +z,
    // turned with the actor's whole rotation, as the demo pads expect.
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
        {"tilted 30 degrees about x", ePoint3(1, 0, 0), 30.0f, ePoint3(0, 332.48712f, 15.884573f)},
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

    // A blend back reaches the controller: its eye is where the blend goes.
    eMsg back("blend_to_game_camera");
    camera->vhandler(&back);
    ASSERT_EQ(camera->blendCount, 2);
    for (int i = 0; i < 46; ++i)
        frame();
    EXPECT_EQ(camera->blendCount, 1);
    expectNear(camera->local.position, ePoint3(0, 280, 180), 1e-3f);
}

TEST_F(FollowCameraTest, TheEyeFollowsTheActorAndStandsBehindANewHeadingInTheSameFrame)
{
    CameraActor hero("hero", &eFollowCameraCtrl::_TypeInfo, app.getScene(), ePoint3(0, 0, 0));
    hero.h.send("makeCurrent");
    frame();
    hero.place(ePoint3(50, -20, 0), 0);
    frame();
    expectNear(camera->local.position, ePoint3(50, 260, 180), 1e-3f);

    // The hero's stick is relative to the view: a sudden quarter turn is
    // followed at once, not swung round over later frames.
    hero.place(ePoint3(50, -20, 0), units(90.0f));
    frame(0.5f);
    expectNear(camera->local.position, ePoint3(330, -20, 180), 0.06f);
    expectNear(camera->direction, ePoint3(-280, 0, -60).normalize(), 3e-4f);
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
