// herolab walk PADFILE FRAMES [goto|run X Y]: the walking mode on a scene of
// its own, frame by frame. A hero without a body (so without root motion:
// its walk moves it `velocity` × step × stick length along its facing)
// stands at the origin of a wide floor, facing +y, with a wall across
// y = 300; the observer stands behind it looking along +y, so that the
// stick's up walks the hero into the wall. The pad script PADFILE (the
// format of pim2 --pad) drives the stick. With goto or run, a guide actor
// asks the hero at the first frame to walk (or run) to a marker at (X, Y).
//
// One CSV line a frame on the standard output, after a header: the frame,
// the hero's position and yaw (the heading of its forward axis, local -y,
// in degrees counter-clockwise from +x), the statuses of its walk that are
// true (motion class, velocity range, moveOnTheWall), its stick length,
// the velocity its history keeps, and the messages the guide heard.
#include "labArgs.h"
#include "labText.h"
#include "levelLoad.h"
#include "meshbuild/meshBuild.h"

#include "core/messages.h"
#include "game/hero/padgadget.h"
#include "game/hero/history.h"
#include "game/hero/walking.h"
#include "host/host.h"
#include "platform/pad_gcn.h"
#include "render/Material.h"
#include "render/Observer.h"
#include "render/TriMesh.h"
#include "scene/Proxy.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "script/Actor.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

using herolab::countArgument;
using herolab::fail;
using herolab::loadPad;

namespace {

const char* const kHeroScript = "?actor WalkLab\n"
                                "{\n"
                                "    prop misc.cylinder.radius = 30\n"
                                "    prop misc.cylinder.height = 115\n"
                                "    gadget eHistory history\n"
                                "    gadget ePadGadget pad\n"
                                "    gadget eGotoNavi navi\n"
                                "    gadget eWalkingPhysics walking\n"
                                "    prop ctrl.useDummy = false\n"
                                "}\n";

const char* const kShownStatuses[] = {"motionStand",       "motionVerySlow",    "motionFast",
                                      "velocityRangeSlow", "velocityRangeFast", "moveOnTheWall"};

// The actor that asks for the walk; it notes what it is told.
class Guide : public Actor {
public:
    std::string heard;
    Guide() : Actor("guide") {}
    int vhandler(eMsg* msg) override
    {
        heard += (heard.empty() ? "" : " ") + std::string(*msg->name);
        return Actor::vhandler(msg);
    }
};

void mesh(const char* name, eGroup* scene, const ePoint3& at, SavableGeoSet* set)
{
    auto* t = new eTransform(name, scene);
    t->local = t->setWorld(eSRP(eQuat(0, 0, 0, 1), at, 1.0f));
    auto* m = new eMaterial;
    m->state = new eMaterialState;
    eBox3 box;
    set->getBound(box);
    auto* geometry = new eTriMesh(name, t, m, box);
    geometry->geoSet = set;
    set->buildAB();
}

// The heading of the forward axis (local -y) in degrees.
double headingOf(const eQuat& rotation)
{
    const ePoint3 f = rotation * ePoint3(0, -1, 0);
    return shown(float(std::atan2(double(f.y), double(f.x)) * 180.0 / 3.14159265358979323846));
}

} // namespace

int herolabWalk(int argc, char** argv, FILE* out)
{
    if (argc != 4 && argc != 7)
        fail("usage: herolab walk PADFILE FRAMES [goto|run X Y]");
    const unsigned long frames = countArgument("FRAMES", argv[3]);
    loadPad(argv[2]);
    const char* how = argc == 7 ? argv[4] : nullptr;
    ePoint3 markerAt(0, 0, 0);
    if (how) {
        if (std::strcmp(how, "goto") != 0 && std::strcmp(how, "run") != 0)
            fail(std::string("the walk request is goto or run, not '") + how + "'");
        char* end = nullptr;
        markerAt.x = std::strtof(argv[5], &end);
        const bool xOk = *argv[5] && !*end && std::isfinite(markerAt.x);
        markerAt.y = std::strtof(argv[6], &end);
        if (!xOk || !*argv[6] || *end || !std::isfinite(markerAt.y))
            fail(std::string("the marker's X and Y are numbers, not '") + argv[5] + "' '" + argv[6] + "'");
    }

    EngineStart engine;
    eApplication app;
    app.setObserver(new eObserver("Observer", ePoint3(0, -400, 200), 22, 0));
    eRef<eScene> scene = new eScene;
    mesh("floor", scene, ePoint3(0, 0, 0), meshbuild::floor(4000, 4000, 4));
    mesh("wall", scene, ePoint3(0, 300, 0), meshbuild::wall(800, 200, 4));
    eTransform* marker = new eTransform("marker", scene);
    marker->local = marker->setWorld(eSRP(eQuat(0, 0, 0, 1), markerAt, 1.0f));
    eRef<Actor> hero = Actor::load(kHeroScript);
    hero->setName("hero");
    // Facing +y: the yaw 180.
    hero->local = hero->setWorld(eSRP(eQuat(0, 0, 1, 0), ePoint3(0, 0, 0), 1.0f));
    hero->setInitialSRP(hero->local);
    scene->attachChild(hero, -1);
    eRef<Guide> guide = new Guide;
    scene->attachChild(guide, -1);
    setupNoCollisionFlags(scene);
    beginScene(scene);
    scene->restart(scene);
    auto* walk = static_cast<eWalkingPhysics*>(hero->findGadget(&eWalkingPhysics::_TypeInfo));
    auto* pad = static_cast<ePadGadget*>(hero->findGadget(&ePadGadget::_TypeInfo));
    auto* history = static_cast<eHistory*>(hero->findGadget(&eHistory::_TypeInfo));
    if (!walk || !pad || !history)
        fail("the lab's hero lacks its walk, pad or history");
    eInputManager::create();

    std::fprintf(out, "frame,x,y,z,yaw,statuses,stick,vx,vy,heard\n");
    for (unsigned long f = 0; f < frames; ++f) {
        if (how && f == 0) {
            eRefMsg request(how, marker);
            guide->send(hero, &request);
        }
        eInputManager::update();
        guide->heard.clear();
        // A frame of the game at 60 Hz: half a scene time unit.
        scene->update(0.5f, 0.5f * float(f));
        hostAdvanceFrame();
        std::string statuses;
        for (const char* s : kShownStatuses)
            if (walk->getStatus(eString(s), nullptr))
                statuses += (statuses.empty() ? "" : " ") + std::string(s);
        const ePoint3 p = hero->world.position;
        std::fprintf(out, "%lu,%.3f,%.3f,%.3f,%.3f,%s,%.3f,%.3f,%.3f,%s\n", f, shown(p.x), shown(p.y), shown(p.z),
                     headingOf(hero->world.rotation), statuses.c_str(), shown(pad->getLeftLength()),
                     shown(history->velocity.x), shown(history->velocity.y), guide->heard.c_str());
    }
    return 0;
}
