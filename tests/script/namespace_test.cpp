// Namespaces: begin, end and restart of an actor's script, the property
// fixer, and archive round trips of state trees with their version rules and
// the checks of a loaded tree.
#include "archiveBytes.h"
#include "core/Cloner.h"
#include "script/Namespace.h"
#include "script/scriptTest.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace scripttest;
using testing::ExitedWithCode;
using Log = std::vector<std::string>;

namespace {

Property* prop(State* s, const char* key, int gadget, int memberKey, float v, Property* parent = nullptr)
{
    auto* p = new Property(key);
    p->setGadgetIndex(gadget);
    p->setMemberOffset(memberKey);
    p->setFloatValue(v);
    p->setParent(parent);
    s->addProp(p);
    return p;
}

// Hero { default A { default A1, A2 }, B }: g0 in Hero, g1 in A1; "value" of
// g0 set in A (1) and A1 (2); "speed" of g0 delivered by message, set in A2.
struct Script {
    eRef<Namespace> ns{new Namespace};
    State* A;
    State* A1;
    State* A2;
    State* B;

    Script()
    {
        ns->setName("Root");
        ns->setDepth(0);
        A = addState(ns, "A", true);
        A1 = addState(A, "A1", true);
        A2 = addState(A, "A2");
        B = addState(ns, "B");
        ns->setNumGadgets(2);
        ns->addGadget(GadgetDesc(&RecGadget::_TypeInfo, 0, "g0"));
        A1->addGadget(GadgetDesc(&RecGadget::_TypeInfo, 1, "g1"));
        Property* inA = prop(A, "value", 0, RecGadget::VALUE, 1.0f);
        prop(A1, "value", 0, RecGadget::VALUE, 2.0f, inA);
        prop(A2, "speed", 0, -1, 4.0f);
        B->setTerminal(true);
        ns->addStringProp("misc", new StringProperty("mesh", "hero"));
        A->addWhen(new TestWhen("ping", new LogCode));
        A->setEnterCode(new LogCode);
    }
};

// An actor with one RecGadget per gadget index of the namespace.
struct Runner {
    TestActor t;
    explicit Runner(Namespace* ns)
    {
        for (int i = 0; i < ns->getNumGadgets(); ++i)
            t.addGadget(("g" + std::to_string(i)).c_str());
        for (RecGadget* g : t.gadgets)
            g->logValue = true;
    }
};

// The tree as text: what a round trip must keep.
void describe(std::ostream& os, State* s, Actor* actor)
{
    os << std::string(size_t(s->getDepth() + 1), ' ') << *s->getName() << " d" << s->getDepth()
       << (s->getDefault() ? " default" : "") << (s->getTerminal() ? " terminal" : "") << "\n";
    for (const GadgetDesc& d : s->getGadgets())
        os << "  gadget " << d.type->getName() << " " << *d.name << " #" << d.index << "\n";
    for (Property* p : s->getProperties())
        os << "  prop " << *p->toString(actor) << (p->getParent() ? " (parent)" : "") << "\n";
    for (StringSection* section : s->getSections())
        for (StringProperty* p : section->getProperties())
            os << "  " << *section->getName() << "." << *p->getKey() << " = " << *p->getValue() << "\n";
    for (When* w : s->getWhens())
        os << "  when " << *w->getMsgName() << "\n";
    for (State* child : s->getChildren())
        describe(os, child, actor);
}

std::string describe(State* s, Actor* actor)
{
    std::ostringstream os;
    describe(os, s, actor);
    return os.str();
}

eRef<Namespace> roundTrip(Namespace* ns)
{
    return loadAs<Namespace>(saveBytes(ns));
}

} // namespace

TEST(Namespace, BeginRestartEnd)
{
    Script s;
    Runner r(s.ns);
    Actor* actor = r.t.actor;
    eventLog.clear();
    s.ns->begin(actor);
    // Each gadget begins in its own state with the values in force there.
    EXPECT_EQ(eventLog, (Log{"g0.begin(Root)", "g1.begin(A1)", "g0.propChanged(speed=  4.00)"}));
    EXPECT_EQ(r.t.path(), "");
    eventLog.clear();
    s.ns->restart(actor);
    EXPECT_EQ(eventLog, (Log{"g0.restart", "g1.restart", "g0.propChanged(speed=  4.00)", "g0.enter(Root) value=1",
                             "g0.enter(A) value=1", "code:", "g1.enter(A1) value=0", "g0.enter(A1) value=2"}));
    EXPECT_EQ(r.t.path(), "Root A A1");
    EXPECT_FALSE(s.ns->checkIfActivePathIsTerminal(actor));
    eventLog.clear();
    s.ns->end(actor);
    EXPECT_EQ(eventLog, (Log{"g0.end(Root)", "g1.end(A1)", "g0.propChanged(speed=  4.00)"}));
    EXPECT_EQ(r.t.gadgets[0]->getOwner(), nullptr);
}

TEST(Namespace, KindAndTerminalPath)
{
    Script s;
    s.ns->setName("Hero");
    eRef<Namespace> derived(new Namespace);
    derived->setName("SuperHero");
    derived->setBase(s.ns);
    EXPECT_TRUE(derived->isKindOf("Hero"));
    EXPECT_TRUE(derived->isKindOf("SuperHero"));
    EXPECT_FALSE(s.ns->isKindOf("SuperHero"));
    EXPECT_FALSE(s.ns->isKindOf("Her"));

    Runner r(s.ns);
    s.ns->restart(r.t.actor);
    eRef<LogCode> toB(new LogCode("shift", s.B, s.ns));
    s.A1->executeCode(toB, &r.t.ctx);
    EXPECT_TRUE(s.ns->checkIfActivePathIsTerminal(r.t.actor));
}

TEST(Namespace, ArchiveRoundTripAndPropertyFixer)
{
    Script s;
    s.ns->setPersistent(true);
    Runner r(s.ns);
    const std::string before = describe(s.ns, r.t.actor);

    eRef<Namespace> loaded = roundTrip(s.ns);
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->needsFixing());
    EXPECT_TRUE(loaded->isPersistent());
    EXPECT_EQ(loaded->getNumGadgets(), 2);
    // Member keys come back dropped ...
    std::string dropped = before;
    for (const char* key : {"[ao: 2]", "[ao: 2]"})
        dropped.replace(dropped.find(key), std::strlen(key), "[ao: -1]");
    EXPECT_EQ(describe(loaded, r.t.actor), dropped);
    // ... and the first begin sets them again from the class, once.
    static int completions;
    completions = 0;
    auto* const compiler = Namespace::_PropertyCompleter;
    Namespace::_PropertyCompleter = [](Namespace*) { ++completions; };
    loaded->begin(r.t.actor);
    Runner second(loaded);
    loaded->begin(second.t.actor);
    Namespace::_PropertyCompleter = compiler;
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(loaded->needsFixing());
    EXPECT_EQ(describe(loaded, r.t.actor), before);

    // The loaded tree runs: parents point into the loaded enclosing states.
    loaded->restart(r.t.actor);
    EXPECT_EQ(r.t.gadgets[0]->value, 2.0f);
    EXPECT_EQ(r.t.path(), "Root A A1");
}

TEST(Namespace, ExtendingScriptRoundTrip)
{
    // An extending script is a clone of its base's tree, each state
    // inheriting the one it was cloned from. Saved from the clone, the
    // base's states are first met as what the clones inherit, so the base's
    // record is read while theirs are still open.
    //
    // Hero { default A { default A1 }, terminal B }: g0 declared at the root,
    // its "value" set in A and in A1 (whose parent is A's).
    eRef<Namespace> hero(new Namespace);
    hero->setName("Hero");
    hero->setDepth(0);
    State* a = addState(hero, "A", true);
    State* a1 = addState(a, "A1", true);
    addState(hero, "B")->setTerminal(true);
    hero->setNumGadgets(1);
    hero->addGadget(GadgetDesc(&RecGadget::_TypeInfo, 0, "g0"));
    prop(a1, "value", 0, RecGadget::VALUE, 2.0f, prop(a, "value", 0, RecGadget::VALUE, 1.0f));
    hero->addStringProp("misc", new StringProperty("mesh", "hero"));
    eCloner cloner(eCloner::CopyAll);
    eRef<Namespace> derived(cloner.clone(hero));
    derived->setName("SuperHero");
    derived->setBase(hero);
    Runner r(hero);
    auto dropKeys = [](std::string text) {
        for (size_t at; (at = text.find("[ao: 2]")) != std::string::npos;)
            text.replace(at, 7, "[ao: -1]");
        return text;
    };

    eRef<Namespace> loaded = roundTrip(derived);
    ASSERT_NE(loaded, nullptr);
    Namespace* base = loaded->getBase();
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(describe(loaded, r.t.actor), dropKeys(describe(derived, r.t.actor)));
    EXPECT_EQ(describe(base, r.t.actor), dropKeys(describe(hero, r.t.actor)));
    EXPECT_EQ(loaded->getInherited(), base);
    State* loadedA1 = loaded->getChild("A")->getChild("A1");
    EXPECT_EQ(loadedA1->getInherited(), base->getChild("A")->getChild("A1"));
    EXPECT_EQ(loadedA1->getInherited()->getOwner()->getOwner(), base);
}

TEST(Namespace, ArchiveVersions)
{
    {
        SCOPED_TRACE("the terminal flag is read from version 123 on");
        eRef<State> s(addState(nullptr, "S"));
        s->setTerminal(true);
        EXPECT_FALSE(loadAs<State>(saveBytes(s, 122))->getTerminal());
        EXPECT_TRUE(loadAs<State>(saveBytes(s, 123))->getTerminal());
    }
    Script s;
    fixture::Bytes bytes = saveBytes(s.ns);
    bytes[4] = 136;
    EXPECT_EXIT(loadBytes(bytes), ExitedWithCode(1), "Namespace::serialize\\(\\): not supported.");

    // A property whose type the class no longer publishes.
    Script changed;
    eRef<Property> p(new Property("value"));
    p->setGadgetIndex(0);
    p->setIntValue(3);
    changed.B->addProp(p);
    eRef<Namespace> loaded = roundTrip(changed.ns);
    Runner r(loaded);
    EXPECT_EXIT(loaded->begin(r.t.actor), ExitedWithCode(1), "Type of value was changed.");
}

TEST(Namespace, LoadedTreesAreChecked)
{
    struct Case {
        const char* what;
        std::function<void(Script&)> spoil;
        const char* message;
    };
    const Case cases[] = {
        {"depth",
         [](Script& s) {
             State* x = s.B;
             for (int depth = 2; depth < kMaxStateDepth + 1; ++depth)
                 x = addState(x, "D");
         },
         "a state depth that does not fit"},
        {"depth against owner", [](Script& s) { s.B->setDepth(2); }, "a state depth that does not fit"},
        {"gadget index", [](Script& s) { s.B->addGadget(GadgetDesc(&RecGadget::_TypeInfo, 2, "g2")); },
         "a gadget index outside the gadget table"},
        {"gadget class", [](Script& s) { s.B->addGadget(GadgetDesc(&State::_TypeInfo, 1, "x")); },
         "gadget 'x' of state 'B' is of State, not a gadget class"},
        {"owner", [](Script& s) { s.A->addChild(addState(s.B, "X")); },
         "a state whose owner is not the state holding it"},
        {"state held twice", [](Script& s) { s.A->addChild(s.A2); }, "a state held twice in the tree"},
        {"inherited circle", [](Script& s) { s.B->setInherited(s.B); }, "states inherit from each other in a circle"},
        {"property index", [](Script& s) { prop(s.B, "value", 5, 1, 0.0f); },
         "a property index outside the gadget or node table"},
        {"parent held by nobody",
         [](Script& s) {
             static eRef<Property> stray(new Property("value"));
             prop(s.B, "value", 0, 1, 0.0f, stray);
         },
         "a property parent that no enclosing state holds"},
        {"node paths", [](Script& s) { s.ns->setNumNodes(1); }, "gadget or node count does not fit the node paths"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Script s;
        c.spoil(s);
        const fixture::Bytes bytes = saveBytes(s.ns);
        EXPECT_EXIT(loadBytes(bytes), ExitedWithCode(1), std::string("bad archive: ") + c.message);
        s.B->setInherited(nullptr);
    }
}
