// The group controller in running scripts: registration with the group of
// the path finder's map at the first update, the state and name statuses,
// the semaphore messages and "checkSemaphore", "setLeaderByState" and the
// leader it hands over, what it does without a path finder or a map, and its
// record.
#include "ai/groupCtrl.h"

#include "ai/enemyMap.h"
#include "ai/pathFinder.h"
#include "archiveBytes.h"
#include "enemyScript.h"
#include "core/messages.h"
#include "script/Actor.h"
#include "script/Namespace.h"
#include "script/State.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testing::ExitedWithCode;

namespace {

// Hears the messages its actor routes to its gadgets: the name, and the
// node name of a reference message's node.
class Ear : public Gadget {
    E_TYPE(Ear)
public:
    std::vector<std::string> heard;
    int vhandler(eMsg* msg) override
    {
        std::string line = *msg->name;
        if (auto* ref = dynamic_cast<eRefMsg*>(msg))
            if (auto* node = dynamic_cast<eNode*>(static_cast<eRefCounter*>(ref->param)))
                line += std::string(" ") + *node->getName();
        if (line != "enum")
            heard.push_back(line);
        return -1;
    }
};

// An actor on a walk map whose script (states Idle, the default, and Run)
// declares in its root a path finder (unless told not to), the group
// controller "group" and an ear, begun and restarted into Idle.
struct Member {
    eRef<Namespace> ns = idleRunScript();
    eRef<Actor> actor;
    int count = 0;

    Member(eNPCMap* map, const char* name, bool withFinder = true, int controllers = 1)
    {
        if (withFinder)
            declare(&ePathFinder::_TypeInfo, "pf");
        for (int i = 0; i < controllers; ++i)
            declare(&eGroupCtrl::_TypeInfo, "group");
        declare(&Ear::_TypeInfo, "ear");
        ns->setNumGadgets(count);
        ns->fixProperties();
        actor = new Actor(name);
        map->attachChild(actor, -1);
        actor->setNamespace(ns);
        actor->begin();
        actor->restart(actor->getAnimate());
        if (withFinder)
            finder()->setMap(map, false);
    }
    void declare(const eTypeInfo* type, const char* name) { ns->addGadget(GadgetDesc(type, count++, name)); }
    template <class G>
    G* gadget(int skip = 0)
    {
        for (int i = 0; i < actor->gadgets.length(); ++i)
            if (auto* g = dynamic_cast<G*>(static_cast<Gadget*>(actor->gadgets[i])); g && skip-- == 0)
                return g;
        return nullptr;
    }
    ePathFinder* finder() { return gadget<ePathFinder>(); }
    eGroupCtrl* group(int i = 0) { return gadget<eGroupCtrl>(i); }
    std::vector<std::string> heard() { return gadget<Ear>()->heard; }
    void update() { actor->updateCallback(actor->getAnimate()); }
    int status(const char* name, const char* text)
    {
        eRef<eString2> s(new eString2(text));
        return group()->getStatus(name, s);
    }
    int send(const char* name, eRefCounter* param)
    {
        eRefMsg msg(name, param);
        return actor->send(group(), &msg);
    }
};

eRef<eNPCMap> court()
{
    eRef<eNPCMap> map(new eNPCMap);
    map->setName("court");
    map->cells.assign(1, eNPCMapCell());
    return map;
}

class Names : public eEnumMsg {
public:
    std::vector<std::string> names;
    void enumName(const char* n) override { names.push_back(std::string("name ") + n); }
    void enumStatus(const char* n, const eTypeInfo* t) override { names.push_back(std::string("status ") + n + " " + t->name); }
    void enumMsg(const char* n, const eTypeInfo* t) override { names.push_back(std::string("message ") + n + " " + t->name); }
};

} // namespace

E_REGISTER_CLASS(Ear, 0x7e573020, Gadget, &eObject::handler)

TEST(GroupCtrl, RegisteredWithItsVocabulary)
{
    EXPECT_EQ(eGroupCtrl::_TypeInfo.uid, 0xfa013020u);
    EXPECT_EQ(eTypeInfo::getTypeInfoByName("eGroupCtrl"), &eGroupCtrl::_TypeInfo);
    eRef<eGroupCtrl> g(new eGroupCtrl);
    EXPECT_STREQ(g->getGadgetName(), "GroupCtrl");
    Names names;
    EXPECT_EQ(g->vhandler(&names), -1);
    const std::vector<std::string> want = {
        "name group",
        "status meGet eString2",
        "status anyGet eString2",
        "status setLeaderByState eString2",
        "status checkSemaphore eString2",
        "message setSemaphoreT eString2",
        "message setSemaphoreF eString2",
        "status getMyName eString2",
    };
    EXPECT_EQ(names.names, want);
}

TEST(GroupCtrl, MembersJoinAtTheirFirstUpdateOnce)
{
    eRef<eNPCMap> map = court();
    eGroupManager& group = map->getGroupManager();
    Member a(map, "a"), b(map, "b", true, 2);
    EXPECT_EQ(group.getNumActors(), 0);
    EXPECT_FALSE(a.group()->registered);
    b.update();
    a.update();
    a.update();
    // Two controllers of b: b once.
    ASSERT_EQ(group.getNumActors(), 2);
    EXPECT_EQ(group.getActor(0), static_cast<Actor*>(b.actor));
    EXPECT_EQ(group.getActor(1), static_cast<Actor*>(a.actor));
    EXPECT_TRUE(b.group(1)->registered);

    // The state's end keeps the membership and the path finder.
    a.group()->end(a.actor, a.ns);
    EXPECT_EQ(group.getNumActors(), 2);
    EXPECT_NE(static_cast<ePathFinder*>(a.group()->pathFinder), nullptr);
}

TEST(GroupCtrl, StatesAndNames)
{
    eRef<eNPCMap> map = court();
    Member a(map, "Hunter");
    a.update();
    EXPECT_TRUE(a.status("meGet", "Idle"));
    EXPECT_FALSE(a.status("meGet", "Run"));
    EXPECT_TRUE(a.status("anyGet", "Idle"));
    EXPECT_FALSE(a.status("anyGet", "Run"));
    EXPECT_TRUE(a.status("getMyName", "Hunter"));
    EXPECT_FALSE(a.status("getMyName", "hunter"));
}

TEST(GroupCtrl, Semaphores)
{
    eRef<eNPCMap> map = court();
    Member setter(map, "setter"), waiter(map, "waiter");
    EXPECT_EQ(setter.send("setSemaphoreT", new eString2("gate")), -1);
    EXPECT_TRUE(waiter.status("checkSemaphore", "gate"));
    EXPECT_EQ(setter.send("setSemaphoreF", new eString2("gate")), -1);
    EXPECT_FALSE(waiter.status("checkSemaphore", "gate"));
    EXPECT_EQ(map->getGroupManager().semaphores.size(), 1u);
    // A parameter that is no text changes nothing; the message goes on.
    EXPECT_EQ(setter.send("setSemaphoreT", new eFloat(1)), -1);
    EXPECT_EQ(setter.send("setSemaphoreT", nullptr), -1);
    EXPECT_FALSE(waiter.status("checkSemaphore", "gate"));
    EXPECT_EQ(map->getGroupManager().semaphores.size(), 1u);
}

TEST(GroupCtrlDeathTest, AnUnsetSemaphoreOrNoTextIsFatal)
{
    eRef<eNPCMap> map = court();
    Member a(map, "a");
    EXPECT_EXIT(a.status("checkSemaphore", "door"), ExitedWithCode(1),
                "Try to get semaphore door state, but semaphore is not defined !");
    eRef<eFloat> number(new eFloat(1));
    EXPECT_EXIT(a.group()->getStatus("meGet", number), ExitedWithCode(1), "status \"meGet\" is asked without a text");
    EXPECT_EXIT(a.group()->getStatus("flying", nullptr), ExitedWithCode(1), "Undefined status flying");
}

TEST(GroupCtrl, TheFirstRegisteredIsTheLeader)
{
    eRef<eNPCMap> map = court();
    Member a(map, "a"), b(map, "b"), c(map, "c");
    c.update();
    a.update();
    b.update();
    // Nobody runs: nothing is sent.
    EXPECT_FALSE(a.status("setLeaderByState", "Run"));
    EXPECT_TRUE(a.heard().empty());
    // All idle: c, the first registered, is sent to the asker's own actor.
    EXPECT_FALSE(a.status("setLeaderByState", "Idle"));
    EXPECT_FALSE(c.status("setLeaderByState", "Idle"));
    EXPECT_EQ(a.heard(), std::vector<std::string>{"setLeader c"});
    EXPECT_EQ(c.heard(), std::vector<std::string>{"setLeader c"});
    EXPECT_TRUE(b.heard().empty());
}

// Without a path finder every status is false, known or not, the messages
// do nothing and the first update is fatal. With one that has no map: no
// registration, statuses false, messages ignored.
TEST(GroupCtrlDeathTest, WithoutAPathFinderOrAMap)
{
    eRef<eNPCMap> map = court();
    Member lone(map, "lone", false);
    EXPECT_FALSE(lone.status("getMyName", "lone"));
    EXPECT_FALSE(lone.status("flying", "x"));
    EXPECT_EQ(lone.send("setSemaphoreT", new eString2("gate")), -1);
    EXPECT_TRUE(map->getGroupManager().semaphores.empty());
    EXPECT_EXIT(lone.update(), ExitedWithCode(1), "eGroupCtrl: actor lone has no path finder");

    Member lost(map, "lost");
    lost.finder()->setMap(nullptr, false);
    testing::internal::CaptureStdout();
    lost.update();
    EXPECT_FALSE(lost.group()->registered);
    EXPECT_EQ(map->getGroupManager().getNumActors(), 0);
    for (const char* s : {"meGet", "anyGet", "setLeaderByState", "checkSemaphore", "getMyName"})
        EXPECT_FALSE(lost.status(s, "lost")) << s;
    EXPECT_EQ(lost.send("setSemaphoreT", new eString2("gate")), -1);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(map->getGroupManager().semaphores.empty());
    EXPECT_TRUE(lost.heard().empty());
    // Bound later, it joins at its next update.
    lost.finder()->setMap(map, false);
    lost.update();
    EXPECT_EQ(map->getGroupManager().getNumActors(), 1);
}

TEST(GroupCtrlRecord, RoundTripAndWrongClass)
{
    eRef<eGroupCtrl> g(new eGroupCtrl);
    g->setName("group");
    g->registered = true;
    g->pathFinder = new ePathFinder;
    const fixture::Bytes bytes = saveBytes(g);
    eRef<eGroupCtrl> back = loadAs<eGroupCtrl>(bytes);
    ASSERT_NE(static_cast<eGroupCtrl*>(back), nullptr);
    EXPECT_TRUE(back->registered);
    EXPECT_NE(static_cast<ePathFinder*>(back->pathFinder), nullptr);

    // A path finder's place holding another gadget.
    fixture::Bytes spoiled = bytes;
    const std::vector<size_t> at = wordsAt(spoiled, ePathFinder_ClassID);
    ASSERT_EQ(at.size(), 1u);
    fixture::set32(spoiled, at[0], Ear::_TypeInfo.uid);
    EXPECT_EXIT(loadBytes(spoiled), ExitedWithCode(1), "class Ear where ePathFinder is expected");
}
