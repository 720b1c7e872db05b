// Script code that talks to the world: messages and status questions to the
// actor's gadgets and to static gadgets, with their arguments resolved per
// actor, and sends to the actors of the current scene.
#include "archiveBytes.h"
#include "scene/EventSys.h"
#include "core/Cloner.h"
#include "scene/Scene.h"
#include "script/NodeRef.h"
#include "script/scriptOfClass.h"
#include "script/scriptTest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <sstream>

using namespace scripttest;
using fixture::ArchiveWriter;
using testing::ExitedWithCode;
using Log = std::vector<std::string>;

extern unsigned eObject_SendCount;

namespace {

std::string senderName(eMsg* msg)
{
    // dynamic_cast gives null both for a null sender and for one that is not an Actor; either is
    // logged as "?".
    auto* a = dynamic_cast<Actor*>(msg->sender);
    return a ? std::string(*a->getName()) : std::string("?");
}

// Records "<name>.msg(<message>, <argument class or ->) from <sender>" and
// "<name>.status(<status>, <argument class or ->)"; answers statuses as told.
class Ear : public Gadget {
public:
    eRefCounter* lastArgument = nullptr;
    int answer = 0;

    explicit Ear(const char* name) { setName(name); }
    int vhandler(eMsg* msg) override
    {
        // An argument arrives in an eRefMsg, so a failed cast means a message without one.
        // lastArgument is set on every message, so a plain message clears an earlier value.
        auto* withRef = dynamic_cast<eRefMsg*>(msg);
        lastArgument = withRef ? static_cast<eRefCounter*>(withRef->param) : nullptr;
        eventLog.push_back(std::string(*name) + ".msg(" + *msg->name + ", " + argName(lastArgument) + ") from " +
                           senderName(msg));
        return 1;
    }
    int getStatus(const eString& status, eObject* argument) override
    {
        // The log shows whether the gadget was asked at all, which the returned value alone can't
        // tell.
        eventLog.push_back(std::string(*name) + ".status(" + *status + ", " + argName(argument) + ")");
        return answer;
    }

private:
    // The class comes from the object's type info, which Ear does not define for itself: an Ear
    // given as argument is expected as "Gadget".
    static std::string argName(eObject* o) { return o ? o->getType()->getName() : "-"; }
};

// An actor with gadgets g0 and g1 and an empty slot 2.
struct Holder {
    // actor must stay above ctx, as members are initialised in declaration order and ctx is built
    // from actor. The gadgets are also held here, so tests can read them after the code has run.
    eRef<Actor> actor{new Actor("hero")};
    ExecContext ctx{actor};
    eRef<Ear> g0{new Ear("g0")}, g1{new Ear("g1")};
    eRef<Ear> pooled{new Ear("log")}; // stands for a static gadget

    Holder()
    {
        // Three slots: 0 and 1 filled, 2 present but empty. Index 2 therefore tests an empty slot,
        // and 5, 7 or 9 an index past the end of the table.
        actor->gadgets.add(eRef<Gadget>(g0));
        actor->gadgets.add(eRef<Gadget>(g1));
        actor->gadgets.add(eRef<Gadget>());
        eventLog.clear();
    }
};

std::string text(VoidInstruction* code, Actor* actor = nullptr)
{
    return std::string(*code->toString(actor));
}

} // namespace

TEST(Msg, MessagesReachTheGadgetWithTheResolvedArgument)
{
    Holder h;
    eRef<eFloat> number(new eFloat(2.5f));
    eRef<GadgetRef> second(new GadgetRef(1)), empty(new GadgetRef(2)), outside(new GadgetRef(7));
    struct Case {
        const char* name;
        eRef<VoidInstruction> code;
        Log heard;
        eRefCounter* argument; // what the gadget receives
    };
    const Case cases[] = {
        {"no argument: a plain message", new MsgInstruction(0, "go", nullptr), {"g0.msg(go, -) from hero"}, nullptr},
        {"a value goes as it is", new MsgInstruction(1, "speed", number), {"g1.msg(speed, eFloat) from hero"},
         number},
        {"a gadget reference is the actor's gadget", new MsgInstruction(0, "follow", second),
         {"g0.msg(follow, Gadget) from hero"}, h.g1},
        {"an empty gadget slot sends nothing", new MsgInstruction(0, "follow", empty), {}, nullptr},
        {"a gadget index outside the table sends nothing", new MsgInstruction(0, "follow", outside), {}, nullptr},
        {"no gadget at the index: nothing", new MsgInstruction(5, "go", nullptr), {}, nullptr},
        {"a static gadget, whatever the actor", new StaticMsgInstruction(h.pooled, "print", number),
         {"log.msg(print, eFloat) from hero"}, number},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eventLog.clear();
        // An ear that hears nothing keeps its old value. Without this reset, a row that sends
        // nothing would find the argument of the row before.
        h.g0->lastArgument = h.g1->lastArgument = h.pooled->lastArgument = nullptr;
        const unsigned sends = eObject_SendCount;
        EXPECT_EQ(c.code->execute(&h.ctx), nullptr);
        EXPECT_EQ(eventLog, c.heard);
        // The send counter must rise by exactly the number of log lines. For the rows that expect
        // silence this means that no send took place, not just that none was heard.
        EXPECT_EQ(eObject_SendCount - sends, c.heard.size());
        // Takes the first non-null argument of the three ears; a row sends to one gadget at most,
        // so no other can be hidden behind it. For "follow" with GadgetRef(1) the value is g1
        // itself, found in g0->lastArgument, and not the reference.
        EXPECT_EQ(h.g0->lastArgument ? h.g0->lastArgument : h.g1->lastArgument ? h.g1->lastArgument
                                                                               : h.pooled->lastArgument,
                  c.argument);
    }
}

TEST(Msg, StatusesAskTheGadgetUnlessAnArgumentSlotIsEmpty)
{
    Holder h;
    eRef<eString2> word(new eString2("north"));
    struct Case {
        const char* name;
        eRef<BoolInstruction> code;
        int answer;
        bool expected;
        Log asked;
    };
    // In the two rows that expect false without a question, the answer is set to 1, so the false
    // can't have come from the gadget. The -3 row checks that the int becomes a bool by comparison
    // with zero, not by its sign.
    const Case cases[] = {
        {"no argument asks with null", new StatusInstruction(0, "isOn", nullptr), 1, true, {"g0.status(isOn, -)"}},
        {"a false answer", new StatusInstruction(0, "isOn", nullptr), 0, false, {"g0.status(isOn, -)"}},
        {"any nonzero answer is true", new StatusInstruction(0, "isOn", nullptr), -3, true, {"g0.status(isOn, -)"}},
        {"a text goes as it is", new StatusInstruction(0, "faces", word), 1, true, {"g0.status(faces, eString2)"}},
        {"a gadget reference resolves", new StatusInstruction(0, "sees", new GadgetRef(1)), 1, true,
         {"g0.status(sees, Gadget)"}},
        {"an empty slot answers false unasked", new StatusInstruction(0, "sees", new GadgetRef(2)), 1, false, {}},
        {"no gadget at the index answers false", new StatusInstruction(9, "isOn", nullptr), 1, false, {}},
        {"a static gadget", new StaticStatusInstruction(h.g0, "isOn", nullptr), 1, true, {"g0.status(isOn, -)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eventLog.clear();
        h.g0->answer = c.answer;
        EXPECT_EQ(c.code->execute(&h.ctx), c.expected);
        EXPECT_EQ(eventLog, c.asked);
    }
}

TEST(Msg, AnUnknownStatusIsFatal)
{
    Holder h;
    // A plain Gadget, unlike Ear, has no getStatus() of this test's making, so the question meets
    // the default handling, which is expected to exit. It goes into slot 2, which Holder left
    // empty.
    auto* g = new Gadget;
    g->setName("plain");
    h.actor->gadgets[2] = g;
    eRef<StatusInstruction> ask(new StatusInstruction(2, "isOn", nullptr));
    EXPECT_EXIT(ask->execute(&h.ctx), ExitedWithCode(1), "Undefined status isOn");
}

namespace {

// An actor that records what reaches it and may act while it hears it.
class Listener : public Actor {
public:
    // Runs inside the message handler, so a test can change the scene while a send is walking over
    // it; empty unless a test sets it.
    std::function<void()> onMessage;

    explicit Listener(const char* name) : Actor(name) {}
    int vhandler(eMsg* msg) override
    {
        eventLog.push_back(std::string(*name) + "<" + *msg->name + " from " + senderName(msg));
        if (onMessage)
            onMessage();
        return 1;
    }
};

// A scene of listeners, attached in the order given.
struct Level {
    eRef<eScene> scene{new eScene};
    // Bare pointers in order of attachment. An entry must not be used once its actor is detached
    // from the scene, unless something else holds the actor.
    std::vector<Listener*> actors;

    Level(std::initializer_list<const char*> names)
    {
        for (const char* n : names)
            add(n);
        eventLog.clear();
    }
    Listener* add(const char* name)
    {
        auto* a = new Listener(name);
        scene->attachChild(a, -1);
        actors.push_back(a);
        return a;
    }
    Log run(VoidInstruction* code, Actor* sender)
    {
        // Holds a reference for the length of the run: code passed straight from new is freed on
        // return, while code the caller also holds lives on.
        eRef<VoidInstruction> held(code);
        eventLog.clear();
        ExecContext ctx(sender);
        EXPECT_EQ(code->execute(&ctx), nullptr);
        return eventLog;
    }
};

} // namespace

TEST(Send, EachRuleReachesItsActorsInListOrderWithTheSender)
{
    Level l({"A", "B", "C"});
    // B is both the sender and among the reached: a broadcast does not leave out its sender.
    EXPECT_EQ(l.run(new BcastInstruction("hello"), l.actors[1]),
              (Log{"A<hello from B", "B<hello from B", "C<hello from B"}));

    // The names mark the edges of the match: Door differs in case, backdoor has the word but not
    // at the start, and do is shorter than the prefix. None of these is reached by "door".
    Level doors({"door", "Door", "door_01", "backdoor", "doorway", "do"});
    Actor* sender = doors.actors[0];
    struct Case {
        const char* name;
        eRef<VoidInstruction> code;
        Log reached;
    };
    const Case cases[] = {
        {"a prefix", new McastInstanceInstruction("door", "open"),
         {"door<open from door", "door_01<open from door", "doorway<open from door"}},
        {"the empty prefix reaches all", new McastInstanceInstruction("", "open"),
         {"door<open from door", "Door<open from door", "door_01<open from door", "backdoor<open from door",
          "doorway<open from door", "do<open from door"}},
        {"an exact name", new SendInstanceInstruction("door", "open"), {"door<open from door"}},
        {"an exact name is not a prefix", new SendInstanceInstruction("do", "open"), {"do<open from door"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(doors.run(c.code, sender), c.reached);
    }
}

TEST(Send, AClassMulticastReachesScriptsThatExtendTheClassAtAnyDepth)
{
    Level l({"grunt", "captain", "chief", "bird", "rock"});
    // The list gives the script's own class first and then the classes it extends, so the chief
    // below counts as a Chief, a Captain and a Guard.
    giveScriptOfClass(l.actors[0], {"Guard"});
    giveScriptOfClass(l.actors[1], {"Captain", "Guard"});
    giveScriptOfClass(l.actors[2], {"Chief", "Captain", "Guard"});
    giveScriptOfClass(l.actors[3], {"Bird"});
    // rock is in the scene too, so the multicast has to pass over an actor without a script.
    Actor* rock = l.actors[4]; // no script
    EXPECT_EQ(l.run(new McastClassInstruction("Guard", "alarm"), rock),
              (Log{"grunt<alarm from rock", "captain<alarm from rock", "chief<alarm from rock"}));
    EXPECT_EQ(l.run(new McastClassInstruction("Captain", "alarm"), rock),
              (Log{"captain<alarm from rock", "chief<alarm from rock"}));
    // Class names are compared whole, unlike the instance prefix: "Guar" does not match "Guard".
    EXPECT_EQ(l.run(new McastClassInstruction("Guar", "alarm"), rock), Log{});
}

TEST(Send, ASendThatReachesNobodyWarnsAndTheCodeGoesOn)
{
    struct Case {
        const char* name;
        std::function<VoidInstruction*()> make;
    };
    const Case cases[] = {
        {"name", [] { return new SendInstanceInstruction("nobody", "wake"); }},
        {"prefix", [] { return new McastInstanceInstruction("zz", "wake"); }},
        {"class", [] { return new McastClassInstruction("Ghost", "wake"); }},
    };
    Level l({"A", "B"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eRef<BlockInstruction> code(new BlockInstruction);
        code->add(c.make());
        // Shows that the block goes on: "code:after" is logged only if the send before it did not
        // stop the block.
        code->add(new LogCode("after"));
        testing::internal::CaptureStdout();
        EXPECT_EQ(l.run(code, l.actors[0]), Log{"code:after"});
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "WARNING: message wake not sended to any actor.\n");
    }
}

TEST(Send, HandlersThatAttachOrDetachActorsDuringTheSend)
{
    {
        // Attached during the walk: reached, as the length is read each step.
        Level l({"A", "B"});
        l.actors[0]->onMessage = [&] {
            l.actors[0]->onMessage = nullptr;
            l.add("late");
        };
        EXPECT_EQ(l.run(new BcastInstruction("ping"), l.actors[0]),
                  (Log{"A<ping from A", "B<ping from A", "late<ping from A"}));
    }
    {
        // Detached before its turn and freed: never touched.
        Level l({"A", "B", "C"});
        // A's handler runs first and removes C, whose turn is still to come. The test holds no
        // reference to C, so a walk over bare pointers copied beforehand would reach a freed
        // actor.
        l.actors[0]->onMessage = [&] { l.scene->detachChild(l.actors[2]); };
        EXPECT_EQ(l.run(new BcastInstruction("ping"), l.actors[0]), (Log{"A<ping from A", "B<ping from A"}));
    }
    {
        // Detaching itself frees nothing while its handler still runs.
        Level l({"A", "B"});
        Listener* a = l.actors[0];
        a->onMessage = [&] {
            // The test does not hold a, and the sender is B, so while this handler runs it is the
            // send that has to keep a alive. Reading the name on the next line would otherwise
            // touch freed memory.
            l.scene->detachChild(a);
            eventLog.push_back(std::string("after detach: ") + *a->getName());
        };
        eRef<Actor> sender(l.actors[1]);
        const Log reached = l.run(new BcastInstruction("ping"), sender);
        ASSERT_FALSE(reached.empty());
        EXPECT_EQ(reached[0], "A<ping from B");
        EXPECT_EQ(reached[1], "after detach: A");
    }
}

TEST(Msg, CopiesShareTheirArgumentsAndStaticInstructionsAreThemselves)
{
    Holder h;
    eRef<eFloat> number(new eFloat(1.0f));
    eRef<GadgetRef> ref(new GadgetRef(1));
    eRef<BlockInstruction> code(new BlockInstruction);
    code->add(new MsgInstruction(0, "speed", number));
    code->add(new IfInstruction(new StatusInstruction(1, "sees", ref), new BcastInstruction("seen")));
    code->add(new StaticMsgInstruction(h.pooled, "print", number));
    // Kept as a pointer to compare with the condition of the copied if at the end of the test.
    auto* stat = new StaticStatusInstruction(h.pooled, "ready", nullptr);
    code->add(new IfInstruction(stat, new McastClassInstruction("Guard", "go")));
    code->add(new McastInstanceInstruction("door", "open"));
    code->add(new SendInstanceInstruction("hero", "hi"));

    // Taken after code is built, so the differences below count just what the clone creates.
    const int voids = VoidInstruction::_InstanceCount, bools = BoolInstruction::_InstanceCount;
    eCloner cloner(eCloner::CopyAll);
    eRef<BlockInstruction> copy(cloner.clone(static_cast<BlockInstruction*>(code)));
    // The block, two ifs, the message and four sends; the static message is shared.
    EXPECT_EQ(VoidInstruction::_InstanceCount - voids, 8);
    // The block has two conditions, but the static one is shared, so the only new one is the
    // StatusInstruction.
    EXPECT_EQ(BoolInstruction::_InstanceCount - bools, 1);
    EXPECT_EQ(text(copy, h.actor), text(code, h.actor));

    // dynamic_cast does not apply a class's conversion operator, hence the explicit call to get
    // the pointer out of the reference.
    auto* msg = dynamic_cast<MsgInstruction*>(copy->statements[0].operator VoidInstruction*());
    ASSERT_NE(msg, nullptr);
    EXPECT_NE(msg, code->statements[0]);
    // The instruction is new but its argument is the very same object, so a change to the argument
    // would show in both.
    EXPECT_EQ(msg->getArgument(), number);
    auto* status = dynamic_cast<StatusInstruction*>(static_cast<IfInstruction*>(copy->statements[1].operator VoidInstruction*())->getCondition());
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->getArgument(), ref);
    EXPECT_EQ(copy->statements[2], code->statements[2]);
    EXPECT_EQ(static_cast<IfInstruction*>(copy->statements[3].operator VoidInstruction*())->getCondition(), stat);
}

TEST(Msg, TextsAndDumps)
{
    Holder h;
    eRef<BlockInstruction> code(new BlockInstruction);
    code->add(new MsgInstruction(0, "go", nullptr));
    code->add(new MsgInstruction(1, "speed", new eFloat(3.0f)));
    code->add(new MsgInstruction(0, "follow", new GadgetRef(1)));
    // Index 9 is past the actor's three slots, so the dump also covers a message that has no
    // gadget to name.
    code->add(new MsgInstruction(9, "lost", nullptr));
    code->add(new StaticMsgInstruction(h.pooled, "print", new eString2("hi")));
    code->add(new IfInstruction(new StatusInstruction(0, "isOn", nullptr), new BcastInstruction("on")));
    code->add(new IfInstruction(new StaticStatusInstruction(h.pooled, "at", new eFloatPair(1, 2)),
                                new SendInstanceInstruction("door", "open")));
    code->add(new McastInstanceInstruction("door", "open"));
    code->add(new McastClassInstruction("Guard", "alarm"));
    code->add(new NodeRefSendInstruction(new NodeRef("#1", &Actor::_TypeInfo, 0), "open", new eFloat(1.0f)));
    std::ostringstream os;
    code->dump(h.actor, os, 2);
    // The whole dump is compared with a stored text, so a change in how one of these instructions
    // prints itself shows up here.
    EXPECT_EQ(os.str(), goldenText("msg_dump.txt", os.str()));
    // A missing actor names no gadget.
    EXPECT_EQ(text(code->statements[0], nullptr), ".go()");
}

TEST(Msg, RecordsRoundTrip)
{
    Holder h;
    eRef<BlockInstruction> code(new BlockInstruction);
    code->add(new MsgInstruction(1, "speed", new eFloat(3.0f)));
    code->add(new MsgInstruction(0, "follow", new GadgetRef(1)));
    code->add(new IfInstruction(new StatusInstruction(1, "isOn", nullptr), new BcastInstruction("on")));
    code->add(new SendInstanceInstruction("door", "open"));
    code->add(new McastInstanceInstruction("door", "open"));
    code->add(new McastClassInstruction("Guard", "alarm"));
    // The block goes through the archive and back. Both texts are then made for the same actor,
    // because a gadget is named through the actor's table and the record holds its index.
    eRef<BlockInstruction> back = loadAs<BlockInstruction>(saveBytes(code));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(text(back, h.actor), text(code, h.actor));
    auto* follow = static_cast<MsgInstruction*>(back->statements[1].operator VoidInstruction*());
    auto* ref = dynamic_cast<GadgetRef*>(follow->getArgument());
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(ref->gadgetIndex, 1);
    // The record holds the value, not just the class.
    auto* speed = static_cast<MsgInstruction*>(back->statements[0].operator VoidInstruction*());
    EXPECT_EQ(static_cast<eFloat*>(speed->getArgument())->value, 3.0f);

    // The factory's gadget reference names no gadget.
    eRef<GadgetRef> made(static_cast<GadgetRef*>(GadgetRef::_TypeInfo.factory()));
    // -1 lies outside the table, so a reference that was made but not yet loaded can't be taken
    // for gadget 0.
    EXPECT_EQ(made->gadgetIndex, -1);
}

TEST(Msg, DamagedRecordsAreRefused)
{
    struct Case {
        const char* message;
        std::function<void(ArchiveWriter&)> write;
    };
    const Case cases[] = {
        {"StaticPool: <memory>: static gadget \"RecGadget\" not found.",
         [](ArchiveWriter& w) {
             // The record itself is complete, with null as its argument. What is refused is the
             // gadget class, for which no static gadget is found.
             w.newObject(StaticMsgInstruction_ClassID);
             w.typeRef(RecGadget::_TypeInfo.uid);
             w.string("print");
             w.null();
         }},
        {"static gadget \"RecGadget\" not found.",
         [](ArchiveWriter& w) {
             w.newObject(StaticStatusInstruction_ClassID);
             w.typeRef(RecGadget::_TypeInfo.uid);
             w.string("ready");
             w.null();
         }},
        {"bad archive: the argument of MsgInstruction is of class eEventSys, not eRefCounter.",
         [](ArchiveWriter& w) {
             // eEventSys does not derive from eRefCounter, so it can't be an argument. Nothing is
             // written after its class id, as loading has to stop there.
             w.newObject(MsgInstruction_ClassID);
             w.string("go");
             w.newObject(eEventSys::_TypeInfo.uid);
         }},
        {"bad archive: the argument of StatusInstruction is of class eEventSys, not eRefCounter.",
         [](ArchiveWriter& w) {
             w.newObject(StatusInstruction_ClassID);
             w.string("isOn");
             w.newObject(eEventSys::_TypeInfo.uid);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        ArchiveWriter w;
        c.write(w);
        // HasSubstr matches the message as plain text, so its dots and quotes are not read as a
        // regular expression. The load runs in a child process, so its exit does not end the test.
        EXPECT_EXIT(loadBytes(w.bytes()), ExitedWithCode(1), testing::HasSubstr(c.message));
    }
}
