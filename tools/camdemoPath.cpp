// camdemo DISC path [FRAMES [OUT]]: plays the sample disc headless from the
// square (level 2) and follows the game camera through the square's path
// camera show (tools/mkscene_pathcam.cpp, scripts/pathCameras.def). Once the
// boot sequence is over (frame 440) it moves the hero to the show's start
// point "pimPath", inside the zone that starts the show: cuts to the
// searching camera by each search type, the blend to the riding camera and
// its hand-back at the path's end, the field of view narrowed and widened,
// the shake.
//
// From then on it prints one line a frame (FRAMES lines, default 940),
// among the game's own lines:
//   path <frame> eye x y z yaw <degrees> fov <degrees> at <each entry's level
//       camera, oldest first; "follow" for the follow controller>
//       [<camera> t <parameter> dw <D - W>]...
// with, for each entry whose level camera has a path controller with a
// camera target, the path parameter and the target's distance from the
// path point less the camera's optimal distance; the yaw is the view's
// azimuth, atan2(x, y) of its direction. A line "path <frame> show <state>"
// tells each change of the show's state. Numbers have two decimals, the
// parameter four. With OUT, the frame of each change of state is also
// written as OUT/<frame>_<state>.png.
#include "camdemo.h"
#include "mkscene_pathcam.h"

#include "game/camera/PathCameraCtrl.h"
#include "pad/pad.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace camdemo {

namespace {

class SquareGamelet : public ePim2Gamelet {
public:
    bool init() override
    {
        const bool ok = ePim2Gamelet::init();
        _startLevel = 2; // the square
        return ok;
    }
};

eApplication* makeSquare()
{
    registerGameClasses();
    return new SquareGamelet;
}

void printFrame(int frame, eGameCamera* camera)
{
    std::printf("path %d", frame);
    printPoint("eye", camera->getWorldSRP().position);
    const ePoint3& d = camera->direction;
    std::printf(" yaw %.2f fov %.2f at", double(std::atan2(d.x, d.y) * 57.29578f), double(camera->fov));
    for (int n = 0; n < camera->blendCount; ++n) {
        const eCamera* slave = camera->entry(n).slaveCamera;
        std::printf(" %s", slave ? *slave->name : "follow");
    }
    for (int n = 0; n < camera->blendCount; ++n) {
        eCamera* slave = camera->entry(n).slaveCamera;
        ePathCamCtrl* p = slave ? asPathCamCtrl(slave->getCtrl()) : nullptr;
        eCameraTarget* target = p ? p->cameraTarget.get() : nullptr;
        if (!target || !p->path)
            continue;
        const float t = p->parameter;
        const float dw = p->targetDistance(target->getTargetPos(), p->path->getWSPoint(t), t) - slave->optimalDistance;
        std::printf(" [%s t %.4f dw %.2f]", *slave->name, double(t), double(dw));
    }
    std::printf("\n");
}

} // namespace

int pathRun(const char* disc, int frames, const std::filesystem::path& outDir)
{
    // A pad plugged in with nothing pressed: without one the menu opens.
    std::string message;
    if (!PADHostLoadScript("1 0 release A\n", message)) {
        std::fprintf(stderr, "camdemo: %s\n", message.c_str());
        return 1;
    }
    eApplication* app = startDemo({"camdemo", "--disc", disc}, &makeSquare);
    std::string state;
    for (int frame = 1; frame <= kMoveFrame + frames; ++frame) {
        if (frame == kMoveFrame) {
            // From a name just before the show's start point's, the next
            // start point is the show's.
            const std::string start = mkscene::kPathStart;
            static_cast<eGameApplication*>(app)->setPlayerStart(eString(start.substr(0, start.size() - 1).c_str()));
            nextStart(app);
        }
        runFrame(app);
        if (frame < kMoveFrame)
            continue;
        const std::string now = actorState(app, "pathCameraShow");
        if (now != state) {
            state = now;
            std::printf("path %d show %s\n", frame, state.c_str());
            if (!outDir.empty())
                writeFramePicture(outDir, frame, state.c_str());
        }
        if (eGameCamera* camera = gameCamera(app))
            printFrame(frame, camera);
        else
            std::printf("path %d no game camera\n", frame);
    }
    std::fflush(stdout);
    hostExit(0);
    return 0;
}

} // namespace camdemo
