// The sample level's visibility sets as the hero walks through them: the
// level loaded from the built disc, its visibility sets and occluder copies
// made as the level load makes them, and the disc's hero put at the node
// "vsWalkStart", from where it walks straight on (the pad's stick held
// towards the observer, the way the hero faces) through the zones. Every ten frames a line
// gives the hero's place, the zones it stands in and whether each part is
// shown; the text, headed by the occluder groups and their greys, is
// compared with the reviewed golden text.
#include "core/Application.h"
#include "core/Archive.h"
#include "core/random.h"
#include "core/theLang.h"
#include "dvd/dvd.h"
#include "emptiedScope.h"
#include "engineReady.h"
#include "game/pim2occluders.h"
#include "game/pim2vs.h"
#include "host/host.h"
#include "levelLoad.h"
#include "pad/pad.h"
#include "platform/pad_gcn.h"
#include "render/MultiTransform.h"
#include "game/camera/GameCamera.h"
#include "render/Observer.h"
#include "scene/Proxy.h"
#include "scene/Scene.h"
#include "scene/Zone.h"
#include "script/Actor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// The multi-transforms of the subtree, in pre-order.
class FindMX : public eTraverseAction {
public:
    std::vector<eMultiTransform*> found;
    int action(eNode* node) override
    {
        if (node->instanceOf(&eMultiTransform::_TypeInfo))
            found.push_back(static_cast<eMultiTransform*>(node));
        return 0;
    }
};

std::string shown(float v)
{
    char text[32];
    const float r = std::round(v * 10.0f) / 10.0f;
    std::snprintf(text, sizeof text, "%.1f", r == 0.0f ? 0.0f : r);
    return text;
}

} // namespace

TEST(VisibilityWalk, HeroWalksThroughTheSampleLevelsZones)
{
    ensureEngine();
    eApplication app;
    DVDHostSetRoot(PIM2_BINARY_DIR "/disc");
    // The disc's own texts, whatever earlier tests left in the table.
    EmptiedScope<ePair<eString, eStringW>> texts{theLang.table.pairs};
    theLang.load();
    std::string why;
    ASSERT_TRUE(PADHostLoadScript("0 0 stick 0 -127\n", why)) << why;
    // The shared generator as the program starts it: the greys depend on it.
    eRnd::randomSeed = 18;
    vmbeginLoad();
    eObject* loaded = eArchive::load("levels/demo/demo.ar", eArchive::kOldestVersion, eArchive::kCurrentVersion, false);
    ASSERT_TRUE(loaded && loaded->instanceOf(&eScene::_TypeInfo));
    eRef<eScene> scene(static_cast<eScene*>(loaded));
    auto* start = dynamic_cast<eTransform*>(scene->findNode(eString("vsWalkStart")));
    ASSERT_NE(start, nullptr);
    const ePoint3 at = start->world.position;
    // The hero makes his follow camera current, which needs a game camera;
    // this one is in no scene and never evaluated, so the view the stick is
    // read against stays where it is put.
    auto* camera = new eGameCamera(eString("Observer"));
    camera->local.position = at + ePoint3(0, -400, 200);
    camera->setPitchYaw(22, 0);
    app.setObserver(camera);

    eRef<Actor> hero = Actor::load("characters/pim/scripts/murok.def");
    hero->setName("$hero");
    hero->local = hero->setWorld(eSRP(eQuat(0, 0, 0, 1), at, 1.0f));
    hero->setInitialSRP(hero->local);
    scene->attachChild(hero, 0);

    std::ostringstream text;
    eProxy::uploadProxies(scene, 0xFFFFFFFF, true);
    setupNoCollisionFlags(scene);
    hangUserInterface(scene);
    {
        testing::internal::CaptureStdout();
        createVS(scene);
        convertProxiesToPX_OCC(scene);
        text << testing::internal::GetCapturedStdout();
    }
    beginScene(scene);
    scene->restart(scene);
    vmendLoad();

    FindMX mx;
    scene->traverse(mx);
    for (eMultiTransform* m : mx.found) {
        if (std::strncmp(*m->getName(), "MX-", 3) != 0)
            continue;
        text << m->getParent()->getName() << "::" << m->getName() << " greys";
        for (int i = 0; i < m->matrices.count; ++i) {
            const unsigned word = m->getColor(i);
            unsigned char bytes[4];
            std::memcpy(bytes, &word, 4);
            text << ' ' << int(bytes[1]);
        }
        text << '\n';
    }

    const char* const partNames[] = {"VS-tower", "VS-lookout", "VS-banner"};
    eNode* parts[3];
    for (int i = 0; i < 3; ++i) {
        eNode* node = scene->findNode(eString(partNames[i]));
        ASSERT_NE(node, nullptr) << partNames[i];
        // The actor is switched through the group above it.
        parts[i] = node->instanceOf(&Actor::_TypeInfo) ? node->getParent() : node;
    }
    const char* const zoneNames[] = {"ZS:tower;lookout", "MF:lookout", "DSW:banner;-tower", "ESW:banner;-tower"};
    eZone* zones[4];
    for (int i = 0; i < 4; ++i) {
        zones[i] = dynamic_cast<eZone*>(scene->findNode(eString(zoneNames[i])));
        ASSERT_NE(zones[i], nullptr) << zoneNames[i];
    }

    eInputManager::create();
    for (int f = 0; f <= 180; ++f) {
        eInputManager::update();
        scene->update(0.5f, 0.5f * float(f));
        hostAdvanceFrame();
        if (f % 10)
            continue;
        const ePoint3 p = hero->world.position;
        text << "frame " << f << " (" << shown(p.x) << ", " << shown(p.y) << ") in";
        bool inAny = false;
        for (eZone* z : zones)
            if (z->inside.count > 0) {
                text << ' ' << z->getName();
                inAny = true;
            }
        if (!inAny)
            text << " -";
        text << " |";
        for (int i = 0; i < 3; ++i)
            text << ' ' << (partNames[i] + 3) << ((parts[i]->flags & NODE_ENABLED) ? " on" : " off");
        text << '\n';
    }

    std::ifstream golden(PIM2_TEST_DATA "/game/vs_walk.txt", std::ios::binary);
    std::stringstream expected;
    expected << golden.rdbuf();
    if (text.str() != expected.str())
        std::ofstream("vs_walk.txt", std::ios::binary) << text.str();
    EXPECT_EQ(text.str(), expected.str()) << "the new text is in vs_walk.txt";
}
