// Script code: what the control-flow instructions run, their texts, the
// traversal answers, copies and records; shifts carried out through the
// state machine, the code of other states, and delayed statements on the
// scene's event system with the lifetime of their pending runs.
#include "archiveBytes.h"
#include "core/Cloner.h"
#include "scene/testScene.h"
#include "script/Namespace.h"
#include "script/scriptTest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <map>
#include <sstream>

using namespace scripttest;
using fixture::ArchiveWriter;
using testing::ExitedWithCode;
using Log = std::vector<std::string>;

namespace {

// Records "cond:<label>" and answers as told.
class LogCond : public BoolInstruction {
    E_TYPE(LogCond)
public:
    std::string label;
    bool answer = true;

    LogCond() = default;
    LogCond(std::string label, bool answer) : label(std::move(label)), answer(answer) {}
    bool execute(ExecContext*) override
    {
        // The entry is written before the answer is given, so a condition that is never asked
        // leaves no trace. The cases on AndInstruction rely on this to tell a skipped right side
        // from a false one.
        eventLog.push_back("cond:" + label);
        return answer;
    }
    // The "c(...)" form differs from the "log(...)" of LogCode, so an expected text shows which
    // parts are conditions and which are statements.
    eString toString(Actor*) override { return eString(("c(" + label + ")").c_str()); }
};

// Records what its shift hands it: "<name>.shift(<from>><to>, <value class>)".
class ParamGadget : public RecGadget {
    E_TYPE(ParamGadget)
public:
    // A plain pointer that holds no reference. A test that compares it after the shift has to keep
    // the value alive itself.
    eObject* got = nullptr;
    // Replaces the shift of RecGadget without calling it, so one shift parameter gives exactly one
    // log entry, with "-" where the value is null.
    void shift(State* from, State* to, eObject* value) override
    {
        got = value;
        eventLog.push_back(std::string(*name) + ".shift(" + nameOf(from) + ">" + nameOf(to) + ", " +
                           (value ? value->getType()->getName() : "-") + ")");
    }
};

// Returns an object that nobody holds yet. The caller has to put it into a tree or an eRef, or it
// is never released.
VoidInstruction* code(const char* label)
{
    return new LogCode(label);
}

// Unheld like the result of code(). The answer defaults to true, so a test names it only where the
// condition has to fail.
BoolInstruction* cond(const char* label, bool answer = true)
{
    return new LogCond(label, answer);
}

// Statements keep the order of the list, which is also the order in which the block runs them. An
// empty list is allowed and gives a block without statements.
BlockInstruction* block(std::initializer_list<VoidInstruction*> statements)
{
    auto* b = new BlockInstruction;
    for (VoidInstruction* s : statements)
        b->add(s);
    return b;
}

// Takes no reference, so the caller keeps the code alive. The std::string is built before the
// temporary eString ends, so the result does not point into it.
std::string text(VoidInstruction* code, Actor* actor = nullptr)
{
    return *code->toString(actor);
}

std::string text(BoolInstruction* code, Actor* actor = nullptr)
{
    return *code->toString(actor);
}

// Takes code that nobody holds yet and lets it go afterwards.
std::string dumped(eRef<VoidInstruction> code, Actor* actor, int indent)
{
    // The by-value eRef parameter owns the tree for the length of the call. A tree passed in as a
    // fresh pointer is therefore gone on return and cannot be dumped a second time.
    std::ostringstream os;
    code->dump(actor, os, indent);
    return os.str();
}

// Root { default A { default A1, A2 }, B }, a recording gadget declared in
// each state (gRoot, gA, ...), and two parameter gadgets p1 and p2 that no
// state declares. An actor on the path Root A A1.
struct Machine {
    // Declared before the states, so it is built first and destroyed after them. The constructor
    // needs both: the gadgets are added to this actor and declared in the states.
    TestActor t;
    eRef<State> root{addState(nullptr, "Root")};
    // A to B are plain pointers to states held by the root. They are good only as long as the root
    // is.
    State* A = addState(root, "A", true);
    State* A1 = addState(A, "A1", true);
    State* A2 = addState(A, "A2");
    State* B = addState(root, "B");
    // Not held by anyone until the constructor body adds them to the actor's gadget list.
    ParamGadget* p1 = new ParamGadget;
    ParamGadget* p2 = new ParamGadget;

    // Builds the fixture in a fixed order: the state gadgets first, then p1 and p2, and only then
    // the entry into Root A A1, so that the gadgets exist when the states are entered.
    Machine()
    {
        for (State* s : {(State*)root, A, A1, A2, B})
            t.declare(s, t.addGadget(("g" + nameOf(s)).c_str()));
        // p1 and p2 go into the actor's list but into no state. They can be addressed by a shift
        // parameter, yet add no enter or leave entries to the expected logs.
        for (ParamGadget* p : {p1, p2}) {
            p->setName(p == p1 ? "p1" : "p2");
            t.actor->gadgets.add(eRef<Gadget>(p));
        }
        root->enter(nullptr, &t.ctx);
        // Drops what the entry itself logged, so a test compares only the entries it causes.
        eventLog.clear();
    }
    // A ShiftParam names its gadget by position in the actor's list, not by pointer. Asking for
    // the position here keeps the tests independent of how many gadgets were added before.
    int index(Gadget* g) const { return t.actor->gadgets.find(eRef<Gadget>(g)); }
};

// The sample tree of the golden texts: every statement class of the control
// flow and of shifts, nested.
eRef<VoidInstruction> sampleTree(Machine& m)
{
    // Carries one parameter with a value and one with a null value, so the golden text and the
    // round trip cover both. Null states, a null statement and an empty block appear further down
    // for the same reason.
    auto* shift = new ShiftInstruction(m.B, m.root);
    shift->shiftInfo.params.add(ShiftParam(m.index(m.p1), new eFloatTriple(1, 2, 3)));
    shift->shiftInfo.params.add(ShiftParam(m.index(m.p2), nullptr));
    return block({
        new IfInstruction(new AndInstruction(new EmptyBoolInstruction, new NotInstruction(new EmptyBoolInstruction)),
                          new ShiftInstruction(m.A2, m.A)),
        new IfElseInstruction(new NotInstruction(new EmptyBoolInstruction), block({new EmptyVoidInstruction}),
                              new EmptyVoidInstruction),
        block({shift, new ShiftInstruction(nullptr, nullptr)}),
        new AfterInstruction(1.5f, block({new SuperInstruction(new EmptyVoidInstruction)})),
        new AfterInstruction(0.0f, nullptr),
        new OwnerInstruction(new EmptyVoidInstruction),
        new OwnerUpdateInstruction(m.A1),
        block({}),
    });
}

} // namespace

E_REGISTER_CLASS(LogCond, 0x7e5700c0, BoolInstruction, &eObject::handler)
E_REGISTER_CLASS(ParamGadget, 0x7e5700c1, RecGadget, &eObject::handler)

TEST(Code, ClassRecords)
{
    // Class ids are what archives name; the bases make nothing.
    struct Row {
        const char* name;
        unsigned uid;
        const char* parent;
        // Whether the factory gives an object; for the classes marked false newObject() has to
        // answer null.
        bool made;
    };
    const Row rows[] = {
        {"VoidInstruction", 0x22001, "eRefCounter", false},
        {"BoolInstruction", 0x22002, "eRefCounter", false},
        {"IfInstruction", 0x22004, "VoidInstruction", true},
        {"AndInstruction", 0x22005, "BoolInstruction", true},
        {"NotInstruction", 0x22006, "BoolInstruction", true},
        {"IfElseInstruction", 0x22007, "IfInstruction", true},
        {"BaseStatusInstruction", 0x22208, "BoolInstruction", false},
        {"StatusInstruction", 0x22008, "BaseStatusInstruction", true},
        {"StaticStatusInstruction", 0x22308, "BaseStatusInstruction", true},
        {"BaseMsgInstruction", 0x2220b, "VoidInstruction", false},
        {"MsgInstruction", 0x2200b, "BaseMsgInstruction", true},
        {"StaticMsgInstruction", 0x2230b, "BaseMsgInstruction", true},
        {"BlockInstruction", 0x2200a, "VoidInstruction", true},
        {"ShiftInstruction", 0x22003, "VoidInstruction", true},
        {"SuperInstruction", 0x2200c, "VoidInstruction", true},
        {"OwnerInstruction", 0x22018, "VoidInstruction", true},
        {"OwnerUpdateInstruction", 0x22019, "VoidInstruction", true},
        {"SendInstruction", 0x20011, "VoidInstruction", false},
        {"SendInstanceInstruction", 0x20012, "SendInstruction", true},
        {"McastInstanceInstruction", 0x20013, "SendInstruction", true},
        {"McastClassInstruction", 0x20014, "SendInstruction", true},
        {"BcastInstruction", 0x20015, "SendInstruction", true},
        {"EmptyBoolInstruction", 0x22016, "BoolInstruction", true},
        {"EmptyVoidInstruction", 0x22017, "VoidInstruction", true},
        {"AfterInstruction", 0x20019, "VoidInstruction", true},
        {"NodeRefSendInstruction", 0x20018, "VoidInstruction", true},
        {"GadgetRef", 0x1321f152, "eRefCounter", true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // The lookup goes by id and the name is checked afterwards, so an id that was moved to
        // another class fails here under the name of the row.
        const eTypeInfo* info = eTypeInfo::getTypeInfoByUID(r.uid);
        EXPECT_STREQ(info->getName(), r.name);
        EXPECT_STREQ(info->parent->getName(), r.parent);
        // Only the node send answers an option of its own.
        EXPECT_EQ(info->handler, r.uid == 0x20018 ? &NodeRefSendInstruction::handler : &eObject::handler);
        // The eRef releases the new object at the end of the round. Where the factory answers
        // null, the cast keeps it null and the check below compares that with the row.
        eRef<eRefCounter> made(static_cast<eRefCounter*>(info->newObject()));
        EXPECT_EQ(made != nullptr, r.made);
        if (made) {
            // Compares addresses: the object has to report the same type record that created it,
            // not just one of the same name.
            EXPECT_EQ(made->getType(), info);
        }
    }
}

TEST(Code, ControlFlowExecution)
{
    // Serves as both target and owner of the shifts. No state machine runs here, so x is never
    // entered; it only makes the ShiftInfo non-empty.
    eRef<State> x(addState(nullptr, "X"));
    // The statement whose shift the tree must hand back, if any.
    LogCode* shifter = nullptr;
    // Builds a shifting statement and remembers it. A case may use it at most once, since a second
    // call would overwrite the pointer that the result is compared with.
    auto shifting = [&](const char* label) { return shifter = new LogCode(label, x, x); };
    struct Case {
        const char* what;
        // A function and not a finished tree: building has to happen inside the loop, after
        // shifter is reset, or the pointer would belong to the case built last.
        std::function<VoidInstruction*()> build;
        Log log;
        bool shifts;
    };
    // The logs show what was skipped as well as what ran. With l answering false, "and" gives just
    // cond:l: r was not asked and statement a did not run. With l true and r false the log is
    // cond:l, cond:r, code:e, so the else branch follows.
    const Case cases[] = {
        {"an empty block runs nothing", [&] { return block({}); }, {}, false},
        {"a block stops at its first shift", [&] { return block({code("a"), shifting("b"), code("c")}); },
         {"code:a", "code:b"}, true},
        {"an if passes on the shift of its statement",
         [&] { return new IfInstruction(cond("t"), block({code("a"), shifting("b"), code("c")})); },
         {"cond:t", "code:a", "code:b"}, true},
        {"an if whose condition is false runs nothing", [&] { return new IfInstruction(cond("f", false), code("a")); },
         {"cond:f"}, false},
        {"if/else, true", [&] { return new IfElseInstruction(cond("t"), shifting("a"), code("e")); },
         {"cond:t", "code:a"}, true},
        {"if/else, false", [&] { return new IfElseInstruction(cond("f", false), code("a"), shifting("e")); },
         {"cond:f", "code:e"}, true},
        {"an empty condition is true", [&] { return new IfInstruction(new EmptyBoolInstruction, code("a")); },
         {"code:a"}, false},
        {"an empty statement does nothing", [&] { return new EmptyVoidInstruction; }, {}, false},
        {"and never asks its right side after a false left",
         [&] { return new IfInstruction(new AndInstruction(cond("l", false), cond("r")), code("a")); }, {"cond:l"},
         false},
        {"and answers its right side after a true left",
         [&] { return new IfElseInstruction(new AndInstruction(cond("l"), cond("r", false)), code("a"), code("e")); },
         {"cond:l", "cond:r", "code:e"}, false},
        {"not", [&] { return new IfInstruction(new NotInstruction(cond("n", false)), code("a")); },
         {"cond:n", "code:a"}, false},
        {"super passes a shift on",
         [&] { return block({new SuperInstruction(block({code("a"), shifting("b")})), code("c")}); },
         {"code:a", "code:b"}, true},
        {"owner passes a shift on", [&] { return new OwnerInstruction(shifting("b")); }, {"code:b"}, true},
    };
    TestActor t;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without the reset, a case that has no shift would still see the statement of an earlier
        // tree, which has been released by then.
        shifter = nullptr;
        eRef<VoidInstruction> tree(c.build());
        // Cleared after the tree is built, so the log holds nothing but the run.
        eventLog.clear();
        ShiftInfo* result = tree->execute(&t.ctx);
        EXPECT_EQ(eventLog, c.log);
        // Compares addresses: the tree has to hand back the ShiftInfo inside the shifting
        // statement, not a copy. The pointer is looked at only if the case expects a shift, since
        // shifter is null otherwise.
        EXPECT_EQ(result, c.shifts ? &shifter->shiftInfo : nullptr);
    }
}

TEST(Code, Texts)
{
    Machine m;
    auto* withParams = new ShiftInstruction(m.A2, m.A);
    withParams->shiftInfo.params.add(ShiftParam(m.index(m.p1), new eFloat(1)));
    // A null value leaves the class part empty, which gives "[p2 / ]".
    withParams->shiftInfo.params.add(ShiftParam(m.index(m.p2), nullptr));
    // Index 99 lies past the end of the actor's gadget list. The text then leaves the name empty,
    // giving "[ / eFloatPair]", instead of reading beyond the list.
    withParams->shiftInfo.params.add(ShiftParam(99, new eFloatPair(1, 2)));
    // The time of an after statement is printed with two decimals, padded to six characters: 1.5
    // becomes "  1.50". The padding is a minimum, so -1234.567 becomes "-1234.57" at full length
    // and follows "after" without a space.
    const std::pair<eRef<VoidInstruction>, const char*> statements[] = {
        {new IfInstruction(cond("c"), code("t")), "if ( c(c) ) log(t)"},
        {new IfElseInstruction(cond("c"), code("t"), code("e")), "if ( c(c) )  log(t); else log(e)"},
        {block({code("a"), code("b"), code("c")}), "log(a)\nlog(b)\nlog(c)"},
        {block({}), ""},
        {new EmptyVoidInstruction, "<empty>"},
        {withParams, "shift A2 [p1 / eFloat] [p2 / ] [ / eFloatPair]"},
        {new ShiftInstruction(nullptr, nullptr), "shift < EMPTY_STATE >"},
        {new SuperInstruction(code("s")), "super\n {log(s) }\n"},
        {new OwnerInstruction(code("s")), "owner\n {log(s) }\n"},
        {new OwnerUpdateInstruction(m.A1), "owner\n"},
        {new AfterInstruction(1.5f, code("s")), "after  1.50 log(s)"},
        {new AfterInstruction(-1234.567f, nullptr), "after-1234.57 <null>"},
    };
    // The actor is needed for the shift with parameters: the instruction stores gadget indices,
    // and the names p1 and p2 come from the actor's list.
    for (const auto& [statement, expected] : statements)
        EXPECT_EQ(text(statement, m.t.actor), expected);
    const std::pair<eRef<BoolInstruction>, const char*> conditions[] = {
        {new AndInstruction(cond("l"), cond("r")), "c(l) & c(r)"},
        {new NotInstruction(cond("x")), "!c(x)"},
        {new EmptyBoolInstruction, "<empty>"},
    };
    for (const auto& [condition, expected] : conditions)
        EXPECT_EQ(text(condition), expected);

    // A statement's dump is one line after the indent; a block has none of
    // its own and indents its statements by 4.
    EXPECT_EQ(dumped(new IfInstruction(cond("c"), code("t")), nullptr, 3), "   if ( c(c) ) log(t)\n");
    EXPECT_EQ(dumped(block({}), nullptr, 3), "");
    // The tree is built anew for each dump because dumped() releases the one it is given. Both are
    // built from the same Machine, so their texts agree.
    EXPECT_EQ(dumped(sampleTree(m), m.t.actor, 2), goldenText("code_dump.txt", dumped(sampleTree(m), m.t.actor, 2)));
}

namespace {

// Records the visits by name and answers as set for a name (0 otherwise).
struct Visitor : CodeAction {
    // Looked up with at(), which throws for an instruction without an entry. A node added to the
    // tree therefore needs a name if the traversal can reach it.
    std::map<const BaseInstruction*, std::string> names;
    std::map<std::string, int> answers;
    std::vector<std::string> visits;

    // The visit is recorded before the answer is looked up, so a node that stops the traversal
    // still appears as the last one in the list.
    int visit(const BaseInstruction* i)
    {
        visits.push_back(names.at(i));
        const auto it = answers.find(names.at(i));
        return it == answers.end() ? 0 : it->second;
    }
    int voidAction(VoidInstruction* i) override { return visit(i); }
    int boolAction(BoolInstruction* i) override { return visit(i); }
};

} // namespace

TEST(Code, TraversalAnswers)
{
    // B [ s0, IE( N( A(l, r) ), s1, s4 ), F: after( s2 ), s3, Su: super( s5 ) ]
    Visitor v;
    // Returns its argument with its own static type, so a call can wrap any node in place, whether
    // the constructor around it wants a statement or a condition.
    auto named = [&v](auto* i, const char* name) {
        v.names[i] = name;
        return i;
    };
    eRef<VoidInstruction> tree(named(
        block({named(code("s0"), "s0"),
               named(new IfElseInstruction(
                         named(new NotInstruction(named(
                                   new AndInstruction(named(cond("l"), "l"), named(cond("r"), "r")), "A")),
                               "N"),
                         named(code("s1"), "s1"), named(code("s4"), "s4")),
                     "IE"),
               named(new AfterInstruction(1.0f, named(code("s2"), "s2")), "F"), named(code("s3"), "s3"),
               named(new SuperInstruction(named(code("s5"), "s5")), "Su")}),
        "B"));
    struct Case {
        std::map<std::string, int> answers;
        const char* visits;
        int result;
    };
    // Answer 0 goes on. Answer 1 skips the children of a node that has some, so IE=1 leaves out N,
    // s1 and s4 but goes on with F. From a leaf it ends the list it stands in: s0=1 ends the
    // block, r=1 skips l, yet the whole still returns 0. Answer 2 stops everything and is the
    // result. The right side of "and" is visited before the left, and super is visited without its
    // statement s5.
    const Case cases[] = {
        {{}, "B s0 IE N A r l s1 s4 F s2 s3 Su", 0},
        {{{"B", 1}}, "B", 0},
        {{{"s0", 1}}, "B s0", 0},
        {{{"IE", 1}}, "B s0 IE F s2 s3 Su", 0},
        {{{"r", 1}}, "B s0 IE N A r s1 s4 F s2 s3 Su", 0},
        {{{"F", 1}}, "B s0 IE N A r l s1 s4 F s3 Su", 0},
        {{{"s0", 2}}, "B s0", 2},
        {{{"IE", 2}}, "B s0 IE", 2},
        {{{"l", 2}}, "B s0 IE N A r l", 2},
        {{{"s2", 2}}, "B s0 IE N A r l s1 s4 F s2", 2},
    };
    for (const Case& c : cases) {
        std::string answers;
        for (const auto& [name, answer] : c.answers)
            answers += name + "=" + std::to_string(answer);
        SCOPED_TRACE(answers);
        v.answers = c.answers;
        // The tree and the visitor serve all the cases. The names stay, but the visits have to
        // start empty for each.
        v.visits.clear();
        EXPECT_EQ(tree->traverse(v), c.result);
        std::string visits;
        for (const std::string& name : v.visits)
            visits += (visits.empty() ? "" : " ") + name;
        EXPECT_EQ(visits, c.visits);
    }
}

TEST(Code, CopiesShareTheEmptyInstructionsAndFollowTheClonedStates)
{
    Machine m;
    // One object stands in many places of the tree, so the test can tell by address whether a copy
    // shares it.
    eRef<EmptyVoidInstruction> emptyVoid(new EmptyVoidInstruction);
    eRef<EmptyBoolInstruction> emptyBool(new EmptyBoolInstruction);
    // The plain pointer stays usable below because the enter code of A1 holds the shift until the
    // Machine goes.
    auto* shift = new ShiftInstruction(m.A2, m.A);
    shift->shiftInfo.params.add(ShiftParam(m.index(m.p1), new eFloat(2.5f)));
    // Eight statements and two conditions besides the empty ones, and two
    // update codes.
    m.A1->setEnterCode(block({
        new IfInstruction(emptyBool, shift),
        new IfElseInstruction(new NotInstruction(new AndInstruction(emptyBool, emptyBool)), emptyVoid, emptyVoid),
        new AfterInstruction(1.5f, block({emptyVoid})),
        new SuperInstruction(emptyVoid),
        new OwnerInstruction(emptyVoid),
        emptyVoid,
    }));
    m.A1->setUpdateCode(new OwnerUpdateInstruction(m.A1));
    m.A->setUpdateCode(new ShiftInstruction(m.B, m.root));

    // Counted after the original tree is complete, so the differences below come from the copy
    // alone.
    const int statements = VoidInstruction::_InstanceCount;
    const int conditions = BoolInstruction::_InstanceCount;
    eCloner cloner(eCloner::CopyAll);
    eRef<State> copy(cloner.clone(m.root));
    // The eight in the enter code are the outer block, if, shift, if/else, after, its inner block,
    // super and owner. The other two are the update codes of A1 and A. A copied empty statement
    // would raise the number.
    EXPECT_EQ(VoidInstruction::_InstanceCount - statements, 8 + 2);
    // The two are "not" and "and". The empty condition is used three times in the tree and adds
    // nothing.
    EXPECT_EQ(BoolInstruction::_InstanceCount - conditions, 2);

    State* copyA = copy->getChild("A");
    State* copyA1 = copyA->getChild("A1");
    auto* original = static_cast<BlockInstruction*>(m.A1->getEnterCode());
    auto* copied = dynamic_cast<BlockInstruction*>(copyA1->getEnterCode());
    ASSERT_NE(copied, nullptr);
    ASSERT_NE(copied, original);
    EXPECT_EQ(text(copied), text(original));
    // Equal text would not prove sharing, so the sixth statement is compared by address.
    EXPECT_EQ(copied->statements[5], emptyVoid);
    auto* copiedIf = dynamic_cast<IfInstruction*>(copied->statements[0].operator VoidInstruction*());
    ASSERT_NE(copiedIf, nullptr);
    EXPECT_EQ(copiedIf->getCondition(), emptyBool);
    auto* copiedIfElse = dynamic_cast<IfElseInstruction*>(copied->statements[1].operator VoidInstruction*());
    ASSERT_NE(copiedIfElse, nullptr);
    EXPECT_EQ(copiedIfElse->getStatement(), emptyVoid);
    EXPECT_EQ(copiedIfElse->getElse(), emptyVoid);

    // The copied shift names the copied states and hands over a copy of its
    // value.
    ExecContext ctx(m.t.actor);
    // The copied condition is the empty one, which is true, so the run reaches the copied shift
    // and returns its ShiftInfo.
    ShiftInfo* shifted = copiedIf->execute(&ctx);
    ASSERT_NE(shifted, nullptr);
    EXPECT_NE(shifted, &shift->shiftInfo);
    // Taken from the copied A. A pointer left at the original A2 would give the same text, so only
    // the address shows the difference.
    EXPECT_EQ(shifted->target, copyA->getChild("A2"));
    EXPECT_EQ(shifted->owner, copyA);
    ASSERT_EQ(shifted->params.count, 1);
    // The gadget index is copied as a number and not translated, so it still fits the same actor.
    EXPECT_EQ(shifted->params[0].gadgetIndex, m.index(m.p1));
    auto* value = dynamic_cast<eFloat*>(shifted->params[0].value.operator eRefCounter*());
    ASSERT_NE(value, nullptr);
    EXPECT_NE(value, shift->shiftInfo.params[0].value);
    EXPECT_EQ(value->value, 2.5f);

    // The copied owner call is bound to the copied A1: it runs the copied A's
    // update code, a shift naming the copied states.
    ShiftInfo* viaOwner = copyA1->getUpdateCode()->execute(&ctx);
    ASSERT_NE(viaOwner, nullptr);
    // Both calls have to return the ShiftInfo inside the copied A's update code. An owner call
    // still bound to the original A1 would return the one in the original A.
    EXPECT_EQ(viaOwner, copyA->getUpdateCode()->execute(&ctx));
    EXPECT_EQ(viaOwner->target, copy->getChild("B"));
    EXPECT_EQ(viaOwner->owner, copy);

    // Dropping the last reference has to free the whole copy, although its shifts name states that
    // in turn hold the shifts. The plain pointers into the copy must not be used after this.
    copy = nullptr;
    EXPECT_EQ(VoidInstruction::_InstanceCount, statements);
    EXPECT_EQ(BoolInstruction::_InstanceCount, conditions);

    // The bases have no copy.
    eRef<VoidInstruction> base(new VoidInstruction);
    // The exit happens in the child process of the death test, so the test itself goes on.
    EXPECT_EXIT(cloner.clone(base), ExitedWithCode(1), "no clone in VoidInstruction.");
}

TEST(Code, RecordsRoundTrip)
{
    // Code is saved with the states it names, which hold it.
    Machine m;
    m.root->setEnterCode(sampleTree(m));
    // The text before and after loading is made with the same actor. The loaded shift keeps gadget
    // indices, and these have to lead to the same names for the dumps to agree.
    const std::string before = dumped(m.root->getEnterCode(), m.t.actor, 0);
    eRef<State> loaded = loadAs<State>(saveBytes(m.root));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(dumped(loaded->getEnterCode(), m.t.actor, 0), before);

    // Parameters are part of the record from version 112 on; an older
    // record leaves the list as the factory made it.
    auto* shift = new ShiftInstruction(m.A2, m.A);
    shift->shiftInfo.params.add(ShiftParam(m.index(m.p2), new eFloatPair(0.5f, 2)));
    m.A1->setEnterCode(shift);
    // The two versions on either side of the change: the same tree saved as 111 loses the
    // parameter, saved as 112 it keeps it.
    for (int version : {111, 112}) {
        SCOPED_TRACE(version);
        eRef<State> root = loadAs<State>(saveBytes(m.root, version));
        ASSERT_NE(root, nullptr);
        State* a = root->getChild("A");
        auto* back = dynamic_cast<ShiftInstruction*>(a->getChild("A1")->getEnterCode());
        ASSERT_NE(back, nullptr);
        // Compared with the child of the loaded A: a state reference has to lead to the object
        // read from the same record, not to a second copy of it.
        EXPECT_EQ(back->shiftInfo.target, a->getChild("A2"));
        EXPECT_EQ(back->shiftInfo.owner, a);
        EXPECT_EQ(text(back, m.t.actor), version < 112 ? "shift A2" : "shift A2 [p2 / eFloatPair]");
    }

    // A loaded block replaces its whole list.
    eRef<BlockInstruction> into(block({code("old")}));
    // The record is written by hand because only the body of the block is wanted, without the
    // class id in front: a count of 1 and then one object.
    ArchiveWriter w;
    w.i32(1);
    w.newObject(EmptyVoidInstruction_ClassID);
    const fixture::Bytes record = w.bytes();
    eArchive ar;
    ASSERT_TRUE(ar.load(blockOf(record).name()));
    ar.loadBegin(84, 137, false);
    into->serialize(ar);
    ar.loadClose();
    // Had loading appended to the list, the text would start with "log(old)" on a line of its own.
    EXPECT_EQ(text(into), "<empty>");
}

TEST(Code, DamagedRecordsAreRefused)
{
    const unsigned emptyVoid = EmptyVoidInstruction_ClassID, emptyBool = EmptyBoolInstruction_ClassID;
    struct Case {
        // Only part of the fatal message is needed; the count messages are cut short on purpose
        // and matched as substrings.
        const char* message;
        std::function<void(ArchiveWriter&)> write;
    };
    // Each record is a class id followed by the fields in the order they are read, correct up to
    // the one the message names. What would come after that field can be left out, since loading
    // ends there.
    const Case cases[] = {
        {"bad archive: IfInstruction with no condition.",
         [&](ArchiveWriter& w) {
             w.newObject(IfInstruction_ClassID);
             w.null();
             w.newObject(emptyVoid);
         }},
        {"bad archive: the condition of IfInstruction is of class EmptyVoidInstruction, not BoolInstruction.",
         [&](ArchiveWriter& w) {
             w.newObject(IfInstruction_ClassID);
             w.newObject(emptyVoid);
             w.newObject(emptyVoid);
         }},
        {"bad archive: IfElseInstruction with no else statement.",
         [&](ArchiveWriter& w) {
             w.newObject(IfElseInstruction_ClassID);
             w.newObject(emptyBool);
             w.newObject(emptyVoid);
             w.null();
         }},
        {"bad archive: BlockInstruction with no statement.",
         [&](ArchiveWriter& w) {
             w.newObject(BlockInstruction_ClassID);
             // The first of the two statements is good, so the null one is found only if the
             // entries after the first are checked too.
             w.i32(2);
             w.newObject(emptyVoid);
             w.null();
         }},
        {"archive count 1000 exceeds",
         [&](ArchiveWriter& w) {
             w.newObject(BlockInstruction_ClassID);
             // No statements follow. The count itself has to be refused, before a list of that
             // size is filled.
             w.i32(1000);
         }},
        {"bad archive: the right condition of AndInstruction is of class BlockInstruction, not BoolInstruction.",
         [&](ArchiveWriter& w) {
             w.newObject(AndInstruction_ClassID);
             w.newObject(emptyBool);
             w.newObject(BlockInstruction_ClassID);
             // A count of 0 makes the block a complete record, so the class is the only thing
             // wrong with it.
             w.i32(0);
         }},
        {"bad archive: NotInstruction with no operand.",
         [&](ArchiveWriter& w) {
             w.newObject(NotInstruction_ClassID);
             w.null();
         }},
        {"bad archive: SuperInstruction with no statement.",
         [&](ArchiveWriter& w) {
             w.newObject(SuperInstruction_ClassID);
             w.null();
         }},
        {"bad archive: the statement of OwnerInstruction is of class EmptyBoolInstruction, not VoidInstruction.",
         [&](ArchiveWriter& w) {
             w.newObject(OwnerInstruction_ClassID);
             w.newObject(emptyBool);
         }},
        {"bad archive: OwnerUpdateInstruction with no state.",
         [&](ArchiveWriter& w) {
             w.newObject(OwnerUpdateInstruction_ClassID);
             w.null();
         }},
        {"bad archive: the state of OwnerUpdateInstruction is of class EmptyVoidInstruction, not State.",
         [&](ArchiveWriter& w) {
             w.newObject(OwnerUpdateInstruction_ClassID);
             w.newObject(emptyVoid);
         }},
        {"bad archive: the target of ShiftInstruction is of class EmptyVoidInstruction, not State.",
         [&](ArchiveWriter& w) {
             w.newObject(ShiftInstruction_ClassID);
             w.newObject(emptyVoid);
             w.null();
             w.i32(0);
         }},
        {"bad archive: the parameter value of ShiftInstruction is of class eEventSys, not eRefCounter.",
         [&](ArchiveWriter& w) {
             w.newObject(ShiftInstruction_ClassID);
             w.null();
             w.null();
             // Null target and owner are accepted, so reading goes on to the one parameter: gadget
             // index 0, then a value of the wrong class.
             w.i32(1);
             w.i32(0);
             w.newObject(eEventSys_ClassID);
         }},
        {"archive count 4294967295 exceeds",
         [&](ArchiveWriter& w) {
             w.newObject(ShiftInstruction_ClassID);
             w.null();
             w.null();
             // The bits of -1 are read as an unsigned count, which gives 4294967295. The negative
             // number must not pass as a small or empty list.
             w.i32(-1);
         }},
        {"bad archive: the statement of AfterInstruction is of class EmptyBoolInstruction, not VoidInstruction.",
         [&](ArchiveWriter& w) {
             w.newObject(AfterInstruction_ClassID);
             w.f32(1.0f);
             w.newObject(emptyBool);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        ArchiveWriter w;
        c.write(w);
        EXPECT_EXIT(loadBytes(w.bytes()), ExitedWithCode(1), testing::HasSubstr(c.message));
    }
    // An after statement may have no statement at all.
    ArchiveWriter w;
    w.newObject(AfterInstruction_ClassID);
    w.f32(2.0f);
    w.null();
    EXPECT_EQ(text(loadAs<AfterInstruction>(w.bytes())), "after  2.00 <null>");
}

TEST(Shift, CarriedOutByTheStateThatRanIt)
{
    {
        SCOPED_TRACE("parameters heard in order before the first leave code, the rest of the block never run");
        Machine m;
        m.A1->setLeaveCode(code("leave A1"));
        auto* shift = new ShiftInstruction(m.A2, m.A);
        // Held here so that the address can still be compared with what p1 got after the shift is
        // over.
        eRef<eFloat> speed(new eFloat(3));
        shift->shiftInfo.params.add(ShiftParam(m.index(m.p1), speed));
        shift->shiftInfo.params.add(ShiftParam(m.index(m.p2), new eFloatTriple(1, 2, 3)));
        eRef<VoidInstruction> tree(block({code("before"), shift, code("after")}));
        // The return value says whether the state changed. The shift ends the block, so
        // "code:after" is missing from the log below.
        EXPECT_TRUE(m.A1->executeCode(tree, &m.t.ctx));
        // The parameters come before any leave code, in the order they were added. A and Root stay
        // active, but their gadgets still hear the leave of A1 and the enter of A2.
        EXPECT_EQ(eventLog, (Log{"code:before", "p1.shift(A1>A2, eFloat)", "p2.shift(A1>A2, eFloatTriple)",
                                 "code:leave A1", "gA1.leave(A1)", "gA.leave(A1)", "gRoot.leave(A1)", "gA2.enter(A2)",
                                 "gA.enter(A2)", "gRoot.enter(A2)"}));
        EXPECT_EQ(m.p1->got, speed);
        EXPECT_EQ(m.t.path(), "Root A A2");
    }
    {
        SCOPED_TRACE("a shift to a state already active below is ignored, its parameters unheard");
        Machine m;
        auto* shift = new ShiftInstruction(m.A1, m.A);
        shift->shiftInfo.params.add(ShiftParam(m.index(m.p1), nullptr));
        eRef<VoidInstruction> tree(shift);
        // Run by A and not by A1: the target A1 is already active below it, so there is no change
        // and the answer is false.
        EXPECT_FALSE(m.A->executeCode(tree, &m.t.ctx));
        EXPECT_EQ(eventLog, Log{});
        EXPECT_EQ(m.t.path(), "Root A A1");
    }
}

TEST(Shift, OwnerRunsTheNearestEnclosingUpdateCode)
{
    // Root { default A { default A1 { default A11 } } }: A11's update code is
    // an owner call.
    TestActor t;
    eRef<State> root(addState(nullptr, "Root"));
    State* A = addState(root, "A", true);
    State* A1 = addState(A, "A1", true);
    State* A11 = addState(A1, "A11", true);
    State* B = addState(root, "B");
    // The instruction is bound to A11 and starts looking above it; beginning with A11 itself would
    // find this very call again.
    A11->setUpdateCode(new OwnerUpdateInstruction(A11));
    root->enter(nullptr, &t.ctx);
    auto update = [&] {
        eventLog.clear();
        return root->update(nullptr, &t.ctx);
    };

    EXPECT_TRUE(update());
    EXPECT_EQ(eventLog, Log{});
    // With no update code in A1, A or Root, the owner call finds nothing to run and returns no
    // shift.
    EXPECT_EQ(A11->getUpdateCode()->execute(&t.ctx), nullptr);

    root->setUpdateCode(code("update Root"));
    EXPECT_TRUE(update());
    // One entry, not two: the root's code runs through the owner call of A11 and is not run once
    // more for the root itself.
    EXPECT_EQ(eventLog, Log{"code:update Root"});

    A->setUpdateCode(code("update A"));
    EXPECT_TRUE(update());
    // A is nearer to A11 than Root, so its code hides the root's, which is still set.
    EXPECT_EQ(eventLog, Log{"code:update A"});

    // A shift in the owner's code is carried out by the state that ran the
    // owner call.
    A->setUpdateCode(new LogCode("update A", B, root));
    EXPECT_TRUE(update());
    EXPECT_EQ(eventLog, Log{"code:update A"});
    // The shift leaves A, A1 and A11 although the code that asked for it belongs to A.
    EXPECT_EQ(t.path(), "Root B");
}

namespace {

// An actor "hero" in a test scene, its script (one gadget at the root)
// begun and entered.
struct Stage {
    eRef<TestScene> scene{new TestScene};
    eRef<Namespace> ns{new Namespace};
    eRef<Actor> actor{new Actor("hero")};

    // The order matters: the namespace is set before begin(), which the script needs, and the
    // actor is in the scene before any code runs, since an after statement waits on the scene's
    // event system.
    Stage()
    {
        ns->setName("Root");
        ns->setDepth(0);
        ns->setNumGadgets(1);
        ns->addGadget(GadgetDesc(&RecGadget::_TypeInfo, 0, "g0"));
        actor->setNamespace(ns);
        scene->attachChild(actor, -1);
        actor->begin();
        actor->restart(actor->getAnimate());
        eventLog.clear();
    }
    void execute(VoidInstruction* code)
    {
        ExecContext ctx(actor);
        // An after statement hands back no shift of its own, whether its code runs at once or
        // later.
        EXPECT_EQ(code->execute(&ctx), nullptr);
    }
};

} // namespace

TEST(After, RunsOnceTheEventClockHasPassedItsTime)
{
    Stage s;
    // Times of 0 and below do not wait: the code runs within execute() and nothing is left
    // pending.
    eRef<VoidInstruction> now(new AfterInstruction(0.0f, code("now")));
    eRef<VoidInstruction> before(new AfterInstruction(-1.0f, code("before")));
    s.execute(now);
    s.execute(before);
    EXPECT_EQ(eventLog, (Log{"code:now", "code:before"}));
    EXPECT_EQ(s.scene->events.pending(), 0);

    eventLog.clear();
    eRef<VoidInstruction> later(new AfterInstruction(2.0f, code("later")));
    // Each execution makes a pending run of its own, so the same statement run twice is logged
    // twice.
    s.execute(later);
    s.execute(later);
    EXPECT_EQ(s.scene->events.pending(), 2);
    s.scene->events.update(1.0f);
    s.scene->events.update(1.0f);
    // The clock stands at exactly 2.0 here, and that is not enough: the run comes only when the
    // time is passed, at 2.5 below.
    EXPECT_EQ(eventLog, Log{});
    s.scene->events.update(0.5f);
    EXPECT_EQ(eventLog, (Log{"code:later", "code:later"}));

    // A restart of the event system drops the pending runs.
    eventLog.clear();
    s.execute(later);
    s.scene->events.restart();
    // 5.0 is well past the 2.0 of the statement, so a run that survived the restart would show in
    // the log.
    s.scene->events.update(5.0f);
    EXPECT_EQ(eventLog, Log{});

    // Without a scene there is nothing to wait on.
    Stage alone;
    // The actor outlives the scene because the Stage holds it separately. The statement then
    // prints a warning instead of waiting.
    alone.scene = nullptr;
    testing::internal::CaptureStdout();
    alone.execute(later);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "WARNING: hero: no scene to delay 'after' in.\n");
}

TEST(After, PendingRunsHoldTheirCodeAndActor)
{
    struct Case {
        const char* what;
        // May be null, which means that nothing happens between the execution and the update.
        std::function<void(Stage&)> meanwhile;
        Log log;
    };
    const Case cases[] = {
        {"the tree is released: the run still comes", nullptr, {"code:late"}},
        {"the actor's script ended: the run is dropped", [](Stage& s) { s.actor->end(); }, {}},
        {"the actor left the scene: the run is dropped", [](Stage& s) { s.scene->detachChild(s.actor); }, {}},
        {"the actor left the scene and was let go: dropped, then freed",
         [](Stage& s) {
             s.scene->detachChild(s.actor);
             s.actor = nullptr;
             s.ns = nullptr;
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Counted before the Stage exists, so the checks at the end cover its actor and script as
        // well as the delayed code.
        const int statements = VoidInstruction::_InstanceCount;
        const int actors = Actor::_InstanceCount;
        {
            Stage s;
            // The temporary eRef goes at the end of this line. From then on the pending run alone
            // keeps the tree alive, in all the cases.
            s.execute(eRef<VoidInstruction>(new AfterInstruction(1.0f, code("late"))));
            if (c.meanwhile)
                c.meanwhile(s);
            // Ending the script or leaving the scene may log entries of its own; only what the
            // update causes is compared.
            eventLog.clear();
            s.scene->events.update(2.0f);
            EXPECT_EQ(eventLog, c.log);
            // A dropped run has to leave the queue too, not just stay silent.
            EXPECT_EQ(s.scene->events.pending(), 0);
        }
        // Checked after the Stage is gone. A reference kept by a run that was carried out or
        // dropped would leave a count too high.
        EXPECT_EQ(VoidInstruction::_InstanceCount, statements);
        EXPECT_EQ(Actor::_InstanceCount, actors);
    }
}

TEST(After, AShiftIsFatalWhenTheRunComes)
{
    Stage s;
    eRef<State> x(addState(nullptr, "X"));
    eRef<VoidInstruction> after(new AfterInstruction(1.0f, block({code("a"), new ShiftInstruction(x, x)})));
    s.execute(after);
    // The statement is accepted without complaint when it is executed; the shift inside it is only
    // found when the block runs.
    EXPECT_EQ(eventLog, Log{});
    // The update runs in the child process, so here the run stays pending until the Stage is
    // destroyed.
    EXPECT_EXIT(s.scene->events.update(2.0f), ExitedWithCode(1), "hero: 'shift' with 'after' is not supported.");
}
