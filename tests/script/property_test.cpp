// Properties along the active path, and string properties read by name.
#include "script/scriptTest.h"

#include "scene/Node.h"

#include <gtest/gtest.h>

using namespace scripttest;
using testing::ExitedWithCode;
using Log = std::vector<std::string>;

namespace {

// The caller does not release the returned pointer: addProp hands the property to the state, and
// tests keep the pointer only to pass it as the parent of a property in a deeper state. The parent
// supplies the value written back when that deeper state is left.
Property* floatProp(State* s, int gadget, float v, Property* parent = nullptr, int key = RecGadget::VALUE)
{
    auto* p = new Property("value");
    p->setGadgetIndex(gadget);
    p->setMemberOffset(key);
    p->setFloatValue(v);
    p->setParent(parent);
    s->addProp(p);
    return p;
}

// Root { default A { default A1, A2 } } with gadget g0 declared in Root.
struct Tree {
    TestActor t;
    // Members initialise in declaration order and each addState call uses the owner built above
    // it, so moving a child above its owner would pass an unset pointer.
    eRef<State> root{addState(nullptr, "Root")};
    State* A = addState(root, "A", true);
    State* A1 = addState(A, "A1", true);
    State* A2 = addState(A, "A2");
    RecGadget* g;

    Tree()
    {
        // The first gadget added gets index 0, which the declare call below and the gadget index 0
        // in the tests rely on.
        g = t.gadgets[t.addGadget("g0")];
        t.declare(root, 0);
        // The log is one global for the whole test program, so lines left by an earlier test are
        // dropped here.
        eventLog.clear();
    }
    void shift(State* from, State* to)
    {
        // The owner handed over is A whatever the arguments, so this fits moves between A1 and A2
        // only.
        eRef<LogCode> code(new LogCode("shift", to, A));
        from->executeCode(code, &t.ctx);
    }
};

} // namespace

TEST(Properties, PushedOnEnterAndParentsRestoredOnLeave)
{
    Tree d;
    Property* inA = floatProp(d.A, 0, 1.0f);
    floatProp(d.A1, 0, 2.0f, inA);
    // Only A2 sets the count: leaving A2 leaves it.
    auto* count = new Property("count");
    // This property gets no parent, so there is no outer value to write back when A2 is left.
    count->setGadgetIndex(0);
    count->setMemberOffset(RecGadget::COUNT);
    count->setIntValue(7);
    d.A2->addProp(count);

    d.root->enter(nullptr, &d.t.ctx);
    // A writes 1 first, then A1 writes 2 over it, as states are entered from the outside in.
    EXPECT_EQ(d.g->value, 2.0f);
    d.shift(d.A1, d.A2);
    // Leaving A1 writes back the 1 of its parent property. A2 sets no value of its own, so that 1
    // stays visible.
    EXPECT_EQ(d.g->value, 1.0f);
    EXPECT_EQ(d.g->count, 7);
    d.shift(d.A2, d.A1);
    EXPECT_EQ(d.g->value, 2.0f);
    EXPECT_EQ(d.g->count, 7);
}

TEST(Properties, ValuesSeenByTheGadgetsAsTheyHearEnterAndLeave)
{
    Tree d;
    Property* inA = floatProp(d.A, 0, 1.0f);
    floatProp(d.A1, 0, 2.0f, inA);
    floatProp(d.A2, 0, 3.0f, inA);
    d.g->logValue = true;
    d.root->enter(nullptr, &d.t.ctx);
    // Root has no property, so the 0 is the member's initial value. For A and A1 the new value is
    // already in place when enter is heard.
    EXPECT_EQ(eventLog, (Log{"g0.enter(Root) value=0", "g0.enter(A) value=1", "g0.enter(A1) value=2"}));
    // Pushed before the gadgets hear enter, popped after they hear leave.
    eventLog.clear();
    d.shift(d.A1, d.A2);
    // The leave line still shows 2, so the parent's 1 has not been written back yet; by the enter
    // of A2 the 3 has replaced it.
    EXPECT_EQ(eventLog, (Log{"code:shift", "g0.leave(A1) value=2", "g0.enter(A2) value=3"}));
}

TEST(Properties, DeliveredByMessageWithoutAMemberKey)
{
    // RecGadget answers a propChanged message by logging key and value, which is how the log can
    // show the delivery. The outer property leaves its member offset unset and the inner one sets
    // 0; both must go by message.
    Tree d;
    auto* inA = new Property("text");
    inA->setGadgetIndex(0);
    inA->setStringValue("outer");
    d.A->addProp(inA);
    auto* inA1 = new Property("text");
    inA1->setGadgetIndex(0);
    inA1->setMemberOffset(0);
    inA1->setStringValue("inner");
    inA1->setParent(inA);
    d.A1->addProp(inA1);

    d.root->enter(nullptr, &d.t.ctx);
    // Each message comes before the enter of the state that holds the property, the same order as
    // for values written into members.
    EXPECT_EQ(eventLog, (Log{"g0.enter(Root)", "g0.propChanged(text=outer)", "g0.enter(A)",
                             "g0.propChanged(text=inner)", "g0.enter(A1)"}));
    eventLog.clear();
    d.shift(d.A1, d.A2);
    EXPECT_EQ(eventLog,
              (Log{"code:shift", "g0.leave(A1)", "g0.propChanged(text=outer)", "g0.enter(A2)"}));
    // Nothing was written into the member.
    EXPECT_EQ(std::string(*d.g->text), "");
}

TEST(Properties, EveryMemberType)
{
    Tree d;
    d.t.addGadget("g1");
    eRef<eNode> node(new eNode("door", nullptr));
    // The null entry takes index 0 and moves the door node to index 1, the index the node case
    // asks for.
    d.t.actor->nodes.add(nullptr);
    d.t.actor->nodes.add(node);
    struct Case {
        std::function<void(Property*)> set;
        int key;
        std::function<bool(RecGadget*)> check;
    };
    // Each row sets one type of value, names the key of a member of that type and checks the
    // member. Gadget and node values are indices into the actor's tables, and the node index -1
    // stands for null.
    const Case cases[] = {
        {[](Property* p) { p->setBoolValue(true); }, RecGadget::FLAG, [](RecGadget* g) { return g->flag; }},
        {[](Property* p) { p->setFloatValue(2.5f); }, RecGadget::VALUE, [](RecGadget* g) { return g->value == 2.5f; }},
        {[](Property* p) { p->setIntValue(-4); }, RecGadget::COUNT, [](RecGadget* g) { return g->count == -4; }},
        {[](Property* p) { p->setStringValue("hi"); }, RecGadget::TEXT,
         [](RecGadget* g) { return g->text == "hi"; }},
        {[](Property* p) { p->setGadgetValue(1); }, RecGadget::BUDDY,
         [&](RecGadget* g) { return g->buddy == d.t.gadgets[1]; }},
        {[](Property* p) { p->setNodeValue(1); }, RecGadget::NODE, [&](RecGadget* g) { return g->node == node; }},
        {[](Property* p) { p->setNodeValue(-1); }, RecGadget::NODE, [](RecGadget* g) { return g->node == nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // The member starts out non-null, so the row with index -1 passes only if null is really
        // written.
        d.g->node = node;
        eRef<Property> p(new Property("x"));
        p->setGadgetIndex(0);
        p->setMemberOffset(c.key);
        c.set(p);
        // The property is applied directly to the actor, without a state or an active path.
        p->updateData(d.t.actor);
        EXPECT_TRUE(c.check(d.g));
    }
    // A value of another type than the member's, or a key no member has.
    eRef<Property> wrong(new Property("value"));
    wrong->setGadgetIndex(0);
    wrong->setMemberOffset(RecGadget::FLAG);
    wrong->setFloatValue(1.0f);
    // The statement runs in a child process, so its exit does not end this test. The expected text
    // is a regular expression, hence the escaped brackets; the 1 in it is the key FLAG.
    EXPECT_EXIT(wrong->updateData(d.t.actor), ExitedWithCode(1),
                "Property 'value': gadget g0 \\[RecGadget\\] has no float member under 1.");
    wrong->setMemberOffset(99);
    EXPECT_EXIT(wrong->updateData(d.t.actor), ExitedWithCode(1), "has no float member under 99.");
}

TEST(Properties, AddPropReplacesTheSameGadgetAndKey)
{
    eRef<State> s(new State("S", nullptr));
    auto* a = new Property("value");
    a->setGadgetIndex(0);
    auto* b = new Property("value");
    b->setGadgetIndex(1);
    auto* c = new Property("value");
    c->setGadgetIndex(0);
    // The result is 1 when the list grows and 0 when an entry is replaced. All three leave the key
    // unset, so only the gadget index tells them apart: a and c share 0, b has 1.
    EXPECT_EQ(s->addProp(a), 1);
    EXPECT_EQ(s->addProp(b), 1);
    EXPECT_EQ(s->addProp(a), 0);
    EXPECT_EQ(s->addProp(c), 0);
    ASSERT_EQ(s->getProperties().count, 2);
    // The replacement takes over the slot of a, so the order of the list is kept.
    EXPECT_EQ(s->getProperties()[0], c);
}

TEST(StringProperties, LookupAlongOwners)
{
    // Root { A { A1 } }; A1 extends Base, whose section is never asked.
    eRef<State> root(addState(nullptr, "Root"));
    State* a = addState(root, "A");
    State* a1 = addState(a, "A1");
    eRef<State> base(addState(nullptr, "Base"));
    a1->setInherited(base);
    root->addStringProp("misc", new StringProperty("mesh", "hero"));
    root->addStringProp("misc", new StringProperty("speed", "1"));
    root->addStringProp("mi", new StringProperty("mesh", "short"));
    a->addStringProp("misc", new StringProperty("speed", "3"));
    a->addStringProp("miscx", new StringProperty("mesh", "long"));
    base->addStringProp("misc", new StringProperty("cylinder.radius", "4"));

    struct Case {
        const char* name;
        const char* expected;
    };
    // The nearest owner that has the key wins: speed is 3 from A, while mesh is missing in A's
    // misc and comes from Root. Section names must match whole, so mi, misc and miscx stay apart
    // and mis finds nothing.
    const Case cases[] = {
        {"misc.speed", "3"},  {"misc.mesh", "hero"}, {"mi.mesh", "short"},       {"miscx.mesh", "long"},
        {"mis.mesh", "none"}, {"misc", "none"},      {"misc.cylinder.radius", "none"}, {".mesh", "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(a1->getStringProp(c.name, "none"), c.expected);
    }
    // Given section and key apart and asked of Root itself, the lookup finds Root's 1 and not the
    // 3 of its child A.
    EXPECT_STREQ(root->getStringProp("misc", "speed", "none"), "1");
    EXPECT_EQ(a1->getFloatProp("misc.cylinder.radius", -1.0f), -1.0f);
}

TEST(StringProperties, TypedReadingsAndTheirCache)
{
    eRef<State> s(addState(nullptr, "Root"));
    s->addStringProp("misc", new StringProperty("n", "2.5"));
    // Reading as int, float and int again shows that a reading kept for one type is not returned
    // for the other: 2, 2.5, 2.
    EXPECT_EQ(s->getIntProp("misc.n", 0), 2);
    EXPECT_EQ(s->getFloatProp("misc.n", 0.0f), 2.5f);
    EXPECT_EQ(s->getIntProp("misc.n", 0), 2);
    EXPECT_EQ(s->getIntProp("misc.missing", 9), 9);

    // A second section of the same name merges into the first, later wins.
    EXPECT_EQ(s->addStringProp("misc", new StringProperty("n", "7")), 0);
    EXPECT_EQ(s->addStringProp("misc", new StringProperty("m", "8")), 1);
    EXPECT_EQ(s->getSections().count, 1);
    // The int 2 was read from the old text above, so a kept reading must not outlive the replaced
    // property.
    EXPECT_EQ(s->getIntProp("misc.n", 0), 7);

    const struct {
        const char* text;
        bool value;
    } words[] = {{"1", true}, {"true", true}, {"on", true}, {"0", false}, {"false", false}, {"off", false}};
    for (const auto& w : words) {
        SCOPED_TRACE(w.text);
        s->addStringProp("b", new StringProperty("flag", w.text));
        // The default is the opposite of the expected value, so a lookup that merely fell back to
        // it would fail.
        EXPECT_EQ(s->getBoolProp("b.flag", !w.value), w.value);
    }
    // Any text but the accepted words ends the program; the default covers a missing property, not
    // an unreadable one.
    s->addStringProp("b", new StringProperty("flag", "yes"));
    EXPECT_EXIT(s->getBoolProp("b.flag", false), ExitedWithCode(1),
                "Property.cpp: invalid bool property 'flag' = 'yes'.");
}
