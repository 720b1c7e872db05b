// An actor running its script: attaching it, begin, restart, update, end,
// copies, termination, its broad-phase box and collision flags, and the
// messages the actor answers itself.
#include "archiveBytes.h"
#include "collision/ALBox.h"
#include "core/Cloner.h"
#include "script/Namespace.h"
#include "script/actorScript.h"
#include "script/collision.h"
#include "script/scriptTest.h"

#include <gtest/gtest.h>

#include <sstream>
#include <utility>
#include <vector>

using namespace scripttest;
using Log = std::vector<std::string>;

namespace {

// Hero { default A { default A1 }, B }: gadget "g0" in Hero, "g1" in A and in
// A1 (two declarations of one class).
struct Hero {
    eRef<Namespace> ns{new Namespace};
    State* A;
    State* A1;
    State* B;

    // Builds the tree the tests below rely on: A and B directly under ns, A1 under A. The defaults
    // lead from Hero through A to A1, so B is reached only by an explicit shift.
    Hero()
    {
        ns->setName("Hero");
        ns->setDepth(0);
        A = addState(ns, "A", true);
        A1 = addState(A, "A1", true);
        B = addState(ns, "B");
        // The count covers the whole script, not just ns. Slots 0, 1 and 2 are shared out over
        // Hero, A and A1, and an attached actor keeps them in one array indexed by those numbers.
        ns->setNumGadgets(3);
        ns->addGadget(GadgetDesc(&RecGadget::_TypeInfo, 0, "g0"));
        A->addGadget(GadgetDesc(&RecGadget::_TypeInfo, 1, "g1"));
        A1->addGadget(GadgetDesc(&RecGadget::_TypeInfo, 2, "g2"));
    }
    // The index is the slot number given in the GadgetDesc. The cast is unchecked, so the slot
    // must hold a RecGadget.
    RecGadget* gadget(Actor* actor, int i) { return static_cast<RecGadget*>(State::gadgetOf(actor, i)); }
    // An actor "hero" running the script: begun and restarted into its states.
    eRef<Actor> started()
    {
        eRef<Actor> actor(new Actor("hero"));
        actor->setNamespace(ns);
        // The order matters: the script has to be attached before it can begin, and begin alone
        // leaves the active path empty. restart then enters the default states, giving the path
        // Hero, A, A1.
        actor->begin();
        actor->restart(actor->getAnimate());
        return actor;
    }
};

// A class whose copy is the gadget itself: one instance serves every actor.
class SharedRec : public RecGadget {
    E_TYPE(SharedRec)
public:
    // Returning this means that attaching the script to a second actor yields the same gadget, so
    // both actors compete for its single owner field.
    eObject* clone(eCloner&) override { return this; }
};

} // namespace

E_REGISTER_CLASS(SharedRec, 0x7e570010, RecGadget, &eObject::handler)

TEST(Actor, SharedGadgetForgetsAnActorThatDies)
{
    eRef<Namespace> ns(new Namespace);
    ns->setName("Post");
    ns->setDepth(0);
    ns->setNumGadgets(1);
    ns->addGadget(GadgetDesc(&SharedRec::_TypeInfo, 0, "shared"));
    eRef<Actor> first(new Actor("first"));
    first->setNamespace(ns);
    eRef<Actor> second(new Actor("second"));
    second->setNamespace(ns);
    Gadget* shared = State::gadgetOf(first, 0);
    ASSERT_EQ(State::gadgetOf(second, 0), shared);
    first->begin();
    second->begin();
    // Each begin writes its own actor into the one owner field, so the later of the two is found
    // there.
    EXPECT_EQ(shared->getOwner(), second);
    // Dying without an end (a level freed whole) leaves no owner behind.
    second = nullptr;
    // The local reference was the only one the test held on the second actor. Its destruction has
    // to clear the owner, or the shared gadget would keep a dangling pointer.
    EXPECT_EQ(shared->getOwner(), nullptr);
    // The first actor has begun too, but the gadget no longer names an owner when it goes, so its
    // destruction also runs through the case of a gadget it does not own.
    first = nullptr;
}

// Takes one actor through attach, begin, restart, update, copy, end and detach. The event log is
// cleared before each step under test, so each comparison shows that step's events alone.
TEST(Actor, ScriptLifecycle)
{
    Hero h;
    eRef<Actor> actor(new Actor("hero"));
    actor->setNamespace(h.ns);
    // The gadgets exist as soon as the script is attached, before begin.
    ASSERT_EQ(actor->gadgets.count, 3);
    EXPECT_EQ(std::string(*h.gadget(actor, 2)->getName()), "g2");
    RecGadget* g0 = h.gadget(actor, 0);
    // Attaching the script the actor already has must keep the existing gadgets: slot 0 still
    // holds the same object.
    actor->setNamespace(h.ns);
    EXPECT_EQ(h.gadget(actor, 0), g0);

    eventLog.clear();
    actor->begin();
    // begin visits the gadgets from the outermost state inwards and passes each the state that
    // declares it, shown in brackets.
    EXPECT_EQ(eventLog, (Log{"g0.begin(Hero)", "g1.begin(A)", "g2.begin(A1)"}));
    EXPECT_EQ(actor->activePathLength, 0);
    actor->begin(); // begun once
    // The log was not cleared, so a size still at 3 means the second begin reached no gadget.
    EXPECT_EQ(eventLog.size(), 3u);

    actor->restart(actor->getAnimate());
    EXPECT_TRUE(actor->isInState("A::A1"));
    eventLog.clear();
    actor->updateCallback(actor->getAnimate());
    EXPECT_EQ(eventLog, (Log{"g0.update", "g1.update", "g2.update"}));
    // All three gadgets match the type asked for. The one from the innermost active state, g2 in
    // A1, is the answer.
    EXPECT_EQ(actor->findGadget(&RecGadget::_TypeInfo), h.gadget(actor, 2));

    // A copy shares the script, copies the gadgets and begins again.
    eCloner cloner(eCloner::CopyAll);
    eRef<Actor> copy(cloner.clone(static_cast<Actor*>(actor)));
    EXPECT_EQ(copy->getNamespace(), h.ns);
    EXPECT_NE(h.gadget(copy, 0), g0);
    // The original is begun and has an active path of three, but the copy starts with none. Its
    // own begin therefore runs in full instead of being skipped as already done.
    EXPECT_EQ(copy->activePathLength, 0);
    eventLog.clear();
    copy->begin();
    EXPECT_EQ(eventLog, (Log{"g0.begin(Hero)", "g1.begin(A)", "g2.begin(A1)"}));

    eventLog.clear();
    actor->end();
    // end goes in the same order as begin, outermost first, not in reverse.
    EXPECT_EQ(eventLog, (Log{"g0.end(Hero)", "g1.end(A)", "g2.end(A1)"}));
    EXPECT_EQ(actor->activePathLength, 0);
    actor->setNamespace(nullptr);
    EXPECT_EQ(actor->gadgets.count, 0);
}

TEST(Actor, TerminalStatesAndPersistentScripts)
{
    {
        Hero h;
        // Set before started(), because the restart in there is what finds A1 on the path and
        // terminates the actor.
        h.A1->setTerminal(true);
        eRef<Actor> actor = h.started();
        EXPECT_TRUE(actor->isTerminal());
        ExecContext ctx(actor);
        eRef<LogCode> toB(new LogCode("shift", h.B, h.ns));
        h.A1->executeCode(toB, &ctx);
        // Cleared after the code has run, so the checks cover the restart alone. It logs no gadget
        // event and lands in B, where the shift pointed, instead of going back to the default
        // A::A1.
        eventLog.clear();
        actor->restart(actor->getAnimate());
        EXPECT_TRUE(eventLog.empty());
        EXPECT_TRUE(actor->isInState("B"));
    }
    {
        Hero h;
        // No state is terminal here: persistence alone makes the actor terminal once it has been
        // restarted.
        h.ns->setPersistent(true);
        eRef<Actor> actor = h.started();
        EXPECT_TRUE(actor->isTerminal());
    }
}

TEST(Actor, MessagesTheActorAnswers)
{
    Hero h;
    eRef<Actor> actor = h.started();
    // Set by hand so that a later change of the flag can only come from the messages.
    actor->flags |= NODE_UPDATABLE;
    eRef<eNode> sender(new eNode("sender", nullptr));

    // A gadget that answers "sleep" keeps the actor awake.
    h.gadget(actor, 1)->answers["sleep"] = 1;
    eMsg sleep("sleep");
    EXPECT_EQ(sender->send(actor, &sleep), 1);
    EXPECT_TRUE(actor->flags & NODE_UPDATABLE);
    h.gadget(actor, 1)->answers.clear();
    EXPECT_EQ(sender->send(actor, &sleep), 1);
    EXPECT_FALSE(actor->flags & NODE_UPDATABLE);
    eMsg awake("awake");
    EXPECT_EQ(sender->send(actor, &awake), 1);
    EXPECT_TRUE(actor->flags & NODE_UPDATABLE);

    eRefMsg test("test", h.gadget(actor, 2));
    testing::internal::CaptureStdout();
    EXPECT_EQ(sender->send(actor, &test), 1);
    const std::string out = testing::internal::GetCapturedStdout();
    // Only the two ends of the printed line are compared: 11 characters up to the actor's name and
    // the last 12 with the message, the gadget's name and the newline.
    EXPECT_EQ(out.substr(0, 11), "XXX: /hero/");
    EXPECT_EQ(out.substr(out.size() - 12), ".test( g2 )\n");

    eRefMsg option("parseOption", new eString2("-noxrefs"));
    // The handler is called without an object, since the option sets a static switch. A known
    // option returns 1, an unknown one -1.
    EXPECT_EQ(Actor::handler(nullptr, &option), 1);
    EXPECT_TRUE(Actor::_NoXRefs);
    // The switch is shared by the whole program, so it is put back for the tests that follow.
    Actor::_NoXRefs = false;
    eRefMsg other("parseOption", new eString2("-other"));
    EXPECT_EQ(Actor::handler(nullptr, &other), -1);
}

TEST(Actor, Record)
{
    Hero h;
    eRef<Actor> actor(new Actor("hero"));
    actor->setScriptName("hero.def");
    actor->setNamespace(h.ns);
    actor->begin();

    eRef<Actor> loaded = loadAs<Actor>(saveBytes(actor));
    ASSERT_NE(loaded->getNamespace(), nullptr);
    EXPECT_NE(loaded->getNamespace(), h.ns);
    // The loaded actor gets a namespace object of its own, not the one in memory, and that object
    // is marked as still needing fixing.
    EXPECT_TRUE(loaded->getNamespace()->needsFixing());
    EXPECT_EQ(std::string(*loaded->scriptName), "hero.def");
    ASSERT_EQ(loaded->gadgets.count, 3);
    EXPECT_EQ(std::string(*loaded->gadgets[1]->getName()), "g1");
    // The gadgets' owner and the begun flag travel with the actor.
    EXPECT_EQ(loaded->gadgets[1]->getOwner(), loaded);
    EXPECT_TRUE(loaded->flags & ACTOR_SCRIPT_BEGUN);
    // The begun flag was loaded with the actor, and begin does nothing on a begun actor. end has
    // to come first; it clears the owner, and the new begin sets it again.
    loaded->end();
    EXPECT_EQ(loaded->gadgets[1]->getOwner(), nullptr);
    loaded->begin();
    EXPECT_EQ(loaded->gadgets[1]->getOwner(), loaded);
    loaded->restart(loaded->getAnimate());
    EXPECT_TRUE(loaded->isInState("A::A1"));

    // A quick save keeps the placement and the script's name only.
    testing::internal::CaptureStdout();
    eArchive ar;
    // The second argument selects the quick save, which shows in the notice about the active path
    // that the actor prints while it is written.
    ar.saveBegin(137, true);
    eSerializable* root = static_cast<Actor*>(actor);
    ar.serializeObject(root);
    ar.saveClose();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "TODO: quick serialize Actor::_activePath\n");
}

namespace {

// The dump's own lines: those at the left margin (the node line and the
// animation line cut to their heads), without the script's braces and
// animation lines, and the two lines saying what is left out.
std::vector<std::string> outline(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // rfind with position 0 is a prefix test. The two notices start with spaces and would
        // otherwise be dropped as indented lines.
        const bool leftOut = line.rfind("   ----", 0) == 0;
        // A brace is dropped only when it is the whole line; indented braces already go with the
        // other indented lines.
        if (line.empty() || (line[0] == ' ' && !leftOut) || line == "{" || line == "}" || line.rfind("anim:", 0) == 0)
            continue;
        // What follows these heads is cut, so the expected text need not repeat the details of the
        // node and animation lines.
        for (const char* head : {"+ Group", "Animate:"})
            if (line.rfind(head, 0) == 0)
                line = head;
        lines.push_back(line);
    }
    return lines;
}

// Sets the two dump switches for one scope.
struct DumpSwitches {
    // The member initialisers run before the constructor's body, so both old values are kept
    // before the body overwrites the switches.
    bool subtree = Actor::_IsDumpSubtreeEnabled;
    bool script = Actor::_IsDumpNamespaceEnabled;
    DumpSwitches(bool subtreeOn, bool scriptOn)
    {
        Actor::_IsDumpSubtreeEnabled = subtreeOn;
        Actor::_IsDumpNamespaceEnabled = scriptOn;
    }
    // Runs on leaving the scope by whatever way, so a failed check cannot leave the switches
    // changed for another test.
    ~DumpSwitches()
    {
        Actor::_IsDumpSubtreeEnabled = subtree;
        Actor::_IsDumpNamespaceEnabled = script;
    }
};

} // namespace

TEST(Actor, DumpFollowsItsSwitches)
{
    enum Script { NONE, BEGUN, RESTARTED };
    const std::string head = "& Actor[Actor]: hero, script: hero.def";
    const std::string noSubtree = "   ---- dump subtree is disabled ----   ";
    const std::string noScript = "   ---- dump namespace is disabled ----   ";
    const std::string todo = "TODO: dump active path";
    const std::string empty = "empty actor, no namespace, no states.";
    const std::string hero = "state Hero  /* no owner */";
    const std::string base = "state HeroBase  /* no owner */";
    // With a script attached, its switch chooses between the path and states and the "disabled"
    // notice. Without one, the "empty actor" line appears whether the switch is on or off.
    const struct {
        const char* what;
        bool subtree, script;
        Script has;
        Log lines;
    } cases[] = {
        {"no script, everything on", true, true, NONE, {head, "+ Group", "Tracks: ", "Animate:", empty, todo}},
        {"no script, everything off", false, false, NONE, {head, noSubtree, empty, todo}},
        {"a running script and the one it extends", false, true, RESTARTED,
         {head, noSubtree, "activePath( 3 item(s) ): Hero A A1", hero, "--- super ---", base, todo}},
        {"a script not yet restarted", false, true, BEGUN,
         {head, noSubtree, "activePath is empty.", hero, "--- super ---", base, todo}},
        {"the subtree without the script", true, false, RESTARTED,
         {head, "+ Group", "Tracks: ", "Animate:", noScript, todo}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Hero h;
        eRef<Namespace> heroBase(new Namespace);
        heroBase->setName("HeroBase");
        heroBase->setDepth(0);
        // Gives the script a base, so that the dump has something to print after the "--- super
        // ---" line.
        h.ns->setBase(heroBase);
        eRef<Actor> actor(new Actor("hero"));
        actor->setScriptName("hero.def");
        if (c.has != NONE) {
            actor->setNamespace(h.ns);
            actor->begin();
        }
        if (c.has == RESTARTED)
            actor->restart(actor->getAnimate());
        DumpSwitches on(c.subtree, c.script);
        std::ostringstream out;
        testing::internal::CaptureStdout();
        actor->dump(out, 0);
        // The notice goes to standard output as well as into the stream, where it is the last line
        // of each expected outline.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), todo + "\n");
        EXPECT_EQ(outline(out.str()), c.lines);
    }
}

namespace {

// Boxes are compared as printed text, so a mismatch shows readable numbers.
std::string text(const eBox3& b)
{
    std::ostringstream os;
    os << b;
    return os.str();
}

} // namespace

TEST(Actor, BroadPhaseBoxFromTheScriptsMiscSizes)
{
    using Props = std::vector<std::pair<const char*, const char*>>;
    // A marker, not a size: the test below takes a positive half.x to mean that a box is expected.
    const ePoint3 none(-1, -1, -1);
    // The rows fix the order of the rules: cylinder, then sphere, then box. A cylinder without a
    // height, or with height 0, is passed over; a box needs all three sizes, and a negative radius
    // gives nothing. Box sizes are full lengths, so 2, 4 and 6 give halves of 1, 2 and 3.
    const struct {
        const char* what;
        Props misc;
        ePoint3 half; // none: no rule applies
    } rows[] = {
        {"cylinder", {{"cylinder.radius", "4"}, {"cylinder.height", "10"}}, ePoint3(10, 10, 20)},
        {"cylinder radius alone: sphere", {{"cylinder.radius", "4"}, {"sphere.radius", "2"}}, ePoint3(3, 3, 3)},
        {"cylinder of height 0: box",
         {{"cylinder.radius", "4"}, {"cylinder.height", "0"}, {"box.x", "2"}, {"box.y", "4"}, {"box.z", "6"}},
         ePoint3(1, 2, 3)},
        {"sphere before box", {{"sphere.radius", "2"}, {"box.x", "2"}, {"box.y", "4"}, {"box.z", "6"}}, ePoint3(3, 3, 3)},
        {"box", {{"box.x", "2"}, {"box.y", "4"}, {"box.z", "6"}}, ePoint3(1, 2, 3)},
        {"box without z", {{"box.x", "2"}, {"box.y", "4"}}, none},
        {"negative sphere", {{"sphere.radius", "-2"}}, none},
        {"nothing", {}, none},
    };
    const ePoint3 p(100, 200, 300);
    const eBox3 someBox(ePoint3(0, 0, 0), ePoint3(1, 1, 1));
    for (const auto& row : rows)
        for (bool hadBox : {false, true}) {
            SCOPED_TRACE(std::string(row.what) + (hadBox ? ", loaded with a box" : ""));
            eRef<Namespace> ns(new Namespace);
            ns->setDepth(0);
            for (const auto& [key, value] : row.misc)
                ns->addStringProp("misc", new StringProperty(key, value));
            eRef<Actor> actor(new Actor("a"));
            // The box is expected around the world position, so this is set before begin builds
            // it. For the row "box" the result runs from (99, 198, 297) to (101, 202, 303).
            actor->world.position = p;
            eNode_placementChanged();
            auto* child = new eGroup("child", actor);
            // One level further down than the child, to show that clearing goes through the whole
            // subtree and not just the direct children.
            auto* grandchild = new eNode("grandchild", child);
            child->setALBox(new eALBox);
            grandchild->setALBox(new eALBox);
            // The reference keeps a replaced box alive, so that its node pointer can still be read
            // after begin.
            eRef<eALBox> old(hadBox ? new eALBox(actor, someBox) : nullptr);
            actor->setNamespace(ns);

            actor->begin();
            const bool sized = row.half.x > 0;
            if (sized) {
                ASSERT_NE(actor->getALBox(), nullptr);
                EXPECT_NE(actor->getALBox(), old);
                EXPECT_EQ(actor->getALBox()->node, actor);
                EXPECT_EQ(text(*actor->getALBox()), text(eBox3(p - row.half, p + row.half)));
                if (old) {
                    EXPECT_EQ(old->node, nullptr);
                }
            } else {
                // When no rule applies, begin leaves things as they were: the loaded box stays, or
                // there is still none.
                EXPECT_EQ(actor->getALBox(), old);
            }
            // An actor with a box answers for its subtree.
            const bool subtreeCleared = sized || hadBox;
            EXPECT_EQ(child->getALBox() == nullptr, subtreeCleared);
            EXPECT_EQ(grandchild->getALBox() == nullptr, subtreeCleared);
        }
}

TEST(Actor, CollisionFlagsOfTheChildrenOrOfTheShapes)
{
    // Without a shape, the result is what the children's masks have in common: 0x03 and 0x07 give
    // 0x03, and the actor's own mask plays no part. With a shape the own mask is returned, except
    // that 0x00FF gives 0.
    const struct {
        const char* what;
        bool set;
        bool shape;
        unsigned short own;
        unsigned want;
    } rows[] = {
        {"no collision set", false, false, 0x1234, 0x03},
        {"a set without shapes", true, false, 0x1234, 0x03},
        {"a set with a shape", true, true, 0x1234, 0x1234},
        {"a shape, the actor colliding with nothing", true, true, 0x00FF, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        eRef<Actor> actor(new Actor("a"));
        new eNode("c1", actor);
        new eNode("c2", actor);
        actor->children[0]->noCollisionFlags = 0x03;
        actor->children[1]->noCollisionFlags = 0x07;
        if (row.set) {
            actor->setCollision(new eActorCollision);
            if (row.shape)
                (new eCollisionSphere)->begin(actor, nullptr);
        }
        // After the shape's begin, which lets a fully masked actor in.
        actor->noCollisionFlags = row.own;
        EXPECT_EQ(actor->getChildrenCollisionFlags(), row.want);
    }
}

TEST(Actor, CommitTerminatesOnATerminalState)
{
    // Without a script the animation decides; with one, a terminal state on the path does, and a
    // moved animation is ignored. The last row shows a persistent script holding off termination
    // here.
    const struct {
        const char* what;
        bool script;
        bool persistent;
        bool terminalOnPath;
        bool animationMoved;
        bool terminated;
    } rows[] = {
        {"no script, animation moved on", false, false, false, true, true},
        {"no script, animation at its start", false, false, false, false, false},
        {"terminal state on the path", true, false, true, false, true},
        {"no terminal state, animation moved on", true, false, false, true, false},
        {"persistent script, terminal state on the path", true, true, true, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        eRef<Namespace> ns(new Namespace);
        ns->setDepth(0);
        ns->setPersistent(row.persistent);
        State* t = addState(ns, "T");
        t->setTerminal(row.terminalOnPath);
        eRef<Actor> actor(new Actor("a"));
        if (row.script) {
            actor->setNamespace(ns);
            // The path is filled in by hand, with the namespace first, instead of through begin
            // and restart. A restart could terminate the actor by itself and hide what commitPivot
            // does.
            actor->_activePath[0] = ns;
            actor->_activePath[1] = t;
            actor->activePathLength = 2;
        }
        actor->addTrack(new eTrack("idle", 0, 10, LOOP_REPEAT));
        actor->addTrack(new eTrack("walk", 0, 10, LOOP_REPEAT));
        actor->playOnRestart = 0;
        // Track 0 is the one named by playOnRestart, so playing track 1 is what "moved on" means
        // in the rows.
        actor->play(row.animationMoved ? 1 : 0, 0.0f, 0.0f);
        actor->commitPivot();
        EXPECT_EQ(actor->isTerminal(), row.terminated);
    }
}

TEST(Actor, FinalizeTerminatesAndAnswersAsTheHandler)
{
    Hero h;
    eRef<Actor> actor = h.started();
    ASSERT_FALSE(actor->isTerminal());
    actor->flags |= NODE_UPDATABLE;
    h.gadget(actor, 1)->answers["ping"] = 7;
    eMsg ping("ping"), sleep("sleep");
    // finalize passes the message on and returns the answer, here the 7 from g1, and it also
    // leaves the actor terminal, which it was not before.
    EXPECT_EQ(actor->finalize(&ping), 7);
    EXPECT_TRUE(actor->isTerminal());
    // The actor is already terminal, yet the message is still handled: no gadget answers "sleep",
    // so the actor does and clears its flag.
    EXPECT_EQ(actor->finalize(&sleep), 1);
    EXPECT_FALSE(actor->flags & NODE_UPDATABLE);
}

TEST(Actor, BeginAttachesTheNamedScriptWhenItHasNone)
{
    // The hook's lambda captures nothing, so it reaches the local script through this static
    // pointer. The pointer is only good while h lives.
    static Hero* named = nullptr;
    Hero h;
    named = &h;
    // The hooks are global. This copy is put back after each of the two begins, so other tests see
    // the original ones.
    const ActorScriptServices saved = actorScript;
    actorScript.reloadScript = [](Actor* a) {
        if (a->scriptName == "hero.def")
            a->setNamespace(named->ns);
    };
    eRef<Actor> actor(new Actor("hero"));
    actor->setScriptName("hero.def");
    eventLog.clear();
    actor->begin();
    actorScript = saved;
    EXPECT_EQ(actor->getNamespace(), h.ns);
    // One call to begin both attaches the script through the hook and begins it, with the same
    // events as for a script attached beforehand.
    EXPECT_EQ(eventLog, (Log{"g0.begin(Hero)", "g1.begin(A)", "g2.begin(A1)"}));
    // Without the hook an actor without a script stays without one.
    actorScript.reloadScript = nullptr;
    eRef<Actor> bare(new Actor("bare"));
    bare->setScriptName("hero.def");
    bare->begin();
    actorScript = saved;
    EXPECT_EQ(bare->getNamespace(), nullptr);
    // Nothing was begun, so the flag stays off although begin was called.
    EXPECT_FALSE(bare->flags & ACTOR_SCRIPT_BEGUN);
}
