// The sample level as the program loads it: the sentry, an actor whose script
// is saved inside the level, has begun and entered its default states, reads
// its settings along the states that enclose the innermost one, and keeps
// its states as the scene runs.
#include "dvd/dvd.h"
#include "game/DemoApplication.h"
#include "platform/vmuser.h"
#include "scene/Scene.h"
#include "scene/engineRegistration.h"
#include "script/Actor.h"
#include "script/Namespace.h"

#include <gtest/gtest.h>

TEST(DemoLevel, LoadStartsTheSentrysScript)
{
    engineRegistration();
    vminit();
    DVDHostSetRoot(PIM2_BINARY_DIR "/disc");
    eDemoApplication app;
    app.loadLevel("levels/demo/demo.ar");
    ASSERT_NE(app.getScene(), nullptr);
    auto* sentry = dynamic_cast<Actor*>(app.getScene()->findNode(eString("sentry")));
    ASSERT_NE(sentry, nullptr);
    const Namespace* script = sentry->getNamespace();
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->getName(), "Sentry");
    EXPECT_TRUE(sentry->flags & ACTOR_SCRIPT_BEGUN);
    EXPECT_FALSE(script->needsFixing());

    const auto expectScanning = [&] {
        ASSERT_EQ(sentry->activePathLength, 3);
        EXPECT_EQ(sentry->_activePath[0], script);
        EXPECT_TRUE(sentry->isInState("Watch::Scan"));
    };
    expectScanning();
    State* scan = sentry->_activePath[2];
    EXPECT_FLOAT_EQ(scan->getFloatProp("misc.sphere.radius", -1.0f), 12.0f);
    EXPECT_FLOAT_EQ(scan->getFloatProp("watch.range", -1.0f), 150.0f);
    EXPECT_FLOAT_EQ(script->getChild("Alarm")->getFloatProp("watch.range", -1.0f), -1.0f);

    for (int i = 0; i < 30; ++i)
        app.getScene()->update(1.0f, float(i));
    expectScanning();
}
