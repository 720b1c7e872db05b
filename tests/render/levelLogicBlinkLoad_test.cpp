// A blinking light's red goes below zero half of the time (the blinker keeps
// the sine's sign); the light load clamps it to black before the bytes.
#include "backendFixture.h"
#include "core/messages.h"
#include "gadgets/eLightBlinker.h"
#include "render/Environment.h"
#include "render/Light.h"
#include "scene/Scene.h"
#include "script/Actor.h"

#include <gtest/gtest.h>

namespace {

class LevelLogicBlinkLoad : public BackendTest {};

TEST_F(LevelLogicBlinkLoad, NegativeRedReachesTheHardwareLightAsZero)
{
    eRef<eScene> scene(new eScene);
    eRef<Actor> lamp(new Actor(eString("lamp")));
    scene->attachChild(lamp, -1);
    auto* env = new eEnvironment(eString("env"));
    lamp->attachChild(env, -1);
    eRef<eDirectionalLight> light(new eDirectionalLight);
    light->diffuse = ePoint4(1.0f, 0.5f, 0.25f, 1.0f);
    env->lights.add(eRef<eLight>(light));
    eRef<eLightBlinker> blinker(new eLightBlinker);
    blinker->begin(lamp, nullptr);
    blinker->restart();
    eRefMsg blink(eString("blink"), new eFloat(60.0f));
    ASSERT_EQ(eLightBlinker::handler(blinker, &blink), 1);
    scene->lastStep = 1.0f;
    scene->clock = 0.0f;
    // The first frame whose blink factor is negative.
    do {
        scene->clock += 1.0f;
        blinker->update(lamp);
    } while (blinker->blinkFactor >= 0.0f && scene->clock < 60.0f);
    ASSERT_LT(light->diffuse.x, 0.0f);

    light->apply(dc.get(), 0);
    const GXLightObj& o = GXHostSnapshot().lights[0];
    EXPECT_EQ(o.color.r, 0);
    EXPECT_EQ(o.color.g, 127);
    EXPECT_EQ(o.color.b, 63);
    EXPECT_EQ(o.color.a, 255);
    blinker = nullptr;
    scene->discard();
}

} // namespace
