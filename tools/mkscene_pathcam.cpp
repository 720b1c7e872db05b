// The square's path cameras. South-west of the basin a start point
// "pimPath" stands inside a zone that tells the show's actor
// (scripts/pathCameras.def) that the hero has come; two level cameras with
// path controllers watch it:
// - "pathCamSearch" runs along a straight path 300 north of the spot, from
//   x = -800 to 400 at height 200. It keeps 400 from the hero in a straight
//   line (the height left out), which the path meets twice, at about 0.28
//   and 0.72: each search type of a cut picks its own.
// - "pathCamRide" comes down a path from the south-west towards the spot and
//   keeps 200 from the hero, which it never reaches: its eye rides the path
//   at 4 units a scene step to the end, where it hands the view back to the
//   follow camera (it has a placement controller and may detach).
#include "mkscene_pathcam.h"

#include "game/camera/PathCameraCtrl.h"
#include "game/camera/camera.h"
#include "scene/BezierSpline.h"
#include "scene/Ctrl.h"
#include "scene/Proxy.h"
#include "scene/Scene.h"
#include "scene/Zone.h"
#include "scene/actions.h"
#include "script/Actor.h"

namespace {

const eQuat kNoTurn(0, 0, 0, 1);
const ePoint3 kSpot(-200, -200, 0);

eTransform* placed(eTransform* t, const ePoint3& at)
{
    t->local = t->setWorld(eSRP(kNoTurn, at, 1.0f));
    return t;
}

// A straight path from a to b whose parameter runs evenly with length.
eBezierSplineNode* straightPath(eScene* scene, const char* name, const ePoint3& a, const ePoint3& b)
{
    auto* path = new eBezierSplineNode;
    path->setName(name);
    auto* s = new eSpline3D;
    const ePoint3 third = (b - a) * (1.0f / 3.0f);
    s->addKnot(a, a, a + third, eString("start"));
    s->addKnot(b, b - third, b, eString("end"));
    s->length = (b - a).length();
    path->addSpline(s);
    placed(new eTransform((std::string(name) + "Place").c_str(), scene), ePoint3(0, 0, 0))->attachChild(path, -1);
    return path;
}

ePathCamCtrl* pathCamera(eScene* scene, const char* name, eBezierSplineNode* path, float W, float speed)
{
    auto* camera = new eCamera(eString(name));
    scene->attachChild(camera, -1);
    const ePoint3 at = path->getValue(0.0f);
    camera->setDir((kSpot - at).normalize());
    camera->local = camera->setWorld(eSRP(camera->local.rotation, at, 1.0f));
    // The view aims at the hero's camera target.
    camera->followsTarget = true;
    camera->optimalDistance = W;
    camera->pathSpeed = speed;
    auto* ctrl = new ePathCamCtrl(camera);
    camera->attachCtrl(ctrl);
    ctrl->path = path;
    ctrl->storedPosition = at;
    return ctrl;
}

} // namespace

void pathCameras(eScene* scene)
{
    placed(new eProxy(mkscene::kPathStart, scene, "", eProxy::HERO), kSpot);

    eBezierSplineNode* line = straightPath(scene, "pathCamSearchPath", ePoint3(-800, 100, 200), ePoint3(400, 100, 200));
    ePathCamCtrl* search = pathCamera(scene, "pathCamSearch", line, 400.0f, 20.0f);
    search->distanceMode = 1;

    eBezierSplineNode* slope = straightPath(scene, "pathCamRidePath", ePoint3(-700, -700, 300), ePoint3(-450, -350, 120));
    ePathCamCtrl* ride = pathCamera(scene, "pathCamRide", slope, 200.0f, 4.0f);
    ride->distanceMode = 1;
    // A placement controller that holds the camera where it stands lets a
    // blend along the path end at its end.
    eCamera* rideCamera = ride->camera;
    auto* position = new ePoint3LeafCtrl;
    position->addKey(eKey<ePoint3>(0.0f, rideCamera->local.position, ePoint3(0, 0, 0), ePoint3(0, 0, 0)));
    auto* rotation = new eRotationLeafCtrl;
    const eQuat q = rideCamera->local.rotation;
    rotation->addKey(eKey<eQuat>(0.0f, q, q, q));
    rideCamera->ctrl = new eSRPCombineCtrl(position, rotation, nullptr);

    auto* actor = new Actor("pathCameraShow");
    scene->attachChild(actor, -1);
    actor->setScriptName("scripts/pathCameras.def");
    actor->resume();

    auto* zone = new eBoxZone(eBox3(ePoint3(-60, -60, -60), ePoint3(60, 60, 160)));
    zone->setName("pathCameraZone");
    zone->getSensor()->setKind("Murok");
    placed(new eTransform("pathCameraZonePlace", scene), kSpot)->attachChild(zone, -1);
    eAction come(actor, "showPathCameras", nullptr, 0.0f, false);
    zone->addEnterAction(come);
}
