// The scene root: the current scene, the update order with its event system
// and post-update callbacks, checkpoints, the record, shared scene files.
#include "collision/ALBox.h"
#include "core/discFolder.h"
#include "scene/Scene.h"
#include "scene/sceneActions.h"
#include "scene/engineRegistration.h"
#include "scenetext.h"
#include "sceneTestUtil.h"
#include "staticPoolScope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

const eQuat kIdentity(0, 0, 0, 1);

// Points at the lines of the living Log, or is null when there is none. Recorder writes through it
// unchecked, TreeNode tests it first.
std::vector<std::string>* g_log = nullptr;

// Collects log lines for as long as it lives. Logs must not be nested: the inner destructor would
// leave the pointer null for the outer one.
struct Log {
    std::vector<std::string> lines;
    Log() { g_log = &lines; }
    ~Log() { g_log = nullptr; }
};

// One object that can be registered in three roles; the word before the name tells which role was
// called. A Log must be alive whenever one of them fires.
struct Recorder : ePostUpdateCallback, eCommitable, eExecable {
    std::string name;
    explicit Recorder(const char* n) : name(n) {}
    void postUpdate() override { g_log->push_back("post " + name); }
    void commit() override { g_log->push_back("commit " + name); }
    void immediateExec(eObject*) override { g_log->push_back("event " + name); }
};

// Logs on entry and then hands over to eNode, so a line marks the moment the tree reaches the node
// and the normal behaviour still follows.
class TreeNode : public eNode {
public:
    using eNode::eNode;
    void update(eAnimate* a, float dt, float t, const eSRP* pw, bool moved) override
    {
        if (g_log)
            g_log->push_back("tree " + std::string(*name));
        eNode::update(a, dt, t, pw, moved);
    }
    void commit() override
    {
        if (g_log)
            g_log->push_back("tree commit");
        eNode::commit();
    }
};

// Turns a tree into text, so that two scenes can be compared as a whole with one string
// comparison.
std::string treeText(eNode* root)
{
    std::ostringstream os;
    printSceneTree(os, root);
    return os.str();
}

// The same tangent is used on both sides of the key, so the curve passes through it without a
// kink.
eKey<ePoint3> pointKey(float time, const ePoint3& v, const ePoint3& tangent)
{
    return eKey<ePoint3>(time, v, tangent, tangent);
}

// The quaternion also fills both tangent slots of the key.
eKey<eQuat> turnKey(float time, int angle)
{
    const eQuat q(ePoint3(0, 0, 1), angle, true);
    return eKey<eQuat>(time, q, q, q);
}

// A level: a transform holding a boxed node, and a pivot with two tracks,
// keyed placement curves blended per track, and a child.
eScene* buildLevel()
{
    // The new scene makes itself current and is returned uncounted, so callers put it into an eRef
    // at once.
    eScene* scene = new eScene;
    scene->description = "a small level";
    scene->extraText = "extra";
    // Differs from the 0.5 a fresh scene has, so a load that dropped the field would be noticed.
    scene->bgColour[0] = 0.25f;
    scene->ambient = ePoint4(0.1f, 0.2f, 0.3f, 1);
    eTransform* room = new eTransform("room", scene);
    room->local = eSRP(kIdentity, ePoint3(1, 2, 3), 1);
    eNode* crate = new eNode("crate", room);
    new eALBox(crate, eBox3(ePoint3(-1, -1, -1), ePoint3(1, 1, 1)));
    // Detaching gives up the scene's hold on the room. The extra reference keeps the room and its
    // crate alive until it is attached again.
    eRef<eTransform> keep(room);
    scene->detachChild(room);
    scene->attachChild(room, -1); // again, now with the box in the lists

    ePivot* hero = new ePivot("hero", scene);
    hero->flags &= ~PIVOT_CTRL_MOTION;
    // Both tracks lie on one time axis: idle covers 0 to 20 and walk 20 to 40, so the keys of the
    // walk curves start at 20, not at 0.
    hero->addTrack(new eTrack("idle", 0, 20, LOOP_REPEAT));
    hero->addTrack(new eTrack("walk", 20, 40, LOOP_SINGLE));
    eRef<ePoint3LeafCtrl> bob(new ePoint3LeafCtrl);
    // Outside its keys from 0 to 20 the curve repeats, matching the repeating idle track.
    bob->beforeType = bob->afterType = OORT_CYCLE;
    bob->addKey(pointKey(0, ePoint3(0, 0, 0), ePoint3(0, 0, 1)));
    bob->addKey(pointKey(10, ePoint3(0, 0, 0.5f), ePoint3(0, 0, 0)));
    bob->addKey(pointKey(20, ePoint3(0, 0, 0), ePoint3(0, 0, -1)));
    eRef<ePoint3LeafCtrl> stride(new ePoint3LeafCtrl);
    stride->addKey(pointKey(20, ePoint3(0, 0, 0), ePoint3(8, 0, 0)));
    stride->addKey(pointKey(40, ePoint3(8, 0, 0), ePoint3(8, 0, 0)));
    eRef<eRotationLeafCtrl> turn(new eRotationLeafCtrl);
    turn->addKey(turnKey(20, 0));
    turn->addKey(turnKey(40, 16384));
    // Entries are matched to the pivot's tracks by position, so they must be added in the same
    // order: bob for idle, then stride and turn for walk.
    eRef<eSRPMultiCtrl> multi(new eSRPMultiCtrl);
    multi->addTrack(new eSRPCombineCtrl(bob, nullptr, nullptr));
    multi->addTrack(new eSRPCombineCtrl(stride, turn, nullptr));
    hero->ctrl = static_cast<eCtrl<eSRP>*>(multi);
    new eNode("hat", hero);
    // Idle runs for 5 before walk is started over it with a blend of 10, so the level is handed
    // out in mid-fade with two states active. Saving it then has to cover both.
    hero->play(0, 0, 0);
    hero->update(hero, 5, 0, nullptr, false);
    hero->play(1, 10, 0);
    return scene;
}

} // namespace

TEST(Scene, FreshSceneIsCurrentAndRunsItsClock)
{
    eRef<eScene> a(new eScene);
    EXPECT_EQ(eScene::current(), a);
    EXPECT_EQ(eSceneLink::current(), static_cast<eSceneLink*>(a));
    EXPECT_STREQ(*a->name, "Scene Root");
    EXPECT_EQ(a->bgColour[0], 0.5f);
    EXPECT_EQ(a->bgColour[2], 0.5f);
    EXPECT_EQ(a->ambient.w, 0.0f);
    EXPECT_EQ(a->getDescription(), "");
    ASSERT_NE(a->headState(), nullptr);
    EXPECT_EQ(a->headState()->loopType, LOOP_QUARTZ);
    a->pause(); // the scene drives its own animate: the clock runs on
    for (int i = 0; i < 3; ++i)
        a->update(2.5f, 0);
    // Three updates of 2.5 add up to 7.5 even though pause was called.
    EXPECT_EQ(a->headState()->citt, 7.5f);
    EXPECT_EQ(a->world, eSRP(kIdentity, ePoint3(0, 0, 0), 1));

    {
        // The newest scene takes over as current. Control goes to a and back to b, so that b is
        // the current one when the block destroys it.
        eRef<eScene> b(new eScene);
        EXPECT_EQ(eScene::current(), b);
        a->setAsCurrent();
        EXPECT_EQ(eScene::current(), a);
        b->setAsCurrent();
    }
    // Scene a is still alive here, but the pointer is cleared and does not fall back to it.
    EXPECT_EQ(eScene::current(), nullptr); // the current one was destroyed
    EXPECT_EQ(eSceneLink::current(), nullptr);
}

TEST(Scene, UpdateRunsEventsThenTreeThenCallbacks)
{
    Log log;
    eRef<eScene> s(new eScene);
    eRef<TreeNode> n(new TreeNode("n", s));
    // Each recorder has its own letter, so the log shows the order of registration as well as the
    // order of the phases.
    Recorder first("A"), second("B"), third("C"), event("due");
    s->addPostUpdateCallback(&first);
    s->addPostUpdateCallback(&second);
    s->addPostUpdateCallback(&third);
    s->removePostUpdateCallback(&second);
    Recorder stranger("X");
    s->removePostUpdateCallback(&stranger); // never added: nothing changes
    // Due at 1.5: the first update brings the clock to 1 and leaves it waiting, the second reaches
    // 2 and runs it before the tree.
    s->eventSys.schedule(&event, nullptr, 1.5f);

    s->update(1, 0);
    s->update(1, 0);
    // The event stands ahead of the second "tree n", and A still comes before C once B has been
    // taken out from between them.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"tree n", "post A", "post C", "event due", "tree n", "post A",
                                                   "post C"}));
}

TEST(Scene, CommitAndRestart)
{
    Log log;
    eRef<eScene> s(new eScene);
    eRef<TreeNode> n(new TreeNode("n", s));
    Recorder one("1"), two("2"), event("late");
    s->addCommitable(&one);
    s->addCommitable(&two);
    // The same object is entered twice, giving 1, 2, 1. Removing it once must leave 2, 1, which
    // the order of the log confirms.
    s->addCommitable(&one);
    s->removeCommitable(&one); // the first entry goes
    s->commit();
    EXPECT_EQ(log.lines, (std::vector<std::string>{"commit 2", "commit 1", "tree commit"}));

    log.lines.clear();
    // The event is due at 5 and the clock stops at 2 before the restart, so it is certain to be
    // still waiting when the queue is dropped.
    s->eventSys.schedule(&event, nullptr, 5);
    s->update(2, 0);
    s->restart(nullptr);
    EXPECT_EQ(s->eventSys.pending(), 0); // dropped unrun
    // Ten more steps go well past the due time, so an event that had survived the restart would
    // show up in the log.
    for (int i = 0; i < 10; ++i)
        s->update(1, 0);
    EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(), "event late"), 0);
    // The scene's own clock starts again with its free-running state.
    EXPECT_EQ(s->headState()->citt, 10.0f);
}

TEST(Scene, RecordRoundTripGivesTheSameTree)
{
    // Taken before anything is built and compared after the inner block has released both scenes,
    // so an object leaked by saving or loading changes the count.
    const int before = eObject::_InstanceCount;
    {
        eRef<eScene> s(buildLevel());
        const fixture::Bytes bytes = archiveBytes(s);
        eRef<eScene> back = loadRoot<eScene>(bytes);
        // Loading a scene makes it current, just as constructing one does.
        EXPECT_EQ(eScene::current(), back);
        EXPECT_EQ(treeText(back), treeText(s));
        EXPECT_EQ(back->description, "a small level");
        EXPECT_EQ(back->extraText, "extra");
        EXPECT_EQ(back->bgColour[0], 0.25f);
        EXPECT_EQ(back->ambient.y, 0.2f);
        eNode* crate = static_cast<eGroup*>(back->getChild("room"))->getChild("crate");
        ASSERT_NE(crate->alBox, nullptr);
        EXPECT_TRUE(crate->alBox->isAttached());
        // The box's id is its index in the collision manager's table, and the loaded box must be
        // found at that place.
        EXPECT_EQ(back->collisionMgr.boxAt(crate->alBox->id), crate->alBox);

        // Both play on alike: the fade completes, the older state goes.
        for (int i = 0; i < 12; ++i) {
            s->update(1, 0);
            back->update(1, 0);
        }
        const std::string after = treeText(back);
        EXPECT_EQ(after, treeText(s));
        // Twelve updates of 1 take walk to 12, beyond the blend of 10, so idle has been dropped by
        // then.
        EXPECT_NE(after.find("state 1 \"walk\" time 12.0000"), std::string::npos) << after;
        // The search includes the word "time" so that it matches a playing state; the track's bare
        // name would not be evidence of one.
        EXPECT_EQ(after.find("\"idle\" time"), std::string::npos) << after;
        // A saved scene reloads to the same text again, with every node's
        // world placement marked as moved, so that the first update places
        // everything.
        const fixture::Bytes again = archiveBytes(back);
        setWSCDirty(back);
        EXPECT_EQ(treeText(loadRoot<eScene>(again)), treeText(back));
    }
    EXPECT_EQ(eObject::_InstanceCount, before);
}

TEST(Scene, OlderRecords)
{
    eRef<eScene> s(buildLevel());
    // Below version 115 there is no ambient colour: it becomes opaque black.
    // (Older box records name their boxes through the current scene's
    // table, so the scene saved is made current first.)
    eRef<eScene> v114 = loadRoot<eScene>(archiveBytes(s, false, 114));
    // The saved level has 0.1 here, so 0 shows that the value came from the default and not from
    // the record.
    EXPECT_EQ(v114->ambient.x, 0.0f);
    EXPECT_EQ(v114->ambient.w, 1.0f);
    EXPECT_EQ(treeText(v114), treeText(s));
    // Up to 125 the boxes forget their colliders after loading.
    s->setAsCurrent();
    eRef<eScene> v125 = loadRoot<eScene>(archiveBytes(s, false, 125));
    for (eALBox* b : v125->collisionMgr.table) {
        // The table can have empty slots, which are passed over.
        if (b) {
            EXPECT_EQ(b->colliders.count, 0);
        }
    }
}

TEST(Scene, DebugTextFramesThePivotDump)
{
    eRef<eScene> s(new eScene);
    std::ostringstream os;
    s->dump(os, 0);
    const std::string text = os.str();
    // Each frame line is 66 characters and a newline, which is where the 67 in the comparisons
    // below comes from.
    std::string top(66, '-'), bottom(66, '=');
    top += '\n';
    bottom += '\n';
    EXPECT_EQ(text.substr(0, 67), top);
    EXPECT_NE(text.find("Tracks: \n"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 67), bottom);
}

TEST(Scene, LoadXrefHandsOverOnePivot)
{
    DiscFolder disc("xref");
    // Writes a scene file with the given children, in order; the flag chooses between a pivot and
    // a plain node. The scene lives only for the call, so it is gone before level is made.
    auto write = [&](const char* file, std::initializer_list<std::pair<const char*, bool>> children) {
        eRef<eScene> shared(new eScene);
        for (const auto& [name, pivot] : children) {
            if (pivot)
                new ePivot(name, shared);
            else
                new eNode(name, shared);
        }
        disc.write(file, archiveBytes(shared));
    };
    // A pivot stands before the one called "xref-pivot", so the name has to win over the position.
    // In the next file no pivot has that name and the first pivot is taken, past the plain node.
    write("named.ar", {{"plain", false}, {"first", true}, {"xref-pivot", true}});
    write("first.ar", {{"plain", false}, {"first", true}, {"second", true}});
    write("none.ar", {{"plain", false}});

    // The arena must be ready before loadXref runs, since these loads do not go through
    // MemoryLoad, which would set it up.
    ensureArena();
    // Created after the files are written, so it is the current scene that each loadXref has to
    // put back.
    eRef<eScene> level(new eScene);
    eRef<ePivot> named = eScene::loadXref("named.ar");
    ASSERT_TRUE(named);
    EXPECT_STREQ(*named->name, "xref-pivot");
    // The pivot arrives without a parent, held by the returned reference, which leaves the caller
    // free to attach it to a scene of its own.
    EXPECT_EQ(named->getParent(), nullptr);
    EXPECT_EQ(eScene::current(), level);
    eRef<ePivot> first = eScene::loadXref("first.ar");
    ASSERT_TRUE(first);
    EXPECT_STREQ(*first->name, "first");
    // A file without a pivot gives a null reference, and the current scene is restored in that
    // case too.
    EXPECT_FALSE(eScene::loadXref("none.ar"));
    EXPECT_EQ(eScene::current(), level);
    EXPECT_EQ(eSceneLink::current(), static_cast<eSceneLink*>(level));
    level->attachChild(first, -1);
    EXPECT_EQ(first->getParent(), level);
}

TEST(EngineRegistration, NamesClassesAndFillsTheSineTable)
{
    StaticPoolScope pool;
    // Cleared first, so the 1 checked below must have been written by engineRegistration. Entry
    // 1024 holds the sine's peak, a quarter turn from entry 0.
    sinCosTable[1024] = 0;
    const int sum = engineRegistration();
    EXPECT_EQ(sinCosTable[1024], 1.0f);
    EXPECT_EQ(sinCosTable[0], 0.0f);
    // Unsigned, so that a sum of ids beyond 32 bits wraps with defined behaviour; the returned int
    // is converted before it is compared.
    unsigned want = 0;
    for (const char* name : {"eObject", "eRefCounter", "eALBox", "eALZoneSensor", "eSRPCombineCtrl", "eSoundCtrl", "eBitmap", "eTexture", "eMaterial",
                             "ePrimitive", "eNode", "eGroup", "eTransform", "eSndEmiter", "eSndEmiterBox",
                             "eSndEmiterAmb", "eSndEmiterOmni", "eSndEmiterDir", "eBillboard", "ePivot", "eScene",
                             "eMultiTransform", "eTouchSensor", "eEnvironment", "eGeometry", "eTriMesh", "eGeoEdge", "eCylNode", "eSphNode", "eLight", "eAmbientLight",
                             "eOmniLight", "eDirectionalLight", "eBezierSplineNode", "eModifier", "ePhyTriMesh", "eMorpherMod",
                             "eWSGroup", "eWSGroupCtrl"}) {
        const eTypeInfo* t = eTypeInfo::getTypeInfoByName(name);
        ASSERT_NE(t, nullptr) << name;
        want += t->uid;
        // Looking the type up by its id must lead back to the same record, which fails if two
        // classes share an id.
        EXPECT_EQ(eTypeInfo::getTypeInfoByUID(t->uid), t);
    }
    EXPECT_EQ(unsigned(sum), want);
    for (unsigned uid : {0x8001u, 0xAA3456u, 0x8112u, 0x8222u, 0x34567feu, 0x3005u, 0x3f800001u, 0x3454501u,
                         0x3454502u, 0x3454503u, 0x101f34au, 0x101f34bu, 0xfe10u, 0xff01u, 0x0754u, 0x7546u, 0x44444555u,
                         0x9994523u, 0x9994524u, 0x9994525u, 0x9994527u}) {
        // Creates an object from the id alone, as a loader must, and checks that it reports that
        // same id. No reference is taken, so it is deleted directly.
        eObject* o = eTypeInfo::getTypeInfoByUID(uid)->newObject();
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->getType()->uid, uid);
        delete o;
    }
}
