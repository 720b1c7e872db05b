// The throw tests' hero and objects: a hero "Hero" with an object thrower
// and a hand under an arm, named the application's hero; objects and
// targets as small scripted actors; a spy gadget that notes what its actor
// is sent with the parameter.
#pragma once

#include "core/Application.h"
#include "combatRig.h"
#include "core/messages.h"
#include "game/combat/FlyingObject.h"
#include "heroScript.h"
#include "scene/Animate.h"
#include "scene/Scene.h"
#include "scene/Transform.h"

#include <string>
#include <vector>

namespace throwtest {

struct HeroApp : eApplication {
    eNode* hero = nullptr;
    eNode* getHero() override { return hero; }
};

// The combat tests' spy, noting the throw's parameters: "name",
// "name value", "name (x y z)" or "name node".
class ThrowSpy : public combattest::MsgSpy {
    E_TYPE(ThrowSpy)
    E_HANDLER()
};

inline eSRP at(const ePoint3& p, const eQuat& r = eQuat(0, 0, 0, 1))
{
    return eSRP(r, p, 1.0f);
}

inline void place(eTransform* node, const ePoint3& p, const eQuat& r = eQuat(0, 0, 0, 1))
{
    node->local = at(p, r);
    node->setWorld(node->local);
}

// A scripted actor of the given script name with one gadget of type and a
// spy ahead of it (declared first, so it hears what the gadget answers).
struct Thing {
    herotest::ScriptedHero h;
    int spy = -1, gadget = -1;
    Thing(const char* name, const char* script, const eTypeInfo* type, const char* gadgetName = "g") : h(name)
    {
        h.ns->setName(script);
        spy = h.declare(h.ns, &ThrowSpy::_TypeInfo, "spy");
        if (type)
            gadget = h.declare(h.ns, type, gadgetName);
    }
    template <class G>
    G* g()
    {
        return h.gadget<G>(gadget);
    }
    std::string said() { return h.gadget<ThrowSpy>(spy)->said(); }
};

// The hero at the origin facing -y, its hand "reka" under an arm, in the
// application's current scene.
struct ThrowHero {
    HeroApp app;
    Thing hero{"hero", "Hero", &eObjectThrower::_TypeInfo, "thrower"};
    eRef<eTransform> arm, hand;
    eAnimate step;

    explicit ThrowHero(bool start = true)
    {
        app.getScene()->setAsCurrent();
        app.hero = hero.h.actor;
        app.getScene()->attachChild(hero.h.actor, -1);
        arm = new eTransform(eString("arm"), hero.h.actor);
        hand = new eTransform(eString("reka"), arm);
        hand->local = at(ePoint3(10, 0, 50));
        step.lastStep = 1.0f;
        if (start)
            hero.h.start();
    }
    eObjectThrower* t() { return hero.g<eObjectThrower>(); }
    eScene* scene() { return app.getScene(); }
    // n gadget updates of one time unit each, then the post-update.
    void frames(int n)
    {
        for (int i = 0; i < n; ++i) {
            t()->update(&step);
            t()->postUpdate();
        }
    }
    int tell(const char* name, eRefCounter* argument = nullptr) { return hero.h.send(name, argument); }
};

} // namespace throwtest
