// Level actors carrying one camera gadget each (second targets, deflectors),
// begun and restarted through their script as in a level, next to an
// application whose observer is the game camera.
#pragma once

#include "cameraRig.h"
#include "core/Application.h"
#include "heroScript.h"
#include "scene/Scene.h"

#include <functional>
#include <memory>

namespace camrig {

// The game camera as the application's observer, its scene current.
struct CameraApp {
    ShakeDisc disc;
    eApplication app;
    eRef<eGameCamera> camera{new eGameCamera(eString("camera"))};

    CameraApp()
    {
        app.setObserver(camera);
        app.getScene()->setAsCurrent();
    }
};

// An actor at a world position with one gadget of the class, begun and
// restarted; hung under parent first (the deflector searches its parent).
struct GadgetActor {
    herotest::ScriptedHero h;
    int index = -1;

    // setup may give the gadget script properties before it begins.
    GadgetActor(const eTypeInfo* type, const ePoint3& at, eGroup* parent = nullptr,
                const std::function<void(herotest::ScriptedHero&, int)>& setup = {})
        : h("owner")
    {
        if (parent)
            parent->attachChild(h.actor, -1);
        index = h.declare(h.ns, type, "camgadget");
        if (setup)
            setup(h, index);
        h.start();
        place(at);
    }
    // The restart puts the actor back where it began: placed after it.
    void place(const ePoint3& at)
    {
        h.actor->local.position = at;
        h.actor->setWorld(eSRP(eQuat(0, 0, 0, 1), at, 1.0f));
    }
    template <class G>
    G* get()
    {
        return h.gadget<G>(index);
    }
    // The gadget's answer to a message without parameter.
    int tell(const char* name)
    {
        eMsg m(name);
        return h.gadget<Gadget>(index)->vhandler(&m);
    }
};

} // namespace camrig
