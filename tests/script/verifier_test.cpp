// The scene verifier: which bound nodes take a send (node classes, placed
// copies, gadgets and event handlers of target actors), how findings are
// reported (once per script, one per failing statement, on both streams),
// and the fatal end, after which the hazard checker runs on a clean level.
#include "levelCheck.h"
#include "scene/Pivot.h"
#include "scene/Proxy.h"
#include "script/When.h"
#include "script/verify.h"
#include "scriptTest.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace levelcheck;
using testing::ExitedWithCode;
using verifier::Verifier;

namespace {

// A lock: its class publishes "unlock", "turn" with an eFloat and "follow"
// with a transform; each instance also publishes "pick".
class LockGadget : public Gadget {
    E_TYPE(LockGadget)
    E_HANDLER()
};

E_REGISTER_CLASS(LockGadget, 0x7e57c501, Gadget, &LockGadget::handler)

int LockGadget::handler(eObject* self, eMsg* msg)
{
    if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
        e->enumMsg("unlock", nullptr);
        e->enumMsg("turn", &eFloat::_TypeInfo);
        e->enumMsg("follow", &eTransform::_TypeInfo);
        if (self)
            e->enumMsg("pick", nullptr);
    }
    return eObject::handler(self, msg);
}

// level { hero, guard, stranger, door, bare, plain, pivot, proxy { inner } }
// The door's script extends a state that declares the lock; its state
// Closed has one handler of each kind. Guard's script extends Hero's.
struct Level {
    eRef<eGroup> level{new eGroup("level", nullptr)};
    Namespace* heroScript = newScript("Hero", 3, 1);
    Namespace* guardScript = newScript("Guard", 3, 1);
    Actor* hero = addActor(level, "hero", heroScript);
    Actor* guard = addActor(level, "guard", guardScript);
    Actor* stranger = addActor(level, "stranger", newScript("Stranger", 0));
    eRef<State> doorBase{new State("DoorBase", nullptr)};
    Namespace* doorScript = newScript("Door", 0, 1);
    Actor* door;
    Actor* bare = addActor(level, "bare", nullptr);
    eGroup* plain = new eGroup("plain", level);
    ePivot* pivot = new ePivot("pivot", level);
    eProxy* proxy = new eProxy("proxy", level, "inner", eProxy::OBJECT);
    ePivot* inner = new ePivot("inner", proxy);

    Level()
    {
        guardScript->setBase(heroScript);
        doorBase->addGadget(GadgetDesc(&LockGadget::_TypeInfo, 0, "lock"));
        doorScript->setInherited(doorBase);
        State* closed = scripttest::addState(doorScript, "Closed", true);
        closed->addWhen(new WorldWhen("ring", new EmptyVoidInstruction));
        closed->addWhen(new MeWhen("open", new EmptyVoidInstruction));
        closed->addWhen(new ActorClassWhen("Hero", "knock", new EmptyVoidInstruction));
        closed->addWhen(new ActorInstanceWhen("hero", "wave", new EmptyVoidInstruction));
        closed->addWhen(new GadgetClassWhen(&LockGadget::_TypeInfo, "tick", new EmptyVoidInstruction));
        closed->addWhen(new GadgetInstanceWhen(0, "tock", new EmptyVoidInstruction));
        door = addActor(level, "door", doorScript);
    }
};

} // namespace

TEST(Verifier, TargetsTakeMessagesByClassProxyGadgetsAndHandlers)
{
    Level l;
    struct Case {
        Actor* sender;
        eNode* target;
        const char* msg;
        const eTypeInfo* param;
        bool taken;
    };
    const eTypeInfo* const none = nullptr;
    const Case cases[] = {
        // the node's class, asked without an instance
        {l.hero, l.plain, "show", none, true},
        {l.hero, l.plain, "show", &eFloat::_TypeInfo, false},
        {l.hero, l.plain, "open", none, false},
        {l.hero, l.pivot, "play", &eFloat::_TypeInfo, true},
        {l.hero, l.pivot, "setPos", &Actor::_TypeInfo, true}, // a subclass of the published eTransform
        {l.hero, l.pivot, "setPos", &eFloat::_TypeInfo, false},
        {l.hero, l.pivot, "setPos", none, false},
        // a placed copy: its own class, then any child
        {l.hero, l.proxy, "show", none, true},
        {l.hero, l.proxy, "play", &eFloat::_TypeInfo, true},
        {l.hero, l.proxy, "open", none, false},
        // an actor without a script: its class only
        {l.hero, l.bare, "show", none, true},
        {l.hero, l.bare, "unlock", none, false},
        // gadget instances, declared in the state the root extends
        {l.hero, l.door, "unlock", none, true},
        {l.hero, l.door, "turn", &eFloat::_TypeInfo, true},
        {l.hero, l.door, "turn", none, false},
        {l.hero, l.door, "turn", &eFloatPair::_TypeInfo, false},
        {l.hero, l.door, "pick", none, true},
        // handlers, only for messages without a parameter
        {l.hero, l.door, "ring", none, true},
        {l.stranger, l.door, "ring", none, true},
        {l.hero, l.door, "ring", &eFloat::_TypeInfo, false},
        {l.hero, l.door, "open", none, false},
        {l.door, l.door, "open", none, true},
        {l.hero, l.door, "knock", none, true},
        {l.guard, l.door, "knock", none, true}, // a script extending Hero
        {l.stranger, l.door, "knock", none, false},
        {l.hero, l.door, "wave", none, true},
        {l.guard, l.door, "wave", none, false},
        {l.hero, l.door, "tick", none, false}, // gadget handlers take nothing from actors
        {l.hero, l.door, "tock", none, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Verifier::verifyTarget(c.sender, c.target, c.msg, c.param), c.taken)
            << *c.sender->getName() << " -> " << *c.target->getName() << "." << c.msg << "("
            << (c.param ? c.param->getName() : "") << ")";
}

namespace {

// Bad sends door four messages nothing takes: in its enter code (one with a
// gadget reference, which stands for the lock, not an eFloat), in a delayed
// statement of its leave code and in a handler of its state Inner. Its other
// sends are taken or have an empty entry: a message the lock takes, one to
// the unbound reference ghost, one with the unbound ghost as argument, one
// with the pivot as argument.
Namespace* badScript()
{
    Namespace* ns = newScript("Bad", 3, 1);
    ns->addGadget(GadgetDesc(&LockGadget::_TypeInfo, 0, "lock"));
    ns->setEnterCode(block({sendTo("door", 0, "bogus"), sendTo("door", 0, "turn", new GadgetRef(0)),
                            sendTo("ghost", 1, "bogus"), sendTo("door", 0, "turn", new NodeRef("ghost", nullptr, 1)),
                            sendTo("door", 0, "follow", new NodeRef("pivot", nullptr, 2))}));
    ns->setUpdateCode(new IfInstruction(new EmptyBoolInstruction, sendTo("door", 0, "unlock")));
    ns->setLeaveCode(new AfterInstruction(1.0f, sendTo("door", 0, "later")));
    State* inner = scripttest::addState(ns, "Inner", true);
    inner->addWhen(new WorldWhen("poke", block({sendTo("door", 0, "open")})));
    return ns;
}

Actor* addBadActor(Level& l, const char* name, Namespace* script)
{
    Actor* a = addActor(l.level, name, script);
    a->nodes[0] = l.door;
    a->nodes[2] = l.pivot;
    return a;
}

} // namespace

TEST(Verifier, EachFailingStatementOfAScriptIsReportedOnceWithItsBlock)
{
    Level l;
    Namespace* bad = badScript();
    addBadActor(l, "a1", bad);
    addBadActor(l, "a2", bad);
    verifier::Enumerator e;
    const Output o = outputOf([&] { l.level->traverse(e); });
    const std::string& out = o.out;
    const std::string& log = o.log;

    EXPECT_EQ(e.warnings, 4);
    ASSERT_EQ(e.reportedScripts.count, 1);
    EXPECT_EQ(e.reportedScripts[0], "Bad");
    EXPECT_EQ(linesAfter(out, "WARNING: target not found for message "),
              (std::vector<std::string>{"door.bogus()", "door.turn( LockGadget )", "door.later()", "door.open()"}));
    EXPECT_EQ(linesAfter(out, "actor name:   "), std::vector<std::string>(4, "level::a1"));
    EXPECT_EQ(linesAfter(out, "state:        "), (std::vector<std::string>{"Bad", "Bad", "Bad", "Bad::Inner"}));
    const std::string first =
        warningBlock("WARNING: target not found for message door.bogus()", "Bad", "level::a1", "Bad");
    EXPECT_EQ(out.substr(0, first.size()), first);
    // The log has each block, then the target's script.
    EXPECT_EQ(log.substr(0, first.size()), first);
    EXPECT_NE(log.find(first + "state Door"), std::string::npos);
}

TEST(Verifier, AScriptWithoutWarningsIsCheckedAgainForEveryActor)
{
    Level l;
    Namespace* mixed = newScript("Mixed", 1);
    mixed->setEnterCode(sendTo("it", 0, "unlock"));
    addActor(l.level, "m1", mixed)->nodes[0] = l.door;  // taken
    addActor(l.level, "m2", mixed);                     // unbound
    addActor(l.level, "m3", mixed)->nodes[0] = l.plain; // a group has no unlock
    addActor(l.level, "m4", mixed)->nodes[0] = l.pivot; // script reported: passed over
    verifier::Enumerator e;
    const std::string out = stdoutOf([&] { l.level->traverse(e); });
    EXPECT_EQ(e.warnings, 1);
    EXPECT_EQ(linesAfter(out, "actor name:   "), std::vector<std::string>{"level::m3"});
}

TEST(Verifier, ALevelThatSendsNothingAmissPassesBothCheckers)
{
    Level l;
    Namespace* fine = newScript("Fine", 1);
    fine->setEnterCode(sendTo("it", 0, "show"));
    addActor(l.level, "f", fine)->nodes[0] = l.hero; // the level's first branch, but "show" is harmless
    EXPECT_EQ(stdoutOf([&] { verifyScene(l.level); }), "");
    verifyScene(nullptr);
}

TEST(VerifierDeathTest, AnyWarningIsFatalAndTheCountIsPrinted)
{
    Level l;
    addBadActor(l, "a1", badScript());
    EXPECT_EXIT(
        {
            dup2(2, 1); // the count line goes to the standard output
            verifyScene(l.level);
        },
        ExitedWithCode(1),
        "verifier::Enumerator\\.notify\\(\\): 4 warning\\(s\\)\\.\n(.|\n)*verifier: there are 4 warning\\(s\\)\\.");
}

TEST(VerifierDeathTest, ACleanLevelGoesOnToTheHazardChecker)
{
    Level l;
    Namespace* early = newScript("Early", 1);
    early->setEnterCode(sendTo("it", 0, "unlock"));
    addActor(l.level, "late", early)->nodes[0] = l.door; // taken, but the door began earlier
    EXPECT_EXIT(verifyScene(l.level), ExitedWithCode(1), "mbr: there are 1 warning\\(s\\)\\.");
}
