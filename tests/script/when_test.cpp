// Event handlers: who may send a message a handler takes, how it runs its
// code through the state that owns it, how handlers compare, copy, archive
// and print themselves.
#include "archiveBytes.h"
#include "core/Cloner.h"
#include "scriptOfClass.h"
#include "script/Namespace.h"
#include "script/scriptTest.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

using namespace scripttest;
using testing::ExitedWithCode;

namespace {

// A gadget class below RecGadget.
class SubRec : public RecGadget {
    E_TYPE(SubRec)
};

} // namespace

// The base given here is RecGadget, the relation that the matching rows "a class below it" and "a
// class above it" rest on: a handler for RecGadget takes a SubRec, while a handler for SubRec
// refuses a plain RecGadget.
E_REGISTER_CLASS(SubRec, 0x7e570030, RecGadget, &eObject::handler)

namespace {

// The receiver, with gadgets g0 to g3, and the possible senders: actors
// "A" (script Leaf, extending Mid, extending Base), "Mid" (script Mid), "B"
// (script Other), "AB" (no script); the other actor's gadget 3, equal to
// the receiver's; gadgets of RecGadget's subclass and of the base class.
struct Senders {
    TestActor receiver;
    // Filled with the same gadget names as the receiver, so a test can offer a gadget that equals
    // the receiver's in content and slot but is another object.
    TestActor other;
    eRef<Actor> a{new Actor("A")};
    eRef<Actor> mid{new Actor("Mid")};
    eRef<Actor> b{new Actor("B")};
    eRef<Actor> ab{new Actor("AB")};
    eRef<SubRec> sub{new SubRec};
    eRef<Gadget> plain{new Gadget};

    // Sets up every sender once. The matching test reuses them for all its rows, which works
    // because asking a handler whether it takes a message leaves the senders as they are.
    Senders()
    {
        for (const char* name : {"g0", "g1", "g2", "g3"}) {
            receiver.addGadget(name);
            other.addGadget(name);
        }
        // Each list runs from the actor's own script outwards to what it extends, so "Leaf" is A's
        // script and "Base" is two steps away. "B" gets a script outside this chain, and "AB" gets
        // none at all.
        giveScriptOfClass(a, {"Leaf", "Mid", "Base"});
        giveScriptOfClass(mid, {"Mid", "Base"});
        giveScriptOfClass(b, {"Other"});
        // A gadget bearing an actor's name: a handler for sender "A" has to look at the kind of
        // the sender as well as its name, or it would take this one.
        plain->setName("A");
    }
};

} // namespace

TEST(When, MatchesByNameAndSender)
{
    Senders s;
    // A handler of each class for "hit"; sender null means no sender.
    struct Case {
        const char* what;
        // A factory instead of a finished handler, so each row builds its own handler in the loop
        // and drops it at the end of that row.
        std::function<When*()> make;
        // Takes the senders as an argument, so the lambdas in the table need not capture the local
        // stage and can simply pick an object out of it.
        std::function<eObject*(Senders&)> sender;
        const char* msgName;
        bool matches;
    };
    auto me = [] { return new MeWhen("hit", new LogCode); };
    auto world = [] { return new WorldWhen("hit", new LogCode); };
    // A lambda that returns a lambda: the outer call fixes the sender's name, the inner one builds
    // the handler later. Only the pointer is captured, which is enough because the rows pass
    // string literals, and these live as long as the program.
    auto named = [](const char* n) { return [n] { return new ActorInstanceWhen(n, "hit", new LogCode); }; };
    auto ofClass = [](const char* c) { return [c] { return new ActorClassWhen(c, "hit", new LogCode); }; };
    auto gadget = [](int i) { return [i] { return new GadgetInstanceWhen(i, "hit", new LogCode); }; };
    auto gadgetClass = [](const eTypeInfo* t) { return [t] { return new GadgetClassWhen(t, "hit", new LogCode); }; };
    auto none = [](Senders&) -> eObject* { return nullptr; };
    auto actorA = [](Senders& x) -> eObject* { return x.a; };
    auto actorB = [](Senders& x) -> eObject* { return x.b; };
    auto actorMid = [](Senders& x) -> eObject* { return x.mid; };
    auto actorAB = [](Senders& x) -> eObject* { return x.ab; };
    auto receiver = [](Senders& x) -> eObject* { return x.receiver.actor; };
    // Picks one of the receiver's own gadgets by slot. Indices 0 to 3 exist, so a row must not ask
    // for more; the empty slot 7 is given to the handler only, never to this lambda.
    auto own = [](int i) { return [i](Senders& x) -> eObject* { return x.receiver.gadgets[size_t(i)]; }; };
    auto othersG3 = [](Senders& x) -> eObject* { return x.other.gadgets[3]; };
    auto sub = [](Senders& x) -> eObject* { return x.sub; };
    auto plain = [](Senders& x) -> eObject* { return x.plain; };
    const eTypeInfo* rec = &RecGadget::_TypeInfo;
    // Most rows come in pairs that differ in one thing. With gadget(3), own(3) matches but
    // othersG3 does not, so the test is for the same object, not for equal content. With gadget(7)
    // and no sender, both the slot and the sender are absent, and two absent things must not count
    // as a match. The "hits", "hi" and "AB" rows show that names are compared whole, not by
    // prefix.
    const Case cases[] = {
        {"me: another actor", me, actorB, "hit", true},
        {"me: no sender", me, none, "hit", true},
        {"me: another message", me, actorB, "hits", false},
        {"world: the actor itself", world, receiver, "hit", true},
        {"world: a prefix of the name", world, none, "hi", false},
        {"name: that actor", named("A"), actorA, "hit", true},
        {"name: another actor", named("A"), actorB, "hit", false},
        {"name: a longer name", named("A"), actorAB, "hit", false},
        {"name: other case", named("a"), actorA, "hit", false},
        {"name: a gadget of that name", named("A"), plain, "hit", false},
        {"name: no sender", named("A"), none, "hit", false},
        {"name: right actor, other message", named("A"), actorA, "hat", false},
        {"class: its own script", ofClass("Leaf"), actorA, "hit", true},
        {"class: a script extending one that extends it", ofClass("Base"), actorA, "hit", true},
        {"class: a script extending it", ofClass("Mid"), actorA, "hit", true},
        {"class: a script it extends", ofClass("Leaf"), actorMid, "hit", false},
        {"class: an unrelated script", ofClass("Base"), actorB, "hit", false},
        {"class: an actor without script", ofClass("Base"), actorAB, "hit", false},
        {"class: a gadget", ofClass("Base"), sub, "hit", false},
        {"class: no sender", ofClass("Base"), none, "hit", false},
        {"gadget: the very gadget", gadget(3), own(3), "hit", true},
        {"gadget: an equal gadget of another actor", gadget(3), othersG3, "hit", false},
        {"gadget: another gadget of the actor", gadget(3), own(2), "hit", false},
        {"gadget: no sender", gadget(3), none, "hit", false},
        {"gadget: an empty slot and no sender", gadget(7), none, "hit", false},
        {"gadget: the actor itself", gadget(0), receiver, "hit", false},
        {"gadget class: that class", gadgetClass(rec), own(1), "hit", true},
        {"gadget class: a class below it", gadgetClass(rec), sub, "hit", true},
        {"gadget class: a class above it", gadgetClass(&SubRec::_TypeInfo), own(1), "hit", false},
        {"gadget class: an unrelated gadget", gadgetClass(rec), plain, "hit", false},
        {"gadget class: an actor", gadgetClass(rec), actorA, "hit", false},
        {"gadget class: no sender", gadgetClass(rec), none, "hit", false},
        {"gadget class: no class", gadgetClass(nullptr), own(1), "hit", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        eRef<When> when(c.make());
        // The message lives on the stack for one row only, and its sender is set separately
        // because the constructor takes just the name. A null sender is a valid value here and
        // stands for a message that nobody sent.
        eMsg msg(c.msgName);
        msg.sender = c.sender(s);
        // Only the question is asked. No handler code runs, so the log needs no clearing between
        // rows. The actor passed in is the receiver, whose gadget slots the gadget handlers look
        // into.
        EXPECT_EQ(when->canConsumeMsg(&msg, s.receiver.actor), c.matches);
    }
}

TEST(When, ConsumeRunsTheCodeInTheOwningStateAndAnswersOne)
{
    // Root { default A, B }; Root's handler of "go" shifts to B, and its
    // handler of "quiet" has no code.
    TestActor t;
    eRef<State> root(addState(nullptr, "Root"));
    // A is the default child, so entering Root makes "Root A" the active path. A later path of
    // "Root B" can therefore only come from the shift.
    addState(root, "A", true);
    State* b = addState(root, "B");
    root->addWhen(new MeWhen("go", new LogCode("go", b, root)));
    root->addWhen(new WorldWhen("quiet", nullptr));
    root->enter(nullptr, &t.ctx);
    // Drops whatever entering the states may have logged, so the comparison below sees only what
    // the message caused.
    eventLog.clear();

    eMsg go("go");
    // Root owns the handler although its child A is active. The answer 1 means the message was
    // taken; the unknown message further down gets -1.
    EXPECT_EQ(root->routeMsg(&go, &t.ctx), 1);
    EXPECT_EQ(eventLog, std::vector<std::string>{"code:go"});
    EXPECT_EQ(t.path(), "Root B");

    eMsg quiet("quiet");
    // The capture must begin before the message is routed, since the line is printed during that
    // call. Reading the captured text also ends the capture.
    testing::internal::CaptureStdout();
    // A handler with null code still takes the message and answers 1. It prints its line and
    // leaves the active path alone.
    EXPECT_EQ(root->routeMsg(&quiet, &t.ctx), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "when without code\n");
    EXPECT_EQ(t.path(), "Root B");

    eMsg nobody("nobody");
    // No handler in the tree is named "nobody", so the message comes back as not taken.
    EXPECT_EQ(root->routeMsg(&nobody, &t.ctx), -1);
}

TEST(When, FirstAcceptingHandlerOfTheListWins)
{
    // One state, two handlers of "ping": senders named A, then `me`.
    Senders s;
    eRef<State> root(addState(nullptr, "Root"));
    // Order matters: the narrow handler is added first. Were `me` first, it would take messages
    // from A as well, and "from A" would never be logged.
    root->addWhen(new ActorInstanceWhen("A", "ping", new LogCode("from A")));
    root->addWhen(new MeWhen("ping", new LogCode("me")));
    struct Case {
        Actor* sender;
        const char* ran;
    };
    // B is refused by the first handler and falls to the second. A would suit both, so that row is
    // the one that shows list order deciding. No sender fails the name test and again falls to
    // `me`.
    for (const Case& c : {Case{s.b, "code:me"}, Case{s.a, "code:from A"}, Case{nullptr, "code:me"}}) {
        SCOPED_TRACE(c.ran);
        eventLog.clear();
        eMsg ping("ping");
        ping.sender = c.sender;
        EXPECT_EQ(root->routeMsg(&ping, &s.receiver.ctx), 1);
        // Comparing the whole log, not just its first entry, also proves that the second handler
        // did not run after the first had taken the message.
        EXPECT_EQ(eventLog, std::vector<std::string>{c.ran});
    }
}

TEST(When, Equals)
{
    // Two different code objects, handed out so that each pair expected to be equal differs in its
    // code. Equality must therefore ignore the code and rest on the class, the message name and
    // the sender condition.
    eRef<VoidInstruction> code(new LogCode("x"));
    eRef<VoidInstruction> otherCode(new LogCode("y"));
    struct Case {
        const char* what;
        eRef<When> a;
        // A plain pointer to the general base, because the right side may also be a State or null.
        // It owns nothing, so the objects must be kept alive elsewhere.
        eObject* b;
        bool equal;
    };
    // Named like the handlers' message, so that a comparison by name alone would wrongly find it
    // equal.
    eRef<State> state(addState(nullptr, "hit"));
    // Owns the right-hand handlers for as long as the table points at them. The rows refer to them
    // by position, so a new entry belongs at the end, or the indices in the table must move with
    // it.
    eRef<When> keep[] = {
        new MeWhen("hit", otherCode),
        new MeWhen("hot", code),
        new WorldWhen("hit", code),
        new ActorInstanceWhen("A", "hit", otherCode),
        new ActorInstanceWhen("B", "hit", code),
        new ActorClassWhen("A", "hit", code),
        new GadgetInstanceWhen(3, "hit", otherCode),
        new GadgetInstanceWhen(2, "hit", code),
        new GadgetClassWhen(&RecGadget::_TypeInfo, "hit", otherCode),
        new GadgetClassWhen(&SubRec::_TypeInfo, "hit", code),
        new ActorClassWhen("Hero", "hit", otherCode),
        new ActorInstanceWhen("Hero", "hit", code),
    };
    const Case cases[] = {
        {"me, other code", new MeWhen("hit", code), keep[0], true},
        {"me, other message", new MeWhen("hit", code), keep[1], false},
        {"me and world", new MeWhen("hit", code), keep[2], false},
        {"name, other code", new ActorInstanceWhen("A", "hit", code), keep[3], true},
        {"name, other name", new ActorInstanceWhen("A", "hit", code), keep[4], false},
        {"name and class of one text", new ActorInstanceWhen("A", "hit", code), keep[5], false},
        {"gadget, other code", new GadgetInstanceWhen(3, "hit", code), keep[6], true},
        {"gadget, other index", new GadgetInstanceWhen(3, "hit", code), keep[7], false},
        {"gadget class, other code", new GadgetClassWhen(&RecGadget::_TypeInfo, "hit", code), keep[8], true},
        {"gadget class, a class below", new GadgetClassWhen(&RecGadget::_TypeInfo, "hit", code), keep[9], false},
        {"class, other code", new ActorClassWhen("Hero", "hit", code), keep[10], true},
        {"class and name of one text", new ActorClassWhen("Hero", "hit", code), keep[11], false},
        {"a state of that name", new MeWhen("hit", code), state, false},
        {"nothing", new MeWhen("hit", code), nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.a->equals(c.b), c.equal);
        // Asks the same question from the other side, so equality is checked to be symmetric. The
        // cast gives null for the State and for the null row, and the reverse check is skipped
        // there.
        if (auto* w = dynamic_cast<When*>(c.b)) {
            EXPECT_EQ(w->equals(c.a), c.equal);
        }
    }
}

namespace {

// One handler of each class, each for message "m" + its position; the first
// two share one code, and the gadget handlers name g1 and RecGadget.
std::vector<eRef<When>> oneOfEach(VoidInstruction* shared)
{
    // The positions matter to the callers: entries 0 and 1 are expected to share their code, and
    // the number in the message name picks a handler. Six handlers hold five code objects, the
    // shared one and four of their own.
    return {new ActorInstanceWhen("door", "m0", shared),
            new ActorClassWhen("Hero", "m1", shared),
            new GadgetInstanceWhen(1, "m2", new LogCode("gadget")),
            new GadgetClassWhen(&RecGadget::_TypeInfo, "m3", new LogCode("class")),
            new MeWhen("m4", new LogCode("me")),
            new WorldWhen("m5", new LogCode("world"))};
}

} // namespace

TEST(When, CopiedWithTheStateTreeTheCodeThroughTheCloner)
{
    // Root { default A }: A holds one handler of each class.
    TestActor t;
    t.addGadget("g0");
    t.addGadget("g1");
    eRef<State> root(addState(nullptr, "Root"));
    State* a = addState(root, "A", true);
    eRef<LogCode> shared(new LogCode("shared"));
    // The temporary vector lives until the loop ends. After that the handlers stay alive through
    // the state they were added to.
    for (When* w : oneOfEach(shared))
        a->addWhen(w);

    // Counted once the originals exist and before cloning, so the difference is made by the copies
    // alone.
    const int codes = VoidInstruction::_InstanceCount;
    eCloner cloner(eCloner::CopyAll);
    eRef<State> copy(cloner.clone(static_cast<State*>(root)));
    // One copy per code object: the shared one is copied once.
    EXPECT_EQ(VoidInstruction::_InstanceCount, codes + 5);

    // Checked with ASSERT, like the handler count below, because the loop reads through this
    // pointer and indexes both lists with one counter.
    State* copyA = copy->getChild("A");
    ASSERT_NE(copyA, nullptr);
    ASSERT_EQ(copyA->getWhens().count, a->getWhens().count);
    for (int i = 0; i < a->getWhens().count; ++i) {
        When* original = a->getWhens()[i];
        When* w = copyA->getWhens()[i];
        SCOPED_TRACE(original->getType()->getName());
        EXPECT_NE(w, original);
        EXPECT_EQ(w->getType(), original->getType());
        // Equality ignores the code, so this line says nothing about it. The separate checks
        // further down show that the code was copied to a new object of the same class.
        EXPECT_TRUE(w->equals(original));
        EXPECT_EQ(*w->getMsgName(), *original->getMsgName()) << "the name's buffer is shared";
        EXPECT_NE(w->getCode(), original->getCode());
        EXPECT_EQ(w->getCode()->getType(), original->getCode()->getType());
    }
    // The sharing survives the copy: the first two handlers point at one new code object, not at
    // two copies of it.
    EXPECT_EQ(copyA->getWhens()[0]->getCode(), copyA->getWhens()[1]->getCode());

    // The copies take what the originals take.
    copy->enter(nullptr, &t.ctx);
    // Cleared after entering the copied tree, whose default child A holds the handlers, so only
    // the two messages below can fill the log.
    eventLog.clear();
    eMsg msg("m2");
    // The handler for "m2" names slot 1, so the sender has to be this very gadget of the actor
    // that the context belongs to. "m4" needs no sender.
    msg.sender = t.gadgets[1];
    EXPECT_EQ(copy->routeMsg(&msg, &t.ctx), 1);
    eMsg m4("m4");
    EXPECT_EQ(copy->routeMsg(&m4, &t.ctx), 1);
    EXPECT_EQ(eventLog, (std::vector<std::string>{"code:gadget", "code:me"}));
}

TEST(When, ArchiveRoundTrip)
{
    eRef<LogCode> shared(new LogCode);
    for (When* original : oneOfEach(shared)) {
        SCOPED_TRACE(original->getType()->getName());
        // Each handler is saved as the root of its own archive and read back, so the sharing of
        // code between the first two plays no part here.
        eRef<When> loaded = loadAs<When>(saveBytes(original));
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->getType(), original->getType());
        EXPECT_TRUE(loaded->equals(original));
        // Needed besides the equality check, which would pass even if the code had been lost on
        // the way.
        ASSERT_NE(loaded->getCode(), nullptr);
        EXPECT_EQ(loaded->getCode()->getType(), &LogCode::_TypeInfo);
    }
    // A handler without code loads as one; it prints a line when it fires.
    eRef<When> bare = loadAs<When>(saveBytes(eRef<When>(new MeWhen("bare", nullptr))));
    ASSERT_NE(bare, nullptr);
    // Null code must come back as null, not as an error or an empty statement.
    EXPECT_EQ(bare->getCode(), nullptr);
}

TEST(WhenDeathTest, BadArchives)
{
    // A handler record as the root: the class, the message name "hit", the
    // code (written by code), then the extra field (written by extra).
    struct Case {
        const char* what;
        unsigned uid;
        std::function<void(fixture::ArchiveWriter&)> code;
        // Follows the code in the record. Only some classes have such a field: a gadget index or a
        // class reference, and nothing for WorldWhen.
        std::function<void(fixture::ArchiveWriter&)> extra;
        const char* message;
    };
    auto logCode = [](fixture::ArchiveWriter& w) { w.newObject(LogCode::_TypeInfo.uid); };
    auto nothing = [](fixture::ArchiveWriter&) {};
    // Every row but the first writes acceptable code, so its failure comes from the extra field
    // or, in the last row, from the class itself. In the first row an eFloat with its value stands
    // where the code belongs.
    const Case cases[] = {
        {"code that is no statement", WorldWhen::_TypeInfo.uid,
         [](fixture::ArchiveWriter& w) {
             w.newObject(eFloat::_TypeInfo.uid);
             w.f32(1.0f);
         },
         nothing, "archive object of class eFloat where VoidInstruction is expected"},
        {"a negative gadget index", GadgetInstanceWhen::_TypeInfo.uid, logCode,
         [](fixture::ArchiveWriter& w) { w.i32(-1); }, "bad archive: handler 'hit' names gadget index -1"},
        {"no gadget class", GadgetClassWhen::_TypeInfo.uid, logCode, [](fixture::ArchiveWriter& w) { w.typeRef(0); },
         "bad archive: handler 'hit' names no class, not a gadget class"},
        {"a class that is no gadget class", GadgetClassWhen::_TypeInfo.uid, logCode,
         [](fixture::ArchiveWriter& w) { w.typeRef(State::_TypeInfo.uid); },
         "bad archive: handler 'hit' names State, not a gadget class"},
        {"the abstract base", When::_TypeInfo.uid, logCode, nothing, "abstract object deserialization"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The calls below follow the order in which a handler is read: class, name, code, extra
        // field. The name comes before the bad field, which is why the messages can quote 'hit'.
        fixture::ArchiveWriter w;
        w.newObject(c.uid);
        w.string("hit");
        c.code(w);
        c.extra(w);
        const fixture::Bytes bytes = w.bytes();
        // Loading ends the process, so the macro runs it in a child process and checks both exit
        // code 1 and the error text. The bytes are built beforehand, so a failure in the writer
        // could not pass for the expected exit.
        EXPECT_EXIT(loadBytes(bytes), ExitedWithCode(1), c.message);
    }
}

TEST(WhenDeathTest, GadgetIndexBeyondTheScriptsGadgets)
{
    // A script of two gadgets whose handler names the third.
    eRef<Namespace> ns(new Namespace);
    ns->setName("Door");
    ns->setDepth(0);
    // Two gadgets make 0 and 1 the valid indices.
    ns->setNumGadgets(2);
    ns->addWhen(new GadgetInstanceWhen(1, "ok", new LogCode));
    // The control: index 1, the last valid one, loads. The failure below is then due to the added
    // handler and not to the script around it.
    EXPECT_NE(loadAs<Namespace>(saveBytes(ns)), nullptr);
    // Index 2 is the first one outside. Saving accepts it; the range is checked while loading,
    // when the script's gadget count can be compared with the handler's index.
    ns->addWhen(new GadgetInstanceWhen(2, "far", new LogCode));
    const fixture::Bytes bytes = saveBytes(ns);
    EXPECT_EXIT(loadBytes(bytes), ExitedWithCode(1), "bad archive: an event handler's gadget index outside");
}

TEST(When, DumpOfEachClass)
{
    // Indent 2: the header, the braces and the code at the same indent. The
    // gadget handler is named after the actor's gadget; without an actor, or
    // for an empty slot, the sender text is empty.
    TestActor t;
    t.addGadget("g0");
    t.addGadget("trigger");
    // One stream collects all the dumps, so their order here is the order in the golden file.
    // Moving or adding a dump changes the expected text.
    std::ostringstream out;
    eRef<LogCode> shared(new LogCode("open"));
    for (When* w : oneOfEach(shared))
        w->dump(t.actor, out, 2);
    eRef<When>(new MeWhen("bare", nullptr))->dump(t.actor, out, 0);
    // Slot 1 is filled in the test's actor, but no actor is passed, so there is nothing to look
    // the name up in. The next dump has an actor but only two gadgets, so slot 5 is empty. Both
    // must print without a sender's name.
    eRef<When>(new GadgetInstanceWhen(1, "noActor", new LogCode))->dump(nullptr, out, 4);
    eRef<When>(new GadgetInstanceWhen(5, "emptySlot", new LogCode))->dump(t.actor, out, 4);
    EXPECT_EQ(out.str(), goldenText("when_dump.txt", out.str()));
}
