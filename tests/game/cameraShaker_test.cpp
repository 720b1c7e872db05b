// The camera shaker gadget: "shake" sent to it shakes the application's game
// camera as the same message sent to the camera does, with or without a
// scale; with no observer there is nothing to shake and the message is not
// handled.
#include "cameraRig.h"
#include "core/Application.h"
#include "core/messages.h"
#include "game/camera/GCamera.h"

#include <gtest/gtest.h>

namespace {

struct Shaken {
    int answer;
    float time, scale;
};

// The answer and the camera's shake after "shake" (scaled when scale > 0)
// reaches it, through the shaker or sent straight to it.
Shaken shake(bool throughShaker, float scale)
{
    eApplication app;
    eRef<eGameCamera> camera(new eGameCamera(eString("camera")));
    app.setObserver(camera);
    eRef<eCameraShaker> shaker(new eCameraShaker);
    eRef<eMsg> msg = scale > 0.0f ? eRef<eMsg>(new eRefMsg("shake", new eFloat(scale))) : eRef<eMsg>(new eMsg("shake"));
    const int answer = throughShaker ? shaker->vhandler(msg) : camera->vhandler(msg);
    Shaken s{answer, camera->shakeTime, camera->shakeScale};
    app.setObserver(nullptr);
    return s;
}

TEST(CameraShaker, ShakesTheGameCameraAsTheCameraItselfWould)
{
    camrig::ShakeDisc disc;
    for (float scale : {0.0f, 2.5f}) {
        SCOPED_TRACE(scale);
        const Shaken direct = shake(false, scale), relayed = shake(true, scale);
        EXPECT_EQ(direct.answer, 1);
        EXPECT_EQ(relayed.answer, direct.answer);
        EXPECT_EQ(relayed.time, 0.0f);
        EXPECT_EQ(relayed.time, direct.time);
        EXPECT_EQ(relayed.scale, scale > 0.0f ? scale : 1.0f);
        EXPECT_EQ(relayed.scale, direct.scale);
    }
}

TEST(CameraShaker, WithoutAnObserverNothingIsShaken)
{
    eApplication app;
    app.setObserver(nullptr);
    eRef<eCameraShaker> shaker(new eCameraShaker);
    eMsg msg("shake");
    EXPECT_EQ(shaker->vhandler(&msg), -1);
}

} // namespace
