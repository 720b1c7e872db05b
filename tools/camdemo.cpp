// camdemo DISC spine [FRAMES [OUT]]: plays the sample disc headless through the
// game's own start-up and frame loop and follows the game camera through
// level 1's camera show. Once the boot sequence is over (frame 440) it
// presses the developer key that moves the hero to the next start point,
// "pim02", which restarts the level there; the hero stands in the show's
// zone, and the show's script (scripts/cameraShow.def) cuts to a level
// camera, blends to another, blends back to the follow camera, cuts away and
// back and shakes the view.
//
// From that frame on it prints one line a frame (FRAMES lines, default 520),
// among the game's own lines, each beginning "cam ":
//   cam <frame> eye x y z dir x y z look x y z head H count C w <weights,
//       oldest first> at <each entry's level camera, oldest first;
//       "follow" for the follow controller> sub <sub-steps of the frame>
// and a line "cam <frame> show <state>" whenever the show's script changes
// state. The eye and the view direction are the game camera's at the end of
// the frame, the look-at point the newest entry's (the one the view blends
// towards); numbers have two decimals (direction and weights three). With OUT, the frame
// of each change of the show's state is also written as OUT/<frame>_<state>.png,
// and the frame 30 frames later as OUT/<frame>_<state>_later.png.
//
// camdemo DISC follow [FRAMES [OUT]]: the follow camera over its course on
// level 1, one line an update (camdemoFollow.cpp).
//
// camdemo DISC path [FRAMES [OUT]]: the square's path camera show, one line
// a frame (camdemoPath.cpp).
//
// camdemo DISC boat|course [FRAMES [OUT]]: the motorboat cameras round level
// 3's course, one line a frame (camdemoBoat.cpp).
//
// camdemo DISC snow [FRAMES [OUT]]: the snow camera on level 3's slope, one
// line a frame (camdemoSnow.cpp).
#include "camdemo.h"
#include "scene/Scene.h"
#include "script/Actor.h"
#include "script/State.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

using namespace camdemo;

namespace {

void printCamera(int frame, eGameCamera* camera)
{
    std::printf("cam %d", frame);
    printPoint("eye", camera->getWorldSRP().position);
    printPoint("dir", camera->direction, 3);
    printPoint("look", camera->newestEntry() ? camera->newestEntry()->lookAt : ePoint3(0, 0, 0));
    std::printf(" head %d count %d w", camera->blendHead, camera->blendCount);
    for (int n = 0; n < camera->blendCount; ++n)
        std::printf(" %.3f", double(camera->entry(n).weight));
    std::printf(" at");
    for (int n = 0; n < camera->blendCount; ++n) {
        const eCamera* slave = camera->entry(n).slaveCamera;
        std::printf(" %s", slave ? *slave->name : "follow");
    }
    std::printf(" sub %d\n", camera->lastSubSteps);
}

// The innermost state the show's actor is in; empty before it has one.
std::string showState(eApplication* app)
{
    return actorState(app, "cameraShow");
}

// A run's FRAMES and OUT checked, OUT made: false after the message.
bool runArgsOk(int frames, const std::filesystem::path& outDir)
{
    if (frames <= 0) {
        std::fprintf(stderr, "camdemo: FRAMES must be a positive number\n");
        return false;
    }
    std::error_code ec;
    if (!outDir.empty() && (std::filesystem::create_directories(outDir, ec), ec)) {
        std::fprintf(stderr, "camdemo: cannot make %s\n", outDir.string().c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const char* mode = argc >= 3 ? argv[2] : "";
    const bool known = !std::strcmp(mode, "spine") || !std::strcmp(mode, "follow") || !std::strcmp(mode, "path") ||
                       !std::strcmp(mode, "snow") || !std::strcmp(mode, "boat") || !std::strcmp(mode, "course");
    if (argc < 3 || argc > 5 || !known) {
        std::fprintf(stderr, "usage: camdemo DISC spine|follow|path|snow|boat|course [FRAMES [OUT]]\n");
        return 1;
    }
    const bool follow = !std::strcmp(mode, "follow");
    const int defaultFrames = follow                       ? kFollowFrames
                              : !std::strcmp(mode, "path") ? kPathFrames
                              : !std::strcmp(mode, "snow") ? kSnowFrames
                              : !std::strcmp(mode, "spine") ? 520
                                                            : kBoatFrames;
    const int lines = argc >= 4 ? std::atoi(argv[3]) : defaultFrames;
    const std::filesystem::path outDir = argc == 5 ? argv[4] : "";
    if (!runArgsOk(lines, outDir))
        return 1;
    if (!std::strcmp(mode, "boat") || !std::strcmp(mode, "course"))
        return boatRun(argv[1], mode, lines, outDir);
    if (!std::strcmp(mode, "snow"))
        return snowRun(argv[1], lines, outDir);
    if (!std::strcmp(mode, "path"))
        return pathRun(argv[1], lines, outDir);
    if (follow)
        return followRun(argv[1], lines, outDir);
    eApplication* app = startDemo({"camdemo", "--disc", argv[1]}, &makeDemo);
    std::string state;
    int pictureLater = 0;
    for (int frame = 1; frame <= kMoveFrame + lines; ++frame) {
        if (frame == kMoveFrame)
            nextStart(app);
        runFrame(app);
        if (frame < kMoveFrame)
            continue;
        const std::string now = showState(app);
        if (now != state) {
            state = now;
            std::printf("cam %d show %s\n", frame, state.c_str());
            if (!outDir.empty()) {
                writeFramePicture(outDir, frame, state.c_str());
                pictureLater = frame + 30;
            }
        }
        if (frame == pictureLater)
            writeFramePicture(outDir, frame, (state + "_later").c_str());
        if (eGameCamera* camera = gameCamera(app))
            printCamera(frame, camera);
        else
            std::printf("cam %d no game camera\n", frame);
    }
    std::fflush(stdout);
    hostExit(0);
}
