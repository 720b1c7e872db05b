// The egg target's aim point and its registration with the hero's thrower,
// and the thrower's picks and drops of the current target as the hero's
// strafe target gadget hears them through "strafe_center".
#include "game/combat/eggFactory.h"
#include "game/combat/flyingEgg.h"
#include "game/hero/strafePhysics.h"
#include "heroScript.h"
#include "projectileEgg.h"
#include "scene/Scene.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

const eQuat kIdentity(0, 0, 0, 1);

void place(Actor* actor, const ePoint3& at, const eQuat& rotation)
{
    actor->local = eSRP(rotation, at, 1.0f);
    actor->setWorld(actor->local);
}

// The hero "$hero" with an egg factory, a thrower and a strafe target
// gadget, in a current scene of its own.
struct Level {
    eRef<eScene> scene{new eScene};
    herotest::ScriptedHero hero{"$hero"};
    int factory = -1, thrower = -1, strafe = -1;

    explicit Level(bool withHero = true)
    {
        scene->setAsCurrent();
        if (!withHero)
            return;
        projtest::cacheEgg("targetTestEgg.ar");
        factory = hero.declare(hero.ns, &eEggsFactory::_TypeInfo, "eggs");
        hero.setString("eggs", "meshName", "targetTestEgg.ar");
        hero.actor->attachChild(new ePivot("hand", nullptr), -1);
        thrower = hero.declare(hero.ns, &eMultiTargetThrower::_TypeInfo, "thrower");
        hero.setString("thrower", "linkBoneName", "hand");
        strafe = hero.declare(hero.ns, &eStrafeTarget::_TypeInfo, "strafe");
        scene->attachChild(hero.actor, -1);
        hero.start();
    }
    eMultiTargetThrower* t() { return hero.gadget<eMultiTargetThrower>(thrower); }
    eEggTarget* center() { return hero.gadget<eStrafeTarget>(strafe)->getCenter(); }
};

// An actor with an egg target whose script sets the offsets given.
struct Egg {
    herotest::ScriptedHero h{"egg"};
    int target = -1;

    explicit Egg(const ePoint3& at, const char* z = nullptr, const char* local = nullptr)
    {
        target = h.declare(h.ns, &eEggTarget::_TypeInfo, "target");
        if (z)
            h.setString("target", "zOffset", z);
        if (local)
            h.setString("target", "offsetInLocal", local);
        h.start();
        place(h.actor, at, kIdentity);
    }
    eEggTarget* g() { return h.gadget<eEggTarget>(target); }
};

} // namespace

TEST(EggTarget, TheAimPointIsTheActorPlusItsOffset)
{
    Level level;
    const eQuat halfTurnAboutX(ePoint3(1, 0, 0), 32768, true);
    const struct {
        const char* z;
        const char* local;
        ePoint3 aim;
    } rows[] = {
        {nullptr, nullptr, {10, 20, 30}},
        {"2", nullptr, {10, 20, 32}},
        {"2", "false", {10, 20, 32}},
        // Turned with the actor: half a turn about x puts it below.
        {"2", "true", {10, 20, 28}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.z ? row.z : "-") + " " + (row.local ? row.local : "-"));
        Egg egg(ePoint3(0, 0, 0), row.z, row.local);
        place(egg.h.actor, ePoint3(10, 20, 30), halfTurnAboutX);
        const ePoint3 aim = egg.g()->getTargetPos();
        EXPECT_NEAR(aim.x, row.aim.x, 1e-4f);
        EXPECT_NEAR(aim.y, row.aim.y, 1e-4f);
        EXPECT_NEAR(aim.z, row.aim.z, 1e-4f);
    }
}

TEST(EggTarget, ItRegistersOnceWithTheHerosThrower)
{
    Level level;
    Egg egg(ePoint3(0, 500, 0));
    EXPECT_EQ(egg.g()->getThrower(), level.t());
    EXPECT_EQ(egg.h.send("setEnabled"), 1);
    EXPECT_EQ(egg.h.send("setEnabled"), 1);
    EXPECT_EQ(level.t()->targetCount(), 1);
    EXPECT_EQ(egg.h.send("setDisabled"), 1);
    EXPECT_EQ(level.t()->targetCount(), 0);
    egg.h.send("setEnabled");
    egg.g()->restart();
    EXPECT_EQ(level.t()->targetCount(), 0);

    // Without a hero in the scene it says so and registers nowhere.
    Level empty(false);
    testing::internal::CaptureStdout();
    Egg lonely(ePoint3(0, 0, 0));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "eEggTarget::begin troubles : no eagle in scene\n");
    EXPECT_EQ(lonely.g()->getThrower(), nullptr);
    EXPECT_EQ(lonely.h.send("setEnabled"), 1);
}

TEST(MultiTargetThrower, PicksAndDropsAreToldAsTheStrafeCentre)
{
    // Ahead of the hero (he faces -y), within reach and beyond it.
    Level level;
    Egg near(ePoint3(0, -500, 0)), far(ePoint3(300, -800, 0)), tooFar(ePoint3(0, -2500, 0));
    for (Egg* e : {&near, &far, &tooFar})
        e->h.send("setEnabled");
    level.hero.heard();

    // The nearest within 2000 first, then the nearest not marked current.
    EXPECT_EQ(level.hero.send("getNextTarget"), 1);
    EXPECT_EQ(level.center(), near.g());
    EXPECT_EQ(level.hero.heard(), "strafe_center");
    level.hero.send("getNextTarget");
    EXPECT_EQ(level.center(), far.g());

    // Disabling a target that is not the current one tells nothing.
    level.hero.heard();
    near.h.send("setDisabled");
    EXPECT_EQ(level.hero.heard(), "");
    EXPECT_EQ(level.t()->targetCount(), 2);

    // Disabling the current one drops it and picks the next, here the one
    // that lies beyond 2000 once the reach is 3000.
    level.t()->minStrafeTargetDistance = 3000.0f;
    far.h.send("setDisabled");
    EXPECT_EQ(level.hero.heard(), "strafe_center strafe_center newTargetAcquired");
    EXPECT_EQ(level.center(), tooFar.g());
    EXPECT_EQ(level.hero.send("discardTarget"), 1);
    EXPECT_EQ(level.center(), nullptr);
    EXPECT_EQ(level.t()->getCurrentTarget(), nullptr);
}

TEST(MultiTargetThrower, ATargetThatDiesLeavesTheList)
{
    Level level;
    auto near = std::make_unique<Egg>(ePoint3(0, -500, 0));
    Egg far(ePoint3(0, -800, 0));
    near->h.send("setEnabled");
    far.h.send("setEnabled");
    level.hero.send("getNextTarget");
    ASSERT_EQ(level.center(), near->g());
    // The current one dies: the next is picked at once.
    near.reset();
    EXPECT_EQ(level.t()->targetCount(), 1);
    EXPECT_EQ(level.center(), far.g());
    far.h.send("setDisabled");
    EXPECT_EQ(level.t()->targetCount(), 0);
    EXPECT_EQ(level.center(), nullptr);
}
