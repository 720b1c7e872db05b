// The property statement: every value type against every kind of written
// value, dotted keys, joined strings, the string sections, where a property
// may be set again, "misc.xref", the name lookups, and the exact fatal errors.
#include "archiveBytes.h"
#include "scene/Factory.h"
#include "scene/Zone.h"
#include "script/NodeRef.h"
#include "script/PPTokenizer.h"
#include "script/Parser.h"
#include "script/gadgets.h"
#include "script/parserTest.h"
#include "script/scriptTest.h"
#include "script/textTest.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

using namespace parsertest;

using emox_parser::Parser;
using testing::ExitedWithCode;

namespace {

// type:value, as the property holds it.
std::string valueOf(const Property* p)
{
    switch (p->getPropType()) {
    case PROP_BOOL:
        return std::string("bool:") + (p->getBool() ? "true" : "false");
    case PROP_FLOAT: {
        char text[48];
        std::snprintf(text, sizeof text, "float:%g", double(p->getFloat()));
        return text;
    }
    case PROP_INT:
        return "int:" + std::to_string(p->getInt());
    case PROP_STRING:
        return std::string("string:") + *p->getText();
    case PROP_GADGET:
        return "gadget:" + std::to_string(p->getInt());
    case PROP_NODE:
        return "node:" + std::to_string(p->getInt());
    default:
        return "none";
    }
}

// The text of the string property section.key of the state alone.
std::string stringProp(State* s, const char* section, const char* key)
{
    StringProperty* p = s->findStringProp(section, key);
    return p ? std::string(*p->getValue()) : "<none>";
}

// Gadget 3 of the scripts below is a PropGadget named g.
std::string withGadget(const std::string& members)
{
    return "actor a { gadget PropGadget g\n" + members + " }";
}

// Every gadget as index:name, the children's in braces.
std::string gadgetTree(const State* s)
{
    std::string out;
    for (const GadgetDesc& g : s->getGadgets())
        out += " " + std::to_string(g.index) + ":" + *g.name;
    for (const State* child : s->getChildren())
        out += " {" + std::string(*child->getName()) + gadgetTree(child) + "}";
    return out;
}

// Publishes one constant name twice.
class DoubleConstGadget : public Gadget {
    E_TYPE(DoubleConstGadget)
public:
    static int classHandler(eObject* self, eMsg* msg)
    {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumIProp2("n", 0);
            e->enumIConst("SAME", 1);
            e->enumFConst("SAME", 2.0f);
        }
        return Gadget::_TypeInfo.handler(self, msg);
    }
};
E_REGISTER_CLASS(DoubleConstGadget, 0x7e570203, Gadget, &DoubleConstGadget::classHandler)

class ParserPropFactory : public testing::Test {
protected:
    void TearDown() override { theFactory.purge(); }

    // The compiled text as the cached base script "base.def".
    static Namespace* cacheBase(const std::string& text)
    {
        eRef<Namespace> ns = compile(text);
        theFactory.add("base.def", ns, &emox_parser::parseActorLoader);
        return ns;
    }
};

} // namespace

TEST(ParserProp, ValuesOfEveryType)
{
    struct Case {
        const char* key;
        const char* value;
        std::string stored;
    };
    const Case cases[] = {
        // bool: numbers 0 and 1, the four words, and int constants 0 and 1.
        {"on", "1", "bool:true"},
        {"on", "0", "bool:false"},
        {"on", "true", "bool:true"},
        {"on", "on", "bool:true"},
        {"on", "false", "bool:false"},
        {"on", "off", "bool:false"},
        {"on", "ONE", "bool:true"},
        {"on", "ZERO", "bool:false"},
        // float: numbers and float constants.
        {"rate", "2.5", "float:2.5"},
        {"rate", "-3", "float:-3"},
        {"rate", "HALF", "float:0.5"},
        // int: a fraction is dropped; int constants; the int range holds.
        {"n", "2.7", "int:2"},
        {"n", "-4", "int:-4"},
        {"n", "TWO", "int:2"},
        {"n", "99999999999", "int:" + std::to_string(INT_MAX)},
        {"n", "-99999999999", "int:" + std::to_string(INT_MIN)},
        // string: any token, adjacent strings joined, a constant as its number.
        {"label", "\"abc\" \"de\"\n \"f\"", "string:abcdef"},
        {"label", "word", "string:word"},
        {"label", "12", "string:12"},
        {"label", "TWO", "string:2"},
        {"label", "HALF", "string:0.500000"},
        // gadget: the declared name; -1 for none; a class name not declared.
        {"peer", "g", "gadget:3"},
        {"peer", "nothing", "gadget:-1"},
        {"peer", "PropGadget", "gadget:-1"},
        // node: the root's "me".
        {"target", "me", "node:0"},
        // Through "propChanged" the same.
        {"f2", "HALF", "float:0.5"},
        {"g2", "anim", "gadget:0"},
        // A key of several parts.
        {"speed.max", "3", "float:3"},
    };
    for (const Case& c : cases) {
        const std::string script = withGadget(std::string("prop g.") + c.key + " = " + c.value);
        SCOPED_TRACE(script);
        eRef<Namespace> ns = compile(script);
        ASSERT_EQ(ns->getProperties().length(), 1);
        Property* p = findProp(ns, 3, c.key);
        ASSERT_TRUE(p);
        EXPECT_EQ(valueOf(p), c.stored);
    }
}

TEST(ParserProp, MemberKeyAndGadgetComeFromTheDeclaringClass)
{
    eRef<Namespace> ns = compile(withGadget("gadget AliasPropGadget k\n prop g.rate = 1 prop g.f2 = 1\n"
                                            " prop alias.n = 5\n abstract gadget AliasPropGadget\n"
                                            " state s { prop alias.on = 1 }"));
    struct Row {
        State* state;
        int gadget;
        const char* key;
        int member;
    };
    const Row rows[] = {
        {ns, 3, "rate", 2},
        {ns, 3, "f2", -1},
        // A class may answer to another section name than its gadget's.
        {ns, 4, "n", 3},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.key);
        Property* p = findProp(r.state, r.gadget, r.key);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->getMemberOffset(), r.member);
    }
    // In a nested state the first gadget asked that answers wins: k, declared
    // in the root, before the root's abstract one.
    State* s = ns->getChildren()[0];
    ASSERT_EQ(s->getProperties().length(), 1);
    EXPECT_EQ(s->getProperties()[0]->getGadgetIndex(), 4);

    // An abstract gadget alone owns its properties as gadget -1.
    eRef<Namespace> abstract = compile("actor a { abstract gadget AliasPropGadget\n prop alias.n = 5 }");
    ASSERT_TRUE(findProp(abstract, -1, "n"));
    EXPECT_EQ(findProp(abstract, -1, "n")->getMemberOffset(), 3);
}

TEST(ParserProp, StringPropertiesGoToTheirSection)
{
    eRef<Namespace> ns = compile(withGadget("prop g.note = \"a\" \"b\"\n prop global.tag = 5\n"
                                            " prop misc.any.deep.key = \"free\" \"text\"\n prop misc.n = 2.5"));
    // None of them is a typed property.
    EXPECT_EQ(ns->getProperties().length(), 0);
    EXPECT_EQ(stringProp(ns, "g", "note"), "ab");
    EXPECT_EQ(stringProp(ns, "global", "tag"), "5");
    EXPECT_EQ(stringProp(ns, "misc", "any.deep.key"), "freetext");
    EXPECT_EQ(stringProp(ns, "misc", "n"), "2.5");
}

TEST(ParserProp, BadPropertiesAreFatal)
{
    struct Case {
        std::string members;
        std::string message;
        const char* token;
    };
    const Case cases[] = {
        // The statement.
        {"prop \"g\".rate = 1", "property section must be identifier.", "g"},
        {"prop g rate = 1", ". expected; found ", "rate"},
        {"prop g.= 1", "invalid prop: ", "g"},
        {"prop g.speed.\"max\" = 1", "invalid prop: ", "g"},
        {"prop g.rate 1", "invalid property: ", "g"},
        // What no visible gadget publishes.
        {"prop g.nothing = 1", "property \"nothing = 1\" not exported by any gadget.", "g"},
        {"prop h.rate = 1", "property \"rate = 1\" not exported by any gadget.", "h"},
        {"prop g.tag = 1", "property \"tag = 1\" not exported by any gadget.", "g"},
        {"state s { gadget PropGadget h }\n prop h.rate = 1", "property \"rate = 1\" not exported by any gadget.",
         "h"},
        // bool.
        {"prop g.on = HALF", "bool prop requires int const.", "HALF"},
        {"prop g.on = 2", "invalid bool property 2", "2"},
        {"prop g.on = TWO", "invalid bool property 2", "TWO"},
        {"prop g.on = \"true\"", "invalid bool property true", "true"},
        {"prop g.on = yes", "invalid bool property yes", "yes"},
        // float.
        {"prop g.rate = TWO", "float prop requires float const.", "TWO"},
        {"prop g.rate = fast", "invalid float property fast", "fast"},
        {"prop g.rate = \"1.5\"", "invalid float property 1.5", "1.5"},
        {"prop g.f2 = ONE", "float prop requires float const.", "ONE"},
        // int.
        {"prop g.n = HALF", "int prop requires int const.", "HALF"},
        {"prop g.n = many", "invalid int property many", "many"},
        {"prop g.n = \"3\"", "invalid int property 3", "3"},
        // gadget.
        {"prop g.peer = 5", "invalid gadget property 5", "5"},
        {"prop g.peer = \"g\"", "invalid gadget property g", "g"},
        {"prop g.peer = TWO", "invalid gadget property 2", "TWO"},
        // node.
        {"prop g.target = \"me\"", "invalid node property me", "me"},
        {"prop g.target = 0", "invalid node property 0", "0"},
        {"prop g.target = nowhere", "node reference nowhere is not declared.", "nowhere"},
        {"prop g.zone = me", "invalid node type. must be eZone", "me"},
        // Once per state.
        {"prop g.rate = 1\n prop g.rate = 2", "propery g.rate already defined elsewhere: ", "g"},
        {"prop g.note = a\n prop g.note = b", "propery g.note already defined elsewhere: ", "g"},
        {"prop misc.k = 1\n prop misc.k = 1", "propery misc.k already defined elsewhere: ", "misc"},
    };
    for (const Case& c : cases) {
        const std::string script = withGadget(c.members);
        SCOPED_TRACE(script);
        const int line = c.members.find('\n') == std::string::npos ? 2 : 3;
        EXPECT_EXIT(compile(script), ExitedWithCode(1), parserError(script, c.message, line, c.token));
    }
}

TEST(ParserProp, CutOffStatementsAndDoubleConstants)
{
    // The end of the file after a dot, and after a key part.
    EXPECT_EXIT(compile("actor a { prop g."), ExitedWithCode(1),
                parserError("actor a { prop g.", "open prop: ", 1, "g"));
    EXPECT_EXIT(compile("actor a { prop g.speed"), ExitedWithCode(1),
                parserError("actor a { prop g.speed", "invalid property: ", 1, "g"));
    // A class that publishes one constant name twice.
    EXPECT_EXIT(compile("actor a { gadget DoubleConstGadget d\n prop d.n = SAME }"), ExitedWithCode(1),
                "const SAME already enumerated in DoubleConstGadget.");
}

TEST(ParserProp, NestedStatesAndDerivedScriptsSetAgain)
{
    eRef<Namespace> ns = compile(withGadget("prop g.rate = 1\n state s { prop g.rate = 2\n"
                                            " state t { prop g.rate = 3 } }\n prop misc.k = a\n"
                                            " state u { prop misc.k = b }"));
    State* s = ns->getChildren()[0];
    EXPECT_EQ(valueOf(findProp(ns, 3, "rate")), "float:1");
    EXPECT_EQ(valueOf(findProp(s, 3, "rate")), "float:2");
    EXPECT_EQ(valueOf(findProp(s->getChildren()[0], 3, "rate")), "float:3");
    EXPECT_EQ(stringProp(ns, "misc", "k"), "a");
    EXPECT_EQ(stringProp(ns->getChildren()[1], "misc", "k"), "b");
}

TEST_F(ParserPropFactory, DerivedScriptSetsAgainWhatItsBaseSet)
{
    eRef<Namespace> base = cacheBase(withGadget("prop g.rate = 1 prop misc.k = a\n state s { prop g.n = 4 }"));
    eRef<Namespace> ns =
        compile("actor d extends base { prop g.rate = 2 prop misc.k = b\n state s { prop g.n = 5 } }");
    // The new values replace the copied ones; the base keeps its own.
    ASSERT_EQ(ns->getProperties().length(), 1);
    EXPECT_EQ(valueOf(findProp(ns, 3, "rate")), "float:2");
    EXPECT_EQ(valueOf(findProp(ns->getChildren()[0], 3, "n")), "int:5");
    EXPECT_EQ(stringProp(ns, "misc", "k"), "b");
    EXPECT_EQ(valueOf(findProp(base, 3, "rate")), "float:1");
    EXPECT_EQ(stringProp(base, "misc", "k"), "a");
}

TEST(ParserProp, XrefLeavesOnlyTheCollisionGadget)
{
    struct Case {
        const char* script;
        const char* gadgets;
        int count;
    };
    const Case cases[] = {
        {"actor a { prop misc.xref = 1 }", " 0:eActorCollision", 1},
        {"actor a { prop misc.xref = true\n gadget Rnd }", " 0:eActorCollision 1:Rnd", 2},
        {"actor a { prop misc.xref = \"1\" }", " 0:eActorCollision", 1},
        // Gadgets declared before it, nested ones included, move down with
        // the collision gadget: the table stays dense.
        {"actor a { gadget Rnd r\n state s { gadget Key k }\n prop misc.xref = 1\n gadget Float f }",
         " 0:eActorCollision 1:r 3:f {s 2:k}", 4},
        // Only the first one counts.
        {"actor a { prop misc.xref = 1\n state s { prop misc.xref = 1 } }", " 0:eActorCollision {s}", 1},
        // Other values, and other sections, change nothing.
        {"actor a { prop misc.xref = on }", " 0:anim 1:timer 2:eActorCollision", 3},
        {"actor a { prop misc.xref = 0 }", " 0:anim 1:timer 2:eActorCollision", 3},
        {"actor a { prop misc.xrefs = 1 }", " 0:anim 1:timer 2:eActorCollision", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        eRef<Namespace> ns = compile(c.script);
        EXPECT_EQ(gadgetTree(ns), c.gadgets);
        EXPECT_EQ(ns->getNumGadgets(), c.count);
    }
}

TEST_F(ParserPropFactory, XrefScriptRunsAndDerivedScriptsKeepTheirBuiltIns)
{
    // A script that extends another keeps every gadget where it is, even
    // when it works on a copy of a base that says it is single.
    Namespace* base = cacheBase("actor base { prop misc.single = true\n gadget Rnd }");
    eRef<Namespace> derived = compile("actor d extends base { prop misc.xref = 1\n gadget Key }");
    EXPECT_EQ(gadgetTree(derived), " 4:Key");
    EXPECT_EQ(gadgetTree(base), " 0:anim 1:timer 2:eActorCollision 3:Rnd");
    EXPECT_EQ(derived->getNumGadgets(), 5);

    // An actor runs an xref script: two gadgets, the collision one first, and
    // the later one receives its property.
    eRef<Namespace> ns = emox_parser::parseActor(
        "?actor a { gadget RecGadget r\n prop misc.xref = 1\n prop r.value = 2.5\n default state s {} }");
    scripttest::TestActor t;
    t.actor->setNamespace(ns);
    ASSERT_EQ(t.actor->gadgets.length(), 2);
    EXPECT_EQ(std::string(t.actor->gadgets[0]->getType()->getName()), "eActorCollision");
    auto* r = dynamic_cast<scripttest::RecGadget*>(static_cast<Gadget*>(t.actor->gadgets[1]));
    ASSERT_TRUE(r);
    ns->restart(t.actor);
    EXPECT_EQ(r->value, 2.5f);
    EXPECT_EQ(t.path(), "a s");
}

TEST(ParserProp, NameLookupsSearchOutwardsThroughInheritedStates)
{
    // root { g(3) Rnd; base s: h(4) PropGadget, node n#1 } <- s { node n#2; t { k(5) PropGadget g } }
    eRef<Namespace> root(new Namespace);
    root->addGadget(GadgetDesc(&scripttest::PropGadget::_TypeInfo, 3, "g"));
    root->addGadget(GadgetDesc(&scripttest::AliasPropGadget::_TypeInfo, 6, "a"));
    eRef<State> inherited(new State("s", nullptr));
    inherited->addGadget(GadgetDesc(&scripttest::PropGadget::_TypeInfo, 4, "h"));
    inherited->addNodeRef(new NodeRef("n", &eZone::_TypeInfo, 1));
    inherited->addNodeRef(new NodeRef("base", &eZone::_TypeInfo, 4));
    State* s = scripttest::addState(root, "s");
    s->setInherited(inherited);
    s->addNodeRef(new NodeRef("n", &eNode::_TypeInfo, 2));
    State* t = scripttest::addState(s, "t");
    t->addGadget(GadgetDesc(&scripttest::PropGadget::_TypeInfo, 5, "g"));
    root->addNodeRef(new NodeRef("outer", &eNode::_TypeInfo, 3));

    Parser parser;
    struct Gadgets {
        const char* name;
        const eTypeInfo* valueClass;
        int index;
    };
    const Gadgets gadgets[] = {
        // The outermost match wins.
        {"g", &Gadget::_TypeInfo, 3},
        {"h", nullptr, 4},
        // A name a class answers to.
        {"alias", &scripttest::PropGadget::_TypeInfo, 6},
        // The class must fit.
        {"g", &scripttest::AliasPropGadget::_TypeInfo, -1},
        {"alias", &Timer::_TypeInfo, -1},
        {"none", nullptr, -1},
    };
    for (const Gadgets& c : gadgets)
        EXPECT_EQ(parser.findGadgetByName(c.name, c.valueClass, t), c.index) << c.name;

    // Node references: the innermost first, then inherited, then outwards.
    struct Nodes {
        const char* name;
        int index;
    };
    const Nodes nodes[] = {{"n", 2}, {"base", 4}, {"outer", 3}, {"none", -1}};
    for (const Nodes& c : nodes) {
        NodeRef* ref = parser.findUpwordsNodeRefByName(c.name, t);
        EXPECT_EQ(ref ? ref->getNodeIndex() : -1, c.index) << c.name;
    }
}

TEST(ParserProp, NodeValuesNameTheNearestReference)
{
    // A node property in a nested state takes the reference declared around
    // it, with the class it requires.
    eRef<Namespace> ns(new Namespace);
    ns->addGadget(GadgetDesc(&scripttest::PropGadget::_TypeInfo, 0, "g"));
    State* s = scripttest::addState(ns, "s");
    ns->addNodeRef(new NodeRef("door", &eNode::_TypeInfo, 1));
    s->addNodeRef(new NodeRef("door", &eZone::_TypeInfo, 2));
    PPTokenizer tokenizer("?");
    Parser parser;
    parser.tokenizer = &tokenizer;
    parser.ns = ns;
    parser.pass = 2;
    auto section = eRef<Token>(new Token("f", 1, Token::IDENTIFIER, "g"));
    auto door = eRef<Token>(new Token("f", 1, Token::IDENTIFIER, "door"));
    parser.addProp(section, "zone", door, false, s);
    parser.addProp(section, "target", door, false, static_cast<Namespace*>(ns));
    EXPECT_EQ(valueOf(findProp(s, 0, "zone")), "node:2");
    EXPECT_EQ(valueOf(findProp(ns, 0, "target")), "node:1");
    EXPECT_EXIT(parser.addProp(section, "zone", door, false, static_cast<Namespace*>(ns)), ExitedWithCode(1),
                exactly("ParserError: invalid node type. must be eZone\nf(1): door"));
}

TEST(ParserProp, PropertiesOwnedOrNamingNoGadgetSaveLoadAndRun)
{
    eRef<Namespace> ns = emox_parser::parseActor("?actor a { gadget RecGadget r\n prop r.buddy = nothing\n"
                                                 " abstract gadget AliasPropGadget\n prop alias.n = 5 }");
    eRef<Namespace> loaded = loadAs<Namespace>(saveBytes(ns));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(valueOf(findProp(loaded, 3, "buddy")), "gadget:-1");
    EXPECT_EQ(valueOf(findProp(loaded, -1, "n")), "int:5");
    scripttest::TestActor t;
    t.actor->setNamespace(loaded);
    auto* r = dynamic_cast<scripttest::RecGadget*>(static_cast<Gadget*>(t.actor->gadgets[3]));
    ASSERT_TRUE(r);
    r->buddy = r;
    loaded->begin(t.actor);
    EXPECT_EQ(r->buddy, nullptr);
}
