// Level logic that carries messages and multiplies actors: who receives
// "activate" and the messages sent up and down the tree, on one fixture tree;
// the group forwarder's collection (subclass scripts, owner first, nested
// actors, actors that die while listed) and its sender; the clone order and
// a second begin.
#include "gadgets/eActivate.h"
#include "gadgets/eCloneChild.h"
#include "gadgets/eGroupMsgForward.h"

#include "../scene/sceneTestUtil.h"
#include "core/messages.h"
#include "scene/Proxy.h"
#include "scene/Scene.h"
#include "script/Actor.h"
#include "script/Property.h"
#include "script/State.h"
#include "script/scriptOfClass.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace {

// "<receiver>:<message>" per message routed into an actor's script, and the
// sender each saw.
std::vector<std::string> received;
std::vector<eObject*> senders;

void recordMessage(Actor* actor, eMsg* msg)
{
    if (msg->name == "enum")
        return;
    received.push_back(std::string(*actor->name) + ":" + *msg->name);
    senders.push_back(msg->sender);
}

Actor* actorUnder(eGroup* parent, const char* name, std::initializer_list<const char*> classes = {"prad"})
{
    auto* a = new Actor(name);
    giveScriptOfClass(a, classes);
    parent->attachChild(a, -1);
    return a;
}

eRef<eRefMsg> named(const char* message, const char* parameter)
{
    return eRef<eRefMsg>(new eRefMsg(message, new eString2(parameter)));
}

// One level: under the scene root a parent P holding the sender D, two
// actors named "D.target", a group "P.target" with two actors, and a tree
// below D with a proxy (a group of two actors, one holding another, and a
// mesh), an actor holding an actor, a group holding nested actors and a
// plain node.
class LevelLogicRecipients : public testing::Test {
protected:
    eRef<eScene> scene = new eScene;
    Actor* p = nullptr;
    Actor* d = nullptr;
    eRef<eActivate> activate = new eActivate;

    void SetUp() override
    {
        ensureArena();
        scene->setAsCurrent();
        received.clear();
        senders.clear();
        Actor::_MessageTrace = &recordMessage;
        p = actorUnder(scene, "P");
        d = actorUnder(p, "D");
        actorUnder(scene, "D.target");
        actorUnder(scene, "D.target");
        actorUnder(scene, "other");
        auto* targets = new eGroup("P.target", scene);
        actorUnder(targets, "t0a");
        actorUnder(targets, "t0b");

        auto* proxy = new eProxy("px", d, "box.ar", eProxy::OBJECT);
        auto* content = new eGroup("content", proxy);
        actorUnder(content, "c1");
        actorUnder(actorUnder(content, "c2"), "c2in");
        new eNode("mesh", content);
        actorUnder(actorUnder(d, "k1"), "k1in");
        auto* g = new eGroup("g", d);
        actorUnder(actorUnder(g, "g1"), "g1in");
        new eNode("m", d);

        activate->setName("act");
        activate->begin(d, nullptr);
    }
    void TearDown() override { Actor::_MessageTrace = nullptr; }

    // The gadget's answer to the message.
    int tell(eMsg* msg) { return activate->vhandler(msg); }
};

TEST_F(LevelLogicRecipients, ActivateReachesTheActorsTheRuleNames)
{
    const struct {
        int type;
        std::vector<std::string> receivers;
        const char* warning;
    } rows[] = {
        {1, {"D.target:activate", "D.target:activate"}, nullptr},
        {0, {"t0a:activate", "t0b:activate"}, nullptr},
        {2, {}, "WARNING: message 'activate()' not send to actor: \n"},
        {-1, {}, "WARNING: message 'activate()' not send to actor: \n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.type);
        received.clear();
        senders.clear();
        activate->type = row.type;
        eMsg msg("activate");
        testing::internal::CaptureStdout();
        // The message goes on routing whoever received it.
        EXPECT_EQ(tell(&msg), -1);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(received, row.receivers);
        EXPECT_EQ(out, row.warning ? row.warning : "");
        // Each receiver sent it to itself.
        ASSERT_EQ(senders.size(), received.size());
        for (size_t i = 0; i < senders.size(); ++i)
            EXPECT_EQ(std::string(*static_cast<eNode*>(senders[i])->name) + ":activate", received[i]) << i;
    }
    // A name nobody bears is named in the warning.
    d->setName("nobody");
    activate->type = 1;
    eMsg msg("activate");
    testing::internal::CaptureStdout();
    tell(&msg);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "WARNING: message 'activate()' not send to actor: nobody.target\n");
}

TEST_F(LevelLogicRecipients, MessagesGoToTheParentTheChildrenOrTheTopmostActors)
{
    const struct {
        const char* message;
        std::vector<std::string> receivers;
        const char* printed;
    } rows[] = {
        {"sendToParent", {"P:ping"}, ""},
        // Proxy contents and direct actor children; nothing deeper.
        {"sendToChildren",
         {"c1:ping", "c2:ping", "k1:ping"},
         "message sent to: content\nmessage sent to: content\nmessage sent to: D\n"},
        // The outermost actor of every child subtree, the owner itself not.
        {"traverseToChildren", {"c1:ping", "c2:ping", "k1:ping", "g1:ping"}, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.message);
        received.clear();
        testing::internal::CaptureStdout();
        EXPECT_EQ(tell(named(row.message, "ping")), -1);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), row.printed);
        EXPECT_EQ(received, row.receivers);
    }
    // With no actor above, nothing is sent and the warning says so.
    received.clear();
    activate->begin(p, nullptr);
    testing::internal::CaptureStdout();
    tell(named("sendToParent", "ping"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "WARNING: message ping not sent to actor\n");
    EXPECT_TRUE(received.empty());
    // A parameter of another class, or none, sends nothing.
    eRef<eRefMsg> wrong(new eRefMsg("sendToChildren", new eFloat(1.0f)));
    eMsg bare("traverseToChildren");
    EXPECT_EQ(tell(wrong), -1);
    EXPECT_EQ(tell(&bare), -1);
    EXPECT_TRUE(received.empty());
}

// An owner of a class extending "prad" over actors of other classes, one
// holding another of the class.
class LevelLogicGroupForward : public testing::Test {
protected:
    eRef<eScene> scene = new eScene;
    Actor* owner = nullptr;
    Actor* a1 = nullptr;
    eRef<eGroupMsgForward> forward = new eGroupMsgForward;
    eRef<Actor> sender = new Actor("lever");

    void SetUp() override
    {
        ensureArena();
        scene->setAsCurrent();
        received.clear();
        senders.clear();
        Actor::_MessageTrace = &recordMessage;
        owner = actorUnder(scene, "gates", {"gateGroup", "prad"});
        a1 = actorUnder(owner, "a1", {"prad"});
        actorUnder(owner, "door", {"door"});
        auto* g = new eGroup("g", owner);
        actorUnder(actorUnder(g, "a3", {"smallGate", "prad"}), "a4", {"prad"});
        actorUnder(owner, "pradLike", {"pradx"});
        forward->setName("fwd");
        forward->actorType = "prad";
    }
    void TearDown() override { Actor::_MessageTrace = nullptr; }

    int tell(eObject* from)
    {
        eRef<eRefMsg> msg = named("forward", "open");
        msg->sender = from;
        return forward->vhandler(msg);
    }
};

TEST_F(LevelLogicGroupForward, ForwardReachesTheCollectedActorsAsTheIncomingSender)
{
    // Before begin nobody hears it, and it is handled all the same.
    EXPECT_EQ(tell(sender), 1);
    EXPECT_TRUE(received.empty());

    forward->begin(owner, nullptr);
    EXPECT_EQ(tell(sender), 1);
    EXPECT_EQ(received, (std::vector<std::string>{"gates:open", "a1:open", "a3:open", "a4:open"}));
    for (eObject* s : senders)
        EXPECT_EQ(s, static_cast<eObject*>(sender));

    // Without a sender the gadget sends.
    received.clear();
    senders.clear();
    EXPECT_EQ(tell(nullptr), 1);
    ASSERT_EQ(senders.size(), 4u);
    for (eObject* s : senders)
        EXPECT_EQ(s, static_cast<eObject*>(forward));

    // An actor destroyed meanwhile drops out of the list.
    received.clear();
    a1->detach();
    EXPECT_EQ(forward->actors[1].get(), nullptr);
    tell(sender);
    EXPECT_EQ(received, (std::vector<std::string>{"gates:open", "a3:open", "a4:open"}));

    // After end nobody hears it.
    received.clear();
    forward->end(owner, nullptr);
    EXPECT_EQ(tell(sender), 1);
    EXPECT_TRUE(received.empty());
    EXPECT_TRUE(forward->actors.empty());
}

// X holding A (actor), M (a plain node) and B (actor holding an actor).
class LevelLogicClone : public testing::Test {
protected:
    eRef<eScene> scene = new eScene;
    eRef<State> state = new State;
    Actor* x = nullptr;

    void SetUp() override
    {
        ensureArena();
        scene->setAsCurrent();
        x = actorUnder(scene, "X");
        actorUnder(x, "A");
        new eNode("M", x);
        actorUnder(actorUnder(x, "B"), "inner");
        state->addStringProp("clone", new StringProperty("numClones", "3"));
    }
    std::vector<std::string> children() const
    {
        std::vector<std::string> names;
        for (int i = 0; i < x->getNumChildren(); ++i)
            names.push_back(*x->getIthChild(i)->name);
        return names;
    }
};

TEST_F(LevelLogicClone, CopiesFollowTheChildrenInOrderAndABeginAgainDoesNothing)
{
    eRef<eCloneChild> clone = new eCloneChild;
    clone->setName("clone");
    clone->begin(x, state);
    const std::vector<std::string> expected{"A", "M", "B", "A_clone_0", "A_clone_1", "A_clone_2",
                                            "B_clone_0", "B_clone_1", "B_clone_2"};
    EXPECT_EQ(children(), expected);
    // Deep copies, each its own: the inner actor is copied too, not shared.
    auto* b0 = static_cast<eGroup*>(x->getIthChild(6));
    auto* b1 = static_cast<eGroup*>(x->getIthChild(7));
    ASSERT_EQ(b0->getNumChildren(), 1);
    EXPECT_EQ(b0->getIthChild(0)->name, "inner");
    EXPECT_NE(b0->getIthChild(0), b1->getIthChild(0));
    EXPECT_TRUE(x->getIthChild(3)->instanceOf(&Actor::_TypeInfo));

    clone->end(x, state);
    clone->begin(x, state);
    EXPECT_EQ(children(), expected);

    // No count, or none above 0, copies nothing.
    eRef<eCloneChild> none = new eCloneChild;
    none->setName("none");
    none->begin(x, state);
    EXPECT_EQ(children(), expected);
}

} // namespace
