// The egg pool: the order eggs are handed out in, how hidden eggs come
// back, the copies' names, one pool shared by the copies of its actor, and
// the thrower that hangs an egg on its bone and lets it go.
#include "core/Cloner.h"
#include "game/combat/eggFactory.h"
#include "heroScript.h"
#include "projectileEgg.h"
#include "scene/Pivot.h"
#include "scene/Scene.h"
#include "scene/sceneActions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An actor "$enemy" whose root declares a factory "eggs" of maxEggs copies
// of a cached test egg, optionally a thrower after it, and a bone "hand".
struct Enemy {
    // Declared before the actor, so this reference to the scene is dropped after the actor has
    // gone.
    eRef<eScene> scene{new eScene};
    herotest::ScriptedHero h{"$enemy"};
    eRef<ePivot> hand{new ePivot("hand", nullptr)};
    eRef<eTransform> aim{new eTransform("aim", nullptr)};
    int factory = -1, thrower = -1;

    // Both bones are always hung; withAim decides just whether the thrower is told about "aim".
    // The factory is declared before the thrower, which looks for one when it starts. A null
    // maxEggs leaves the default of 3.
    explicit Enemy(const char* maxEggs = nullptr, bool withThrower = false, bool withAim = false)
    {
        scene->setAsCurrent();
        projtest::cacheEgg("poolTestEgg.ar");
        h.actor->attachChild(hand, -1);
        h.actor->attachChild(aim, -1);
        factory = h.declare(h.ns, &eEggsFactory::_TypeInfo, "eggs");
        h.setString("eggs", "meshName", "poolTestEgg.ar");
        if (maxEggs)
            h.setString("eggs", "maxEggs", maxEggs);
        if (withThrower) {
            thrower = h.declare(h.ns, &eMultiTargetThrower::_TypeInfo, "thrower");
            h.setString("thrower", "linkBoneName", "hand");
            if (withAim)
                h.setString("thrower", "directionBoneName", "aim");
        }
        scene->attachChild(h.actor, -1);
        h.start();
    }
    eEggsFactory* pool() { return h.gadget<eEggsFactory>(factory); }
    eMultiTargetThrower* t() { return h.gadget<eMultiTargetThrower>(thrower); }
    // Turns an egg into its place in the pool, so tests can check the order of handing out. An egg
    // that is not in the pool gives -1.
    int indexOf(Actor* egg)
    {
        for (int i = 0; i < pool()->getEggCount(); ++i)
            if (pool()->getEgg(i) == egg)
                return i;
        return -1;
    }
};

TEST(ProjectilePool, EggsGoOutLowestFirstAndComeBackWhenHiddenWhileAttached)
{
    Enemy enemy;
    eEggsFactory* pool = enemy.pool();
    ASSERT_EQ(pool->getEggCount(), 3);
    EXPECT_EQ(std::string(*pool->getEgg(0)->getName()), "egg 0");
    for (int i = 0; i < 3; ++i) {
        Actor* egg = pool->getEgg(i);
        // Eggs in the pool hang nowhere; it is the user of an egg who attaches it.
        EXPECT_EQ(egg->getParent(), nullptr);
        EXPECT_TRUE(egg->flags & NODE_TRANSIENT);
    }

    std::vector<eRef<Actor>> out;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(pool->getStatus("isFreeEgg", nullptr), 1) << i;
        out.push_back(pool->getNextEgg());
        EXPECT_EQ(enemy.indexOf(out.back()), i);
    }
    EXPECT_FALSE(pool->getNextEgg());
    // The status looks without taking: it is asked before each egg is handed out, and the indexes
    // still run 0, 1, 2.
    EXPECT_EQ(pool->getStatus("isFreeEgg", nullptr), 0);

    // Egg 1 hidden where it hangs, egg 2 hidden but never hung, egg 0 hung
    // and visible: only egg 1 comes back, and is the next handed out.
    enemy.hand->attachChild(out[0], -1);
    enemy.hand->attachChild(out[1], -1);
    out[1]->flags &= ~NODE_VISIBLE;
    out[2]->flags &= ~NODE_VISIBLE;
    // The pool's update works without an animate object, since it goes by the eggs' state and not
    // by time.
    pool->update(nullptr);
    EXPECT_EQ(out[1]->getParent(), nullptr);
    EXPECT_EQ(out[0]->getParent(), static_cast<eGroup*>(static_cast<ePivot*>(enemy.hand)));
    EXPECT_TRUE(pool->isFree(1));
    EXPECT_FALSE(pool->isFree(0));
    EXPECT_FALSE(pool->isFree(2));
    EXPECT_EQ(static_cast<Actor*>(pool->getNextEgg()), static_cast<Actor*>(out[1]));
    // Just one egg came back, so the pool is empty again after handing it out.
    EXPECT_FALSE(pool->getNextEgg());

    // Restart takes every egg back, unhung, inheriting placement again.
    out[0]->local.position = ePoint3(5, 6, 7);
    pool->restart();
    for (int i = 0; i < 3; ++i) {
        Actor* egg = pool->getEgg(i);
        EXPECT_TRUE(pool->isFree(i));
        EXPECT_EQ(egg->getParent(), nullptr);
        EXPECT_TRUE(egg->flags & PIVOT_SRP_INHERIT);
        EXPECT_EQ(egg->local.position.x, 0.0f);
    }
    // After a restart the handing out begins at the lowest index again, whichever egg went last.
    EXPECT_EQ(enemy.indexOf(pool->getNextEgg()), 0);
}

// The index is padded to two characters with a space: 7 gives "egg 7" and 12 gives "egg12". Zero
// and negative counts both give an empty pool that can still be asked for an egg.
TEST(ProjectilePool, CopiesAreNamedWithATwoCharacterIndex)
{
    const struct {
        const char* maxEggs;
        int count;
    } rows[] = {{"13", 13}, {"0", 0}, {"-2", 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.maxEggs);
        Enemy enemy(row.maxEggs);
        ASSERT_EQ(enemy.pool()->getEggCount(), row.count);
        if (row.count == 0) {
            EXPECT_FALSE(enemy.pool()->getNextEgg());
            // An empty pool has no egg 7 or 12 to look at.
            continue;
        }
        EXPECT_EQ(std::string(*enemy.pool()->getEgg(7)->getName()), "egg 7");
        EXPECT_EQ(std::string(*enemy.pool()->getEgg(12)->getName()), "egg12");
    }
}

TEST(ProjectilePool, TraverseReachesEveryEgg)
{
    struct Names : eTraverseAction2 {
        std::string seen;
        int action(eNode* node) override
        {
            seen += std::string(*node->getName()) + ";";
            return 1;
        }
    };
    Enemy enemy("2");
    // Takes egg 0 out first, to show that the walk visits taken eggs as well as free ones.
    eRef<Actor> taken = enemy.pool()->getNextEgg();
    Names walk;
    EXPECT_EQ(enemy.h.actor->send(enemy.h.actor, &walk.msg), 1);
    // Each "egg N;" is six characters, so twelve cover the two eggs. Names that the walk may add
    // after them are not compared.
    EXPECT_EQ(walk.seen.substr(0, 12), "egg 0;egg 1;");
}

TEST(ProjectilePool, ACopiedActorSharesThePoolAndEitherMayEndFirst)
{
    for (bool copyEndsFirst : {false, true}) {
        SCOPED_TRACE(copyEndsFirst ? "copy ends first" : "original ends first");
        Enemy enemy;
        // Counted while the original's pool exists, so an unchanged number after cloning means
        // that the copy made none of its own.
        const int pools = eEggsFactory::_InstanceCount;
        eCloner cloner(eCloner::ShareData);
        eRef<Actor> copy(static_cast<Actor*>(cloner.cloneObject(static_cast<Actor*>(enemy.h.actor))));
        EXPECT_EQ(eEggsFactory::_InstanceCount, pools);
        copy->begin();
        eEggsFactory* shared = dynamic_cast<eEggsFactory*>(static_cast<Gadget*>(copy->gadgets[enemy.factory]));
        ASSERT_EQ(shared, enemy.pool());
        // The owner stays the original even though the copy has begun with the same pool.
        EXPECT_EQ(shared->getOwner(), static_cast<Actor*>(enemy.h.actor));

        // Eggs one takes are missing for the other; a restart through
        // either returns them all.
        eRef<Actor> first = shared->getNextEgg();
        // The copy's side took egg 0, so the original gets 1. After the restart through the copy,
        // the original gets 0 again.
        EXPECT_EQ(enemy.indexOf(enemy.pool()->getNextEgg()), 1);
        shared->restart();
        EXPECT_EQ(enemy.indexOf(enemy.pool()->getNextEgg()), 0);

        Actor* ends[2] = {enemy.h.actor, copy};
        if (copyEndsFirst)
            std::swap(ends[0], ends[1]);
        // The first end releases the three eggs themselves.
        first = nullptr;
        const int live = Actor::_InstanceCount;
        ends[0]->end();
        // Whichever actor ends first empties the pool for both, so the second end must cope with a
        // pool that has no eggs left.
        EXPECT_EQ(shared->getEggCount(), 0);
        EXPECT_EQ(Actor::_InstanceCount, live - 3);
        ends[1]->end();
        EXPECT_EQ(shared->getEggCount(), 0);
        copy = nullptr;
        // The original still holds the pool, so letting go of the copy does not destroy it.
        EXPECT_EQ(eEggsFactory::_InstanceCount, pools);
    }
}

TEST(ProjectilePoolDeathTest, AnActorNoCacheOrDiscHoldsIsFatal)
{
    herotest::ScriptedHero h("$enemy");
    h.declare(h.ns, &eEggsFactory::_TypeInfo, "eggs");
    h.setString("eggs", "meshName", "noSuchEgg.ar");
    EXPECT_EXIT(h.start(), testing::ExitedWithCode(1), "eEggsFactory::begin : cannot load actor : noSuchEgg.ar");
    // The second actor sets no meshName, and the message shows the default that is then looked
    // for, "noMeshName".
    herotest::ScriptedHero d("$enemy");
    d.declare(d.ns, &eEggsFactory::_TypeInfo, "eggs");
    EXPECT_EXIT(d.start(), testing::ExitedWithCode(1), "eEggsFactory::begin : cannot load actor : noMeshName");
}

TEST(ProjectilePoolDeathTest, TheThrowerNeedsAFactoryBeforeIt)
{
    herotest::ScriptedHero h("$enemy");
    h.actor->attachChild(new ePivot("hand", nullptr), -1);
    h.declare(h.ns, &eMultiTargetThrower::_TypeInfo, "thrower");
    h.setString("thrower", "linkBoneName", "hand");
    // The actor has the bone the thrower asks for, so the missing factory is the one thing left to
    // stop the start.
    EXPECT_EXIT(h.start(), testing::ExitedWithCode(1), "gadget eMultiTargetThrower needs eEggsFactory in actor \\$enemy");
}

// The pool holds a single egg, so a second show has nothing to take. This egg has no flight to
// take the thrower's messages, and its script hears them in full, which lets the test check their
// order.
TEST(ProjectilePool, TheThrowerShowsAnEggInItsGroupAndLetsItGoInOrder)
{
    for (bool withAim : {true, false}) {
        SCOPED_TRACE(withAim ? "direction bone" : "no direction bone");
        Enemy enemy("1", true, withAim);
        Actor* egg = enemy.pool()->getEgg(0);
        projtest::heard(egg);

        EXPECT_EQ(enemy.h.send("showAtBone"), 1);
        eGroup* group = enemy.t()->getEggGroup();
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(egg->getParent(), group);
        // The group has to be updatable for the eggs in it to be updated with the scene.
        EXPECT_TRUE(group->flags & NODE_UPDATABLE);
        EXPECT_TRUE(egg->flags & PIVOT_SRP_INHERIT);
        EXPECT_EQ(egg->local.position.x, 0.0f);
        EXPECT_EQ(egg->local.rotation.w, 1.0f);
        EXPECT_EQ(projtest::heard(egg), "beLinked");
        EXPECT_EQ(enemy.t()->getCarriedEgg(), egg);

        // The pool is empty: showing again shows nothing.
        enemy.h.send("showAtBone");
        EXPECT_EQ(projtest::heard(egg), "");

        // The throw waits for the thrower's next update past waitToThrowTime.
        EXPECT_EQ(enemy.h.send("throw"), 1);
        EXPECT_EQ(projtest::heard(egg), "");
        eAnimate anim;
        // Equal to the default waitToThrowTime, so one update is enough to let the egg go.
        anim.lastStep = 40.0f;
        enemy.t()->update(&anim);
        // From here on the egg keeps its own placement and does not follow the hand, although it
        // remains a child of the same group.
        EXPECT_FALSE(egg->flags & PIVOT_SRP_INHERIT);
        EXPECT_EQ(egg->getParent(), group);
        // The target is sent even when there is none, and "startFly" comes last, when the egg has
        // what it needs. Without a direction bone the orientation is left out.
        EXPECT_EQ(projtest::heard(egg), withAim ? "eagle orientation aim_to startFly" : "eagle aim_to startFly");
        EXPECT_EQ(enemy.t()->getCarriedEgg(), nullptr);
        // Nothing is carried now, so this throw passes without a message to the egg thrown before.
        enemy.h.send("throw");
        enemy.t()->update(&anim);
        EXPECT_EQ(projtest::heard(egg), "");
    }
}

} // namespace
