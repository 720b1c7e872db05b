// The state machine on an actor's active path: the order in which states are
// entered and left and gadgets told, shifts, the per-frame update, message
// routing, and the limits of the path.
#include "script/Namespace.h"
#include "script/scriptTest.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace scripttest;
using testing::ExitedWithCode;
using Log = std::vector<std::string>;

namespace {

// Root { default A { default A1, A2 }, B { default B1 } }, each state with one
// recording gadget (gRoot, gA, ...) and enter and leave code that records.
struct Demo {
    TestActor t;
    // Declaration order matters: each state below is built from an owner that must already be
    // initialised.
    eRef<State> root{addState(nullptr, "Root")};
    State* A = addState(root, "A", true);
    State* A1 = addState(A, "A1", true);
    State* A2 = addState(A, "A2");
    State* B = addState(root, "B");
    State* B1 = addState(B, "B1", true);

    Demo()
    {
        // Gadget indices follow this list: gRoot 0, gA 1, gA1 2, gA2 3, gB 4, gB1 5. Tests use
        // them as plain numbers, so reordering the list changes what they address. The cast lets
        // the list have State* as its one element type.
        for (State* s : {(State*)root, A, A1, A2, B, B1}) {
            t.declare(s, t.addGadget(("g" + nameOf(s)).c_str()));
            s->setEnterCode(new LogCode("enter " + nameOf(s)));
            s->setLeaveCode(new LogCode("leave " + nameOf(s)));
        }
        eventLog.clear();
    }
    // The result is false when the states were simply entered and true when enter code shifted
    // elsewhere on the way.
    bool restart() { return root->enter(nullptr, &t.ctx); }
    // Code run in the name of from that shifts to target; the first
    // parameter, when given, goes to gadget index param.
    bool shift(State* from, State* target, State* owner, int param = -1)
    {
        // The shift data returned by execute lives inside this object, so the reference must be
        // held until executeCode is done.
        eRef<LogCode> code(new LogCode("shift", target, owner));
        if (param >= 0)
            code->shiftInfo.params.add(ShiftParam{param, nullptr});
        // True means the shift was carried out, false that it was ignored.
        return from->executeCode(code, &t.ctx);
    }
};

// For each state entered, its own gadgets hear it first, then those of the enclosing states out to
// the root, and only then does the enter code run.
const Log restartLog = {"gRoot.enter(Root)", "code:enter Root", "gA.enter(A)",    "gRoot.enter(A)", "code:enter A",
                        "gA1.enter(A1)",     "gA.enter(A1)",    "gRoot.enter(A1)", "code:enter A1"};

} // namespace

TEST(StateMachine, EnterLeaveAndShiftOrders)
{
    struct Case {
        const char* what;
        std::function<void(Demo&)> setup;
        std::function<bool(Demo&)> run;
        bool result;
        Log log;
        const char* path;
    };
    // Leaving mirrors entering: the leave code runs first, then the gadgets hear it from the
    // inside out. Only states below the owner are left, so the shift to B1 leaves A1 and A, keeps
    // Root and enters B, then B1. A gadget named by a parameter hears shift before anything is
    // left. When A1's leave code shifts to B itself, the first target A2 is dropped, and A1's
    // gadgets hear no leave.
    const Case cases[] = {
        {"restart enters the chain of default children", nullptr, [](Demo& d) { return d.restart(); }, false,
         restartLog, "Root A A1"},
        {"a shift to a sibling", nullptr, [](Demo& d) { return d.shift(d.A1, d.A2, d.A, 0); }, true,
         {"code:shift", "gRoot.shift(A1>A2)", "code:leave A1", "gA1.leave(A1)", "gA.leave(A1)", "gRoot.leave(A1)",
          "gA2.enter(A2)", "gA.enter(A2)", "gRoot.enter(A2)", "code:enter A2"},
         "Root A A2"},
        {"a shift to a cousin enters the states between", nullptr, [](Demo& d) { return d.shift(d.A1, d.B1, d.root); },
         true,
         {"code:shift", "code:leave A1", "gA1.leave(A1)", "gA.leave(A1)", "gRoot.leave(A1)", "code:leave A",
          "gA.leave(A)", "gRoot.leave(A)", "gB.enter(B)", "gRoot.enter(B)", "code:enter B", "gB1.enter(B1)",
          "gB.enter(B1)", "gRoot.enter(B1)", "code:enter B1"},
         "Root B B1"},
        {"a shift to an active deeper state is ignored, its parameter unheard", nullptr,
         [](Demo& d) { return d.shift(d.A, d.A1, d.A, 0); }, false, {"code:shift"}, "Root A A1"},
        {"enter code shifting to a child that is not the default",
         [](Demo& d) { d.A->setEnterCode(new LogCode("enter A", d.A2, d.A)); }, [](Demo& d) { return d.restart(); },
         true,
         {"gRoot.enter(Root)", "code:enter Root", "gA.enter(A)", "gRoot.enter(A)", "code:enter A", "gA2.enter(A2)",
          "gA.enter(A2)", "gRoot.enter(A2)", "code:enter A2"},
         "Root A A2"},
        {"leave code that shifts: the leaving state's gadgets hear nothing",
         [](Demo& d) { d.A1->setLeaveCode(new LogCode("leave A1", d.B, d.root)); },
         [](Demo& d) { return d.shift(d.A1, d.A2, d.A); }, true,
         {"code:shift", "code:leave A1", "code:leave A", "gA.leave(A)", "gRoot.leave(A)", "gB.enter(B)",
          "gRoot.enter(B)", "code:enter B", "gB1.enter(B1)", "gB.enter(B1)", "gRoot.enter(B1)", "code:enter B1"},
         "Root B B1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh tree for each case keeps code replaced by one setup from reaching the next.
        Demo d;
        if (c.setup)
            c.setup(d);
        // Shifts start from the path a restart gives.
        if (c.log.empty() || c.log[0] != "gRoot.enter(Root)") {
            // A case whose expected log opens with the entering of Root restarts inside its own
            // run and is skipped here. For the others the nine lines of this restart are cleared,
            // so the comparison starts at the shift.
            d.restart();
            eventLog.clear();
        }
        EXPECT_EQ(c.run(d), c.result);
        EXPECT_EQ(eventLog, c.log);
        EXPECT_EQ(d.t.path(), c.path);
    }
}

TEST(StateMachine, DefaultChildren)
{
    {
        SCOPED_TRACE("two default children: the first is entered");
        TestActor t;
        eRef<State> root(addState(nullptr, "Root"));
        // X comes first but is not marked default, so it must be passed over; Y wins over Z by its
        // place in the child list.
        addState(root, "X");
        State* y = addState(root, "Y", true);
        addState(root, "Z", true);
        State* y1 = addState(y, "Y1", true);
        addState(y1, "Y11", true);
        EXPECT_FALSE(root->enter(nullptr, &t.ctx));
        EXPECT_EQ(t.path(), "Root Y Y1 Y11");
        // Four states are on the path, Root at depth 0 to Y11 at depth 3.
        EXPECT_EQ(t.actor->activePathLength, 4);
    }
    {
        SCOPED_TRACE("no default child: a warning and the path stops");
        TestActor t;
        eRef<State> root(addState(nullptr, "Root"));
        State* a = addState(root, "A", true);
        addState(a, "A1");
        // The capture has to begin before enter, which prints the warning.
        testing::internal::CaptureStdout();
        // A missing default child is no error: the result is the same false as for a normal entry,
        // and the path keeps the states entered so far.
        EXPECT_FALSE(root->enter(nullptr, &t.ctx));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "WARNING: <A>: default state not found.\n");
        EXPECT_EQ(t.path(), "Root A");
    }
}

TEST(StateMachine, UpdateRunsGadgetsOuterFirstThenTheInnermostUpdateCode)
{
    Demo d;
    d.restart();
    // Both Root and A get update code while A1, the innermost state, has none. The search goes
    // outwards from A1 and ends at A, so Root's code does not run.
    d.root->setUpdateCode(new LogCode("update Root"));
    d.A->setUpdateCode(new LogCode("update A"));
    eventLog.clear();
    // The result is true because update code ran, although nothing shifted.
    EXPECT_TRUE(d.root->update(nullptr, &d.t.ctx));
    EXPECT_EQ(eventLog, (Log{"gRoot.update", "gA.update", "gA1.update", "code:update A"}));

    // Without update code on the path nothing more runs and nothing took over.
    Demo quiet;
    quiet.restart();
    eventLog.clear();
    EXPECT_FALSE(quiet.root->update(nullptr, &quiet.t.ctx));
    EXPECT_EQ(eventLog, (Log{"gRoot.update", "gA.update", "gA1.update"}));
}

TEST(StateMachine, AGadgetUpdateThatShiftsEndsTheUpdate)
{
    Demo d;
    d.restart();
    // Root stays on the path through the shift below, so its update code would appear in the log
    // if the update went on.
    d.root->setUpdateCode(new LogCode("update Root"));
    eRef<LogCode> toB(new LogCode("shift", d.B, d.root));
    // Gadget 1 is gA, the second of three to be updated. Its hook shifts to B in the middle of the
    // pass, so gA1.update must be missing from the log: its state is already left. The hook drops
    // the result of executeCode, so update has to notice the shift by itself.
    d.t.gadgets[1]->onUpdate = [&](RecGadget*) { d.A->executeCode(toB, &d.t.ctx); };
    eventLog.clear();
    EXPECT_TRUE(d.root->update(nullptr, &d.t.ctx));
    EXPECT_EQ(eventLog, (Log{"gRoot.update", "gA.update", "code:shift", "code:leave A1", "gA1.leave(A1)",
                             "gA.leave(A1)", "gRoot.leave(A1)", "code:leave A", "gA.leave(A)", "gRoot.leave(A)",
                             "gB.enter(B)", "gRoot.enter(B)", "code:enter B", "gB1.enter(B1)", "gB.enter(B1)",
                             "gRoot.enter(B1)", "code:enter B1"}));
    EXPECT_EQ(d.t.path(), "Root B B1");
}

TEST(StateMachine, OwnerArgumentsThatAreNoOwnersStopAtTheRoot)
{
    Demo d;
    d.restart();
    eventLog.clear();
    // B does not enclose A1: leaving walks up to the root and stops there.
    EXPECT_FALSE(d.A1->leave(d.B, &d.t.ctx));
    EXPECT_EQ(d.t.path(), "");
    EXPECT_EQ(eventLog.back(), "gRoot.leave(Root)");
    eventLog.clear();
    // A1 does not enclose B1: entering starts at the root.
    EXPECT_FALSE(d.B1->enter(d.A1, &d.t.ctx));
    EXPECT_EQ(d.t.path(), "Root B B1");
    EXPECT_EQ(eventLog.front(), "gRoot.enter(Root)");
}

TEST(StateMachine, RoutingOrder)
{
    // Root extends RootBase, which declares gBase; handlers of "ping" in A1
    // and in Root, of "root" in Root only.
    struct Case {
        const char* msg;
        std::map<std::string, int> answers; // gadget name -> answer to msg
        int result;
        Log log;
    };
    // All four gadgets hear the message when none before the last answers it: outer states come
    // first, and a state's own gadget comes before the one it inherits.
    const Log gadgets = {"gRoot.msg(ping)", "gBase.msg(ping)", "gA.msg(ping)", "gA1.msg(ping)"};
    // A result other than -1 ends the routing: with gBase answering 7, gA and gA1 hear nothing,
    // and gA1's 0 keeps the handlers from running. If no gadget answers, handlers are tried from
    // the innermost state outwards, so ping runs A1's and not Root's, with result 1. With no
    // handler either, as for pong, the result is -1.
    const Case cases[] = {
        {"ping", {}, 1, {"gRoot.msg(ping)", "gBase.msg(ping)", "gA.msg(ping)", "gA1.msg(ping)", "code:when A1"}},
        {"ping", {{"gBase", 7}}, 7, {"gRoot.msg(ping)", "gBase.msg(ping)"}},
        {"ping", {{"gA1", 0}}, 0, gadgets},
        {"root", {}, 1, {"gRoot.msg(root)", "gBase.msg(root)", "gA.msg(root)", "gA1.msg(root)", "code:when Root"}},
        {"pong", {}, -1, {"gRoot.msg(pong)", "gBase.msg(pong)", "gA.msg(pong)", "gA1.msg(pong)"}},
    };
    for (const Case& c : cases) {
        // Three cases send ping, so the last expected line is added to tell them apart in a
        // failure message.
        SCOPED_TRACE(std::string(c.msg) + " " + c.log.back());
        TestActor t;
        eRef<State> base(addState(nullptr, "RootBase"));
        eRef<State> root(addState(nullptr, "Root"));
        // RootBase is linked by inheritance only; it is no child or owner and does not appear on
        // the active path.
        root->setInherited(base);
        State* a = addState(root, "A", true);
        State* a1 = addState(a, "A1", true);
        t.declare(root, t.addGadget("gRoot"));
        t.declare(base, t.addGadget("gBase"));
        t.declare(a, t.addGadget("gA"));
        t.declare(a1, t.addGadget("gA1"));
        a1->addWhen(new TestWhen("ping", new LogCode("when A1")));
        root->addWhen(new TestWhen("ping", new LogCode("when Root")));
        root->addWhen(new TestWhen("root", new LogCode("when Root")));
        // Gadgets not named in the case keep an empty answer table and return -1, which lets the
        // message travel on.
        for (RecGadget* g : t.gadgets) {
            const auto it = c.answers.find(*g->getName());
            if (it != c.answers.end())
                g->answers[c.msg] = it->second;
        }
        eventLog.clear();
        root->enter(nullptr, &t.ctx);
        // Entering tells the base's gadgets before the state's own.
        EXPECT_EQ(eventLog[0], "gBase.enter(Root)");
        EXPECT_EQ(eventLog[1], "gRoot.enter(Root)");
        eventLog.clear();
        eMsg msg(c.msg);
        EXPECT_EQ(root->routeMsg(&msg, &t.ctx), c.result);
        EXPECT_EQ(eventLog, c.log);
    }
}

TEST(StateMachine, PathLimits)
{
    // The path holds 16 states at depths 0 to 15. The loop builds S1 to S16 below S0, 17 states in
    // all, so S16 at depth 16 is the first that does not fit. Building and entering happen in the
    // child process that EXPECT_EXIT starts, so the test program itself lives on.
    EXPECT_EXIT(
        {
            TestActor t;
            eRef<State> root(addState(nullptr, "S0"));
            State* s = root;
            for (int i = 1; i <= kMaxStateDepth; ++i)
                s = addState(s, ("S" + std::to_string(i)).c_str(), true);
            root->enter(nullptr, &t.ctx);
        },
        ExitedWithCode(1), "State 'S0::S1::S2::S3::S4::S5::S6::S7::S8::S9::S10::S11::S12::S13::S14::S15::S16': "
                           "depth 16 does not fit the active path of 16 states.");
    // This state is made without addState, and addChild does not give it a depth, so it keeps -1.
    // It must be marked default, or entering Root would not reach it.
    EXPECT_EXIT(
        {
            TestActor t;
            eRef<State> root(addState(nullptr, "Root"));
            auto* lost = new State("NoDepth", nullptr);
            lost->setDefault(true);
            root->addChild(lost);
            root->enter(nullptr, &t.ctx);
        },
        ExitedWithCode(1), "State 'Root::NoDepth': depth -1 does not fit the active path of 16 states.");
    // The owner alone makes LogCode hand back its shift; with neither target nor owner it would
    // return null, and no shift would be tried.
    EXPECT_EXIT(
        {
            Demo d;
            d.restart();
            d.shift(d.A1, nullptr, d.A);
        },
        ExitedWithCode(1), "State 'Root::A::A1': shift without a target state.");
}

TEST(StateMachine, NamesAndLookups)
{
    Demo d;
    EXPECT_EQ(std::string(*d.root->getFullName()), "Root");
    EXPECT_EQ(std::string(*d.A->getFullName()), "Root::A");
    EXPECT_EQ(std::string(*d.B1->getFullName()), "Root::B::B1");
    EXPECT_EQ(d.root->getChild("B"), d.B);
    // Only direct children are searched: B1 exists, but under B.
    EXPECT_EQ(d.root->getChild("B1"), nullptr);
    EXPECT_TRUE(d.A1->isInnerStateOf(d.root));
    // A state counts as inside itself.
    EXPECT_TRUE(d.A1->isInnerStateOf(d.A1));
    EXPECT_FALSE(d.A1->isInnerStateOf(d.B));
    // The result is an index into the child list, so 0 is a hit (A1) and -1 means there is no
    // default child.
    EXPECT_EQ(d.A->findDefaultState(), 0);
    EXPECT_EQ(d.A2->findDefaultState(), -1);
    eMsg msg("ping");
    EXPECT_EXIT(d.A->vhandler(&msg), ExitedWithCode(1), "TODO");
    EXPECT_EQ(State::handler(nullptr, &msg), -1);
}

TEST(StateMachine, IsInState)
{
    // The actor is in Root::Abc::B.
    TestActor t;
    // The root is a Namespace because setNamespace, used below, needs one as the actor's script;
    // it is entered like any other state.
    eRef<Namespace> root(new Namespace);
    root->setName("Root");
    root->setDepth(0);
    State* abc = addState(root, "Abc", true);
    addState(abc, "B", true);
    // Paths start below the root, so neither "Root" nor "B" alone matches. A leading part of the
    // active path is enough, as "Abc" shows, but each name must match whole and be joined by
    // exactly "::".
    const struct {
        const char* path;
        bool in;
    } cases[] = {
        {"Abc", true},    {"Abc::B", true}, {"Ab", false},     {"Abcd", false},  {"Abc:B", false},
        {"Abc::", false}, {"Root", false},  {"B", false},      {"Abc::B::C", false}, {"", false},
    };
    root->enter(nullptr, &t.ctx);
    // Without a script nothing matches.
    EXPECT_FALSE(t.actor->isInState("Abc"));
    // Setting the script is enough for the path entered before to match; the states are not
    // entered again.
    t.actor->setNamespace(root);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(t.actor->isInState(c.path), c.in);
    }
    // With only the root on the path nothing matches.
    eRef<Namespace> lone(new Namespace);
    lone->setName("Lone");
    lone->setDepth(0);
    TestActor u;
    u.actor->setNamespace(lone);
    // The root has no children, so the path holds a single state and there is no name below it to
    // compare.
    lone->enter(nullptr, &u.ctx);
    EXPECT_FALSE(u.actor->isInState("Lone"));
}

TEST(StateDump, ListsEveryPartOfTheStateAndItsChildren)
{
    // Root extends Base (gBase); Root declares gRoot, a property of it, two
    // string properties in "misc", a handler, enter and leave code; its
    // default child A names an animation, its child B has update code and a
    // handler without code.
    TestActor t;
    eRef<State> base(addState(nullptr, "Base"));
    eRef<State> root(addState(nullptr, "Root"));
    root->setInherited(base);
    // gBase is added first and gets index 0, gRoot gets 1. The dump therefore lists #1 before #0,
    // as a state's own gadgets precede the inherited ones.
    t.declare(base, t.addGadget("gBase"));
    t.declare(root, t.addGadget("gRoot"));
    auto* count = new Property("count");
    // Index 1 is gRoot, which the dump must resolve to a name through the actor's gadget table.
    count->setGadgetIndex(1);
    count->setMemberOffset(RecGadget::COUNT);
    count->setIntValue(3);
    root->addProp(count);
    // The key itself contains a dot. Both keys go into the one section misc, so the dump counts
    // one section and two string properties.
    root->addStringProp("misc", new StringProperty("sphere.radius", "2"));
    root->addStringProp("misc", new StringProperty("mass", "10"));
    root->addWhen(new TestWhen("ping", new LogCode("pong")));
    root->setEnterCode(new LogCode("hello"));
    root->setLeaveCode(new LogCode("bye"));
    State* a = addState(root, "A", true);
    a->setAnimPrefix("hero");
    a->setAnimName("walk");
    State* b = addState(root, "B");
    // The shift target makes the code print as "log(tick) shift A"; the owner is not printed.
    b->setUpdateCode(new LogCode("tick", a, root));
    // A handler without code must still be listed, with nothing between its braces.
    b->addWhen(new TestWhen("quit", nullptr));

    std::ostringstream out;
    // The last argument is the starting indent. Each nesting level adds four spaces, so Root's
    // line begins at 2, its contents at 6 and the contents of its children at 10.
    root->dump(t.actor, out, 2);
    // The counts cover the state's own parts: Root reports one gadget although an inherited one is
    // listed further down. String properties appear only as numbers. In the property line the
    // first 3 is the key COUNT and the last is the value set above.
    EXPECT_EQ(out.str(), "  state Root  /* no owner */\n"
                         "  anim: \"\"_\"\"\n"
                         "  {\n"
                         "      // 1 gadgets\n"
                         "      // 1 sections\n"
                         "      // 2 string properties\n"
                         "      // 1 properties\n"
                         "      // 1 whens\n"
                         "      // 0 noderefs\n"
                         "      // 2 children\n"
                         "      #1: [RecGadget]: gRoot\n"
                         "       -- inherited from Base\n"
                         "      #0: [RecGadget]: gBase\n"
                         "      prop [RecGadget]gRoot[ao: 3].count = 3\n"
                         "      when test.ping\n"
                         "      {\n"
                         "      log(pong)\n"
                         "      }\n"
                         "      enter\n"
                         "      {\n"
                         "      log(hello)\n"
                         "      }\n"
                         "      leave\n"
                         "      {\n"
                         "      log(bye)\n"
                         "      }\n"
                         "      default state A  /* owner state: Root */\n"
                         "      anim: \"hero\"_\"walk\"\n"
                         "      {\n"
                         "          // 0 gadgets\n"
                         "          // 0 sections\n"
                         "          // 0 string properties\n"
                         "          // 0 properties\n"
                         "          // 0 whens\n"
                         "          // 0 noderefs\n"
                         "          // 0 children\n"
                         "      }\n"
                         "      state B  /* owner state: Root */\n"
                         "      anim: \"\"_\"\"\n"
                         "      {\n"
                         "          // 0 gadgets\n"
                         "          // 0 sections\n"
                         "          // 0 string properties\n"
                         "          // 0 properties\n"
                         "          // 1 whens\n"
                         "          // 0 noderefs\n"
                         "          // 0 children\n"
                         "          when test.quit\n"
                         "          {\n"
                         "          }\n"
                         "          loop\n"
                         "          {\n"
                         "          log(tick) shift A\n"
                         "          }\n"
                         "      }\n"
                         "  }\n");

    // Without an actor the properties cannot name their gadgets.
    std::ostringstream noActor;
    // The dump must cope with a null actor: gadget type and name are printed as <null>, while key
    // and value, held by the property itself, still appear. Only that one line is searched for,
    // not the whole text.
    root->dump(nullptr, noActor, 0);
    EXPECT_NE(noActor.str().find("prop [<null>]<null>[ao: 3].count = 3\n"), std::string::npos);
}
