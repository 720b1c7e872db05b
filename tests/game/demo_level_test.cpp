// The sample level as the program loads it: the sentry and the beacon, actors
// whose scripts are saved inside the level, have begun and entered their
// default states, the sentry reads its settings along the states that
// enclose the innermost one and has its node reference bound to the beacon,
// and as the scene runs the two wake, warn and alarm each other.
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
    EXPECT_FLOAT_EQ(script->getChild("Rest")->getFloatProp("watch.range", -1.0f), -1.0f);

    auto* beacon = dynamic_cast<Actor*>(app.getScene()->findNode(eString("beacon")));
    ASSERT_NE(beacon, nullptr);
    ASSERT_EQ(sentry->nodes.count, 2);
    EXPECT_EQ(sentry->nodes[0], sentry);
    EXPECT_EQ(sentry->nodes[1], beacon);

    // Frame by frame: a delay of n frames runs in the frame after the n-th,
    // so the wake comes in frame 11; the beacon's post rises for 5 frames
    // and its word sets the alarm in frame 16; the alarm reaches it 6 frames
    // later; after 20 frames of alarm the sentry scans again, and the round
    // starts over. The post's height: at rest (-32), on top of its rise
    // (-24), then bobbing between -24 and -28 (0 leaves it unchecked).
    const float any = 0.0f, bobbing = 1.0f;
    struct Step {
        int frames;
        const char* sentry;
        const char* beacon;
        float height;
    };
    const Step steps[] = {
        {10, "Watch::Scan", "Lamp::Dark", -32.0f},  {1, "Watch::Scan", "Lamp::Lit", any},
        {4, "Watch::Scan", "Lamp::Lit", any},       {1, "Watch::Alarm", "Lamp::Lit", -24.0f},
        {5, "Watch::Alarm", "Lamp::Lit", -24.0f},   {1, "Watch::Alarm", "Lamp::Blink", any},
        {5, "Watch::Alarm", "Lamp::Blink", bobbing}, {8, "Watch::Alarm", "Lamp::Blink", any},
        {1, "Watch::Scan", "Lamp::Blink", any},     {11, "Watch::Scan", "Lamp::Lit", any},
        {5, "Watch::Alarm", "Lamp::Lit", -24.0f},
    };
    float t = 0.0f;
    for (const Step& step : steps) {
        for (int i = 0; i < step.frames; ++i, t += 1.0f)
            app.getScene()->update(1.0f, t);
        SCOPED_TRACE(t);
        EXPECT_TRUE(sentry->isInState(step.sentry));
        EXPECT_TRUE(beacon->isInState(step.beacon));
        const float z = beacon->local.position.z;
        if (step.height == bobbing) {
            EXPECT_GT(z, -28.01f);
            EXPECT_LT(z, -24.5f);
        } else if (step.height != any) {
            EXPECT_NEAR(z, step.height, 0.01f);
        }
    }
}
