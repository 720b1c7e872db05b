// The script compiler's statements and conditions: the instruction trees they
// build, the gadget operation each names (the candidates visible from the
// state and the parameter written), the two passes, owner and super, and the
// exact fatal errors.
#include "scene/Node.h"
#include "scene/Zone.h"
#include "script/NodeRef.h"
#include "script/PPTokenizer.h"
#include "script/Parser.h"
#include "script/StaticPool.h"
#include "script/gadgets.h"
#include "script/parserTest.h"
#include "script/scriptTest.h"
#include "script/textTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using emox_parser::Parser;
using emox_parser::StatusDesc;
using testing::ExitedWithCode;

namespace {

// A gadget class with one operation of each parameter form, answering
// "enum" from its class alone.
class PcOps : public Gadget {
    E_TYPE(PcOps)
public:
    // Forwards to Gadget's handler whether or not the message was "enum", so the base class adds
    // its own answers after these and still sees the other messages.
    static int handler(eObject* self, eMsg* msg)
    {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg); e && msg->name == "enum") {
            // Two entries of one name let both "g.m" and "g.m(2)" compile. A parameter that fits
            // neither is reported as "< no param >/eFloat", in this order.
            e->enumMsg("m", nullptr);
            e->enumMsg("m", &eFloat::_TypeInfo);
            e->enumMsg("need", &eFloat::_TypeInfo);
            e->enumMsg("pair", &eFloatPair::_TypeInfo);
            e->enumMsg("triple", &eFloatTriple::_TypeInfo);
            e->enumMsg("say", &eString2::_TypeInfo);
            // The pair stands before the single number on purpose: "either(3)" has to fail as a
            // pair and then fit the second entry, while "either(1,2)" fits the first.
            e->enumMsg("either", &eFloatPair::_TypeInfo);
            e->enumMsg("either", &eFloat::_TypeInfo);
            // A parameter class the parser has no written form for, so the name is found but
            // "g.odd(x)" still ends in a parse error.
            e->enumMsg("odd", &eMsg::_TypeInfo);
            e->enumMsg("take", &Timer::_TypeInfo);
            e->enumMsg("follow", &eNode::_TypeInfo);
            e->enumMsg("aim", &eZone::_TypeInfo);
            e->enumMsg("play.walk", nullptr);
            // Statuses are listed apart from messages, and the parser keeps the two apart: "g.s"
            // as a statement and "if (g.m)" as a test both fail with "not exported".
            for (const char* s : {"s", "t", "u"})
                e->enumStatus(s, nullptr);
            e->enumStatus("over", &eFloat::_TypeInfo);
        }
        return Gadget::_TypeInfo.handler(self, msg);
    }
};

// Names itself halfway through its answer: what it lists after the name is
// reachable under that name only.
class PcAlias : public Gadget {
    E_TYPE(PcAlias)
public:
    static int handler(eObject* self, eMsg* msg)
    {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg); e && msg->name == "enum") {
            // Listed before enumName, so it answers to the name the script declared: with "gadget
            // PcAlias x" that is "x.before", while the entry after enumName is "alias.after".
            e->enumMsg("before", nullptr);
            e->enumName("alias");
            e->enumMsg("after", nullptr);
        }
        return Gadget::_TypeInfo.handler(self, msg);
    }
};

E_REGISTER_CLASS(PcOps, 0x7e572901, Gadget, &PcOps::handler)
E_REGISTER_CLASS(PcAlias, 0x7e572902, Gadget, &PcAlias::handler)

// With the static gadgets of the script package in the pool.
eRef<Namespace> compile(const std::string& text)
{
    // Runs before each compile made through this helper, so it has to bear being called
    // repeatedly. Without it a statement such as "log.print" would have no static gadget to find.
    scripttest::registerScriptPackage();
    return parsertest::compile(text);
}

// Gadget names for printing statements: index i is "g<i>".
Actor* namingActor()
{
    // Built at the first call, then shared by the later ones and not deleted. Instructions print
    // the name of the gadget at their index, so with these names the printed text shows the index
    // itself: index 3 reads "g3". A script that prints an index above 7 needs a larger loop bound
    // here.
    static scripttest::TestActor* named = [] {
        auto* a = new scripttest::TestActor;
        for (int i = 0; i < 8; ++i)
            a->addGadget(("g" + std::to_string(i)).c_str());
        return a;
    }();
    return named->actor;
}

std::string text(const eString& s)
{
    return std::string(*s, size_t(s.length()));
}

// Collects the nodes as plain pointers in the order of the visit, so the list is good only while
// the instruction tree lives.
class Conditions : public CodeAction {
public:
    std::vector<BoolInstruction*> seen;
    int boolAction(BoolInstruction* b) override
    {
        seen.push_back(b);
        return 0;
    }
};

// A condition rebuilt from its visit (an And visits its right side first):
// And(left, right), Not(x), a status as gadget.name(...), "static " for a
// static gadget's.
std::string condition(const std::vector<BoolInstruction*>& seen, size_t& at)
{
    // Takes one node and, through the shared position, everything below it, so the next call
    // starts at the sibling. For "!g.s & g.t && g.u" the visit is And, u, And, t, Not, s, which is
    // rebuilt as And(And(Not(s), t), u). A visit that ends too early throws from at() instead of
    // reading past the list.
    BoolInstruction* b = seen.at(at++);
    if (dynamic_cast<AndInstruction*>(b)) {
        // The right side has to be read in a statement of its own, before the left. With both
        // calls in one expression the order of evaluation would not be fixed and the sides could
        // swap.
        const std::string right = condition(seen, at);
        return "And(" + condition(seen, at) + ", " + right + ")";
    }
    if (dynamic_cast<NotInstruction*>(b))
        return "Not(" + condition(seen, at) + ")";
    return (dynamic_cast<StaticStatusInstruction*>(b) ? "static " : "") + text(b->toString(namingActor()));
}

std::string condition(BoolInstruction* b)
{
    Conditions visit;
    b->traverse(visit);
    size_t at = 0;
    return condition(visit.seen, at);
}

// A statement's shape: blocks in braces, if/else with their conditions,
// messages as gadget.name(...), "static " for a static gadget's.
std::string shape(VoidInstruction* v)
{
    // A section without code gives a null instruction, which must not be confused with the
    // "<empty>" printed for an empty block.
    if (!v)
        return "null";
    if (auto* block = dynamic_cast<BlockInstruction*>(v)) {
        std::string out = "{";
        for (int i = 0; i < block->statements.length(); ++i)
            out += (i ? "; " : "") + shape(block->statements[i]);
        return out + "}";
    }
    // An if with else passes this cast too, so the else is looked for inside this branch and added
    // to the text already built.
    if (auto* ifInstruction = dynamic_cast<IfInstruction*>(v)) {
        std::string out = "if (" + condition(ifInstruction->getCondition()) + ") " +
                          shape(ifInstruction->getStatement());
        if (auto* ifElse = dynamic_cast<IfElseInstruction*>(v))
            out += " else " + shape(ifElse->getElse());
        return out;
    }
    // What is neither a block nor an if prints itself. That text names the class of an argument
    // but not its value, as in "g3.m( eFloat )", so values are checked through argument() instead.
    return (dynamic_cast<StaticMsgInstruction*>(v) ? "static " : "") + text(v->toString(namingActor()));
}

// The shape of a script's root enter code, with one gadget "g" of the class
// PcOps declared (index 3).
std::string rootEnter(const std::string& code)
{
    // Index 3 because each actor starts with three built-in gadgets, 0 to 2. The namespace is held
    // in a local so that its code outlives the call to shape().
    eRef<Namespace> ns = compile("actor a { gadget PcOps g\n enter " + code + "\n}");
    return shape(ns->getEnterCode());
}

// The argument of a message: its class and values.
std::string argument(eRefCounter* a)
{
    if (!a)
        return "none";
    // The longest text is a triple: 13 characters of prefix, three floats of at most 12 such as
    // "-3.40282e+38", and two spaces, 51 in all, so 96 leaves room.
    char out[96];
    if (auto* f = dynamic_cast<eFloat*>(a))
        std::snprintf(out, sizeof out, "eFloat %g", double(f->value));
    else if (auto* p = dynamic_cast<eFloatPair*>(a))
        std::snprintf(out, sizeof out, "eFloatPair %g %g", double(p->first), double(p->second));
    else if (auto* t = dynamic_cast<eFloatTriple*>(a))
        std::snprintf(out, sizeof out, "eFloatTriple %g %g %g", double(t->x), double(t->y), double(t->z));
    else if (auto* s = dynamic_cast<eString2*>(a))
        return "eString2 " + text(s->text);
    else if (auto* g = dynamic_cast<GadgetRef*>(a))
        return "GadgetRef " + std::to_string(g->gadgetIndex);
    else if (auto* n = dynamic_cast<NodeRef*>(a))
        return "NodeRef " + text(n->getName());
    else
        return a->getType()->getName();
    return out;
}

eRef<Token> identifier(const char* text)
{
    return eRef<Token>(new Token("t", 1, Token::IDENTIFIER, text));
}

// The tests that use the cache need a suite name of their own, because googletest does not allow
// TEST and TEST_F to share one suite. The inherited TearDown empties the cache, so a base script
// does not leak into the next test.
class ParserCodeFactory : public parsertest::ScriptCache {};

} // namespace

TEST(ParserCode, StatementShapes)
{
    struct Case {
        const char* code;
        const char* shape;
    };
    // "&" and "&&" mean the same and group to the left, so three tests a, b, c give And(And(a, b),
    // c). "!" binds to the single test after it.
    const Case cases[] = {
        {"{}", "<empty>"},
        // A block of one statement is that statement.
        {"{ g.m }", "g3.m()"},
        {"{ g.m g.m(2) {} { g.pair(1, 2) } }", "{g3.m(); g3.m( eFloat ); <empty>; g3.pair( eFloatPair )}"},
        {"g.play.walk", "g3.play.walk()"},
        {"after(2.5) { g.m g.need(1) }", "after  2.50 g3.m()\ng3.need( eFloat )"},
        {"log.print(\"hi\")", "static log.print( eString2 )"},
        {"if (g.s) g.m", "if (g3.s()) g3.m()"},
        {"if (g.s) g.m else log.print(1)", "if (g3.s()) g3.m() else static log.print( eFloat )"},
        // The statement after an if without else is the next one.
        {"{ if (g.s) g.m g.need(1) }", "{if (g3.s()) g3.m(); g3.need( eFloat )}"},
        // An else belongs to the nearest if.
        {"if (g.s) if (g.t) g.m else g.need(2)", "if (g3.s()) if (g3.t()) g3.m() else g3.need( eFloat )"},
        {"if (!g.s & g.t && g.u) g.m", "if (And(And(Not(g3.s()), g3.t()), g3.u())) g3.m()"},
        {"if (g.s & !g.t) g.m", "if (And(g3.s(), Not(g3.t()))) g3.m()"},
        {"if (key.a & g.over(2)) {}", "if (And(static key.a(), g3.over( eFloat ))) <empty>"},
        {"{ rnd.chooseNumber(1) g.m }", "{static rnd.chooseNumber( eFloat ); g3.m()}"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rootEnter(c.code), c.shape) << c.code;
    // A declared gadget comes before the static one of the same name.
    eRef<Namespace> ns = compile("actor a { gadget PcOps g\n gadget Rnd\n enter rnd.chooseNumber(1) }");
    // The unnamed "gadget Rnd" follows g and so has index 4. It is found as "rnd" through the name
    // its class gives itself, and the missing "static " proves that the declared gadget was
    // chosen.
    EXPECT_EQ(shape(ns->getEnterCode()), "g4.chooseNumber( eFloat )");
}

TEST(ParserCode, ParametersChooseTheFirstFittingCandidate)
{
    struct Case {
        std::string code;
        const char* argument;
    };
    // "timer" gives GadgetRef 1 because it is a built-in gadget at index 1. The rows of fifty
    // nines stand for about 1e50, far above the float limit of about 3.4e38, and show that the
    // sign survives the clamping.
    const Case cases[] = {
        {"g.m", "none"},
        {"g.m()", "none"},
        {"g.m(0.5)", "eFloat 0.5"},
        {"g.need(-2)", "eFloat -2"},
        {"g.pair(1, 2)", "eFloatPair 1 2"},
        {"g.triple(1, -2, 3.5)", "eFloatTriple 1 -2 3.5"},
        {"g.say(\"hi\")", "eString2 hi"},
        // A first number without "," is no pair: the next candidate tries it.
        {"g.either(3)", "eFloat 3"},
        {"g.either(1,2)", "eFloatPair 1 2"},
        {"g.take(timer)", "GadgetRef 1"},
        {"g.follow(me)", "NodeRef me"},
        // Beyond the float range: the largest float.
        {"g.need(" + std::string(50, '9') + ")", "eFloat 3.40282e+38"},
        {"g.need(-" + std::string(50, '9') + ")", "eFloat -3.40282e+38"},
    };
    for (const Case& c : cases) {
        eRef<Namespace> ns = compile("actor a { gadget PcOps g\n enter " + c.code + "\n}");
        auto* msg = dynamic_cast<MsgInstruction*>(ns->getEnterCode());
        // Stops the test on a failed cast, since the next line reads through the pointer.
        ASSERT_NE(msg, nullptr) << c.code;
        EXPECT_EQ(argument(msg->getArgument()), c.argument) << c.code;
    }
    // A status with its parameter.
    eRef<Namespace> ns = compile("actor a { gadget PcOps g\n enter if (g.over(2)) {} }");
    // A lone test in the parentheses is stored without an And around it, so the condition can be
    // cast to a status directly.
    auto* test = dynamic_cast<StatusInstruction*>(static_cast<IfInstruction*>(ns->getEnterCode())->getCondition());
    ASSERT_NE(test, nullptr);
    EXPECT_EQ(argument(test->getArgument()), "eFloat 2");
}

TEST(ParserCode, CandidatesInnerOuterInheritedThenStaticPool)
{
    scripttest::registerScriptPackage();
    // Each state of the script and of its base declares a random source
    // under another name: the class names itself "rnd" whatever the script
    // called it.
    eRef<State> baseRoot(new State("base", nullptr));
    State* baseInner = scripttest::addState(baseRoot, "s");
    eRef<State> root(new State("derived", nullptr));
    State* inner = scripttest::addState(root, "s");
    root->setInherited(baseRoot);
    inner->setInherited(baseInner);
    // The indices are given by hand and differ across all five gadgets, so the order of the
    // candidates found can be read from the numbers alone.
    baseRoot->addGadget(GadgetDesc(&Rnd::_TypeInfo, 0, "a"));
    baseInner->addGadget(GadgetDesc(&Rnd::_TypeInfo, 1, "b"));
    root->addGadget(GadgetDesc(&Rnd::_TypeInfo, 2, "c"));
    // Named "rnd" by the script but of a class without chooseNumber, so index 3 is absent from the
    // first search and is the one found by the search for "m" below.
    inner->addGadget(GadgetDesc(&PcOps::_TypeInfo, 3, "rnd"));
    inner->addGadget(GadgetDesc(&Rnd::_TypeInfo, 4, "d"));

    Parser parser;
    StatusDesc desc;
    eString name = "chooseNumber";
    parser.findGadgetsByStatusOrMsg(desc, identifier("rnd"), name, inner, emox_parser::MSG_ITEM);
    std::string found;
    for (const StatusDesc::Possibility& p : desc.possibilities)
        found += std::to_string(p.gadgetIndex) + (p.isStatic ? "s" : "") + " ";
    // Read from the left: the inner state (4), the state it inherits (1), the outer state (2), the
    // state that one inherits (0), and last the static pool, which has no index and shows -1.
    EXPECT_EQ(found, "4 1 2 0 -1s ");
    ASSERT_EQ(desc.possibilities.length(), 5);
    // A static candidate carries the gadget object itself. A declared one carries its index and a
    // null pointer, since the object belongs to an actor that does not exist at compile time.
    EXPECT_EQ(desc.possibilities[4].gadget, &theRnd);
    EXPECT_EQ(desc.possibilities[0].gadget, nullptr);
    EXPECT_EQ(text(desc.getPossibilities()), "eFloat/eFloat/eFloat/eFloat/eFloat");

    // The declared name reaches what a class lists before naming itself.
    StatusDesc ops;
    eString m = "m";
    parser.findGadgetsByStatusOrMsg(ops, identifier("rnd"), m, inner, emox_parser::MSG_ITEM);
    EXPECT_EQ(text(ops.getPossibilities()), "< no param >/eFloat");
    EXPECT_EQ(ops.possibilities[1].gadgetIndex, 3);
}

TEST(ParserCode, ClassNamingItselfIsReachableUnderThatNameOnly)
{
    eRef<Namespace> ns = compile("actor a { gadget PcAlias x\n enter { x.before alias.after } }");
    EXPECT_EQ(shape(ns->getEnterCode()), "{g3.before(); g3.after()}");
    // Each name is tried with the entry that belongs to the other, so neither may be found.
    for (const char* code : {"x.after", "alias.before"}) {
        const std::string script = "actor a { gadget PcAlias x\n enter " + std::string(code) + " }";
        const std::string token = std::string(code).substr(0, std::string(code).find('.'));
        // A compile error ends the process with code 1, so the compile runs in a death test's
        // child process and its error output is compared there.
        EXPECT_EXIT(compile(script), ExitedWithCode(1),
                    exactly("ParserError: msg " + std::string(code) + " not exported by any gadget.\n?" + script +
                            "(2): " + token));
    }
}

TEST(ParserCode, FaultsAreFatalWithTheirText)
{
    struct Case {
        const char* code; // the root's enter code; gadget g of PcOps declared first
        const char* message;
        const char* token;
    };
    // The token shows how far the parser had committed itself. "g.pair(1 2)" lacks the comma, so
    // the pair is given up and the report names the first token, "1". In "g.pair(1, a)" the comma
    // has settled it as a pair, so the report names "a". After "!" a gadget name is due, so in
    // "!!g.s" the second "!" is taken as that name and the missing "." is reported at "g".
    const Case cases[] = {
        {"after(0) g.m", "positive float expected", "0"},
        {"after(-1) g.m", "positive float expected", "-1"},
        {"after(\"2\") g.m", "positive float expected", "2"},
        {"after 2 g.m", "( expected; found ", "2"},
        {"\"g\".m", "Must be identifier: ", "g"},
        {"g.\"m\"", "Must be identifier: ", "m"},
        {"g.play.\"walk\"", "Must be identifier: ", "walk"},
        {"g m", ". expected; found ", "m"},
        {"g.nope", "msg g.nope not exported by any gadget.", "g"},
        {"g.s", "msg g.s not exported by any gadget.", "g"},
        {"if (g.m) {}", "status g.m not exported by any gadget.", "g"},
        {"if (& g.s) {}", "unexpected AND op", "&"},
        {"if (g.s g.t) {}", "'&' expected.", "g"},
        {"if (!!g.s) {}", ". expected; found ", "g"},
        {"if (\"\".s) {}", "if ( _prefix ==  )", ""},
        {"if g.s {}", "( expected; found ", "g"},
        {"g.need", "g.need requires eFloat parameter.", "g"},
        {"g.pair", "g.pair requires eFloatPair parameter.", "g"},
        {"g.pair(1 2)", "I don't know how to parse eFloatPair", "1"},
        {"g.pair(1, a)", "must be number: ", "a"},
        {"g.triple(1, 2 3)", ", expected; found ", "3"},
        {"g.triple(1, 2, \"3\")", "must be number: ", "3"},
        {"g.need(\"2\")", "I don't know how to parse eFloat", "2"},
        {"g.say(2)", "I don't know how to parse eString2", "2"},
        {"g.m(\"2\")", "I don't know how to parse < no param >/eFloat", "2"},
        {"g.odd(x)", "I don't know how to parse eMsg", "x"},
        {"g.take(g)", "I don't know how to parse Timer", "g"},
        {"g.take(1)", "I don't know how to parse Timer", "1"},
        {"g.follow(nobody)", "I don't know how to parse eNode", "nobody"},
        {"g.aim(me)", "noderef me must be eZone", "me"},
        {"g.m(2", ") expected; found ", "}"},
        {"owner", "owner in enter block.", "owner"},
        {"super", "no super actor.", "super"},
    };
    for (const Case& c : cases) {
        const std::string script = "actor a { gadget PcOps g\n enter " + std::string(c.code) + " }";
        EXPECT_EXIT(compile(script), ExitedWithCode(1),
                    exactly(std::string("ParserError: ") + c.message + "\n?" + script + "(2): " + c.token))
            << c.code;
    }
    const std::string sections[][3] = {
        {"actor a { state s { leave owner } }", "owner in leave block.", "owner"},
        {"actor a { update owner }", "owner in root update.", "owner"},
    };
    for (const auto& c : sections)
        EXPECT_EXIT(compile(c[0]), ExitedWithCode(1), parsertest::parserError(c[0], c[1], 1, c[2]));
}

TEST(ParserCode, HostileNestingIsRefused)
{
    // 256 levels are the most accepted. They collapse to one "<empty>" because a block of one
    // statement is replaced by that statement, from the innermost outwards.
    const std::string deep = "actor a { enter " + std::string(256, '{') + std::string(256, '}') + " }";
    EXPECT_EQ(shape(compile(deep)->getEnterCode()), "<empty>");
    const std::string deeper = "actor a { enter " + std::string(257, '{') + std::string(257, '}') + " }";
    EXPECT_EXIT(compile(deeper), ExitedWithCode(1),
                parsertest::parserError(deeper, "Statements nest deeper than 256 levels: ", 1, "{"));
    // Each round nests two statements, an if and an after, so the limit is passed well before the
    // 300th round. The pattern gives the message alone and leaves open the token where it happens.
    std::string ifs = "actor a { gadget PcOps g\n enter ";
    for (int i = 0; i < 300; ++i)
        ifs += "if (g.s) after(1) ";
    ifs += "g.m }";
    EXPECT_EXIT(compile(ifs), ExitedWithCode(1), "Statements nest deeper than 256 levels: ");
    // A condition nests one And per test.
    std::string chain = "actor a { gadget PcOps g\n enter if (g.s";
    // One test stands before the loop and 255 are added, which makes exactly 256 and compiles. The
    // 257th, appended below with "!", is refused at its "!" token.
    for (int i = 1; i < 256; ++i)
        chain += " & g.s";
    EXPECT_NE(compile(chain + ") {} }")->getEnterCode(), nullptr);
    EXPECT_EXIT(compile(chain + " & !g.s) {} }"), ExitedWithCode(1),
                exactly("ParserError: Conditions chain more than 256 tests: \n?" + chain + " & !g.s) {} }(2): !"));
}

TEST(ParserCode, MessageToALaterGadgetFailsInThePassThatCollectsThem)
{
    // Pass 2 would see the declaration: the error shows pass 1 looked.
    for (const char* script : {"actor a { enter later.m\n gadget PcOps later }",
                               "actor a { state s { update if (later.s) {} }\n gadget PcOps later }"}) {
        // The word "if" occurs in the second script alone, so it tells which of the two wordings
        // to expect.
        const bool isStatus = std::string(script).find("if") != std::string::npos;
        EXPECT_EXIT(compile(script), ExitedWithCode(1),
                    exactly(std::string("ParserError: ") + (isStatus ? "status later.s" : "msg later.m") +
                            " not exported by any gadget.\n?" + script + "(1): later"));
    }
}

TEST(ParserCode, OwnerRunsTheEnclosingUpdate)
{
    eRef<Namespace> ns = compile("actor a { state s { state t { update { owner } } } }");
    // First child of the root is s, and its first child is t. The state s around it has no update
    // of its own, and "owner" compiles all the same.
    State* t = ns->getChildren()[0]->getChildren()[0];
    EXPECT_NE(dynamic_cast<OwnerUpdateInstruction*>(t->getUpdateCode()), nullptr);
}

TEST(ParserCode, OwnerAndSuperOutsideTheSectionsAreNotImplemented)
{
    // The parser is set up by hand here, because parse() would place the keyword inside a section.
    // With the tokenizer and pass 2 set, one statement is parsed directly, and the report ends in
    // "no token" instead of a position.
    for (const char* keyword : {"owner", "super"}) {
        // As an event handler's code is compiled: outside every section.
        EXPECT_EXIT(
            {
                PPTokenizer tokenizer(("?" + std::string(keyword)).c_str());
                Parser parser;
                parser.tokenizer = &tokenizer;
                parser.pass = 2;
                eRef<State> state(new State("s", nullptr));
                parser.parseVoidInstruction(state);
            },
            ExitedWithCode(1),
            exactly("ParserError: NOT IMPLEMENTED: " + std::string(keyword) + " in when block.\nno token"));
    }
}

TEST(ParserCode, DeprecationIsANoticeOnly)
{
    Parser parser;
    // The notice goes to standard output and the call returns, so capturing is enough and no death
    // test is needed.
    testing::internal::CaptureStdout();
    parser.deprecate("bcast", eRef<Token>(new Token("x.def", 7, Token::IDENTIFIER, "bcast")));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), " *** INFO: bcast is deprecated: x.def(7): bcast\n");
}

TEST_F(ParserCodeFactory, DerivedCodeReplacesTheInheritedAndSuperRunsIt)
{
    // The base has to be in the cache before the derived script is compiled; "extends base" looks
    // it up as "base.def".
    cacheBase("base.def", "actor base { gadget PcOps g\n state s { enter g.m update g.need(1) }\n state t {} }");
    // The gadget g is declared in the base alone, yet the derived code reaches it at the same
    // index 3, which is why both scripts print "g3".
    eRef<Namespace> ns = compile("actor d extends base {\n"
                                 " state s { enter { super g.m(2) } leave super }\n"
                                 " state t { update super }\n"
                                 " gadget PcOps h\n"
                                 "}");
    State* s = ns->getChildren()[0];
    State* base = s->getInherited();
    ASSERT_NE(base, nullptr);
    // The base's code runs through super; the derived state holds its own.
    EXPECT_EQ(shape(s->getEnterCode()), "{super\n {g3.m() }\n; g3.m( eFloat )}");
    // Compiling the derived script must leave the base's own code as it was, since the cached base
    // can serve other scripts too.
    EXPECT_EQ(shape(base->getEnterCode()), "g3.m()");
    // A section the derived state does not write stays inherited; super of a
    // section the base had not written does nothing.
    EXPECT_EQ(shape(s->getUpdateCode()), "g3.need( eFloat )");
    EXPECT_EQ(shape(s->getLeaveCode()), "<empty>");
    EXPECT_EQ(shape(ns->getChildren()[1]->getUpdateCode()), "<empty>");

    // States new in the derived script have no super.
    const std::string orphan = "actor e extends base { state u { enter super } }";
    // The state u has no counterpart in the base, so there is nothing for "super" to run. This is
    // fatal, unlike a counterpart that merely lacks the section, which gives "<empty>".
    EXPECT_EXIT(compile(orphan), ExitedWithCode(1), parsertest::parserError(orphan, "no super actor.", 1, "super"));
}
