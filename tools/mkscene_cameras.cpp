// The sample level's camera show. North of the brick wall, away from the
// hero's courses, a second start point "pim02" (the developer keys move the
// hero from start point to start point) stands inside a zone that tells the
// show's actor (scripts/cameraShow.def) that the hero has come. Two level
// cameras watch the spot: "showCameraStill", east of it, looks along its
// own view; "showCameraWatch", west of it and higher, turns towards its
// look-at target "showLookAt" over the spot. Each carries a path camera
// controller without a path, which stands the game camera where the level
// camera stands.
#include "mkscene_cameras.h"

#include "game/camera/PathCameraCtrl.h"
#include "game/camera/camera.h"
#include "scene/Proxy.h"
#include "scene/Scene.h"
#include "scene/Zone.h"
#include "scene/actions.h"
#include "script/Actor.h"

#include <string>

namespace {

const eQuat kNoTurn(0, 0, 0, 1);
// The spot: the start point's place on the terrain's north side.
const ePoint3 kSpot(90, 275, 0);

eTransform* placed(eTransform* t, const ePoint3& at)
{
    t->local = t->setWorld(eSRP(kNoTurn, at, 1.0f));
    return t;
}

eCamera* levelCamera(eScene* scene, const char* name, const ePoint3& at, const ePoint3& view)
{
    auto* camera = new eCamera(eString(name));
    scene->attachChild(camera, -1);
    // The view turns the camera's placement: placed after it.
    camera->setDir(view.normalize());
    camera->local = camera->setWorld(eSRP(camera->local.rotation, at, 1.0f));
    // Level cameras look on their own: the hero's camera target does not
    // turn them.
    camera->followsTarget = false;
    camera->attachCtrl(new ePathCamCtrl(camera));
    return camera;
}

} // namespace

void cameraShow(eScene* scene)
{
    auto* start = new eProxy("pim02", scene, "", eProxy::HERO);
    placed(start, kSpot);

    const ePoint3 lookAt = kSpot + ePoint3(0, 0, 40);
    levelCamera(scene, "showCameraStill", ePoint3(260, 300, 90), lookAt - ePoint3(260, 300, 90));
    eCamera* watch = levelCamera(scene, "showCameraWatch", ePoint3(-40, 330, 150), lookAt - ePoint3(-40, 330, 150));
    auto* target = new eTransform("showLookAt", scene);
    placed(target, lookAt);
    watch->lookAtTarget = target;

    zoneStartedActor(scene, "cameraShow", "scripts/cameraShow.def", "cameraShowZone", kSpot, "showCameras");
}

Actor* zoneStartedActor(eScene* scene, const char* actorName, const char* script, const char* zoneName,
                        const ePoint3& spot, const char* message)
{
    auto* actor = new Actor(actorName);
    scene->attachChild(actor, -1);
    actor->setScriptName(script);
    actor->resume();
    zoneTelling(scene, actor, zoneName, spot, message);
    return actor;
}

void zoneTelling(eScene* scene, Actor* actor, const char* zoneName, const ePoint3& spot, const char* message)
{
    auto* zone = new eBoxZone(eBox3(ePoint3(-60, -60, -60), ePoint3(60, 60, 160)));
    zone->setName(zoneName);
    zone->getSensor()->setKind("Murok");
    placed(new eTransform((std::string(zoneName) + "Place").c_str(), scene), spot)->attachChild(zone, -1);
    eAction come(actor, message, nullptr, 0.0f, false);
    zone->addEnterAction(come);
}
