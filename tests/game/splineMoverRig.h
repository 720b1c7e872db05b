// Movers on a path, begun through their actor's script as in a level: the
// actor hangs in a group "lane" beside its path "lane_path" (the name the
// base's lookup finds), next to an application whose hero is a plain
// transform the test places. A step updates the mover alone, with the
// actor's own animation advanced by the step.
#pragma once

#include "core/Application.h"
#include "heroScript.h"
#include "scene/BezierSpline.h"
#include "scene/Scene.h"
#include "scene/Transform.h"

#include <functional>

namespace splinerig {

struct HeroApp : eApplication {
    eNode* hero = nullptr;
    eNode* getHero() override { return hero; }
};

// A straight path of knots evenly spaced from a to b (at least two).
inline eBezierSplineNode* straightPath(const char* name, const ePoint3& a, const ePoint3& b, int knots = 2)
{
    auto* s = new eSpline3D;
    const ePoint3 d = (b - a) * (1.0f / float(knots - 1));
    for (int i = 0; i < knots; ++i) {
        const ePoint3 p = a + d * float(i);
        s->addKnot(p, p - d * (1.0f / 3.0f), p + d * (1.0f / 3.0f));
    }
    s->length = (b - a).length();
    auto* node = new eBezierSplineNode;
    node->setName(name);
    node->addSpline(s);
    return node;
}

struct Mover {
    HeroApp app;
    eRef<eTransform> hero{new eTransform(eString("hero"), nullptr)};
    eRef<eGroup> lane{new eGroup("lane", nullptr)};
    herotest::ScriptedHero h{"owner"};
    int index = -1;

    // A mover of the class on a straight path from a to b; setup may give
    // it script properties before it begins.
    Mover(const eTypeInfo* type, const ePoint3& a, const ePoint3& b,
          const std::function<void(herotest::ScriptedHero&, int)>& setup = {})
    {
        app.getScene()->setAsCurrent();
        app.hero = hero;
        lane->attachChild(straightPath("lane_path", a, b), -1);
        lane->attachChild(h.actor, -1);
        index = h.declare(h.ns, type, "mover");
        if (setup)
            setup(h, index);
        h.start();
    }
    template <class G>
    G* get()
    {
        return h.gadget<G>(index);
    }
    void heroAt(const ePoint3& p) { hero->setWorld(eSRP(eQuat(0, 0, 0, 1), p, 1.0f)); }
    // The actor's world placement follows its local one, as the scene's
    // update would make it (the lane sits at the origin).
    void step(float dt = 1.0f)
    {
        h.actor->lastStep = dt;
        h.gadget<Gadget>(index)->update(h.actor->getAnimate());
        h.actor->setWorld(h.actor->local);
    }
    const ePoint3& at() const { return h.actor->local.position; }
    int tell(const char* name)
    {
        eMsg m(name);
        return h.gadget<Gadget>(index)->vhandler(&m);
    }
};

} // namespace splinerig
