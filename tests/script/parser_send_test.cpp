// The script compiler's node references, event handlers, shifts and sends:
// what each declaration or statement builds from the runtime's classes, the
// lookups behind them (visible node references, the gadgets that raise an
// event or take a shift parameter, the messages a node class takes), and the
// exact fatal errors.
#include "core/Cloner.h"
#include "core/messages.h"
#include "scene/Factory.h"
#include "scene/Node.h"
#include "script/Actor.h"
#include "script/NodeRef.h"
#include "script/PPTokenizer.h"
#include "script/Parser.h"
#include "script/parserTest.h"
#include "script/scriptTest.h"
#include "script/textTest.h"
#include "archiveBytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using emox_parser::Parser;
using parsertest::compile;
using parsertest::parserError;
using testing::ExitedWithCode;

namespace {

// A node class with messages of its own (and eNode's through its base
// handler), and a class derived from it.
class SendLamp : public eNode {
    E_TYPE(SendLamp)
public:
    // Publishes the messages a script may send to this class when asked through eEnumMsg, then
    // passes everything on to eNode's handler. That last call also runs for eEnumMsg, so eNode's
    // own messages are enumerated after these.
    static int classHandler(eObject* self, eMsg* msg)
    {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            // Publishing glow twice, first with no parameter and then with a float, lets a script
            // write both lamp.glow() and lamp.glow(2). The order shows in the fatal error for a
            // wrong argument, which lists "< no param >/eFloat".
            e->enumMsg("glow", nullptr);
            e->enumMsg("glow", &eFloat::_TypeInfo);
            e->enumMsg("aim", &eNode::_TypeInfo);
            e->enumMsg("follow", &SendLamp::_TypeInfo);
        }
        // Without this call for eEnumMsg, lamp.show() would no longer compile, since show is not
        // among the messages above.
        return eNode::_TypeInfo.handler(self, msg);
    }
};

// Has no handler of its own and is registered below with SendLamp's, so it differs from SendLamp
// by type alone. That is what the tests on mismatched reference types need.
class SendSpot : public SendLamp {
    E_TYPE(SendSpot)
};

// Gadgets that raise the event "ring": a plain one, one derived from it, and
// one that names itself "chime".
class SendBell : public Gadget {
    E_TYPE(SendBell)
public:
    // Raises ring without a parameter and gives no name of its own, so scripts reach this gadget
    // through its instance name, as in bell.ring().
    static int classHandler(eObject* self, eMsg* msg)
    {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg))
            e->enumEvent("ring", nullptr);
        return Gadget::_TypeInfo.handler(self, msg);
    }
};

// Registered with SendBell's handler, so it raises ring too. Its use is being a derived class in
// the event search, which prefers it over a plain SendBell of the same instance name.
class SendBigBell : public SendBell {
    E_TYPE(SendBigBell)
};

class SendChime : public Gadget {
    E_TYPE(SendChime)
public:
    static int classHandler(eObject* self, eMsg* msg)
    {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            // With a name published here, a script can write "when chime.ring()" for a gadget
            // declared without an instance name, and the result is a class handler instead of an
            // instance handler.
            e->enumName("chime");
            e->enumEvent("ring", nullptr);
        }
        return Gadget::_TypeInfo.handler(self, msg);
    }
};

// Takes a text with a state change.
class SendStepper : public Gadget {
    E_TYPE(SendStepper)
public:
    static int classHandler(eObject* self, eMsg* msg)
    {
        // Publishes a text as shift parameter. The anim gadget at index 0 takes only numbers, so a
        // text parameter passes it by and lands here.
        if (auto* e = dynamic_cast<eEnumMsg*>(msg))
            e->enumShift(&eString2::_TypeInfo);
        return Gadget::_TypeInfo.handler(self, msg);
    }
};

// The third argument names the base class, which the type checks and the event search depend on.
// SendSpot and SendBigBell define no handler, so they are registered with that of their base. The
// ids must differ from one another.
E_REGISTER_CLASS(SendLamp, 0x7e575301, eNode, &SendLamp::classHandler)
E_REGISTER_CLASS(SendSpot, 0x7e575302, SendLamp, &SendLamp::classHandler)
E_REGISTER_CLASS(SendBell, 0x7e575303, Gadget, &SendBell::classHandler)
E_REGISTER_CLASS(SendBigBell, 0x7e575304, SendBell, &SendBell::classHandler)
E_REGISTER_CLASS(SendChime, 0x7e575305, Gadget, &SendChime::classHandler)
E_REGISTER_CLASS(SendStepper, 0x7e575306, Gadget, &SendStepper::classHandler)

struct BadScript {
    const char* script;
    const char* message;
    // Counted from 1, and a newline inside the script moves it on. Several cases break the script
    // before the faulty statement so that the expected line is 2.
    int line;
    // The token the error is reported at, written without quotes even when the script has a string
    // there. It need not be the part that failed: for the unknown path s::t it is s.
    const char* token;
};

void expectFatal(const BadScript& c)
{
    // The cases run in loops, so the trace is what tells which script a failure belongs to.
    SCOPED_TRACE(c.script);
    // A fatal parser error ends the process with code 1. EXPECT_EXIT compiles in a child process,
    // so the test run goes on and the next case starts from unchanged state.
    EXPECT_EXIT(compile(c.script), ExitedWithCode(1), parserError(c.script, c.message, c.line, c.token));
}

// The state at a "::" path below the root ("" for the root).
State* at(State* root, const std::string& path)
{
    State* s = root;
    size_t begin = 0;
    // A missing child makes s null and ends the walk, so a wrong path gives null. An empty path
    // skips the loop and gives the root itself.
    while (s && begin < path.size()) {
        size_t end = path.find("::", begin);
        if (end == std::string::npos)
            end = path.size();
        s = s->getChild(eString(path.substr(begin, end - begin).c_str()));
        // Steps over the "::". For "A::X" the parts start at 0 and 3; after the last one begin is
        // 6, past the size of 4, and the loop ends.
        begin = end + 2;
    }
    return s;
}

// Each node reference of the state as name@index:Class.
std::string refs(const State* s)
{
    std::string out;
    // Reads the state's own list only; references of enclosing states do not appear, so an empty
    // result means the state declares nothing new.
    for (const eRef<NodeRef>& r : s->nodeRefs())
        out += (out.empty() ? "" : " ") + std::string(*r->getName()) + "@" + std::to_string(r->getNodeIndex()) +
               ":" + r->getRequiredType()->getName();
    return out;
}

std::string paths(const Namespace* ns)
{
    std::string out;
    // The list belongs to the namespace as a whole, and a path's position in it is the node index
    // that refs() prints after the "@".
    for (const eString& p : ns->getNodePaths())
        out += (out.empty() ? "" : " ") + std::string(*p);
    return out;
}

// A script argument as "Class value", "-" for none.
std::string argument(eRefCounter* a)
{
    if (!a)
        return "-";
    std::string out = a->getType()->getName();
    // std::to_string gives six decimals, so 2 becomes "2.000000" and is cut to "2.0". Three
    // characters suit values from 0 up to below 10; a larger or negative one would lose its
    // decimals.
    auto number = [](float f) { return " " + std::to_string(f).substr(0, 3); };
    if (auto* f = dynamic_cast<eFloat*>(a))
        out += number(f->value);
    else if (auto* p = dynamic_cast<eFloatPair*>(a))
        out += number(p->first) + number(p->second);
    else if (auto* t = dynamic_cast<eFloatTriple*>(a))
        out += number(t->x) + number(t->y) + number(t->z);
    else if (auto* s = dynamic_cast<eString2*>(a))
        out += " " + std::string(*s->text);
    return out;
}

// A handler as Class:sender.event, the gadget index standing for the sender
// of a gadget-instance handler.
std::string handler(When* w)
{
    std::string sender = *w->getSenderAsString(nullptr);
    // Two gadgets may share an instance name in nested states, so the name would not show which of
    // them was chosen. The index does.
    if (auto* g = dynamic_cast<GadgetInstanceWhen*>(w))
        sender = std::to_string(g->getGadgetIndex());
    return std::string(w->getType()->getName()) + ":" + sender + "." + *w->getMsgName();
}

// Fixture for the tests that extend another script: it supplies cacheBase(), with which they store
// the base under the file name before compiling the derived one.
class ParserSendFactory : public parsertest::ScriptCache {};

} // namespace

// ---- node references

TEST(ParserNode, DeclarationsMakeOrReaimReferences)
{
    eRef<Namespace> ns = compile("actor a {\n"
                                 " node SendLamp lamp (\"lamp01\")\n"
                                 " state s {\n"
                                 "  node SendLamp lamp (\"lamp02\")\n"
                                 "  node Actor hero (\"/*/hero\")\n"
                                 "  state t { node eNode lamp2 (\"x\") }\n"
                                 " }\n"
                                 " state u { node SendSpot hero (\"spot\") }\n"
                                 "}");
    // The inner declaration of lamp re-aims the root's reference; a name
    // seen nowhere around makes a new one with the next index.
    EXPECT_EQ(refs(ns), "me@0:Actor lamp@1:SendLamp");
    // The state lists no lamp although it declares one, because that declaration only changed the
    // path of the root's reference.
    EXPECT_EQ(refs(at(ns, "s")), "hero@2:Actor");
    EXPECT_EQ(refs(at(ns, "s::t")), "lamp2@3:eNode");
    // State u gets a hero of its own, with another class and the next index, because the hero of
    // its sibling s is not visible from here.
    EXPECT_EQ(refs(at(ns, "u")), "hero@4:SendSpot");
    // Position 1 reads lamp02 and not lamp01: re-aiming overwrites the path in place and leaves
    // the index alone.
    EXPECT_EQ(paths(ns), ". lamp02 /*/hero x spot");
    EXPECT_EQ(ns->getNumNodes(), 5);
}

TEST_F(ParserSendFactory, DerivedScriptReaimsAnInheritedReference)
{
    // Must come before the compile below, which looks up base while parsing "extends base".
    Namespace* base = cacheBase("base.def", "actor base { node SendLamp lamp (\"a\") state s {} }");
    eRef<Namespace> ns =
        compile("actor d extends base { state s { node SendLamp lamp (\"b\") node eNode n (\"c\") } }");
    // The copy's states make no reference of their own for lamp: the one
    // of the state it was copied from is re-aimed.
    EXPECT_EQ(refs(ns), "");
    // The base already used index 0 for me and 1 for lamp, so the first new reference of the
    // derived script continues at 2.
    EXPECT_EQ(refs(at(ns, "s")), "n@2:eNode");
    EXPECT_EQ(paths(ns), ". b c");
    EXPECT_EQ(ns->getNumNodes(), 3);
    // Re-aiming in the derived script changed its own path list; the base still points lamp at "a"
    // for other scripts that extend it.
    EXPECT_EQ(paths(base), ". a");

    // Re-aiming needs the very class of the first declaration. SendSpot is refused although it
    // derives from SendLamp.
    EXPECT_EXIT(compile("actor d extends base { node SendSpot lamp (\"b\") }"), ExitedWithCode(1),
                parserError("actor d extends base { node SendSpot lamp (\"b\") }", "invalid noderef type", 1,
                            "SendSpot"));
}

TEST(ParserNode, BadDeclarationsAreFatal)
{
    // A name may be declared again in an inner state but not twice in the same one, which is the
    // "already defined elsewhere" case. The last two cases show that the class must match exactly
    // in both directions, derived over base and base over derived.
    const BadScript cases[] = {
        {"actor a { node \"SendLamp\" l (\"x\") }", "noderef type must be identifier", 1, "SendLamp"},
        {"actor a { node SendLamp 5 (\"x\") }", "noderef name must be identifier", 1, "5"},
        {"actor a { node SendLamp l (x) }", "noderef mask must be string", 1, "x"},
        {"actor a { node SendLamp l \"x\" }", "( expected; found ", 1, "x"},
        {"actor a { node SendLamp l (\"x\" }", ") expected; found ", 1, "}"},
        {"actor a { state s { node Actor me (\"x\") } }", "noderef me is reserved", 1, "me"},
        {"actor a { node eNode world (\"x\") }", "noderef world is invalid", 1, "world"},
        {"actor a { node eNode l (\"x\")\n node eNode l (\"y\") }", "noderef l already defined elsewhere: ", 2, "l"},
        {"actor a { node NoLamp l (\"x\") }", "Class NoLamp is not registered.", 1, "NoLamp"},
        {"actor a { node SendBell l (\"x\") }", "Class SendBell is not eNode or its child.", 1, "SendBell"},
        {"actor a { node SendLamp l (\"x\") state s { node SendSpot l (\"y\") } }", "invalid noderef type", 1,
         "SendSpot"},
        {"actor a { node SendSpot l (\"x\") state s { node SendLamp l (\"y\") } }", "invalid noderef type", 1,
         "SendLamp"},
    };
    for (const BadScript& c : cases)
        expectFatal(c);
}

// ---- event handlers

TEST(ParserWhen, EachSourceGivesItsHandlerClass)
{
    // Indices below 3 are taken before the script's own gadgets, so bell gets 3. Enemy is declared
    // nowhere and still compiles, to an actor class handler, whereas an undeclared bell is fatal
    // in BadHandlersAreFatal.
    eRef<Namespace> ns = compile("actor a { gadget SendBell bell\n gadget SendChime\n"
                                 " state s {\n"
                                 "  when \"bee01\".died() {}\n"
                                 "  when Enemy.died() {}\n"
                                 "  when me.hit() {}\n"
                                 "  when world.night() {}\n"
                                 "  when bell.ring() {}\n"
                                 "  when chime.ring() {}\n"
                                 "  when world.hit() {}\n"
                                 " }\n"
                                 "}");
    std::vector<std::string> got;
    for (const eRef<When>& w : at(ns, "s")->getWhens())
        got.push_back(handler(w));
    // In the order the script writes them. The same event name, hit, appears under me and under
    // world, which gives two separate handlers.
    const std::vector<std::string> expected = {
        "ActorInstanceWhen:\"bee01\".died", "ActorClassWhen:<actor Enemy>.died", "MeWhen:me.hit",
        "WorldWhen:world.night",            "GadgetInstanceWhen:3.ring",         "GadgetClassWhen:SendChime.ring",
        "WorldWhen:world.hit",
    };
    EXPECT_EQ(got, expected);
    // The handlers belong to the state that encloses them, and none of them is added to the root.
    EXPECT_EQ(ns->getWhens().count, 0);
}

TEST(ParserWhen, TheEventSearchPrefersDerivedClasses)
{
    struct Case {
        // Declared in the root ahead of state s, so this gadget takes index 3 and the inner one
        // index 4 when both are present.
        const char* root;
        const char* inner;
        const char* source;
        const char* expected;
    };
    // In the first case the search meets the inner SendBell (4) first, then the root's SendBigBell
    // (3) replaces it as the derived class. In the second it meets SendBigBell (4) first, and the
    // root's SendBell, a base class, leaves it in place.
    const Case cases[] = {
        // The first class found raises the event; a class derived from it
        // further out replaces it, a base class does not.
        {"gadget SendBigBell bell", "gadget SendBell bell", "bell", "GadgetInstanceWhen:3.ring"},
        {"gadget SendBell bell", "gadget SendBigBell bell", "bell", "GadgetInstanceWhen:4.ring"},
        // Only the gadget of the written name counts.
        {"gadget SendBell b1", "gadget SendBigBell b2", "b1", "GadgetInstanceWhen:3.ring"},
        // A class that names itself is matched as a class, abstract or not.
        {"", "abstract gadget SendChime", "chime", "GadgetClassWhen:SendChime.ring"},
        {"gadget SendChime c", "", "chime", "GadgetClassWhen:SendChime.ring"},
    };
    for (const Case& c : cases) {
        const std::string script = std::string("actor a { ") + c.root + "\n state s { " + c.inner + "\n when " +
                                   c.source + ".ring() {} } }";
        SCOPED_TRACE(script);
        eRef<Namespace> ns = compile(script);
        // Asserted, since the next line reads element 0.
        ASSERT_EQ(at(ns, "s")->getWhens().count, 1);
        EXPECT_EQ(handler(at(ns, "s")->getWhens()[0]), c.expected);
    }
}

TEST_F(ParserSendFactory, ADerivedScriptReplacesAnInheritedHandlerInPlace)
{
    Namespace* base = cacheBase("base.def", "actor base { state s { when me.a() {} when me.b() {} when world.b() {} } }");
    // The handler for me.b takes a shift as its code where the base has an empty block, so the
    // type of the code tells which script a handler came from.
    eRef<Namespace> ns = compile("actor d extends base { state s { when me.b() shift s\n when me.z() {} } }");
    const eArray<eRef<When>>& whens = at(ns, "s")->getWhens();
    ASSERT_EQ(whens.count, 4);
    // me.b keeps position 1, and me.z, unknown to the base, goes to the end. world.b stays because
    // sender and event together identify a handler.
    const char* const expected[] = {"MeWhen:me.a", "MeWhen:me.b", "WorldWhen:world.b", "MeWhen:me.z"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(handler(whens[i]), expected[i]) << i;
    EXPECT_NE(dynamic_cast<ShiftInstruction*>(whens[1]->getCode()), nullptr);
    // Replacing the handler in the derived script must leave the cached base with its own code.
    EXPECT_EQ(dynamic_cast<ShiftInstruction*>(at(base, "s")->getWhens()[1]->getCode()), nullptr);
}

TEST(ParserWhen, BadHandlersAreFatal)
{
    // A repeated handler is fatal within one script, unlike the derived script above that replaces
    // an inherited one. Both identifier and string senders are checked for it.
    const BadScript cases[] = {
        {"actor a { when door() {} }", "syntax error: \"when gadget.event()\" ", 1, "door"},
        {"actor a { when Door() {} }", "syntax error: \"when gadget.event()\" ", 1, "Door"},
        {"actor a { when \"bee\"() {} }", "syntax error: \"when gadget.event()\" ", 1, "bee"},
        {"actor a { when 5 () {} }", "First param of when must be identifier or string.", 1, "5"},
        // "5." is one number: the event name stands where "(" should.
        {"actor a { when 5.x() {} }", "( expected; found ", 1, "x"},
        {"actor a { when me.hit {} }", "( expected; found ", 1, "{"},
        {"actor a { when me.hit(x) {} }", ") expected; found ", 1, "x"},
        {"actor a { when bell.ring() {} }", "event bell.ring not exported by any gadget.", 1, "bell"},
        {"actor a { gadget SendBell bell\n when bell.toll() {} }", "event bell.toll not exported by any gadget.", 2,
         "bell"},
        {"actor a { when me.hit() {}\n when me.hit() {} }", "when already defined.", 2, "me"},
        {"actor a { state s { when \"x\".hit() {}\n when \"x\".hit() {} } }", "when already defined.", 2, "x"},
    };
    for (const BadScript& c : cases)
        expectFatal(c);
    // Handler code is neither enter, update nor leave code.
    EXPECT_EXIT(compile("actor a { state s { when me.hit() owner } }"), ExitedWithCode(1),
                exactly("ParserError: NOT IMPLEMENTED: owner in when block.\nno token"));
}

// ---- shifts

TEST(ParserShift, TargetsAndCommonStates)
{
    struct Case {
        // The state whose update code holds the shift; the path is looked up from there.
        const char* from;
        const char* path;
        const char* target;
        // Full name of the state where leaving stops, which the parser stores as the shift's
        // owner.
        const char* common;
    };
    // For W written in A::X, X has no child W but A does, so the target is a::A::W and A is
    // common. For A::X written in A::X::Y, X holds the current state but is itself the target, so
    // the common state moves up to A.
    const Case cases[] = {
        {"A", "X", "a::A::X", "a::A"},
        // Not a child: the enclosing states' children, outwards.
        {"A::X", "W", "a::A::W", "a::A"},
        {"A", "A", "a::A", "a"},
        // Declared further down, between two top-level states: the root is
        // where leaving stops.
        {"A::X::Y", "B", "a::B", "a"},
        // Paths from the root: the deepest state on the way that holds the
        // current one is common, never the target itself.
        {"A::X", "A::W", "a::A::W", "a::A"},
        {"A::X", "B::W", "a::B::W", "a"},
        {"A::X", "A::X", "a::A::X", "a::A"},
        {"A::X::Y", "A::X", "a::A::X", "a::A"},
        {"B::W", "A::X::Y", "a::A::X::Y", "a"},
    };
    // Each of these stands exactly once in the script below. The angle brackets belong to the
    // marker, so looking for <A> cannot hit <A::X>.
    const char* const markers[] = {"A::X::Y", "A::X", "A", "B::W", "B"};
    for (const Case& c : cases) {
        std::string script = "actor a {\n state A { state X { state Y {<A::X::Y>} <A::X>} state W {} <A>}\n"
                             " state B { state W {<B::W>} <B>}\n}";
        for (const char* m : markers) {
            const std::string marker = std::string("<") + m + ">";
            // The marker of the starting state turns into the shift and the others into nothing,
            // so one template serves for all cases and each script holds a single shift.
            const std::string code = c.from == std::string(m) ? std::string("update shift ") + c.path : "";
            script.replace(script.find(marker), marker.size(), code);
        }
        SCOPED_TRACE(script);
        eRef<Namespace> ns = compile(script);
        auto* shift = dynamic_cast<ShiftInstruction*>(at(ns, c.from)->getUpdateCode());
        ASSERT_NE(shift, nullptr);
        EXPECT_EQ(std::string(*shift->shiftInfo.target->getFullName()), c.target);
        EXPECT_EQ(std::string(*shift->shiftInfo.owner->getFullName()), c.common);
        // No brackets follow the path, so no gadget is given a parameter.
        EXPECT_EQ(shift->shiftInfo.params.count, 0);
    }
}

TEST(ParserShift, AParameterGoesToTheFirstGadgetThatTakesIt)
{
    struct Case {
        const char* param;
        // Index of the gadget expected to receive the value: 0 is anim, 3 the stepper declared in
        // the root.
        int gadget;
        const char* value;
    };
    // anim (0) publishes a triple, a pair and a float, in that order.
    const Case cases[] = {
        {"[0.5]", 0, "eFloat 0.5"},
        {"[1, 2, 3]", 0, "eFloatTriple 1.0 2.0 3.0"},
        // Two numbers reach the pair listed after the triple.
        {"[1, 2]", 0, "eFloatPair 1.0 2.0"},
        {"\n[\"fast\"]", 3, "eString2 fast"},
    };
    for (const Case& c : cases) {
        // The stepper sits in the root while the shift is in s, so the search for a taker has to
        // reach the gadgets of enclosing states.
        const std::string script = std::string("actor a { gadget SendStepper st\n state s { enter shift s ") + c.param +
                                   " } }";
        SCOPED_TRACE(script);
        eRef<Namespace> ns = compile(script);
        auto* shift = dynamic_cast<ShiftInstruction*>(at(ns, "s")->getEnterCode());
        ASSERT_NE(shift, nullptr);
        ASSERT_EQ(shift->shiftInfo.params.count, 1);
        // The chosen gadget is stored by index, next to the value already converted to the class
        // that gadget asked for.
        EXPECT_EQ(shift->shiftInfo.params[0].gadgetIndex, c.gadget);
        EXPECT_EQ(argument(shift->shiftInfo.params[0].value), c.value);
    }
}

TEST(ParserShift, BadShiftsAreFatal)
{
    // The last message lists what the visible gadgets accept in the order they were tried: anim's
    // triple, pair and float, then the stepper's text.
    const BadScript cases[] = {
        {"actor a { state s { enter shift t } }", "state t cannot be found.", 1, "t"},
        {"actor a { state s { enter shift s::t } }", "state s::t cannot be found.", 1, "s"},
        {"actor a { state s {} state t { enter shift s:t } }", ": expected; found ", 1, "t"},
        // Past a triple's two numbers only "," or the close may follow.
        {"actor a { state s { enter shift s [1, 2 3] } }", "] expected; found ", 1, "3"},
        {"actor a { gadget SendStepper st\n state s { enter shift s [x] } }",
         "I don't know how to parse eFloatTriple/eFloatPair/eFloat/eString2", 2, "x"},
    };
    for (const BadScript& c : cases)
        expectFatal(c);

    // Without a gadget that publishes a shift parameter (compiled here for a
    // state that sees none).
    const std::string text = "[1]";
    // The "?" in front makes the tokenizer read the string itself as script text.
    PPTokenizer tokenizer(("?" + text).c_str());
    Parser parser;
    parser.tokenizer = &tokenizer;
    // Set by hand because parseShiftInfo() is called directly here, without the compile that would
    // step through the passes.
    parser.pass = 2;
    // Has no parent, so there is no root above it whose anim gadget could take the number. In a
    // compiled script [1] would be accepted.
    eRef<State> bare(new State("bare", nullptr));
    ShiftInfo info;
    EXPECT_EXIT(parser.parseShiftInfo(info, bare), ExitedWithCode(1),
                parserError(text, "<shift> not exported by any gadget.", 1, "["));
}

TEST(ParserShift, AShiftBetweenTopLevelStatesRunsOnAnActor)
{
    // The shift to B sits in a root handler and the one back to A in B's update code, so the test
    // covers a shift caused by a message and one caused by an update.
    eRef<Namespace> ns = compile("actor a {\n"
                                 " default state A { gadget RecGadget ga }\n"
                                 " state B { gadget RecGadget gb\n update shift A }\n"
                                 " when me.go() shift B\n"
                                 "}");
    scripttest::TestActor t;
    t.actor->setNamespace(ns);
    // Enters the default state, which is why the path reads "a A" before any message has been
    // sent.
    ns->restart(t.actor);
    EXPECT_EQ(t.path(), "a A");
    // Drops what the restart logged, so that the expected list starts with the message.
    scripttest::eventLog.clear();
    eMsg go("go");
    EXPECT_EQ(ns->routeMsg(&go, &t.ctx), 1);
    EXPECT_EQ(t.path(), "a B");
    // gb sees this update before B's update code shifts away, hence gb.update ahead of gb.leave(B)
    // in the log.
    ns->update(nullptr, &t.ctx);
    EXPECT_EQ(t.path(), "a A");
    // The active gadget hears the message before the handler runs.
    const std::vector<std::string> expected = {"ga.msg(go)", "ga.leave(A)", "gb.enter(B)", "gb.update",
                                               "gb.leave(B)", "ga.enter(A)"};
    EXPECT_EQ(scripttest::eventLog, expected);
}

// ---- sends

TEST(ParserSend, NodeSendsMatchTheTargetClass)
{
    struct Case {
        const char* send;
        const char* target;
        const char* msg;
        const char* argument;
    };
    // glow with and without empty parentheses gives the same send with no argument. hero is an
    // Actor, so the made-up name "anything" compiles, whereas lamp accepts only what its class
    // enumerates.
    const Case cases[] = {
        {"lamp.glow", "lamp", "glow", "-"},
        {"lamp.glow()", "lamp", "glow", "-"},
        {"lamp.glow(2)", "lamp", "glow", "eFloat 2.0"},
        // eNode's messages come through the class's base handler.
        {"lamp.show()", "lamp", "show", "-"},
        // An actor takes any message, with nothing, a number or a text (or a
        // gadget or a node).
        {"hero.anything", "hero", "anything", "-"},
        {"hero.anything(3)", "hero", "anything", "eFloat 3.0"},
        {"hero.anything(\"x\")", "hero", "anything", "eString2 x"},
        {"me.sleep()", "me", "sleep", "-"},
    };
    for (const Case& c : cases) {
        const std::string script = std::string("actor a { node SendLamp lamp (\"l\")\n node Actor hero (\"h\")\n"
                                               " state s { enter send ") +
                                   c.send + " } }";
        SCOPED_TRACE(script);
        eRef<Namespace> ns = compile(script);
        // A single statement without braces is stored as the instruction itself, not wrapped in a
        // block, so the cast applies directly to the enter code.
        auto* send = dynamic_cast<NodeRefSendInstruction*>(at(ns, "s")->getEnterCode());
        ASSERT_NE(send, nullptr);
        EXPECT_EQ(std::string(*send->getNodeRef()->getName()), c.target);
        EXPECT_EQ(std::string(*send->getMsgName()), c.msg);
        EXPECT_EQ(argument(send->getArgument()), c.argument);
    }
}

TEST(ParserSend, BadSendsAreFatal)
{
    // Where a message exists but the argument does not fit, the error lists the accepted
    // parameters. A send to a quoted name takes no argument at all, so the 1 in open(1) stands
    // where the closing parenthesis is expected.
    const BadScript cases[] = {
        {"actor a { node SendLamp lamp (\"l\")\n enter send lamp.blink() }", "msg blink not exported by SendLamp.",
         2, "blink"},
        {"actor a { node SendLamp lamp (\"l\")\n enter send lamp.glow(\"x\") }",
         "I don't know how to parse < no param >/eFloat", 2, "x"},
        // An actor's own message takes its own parameters only.
        {"actor a { node Actor hero (\"h\")\n enter send hero.test(3) }",
         "I don't know how to parse < no param >/Gadget/eNode", 2, "3"},
        {"actor a { node Actor hero (\"h\")\n enter send hero.anything(1, 2) }", ") expected; found ", 2, ","},
        {"actor a { enter send nowhere.x() }", "noderef nowhere not found.", 1, "nowhere"},
        // Node references are looked up in both passes.
        {"actor a { enter send later.glow()\n node SendLamp later (\"x\") }", "noderef later not found.", 1,
         "later"},
        {"actor a { enter send me.\"x\"() }", "must be identifier for msg name: ", 1, "x"},
        {"actor a { enter send me x() }", ". expected; found ", 1, "x"},
        {"actor a { enter send \"door\".open(1) }", ") expected; found ", 1, "1"},
    };
    for (const BadScript& c : cases)
        expectFatal(c);
}

TEST(ParserSend, NameMasksGetAnonymousReferences)
{
    // The counter is static and keeps its value between compiles, so it is read before this one
    // and the expected names are built relative to it.
    const int first = Parser::_DummyNodeRefCount;
    eRef<Namespace> ns = compile("actor a { state s { enter { send \"door\".open() send \"bee\".buzz() } } }");
    // Each pass makes its own reference; the code holds those of pass 2.
    const std::string n = [&] {
        std::string out;
        // Two sends in two passes make four references. Index 0 is me, so they run from 1 to 4,
        // with names numbered from first on.
        for (int i = 0; i < 4; ++i)
            out += " #" + std::to_string(first + i) + "@" + std::to_string(i + 1) + ":Actor";
        // Removes the space put in front of the first entry.
        return out.substr(1);
    }();
    EXPECT_EQ(refs(at(ns, "s")), n);
    EXPECT_EQ(paths(ns), ". /*/door /*/bee /*/door /*/bee");
    EXPECT_EQ(ns->getNumNodes(), 5);
    auto* block = dynamic_cast<BlockInstruction*>(at(ns, "s")->getEnterCode());
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(block->statements.count, 2);
    for (int i = 0; i < 2; ++i) {
        // The conversion operator is called by name to get the plain pointer that dynamic_cast
        // needs.
        auto* send = dynamic_cast<NodeRefSendInstruction*>(block->statements[i].operator VoidInstruction*());
        ASSERT_NE(send, nullptr);
        // Indices 1 and 2 are those of the first pass, so the compiled sends must hold 3 and 4.
        EXPECT_EQ(send->getNodeRef()->getNodeIndex(), 3 + i);
        EXPECT_EQ(argument(send->getArgument()), "-");
    }
    // The unchecked cast relies on the loop above, which has already asserted the type of both
    // statements.
    EXPECT_EQ(std::string(*static_cast<NodeRefSendInstruction*>(block->statements[1].operator VoidInstruction*())
                               ->getMsgName()),
              "buzz");
}

TEST(ParserSend, BroadcastsAreDeprecatedAndTakeAnyName)
{
    const std::string script = "actor a { enter {\n bcast reset()\n mcast Enemy.stop()\n mcast \"bee\".buzz()\n} }";
    // Capturing has to start before the compile, since the notices are printed while parsing.
    testing::internal::CaptureStdout();
    eRef<Namespace> ns = compile(script);
    const std::string out = testing::internal::GetCapturedStdout();
    // Once per pass.
    std::string notices;
    // A notice holds the source name, here "?" and the whole script, then the line and the token
    // after the keyword. That token is the message for bcast but the target for mcast.
    for (int pass = 0; pass < 2; ++pass)
        notices += " *** INFO: bcast is deprecated: ?" + script + "(2): reset\n" + " *** INFO: mcast is deprecated: ?" +
                   script + "(3): Enemy\n" + " *** INFO: mcast is deprecated: ?" + script + "(4): bee\n";
    EXPECT_EQ(out, notices);

    auto* block = dynamic_cast<BlockInstruction*>(ns->getEnterCode());
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(block->statements.count, 3);
    const char* const types[] = {"BcastInstruction", "McastClassInstruction", "McastInstanceInstruction"};
    // The quoted target gets a "*" appended, unlike the path a send makes from such a name.
    const char* const texts[] = {"bcast( reset )", "mcast( Enemy, stop )", "mcast( \"bee*\", buzz )"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ(block->statements[i]->getType()->getName(), types[i]);
        EXPECT_EQ(std::string(*block->statements[i]->toString(nullptr)), texts[i]);
    }

    // The parentheses are required here, while a send to a node reference may leave them out, and
    // they must be empty.
    const BadScript cases[] = {
        {"actor a { enter bcast \"reset\"() }", "must be identifier for bcast msg name", 1, "reset"},
        {"actor a { enter bcast reset }", "( expected; found ", 1, "}"},
        {"actor a { enter mcast Enemy.\"stop\"() }", "must be identifier for mcast", 1, "stop"},
        {"actor a { enter mcast (.stop() }", "must be identifier or string for mcast target", 1, "("},
        {"actor a { enter mcast Enemy.stop(1) }", ") expected; found ", 1, "1"},
    };
    for (const BadScript& c : cases)
        expectFatal(c);
}

TEST(ParserSend, CompiledSendsSurviveCopiesAndRecords)
{
    // Puts the three broadcast forms, a send to a quoted name and a send with an argument into one
    // block, so that copying and saving are checked for all of them together.
    eRef<Namespace> ns = compile("actor a { node SendLamp lamp (\"l\")\n state s { enter {\n"
                                 " bcast reset() mcast Enemy.stop() mcast \"bee\".buzz()\n"
                                 " send \"door\".open() send lamp.glow(2)\n} } }");
    auto texts = [](Namespace* root) {
        std::vector<std::string> out;
        auto* block = dynamic_cast<BlockInstruction*>(at(root, "s")->getEnterCode());
        EXPECT_NE(block, nullptr);
        // ASSERT_NE cannot be used in a lambda that returns a value, so the null case is reported
        // above and left by hand.
        if (!block)
            return out;
        for (const eRef<VoidInstruction>& v : block->statements) {
            std::string line = std::string(v->getType()->getName()) + " " + *v->toString(nullptr);
            // The text of a send shows neither the node index nor the argument. Both are added so
            // that a copy that lost either would compare unequal.
            if (auto* send = dynamic_cast<NodeRefSendInstruction*>(v.operator VoidInstruction*()))
                line += " @" + std::to_string(send->getNodeRef()->getNodeIndex()) + " " +
                        argument(send->getArgument());
            out.push_back(line);
        }
        return out;
    };
    const std::vector<std::string> before = texts(ns);
    // Guards the access to element 4 below, and makes sure the later comparisons are not between
    // empty lists.
    ASSERT_EQ(before.size(), 5u);
    EXPECT_EQ(before[4], "NodeRefSendInstruction send lamp.glow @1 eFloat 2.0");

    eCloner cloner(eCloner::CopyAll);
    // The copy is compared by its texts, so the same instructions, node indices and argument
    // values must come out of the cloned tree.
    eRef<Namespace> copy(cloner.clone(static_cast<Namespace*>(ns)));
    EXPECT_EQ(texts(copy), before);
    // The same comparison after writing the namespace to bytes and reading it back as a new
    // object.
    eRef<Namespace> loaded = loadAs<Namespace>(saveBytes(ns));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(texts(loaded), before);
}
