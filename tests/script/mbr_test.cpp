// The state-machine hazard checker: which enter and leave code the begin
// cascade reaches (default paths, shifts in enter and leave code, cycles,
// delayed code, the depth limit), how a send from it is graded by the scene
// order of the two branches, the exemptions, and the fatal end.
#include "levelCheck.h"
#include "scene/Pivot.h"
#include "script/mbr.h"
#include "scriptTest.h"

#include <gtest/gtest.h>

#include <functional>
#include <unistd.h>

using namespace levelcheck;
using scripttest::addState;
using testing::ExitedWithCode;

namespace {

// level { early { lamp }, branch { before, walker { own }, after }, late }
// and loose, in no scene. The walker's node table: 0 lamp, 1 late, 2 own,
// 3 branch, 4 walker, 5 empty, 6 before, 7 after, 8 level, 9 loose.
struct World {
    // Members are initialised in declaration order, so early, branch and late must stay in this
    // order: the expected HAZARD and PROBLEM grades come from the place of a node among its
    // siblings.
    eRef<eGroup> level{new eGroup("level", nullptr)};
    eGroup* early = new eGroup("early", level);
    ePivot* lamp = new ePivot("lamp", early);
    eGroup* branch = new eGroup("branch", level);
    ePivot* before = new ePivot("before", branch);
    Actor* walker = nullptr;
    ePivot* own = nullptr;
    ePivot* after = nullptr;
    ePivot* late = new ePivot("late", level);
    eRef<ePivot> loose{new ePivot("loose", nullptr)};

    explicit World(Namespace* script, const char* name = "walker") { add(script, name); }

    // Another actor running script after the last one in branch.
    Actor* add(Namespace* script, const char* name)
    {
        Actor* a = addActor(branch, name, script);
        // Only the first actor becomes walker and gets own and after. So after lies behind walker
        // in branch, and an actor added later comes behind after.
        if (!walker) {
            walker = a;
            own = new ePivot("own", walker);
            after = new ePivot("after", branch);
        }
        // The tests name the target of a send by its index here, so the order must match the
        // numbers in the comment on World. Entry 5 is null to give a reference that resolves to
        // nothing.
        eNode* const table[] = {lamp, late, own, branch, walker, nullptr, before, after, level, loose};
        for (int i = 0; i < a->nodes.count && i < 10; ++i)
            a->nodes[i] = table[i];
        return a;
    }
};

Namespace* walkerScript(const char* name = "Walker")
{
    return newScript(name, 10);
}

// Code that names itself in the report it causes: a send to the later node.
VoidInstruction* mark(const char* what)
{
    // late stands behind the walker's branch in level, so this send is graded PROBLEM, and the
    // message text carries the name of the code: mark("A.enter") is reported as "PROBLEM:
    // late.A.enter()".
    return sendTo("late", 1, what);
}

// The marks of the code examined, in order, and everything printed.
struct Checked {
    std::vector<std::string> examined;
    std::string out;
    int warnings = 0;
};

Checked check(World& w)
{
    mbr::Enumerator e;
    Checked r;
    r.out = stdoutOf([&] { w.level->traverse(e); });
    r.warnings = e.warnings;
    // Cuts the closing "()" from what follows the prefix, so "A.enter()" leaves "A.enter". Reports
    // with another target or grade stay out of examined but still count in warnings, which lets
    // the tests notice them.
    for (std::string& m : linesAfter(r.out, "WARNING: MBR: PROBLEM: late."))
        r.examined.push_back(m.substr(0, m.size() - 2));
    return r;
}

using Marks = std::vector<std::string>;

} // namespace

TEST(Mbr, TheCascadeReachesEnterAndLeaveCodeThroughDefaultsAndShifts)
{
    struct Case {
        const char* what;
        std::function<void(Namespace*)> build;
        Marks examined;
    };
    // The marks are listed in the order of their reports, so the rows fix the order of the cascade
    // as well as its reach. Code that must stay unreached is marked too, as its mark would turn up
    // as an extra entry.
    const Case cases[] = {
        {"the default path only",
         [](Namespace* ns) {
             ns->setEnterCode(mark("Root.enter"));
             State* a = addState(ns, "A", true);
             a->setEnterCode(mark("A.enter"));
             a->setLeaveCode(mark("A.leave"));
             addState(a, "A1", true)->setEnterCode(mark("A1.enter"));
             addState(ns, "B")->setEnterCode(mark("B.enter"));
         },
         {"Root.enter", "A.enter", "A1.enter"}},
        {"a shift to a sibling, nested in enter code: its default children are not entered",
         [](Namespace* ns) {
             ns->setEnterCode(mark("Root.enter"));
             State* a = addState(ns, "A", true);
             State* b = addState(ns, "B");
             // The shift is followed although it sits below an if. A1.enter is expected before
             // A.leave, so A's default child is examined before the shift takes effect.
             a->setEnterCode(block({mark("A.enter"), new IfInstruction(new EmptyBoolInstruction,
                                                                       new ShiftInstruction(b, ns))}));
             a->setLeaveCode(mark("A.leave"));
             addState(a, "A1", true)->setEnterCode(mark("A1.enter"));
             b->setEnterCode(mark("B.enter"));
             addState(b, "B1", true)->setEnterCode(mark("B1.enter"));
         },
         {"Root.enter", "A.enter", "A1.enter", "A.leave", "B.enter"}},
        {"two states shifting to each other: each code once",
         [](Namespace* ns) {
             ns->setEnterCode(mark("Root.enter"));
             State* a = addState(ns, "A", true);
             State* b = addState(ns, "B");
             a->setEnterCode(block({mark("A.enter"), new ShiftInstruction(b, ns)}));
             a->setLeaveCode(mark("A.leave"));
             // B shifts back to A, whose code has already been examined. The second arrival must
             // add no entry, and the walk has to end there.
             b->setEnterCode(block({mark("B.enter"), new ShiftInstruction(a, ns)}));
             b->setLeaveCode(mark("B.leave"));
         },
         {"Root.enter", "A.enter", "A.leave", "B.enter", "B.leave"}},
        {"delayed code is no part of the cascade; the rest of its block is",
         [](Namespace* ns) {
             State* a = addState(ns, "A", true);
             State* b = addState(ns, "B");
             // Both the mark and the shift inside the delayed block must be ignored: had the shift
             // been followed, B.enter would appear in the list.
             a->setEnterCode(
                 block({new AfterInstruction(1.0f, block({mark("A.after"), new ShiftInstruction(b, ns)})),
                        mark("A.enter")}));
             b->setEnterCode(mark("B.enter"));
         },
         {"A.enter"}},
        {"a shift in leave code is followed before the shift that caused the leave goes on",
         [](Namespace* ns) {
             State* a = addState(ns, "A", true);
             State* b = addState(ns, "B");
             State* c = addState(ns, "C");
             a->setEnterCode(block({mark("A.enter"), new ShiftInstruction(b, ns)}));
             // Leaving A on the way to B runs this code, which asks for C. C.enter is therefore
             // expected ahead of B.enter, the target of the outer shift.
             a->setLeaveCode(block({mark("A.leave"), new ShiftInstruction(c, ns)}));
             b->setEnterCode(mark("B.enter"));
             c->setEnterCode(mark("C.enter"));
         },
         {"A.enter", "A.leave", "C.enter", "B.enter"}},
        {"from a nested state to a nested target: leave inside out, enter down to the target",
         [](Namespace* ns) {
             State* a = addState(ns, "A", true);
             State* a1 = addState(a, "A1", true);
             State* b = addState(ns, "B");
             State* b2 = nullptr;
             addState(b, "B1", true)->setEnterCode(mark("B1.enter"));
             // B1 is the default child of B and B2 is not. The shift names B2, so the path down
             // from B must go there and B1.enter must not show up.
             b2 = addState(b, "B2");
             a->setEnterCode(mark("A.enter"));
             a->setLeaveCode(mark("A.leave"));
             a1->setEnterCode(block({mark("A1.enter"), new ShiftInstruction(b2, ns)}));
             a1->setLeaveCode(mark("A1.leave"));
             b->setEnterCode(mark("B.enter"));
             b2->setEnterCode(mark("B2.enter"));
         },
         {"A.enter", "A1.enter", "A1.leave", "A.leave", "B.enter", "B2.enter"}},
    };
    for (const Case& c : cases) {
        // A fresh script and scene for each row, because a script that has been reported once is
        // not reported again by the same enumerator and its states must not carry over.
        Namespace* ns = walkerScript();
        c.build(ns);
        World w(ns);
        const Checked r = check(w);
        EXPECT_EQ(r.examined, c.examined) << c.what;
        EXPECT_EQ(r.warnings, int(c.examined.size())) << c.what;
    }
}

TEST(Mbr, ABranchPastTheDepthLimitIsGivenUpAndTheRestGoesOn)
{
    // Root is entered at depth 1 and A at 2: a default chain of n states
    // below A reaches depth n + 2.
    for (const int n : {98, 99}) {
        Namespace* ns = walkerScript();
        State* a = addState(ns, "A", true);
        State* b = addState(ns, "B");
        a->setEnterCode(block({mark("A.enter"), new ShiftInstruction(b, ns)}));
        b->setEnterCode(mark("B.enter"));
        State* s = a;
        // Each D is the default child of the one before it. With n = 98 the deepest state is at
        // depth 100 and is still accepted; n = 99 makes it 101, which gives the message once.
        for (int i = 0; i < n; ++i)
            s = addState(s, "D", true);
        World w(ns);
        const Checked r = check(w);
        EXPECT_EQ(linesAfter(r.out, "processStateTopDown: recursion too deep. soft broken.").size(), n > 98 ? 1u : 0u)
            << n;
        EXPECT_EQ(r.examined, (Marks{"A.enter", "B.enter"})) << n;
    }
}

TEST(Mbr, SendsAreGradedByTheOrderOfTheNearestSiblingBranches)
{
    struct Case {
        int ref;
        const char* name;
        const char* msg;
        std::function<eRefCounter*()> arg;
        const char* report; // after "WARNING: MBR: "; empty for none
    };
    const auto none = [] { return static_cast<eRefCounter*>(nullptr); };
    // Trace of the first row: lamp is below early and the walker below branch. Their nearest
    // common parent is level, where early comes first, so the send is a HAZARD. A NodeRef argument
    // is reported by the class of the node it resolves to, ePivot for index 1; index 5 is empty,
    // and then nothing is reported.
    const Case cases[] = {
        {0, "lamp", "open", none, "HAZARD: lamp.open()"},     // the earlier branch of level
        {1, "late", "open", none, "PROBLEM: late.open()"},    // a later one
        {6, "before", "open", none, "HAZARD: before.open()"}, // the nearest pair is inside branch
        {7, "after", "open", none, "PROBLEM: after.open()"},
        {2, "own", "open", none, ""},    // below the actor
        {3, "branch", "open", none, ""}, // an enclosing group
        {8, "level", "open", none, ""},
        {4, "me", "open", none, ""},
        {5, "ghost", "open", none, ""}, // no entry
        {0, "lamp", "show", none, ""},  // harmless without a parameter
        {0, "lamp", "hide", none, ""},
        {0, "lamp", "disableForever", none, ""},
        {0, "lamp", "show", [] { return new eFloat(1.0f); }, "HAZARD: lamp.show( eFloat )"},
        {0, "lamp", "open", [] { return new NodeRef("late", nullptr, 1); }, "HAZARD: lamp.open( ePivot )"},
        {0, "lamp", "open", [] { return new NodeRef("ghost", nullptr, 5); }, ""},
        {9, "loose", "open", none, "PROBLEM: loose.open()"}, // no branch in common
    };
    for (const Case& c : cases) {
        Namespace* ns = walkerScript();
        ns->setEnterCode(sendTo(c.name, c.ref, c.msg, c.arg()));
        World w(ns);
        const Checked r = check(w);
        // An empty report text becomes an empty list, so such rows demand that no report line of
        // either grade is printed.
        const std::vector<std::string> expected = *c.report ? std::vector<std::string>{c.report}
                                                            : std::vector<std::string>{};
        EXPECT_EQ(linesAfter(r.out, "WARNING: MBR: "), expected) << c.name << "." << c.msg;
        EXPECT_EQ(r.warnings, int(expected.size())) << c.name << "." << c.msg;
    }
}

TEST(Mbr, AScriptIsReportedOnceWithItsBlockAndItsDump)
{
    Namespace* ns = walkerScript();
    addState(ns, "A", true)->setEnterCode(sendTo("lamp", 0, "open"));
    World w(ns);
    // twin runs the same script object as walker and holds the same hazard, yet only walker, the
    // actor met first, is expected in the output.
    w.add(ns, "twin");
    Namespace* other = walkerScript("Other");
    State* a = addState(other, "A", true);
    // The shift to B makes A's leave code part of the cascade, so the second script is reported
    // for a send in code that runs on leaving.
    a->setEnterCode(new ShiftInstruction(addState(other, "B"), other));
    a->setLeaveCode(sendTo("late", 1, "close"));
    w.add(other, "third");
    mbr::Enumerator e;
    const Output o = outputOf([&] { w.level->traverse(e); });
    const std::string& out = o.out;
    const std::string& log = o.log;

    EXPECT_EQ(e.warnings, 2);
    ASSERT_EQ(e.reportedScripts.count, 2);
    EXPECT_EQ(e.reportedScripts[0], "Walker");
    EXPECT_EQ(e.reportedScripts[1], "Other");
    const std::string first =
        warningBlock("WARNING: MBR: HAZARD: lamp.open()", "Walker::A", "level::branch::walker", "Walker");
    EXPECT_EQ(out.substr(0, first.size()), first);
    EXPECT_EQ(linesAfter(out, "actor name:   "),
              (std::vector<std::string>{"level::branch::walker", "level::branch::third"}));
    EXPECT_EQ(linesAfter(out, "WARNING: MBR: ").back(), "PROBLEM: late.close()");
    // The log has the block, then the sender's script.
    EXPECT_EQ(log.find(first + "state Walker"), 0u);
}

TEST(MbrDeathTest, AnyWarningIsFatalAndTheCountIsPrinted)
{
    Namespace* ns = walkerScript();
    ns->setEnterCode(block({sendTo("lamp", 0, "open"), sendTo("late", 1, "open")}));
    World w(ns);
    // EXPECT_EXIT runs the statement in a child process and matches the child's standard error, so
    // the redirection does not affect this process. The pattern wants the notify line first and
    // the final count after it.
    EXPECT_EXIT(
        {
            dup2(2, 1); // the count line goes to the standard output
            mbrVerifyScene(w.level);
        },
        ExitedWithCode(1), "mbr::Enumerator\\.notify\\(\\): 2 warning\\(s\\)\\.\n(.|\n)*mbr: there are 2 warning\\(s\\)\\.");
}

TEST(Mbr, ALevelWithoutActorsOrRiskySendsPassesSilently)
{
    Namespace* ns = walkerScript();
    // Two sends that raise no report for different reasons: own lies below the sender, and hide
    // without a parameter is harmless.
    ns->setEnterCode(block({sendTo("own", 2, "open"), sendTo("lamp", 0, "hide")}));
    World w(ns);
    EXPECT_EQ(stdoutOf([&] { mbrVerifyScene(w.level); }), "");
    EXPECT_EQ(stdoutOf([&] { mbrVerifyScene(w.early); }), "");
}
