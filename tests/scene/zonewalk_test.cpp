// The sample level's gate zone as the game meets it: a stand-in hero walks
// through it, back and through again while the scene updates, and each step
// prints the actions fired and the state of the nodes they target, against
// the reviewed text.
#include "core/Application.h"
#include "discScene.h"
#include "dvd/dvd.h"
#include "render/Observer.h"
#include "scene/Scene.h"
#include "scene/Zone.h"
#include "scene/sceneTestUtil.h"
#include "script/Actor.h"
#include "script/scriptOfClass.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

std::string num(float v)
{
    char b[32];
    std::snprintf(b, sizeof b, "%g", double(v + 0.0f));
    return b;
}

std::string point(const ePoint3& p)
{
    return "(" + num(p.x) + " " + num(p.y) + " " + num(p.z) + ")";
}

// The actions of the table that would fire now, as "message target".
std::string firing(const eActionTable& table)
{
    std::string s;
    for (const eAction& a : table.actions) {
        if (!a.enabled)
            continue;
        const eRefCounter* t = a.target;
        const bool node = t && t->instanceOf(&eNode::_TypeInfo);
        s += (s.empty() ? "" : ", ") + std::string(*a.msgName) + " " +
             (node ? std::string(*static_cast<const eNode*>(t)->name) : "?") + (a.once ? " (once)" : "");
    }
    return s;
}

TEST(ZoneWalk, TheSampleLevelsGate)
{
    ensureArena();
    // The application outlives the scene, whose sounds end before it lets
    // their samples go.
    std::optional<eApplication> app;
    eRef<eScene> scene = readDiscScene("levels/demo/demo.ar");
    ASSERT_TRUE(scene);
    app.emplace();
    // The level's sounds are read from the disc once the application has
    // started sound.
    DVDHostSetRoot(PIM2_BINARY_DIR "/disc");
    scene->setAsCurrent();
    app->setObserver(new eObserver("Observer", ePoint3(0, 0, 0), 0, 0));

    auto* zone = static_cast<eZone*>(scene->findNode(eString("gateZone")));
    eNode* sign = scene->findNode(eString("signpost1"));
    eNode* lamp = scene->findNode(eString("lamp"));
    ASSERT_TRUE(zone && zone->instanceOf(&eBoxZone::_TypeInfo) && sign && lamp);

    auto* walker = new Actor("walker");
    giveScriptOfClass(walker, {"Hero"});
    new eALBox(walker, eBox3(ePoint3(-10, -10, -60), ePoint3(10, 10, 60)));
    // First in the tree: it moves before the zone looks in each update.
    scene->attachChild(walker, 0);

    std::ostringstream os;
    // Feet on the terrain: x out to 130, back to 0, and out again.
    std::vector<float> xs;
    for (int x = 0; x <= 130; x += 10)
        xs.push_back(float(x));
    for (int x = 120; x >= 0; x -= 10)
        xs.push_back(float(x));
    for (int x = 10; x <= 70; x += 10)
        xs.push_back(float(x));
    float t = 0.0f;
    for (size_t i = 0; i < xs.size(); ++i) {
        walker->local.position = ePoint3(xs[i], 0, -30);
        const int before = zone->inside.count;
        const std::string enter = firing(zone->enterActions), leave = firing(zone->leaveActions);
        scene->update(1.0f, t);
        t += 1.0f;
        if (i == 0)
            os << "gate sensor " << point(zone->getSensor()->getMin()) << " to "
               << point(zone->getSensor()->getMax()) << "\n";
        os << "step " << i + 1 << " walker at " << point(walker->world.position);
        if (zone->inside.count > before)
            os << ": enter: " << enter;
        else if (zone->inside.count < before)
            os << ": leave: " << leave;
        os << " | signpost1 " << ((sign->flags & NODE_VISIBLE) ? "shown" : "hidden") << ", lamp "
           << ((lamp->flags & NODE_ENABLED) ? "enabled" : "disabled") << "\n";
    }

    const std::string golden = PIM2_TEST_DATA "/scene/zone_walk.txt";
    const std::string want = readFile(golden);
    if (os.str() != want) {
        std::ofstream("zone_walk.txt") << os.str();
        FAIL() << "the walk differs from " << golden << "; this run's text is in zone_walk.txt:\n" << os.str();
    }
}

} // namespace
