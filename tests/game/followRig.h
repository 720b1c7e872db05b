// The follow controller on an actor of its own, under a game camera of an
// application on a disc of the test's own. The scene has no floor, so
// targets keep the height they start at.
#pragma once

#include "cameraRig.h"
#include "core/Application.h"
#include "core/discFolder.h"
#include "game/camera/FollowCameraCtrl.h"
#include "heroScript.h"
#include "scene/Scene.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

namespace followrig {

using herotest::ScriptedHero;

using camrig::expectNear;

// A 16-bit angle from degrees.
inline int units(float degrees)
{
    return int(degrees * 65536.0f / 360.0f);
}

// An actor with a broad-phase box carrying one camera gadget, in the scene;
// props sets the gadget's properties before the actor starts.
struct CameraActor {
    ScriptedHero h;
    int gadget = -1;
    CameraActor(const char* name, const eTypeInfo* type, eScene* scene, const ePoint3& at,
                const std::function<void(ScriptedHero&, int)>& props = nullptr)
        : h(name)
    {
        h.actor->setNoCollisionFlags(0);
        scene->attachChild(h.actor, -1);
        gadget = h.declare(h.ns, type, "camera");
        h.setString("misc", "box.x", "100");
        h.setString("misc", "box.y", "100");
        h.setString("misc", "box.z", "200");
        if (props)
            props(h, gadget);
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

// A hero at the origin whose follow controller the game camera has taken.
class FollowHeroTest : public FollowCameraTest {
protected:
    std::unique_ptr<CameraActor> hero;
    eFollowCameraCtrl* follow = nullptr;

    void SetUp() override
    {
        FollowCameraTest::SetUp();
        hero = std::make_unique<CameraActor>("hero", &eFollowCameraCtrl::_TypeInfo, app.getScene(), ePoint3(0, 0, 0));
        follow = hero->get<eFollowCameraCtrl>();
        hero->h.send("makeCurrent");
        frame();
    }
    void TearDown() override
    {
        camera->setALBox(nullptr);
        hero.reset();
        FollowCameraTest::TearDown();
    }
};

} // namespace followrig
