// camdemo DISC snow [FRAMES [OUT]]: plays the sample disc headless and
// follows the snow camera on the probe level's snow slope
// (tools/mkscene_snowcam.cpp). Once the boot sequence is over (frame 440)
// it loads level 3, the probe level, and on the next frame sends the slope's
// rider "snowCameraOn", which makes its snow camera the game camera's. The
// rider slides down the slope, passes under the short marked roof and, at
// the end of its track, is back at the top at once.
//
// From the frame after the message on it prints, among the game's own
// lines, one line a frame (FRAMES lines, default 560):
//   snow <frame> rider x y z tp x y z lag x y z state s ceiling c offset o
//       aim x y z yaw y eye x y z
// with the rider's position, the snow camera's trace point (the curved
// ground point under the rider), its lagging trace point and catch-up state,
// its time under a marked ceiling, the target's height offset, the point it
// aims at (getTargetPos), the game camera's heading in degrees (0 north,
// 90 east) and its eye, all at the end of the frame. With OUT, every tenth
// frame is also written as OUT/<frame>_snow.png.
#include "camdemo.h"
#include "mkscene_snowcam.h"

#include "core/messages.h"
#include "game/camera/SnowCameraCtrl.h"
#include "scene/Scene.h"
#include "script/Actor.h"

#include <cmath>
#include <cstdio>

namespace camdemo {

namespace {

// The probe level's number in the level list.
constexpr int kProbeLevel = 3;

Actor* rider(eApplication* app)
{
    eScene* scene = app->getScene();
    eNode* node = scene ? scene->findNode(eString(snowcam::kRider)) : nullptr;
    return node && node->instanceOf(&Actor::_TypeInfo) ? static_cast<Actor*>(node) : nullptr;
}

void printSnow(int frame, Actor* actor, eGameCamera* camera)
{
    auto* c = static_cast<eSnowCameraCtrl*>(actor->findGadget(&eSnowCameraCtrl::_TypeInfo));
    if (!c) {
        std::printf("snow %d no snow camera\n", frame);
        return;
    }
    std::printf("snow %d", frame);
    printPoint("rider", actor->world.position);
    printPoint("tp", c->tracePoint);
    printPoint("lag", c->_snowTracePt);
    std::printf(" state %d ceiling %.2f offset %.2f", c->_snowTraceState, double(c->_underCeilingTime),
                double(c->_offsetValue));
    printPoint("aim", c->getTargetPos());
    const ePoint3& d = camera->direction;
    std::printf(" yaw %.2f", double(std::atan2(d.x, d.y) * 57.29578f));
    printPoint("eye", camera->getWorldSRP().position);
    std::printf("\n");
}

} // namespace

int snowRun(const char* disc, int frames, const std::filesystem::path& outDir)
{
    eApplication* app = startDemo({"camdemo", "--disc", disc}, &makeDemo);
    const int first = kMoveFrame + 2;
    for (int frame = 1; frame < first + frames; ++frame) {
        if (frame == kMoveFrame)
            static_cast<ePim2Gamelet*>(app)->loadLevel(kProbeLevel);
        if (frame == kMoveFrame + 1) {
            Actor* actor = rider(app);
            if (!actor) {
                std::printf("snow: no %s on level %d\n", snowcam::kRider, kProbeLevel);
                hostExit(1);
            }
            eMsg on("snowCameraOn");
            actor->send(actor, &on);
        }
        runFrame(app);
        if (frame < first)
            continue;
        eGameCamera* camera = gameCamera(app);
        Actor* actor = rider(app);
        if (camera && actor)
            printSnow(frame, actor, camera);
        else
            std::printf("snow %d no game camera or rider\n", frame);
        if (!outDir.empty() && frame % 10 == 0)
            writeFramePicture(outDir, frame, "snow");
    }
    std::fflush(stdout);
    hostExit(0);
    return 0;
}

} // namespace camdemo
