// A level saved through the engine and loaded by the game application: the
// hero goes to its first start point, and the developer keys step it through
// the others by name. The lines the placements print are compared with
// golden text, so that the start points, their order and their places are
// those of the level as the engine wrote and read it.
#include "cameraRig.h"
#include "core/Archive.h"
#include "core/discFolder.h"
#include "engineReady.h"
#include "game/GameApplication.h"
#include "scene/Proxy.h"
#include "scene/Scene.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

// Loads a level as the game's application object does: the scene, then the
// hero with the game camera.
class PointsApplication : public eGameApplication {
public:
    void loadScene(const char* name) override
    {
        deleteHero();
        loadSceneFile(name);
        loadHero("points/hero.def", true, ePoint3(0, 0, 0));
    }
};

eProxy* proxy(eGroup* parent, const char* name, const char* target, int category, const ePoint3& at)
{
    auto* p = new eProxy(name, parent, target, category);
    p->local = p->setWorld(eSRP(eQuat(0, 0, 0, 1), at, 1.0f));
    return p;
}

// Start points in a scrambled order, with equal names, names past the
// first mode's bound, and nodes that are not start points though named so.
void writeLevel(const DiscFolder& disc)
{
    disc.write("points/hero.def", "actor Hero\n{\n}\n");
    disc.write("powerup/check_point/check_point.def", "actor Checkpoint\n{\n}\n");
    disc.write("powerup/check_point/gate.def", "actor Gate extends check_point\n{\n}\n");
    disc.write("points/guard.def", "actor Guard\n{\n}\n");

    eRef<eScene> scene(new eScene);
    proxy(scene, "zzz", "", eProxy::HERO, ePoint3(0, 0, 90));
    auto* group = new eTransform("group", scene);
    group->local = group->setWorld(eSRP(eQuat(0, 0, 0, 1), ePoint3(100, 0, 0), 1.0f));
    proxy(group, "pim03", "", eProxy::HERO, ePoint3(130, 0, 0));
    // The upload puts the check point in place of "pim01".
    proxy(scene, "pim01", "", eProxy::HERO, ePoint3(10, 20, 30));
    proxy(scene, "pim_x", "", eProxy::HERO, ePoint3(-50, 0, 0));
    // Of a script extending the check point's: a start point.
    proxy(scene, "pim02", "powerup/check_point/gate.def", eProxy::OBJECT, ePoint3(20, -5, 0));
    // Met after the first "pim03" in pre-order: never chosen.
    proxy(scene, "pim03", "", eProxy::HERO, ePoint3(333, 0, 0));
    proxy(scene, "pimA", "", eProxy::HERO, ePoint3(0, 70, 0));
    // An actor of another script and a plain transform are not start points.
    proxy(scene, "pim00", "points/guard.def", eProxy::ENEMY, ePoint3(-1, -1, -1));
    auto* plain = new eTransform("pim0", scene);
    plain->local = plain->setWorld(eSRP(eQuat(0, 0, 0, 1), ePoint3(-2, -2, -2), 1.0f));
    ASSERT_TRUE(eArchive::save("levels/points/points.ar", scene, eArchive::kCurrentVersion, false));
}

// The lines the start-point search and the placements print.
std::string placementLines(const std::string& printed)
{
    std::istringstream in(printed);
    std::string line, kept;
    while (std::getline(in, line))
        if (line.find("PlayerStart") != std::string::npos || line.find("*_playerStart") != std::string::npos)
            kept += line + "\n";
    return kept;
}

TEST(SavedLevelStartPoints, HeroGoesToEachStartPointInNameOrder)
{
    ensureEngine();
    DiscFolder disc("start_points");
    writeLevel(disc);
    camrig::writeShakeArchive();

    PointsApplication app;
    testing::internal::CaptureStdout();
    app.loadLevel("levels/points/points", false);
    // Next until nothing is left, then the last, back twice, and the first.
    for (int key : {4103, 4103, 4103, 4103, 4103, 4103, 4104, 4102, 4102, 4101})
        app.onKey(key);
    const std::string printed = testing::internal::GetCapturedStdout();

    std::ifstream golden(PIM2_TEST_DATA "/game/start_points.txt", std::ios::binary);
    ASSERT_TRUE(golden) << "no golden text";
    std::stringstream expected;
    expected << golden.rdbuf();
    EXPECT_EQ(placementLines(printed), expected.str());
}

} // namespace
