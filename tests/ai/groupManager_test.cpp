// The group of a walk map: members, named semaphores and state queries.
#include "ai/groupManager.h"
#include "enemyScript.h"
#include "script/Actor.h"
#include "script/Namespace.h"
#include "script/State.h"

#include <gtest/gtest.h>

namespace {

// An actor whose script has the states Idle (default) and Run, begun and
// restarted into Idle.
struct Member {
    // Declared before the actor, so it is destroyed after it: the actor's reference goes first,
    // then the script's.
    eRef<Namespace> ns = idleRunScript();
    eRef<Actor> actor;
    explicit Member(const char* name)
    {
        actor = new Actor(name);
        actor->setNamespace(ns);
        actor->begin();
        actor->restart(actor->getAnimate());
    }
};

} // namespace

TEST(GroupManager, Registered)
{
    eRef<eGroupManager> g(new eGroupManager);
    EXPECT_EQ(g->getType()->uid, 0xfa9283u);
    EXPECT_EQ(eTypeInfo::getTypeInfoByName("eGroupManager"), &eGroupManager::_TypeInfo);
}

TEST(GroupManager, Semaphores)
{
    eGroupManager g;
    g.setSemaphore("door", true);
    EXPECT_TRUE(g.getSemaphore("door"));
    g.setSemaphore("door", false);
    g.setSemaphore("gate", true);
    EXPECT_FALSE(g.getSemaphore("door"));
    EXPECT_TRUE(g.getSemaphore("gate"));
    // Clearing "door" keeps its entry, so two names remain. A semaphore set to false can still be
    // read, while one never set ends the program.
    ASSERT_EQ(g.semaphores.size(), 2u);
    // Names are case-sensitive: "door" exists, "Door" does not. The exit happens in the death
    // test's child process, so the test itself goes on.
    EXPECT_EXIT(g.getSemaphore("Door"), testing::ExitedWithCode(1),
                "Try to get semaphore Door state, but semaphore is not defined !");
}

TEST(GroupManager, MembersAndStates)
{
    Member a("a"), b("b"), loner("loner");
    eGroupManager g;
    // With no members, both queries answer quietly, with null and false.
    EXPECT_EQ(g.getActorByState("Idle"), nullptr);
    EXPECT_FALSE(g.anyGet("Idle"));
    g.registerActor(a.actor);
    g.registerActor(b.actor);
    // Registering a again adds nothing: the count stays 2 and a keeps its place ahead of b.
    g.registerActor(a.actor);
    EXPECT_EQ(g.getNumActors(), 2);
    // Both idle: the first registered answers.
    EXPECT_EQ(g.getActorByState("Idle"), static_cast<Actor*>(a.actor));
    EXPECT_TRUE(g.anyGet("Idle"));
    EXPECT_FALSE(g.anyGet("Run"));
    EXPECT_EQ(g.getActorByState("Run"), nullptr);
    // A non-member is asked all the same.
    EXPECT_TRUE(g.meGet(loner.actor, "Idle"));
    EXPECT_FALSE(g.meGet(loner.actor, "Run"));
}

TEST(GroupManager, AMemberThatDiesLeaves)
{
    Member b("b");
    eGroupManager g;
    {
        // The inner scope ends a's life while the group still lists it, so membership must not
        // keep an actor alive. As a registered first, b has to move from index 1 to 0.
        Member a("a");
        g.registerActor(a.actor);
        g.registerActor(b.actor);
        EXPECT_EQ(g.getActorByState("Idle"), static_cast<Actor*>(a.actor));
    }
    EXPECT_EQ(g.getNumActors(), 1);
    EXPECT_EQ(g.getActor(0), static_cast<Actor*>(b.actor));
    // The same query that gave a now gives b, so the search no longer reaches the dead actor.
    EXPECT_EQ(g.getActorByState("Idle"), static_cast<Actor*>(b.actor));
}
