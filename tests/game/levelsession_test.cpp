// Level sessions: persistent actors are tracked and their gone set recorded
// at the end and applied at the next start only while the level's actors are
// the same; items are counted through the question they answer, with their
// persistent floats; dead actors are skipped.
#include "core/messages.h"
#include "game/LevelList.h"
#include "scene/Scene.h"
#include "script/Actor.h"
#include "script/Namespace.h"

#include <gtest/gtest.h>

using testing::ExitedWithCode;

namespace {

// An actor with this value leaves the item question to the base class. It differs from -2, which
// is given as an answer and then refused as an invalid type.
constexpr int NOT_ITEM = -1;

// An actor running a bare script of its own that answers the item question
// with a set value.
class ItemActor : public Actor {
public:
    // Packed answer: the type in the low byte, the persistent float id in the next byte and the
    // worth above them. 0x00030102 is type 2, float 1, worth 3; a worth of 0 counts as 1.
    int itemValue;
    eRef<Namespace> ns;

    // The persistent flag of the namespace decides whether a session tracks the actor; one that is
    // not persistent is followed just when it answers as an item.
    ItemActor(const char* name, bool persistent, int value)
        : Actor(eString(name)), itemValue(value), ns(new Namespace)
    {
        ns->setName(name);
        ns->setDepth(0);
        ns->setPersistent(persistent);
        setNamespace(ns);
    }
    int vhandler(eMsg* msg) override
    {
        // The cast is unchecked, so the message of this name must be an eIntMsg. Returning 1 marks
        // it as answered; with NOT_ITEM it goes on to the base class instead.
        if (msg->name == "getItemToCollectTypeTo" && itemValue != NOT_ITEM) {
            static_cast<eIntMsg*>(msg)->param = itemValue;
            return 1;
        }
        return Actor::vhandler(msg);
    }
    // A terminal state on the active path: the actor is gone at the end.
    void makeTerminal()
    {
        // Both parts are needed: a terminal state counts when it is on the active path, so the
        // actor's own namespace becomes the whole path, with length 1.
        ns->setTerminal(true);
        activePathLength = 1;
        _activePath[0] = ns;
    }
    // Tells whether the session ended the actor. makeTerminal() does not set this flag itself, so
    // the two can be checked apart.
    bool finalised() const { return (flags & PIVOT_TERMINAL) != 0; }
};

class LevelSession : public testing::Test {
protected:
    eRef<eScene> scene;

    void SetUp() override
    {
        theGame.levels.create(0, 0);
        for (const char* name : {"alpha", "beta", "gamma"})
            theGame.levels.add(eRef<eLevelDesc>(new eLevelDesc(name)));
        // An item tied to a float counts as collected once that float is set to a value such as
        // 0.5 or 1, so the tests start from 0.
        for (int i = 0; i < E_MAX_PERSISTENT_FLOATS; ++i)
            theGame.setDefaultFloat(i, 0.0f);
        theGame.abandonGame();
        // In this mode beginSession() works out each level's maximums from the actors it finds, so
        // the scenes alone determine the expected numbers.
        theGame.countMaxItemsMode = true;
        theGame.enable();
        newScene();
    }
    void TearDown() override
    {
        // Dropped unsynced: a death test's parent still holds what the child died of.
        theGame.abandonGame();
        // The mode belongs to the shared game and would otherwise reach the tests that follow.
        theGame.countMaxItemsMode = false;
    }

    void newScene() { scene = new eScene; }
    // The tree owns the actor and the returned pointer is just borrowed: it must not be used after
    // the actor is detached or its scene replaced. The cast gives both arms of the choice the same
    // pointer type.
    ItemActor* add(const char* name, bool persistent, int value, eGroup* under = nullptr)
    {
        auto* a = new ItemActor(name, persistent, value);
        (under ? under : static_cast<eGroup*>(scene))->attachChild(a, -1);
        return a;
    }
    eLevelDesc& level(int i) { return *theGame.levels[i]; }
    // Writes collected/maximum for types 0 to 2 with a blank after each pair, so "0/1 1/1 0/1 "
    // means that one item of type 1 was collected.
    std::string items(int i)
    {
        std::string s;
        for (int t = 0; t < E_MAX_ITEMS_TO_COLLECT; ++t)
            s += std::to_string(level(i).collectedItems[t]) + "/" + std::to_string(level(i).maxItems[t]) + " ";
        return s;
    }
};

} // namespace

TEST_F(LevelSession, TrackedActorsInPreOrderOthersAsItemsInReverse)
{
    // The tree is door with gem below it, coin with star below it, then rock and an actor without
    // a script. Walking it parent first gives door and gem as tracked actors. Star and coin are
    // the untracked items, listed in reverse, and the other two must be left out of both lists.
    ItemActor* door = add("door", true, NOT_ITEM);
    ItemActor* coin = add("coin", false, 0x0000);
    ItemActor* gem = add("gem", true, 0x0001, door);
    add("rock", false, NOT_ITEM);
    ItemActor* star = add("star", false, 0x0002, coin);
    scene->attachChild(new Actor(eString("scriptless")), -1);

    theGame.beginSession(scene, 1);
    EXPECT_EQ(theGame.currentLevel, 1);
    EXPECT_EQ(theGame.lastLevel, 1);
    EXPECT_TRUE(level(1).accessible);
    ASSERT_EQ(theGame.trackedActors.count, 2);
    EXPECT_EQ(theGame.trackedActors[0].get(), door);
    EXPECT_EQ(theGame.trackedActors[1].get(), gem);
    ASSERT_EQ(theGame.itemActors.count, 2);
    EXPECT_EQ(theGame.itemActors[0].get(), star);
    EXPECT_EQ(theGame.itemActors[1].get(), coin);
    // Gem is in the tracked list and not among the item actors, yet it still counts towards the
    // maximum of type 1.
    EXPECT_EQ(items(1), "0/1 0/1 0/1 ");

    gem->makeTerminal();
    theGame.syncSession();
    EXPECT_EQ(level(1).trackedCount, 2);
    // One bit per tracked actor by its index: gem is at index 1, so its bit is 2.
    EXPECT_EQ(level(1).goneSet[0], 2u);
    EXPECT_EQ(items(1), "0/1 1/1 0/1 ");
    theGame.endSession();
    EXPECT_EQ(theGame.currentLevel, -1);
    EXPECT_EQ(theGame.trackedActors.count, 0);
    EXPECT_EQ(theGame.itemActors.count, 0);
    // Nothing runs: nothing changes.
    level(1).collectedItems[0] = 9;
    theGame.endSession();
    theGame.syncSession();
    EXPECT_EQ(level(1).collectedItems[0], 9);
}

TEST_F(LevelSession, ChangedCountIgnoresGoneSetButFloatTiedItemsStayCollected)
{
    // Type 2, persistent float 1, worth 3.
    const int packed = 0x00030102;
    ItemActor* lever = add("lever", true, NOT_ITEM);
    add("chest", true, packed);
    add("ring", false, 0x00000200); // type 0, float 2, worth 1
    theGame.beginSession(scene, 0);
    // Ring adds 1 to type 0 and chest adds 3 to type 2. Lever is tracked but answers no item
    // question, so it adds nothing.
    EXPECT_EQ(items(0), "0/1 0/0 0/3 ");
    lever->makeTerminal();
    theGame.setPersistentFloat(1, 1.0f);
    theGame.setPersistentFloat(2, 0.5f);
    theGame.endSession();
    // Just the lever's bit 0 is set. Chest is collected through its float but has not reached a
    // terminal state, so its bit 1 stays clear.
    EXPECT_EQ(level(0).goneSet[0], 1u);
    EXPECT_EQ(items(0), "1/1 0/0 3/3 ");

    // The same actors: the lever is finalised at once.
    newScene();
    ItemActor* lever2 = add("lever", true, NOT_ITEM);
    ItemActor* chest2 = add("chest", true, packed);
    add("ring", false, 0x00000200);
    theGame.beginSession(scene, 0);
    EXPECT_TRUE(lever2->finalised());
    EXPECT_FALSE(chest2->finalised());
    // The numbers are worked out afresh from the scene and the floats, so starting the level again
    // does not add the same items twice.
    EXPECT_EQ(items(0), "1/1 0/0 3/3 ");
    lever2->makeTerminal();
    theGame.endSession();
    EXPECT_EQ(level(0).goneSet[0], 1u);

    // One more persistent actor: the gone set says nothing any more, the
    // items tied to floats are still collected.
    newScene();
    ItemActor* lever3 = add("lever", true, NOT_ITEM);
    add("chest", true, packed);
    add("ring", false, 0x00000200);
    add("newcomer", true, NOT_ITEM);
    // Three persistent actors now stand against the recorded two. Bit 0 could then mean a
    // different actor, so the recorded set is not applied and the lever stays.
    theGame.beginSession(scene, 0);
    EXPECT_FALSE(lever3->finalised());
    EXPECT_EQ(items(0), "1/1 0/0 3/3 ");
    theGame.endSession();
    EXPECT_EQ(level(0).trackedCount, 3);
    // The end records the new actors' own state with the new count, which replaces the old bit.
    EXPECT_EQ(level(0).goneSet[0], 0u);
}

TEST_F(LevelSession, GoneItemCountsItsWorthOnceWhenWorthZero)
{
    const struct {
        int value;
        const char* items;
    } cases[] = {
        {0x00000001, "0/0 1/1 0/0 "},
        {0x00050000, "5/5 0/0 0/0 "},
        {0x00030102, "0/0 0/0 3/3 "},
    };
    for (const auto& c : cases) {
        newScene();
        // The actor is gone before the session starts, so its item counts as collected at the
        // first sync. This holds for the third case too, whose float was not set by the test.
        add("thing", true, c.value)->makeTerminal();
        theGame.beginSession(scene, 2);
        theGame.syncSession();
        EXPECT_EQ(items(2), c.items) << std::hex << c.value;
        theGame.endSession();
        // Every row has a single tracked actor, so the count recorded by one row would match the
        // next and its gone bit would be applied to the new actor.
        level(2).trackedCount = 0;
    }
}

TEST_F(LevelSession, WithoutCountModeMaximumsStay)
{
    theGame.countMaxItemsMode = false;
    level(0).maxItems[1] = 40;
    add("gem", false, 0x00020001);
    theGame.beginSession(scene, 0);
    // The gem's worth of 2 is not added to any maximum, and the 40 set beforehand stays as the
    // list gave it.
    EXPECT_EQ(items(0), "0/0 0/40 0/0 ");
}

TEST_F(LevelSession, DisabledTrackingOnlySetsTheLevel)
{
    theGame.parseOption("-dsg");
    add("gem", true, 0x0001);
    // With tracking disabled this sets the current level but neither collects actors nor opens the
    // level. endSession() then has no session to end, so the level stays 2 instead of going back
    // to -1.
    theGame.beginSession(scene, 2);
    EXPECT_EQ(theGame.currentLevel, 2);
    EXPECT_EQ(theGame.trackedActors.count, 0);
    EXPECT_FALSE(level(2).accessible);
    theGame.endSession();
    EXPECT_EQ(theGame.currentLevel, 2);
}

TEST_F(LevelSession, DestroyedActorsAreSkipped)
{
    ItemActor* first = add("first", true, 0x0000);
    ItemActor* doomed = add("doomed", true, 0x0001);
    ItemActor* coin = add("coin", false, 0x00000302); // type 2, float 3
    add("other", false, 0x00000302);
    theGame.beginSession(scene, 0);
    first->makeTerminal();
    doomed->makeTerminal();
    theGame.setPersistentFloat(3, 1.0f);
    // Detaching gives up the tree's ownership and destroys the actor. The session's own reference
    // does not keep it alive and reads as null afterwards.
    scene->detachChild(doomed);
    scene->detachChild(coin);
    EXPECT_EQ(theGame.trackedActors[1].get(), nullptr);
    theGame.syncSession();
    // The empty place still counts, so the bits of the other actors keep their positions.
    EXPECT_EQ(level(0).trackedCount, 2);
    EXPECT_EQ(level(0).goneSet[0], 1u);
    // Doomed was terminal but no longer exists, so type 1 stays at 0. Coin and other share float
    // 3, but just the surviving one is counted: 1 of the 2 found at the start.
    EXPECT_EQ(items(0), "1/1 0/1 1/2 ");
}

TEST_F(LevelSession, ItemValueFatals)
{
    // Valid types are 0 to 2 and valid float ids 0 to 31, so 3 and 32 are the first values beyond
    // them. 0x2000 holds 0x20, which is 32, in the float byte, and 0xff00 holds 255.
    const struct {
        int value;
        bool persistent;
        const char* message;
    } cases[] = {
        {-2, false, "bad: -2 is invalid type of item to collect\\."},
        {3, true, "bad: 3 out of range of E_MAX_ITEMS_TO_COLLECT\\. \nIncrease E_MAX_ITEMS_TO_COLLECT \\(3\\) in game/LevelList\\."},
        // Persistent-float ids beyond the 32 floats, tracked or not.
        {0x2000, true, "bad: pfID\\(32\\) out of range\\."},
        {0xff00, false, "bad: pfID\\(255\\) out of range\\."},
    };
    for (const auto& c : cases) {
        newScene();
        add("bad", c.persistent, c.value);
        EXPECT_EXIT(theGame.beginSession(scene, 0), ExitedWithCode(1), c.message) << c.value;
    }
}

TEST_F(LevelSession, FloatIdCheckedAtTheEndToo)
{
    // An id first met at the end is checked there as well.
    ItemActor* item = add("late", false, 0x0001);
    theGame.beginSession(scene, 0);
    // The item is asked again at the sync, and not just at the start. Its answer changes inside
    // the child process to type 1 with float 32, while the parent's actor keeps the valid value.
    EXPECT_EXIT(
        {
            item->itemValue = 0x2001;
            theGame.syncSession();
        },
        ExitedWithCode(1), "late: pfID\\(32\\) out of range\\.");
}

TEST_F(LevelSession, MoreThanMaxActorsFatalAtTheEnd)
{
    for (int i = 0; i < E_MAX_ACTORS_PER_LEVEL + 1; ++i)
        add("p", true, NOT_ITEM);
    // One actor more than the gone set has room for. The start accepts all 513; the limit is
    // checked when their state is to be recorded.
    theGame.beginSession(scene, 1);
    EXPECT_EXIT(theGame.syncSession(), ExitedWithCode(1),
                "beta: too many actors: 513 \\(increase E_MAX_ACTORS_PER_LEVEL = 512\\)");
}
