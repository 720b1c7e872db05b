// The scripted start point and the zone camera installer: the marker at its
// placement at once, under the scene root, found by the start search and gone
// after end; the widened zone, the path camera kept and the camera target
// raised on entering; each step of the installer skipped when what it works
// on is not there. And the disc's hero with his puff.
#include "core/Application.h"
#include "core/messages.h"
#include "cameraRig.h"
#include "dvd/dvd.h"
#include "engineReady.h"
#include "gadgets/BugFinder.h"
#include "game/GameApplication.h"
#include "game/camera/CameraTarget.h"
#include "game/camera/PathCameraCtrl.h"
#include "game/camera/GameCamera.h"
#include "heroScript.h"
#include "levelLoad.h"
#include "render/Environment.h"
#include "render/Observer.h"
#include "scene/Pivot.h"
#include "scene/Proxy.h"
#include "scene/Scene.h"
#include "scene/Zone.h"
#include "scene/actions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

using herotest::ScriptedHero;

namespace {

// A level with a hero.
class LevelLogicStart : public testing::Test {
protected:
    camrig::ShakeDisc disc;
    eGameApplication app;
    ScriptedHero hero;

    void SetUp() override
    {
        hero.start();
        app.setHero(hero.actor);
        app.getScene()->attachChild(hero.actor, 0);
        app.getScene()->clock = 0.0f;
    }
    template <class G>
    eRef<G> gadget(const char* name)
    {
        eRef<G> g(new G);
        g->setName(eString(name));
        return g;
    }
};

TEST_F(LevelLogicStart, TheMarkerIsPlacedAtOnceAndGoneAfterEnd)
{
    eRef<ePlayerStart> start = gadget<ePlayerStart>("pim01");
    start->posX = 10.0f;
    start->posY = -20.0f;
    start->posZ = 30.0f;
    start->yaw = 90.0f;
    testing::internal::CaptureStdout();
    start->begin(hero.actor, nullptr);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("INFO: creating."), std::string::npos);

    eScene* scene = app.getScene();
    eProxy* marker = start->getMarker();
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(scene->getIthChild(scene->getNumChildren() - 1), marker);
    EXPECT_EQ(marker->getName(), "pim01");
    EXPECT_EQ(marker->category, eProxy::HERO);
    const float h = std::sqrt(0.5f);
    for (const eSRP* srp : {&marker->getLocalSRP(), &marker->getWorldSRP()}) {
        EXPECT_NEAR(srp->rotation.x, 0.0f, 1e-6f);
        EXPECT_NEAR(srp->rotation.y, 0.0f, 1e-6f);
        EXPECT_NEAR(srp->rotation.z, h, 1e-4f);
        EXPECT_NEAR(srp->rotation.w, h, 1e-4f);
        EXPECT_EQ(srp->position, ePoint3(10, -20, 30));
        EXPECT_EQ(srp->scale, 1.0f);
    }

    // The start search finds it by name and puts the hero there.
    testing::internal::CaptureStdout();
    app.restart();
    EXPECT_NE(testing::internal::GetCapturedStdout().find("PlayerStart <pim01> found at (10, -20, 30)"),
              std::string::npos);
    EXPECT_EQ(hero.actor->world.position, ePoint3(10, -20, 30));
    EXPECT_EQ(app.getPlayerStart(), "pim01");

    start->end(hero.actor, nullptr);
    EXPECT_EQ(scene->findNode(eString("pim01")), nullptr);
    EXPECT_EQ(start->getMarker(), nullptr);
}

// A camera controller that is no path camera.
class FixedCam : public eCameraCtrl {
public:
    void eval(eObserver*, float, float) override {}
    void setTarget(ePivot*) override {}
    void reset(eObserver*) override {}
};

// A zone named "BoxZone02" (a box unless told otherwise) whose first enter
// action, when it has one, aims at an observer run by a path camera.
struct Zone {
    eRef<eZone> zone;
    eRef<eObserver> camera{new eObserver};
    eRef<ePathCamCtrl> path{new ePathCamCtrl};
    explicit Zone(eScene* scene, bool box = true, bool withAction = true)
    {
        zone = box ? static_cast<eZone*>(new eBoxZone(eBox3(ePoint3(-10, -20, -30), ePoint3(10, 20, 30))))
                   : static_cast<eZone*>(new eSphereZone);
        zone->setName("BoxZone02");
        scene->attachChild(zone, -1);
        camera->attachCtrl(path);
        if (withAction) {
            eAction cut(camera, eString("cut"), nullptr, 0.0f, false);
            zone->addEnterAction(cut);
        }
    }
    ~Zone() { zone->detach(); }
    eBox3& box() { return static_cast<eBoxZone*>(static_cast<eZone*>(zone))->box; }
    eActionTable& enter() { return zone->getEnterActions(); }
    eActionTable& leave() { return zone->leaveActions; }
};

TEST_F(LevelLogicStart, TheInstallerWidensKeepsThePathCameraAndRaisesTheTarget)
{
    Zone z(app.getScene());
    eRef<ePim3L01BoxZoneCameraInstaller> installer = gadget<ePim3L01BoxZoneCameraInstaller>("installer");
    ASSERT_TRUE(z.path->detachAtEnd);
    installer->begin(hero.actor, nullptr);
    EXPECT_EQ(z.box().min, ePoint3(-210, -20, -30));
    EXPECT_EQ(z.box().max, ePoint3(210, 320, 30));
    EXPECT_FALSE(z.path->detachAtEnd);

    eActionTable& enter = z.zone->getEnterActions();
    ASSERT_EQ(enter.actions.count, 2);
    ASSERT_EQ(z.zone->leaveActions.actions.count, 1);
    for (eAction* a : {&enter.actions[1], &z.zone->leaveActions.actions[0]}) {
        EXPECT_EQ(static_cast<eRefCounter*>(a->target), hero.actor.operator Actor*());
        EXPECT_EQ(a->msgName, "offsetZ.blend");
        EXPECT_EQ(a->delay, 0.0f);
        EXPECT_FALSE(a->once);
    }

    // Entering tells the hero; its camera target blends up by 256 over one
    // second of scene time, eased, and back on leaving.
    hero.heard();
    enter.actions[1].immediateExec(z.zone);
    EXPECT_EQ(hero.heard(), "offsetZ.blend");
    eScene* scene = app.getScene();
    eRef<eCameraTarget> target(new eCameraTarget);
    target->offsetZ.restart(scene);
    eRefMsg up(eString("offsetZ.blend"), enter.actions[1].param);
    EXPECT_EQ(eCameraTarget::handler(target, &up), 1);
    scene->clock = 15.0f;
    const float half = target->offsetZ.computeValue();
    EXPECT_GT(half, 100.0f);
    EXPECT_LT(half, 156.0f);
    scene->clock = 30.0f;
    EXPECT_EQ(target->offsetZ.computeValue(), 256.0f);
    eRefMsg down(eString("offsetZ.blend"), z.leave().actions[0].param);
    EXPECT_EQ(eCameraTarget::handler(target, &down), 1);
    scene->clock = 60.0f;
    EXPECT_EQ(target->offsetZ.computeValue(), 0.0f);
}

TEST_F(LevelLogicStart, TheInstallerSkipsEachStepThatFindsNothingToWorkOn)
{
    eScene* scene = app.getScene();
    const auto install = [&] {
        gadget<ePim3L01BoxZoneCameraInstaller>("installer")->begin(hero.actor, nullptr);
    };
    // A node of that name that is no zone: nothing at all.
    {
        eRef<eTransform> notAZone(new eTransform(eString("BoxZone02"), scene));
        install();
        notAZone->detach();
    }
    // No hero: nothing at all.
    {
        Zone z(scene);
        app.setHero(nullptr);
        install();
        app.setHero(hero.actor);
        EXPECT_EQ(z.box().max, ePoint3(10, 20, 30));
        EXPECT_EQ(z.enter().actions.count, 1);
        EXPECT_TRUE(z.path->detachAtEnd);
    }
    // A zone that is no box is not widened; the rest is done.
    {
        Zone z(scene, false);
        install();
        EXPECT_FALSE(z.path->detachAtEnd);
        EXPECT_EQ(z.enter().actions.count, 2);
    }
    // No enter action before: only the camera step is skipped.
    {
        Zone z(scene, true, false);
        install();
        EXPECT_EQ(z.box().max, ePoint3(210, 320, 30));
        ASSERT_EQ(z.enter().actions.count, 1);
        EXPECT_EQ(z.enter().actions[0].msgName, "offsetZ.blend");
    }
    // A first action aimed at no observer, or an observer run by another
    // controller or by none: the camera is left as it is.
    const std::function<void(Zone&)> others[] = {
        [](Zone& z) { z.enter().actions[0].target = new eTransform; },
        [](Zone& z) { z.camera->attachCtrl(new FixedCam); },
        [](Zone& z) { z.camera->detachCtrl(); },
    };
    for (const auto& spoil : others) {
        Zone z(scene);
        spoil(z);
        install();
        EXPECT_TRUE(z.path->detachAtEnd);
        EXPECT_EQ(z.box().max, ePoint3(210, 320, 30));
        EXPECT_EQ(z.enter().actions.count, 2);
        EXPECT_EQ(z.leave().actions.count, 1);
    }
}

} // namespace

namespace {

// The sample disc's hero hangs his puff in the level he begins in: the
// effect from build/gcn/puff.ar under the shared effects environment, off
// and paused until his jump mode plays it.
TEST(LevelLogicPuff, TheHeroHangsHisPuffInTheLevelOff)
{
    ensureEngine();
    eApplication app;
    DVDHostSetRoot(PIM2_BINARY_DIR "/disc");
    eRef<eScene> scene(new eScene);
    app.setObserver(new eGameCamera(eString("Observer")));
    eRef<Actor> hero = Actor::load("characters/pim/scripts/murok.def");
    hero->setName("$hero");
    scene->attachChild(hero, 0);
    hangUserInterface(scene);
    beginScene(scene);

    auto* effects = dynamic_cast<eEnvironment*>(scene->findNode(eString("eAddFX_ROOT_GROUP_NAME")));
    ASSERT_NE(effects, nullptr);
    ASSERT_EQ(effects->getNumChildren(), 1);
    auto* puff = dynamic_cast<ePivot*>(effects->getIthChild(0));
    ASSERT_NE(puff, nullptr);
    EXPECT_EQ(puff->getName(), "puff");
    EXPECT_FALSE(puff->flags & NODE_ENABLED);
    EXPECT_TRUE(puff->paused);
    EXPECT_NE(puff->getAnimByName(eString("puff")), -1);
    endScene(scene);
    scene->discard();
}

} // namespace
