// A mover on a walk map drawn as text (asciiMap.h) in cells of a chosen
// size: the map's path finder, a chooser handing out points in turn, an
// actor that records the events it hears, and a gadget of class G that the
// test begins and enters when its fields are set; the game answers with a
// hero once the test places one.
#pragma once

#include "ai/naviPoint.h"
#include "enemyYard.h"
#include "listNavi.h"

#include <algorithm>
#include <string>
#include <vector>

namespace mover {

// Remembers the name of every message sent to it.
class EventActor : public Actor {
public:
    std::vector<std::string> heard;
    explicit EventActor(const char* name) : Actor(name) {}
    int vhandler(eMsg* msg) override
    {
        heard.push_back(*msg->name);
        return Actor::vhandler(msg);
    }
    int count(const char* event) const { return int(std::count(heard.begin(), heard.end(), event)); }
};

template <class G>
struct Ground {
    yard::HeroApp app;
    AsciiMap m;
    eRef<ePathFinder> finder{new ePathFinder};
    eRef<EventActor> actor{new EventActor("mover")};
    eRef<ListNavi> navi{new ListNavi};
    eRef<G> ctrl{new G};
    eRef<ConstSRPCtrl> motion;
    std::vector<eRef<eNaviPoint>> owned;
    bool begun = false;

    Ground(const std::vector<std::string>& rows, const ePoint3& at, float cellSize = 60.0f)
        : m(makeMap(rows, cellSize))
    {
        finder->setMap(m.map, false);
        m.map->attachChild(actor, -1);
        yard::place(actor, at);
        ctrl->setName("ctrl");
    }
    ~Ground()
    {
        if (begun)
            ctrl->end(actor, nullptr);
    }

    // Begins the gadget with the map's path finder and the chooser, then
    // enters it.
    void start()
    {
        ctrl->begin(actor, nullptr);
        begun = true;
        if constexpr (requires { ctrl->pathFinder = finder; })
            ctrl->pathFinder = finder;
        if constexpr (requires { ctrl->naviCtrl = navi; })
            ctrl->naviCtrl = static_cast<ListNavi*>(navi);
        if constexpr (requires { ctrl->useGravity; })
            ctrl->useGravity = false;
        ctrl->enter(nullptr);
    }
    eTransform* hero(const ePoint3& p)
    {
        app.hero = new Actor("hero");
        yard::place(app.hero, p);
        return app.hero;
    }
    eNaviPoint* point(const char* name, const ePoint3& at, const eQuat& r = eQuat(0, 0, 0, 1))
    {
        eRef<eNaviPoint> p(new eNaviPoint(eString(name), nullptr));
        yard::place(p, at, r);
        owned.push_back(p);
        navi->points.push_back(p);
        return p;
    }
    // The animation moves the actor by d each update.
    void rootMotion(const ePoint3& d)
    {
        motion = new ConstSRPCtrl(eSRP(eQuat(0, 0, 0, 1), d, 1.0f));
        actor->ctrl = static_cast<ConstSRPCtrl*>(motion);
        actor->flags |= PIVOT_CTRL_MOTION;
    }
    // An update of that frame step, and the scene's placement after it.
    void step(float s = 1.0f)
    {
        actor->lastStep = s;
        ctrl->update(actor);
        yard::settle(actor);
    }
    const ePoint3& at() const { return actor->getLocalSRP().position; }
    const eQuat& rotation() const { return actor->getLocalSRP().rotation; }
    // A message with a reference parameter, as a script sends it; the answer.
    int send(const char* name, eRefCounter* parameter)
    {
        eObjectMsg msg(eString(name), parameter);
        return actor->send(ctrl, &msg);
    }
};

// Rows of a walk map: width free cells, with walls in the columns [from, to).
inline std::vector<std::string> rowsWithWall(int width, int height, int from, int to)
{
    std::string row(size_t(width), '.');
    for (int x = std::max(from, 0); x < std::min(to, width); ++x)
        row[size_t(x)] = '#';
    return std::vector<std::string>(size_t(height), row);
}

} // namespace mover
