// The script compiler's driver and state bodies: the state tree with its
// depths, flags and animation parameters, the gadget table, scripts that
// extend a base through the factory, and the exact fatal errors.
#include "core/discFolder.h"
#include "scene/Factory.h"
#include "script/Actor.h"
#include "script/NodeRef.h"
#include "script/PPTokenizer.h"
#include "script/Parser.h"
#include "script/parserTest.h"
#include "script/scriptTest.h"
#include "script/textTest.h"

#include <gtest/gtest.h>

#include <string>

using emox_parser::Parser;
using parsertest::compile;
using parsertest::parserError;
using testing::ExitedWithCode;

namespace {

// name@depth, +D / +T for the flags, [prefix](anim), each gadget as
// index:name:Class, then the children in braces.
std::string tree(const State* s)
{
    std::string out = *s->getName();
    out += "@" + std::to_string(s->getDepth());
    if (s->getDefault())
        out += "+D";
    if (s->getTerminal())
        out += "+T";
    if (s->getAnimPrefix().length() || s->getAnimName().length())
        out += std::string("[") + *s->getAnimPrefix() + "](" + *s->getAnimName() + ")";
    for (const GadgetDesc& g : s->getGadgets())
        out += " " + std::to_string(g.index) + ":" + *g.name + ":" + g.type->getName();
    if (s->getChildren().length()) {
        out += " {";
        for (int i = 0; i < s->getChildren().length(); ++i)
            out += (i ? "; " : "") + tree(s->getChildren()[i]);
        out += "}";
    }
    return out;
}

// The tree of a root script: its name and the built-in gadgets, then rest.
std::string rootTree(const char* name, const char* rest)
{
    std::string out = name;
    out += "@0 0:anim:Anim 1:timer:Timer 2:eActorCollision:eActorCollision";
    out += rest;
    return out;
}

class ParserFactory : public parsertest::ScriptCache {};

} // namespace

TEST(Parser, RootScriptHasBuiltInsAndMe)
{
    const std::string text = "persistent actor hero {\n}\n";
    eRef<Namespace> ns = compile(text);
    EXPECT_EQ(tree(ns), rootTree("hero", ""));
    EXPECT_TRUE(ns->isPersistent());
    EXPECT_EQ(ns->getNumGadgets(), 3);
    EXPECT_EQ(ns->getNumNodes(), 1);
    EXPECT_EQ(std::string(*ns->getSourceName()), "?" + text);
    ASSERT_EQ(ns->nodeRefs().length(), 1);
    const NodeRef* me = ns->nodeRefs()[0];
    EXPECT_EQ(std::string(*me->getName()), "me");
    EXPECT_EQ(me->getRequiredType(), &Actor::_TypeInfo);
    EXPECT_EQ(me->getNodeIndex(), 0);
    ASSERT_EQ(ns->getNodePaths().length(), 1);
    EXPECT_EQ(std::string(*ns->getNodePaths()[0]), ".");
    EXPECT_FALSE(compile("actor a {}")->isPersistent());
}

TEST(Parser, StatesAndGadgets)
{
    struct Case {
        const char* script;
        const char* tree; // after the root's name, depth and built-ins
        int gadgets;
    };
    const Case cases[] = {
        // Either order of the modifiers; a default elsewhere in the body.
        {"actor a { state s {} default terminal state t {} terminal state u {} }", " {s@1; t@1+D+T; u@1+T}", 3},
        {"actor a { terminal default state s {} }", " {s@1+D+T}", 3},
        {"actor a { terminal state s {} state t { default state x {} state y {} } }",
         " {s@1+T; t@1 {x@2+D; y@2}}", 3},
        // Animation parameters: auto, empty brackets and strings.
        {"actor a { state s [auto] (\"walk\") {} state t [] {} state u (auto) {} state v [\"p\"] () {} }",
         " {s@1[s](walk); t@1[t](); u@1[](u); v@1[p](v)}", 3},
        // A name on the class's line names the gadget; otherwise its class does.
        {"actor a { gadget Rnd dice\n gadget Key\n state k {} }", " 3:dice:Rnd 4:Key:Key {k@1}", 5},
        // Indexes follow the declarations through nested states.
        {"actor a { state s { gadget Timer t2 state x { gadget Rnd } } gadget Key }",
         " 5:Key:Key {s@1 3:t2:Timer {x@2 4:Rnd:Rnd}}", 6},
        // An abstract gadget takes no index and no name.
        {"actor a { abstract gadget Timer\n gadget Rnd }", " 3:Rnd:Rnd", 4},
        // The same name in sibling states is no clash.
        {"actor a { state s { gadget Rnd r } state t { gadget Rnd r } }", " {s@1 3:r:Rnd; t@1 4:r:Rnd}", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        eRef<Namespace> ns = compile(c.script);
        EXPECT_EQ(tree(ns), rootTree("a", c.tree));
        EXPECT_EQ(ns->getNumGadgets(), c.gadgets);
        for (const eRef<State>& child : ns->getChildren())
            EXPECT_EQ(child->getOwner(), static_cast<Namespace*>(ns));
    }
}

TEST(Parser, NestingStopsAtTheActivePathsDepth)
{
    auto nested = [](int states) {
        std::string s = "actor a {";
        for (int i = 0; i < states; ++i)
            s += " state s" + std::to_string(i) + " {";
        return s + std::string(size_t(states) + 1, '}');
    };
    // The deepest state the path can hold: depth 15 below the root.
    eRef<Namespace> ns = compile(nested(kMaxStateDepth - 1));
    State* s = ns;
    int deepest = 0;
    while (s->getChildren().length()) {
        s = s->getChildren()[0];
        deepest = s->getDepth();
    }
    EXPECT_EQ(deepest, kMaxStateDepth - 1);

    const std::string tooDeep = nested(kMaxStateDepth);
    EXPECT_EXIT(compile(tooDeep), ExitedWithCode(1),
                parserError(tooDeep, "States nest deeper than 16 levels: ", 1, "s15"));
}

TEST(Parser, BadScriptsAreFatal)
{
    struct Case {
        const char* script;
        const char* message;
        int line;
        const char* token;
    };
    const Case cases[] = {
        {"// nothing\n", "empty file.", 2, "<eof>"},
        {"persistent", "empty file.", 1, "persistent"},
        {"persistent\npersistent actor a {}", "<persistent> modifier already used.", 2, "persistent"},
        {"state s {}", "unknown token at top level", 1, "state"},
        {"actor 5 {}", "Must be identifier after keyword <actor>: ", 1, "5"},
        {"actor a extends {}", "Must be identifier after keyword <extends>: ", 1, "{"},
        {"actor a extends b. {}", "Must be identifier after keyword <extends>: ", 1, "{"},
        {"actor a state", "{ expected; found ", 1, "state"},
        {"actor a { }\nx", "junk at end of file: ", 2, "x"},
        {"actor a {} actor b {}", "junk at end of file: ", 1, "actor"},
        {"actor a { default default state s {} }", "<default> modifier already present.", 1, "default"},
        {"actor a { default state s {} default state t {} }", "<default> state already present.", 1, "default"},
        {"actor a { terminal terminal state s {} }", "<termianal> modifier already present.", 1, "terminal"},
        {"actor a { default gadget Rnd }", "<default> without state", 1, "gadget"},
        {"actor a { terminal }", "<terminal> without state", 1, "}"},
        {"actor a { abstract state s {} }", "<abstract> without gadget", 1, "state"},
        {"actor a { 5 }", "unrecognized token: ", 1, "5"},
        // The tokenizer said more tokens remained, then the file ended: a
        // line end given back, only directives left, or a macro giving
        // nothing. The end is reported where it stands.
        {"actor a { state s { gadget Rnd\n", "unrecognized token: ", 2, "<eof>"},
        {"#macro none() {}\nactor a { state s { none()\n", "unrecognized token: ", 3, "<eof>"},
        {"actor a {}\n#define X 1\n", "junk at end of file: ", 3, "<eof>"},
        {"#macro none() {}\n#macro close() } none()\nactor a { close()\n", "junk at end of file: ", 4, "<eof>"},
        {"actor a { state \"s\" {} }", "Must be identifier after <state>: ", 1, "s"},
        {"actor a { state s {}\n state s {} }", "State already defined: ", 2, "s"},
        {"actor a { state s (\"walk\") [auto] {} }", "{ expected; found ", 1, "["},
        {"actor a { state s [5] {} }", "state arg must be either <auto> or string", 1, "5"},
        {"actor a { state s (auto {} }", ") expected; found ", 1, "{"},
        {"actor a { gadget Nothing }", "Class Nothing is not registered.", 1, "Nothing"},
        {"actor a { gadget State }", "Class State must be Gadget.", 1, "State"},
        {"actor a { abstract gadget Namespace }", "Class Namespace must be Gadget.", 1, "Namespace"},
        {"actor a { gadget Rnd r gadget Key r }", "Gadget name r already defined: ", 1, "Key"},
        {"actor a { gadget Rnd\n gadget Rnd }", "Gadget name Rnd already defined: ", 2, "Rnd"},
        {"actor a { gadget Anim anim }", "Gadget name anim already defined: ", 1, "Anim"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EXIT(compile(c.script), ExitedWithCode(1), parserError(c.script, c.message, c.line, c.token));
    }
}

TEST(Parser, OpenBracesAtTheEndAreFatal)
{
    const std::string open[] = {"actor a {", "actor a { state s {}"};
    for (const std::string& s : open)
        EXPECT_EXIT(compile(s), ExitedWithCode(1), exactly("ParserError: ?" + s + ": open actor\nno token"));
    const std::string inState = "actor a { state s { state t {}";
    EXPECT_EXIT(compile(inState), ExitedWithCode(1),
                exactly("ParserError: ?" + inState + ": open state and actor\nno token"));
}

TEST_F(ParserFactory, DerivedScriptCopiesItsBase)
{
    Namespace* base =
        cacheBase("base.def", "actor base { gadget Rnd\n terminal state s { gadget Key k } default state t {} }");
    eRef<Namespace> ns = compile("actor derived extends base {\n gadget Float\n state s { gadget Timer t2 }\n"
                                 " default state u { state x {} }\n}");
    // The base's cached copy is the base script; every state of the derived
    // one refers to the state it was copied from.
    EXPECT_EQ(ns->getBase(), base);
    EXPECT_EQ(ns->getInherited(), base);
    EXPECT_EQ(std::string(*ns->getName()), "derived");
    // A redefined state takes the flags of its new declaration.
    EXPECT_EQ(tree(ns), "derived@0 5:Float:Float {s@1 6:t2:Timer; t@1; u@1+D {x@2}}");
    EXPECT_EQ(ns->getChildren()[0]->getInherited(), base->getChildren()[0]);
    EXPECT_EQ(ns->getChildren()[1]->getInherited(), base->getChildren()[1]);
    EXPECT_EQ(ns->getChildren()[2]->getInherited(), nullptr);
    // The base's own tree is untouched.
    EXPECT_TRUE(base->getChildren()[0]->getTerminal());
    EXPECT_TRUE(base->getChildren()[1]->getDefault());
    EXPECT_EQ(ns->getNumGadgets(), 7);
    EXPECT_EQ(ns->getNumNodes(), 1);
}

TEST_F(ParserFactory, DerivedScriptFaults)
{
    cacheBase("base.def", "actor base { gadget Rnd\n state s { gadget Key k } }");
    struct Case {
        const char* script;
        const char* message;
        const char* token;
    };
    const Case cases[] = {
        // One new body per inherited state.
        {"actor d extends base { state s {} state s {} }", "State already defined: ", "s"},
        // Gadget names clash with those of the inherited chain.
        {"actor d extends base { gadget Float Rnd }", "Gadget name Rnd already defined: ", "Float"},
        {"actor d extends base { state s { gadget Float k } }", "Gadget name k already defined: ", "Float"},
        {"actor d extends base { gadget Anim anim }", "Gadget name anim already defined: ", "Anim"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EXIT(compile(c.script), ExitedWithCode(1), parserError(c.script, c.message, 1, c.token));
    }
}

TEST_F(ParserFactory, SingleBaseIsWorkedOnInACopyNeverInTheCache)
{
    const char* const baseText = "actor Single { prop misc.single = true\n gadget RecGadget q\n"
                                 " default state s { gadget Rnd r }\n state t {} }";
    const std::string baseTree = rootTree("Single", " 3:q:RecGadget {s@1+D 4:r:Rnd; t@1}");
    // Held by the cache alone, the cached base is what the cache hands out;
    // the derived script takes a copy of it all the same.
    Namespace* base = cacheBase("base.def", baseText);
    eRef<Namespace> ns = compile("actor DS extends base { gadget Float f\n default state t { gadget Key k } }");
    ASSERT_NE(static_cast<Namespace*>(ns), base);
    EXPECT_EQ(tree(ns), "DS@0 5:f:Float {s@1; t@1+D 6:k:Key}");
    EXPECT_EQ(ns->getInherited(), base);
    EXPECT_EQ(base->getInherited(), nullptr);
    EXPECT_EQ(ns->getChildren()[0]->getInherited(), base->getChildren()[0]);
    EXPECT_EQ(ns->getBase(), nullptr);
    EXPECT_EQ(ns->getNumGadgets(), 7);

    // The cached base is untouched: name, gadgets, states and their flags.
    EXPECT_EQ(tree(base), baseTree);
    // Another actor loading the base runs the base.
    eRef<eRefCounter> again = theFactory.get("base.def", &emox_parser::parseActorLoader);
    ASSERT_EQ(static_cast<eRefCounter*>(again), base);
    scripttest::TestActor t;
    t.actor->setNamespace(base);
    ASSERT_EQ(t.actor->gadgets.count, 5);
    EXPECT_EQ(std::string(*t.actor->gadgets[3]->getName()), "q");
    base->restart(t.actor);
    EXPECT_EQ(t.path(), "Single s");

    // While the base is in use the cache copies it: the derived script works
    // on that copy as it is, without a second one.
    eRef<Namespace> other = compile("actor DT extends base { state s { gadget Key k } }");
    EXPECT_EQ(tree(other), "DT@0 {s@1 5:k:Key; t@1}");
    EXPECT_EQ(other->getInherited(), base);
    EXPECT_EQ(tree(base), baseTree);
}

TEST_F(ParserFactory, BaseScriptsAreFoundFromTheScriptsFolder)
{
    DiscFolder disc("parser_extends");
    disc.write("actors/base.def", "actor base {\n gadget Rnd\n state s {}\n}\n");
    disc.write("actors/enemy.def", "persistent actor enemy extends base { state s { gadget Key } }");
    disc.write("common/thing.def", "actor thing { gadget Float }");
    disc.write("actors/user.def", "actor user extends common.thing { gadget Rnd }");

    eRef<Namespace> enemy = emox_parser::parseActor("actors/enemy.def");
    EXPECT_EQ(std::string(*enemy->getSourceName()), "actors/enemy.def");
    ASSERT_TRUE(enemy->getBase());
    EXPECT_EQ(std::string(*enemy->getBase()->getName()), "base");
    EXPECT_EQ(std::string(*enemy->getBase()->getSourceName()), "actors/base.def");
    EXPECT_TRUE(enemy->isPersistent());
    EXPECT_EQ(tree(enemy), "enemy@0 {s@1 4:Key:Key}");
    EXPECT_EQ(enemy->getNumGadgets(), 5);

    // A dotted name is a path from the disc's root.
    eRef<Namespace> user = emox_parser::parseActor("actors/user.def");
    ASSERT_TRUE(user->getBase());
    EXPECT_EQ(std::string(*user->getBase()->getName()), "thing");
    EXPECT_EQ(tree(user), "user@0 4:Rnd:Rnd");
}

TEST_F(ParserFactory, ExtendsCycleIsFatal)
{
    DiscFolder disc("parser_cycle");
    disc.write("cyc/a.def", "actor a extends b {}");
    disc.write("cyc/b.def", "actor b\nextends a {}");
    disc.write("cyc/self.def", "actor self extends self {}");
    EXPECT_EXIT(emox_parser::parseActor("cyc/a.def"), ExitedWithCode(1),
                exactly("ParserError: extends cycle: cyc/a.def\ncyc/b.def(1): b"));
    EXPECT_EXIT(emox_parser::parseActor("cyc/self.def"), ExitedWithCode(1),
                exactly("ParserError: extends cycle: cyc/self.def\ncyc/self.def(1): self"));
}

TEST_F(ParserFactory, ActorRunsACompiledScript)
{
    cacheBase("base.def", "actor base { gadget RecGadget g\n default state s { gadget RecGadget h\n state x {} } }");
    eRef<Namespace> ns = compile("actor d extends base { gadget RecGadget k\n default state s { default state x {} } }");
    scripttest::TestActor t;
    t.actor->setNamespace(ns);
    // Each declaration, inherited or new, has its own slot of the table.
    ASSERT_EQ(t.actor->gadgets.count, 6);
    const char* const names[] = {"anim", "timer", "eActorCollision", "g", "h", "k"};
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(t.actor->gadgets[i]) << i;
        EXPECT_EQ(std::string(*t.actor->gadgets[i]->getName()), names[i]);
    }
    EXPECT_TRUE(t.actor->gadgets[5]->getType()->isSpecializationOf(&scripttest::RecGadget::_TypeInfo));
    ns->restart(t.actor);
    EXPECT_EQ(t.path(), "d s x");
}
