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
    static int classHandler(eObject* self, eMsg* msg)
    {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumMsg("glow", nullptr);
            e->enumMsg("glow", &eFloat::_TypeInfo);
            e->enumMsg("aim", &eNode::_TypeInfo);
            e->enumMsg("follow", &SendLamp::_TypeInfo);
        }
        return eNode::_TypeInfo.handler(self, msg);
    }
};

class SendSpot : public SendLamp {
    E_TYPE(SendSpot)
};

// Gadgets that raise the event "ring": a plain one, one derived from it, and
// one that names itself "chime".
class SendBell : public Gadget {
    E_TYPE(SendBell)
public:
    static int classHandler(eObject* self, eMsg* msg)
    {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg))
            e->enumEvent("ring", nullptr);
        return Gadget::_TypeInfo.handler(self, msg);
    }
};

class SendBigBell : public SendBell {
    E_TYPE(SendBigBell)
};

class SendChime : public Gadget {
    E_TYPE(SendChime)
public:
    static int classHandler(eObject* self, eMsg* msg)
    {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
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
        if (auto* e = dynamic_cast<eEnumMsg*>(msg))
            e->enumShift(&eString2::_TypeInfo);
        return Gadget::_TypeInfo.handler(self, msg);
    }
};

E_REGISTER_CLASS(SendLamp, 0x7e575301, eNode, &SendLamp::classHandler)
E_REGISTER_CLASS(SendSpot, 0x7e575302, SendLamp, &SendLamp::classHandler)
E_REGISTER_CLASS(SendBell, 0x7e575303, Gadget, &SendBell::classHandler)
E_REGISTER_CLASS(SendBigBell, 0x7e575304, SendBell, &SendBell::classHandler)
E_REGISTER_CLASS(SendChime, 0x7e575305, Gadget, &SendChime::classHandler)
E_REGISTER_CLASS(SendStepper, 0x7e575306, Gadget, &SendStepper::classHandler)

struct BadScript {
    const char* script;
    const char* message;
    int line;
    const char* token;
};

void expectFatal(const BadScript& c)
{
    SCOPED_TRACE(c.script);
    EXPECT_EXIT(compile(c.script), ExitedWithCode(1), parserError(c.script, c.message, c.line, c.token));
}

// The state at a "::" path below the root ("" for the root).
State* at(State* root, const std::string& path)
{
    State* s = root;
    size_t begin = 0;
    while (s && begin < path.size()) {
        size_t end = path.find("::", begin);
        if (end == std::string::npos)
            end = path.size();
        s = s->getChild(eString(path.substr(begin, end - begin).c_str()));
        begin = end + 2;
    }
    return s;
}

// Each node reference of the state as name@index:Class.
std::string refs(const State* s)
{
    std::string out;
    for (const eRef<NodeRef>& r : s->nodeRefs())
        out += (out.empty() ? "" : " ") + std::string(*r->getName()) + "@" + std::to_string(r->getNodeIndex()) +
               ":" + r->getRequiredType()->getName();
    return out;
}

std::string paths(const Namespace* ns)
{
    std::string out;
    for (const eString& p : ns->getNodePaths())
        out += (out.empty() ? "" : " ") + std::string(*p);
    return out;
}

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
    EXPECT_EQ(refs(at(ns, "s")), "hero@2:Actor");
    EXPECT_EQ(refs(at(ns, "s::t")), "lamp2@3:eNode");
    EXPECT_EQ(refs(at(ns, "u")), "hero@4:SendSpot");
    EXPECT_EQ(paths(ns), ". lamp02 /*/hero x spot");
    EXPECT_EQ(ns->getNumNodes(), 5);
}

TEST_F(ParserSendFactory, DerivedScriptReaimsAnInheritedReference)
{
    Namespace* base = cacheBase("base.def", "actor base { node SendLamp lamp (\"a\") state s {} }");
    eRef<Namespace> ns =
        compile("actor d extends base { state s { node SendLamp lamp (\"b\") node eNode n (\"c\") } }");
    // The copy's states make no reference of their own for lamp: the one
    // of the state it was copied from is re-aimed.
    EXPECT_EQ(refs(ns), "");
    EXPECT_EQ(refs(at(ns, "s")), "n@2:eNode");
    EXPECT_EQ(paths(ns), ". b c");
    EXPECT_EQ(ns->getNumNodes(), 3);
    EXPECT_EQ(paths(base), ". a");

    EXPECT_EXIT(compile("actor d extends base { node SendSpot lamp (\"b\") }"), ExitedWithCode(1),
                parserError("actor d extends base { node SendSpot lamp (\"b\") }", "invalid noderef type", 1,
                            "SendSpot"));
}

TEST(ParserNode, BadDeclarationsAreFatal)
{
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
