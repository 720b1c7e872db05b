// Property completion and property links: defaults from what a gadget class
// publishes, added once, for the gadgets a state and the states it was copied
// from declare; parents from the nearest enclosing state.
#include "core/Archive.h"
#include "script/Parser.h"
#include "script/PropertyCompleter.h"
#include "script/parserTest.h"
#include "script/scriptTest.h"

#include "archiveBytes.h"

#include <gtest/gtest.h>

#include <string>

using namespace parsertest;

using emox_parser::PropertyCompleter;

namespace {

// key=type:value@member, in the state's order, of one gadget's properties.
std::string propsOf(const State* s, int gadget)
{
    static const char* const types[] = {"none", "bool", "float", "int", "string", "gadget", "node"};
    std::string out;
    for (const Property* p : s->getProperties()) {
        if (p->getGadgetIndex() != gadget)
            continue;
        std::string value;
        switch (p->getPropType()) {
        case PROP_BOOL:
            value = p->getBool() ? "1" : "0";
            break;
        case PROP_FLOAT:
            value = std::to_string(p->getFloat());
            break;
        case PROP_STRING:
            value = "'" + std::string(*p->getText()) + "'";
            break;
        default:
            value = std::to_string(p->getInt());
        }
        out += (out.empty() ? "" : " ") + std::string(*p->getKey()) + "=" + types[p->getPropType()] + ":" + value +
               "@" + std::to_string(p->getMemberOffset());
    }
    return out;
}

// Every property of the tree as state/gadget.key.
std::string allProps(const State* s)
{
    std::string out = *s->getName();
    for (const Property* p : s->getProperties())
        out += " " + std::to_string(p->getGadgetIndex()) + "." + *p->getKey();
    for (const State* child : s->getChildren())
        out += " {" + allProps(child) + "}";
    return out;
}

// The published defaults of a PropGadget in order, but for "on" and "rate":
// every form but the free-form string ones.
const std::string kOn = "on=bool:1@1 ";
const std::string kRest = "n=int:7@3 label=string:'x'@4 peer=gadget:0@5 target=node:-1@6 "
                          "speed.max=float:0.000000@7 b2=bool:0@-1 f2=float:0.250000@-1 i2=int:-3@-1 "
                          "s2=string:''@-1 g2=gadget:0@-1 zone=node:-1@-1";
const std::string kDefaults = kOn + "rate=float:1.500000@2 " + kRest;

} // namespace

TEST(PropertyCompleter, CompilingAddsEveryPublishedDefaultOnce)
{
    eRef<Namespace> ns = emox_parser::parseActor("?actor a { gadget PropGadget g\n prop g.rate = 4\n"
                                                 " prop g.note = n\n state s { gadget PropGadget h } }");
    // The one set keeps its value; free-form string properties get none.
    EXPECT_EQ(propsOf(ns, 3), "rate=float:4.000000@2 " + kOn + kRest);
    // A gadget of a nested state is completed there, not around it.
    State* s = ns->getChildren()[0];
    EXPECT_EQ(propsOf(s, 3), "");
    EXPECT_EQ(propsOf(s, 4), kDefaults);

    const std::string once = allProps(ns);
    emox_parser::invokePropertyCompleter(ns);
    EXPECT_EQ(allProps(ns), once);
}

TEST(PropertyCompleter, CompletesTheGadgetsOfTheInheritedChain)
{
    // base { h:4 } <- s { k:5 }, inside a root declaring g:3.
    eRef<Namespace> root(new Namespace);
    root->addGadget(GadgetDesc(&scripttest::PropGadget::_TypeInfo, 3, "g"));
    eRef<State> base(new State("s", nullptr));
    base->addGadget(GadgetDesc(&scripttest::PropGadget::_TypeInfo, 4, "h"));
    State* s = scripttest::addState(root, "s");
    s->setInherited(base);
    s->addGadget(GadgetDesc(&scripttest::PropGadget::_TypeInfo, 5, "k"));

    PropertyCompleter completer;
    completer.action(s);
    for (int gadget : {4, 5})
        EXPECT_EQ(propsOf(s, gadget), kDefaults)
            << gadget;
    EXPECT_EQ(propsOf(s, 3), "");
    // The state the copy came from is left alone.
    EXPECT_EQ(base->getProperties().length(), 0);
}

TEST(PropertyCompleter, LinksToTheNearestEnclosingStateOfTheSameGadgetAndName)
{
    eRef<Namespace> ns = emox_parser::parseActor("?actor a { gadget PropGadget g\n prop g.rate = 1\n"
                                                 " state s { gadget PropGadget h\n prop g.rate = 2\n"
                                                 "  state t { prop g.rate = 3 prop g.n = 5 prop h.rate = 6 } } }");
    State* s = ns->getChildren()[0];
    State* t = s->getChildren()[0];
    struct Case {
        State* state;
        int gadget;
        const char* key;
        Property* parent;
    };
    const Case cases[] = {
        // The namespace's properties have none.
        {ns, 3, "rate", nullptr},
        {ns, 3, "n", nullptr},
        {s, 3, "rate", findProp(ns, 3, "rate")},
        // The nearest one: s, not the root.
        {t, 3, "rate", findProp(s, 3, "rate")},
        // Past states that do not hold it, to a completed default.
        {t, 3, "n", findProp(ns, 3, "n")},
        // The same name of another gadget is no counterpart.
        {t, 4, "rate", findProp(s, 4, "rate")},
        {s, 4, "rate", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(*c.state->getName()) + " " + std::to_string(c.gadget) + "." + c.key);
        Property* p = findProp(c.state, c.gadget, c.key);
        ASSERT_TRUE(p);
        ASSERT_TRUE(!c.parent || c.parent != p);
        EXPECT_EQ(p->getParent(), c.parent);
    }
}

TEST(PropertyCompleter, ALoadedScriptIsCompletedWhenItBegins)
{
    // Compiled without completion, then saved and loaded again.
    eRef<Namespace> compiled = compile("actor a { gadget RecGadget r\n prop r.value = 2\n default state s {} }");
    eRef<Namespace> loaded = loadAs<Namespace>(saveBytes(compiled));
    ASSERT_TRUE(loaded);
    ASSERT_TRUE(loaded->needsFixing());
    EXPECT_EQ(findProp(loaded, 3, "count"), nullptr);

    scripttest::TestActor t;
    t.actor->setNamespace(loaded);
    loaded->begin(t.actor);
    ASSERT_TRUE(findProp(loaded, 3, "count"));
    EXPECT_EQ(findProp(loaded, 3, "count")->getMemberOffset(), scripttest::RecGadget::COUNT);
    EXPECT_EQ(findProp(loaded, 3, "value")->getFloat(), 2.0f);
}
