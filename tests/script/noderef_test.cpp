// Node references: segment patterns, path links over a small scene, the three
// link modes and their reports, binding at an actor's begin, records, and the
// send to a node reference.
#include "archiveBytes.h"
#include "scene/Scene.h"
#include "script/Namespace.h"
#include "script/NodeRef.h"
#include "scriptTest.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

using namespace scripttest;
using testing::ExitedWithCode;

namespace {

using Log = std::vector<std::string>;

// Restores the program-wide link mode.
struct LinkMode {
    // Runs before the constructor body, so it holds the mode that was in force just before this
    // object. Objects may nest: they are destroyed in reverse order, and the outermost one puts
    // back the first mode.
    int saved = NodeRefLinker::_LinkMode;
    explicit LinkMode(int mode) { NodeRefLinker::_LinkMode = mode; }
    ~LinkMode() { NodeRefLinker::_LinkMode = saved; }
};

// An actor that records the messages reaching it.
class Ear : public Actor {
public:
    explicit Ear(const char* name) : Actor(name) {}
    // Turns a message into one line of eventLog, such as "door<light(lamp) from hero": receiver,
    // message name, argument if there is one, sender. The tests compare these lines exactly, so a
    // change of format here breaks their expectations.
    int vhandler(eMsg* msg) override
    {
        std::string line = std::string(*name) + "<" + *msg->name;
        // Only an eRefMsg has a param, so the static_cast below depends on this check. A message
        // of another type is logged without parentheses, which tells "no argument" from a null
        // argument, logged as "(null)".
        if (msg->instanceOf(&eRefMsg::_TypeInfo)) {
            eRefCounter* p = static_cast<eRefMsg*>(msg)->param;
            // The cast gives null both for a null param and for a param that is not a node. The
            // next line therefore tests p again: a node is logged by its name, another object by
            // its type's name.
            auto* node = dynamic_cast<eNode*>(p);
            line += std::string("(") + (node ? *node->getName() : p ? p->getType()->getName() : "null") + ")";
        }
        line += std::string(" from ") + (dynamic_cast<eNode*>(msg->sender) ? *dynamic_cast<eNode*>(msg->sender)->getName() : "-");
        eventLog.push_back(line);
        return 1;
    }
};

// The current scene:
//   level { hero, door, door_01, #lights { lamp }, room { Door, doorway (a group) } }
struct World {
    eRef<eScene> scene{new eScene};
    eGroup* level = new eGroup("level", nullptr);
    Ear* hero = new Ear("hero");
    Ear* door = new Ear("door");
    Ear* door01 = new Ear("door_01");
    eGroup* lights = new eGroup("#lights", nullptr);
    Ear* lamp = new Ear("lamp");
    eGroup* room = new eGroup("room", nullptr);
    Ear* bigDoor = new Ear("Door");
    eGroup* doorway = new eGroup("doorway", nullptr);
    // Read before the constructor body makes this scene current, so the destructor can put the
    // earlier scene back.
    eScene* before = eScene::current();

    World()
    {
        scene->setName("world");
        scene->setAsCurrent();
        scene->attachChild(level, -1);
        for (eNode* n : {static_cast<eNode*>(hero), static_cast<eNode*>(door), static_cast<eNode*>(door01),
                         static_cast<eNode*>(lights), static_cast<eNode*>(room)})
            level->attachChild(n, -1);
        lights->attachChild(lamp, -1);
        room->attachChild(bigDoor, -1);
        room->attachChild(doorway, -1);
    }
    ~World()
    {
        if (before)
            before->setAsCurrent();
    }

    // Links from hero with a fresh linker on each call, so no linker state passes from one path to
    // the next. "#1" is the reference name that the reports print, as in Actor #1(".."). With the
    // default type a group such as level or room does not qualify as a result.
    eNode* link(const char* path, const eTypeInfo* type = &Actor::_TypeInfo)
    {
        NodeRefLinker linker;
        return linker.link(scene, hero, "#1", path, type);
    }
};

// Gives a missing node a printable name, so a failed link shows up as a text mismatch and an empty
// slot stays visible in Scripted::slots().
std::string nameOf(eNode* n)
{
    return n ? std::string(*n->getName()) : std::string("null");
}

} // namespace

TEST(NodeRef, SegmentPatterns)
{
    struct Case {
        const char* text;
        const char* pattern;
        bool match;
    };
    // '?' stands for exactly one character, so "d?or" fits "door" but not "dor". '*' stands for
    // any run, even an empty one: in "doorway" against "d*w*" the first star takes "oor" and the
    // second "ay", while "do*" fits "do" with nothing left over. The whole text must be used up,
    // which is why "*o" fails on "door".
    const Case cases[] = {
        {"door", "do*", true},    {"door", "d?or", true},   {"door", "*r", true},     {"door", "*", true},
        {"", "", true},           {"", "*", true},          {"door", "door", true},   {"do", "do*", true},
        {"door", "", false},      {"", "d", false},         {"door", "Door", false},  {"door", "do", false},
        {"do", "door", false},    {"door", "*o", false},    {"dor", "d?or", false},   {"d", "d*x", false},
        {"doorway", "d*w*", true}, {"dx", "d*", true},      {"ab", "*b", true},       {"b", "*b", true}, {"", "*b", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stringMatch(c.text, c.pattern), c.match) << '"' << c.text << "\" ~ \"" << c.pattern << '"';
}

TEST(NodeRef, PathsFromTheRootAndFromTheActor)
{
    World w;
    struct Case {
        const char* path;
        const eTypeInfo* type;
        const char* found;
    };
    // Paths without a leading '/' start at hero. "../../level/door_01" climbs to level, then to
    // world, and comes down again. "..*" passes level, which is no eScene, and stops at world. In
    // "/level/d?or_*" the '?' takes "o" and the star "01".
    const Case cases[] = {
        {"/", &Actor::_TypeInfo, "world"}, // the root itself, untested
        {".", &eGroup::_TypeInfo, "hero"},
        {"..", &eGroup::_TypeInfo, "level"},
        {"../", &eGroup::_TypeInfo, "level"},
        {"..*", &eScene::_TypeInfo, "world"},
        {"../door", &Actor::_TypeInfo, "door"},
        {"../../level/door_01", &Actor::_TypeInfo, "door_01"},
        {"/level/d?or_*", &Actor::_TypeInfo, "door_01"},
        {"/*/door", &Actor::_TypeInfo, "door"},
        {"/*/Door", &Actor::_TypeInfo, "Door"},            // case-sensitive, at any depth
        {"/*/doorway", &eGroup::_TypeInfo, "doorway"},     // the last step's type
        {"/*/room/doorway", &eGroup::_TypeInfo, "doorway"},
        {"/level/lamp", &Actor::_TypeInfo, "lamp"},        // "#" groups are looked through
        {"/*/lamp", &Actor::_TypeInfo, "lamp"},
        {"/level/#lights", &eGroup::_TypeInfo, "#lights"}, // and can still be named
        {"/*/door*", &Actor::_TypeInfo, "door"},           // the first in child order
        {"../*/Door", &Actor::_TypeInfo, "Door"},
    };
    // Comparing names is enough to identify the node, because no two nodes of World share a name;
    // "door" and "Door" differ in case.
    for (const Case& c : cases)
        EXPECT_EQ(nameOf(w.link(c.path, c.type)), c.found) << c.path;
}

TEST(NodeRef, FailuresInWarningAndSilentModes)
{
    World w;
    struct Case {
        const char* path;
        const eTypeInfo* type;
        std::vector<std::string> reasons; // in print order
    };
    // A failing ".." step reports its own reason first, and the general "node not found" follows.
    // In "../../../../x" the first two steps reach level and world, and the third finds no parent.
    const Case cases[] = {
        {"/*/ghost", &Actor::_TypeInfo, {"node not found"}},
        {"/*/doorway", &Actor::_TypeInfo, {"node not found"}}, // a group, not an actor
        {"..", &Actor::_TypeInfo, {"node is not a Actor", "node not found"}},
        {"../../../../x", &Actor::_TypeInfo, {"no parent found", "node not found"}},
        {"/level/room", &Actor::_TypeInfo, {"node not found"}}, // a group, not an actor
    };
    for (const Case& c : cases) {
        const std::vector<std::string>& reasons = c.reasons;
        LinkMode warn(1);
        testing::internal::CaptureStdout();
        EXPECT_EQ(w.link(c.path, c.type), nullptr) << c.path;
        const std::string out = testing::internal::GetCapturedStdout();
        size_t at = 0;
        for (const std::string& r : reasons) {
            // Each search starts where the last reason was found, so the reasons must appear in
            // the listed order. After a miss the position is npos, and the searches that follow
            // miss as well.
            at = out.find("reason: " + r + ".", at);
            EXPECT_NE(at, std::string::npos) << c.path << ": " << r << " in\n" << out;
        }
        // The exact count catches an additional report that the search for the expected reasons
        // would pass over.
        size_t warnings = 0;
        for (size_t p = out.find("WARNING: "); p != std::string::npos; p = out.find("WARNING: ", p + 1))
            ++warnings;
        EXPECT_EQ(warnings, reasons.size()) << out;

        // Saves mode 1 set by warn and restores it at the end of the pass, before warn restores
        // the mode from outside the loop.
        LinkMode silent(2);
        testing::internal::CaptureStdout();
        EXPECT_EQ(w.link(c.path, c.type), nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    }

    // The whole warning: the separators, the reference, the reason, the
    // actor and its script, and the context of a ".." failure.
    LinkMode warn(1);
    w.hero->setScriptName("Hero");
    testing::internal::CaptureStdout();
    w.link("..");
    const std::string sep = " ------------------------------------------------\n";
    // One call gives two reports, because level is a group and the default type is Actor. Each
    // report has a separator before and after it, hence the two in a row in the middle. Only the
    // first, raised by the ".." step, has a linker context line.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              sep + "WARNING: Failed to link: Actor #1(\"..\").\n\nreason: node is not a Actor.\n\nactor:  "
                    "world::level::hero\nscript: Hero\nlinker context: <..>.\n" +
                  sep + sep +
                  "WARNING: Failed to link: Actor #1(\"..\").\n\nreason: node not found.\n\nactor:  "
                  "world::level::hero\nscript: Hero\n" +
                  sep);
}

TEST(NodeRefDeathTest, FatalFailures)
{
    // Mode 0 ends the program at the first failure; a misplaced '/' or a
    // "*/*/" ends it in every mode, and sets mode 0 on the way.
    struct Case {
        const char* path;
        int mode;
        const char* message;
    };
    // The messages are regular expressions matched against the error output, so literal
    // parentheses and stars are escaped. The linker context shows the rest of the path from the
    // point of confusion: "/door" for "//door". Cases with mode 1 or 2 show that such a path ends
    // the program even where an ordinary failure would not.
    const Case cases[] = {
        {"/*/ghost", 0, "Failed to link: Actor #1\\(\"/\\*/ghost\"\\).\n\nreason: node not found.\n\nactor:  "
                        "world::level::hero\nscript: "},
        {"..", 0, "reason: node is not a Actor.*linker context: <..>"},
        {"//door", 2, "reason: confused with \"/\".*linker context: </door>"},
        {"../*//door", 2, "reason: confused with \"/\""},
        {"/*/*/door", 1, "reason: confused with '\\*/\\*/'.*linker context: <\\*/\\*/door>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The statement runs in a child process, so neither its scene nor its link mode reaches
        // the other cases. If link() returns, exit(0) gives the wrong exit code and the case
        // fails.
        EXPECT_EXIT(
            {
                World w;
                LinkMode mode(c.mode);
                w.link(c.path);
                std::exit(0);
            },
            ExitedWithCode(1), c.message);
    }
}

TEST(NodeRef, OptionsSetTheLinkMode)
{
    // Gives the cases a known starting mode and restores the program's own mode at the end of the
    // test.
    LinkMode keep(0);
    struct Case {
        const eTypeInfo* type;
        const char* option;
        int answer;
        int mode;
    };
    // The cases depend on their order, since each one starts from the mode the last one left.
    // "-other" is refused with -1 and leaves the 2 set by "-snrl". The last case sends "-lnrl" to
    // a different class, which refuses it and leaves the 0 set by "-bonrl".
    const Case cases[] = {
        {&NodeRefLinker::_TypeInfo, "-lnrl", 1, 1},  {&NodeRefLinker::_TypeInfo, "-snrl", 1, 2},
        {&NodeRefLinker::_TypeInfo, "-other", -1, 2}, {&NodeRefLinker::_TypeInfo, "-bonrl", 1, 0},
        {&NodeRefSendInstruction::_TypeInfo, "-lnrl", -1, 0},
    };
    for (const Case& c : cases) {
        eRefMsg msg("parseOption", new eString2(eString(c.option)));
        // The object argument is null: an option is handled by the class through its type info,
        // with no instance.
        EXPECT_EQ(c.type->handler(nullptr, &msg), c.answer) << c.option;
        EXPECT_EQ(NodeRefLinker::_LinkMode, c.mode) << c.option;
    }
    // The log flag is static and outlives the test, so it is saved here and put back by hand. The
    // checks in between are EXPECTs, which do not leave the test early, so the restoring line is
    // reached even when one fails.
    const bool log = NodeRefSendInstruction::_IsLogEnabled;
    eRefMsg nrlog("parseOption", new eString2(eString("-nrlog")));
    EXPECT_EQ(NodeRefSendInstruction::_TypeInfo.handler(nullptr, &nrlog), 1);
    EXPECT_TRUE(NodeRefSendInstruction::_IsLogEnabled);
    NodeRefSendInstruction::_IsLogEnabled = log;
}

namespace {

// Root { me ".", #1 "/*/door"; default Inner { lamp "/*/lamp" } } with a
// gadget in Inner that notes, as it begins, which slots are bound.
struct Scripted {
    World w;
    eRef<Namespace> ns{new Namespace};
    State* inner = nullptr;

    Scripted()
    {
        ns->setName("Hero");
        ns->setDepth(0);
        ns->setNumGadgets(1);
        // Must equal the number of paths added below, since loading a saved namespace rejects a
        // count that does not fit them. The last argument of each NodeRef is the index of its slot
        // and path, counted from 0 across the whole tree: Inner's reference uses 2.
        ns->setNumNodes(3);
        ns->addNodePath(".");
        ns->addNodePath("/*/door");
        ns->addNodePath("/*/lamp");
        ns->addNodeRef(new NodeRef("me", &Actor::_TypeInfo, 0));
        ns->addNodeRef(new NodeRef("#1", &Actor::_TypeInfo, 1));
        inner = addState(ns, "Inner", true);
        inner->addNodeRef(new NodeRef("lamp", &Actor::_TypeInfo, 2));
        inner->addGadget(GadgetDesc(&RecGadget::_TypeInfo, 0, "g"));
        // Comes last, when the counts, paths and gadget are all declared. The tests index hero's
        // gadgets and nodes before any begin, so those tables must already have their full size by
        // then.
        w.hero->setNamespace(ns);
    }
    // Hero's slots in index order, separated by spaces, for example "hero door null" while slot 2
    // is empty.
    std::string slots() const
    {
        std::string s;
        for (eNode* n : w.hero->nodes)
            s += (s.empty() ? "" : " ") + nameOf(n);
        return s;
    }
};

} // namespace

TEST(NodeRef, AnActorsBeginBindsItsEmptySlotsAndItsEndClearsThem)
{
    Scripted s;
    std::string seenAtBegin;
    static_cast<RecGadget*>(static_cast<Gadget*>(s.w.hero->gadgets[0]))->onBegin = [&] { seenAtBegin = s.slots(); };
    // The path of slot 2 leads to lamp, so finding door_01 there after begin proves that a filled
    // slot is not linked again.
    s.w.hero->nodes[2] = s.w.door01; // bound by whoever made the actor: kept
    s.ns->begin(s.w.hero);
    // The enclosing state's references were bound before Inner's gadget began.
    EXPECT_EQ(seenAtBegin, "hero door door_01");
    EXPECT_EQ(s.slots(), "hero door door_01");
    s.ns->end(s.w.hero);
    EXPECT_EQ(s.slots(), "null null null");
    // The end also cleared the slot that was filled by hand, so this begin links it by its path
    // and finds lamp.
    s.ns->begin(s.w.hero);
    EXPECT_EQ(s.slots(), "hero door lamp");

    std::ostringstream out;
    // The last argument is the indent, here two spaces. The node is looked up in hero's slots at
    // the time of the call, so the same reference prints "<not linked>" once its slot is emptied
    // below.
    s.inner->nodeRefs()[0]->dump(s.w.hero, out, 2);
    s.ns->nodeRefs()[1]->dump(s.w.hero, out, 0);
    s.w.hero->nodes[1] = nullptr;
    s.ns->nodeRefs()[1]->dump(s.w.hero, out, 0);
    EXPECT_EQ(out.str(), "  node lamp[\"/*/lamp\"] = world::level::#lights::lamp\n"
                         "node #1[\"/*/door\"] = world::level::door\n"
                         "node #1[\"/*/door\"] = <not linked>\n");
}

TEST(NodeRef, RecordsRoundTripInTheirStates)
{
    Scripted s;
    eRef<Namespace> loaded = loadAs<Namespace>(saveBytes(s.ns));
    // An ASSERT, because the lines below dereference the result.
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->nodeRefs().count, 2);
    NodeRef* ref = loaded->nodeRefs()[1];
    EXPECT_EQ(std::string(*ref->getName()), "#1");
    // Compares addresses: the loaded record must lead back to the type info of the running class.
    EXPECT_EQ(ref->getRequiredType(), &Actor::_TypeInfo);
    EXPECT_EQ(ref->getNodeIndex(), 1);
    ASSERT_EQ(loaded->getChildren().count, 1);
    EXPECT_EQ(loaded->getChildren()[0]->nodeRefs().count, 1);

    eCloner cloner(eCloner::CopyAll);
    eRef<NodeRef> copy(cloner.clone(ref));
    EXPECT_NE(copy, ref);
    // Compares addresses, not characters, so a copy with an equal text of its own would fail.
    EXPECT_EQ(static_cast<const void*>(*copy->getName()), static_cast<const void*>(*ref->getName())); // shared text
    EXPECT_EQ(copy->getNodeIndex(), 1);
}

TEST(NodeRefDeathTest, BadRecords)
{
    {
        eRef<NodeRef> ref(new NodeRef("x", &State::_TypeInfo, 0));
        // Saving happens outside EXPECT_EXIT and must succeed: the required type is checked on
        // loading, not on writing.
        const fixture::Bytes bytes = saveBytes(ref);
        EXPECT_EXIT(loadBytes(bytes), ExitedWithCode(1), "bad archive: node reference 'x' requires State, not a node");
    }
    {
        eRef<NodeRef> ref(new NodeRef("x", nullptr, 0));
        const fixture::Bytes bytes = saveBytes(ref);
        EXPECT_EXIT(loadBytes(bytes), ExitedWithCode(1), "requires no class, not a node class");
    }
    {
        // Slot 3 of a table of three.
        Scripted s;
        // The valid indices are 0 to 2, so 3 is the first one outside. The whole namespace is
        // saved here, unlike the single records above, because the size of the node table belongs
        // to it.
        s.inner->addNodeRef(new NodeRef("far", &Actor::_TypeInfo, 3));
        const fixture::Bytes bytes = saveBytes(s.ns);
        EXPECT_EXIT(loadBytes(bytes), ExitedWithCode(1), "bad archive: a node index outside the node table");
    }
}

TEST(NodeRefSend, SendsToTheBoundNodeWithItsArgumentResolved)
{
    Scripted s;
    // Fills hero's slots. A send looks up its target there, so without this step the cases below
    // would send nothing.
    s.ns->begin(s.w.hero);
    NodeRef* door = s.ns->nodeRefs()[1];
    NodeRef* lamp = s.inner->nodeRefs()[0];
    eRef<eFloat> number(new eFloat(2.0f));
    struct Case {
        const char* name;
        eRef<VoidInstruction> code;
        Log reached;
    };
    // References are resolved against hero before the message leaves. The NodeRef lamp arrives as
    // the node in slot 2 and is logged by its name; GadgetRef(0) arrives as hero's gadget 0, which
    // is no node and is logged by its type.
    const Case cases[] = {
        {"no argument", new NodeRefSendInstruction(door, "open", nullptr), {"door<open from hero"}},
        {"a value goes as it is", new NodeRefSendInstruction(door, "open", number), {"door<open(eFloat) from hero"}},
        {"a node reference is the actor's node", new NodeRefSendInstruction(door, "light", lamp),
         {"door<light(lamp) from hero"}},
        {"a gadget reference is the actor's gadget", new NodeRefSendInstruction(lamp, "use", new GadgetRef(0)),
         {"lamp<use(RecGadget) from hero"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eventLog.clear();
        ExecContext ctx(s.w.hero);
        // The result is null whether or not anything was sent, as the silent cases below show, so
        // only eventLog tells the two apart.
        EXPECT_EQ(c.code->execute(&ctx), nullptr);
        EXPECT_EQ(eventLog, c.reached);
    }

    // Unbound: the reference, or a node argument. Nothing is sent and
    // nothing printed.
    s.w.hero->nodes[2] = nullptr;
    // Slot 2 is the target in the first case and the argument in the other two. In the second case
    // door is still bound in slot 1, so the empty argument alone stops the send.
    const Case silent[] = {
        {"the reference is unbound", new NodeRefSendInstruction(lamp, "use", nullptr), {}},
        {"the argument's slot is empty", new NodeRefSendInstruction(door, "light", lamp), {}},
        {"so is a message's", new MsgInstruction(0, "light", lamp), {}},
    };
    for (const Case& c : silent) {
        SCOPED_TRACE(c.name);
        eventLog.clear();
        ExecContext ctx(s.w.hero);
        testing::internal::CaptureStdout();
        EXPECT_EQ(c.code->execute(&ctx), nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(eventLog, c.reached);
    }
}

TEST(NodeRefSend, TextCopiesAndRecord)
{
    eRef<NodeRef> door(new NodeRef("#1", &Actor::_TypeInfo, 1));
    eRef<eFloat> number(new eFloat(2.0f));
    eRef<NodeRefSendInstruction> send(new NodeRefSendInstruction(door, "open", number));
    // The text needs no actor and leaves the argument out, although this send carries a number.
    EXPECT_EQ(std::string(*send->toString(nullptr)), "send #1.open");

    eCloner cloner(eCloner::CopyAll);
    eRef<NodeRefSendInstruction> copy(cloner.clone(static_cast<NodeRefSendInstruction*>(send)));
    EXPECT_NE(copy, send);
    // Even with CopyAll the clone points to the same NodeRef object.
    EXPECT_EQ(copy->getNodeRef(), door); // shared, not copied

    // The instruction is saved by itself, without a namespace, so its record has to carry the node
    // reference along, with its name and slot index.
    eRef<NodeRefSendInstruction> loaded = loadAs<NodeRefSendInstruction>(saveBytes(send));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(std::string(*loaded->toString(nullptr)), "send #1.open");
    EXPECT_EQ(loaded->getNodeRef()->getNodeIndex(), 1);
}
