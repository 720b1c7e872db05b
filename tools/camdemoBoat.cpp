// camdemo DISC boat|course [FRAMES [OUT]]: plays the sample disc headless
// and follows one of the two motorboat cameras round the course on level 3
// (tools/mkscene_course.cpp). Once the boot sequence is over (frame 440) it
// loads level 3; 30 frames later it asks the boat (actor "courseBoat") for
// its tracker camera ("boat") or its course camera ("course"), as the
// course's director does; the tracker camera is also handed a camera-zone
// packet (R 500, H 200), as a zone over the lake would hand it, so that its
// steering turns the view. It prints one line a frame, among the game's own
// lines, for FRAMES frames (default 1900: a lap takes 1800 and the boat
// crosses the course line's seam on the way):
//   boat <frame> yaw <steered> target <blended> w <w0> <w1> <w2>
//       s <s0> <s1> <s2> los <line-of-sight yaw> n <initialised updates>
//       boat x y z eye x y z
//   course <frame> t <course parameter> yaw <view yaw> L <left active list>
//       R <right active list> flags <left><right> bound <left> <right>
//       boat x y z eye x y z
// Yaws are in degrees, atan2(y, x); the tracker's weights and scores have
// three decimals, the course parameter four; an empty active list prints
// "-", and the boundary flags print 1 or 0 each; bound names the curve that
// bounds each side. With OUT, every 30th frame is also written as
// OUT/<frame>_<mode>.png.
#include "camdemo.h"

#include "core/messages.h"
#include "game/camera/GCamera.h"
#include "scene/Scene.h"
#include "script/Actor.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace camdemo {

namespace {

constexpr float kToDegrees = 57.29578f;
constexpr int kProbeLevel = 3;
// The level is loaded and its actors have begun by then.
constexpr int kCameraDelay = 30;

Actor* findActor(eApplication* app, const char* name)
{
    eScene* scene = app->getScene();
    eNode* node = scene ? scene->findNode(eString(name)) : nullptr;
    return node && node->instanceOf(&Actor::_TypeInfo) ? static_cast<Actor*>(node) : nullptr;
}

void printList(const eMotorboatCameraCtrl4::ActiveList& list)
{
    if (list.count == 0)
        std::printf(" -");
    else
        for (int i = 0; i < list.count; ++i)
            std::printf("%s%d", i ? "," : " ", list.index[i]);
}

const char* boundName(const eMotorboatCameraCtrl4::Boundary& b)
{
    eBezierSplineNode* node = b.node;
    return node ? *node->getName() : "-";
}

void printTracker(int frame, eMotorboatCameraCtrl& c, eGameCamera* camera)
{
    std::printf("boat %d yaw %.2f target %.2f w", frame, double(c._currentAngle * kToDegrees),
                double(c._targetAngle * kToDegrees));
    for (float w : c._weights)
        std::printf(" %.3f", double(w));
    std::printf(" s");
    for (float s : c._scores)
        std::printf(" %.3f", double(s));
    const ePoint3 los = c.getEye() - c.getTargetPos();
    std::printf(" los %.2f n %d", double(std::atan2(los.y, los.x) * kToDegrees), c.frameCount);
    printPoint("boat", c.getOwner()->getWorldSRP().position);
    printPoint("eye", camera->getWorldSRP().position);
    std::printf("\n");
}

void printCourse(int frame, eMotorboatCameraCtrl4& c, eGameCamera* camera)
{
    std::printf("course %d t %.4f yaw %.2f L", frame, double(c.courseParam), double(c.viewYaw * kToDegrees));
    printList(c.active[0]);
    std::printf(" R");
    printList(c.active[1]);
    std::printf(" flags %d%d bound %s %s", int(c.boundary[0].flagged), int(c.boundary[1].flagged),
                boundName(c.boundary[0]), boundName(c.boundary[1]));
    printPoint("boat", c.getOwner()->getWorldSRP().position);
    printPoint("eye", camera->getWorldSRP().position);
    std::printf("\n");
}

} // namespace

int boatRun(const char* disc, const char* mode, int frames, const std::filesystem::path& outDir)
{
    const bool course = std::strcmp(mode, "course") == 0;
    eApplication* app = startDemo({"camdemo", "--disc", disc}, &makeDemo);
    const int on = kMoveFrame + kCameraDelay;
    Actor* boat = nullptr;
    for (int frame = 1; frame < on + frames; ++frame) {
        if (frame == kMoveFrame)
            static_cast<ePim2Gamelet*>(app)->loadLevel(kProbeLevel);
        if (frame == on) {
            boat = findActor(app, "courseBoat");
            if (!boat) {
                std::printf("camdemo: no actor courseBoat on level %d\n", kProbeLevel);
                std::fflush(stdout);
                hostExit(1);
                return 1;
            }
            eMsg request(course ? "courseCameraOn" : "trackerCameraOn");
            boat->send(boat, &request);
            if (!course)
                if (auto* tracker = static_cast<eMotorboatCameraCtrl*>(boat->findGadget(&eMotorboatCameraCtrl::_TypeInfo))) {
                    eRef<eCameraZonePacket> packet(new eCameraZonePacket);
                    packet->R = 500.0f;
                    packet->H = 200.0f;
                    tracker->setCameraZonePacket(packet, boat);
                }
        }
        runFrame(app);
        if (frame < on)
            continue;
        eGameCamera* camera = gameCamera(app);
        Gadget* g = boat->findGadget(course ? &eMotorboatCameraCtrl4::_TypeInfo : &eMotorboatCameraCtrl::_TypeInfo);
        if (!camera || !g) {
            std::printf("%s %d no camera\n", mode, frame);
            continue;
        }
        if (course)
            printCourse(frame, *static_cast<eMotorboatCameraCtrl4*>(g), camera);
        else
            printTracker(frame, *static_cast<eMotorboatCameraCtrl*>(g), camera);
        if (!outDir.empty() && frame % 30 == 0)
            writeFramePicture(outDir, frame, mode);
    }
    std::fflush(stdout);
    hostExit(0);
    return 0;
}

} // namespace camdemo
