// The sample disc's particle effects where the game meets them: the
// emitters herobuild hangs on the boat's bones (its two wakes), built from the disc's own text and read
// back through the engine's archive, and level 1's effects yard as the
// disc's build saved it.
#include "herobuild/heroBuild.h"

#include "../core/discFolder.h"
#include "../game/engineReady.h"
#include "discScene.h"
#include "glowTexture.h"

#include "core/Archive.h"
#include "effects/emiter.h"
#include "scene/Transform.h"
#include "scene/Zone.h"
#include "scene/actions.h"
#include "script/Actor.h"

#include <gtest/gtest.h>

#include <string>

namespace {

eRef<Actor> buildAndReload(const char* character, const char* name)
{
    const herobuild::Hero hero = herobuild::read(std::string(PIM2_TEST_DATA "/../../data/characters/") + character);
    const std::string file = std::string(name) + ".ea";
    {
        eRef<Actor> built(herobuild::build(hero, name));
        EXPECT_TRUE(eArchive::save(file.c_str(), built, eArchive::kCurrentVersion, false));
    }
    eObject* loaded = eArchive::load(file.c_str(), eArchive::kOldestVersion, eArchive::kCurrentVersion, false);
    if (!loaded || !loaded->instanceOf(&Actor::_TypeInfo)) {
        delete loaded;
        return eRef<Actor>();
    }
    return eRef<Actor>(static_cast<Actor*>(loaded));
}

// The wakes wait, paused, for the boat's "play", the board's spray for the
// rider's "startEmit"; waiting effects are also spared the fade close to the camera that follows them.
TEST(ParticleGadgetDisc, BodyEmittersOnTheirBones)
{
    DiscFolder disc{"particleGadgetDisc"};
    ensureEngine();
    copyGlow(disc);
    const struct {
        const char* character;
        const char* emitter;
        const char* bone;
        ePoint3 at;
    } rows[] = {
        {"boat", "wake1", "hull", ePoint3(-38, 96, 6)},
        {"boat", "wake2", "hull", ePoint3(38, 96, 6)},
        {"pim", "spray", "root-move", ePoint3(0, 30, 2)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.emitter);
        eRef<Actor> actor = buildAndReload(row.character, row.character);
        ASSERT_TRUE(actor);
        auto* e = dynamic_cast<ePointEmiter*>(actor->findNode(eString(row.emitter)));
        ASSERT_NE(e, nullptr);
        EXPECT_TRUE(e->getGlobalCtrl()->loop);
        EXPECT_TRUE(e->isPausedByDefault());
        EXPECT_TRUE(e->isPaused()) << "a loaded emitter starts as its default says";
        EXPECT_FALSE(e->canBeAlphaCulledWhenCloser());
        EXPECT_GT(e->children.count, 0) << "its particle sets";
        // Under a placement of its own, which follows the bone.
        auto* place = dynamic_cast<eTransform*>(e->getParent());
        ASSERT_NE(place, nullptr);
        EXPECT_EQ(std::string(*place->name), std::string(row.emitter) + "Place");
        EXPECT_EQ(place->local.position.x, row.at.x);
        EXPECT_EQ(place->local.position.y, row.at.y);
        EXPECT_EQ(place->local.position.z, row.at.z);
        ASSERT_NE(place->getParent(), nullptr);
        EXPECT_EQ(std::string(*static_cast<eNode*>(place->getParent())->name), row.bone);
    }
}

// Level 1's yard as saved on the disc: each effect on its own placement,
// the one-shot burst waiting (paused) with its crack, and the zone round the
// switch telling it "press" when the hero walks in.
TEST(ParticleGadgetDisc, LevelOnesEffectsYard)
{
    ensureEngine();
    eRef<eScene> scene = readDiscScene("levels/demo/demo.ar");
    ASSERT_TRUE(scene);
    const struct {
        const char* place;
        const char* effect;
        const eTypeInfo* shape;
        bool loops;
        const char* sound;
    } rows[] = {
        {"fxFirePlace", "campFire", &ePointEmiter::_TypeInfo, true, ""},
        {"fxWaterfallPlace", "waterfall", &ePlaneEmiter::_TypeInfo, true, ""},
        {"fxBurstPlace", "sparkBurst", &eSphereEmiter::_TypeInfo, false, "fx\\burst.wav"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.place);
        auto* place = dynamic_cast<eTransform*>(scene->findNode(eString(row.place)));
        ASSERT_NE(place, nullptr);
        ASSERT_EQ(place->children.count, 1);
        auto* e = dynamic_cast<eParticleEmiter*>(static_cast<eNode*>(place->children[0]));
        ASSERT_NE(e, nullptr);
        EXPECT_TRUE(e->instanceOf(row.shape));
        EXPECT_EQ(std::string(*e->name), row.effect);
        EXPECT_EQ(e->getGlobalCtrl()->loop, row.loops);
        // A one-shot effect waits for its message; a looping one burns.
        EXPECT_EQ(e->isPausedByDefault(), !row.loops);
        EXPECT_EQ(std::string(*e->soundName), row.sound);
        EXPECT_EQ(static_cast<eSndEmiter*>(e->soundEmitter) != nullptr, *row.sound != '\0');
        // Far below everything the recorded runs look at.
        EXPECT_LT(place->world.position.z, -15000.0f);
    }
    auto* zone = dynamic_cast<eZone*>(scene->findNode(eString("fxSwitchZone")));
    ASSERT_NE(zone, nullptr);
    const eActionTable& enter = zone->getEnterActions();
    ASSERT_EQ(enter.actions.count, 1);
    const eAction& press = enter.actions[0];
    EXPECT_EQ(std::string(*press.msgName), "press");
    ASSERT_TRUE(press.target && press.target->instanceOf(&Actor::_TypeInfo));
    EXPECT_EQ(std::string(*static_cast<Actor*>(static_cast<eRefCounter*>(press.target))->name), "fxSwitch");
    scene->discard();
}

} // namespace
