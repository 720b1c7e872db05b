// An enemy on a walk map drawn as text (asciiMap.h): the map's path finder,
// an actor standing on it with a root motion of its own, a gadget of class G
// begun and entered on it, and a game that answers with a hero.
#pragma once

#include "ai/pathFinder.h"
#include "asciiMap.h"
#include "core/Application.h"
#include "core/messages.h"
#include "scene/Pivot.h"
#include "scene/testScene.h"
#include "script/Actor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace yard {

class HeroApp : public eApplication {
public:
    eRef<eTransform> hero;
    eNode* getHero() override { return hero; }
};

inline eQuat yaw(int units)
{
    return eQuat(ePoint3(0, 0, 1), units, true);
}

inline void place(eTransform* t, const ePoint3& p, const eQuat& r = eQuat(0, 0, 0, 1))
{
    const eSRP at(r, p, 1.0f);
    t->setLocalSRP(at);
    t->setWorld(at);
}

// What the scene's update does between frames for a node under the root.
inline void settle(eTransform* t)
{
    t->setWorld(t->getLocalSRP());
}

// The yaw of a rotation, in units, from double maths.
inline int yawOf(const eQuat& q)
{
    return int16_t(std::lround(2.0 * std::atan2(double(q.z), double(q.w)) * 32768.0 / M_PI));
}

// A signed 16-bit yaw difference.
inline int turnOf(int from, int to)
{
    return int16_t(uint16_t(unsigned(to - from)));
}

// Everything a gadget's "enum" answer names, in order.
class Vocabulary : public eEnumMsg {
public:
    std::vector<std::string> names;
    void enumName(const char* n) override { names.push_back(std::string("name ") + n); }
    void enumStatus(const char* n, const eTypeInfo* t) override
    {
        names.push_back(std::string("status ") + n + (t ? " number" : ""));
    }
    void enumMsg(const char* n, const eTypeInfo*) override { names.push_back(std::string("message ") + n); }
    void enumEvent(const char* n, const eTypeInfo*) override { names.push_back(std::string("event ") + n); }
    void enumProperty(const char* n, const eTypeInfo*, bool) override { names.push_back(std::string("prop ") + n); }
    void enumAutoBProp3(const char* n, int, bool def) override
    {
        names.push_back(std::string("bool ") + n + (def ? " true" : " false"));
    }
    void enumAutoFProp3(const char* n, int, float def) override
    {
        names.push_back(std::string("float ") + n + " " + std::to_string(def));
    }
};

// An actor that keeps the names of the messages it hears (its gadgets'
// events among them).
class Listening : public Actor {
public:
    std::vector<std::string> heard;
    explicit Listening(const char* name) : Actor(name) {}
    int vhandler(eMsg* msg) override
    {
        heard.push_back(*msg->name);
        return Actor::vhandler(msg);
    }
};

template <class G>
struct Yard {
    HeroApp app;
    AsciiMap m;
    eRef<ePathFinder> finder{new ePathFinder};
    eRef<Actor> actor{new Actor("enemy")};
    eRef<G> ctrl{new G};
    eRef<ConstSRPCtrl> motion;

    // The actor stands at the centre of cell `at`, facing -y.
    explicit Yard(const std::vector<std::string>& rows, Cell at = {1, 1}) : m(makeMap(rows))
    {
        finder->setMap(m.map, false);
        m.map->attachChild(actor, -1);
        place(actor, centreOf(*m.map, at));
        ctrl->setName("ctrl");
        ctrl->begin(actor, nullptr);
        if constexpr (requires { ctrl->pathFinder = finder; })
            ctrl->pathFinder = finder;
        if constexpr (requires { ctrl->useGravity; })
            ctrl->useGravity = false;
        ctrl->enter(nullptr);
    }
    ~Yard() { ctrl->end(actor, nullptr); }

    eTransform* hero(const ePoint3& p)
    {
        app.hero = new Actor("hero");
        place(app.hero, p);
        return app.hero;
    }
    // The animation moves the actor by d each update.
    void rootMotion(const eSRP& d)
    {
        motion = new ConstSRPCtrl(d);
        actor->ctrl = static_cast<ConstSRPCtrl*>(motion);
        actor->flags |= PIVOT_CTRL_MOTION;
    }
    // An update of that frame step, and the scene's placement after it.
    void step(float s = 1.0f)
    {
        actor->lastStep = s;
        ctrl->update(actor);
        settle(actor);
    }
    const ePoint3& at() const { return actor->getLocalSRP().position; }
    int yawNow() const { return yawOf(actor->getWorldSRP().rotation); }
    bool status(const char* name) { return ctrl->getStatus(eString(name), nullptr) != 0; }
    std::vector<std::string> vocabulary()
    {
        Vocabulary v;
        EXPECT_EQ(actor->send(ctrl, &v), -1);
        return v.names;
    }
};

} // namespace yard
