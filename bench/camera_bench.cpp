// The game camera's frame over the trace benchmark's 100,000-triangle level
// (as heroLevel.h lays it out): one evalFrame at 60 Hz (dt 0.5 scene units,
// so three sub-steps with the follow controller's low-pass camera target)
// with the blend queue full: the follow controller, cut to first, then
// blends to seven level cameras standing round the hero, the first four of
// which carry the camera target. Every sub-step evaluates each entry's
// controller once and the target's preEval for each entry that is its own
// target source; the target's floor probe (600 up and 5,000 down through
// the colliders of its box) runs once a frame. The queue is filled anew
// every 60 frames, before any blend has reached its end (45 units, 90
// frames), so it holds eight entries throughout.
//
// The shake track is built in code and handed to the object factory in
// place of the disc's file.
#include "heroLevel.h"

#include "camshake/shakeTrack.h"
#include "game/camera/FollowCameraCtrl.h"
#include "game/camera/GameCamera.h"
#include "game/camera/PathCameraCtrl.h"
#include "scene/Factory.h"

#include <cmath>
#include <vector>

namespace {

using namespace herolevel;

constexpr int kRefill = 60;
constexpr int kLevelCameras = 7;

struct CameraFrame : Level {
    eRef<eGameCamera> camera;
    std::vector<eRef<eCamera>> levelCameras;
    eFollowCameraCtrl* follow = nullptr;
    int frame = 0;

    CameraFrame() : Level(kFollowedHeroScript, 0, 1800, 100000)
    {
        theFactory.add(eGameCamera::kShakeArchive, camshake::build(), &loadObjectProxy);
        camera = new eGameCamera(eString("camera"));
        root->attachChild(camera, -1);
        app.setObserver(camera);
        follow = static_cast<eFollowCameraCtrl*>(hero->findGadget(&eFollowCameraCtrl::_TypeInfo));
        for (int i = 0; i < kLevelCameras; ++i) {
            const float a = 6.2831853f * float(i) / float(kLevelCameras);
            const ePoint3 at = start.position + ePoint3(400.0f * std::sin(a), 400.0f * std::cos(a), 150.0f);
            eRef<eCamera> c(new eCamera(eString("level")));
            root->attachChild(c, -1);
            c->setDir((start.position - at).normalize());
            c->local = c->setWorld(eSRP(c->local.rotation, at, 1.0f));
            c->followsTarget = i < 4;
            c->attachCtrl(new ePathCamCtrl(c));
            levelCameras.push_back(c);
        }
        if (follow) {
            camera->setFollowCtrl(follow, true);
            camera->checkFollowCtrlChange();
        }
        refill();
    }

    // The follow controller alone, then a blend to each level camera.
    void refill()
    {
        camera->cutTo(nullptr, PATH_SEARCH_NONE);
        for (eRef<eCamera>& c : levelCameras)
            camera->blendTo(c, PATH_SEARCH_NONE);
    }

    void evalFrame()
    {
        camera->evalFrame(kStep, kStep * float(frame));
        ++frame;
    }
};

CameraFrame& level()
{
    static CameraFrame l;
    return l;
}

void BM_GameCameraFrame(benchmark::State& state)
{
    CameraFrame& l = level();
    if (!l.follow) {
        state.SkipWithError("no follow controller in the hero");
        return;
    }
    timeRun(state, kRefill, [&] { l.refill(); }, [&](int) { l.evalFrame(); });
    state.counters["entries"] = l.camera->blendCount;
    state.counters["substeps"] = l.camera->lastSubSteps;
    // How far the floor the probe found lies below the hero (it must find one).
    state.counters["floorBelow"] = l.hero->world.position.z - l.follow->tracePoint.z;
    if (l.camera->blendCount != eGameCamera::kQueueSize || l.camera->lastSubSteps != 3)
        state.SkipWithError("the frame did not run three sub-steps over a full queue");
    else if (l.follow->floorSurface < 0)
        state.SkipWithError("the floor probe found no floor under the hero");
}
BENCHMARK(BM_GameCameraFrame)->Unit(benchmark::kMicrosecond);

} // namespace
