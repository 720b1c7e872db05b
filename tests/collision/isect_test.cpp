// The query framework: which nodes a query reaches and in what order, the
// skip rules, the results through groups, actors and iterateColliders, the
// touch notification, the tree walk beyond its fixed stack, the shape-node
// pre-step and the walk statistics. A recording query logs every triangle it
// is handed, so the order of visits is checked as well as the set.
#include "collision/ALBox.h"
#include "collision/ABTree.h"
#include "collision/ShapeNodes.h"
#include "collision/isectAction.h"
#include "core/Cloner.h"
#include "render/GeoSet.h"
#include "render/TriMesh.h"
#include "scene/Transform.h"
#include "scene/testScene.h"
#include "script/Actor.h"
#include "script/collision.h"
#include "script/scriptOfClass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Besides being a neutral placement, this serves as a marker: the pre-step test stores it in
// objectTransform and then checks that a skipped node leaves it unchanged.
const eSRP kIdentity{eQuat(0, 0, 0, 1), ePoint3(0, 0, 0), 1.0f};

// A triangle list in the parent transform's space, with a tree when it has
// two triangles or more.
eTriMesh* makeMesh(const char* name, eGroup* parent, const std::vector<ePoint3>& corners)
{
    // The mesh comes back as a raw pointer. With a parent, the tree holds it; with a null parent
    // the caller has to take a reference, as IterateColliders does with its vector of eRef.
    eTriMesh* m = new eTriMesh;
    m->setName(name);
    eRef<eGeoSet> s = new eGeoSet;
    // The edit names both the positions and the tree, so the corners must all be written before
    // endEdit closes it. A test that changes the vertex count or the tree later does so outside
    // this bracket, on purpose.
    s->beginEdit(eGeoSet::POSITIONS | eGeoSet::AB_TREE);
    s->setVertexCount(int(corners.size()));
    for (std::size_t i = 0; i < corners.size(); ++i)
        s->positions[0]->data[i] = corners[i];
    s->endEdit();
    m->setGeoSet(s);
    if (parent)
        parent->attachChild(m, -1);
    return m;
}

// One unit triangle per x offset, flat at z = 0.
std::vector<ePoint3> trisAt(std::initializer_list<float> xs)
{
    // Each offset adds three corners, and a triangle's code is the index of its first one. So
    // trisAt({10, 12}) gives six corners and the codes 0 and 3, which is why the logs below read
    // "target:0 target:3".
    std::vector<ePoint3> c;
    for (float x : xs) {
        c.push_back(ePoint3(x, 0, 0));
        c.push_back(ePoint3(x + 1, 0, 0));
        c.push_back(ePoint3(x, 1, 0));
    }
    return c;
}

// Clearing the no-collision flags means that neither the 0xFF rule nor a shared mask bit can skip
// the group, so whatever a row leaves out of its log is due to the row itself.
eGroup* makeGroup(const char* name, eGroup* parent)
{
    eGroup* g = new eGroup(name, parent);
    g->setNoCollisionFlags(0);
    return g;
}

// An actor with a collision set (unless told otherwise) under parent.
Actor* makeActor(const char* name, eGroup* parent, bool withSet = true)
{
    // Without a collision set the walk passes over the actor and its whole subtree, so withSet =
    // false is itself a case under test. The actor is returned raw; with a null parent the caller
    // must attach it or hold it.
    Actor* a = new Actor(name);
    if (parent)
        parent->attachChild(a, -1);
    a->setNoCollisionFlags(0);
    if (withSet)
        a->setCollision(new eActorCollision);
    return a;
}

// A query that logs each triangle it is handed as "mesh:code", and the
// actors and checkers it visits. Triangles of hot meshes are hit; a mesh in
// forced returns that result from its first triangle without a hit.
class Recorder : public eIsectAction {
public:
    // The default box is wide enough to take in the meshes of these tests, so nothing is culled by
    // position unless a test narrows it.
    eBox3 world{ePoint3(-100, -100, -100), ePoint3(100, 100, 100)};
    std::vector<std::string> log;
    std::set<std::string> hot;
    std::map<std::string, int> forced;

    eBox3 getBox() override { return world; }
    // The triangle is logged before any answer is chosen, so the log also shows the triangle that
    // ended a walk. After a hit the result is 0 when the query is to go on and 1 when the mesh is
    // finished; the hit itself is recorded by hit(), not by the return value.
    int processTri(eTriMesh* mesh, int t, int, int) override
    {
        const std::string n = *mesh->getName();
        log.push_back(n + ":" + std::to_string(t));
        // The forced result is looked up before the hot set, so a mesh named in both returns its
        // number and records no hit.
        if (auto f = forced.find(n); f != forced.end())
            return f->second;
        if (hot.count(n)) {
            hit(ePoint3(0, 0, 0));
            return continueAfterHit ? 0 : 1;
        }
        return 0;
    }
    // The entry is written before the base class asks the shapes and walks the children, so "actor
    // A" comes ahead of everything found inside A.
    int isectActor(Actor* actor) override
    {
        log.push_back(std::string("actor ") + *actor->getName());
        return eIsectAction::isectActor(actor);
    }
    // The base class is not called: the radius is the scripted answer, and no sphere is compared
    // with any triangle.
    int isectSphereChecker(eCollisionSphere* shape) override
    {
        log.push_back("sphere " + std::to_string(int(shape->r)));
        return shapeAnswer(int(shape->r));
    }
    // The text depends on the mesh's mark at the moment of the call. A plain "checker" therefore
    // shows that the mark had already been taken off before the base class walks the mesh.
    int isectMeshChecker(eCollisionMesh* shape) override
    {
        log.push_back(shape->getMesh()->flags & NODE_REF_BY_CHECKER ? "checker marked" : "checker");
        return eIsectAction::isectMeshChecker(shape);
    }
    // The pre-step decides first: a nonzero result is logged as skipped and returned with no hit
    // and no notification.
    int isectSphNode(eSphNode* node) override
    {
        const int r = processSphNode(node);
        log.push_back(std::string("sph ") + *node->getName() + (r ? " skipped" : ""));
        if (r)
            return r;
        if (hot.count(*node->getName()))
            hit(ePoint3(0, 0, 0));
        // Notification comes after the possible hit because it reports the state of the hit flag.
        // It also runs on a miss, which is how an earlier touch can end.
        notify(node);
        return 0;
    }
    // A sphere shape's answer is given by its radius: 0 none, 1 or 2 as
    // results, 3 a hit.
    int shapeAnswer(int code)
    {
        if (code == 3) {
            hit(ePoint3(0, 0, 0));
            return continueAfterHit ? 0 : 1;
        }
        return code;
    }
};

// Points compare as their exact text.
std::string pt(const ePoint3& p)
{
    // The stream's default precision keeps six significant digits, and a negative zero prints as
    // "-0", so it would not match a plain 0.
    std::ostringstream os;
    os << p.x << ' ' << p.y << ' ' << p.z;
    return os.str();
}

// An empty list gives an empty string, which is what a row expects when nothing at all may be
// visited.
std::string joined(const std::vector<std::string>& v)
{
    std::string s;
    for (const std::string& x : v)
        s += (s.empty() ? "" : " ") + x;
    return s;
}

// The walk asks an actor's shapes in the order of their begin calls, so the order of addSphere
// calls in a row is the order in its log. The answer travels as the radius and is read back by the
// recorder.
eCollisionSphere* addSphere(Actor* a, int answer, bool active = true, bool enabled = true)
{
    eCollisionSphere* s = new eCollisionSphere;
    s->begin(a, nullptr);
    s->r = float(answer);
    s->active = active;
    s->enabled = enabled;
    return s;
}

// ---- skip rules and the walk

// root: a (x 0), target (x 10 and 12), b (x 20); the search box is set per row.
TEST(IsectWalk, SkipRules)
{
    // Here set runs after the scene and the query are built and just before the walk, so it may
    // change either of them.
    struct Row {
        const char* name;
        std::function<void(eTriMesh* target, Recorder& q)> set;
        const char* log;
    };
    const char* all = "a:0 target:0 target:3 b:0";
    const char* without = "a:0 b:0";
    const std::vector<Row> rows = {
        {"nothing skipped", [](eTriMesh*, Recorder&) {}, all},
        {"disabled", [](eTriMesh* t, Recorder&) { t->flags &= ~NODE_ENABLED; }, without},
        {"excluded", [](eTriMesh* t, Recorder& q) { q.excludedNode = t; }, without},
        {"no collision at all, whatever the mask", [](eTriMesh* t, Recorder&) { t->setNoCollisionFlags(0xFF); },
         without},
        {"a shared mask bit", [](eTriMesh* t, Recorder& q) {
             // 0x20 and 0x30 share the bit 0x20, so the mesh is skipped although the two values
             // differ.
             t->setNoCollisionFlags(0x20);
             q.setNoCollideMask(0x30);
         },
         without},
        {"no shared mask bit", [](eTriMesh* t, Recorder& q) {
             // 0x20 & 0x10 is 0, so the mesh stays in the walk even though both values are
             // nonzero.
             t->setNoCollisionFlags(0x20);
             q.setNoCollideMask(0x10);
         },
         all},
        {"mask 0 skips nothing", [](eTriMesh* t, Recorder&) { t->setNoCollisionFlags(0x7F); }, all},
        {"owned by a collision-mesh gadget", [](eTriMesh* t, Recorder&) { t->setRefByChecker(true); }, without},
        {"own broad-phase box", [](eTriMesh* t, Recorder&) {
             // A node met below the root is passed over when it has a box of its own. The rule
             // does not apply to the node a query starts from: the notification tests call action
             // on an actor and a transform that have boxes.
             new eALBox(t, eBox3(ePoint3(0, 0, 0), ePoint3(1, 1, 1)));
         },
         without},
        // The tree's root box (x 8..15) is entered; the first triangle's box
        // (x 9..12) is only touched.
        {"triangle box only touched", [](eTriMesh*, Recorder& q) { q.world.max.x = 9; }, "a:0"},
        {"triangle box overlapped", [](eTriMesh*, Recorder& q) { q.world.max.x = 9.5f; }, "a:0 target:0"},
        {"flattened transform", [](eTriMesh*, Recorder&) {}, ""},
    };
    // The scene is built anew for each row, since the rows change flags, boxes and placements that
    // would leak into the next one.
    for (const Row& row : rows) {
        eRef<eTransform> root(new eTransform("root", nullptr));
        makeMesh("a", root, trisAt({0}));
        eTriMesh* target = makeMesh("target", root, trisAt({10, 12}));
        makeMesh("b", root, trisAt({20}));
        // The row's function is handed only the target and the query, so the change to the root is
        // made here, chosen by the row's name.
        if (std::string(row.name) == "flattened transform") {
            // The scale is written straight into the world placement, so the change has to be
            // announced by the call that follows. With scale 0 no mesh below the root is tested,
            // hence the empty log.
            root->world.scale = 0.0f;
            eNode_placementChanged();
        }
        Recorder q;
        q.continueAfterHit = 1;
        row.set(target, q);
        // No mesh is hot or forced in these rows, so the result is 0 whether or not the target was
        // skipped; only the log tells the cases apart.
        EXPECT_EQ(q.action(root), 0) << row.name;
        EXPECT_EQ(joined(q.log), row.log) << row.name;
    }
}

TEST(IsectWalk, ActorsAndTheirShapes)
{
    struct Row {
        const char* name;
        std::function<void(Actor*)> set;
        bool withSet;
        const char* log;
        int result;
    };
    const std::vector<Row> rows = {
        {"no collision set: not visited", [](Actor*) {}, false, "after:0", 0},
        {"empty set: the subtree is walked", [](Actor*) {}, true, "actor A part:0 after:0", 0},
        {"inactive and disabled shapes are not asked",
         [](Actor* a) {
             // These two would answer 2 and stop the query if they were asked, so asking either
             // one would change both the log and the result. The third sphere answers 0 and shows
             // that the loop goes on past them.
             addSphere(a, 2, false, true);
             addSphere(a, 2, true, false);
             addSphere(a, 0);
         },
         true, "actor A sphere 0 part:0 after:0", 0},
        {"a shape answering 1 hides the later shapes and the subtree",
         [](Actor* a) {
             // The 1 is used up inside the actor: the sphere with answer 2 and the mesh "part" are
             // passed over, yet the actor reports 0 to its group and "after" is still tested.
             addSphere(a, 0);
             addSphere(a, 1);
             addSphere(a, 2);
         },
         true, "actor A sphere 0 sphere 1 after:0", 0},
        {"a shape answering 2 stops the query",
         [](Actor* a) {
             // Unlike a 1, a 2 leaves the actor and the group as it is: neither the next sphere,
             // "part" nor "after" is reached, and action returns 2.
             addSphere(a, 2);
             addSphere(a, 1);
         },
         true, "actor A sphere 2", 2},
        {"the actor's own mask", [](Actor* a) { a->setNoCollisionFlags(0xFF); }, true, "actor A after:0", 0},
    };
    for (const Row& row : rows) {
        eRef<eGroup> root(makeGroup("root", nullptr));
        Actor* a = makeActor("A", root, row.withSet);
        makeMesh("part", a, trisAt({0}));
        makeMesh("after", root, trisAt({5}));
        row.set(a);
        Recorder q;
        q.continueAfterHit = 1;
        EXPECT_EQ(q.action(root), row.result) << row.name;
        EXPECT_EQ(joined(q.log), row.log) << row.name;
        // Only iterateColliders walks on behalf of a collider, so a query started through action
        // must end with none set, even when it was stopped by a 2.
        EXPECT_EQ(q.currentCollider, nullptr) << row.name;
    }
}

TEST(IsectWalk, CheckerMeshIsTestedOnlyThroughItsGadget)
{
    eRef<eGroup> root(makeGroup("root", nullptr));
    Actor* a = makeActor("A", root);
    // The mesh hangs under the actor before the gadget begins, and begin is not told which mesh to
    // use.
    eTriMesh* m = makeMesh("hull", a, trisAt({0, 4}));
    eCollisionMesh* shape = new eCollisionMesh;
    shape->begin(a, nullptr);
    shape->active = true;
    // An assertion rather than an expectation, since the rest of the test makes sense only if the
    // gadget has taken this hull.
    ASSERT_EQ(shape->getMesh(), m);
    Recorder q;
    q.continueAfterHit = 1;
    q.action(root);
    // The mark is off while the gadget's query runs and back on for the walk
    // of the actor's children, which passes the mesh over.
    EXPECT_EQ(joined(q.log), "actor A checker hull:0 hull:3");
    EXPECT_TRUE(m->flags & NODE_REF_BY_CHECKER);
    a->setCollision(nullptr);
    EXPECT_FALSE(m->flags & NODE_REF_BY_CHECKER) << "a dead gadget leaves the mesh to the scene";
}

TEST(IsectWalk, MeshesWithoutATree)
{
    // One triangle after a strip too short to make one: code 2.
    eRef<eGroup> root(makeGroup("root", nullptr));
    eTriMesh* one = makeMesh("one", root, trisAt({0}));
    // The strips take 2 and 3 vertices. The first is too short for a triangle, so the only one
    // starts at vertex 2, and that index becomes its code.
    one->getGeoSet()->stripLengths = new eGeoArray<unsigned short>(2);
    one->getGeoSet()->stripLengths->data[0] = 2;
    one->getGeoSet()->stripLengths->data[1] = 3;
    // The vertex count has to grow from 3 to 5 before elements 3 and 4 are written, as the array
    // made by makeMesh has room for only three.
    one->getGeoSet()->setVertexCount(5);
    one->getGeoSet()->positions[0]->data[3] = ePoint3(0, 1, 0);
    one->getGeoSet()->positions[0]->data[4] = ePoint3(1, 1, 0);
    // No triangle at all.
    makeMesh("none", root, {ePoint3(0, 0, 0), ePoint3(1, 0, 0)});
    // A tree left over from before the set lost its second triangle.
    eTriMesh* stale = makeMesh("stale", root, trisAt({0, 4}));
    // The old tree still names triangle 3, but its corners 3 to 5 are no longer in the set. The
    // log must hold "stale:0" alone: with a single triangle left, the walk goes by the geometry
    // and not by the tree.
    stale->getGeoSet()->setVertexCount(3);
    // No set.
    eTriMesh* bare = new eTriMesh;
    // A mesh with no geometry set must be passed over without ending the walk or adding to the
    // log.
    root->attachChild(bare, -1);
    Recorder q;
    q.continueAfterHit = 1;
    EXPECT_EQ(q.action(root), 0);
    EXPECT_EQ(joined(q.log), "one:2 stale:0");
}

// ---- results through groups, actors and the broad phase

TEST(IsectResults, ThroughGroups)
{
    // root: g (a, 2 triangles), b (2 triangles).
    struct Row {
        const char* name;
        int continueAfterHit;
        std::function<void(Recorder&)> set;
        const char* log;
        // The returned number and the hit flag are checked apart because they can disagree: a hit
        // with continue-after-hit returns 0, and a forced 2 returns 2 with no hit.
        int result;
        bool hit;
    };
    const std::vector<Row> rows = {
        {"a hit ends the walk", 0, [](Recorder& q) { q.hot = {"a"}; }, "a:0", 1, true},
        {"a hit with continue-after-hit", 1, [](Recorder& q) { q.hot = {"a"}; }, "a:0 a:3 b:0 b:3", 0, true},
        {"1 without a hit ends only that mesh", 0, [](Recorder& q) { q.forced = {{"a", 1}}; }, "a:0 b:0 b:3", 0,
         false},
        {"2 stops everything", 1, [](Recorder& q) { q.forced = {{"a", 2}}; }, "a:0", 2, false},
        {"no hit", 0, [](Recorder&) {}, "a:0 a:3 b:0 b:3", 0, false},
    };
    for (const Row& row : rows) {
        eRef<eGroup> root(makeGroup("root", nullptr));
        // Mesh a sits one group deeper than b, so a result that is to keep b out must pass up
        // through g and then through the root.
        makeMesh("a", makeGroup("g", root), trisAt({0, 5}));
        makeMesh("b", root, trisAt({10, 15}));
        Recorder q;
        q.continueAfterHit = row.continueAfterHit;
        row.set(q);
        EXPECT_EQ(q.action(root), row.result) << row.name;
        EXPECT_EQ(joined(q.log), row.log) << row.name;
        EXPECT_EQ(q.hitFlag, row.hit) << row.name;
    }
}

TEST(IsectResults, IterateColliders)
{
    // Colliders c1, c2, c3 (one triangle each); c2 is hit or answers 2.
    struct Row {
        const char* name;
        int continueAfterHit;
        std::set<std::string> hot;
        std::map<std::string, int> forced;
        const char* log;
        bool result;
    };
    // The setting matters for a 2 here, unlike in a walk through groups: with continueAfterHit the
    // colliders after it are still visited, while action stops at a 2 either way. A 1 without a
    // hit never keeps the next collider from its turn.
    const std::vector<Row> rows = {
        {"stops at the first hit", 0, {"c2"}, {}, "c1:0 c2:0", true},
        {"visits all after a hit", 1, {"c2", "c1"}, {}, "c1:0 c2:0 c3:0", true},
        {"stops at a 2", 0, {}, {{"c2", 2}}, "c1:0 c2:0", false},
        {"goes on after a 2", 1, {"c3"}, {{"c2", 2}}, "c1:0 c2:0 c3:0", true},
        {"nothing hit", 0, {}, {{"c2", 1}}, "c1:0 c2:0 c3:0", false},
    };
    for (const Row& row : rows) {
        eRef<eALBox> box(new eALBox);
        std::vector<eRef<eTriMesh>> nodes;
        for (const char* n : {"c1", "c2", "c3"}) {
            // The meshes have no parent, so this vector holds the references that keep them alive
            // while the box lists them.
            nodes.emplace_back(makeMesh(n, nullptr, trisAt({0})));
            box->colliders.add(nodes.back());
            box->colliders.add(nullptr); // not a node: passed over
        }
        Recorder q;
        q.continueAfterHit = row.continueAfterHit;
        q.hot = row.hot;
        q.forced = row.forced;
        // The result flag and the current collider start with leftovers from an imagined earlier
        // run. The "nothing hit" row can return false only if the call clears the flag first, and
        // the collider must be null again at the end.
        q.resultFlag = true;
        q.currentCollider = nodes[0];
        // The counter is global and goes on rising across tests, so its value is taken first and
        // only the difference of one is checked.
        const unsigned calls = eIsectAction_iterateColliders;
        EXPECT_EQ(q.iterateColliders(box), row.result) << row.name;
        EXPECT_EQ(q.isCollision(), row.result) << row.name;
        EXPECT_EQ(joined(q.log), row.log) << row.name;
        EXPECT_EQ(eIsectAction_iterateColliders, calls + 1) << row.name;
        EXPECT_EQ(q.currentCollider, nullptr) << row.name;
    }
}

TEST(IsectResults, HitFlagIsPerCollider)
{
    // c1 is hit, c2 is not: with continue-after-hit the flag describes c2.
    eRef<eALBox> box(new eALBox);
    eRef<eTriMesh> c1(makeMesh("c1", nullptr, trisAt({0}))), c2(makeMesh("c2", nullptr, trisAt({0})));
    box->colliders.add(c1);
    box->colliders.add(c2);
    Recorder q;
    q.continueAfterHit = 1;
    q.hot = {"c1"};
    // Two flags are at work: the hit flag starts afresh for each collider, while the result flag
    // gathers hits over the whole call. After c1 hit and c2 missed, the call returns true with the
    // hit flag false.
    EXPECT_TRUE(q.iterateColliders(box));
    EXPECT_FALSE(q.hitFlag);
    // Cleaning drops the gathered result, so isCollision no longer reports the contact with c1.
    q.clean();
    EXPECT_FALSE(q.isCollision());
}

// ---- touch notification

class NotifyTest : public ::testing::Test {
protected:
    TestScene scene;
    std::vector<Listener::Got> got;
    Listener* owner = nullptr;

    void SetUp() override
    {
        owner = new Listener(&got, "owner");
        // The owner needs a box too: the touching state belongs to a pair of boxes, the notifier's
        // and that of the node it touches.
        new eALBox(owner, eBox3(ePoint3(-50, -50, -50), ePoint3(50, 50, 50)));
        scene.attachChild(owner, -1);
    }
    // The touch messages the owner got, as "touch A".
    std::string messages()
    {
        // Other messages are left out, and the list is emptied on each call, so every check sees
        // just what was sent since the one before.
        std::string s;
        for (const Listener::Got& g : got)
            if (g.name == "touch" || g.name == "untouch")
                s += (s.empty() ? "" : " ") + std::string(*g.name) + " " + *g.senderName;
        got.clear();
        return s;
    }
    // The box gives the pair a place to keep its touching state, which is what lets a second
    // contact go unreported and a later miss send "untouch".
    Actor* boxedActor(const char* name)
    {
        Actor* a = makeActor(name, nullptr);
        new eALBox(a, eBox3(ePoint3(-1, -1, -1), ePoint3(1, 1, 1)));
        scene.attachChild(a, -1);
        return a;
    }
};

TEST_F(NotifyTest, ActorIsNotifiedOnceAfterItsParts)
{
    Actor* a = boxedActor("A");
    makeMesh("miss", a, trisAt({0}));
    makeMesh("hit", a, trisAt({5}));
    eALBox box;
    box.colliders.add(a);
    Recorder q;
    q.setNotifier(owner);
    q.continueAfterHit = 1;
    // The missing part comes first and the hit part second, so one message for the actor can only
    // be right if it is sent after both have been walked.
    q.hot = {"hit"};
    q.iterateColliders(&box);
    EXPECT_EQ(messages(), "touch A");
    // Still touching: parts notified one by one would have sent "untouch"
    // for the first, then "touch" again for the second.
    q.iterateColliders(&box);
    EXPECT_EQ(messages(), "");
    q.hot.clear();
    q.iterateColliders(&box);
    EXPECT_EQ(messages(), "untouch A");
    // This empties the collider list, so the local box goes out of scope without the actor in it.
    box.colliders.create(0, 0);
}

TEST_F(NotifyTest, CurrentColliderRule)
{
    Actor* a = boxedActor("A");
    eTriMesh* m = makeMesh("m", nullptr, trisAt({0}));
    new eALBox(m, eBox3(ePoint3(0, 0, 0), ePoint3(1, 1, 1)));
    scene.attachChild(m, -1);
    Recorder q;
    q.setNotifier(owner);
    // The flag is set by hand and notify is called directly, so only the choice of node is tested,
    // with no walk involved.
    q.hitFlag = true;
    // Another collider's parts are being visited: nothing.
    q.currentCollider = a;
    q.notify(m);
    EXPECT_EQ(messages(), "");
    // The collider itself, or at top level.
    q.notify(a);
    EXPECT_EQ(messages(), "touch A");
    q.currentCollider = nullptr;
    q.notify(m);
    EXPECT_EQ(messages(), "touch m");
    // Without a notifier nothing is touched.
    q.setNotifier(nullptr);
    // The owner and m are touching by now, so a miss with a notifier set would send "untouch m".
    // Silence shows that the missing notifier is what counts.
    q.hitFlag = false;
    q.notify(m);
    EXPECT_EQ(messages(), "");
}

TEST_F(NotifyTest, ActorVisitedAfterAnEarlierContact)
{
    Actor* a = boxedActor("A");
    makeMesh("part", a, trisAt({0}));
    Recorder q;
    q.setNotifier(owner);
    q.hot = {"part"};
    q.action(a);
    EXPECT_EQ(messages(), "touch A");
    // Its part misses now; the earlier contact of the run stays visible.
    q.hot.clear();
    // The flag is preset to stand for a contact found earlier in the same run. The actor must
    // judge by its own parts, which miss, and so send "untouch"; afterwards the flag must read
    // true again, or the earlier contact would be lost.
    q.hitFlag = true;
    q.action(a);
    EXPECT_EQ(messages(), "untouch A");
    EXPECT_TRUE(q.hitFlag);
}

TEST_F(NotifyTest, ShapeNodeNotifiesItself)
{
    eTransform* t = new eTransform("t", nullptr);
    eSphNode* s = new eSphNode;
    s->setName("s");
    s->radius = 1;
    s->setNoCollisionFlags(0);
    // The radius was written directly, so the bound has to be marked as out of date for the
    // pre-step to compare the right box.
    s->dirtyBoxBound();
    t->attachChild(s, -1);
    new eALBox(t, eBox3(ePoint3(-1, -1, -1), ePoint3(1, 1, 1)));
    t->setNoCollisionFlags(0);
    t->setName("t");
    scene.attachChild(t, -1);
    Recorder q;
    q.setNotifier(owner);
    q.hot = {"s"};
    q.action(t);
    // The touching state is kept with the box of t, the nearest with one.
    EXPECT_EQ(messages(), "touch s");
    EXPECT_EQ(joined(q.log), "sph s");
    // The message names s, but the pair looked up is that of the owner's box and t's box, since s
    // has no box of its own.
    EXPECT_TRUE(eALBox::getPair(owner->getALBox(), t->getALBox()) & PAIR_TOUCH);
}

// ---- the fixed stack

TEST(IsectWalk, TreeDeeperThanTheFixedStack)
{
    // A chain of 2,500 nodes, each with a leaf as its second child: every
    // second child waits on the stack until the bottom is reached.
    const int n = 2500;
    std::vector<ePoint3> corners;
    for (int i = 0; i <= n; ++i) {
        const std::vector<ePoint3> tri = trisAt({float(i % 7)});
        corners.insert(corners.end(), tri.begin(), tri.end());
    }
    eRef<eGroup> root(makeGroup("root", nullptr));
    eTriMesh* m = makeMesh("deep", root, corners);
    // All boxes are equal and hold every triangle, so nothing is culled and the order of visits
    // depends on the links alone.
    eGeoArray<eABB>* chain = new eGeoArray<eABB>(n);
    for (int i = 0; i < n; ++i) {
        chain->data[i].min = ePoint3(-10, -10, -10);
        chain->data[i].max = ePoint3(10, 10, 10);
        // Node i leads to node i + 1, and the last one, 2499, leads to the leaf of the extra
        // triangle, code 7500. A leaf is marked by kABLeaf with the triangle's code in the other
        // bits.
        chain->data[i].first = i + 1 < n ? unsigned(i + 1) : kABLeaf | unsigned(3 * n);
        chain->data[i].second = kABLeaf | unsigned(3 * i);
    }
    // This replaces the tree that makeMesh had built from the corners; the corners themselves
    // stay, so every code in the chain is valid.
    m->getGeoSet()->setABArray(chain);
    Recorder q;
    q.continueAfterHit = 1;
    EXPECT_EQ(q.action(root), 0);
    // The length is asserted first because the loop below indexes the log. First children are
    // followed at once and second ones wait, so the log starts with 7500, goes on with 7497 and
    // ends with 0.
    ASSERT_EQ(q.log.size(), std::size_t(n + 1));
    for (int k = 0; k <= n; ++k)
        ASSERT_EQ(q.log[std::size_t(k)], "deep:" + std::to_string(3 * (n - k))) << k;
}

// ---- shape-node pre-step

TEST(IsectShapeNodes, PreStepComparesBoxesInclusively)
{
    struct Row {
        const char* name;
        bool cylinder;
        eSRP placement;
        eBox3 search;
        int result;
    };
    const eSRP at10{eQuat(0, 0, 0, 1), ePoint3(10, 0, 0), 1.0f};
    const eSRP at10x2{eQuat(0, 0, 0, 1), ePoint3(10, 0, 0), 2.0f};
    const eSRP up5{eQuat(0, 0, 0, 1), ePoint3(0, 0, 5), 1.0f};
    const eBox3 big(ePoint3(-100, -100, -100), ePoint3(100, 100, 100));
    // The unit sphere at x 10 spans 9 to 11, so a search ending at 9 touches it and one ending at
    // 8.5 does not; at scale 2 it spans 8 to 12. The cylinder stands on its origin, so at z 5 with
    // height 2 it spans 5 to 7. Touching counts here, while the triangle boxes of a tree need a
    // real overlap.
    const std::vector<Row> rows = {
        {"sphere touched", false, at10, eBox3(big.min, ePoint3(9, 100, 100)), 0},
        {"sphere missed", false, at10, eBox3(big.min, ePoint3(8.5f, 100, 100)), 1},
        {"scaled sphere touched", false, at10x2, eBox3(big.min, ePoint3(8, 100, 100)), 0},
        {"scaled sphere missed", false, at10x2, eBox3(big.min, ePoint3(7.5f, 100, 100)), 1},
        {"cylinder top touched", true, up5, eBox3(ePoint3(-100, -100, 7), big.max), 0},
        {"cylinder above", true, up5, eBox3(ePoint3(-100, -100, 7.5f), big.max), 1},
        {"cylinder base touched", true, up5, eBox3(big.min, ePoint3(100, 100, 5)), 0},
        {"cylinder below", true, up5, eBox3(big.min, ePoint3(100, 100, 4.5f)), 1},
    };
    for (const Row& row : rows) {
        eRef<eTransform> t(new eTransform("t", nullptr));
        t->setWorld(row.placement);
        eGeometry* node;
        // The node is kept as its common base, so the same row field that picks the class here
        // must also pick the cast below.
        if (row.cylinder) {
            eCylNode* c = new eCylNode;
            c->radius = 1;
            c->height = 2;
            node = c;
        } else {
            eSphNode* s = new eSphNode;
            s->radius = 1;
            node = s;
        }
        t->attachChild(node, -1);
        node->setNoCollisionFlags(0);
        // Stale: the box is made from the size when the query comes.
        node->flags |= NODE_BOX_DIRTY;
        Recorder q;
        q.world = row.search;
        const int r = row.cylinder ? q.processCylNode(static_cast<eCylNode*>(node))
                                   : q.processSphNode(static_cast<eSphNode*>(node));
        EXPECT_EQ(r, row.result) << row.name;
        // The parent's placement is expected in objectTransform on the missed rows too, so it is
        // set before the boxes are compared.
        EXPECT_EQ(q.objectTransform, row.placement) << row.name;
        EXPECT_FALSE(node->flags & NODE_BOX_DIRTY) << row.name;
        // The skip test comes first.
        node->flags &= ~NODE_ENABLED;
        q.objectTransform = kIdentity;
        EXPECT_EQ(row.cylinder ? q.processCylNode(static_cast<eCylNode*>(node))
                               : q.processSphNode(static_cast<eSphNode*>(node)),
                  1)
            << row.name;
        EXPECT_EQ(q.objectTransform, kIdentity) << row.name;
    }
}

// ---- statistics

class StatsTest : public ::testing::Test {
protected:
    // The counters are globals that any walk in this process may raise, so they are cleared before
    // each test as well as after it.
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset()
    {
        abstat = ABStat();
        ABMeshStats.create(0, 0);
        ABStatPerMesh_enabled = false;
        ABStatPerMesh_IDX = 0;
    }
    static std::string dumped(ABStat& s)
    {
        std::ostringstream os;
        s.dump(os);
        return os.str();
    }
};

TEST_F(StatsTest, CountsOfTheWalk)
{
    // Triangles at x 0 and 50: the search box enters the root, overlaps the
    // first triangle's box and misses the second's.
    eRef<eGroup> root(makeGroup("root", nullptr));
    makeMesh("s", root, trisAt({0, 50}));
    Recorder q;
    q.world = eBox3(ePoint3(-5, -5, -5), ePoint3(5, 5, 5));
    q.action(root);
    // Each leaf box tested counts once in triBoxCount, then as S when it overlaps or F when it
    // does not: 2 = 1 + 1. The root is entered once, and as both its children are leaves, nothing
    // is left waiting to be popped.
    EXPECT_EQ(dumped(abstat), "   triBoxCount  : 2\n"
                              "   triBoxCountS : 1\n"
                              "   triBoxCountF : 1\n"
                              "   isectABBox   : 1\n"
                              "   pop          : 0\n");
    EXPECT_EQ(ABMeshStats.count, 0) << "per-mesh statistics are off";
    // A search box that only touches the root's box (x -2..53) does not enter it.
    abstat = ABStat();
    // The search box ends at x -2, just where the root's box begins. Contact alone does not enter
    // the tree, so no triangle box is looked at.
    q.world = eBox3(ePoint3(-5, -5, -5), ePoint3(-2, 5, 5));
    q.action(root);
    EXPECT_EQ(abstat.isectABBox + abstat.triBoxCountS + abstat.triBoxCountF, 0u);
}

TEST_F(StatsTest, PerMesh)
{
    ABStatPerMesh_enabled = true;
    eRef<eGroup> root(makeGroup("root", nullptr));
    makeMesh("s", root, trisAt({0, 50}));
    makeMesh("t", root, trisAt({1}));
    // The name "s" is used a second time on purpose: entries go by name, so three meshes give two
    // entries.
    makeMesh("s", root, trisAt({2}));
    Recorder q;
    q.world = eBox3(ePoint3(-5, -5, -5), ePoint3(5, 5, 5));
    q.action(root);
    ASSERT_EQ(ABMeshStats.count, 2);
    EXPECT_EQ(ABStatPerMesh_IDX, 0);
    // The entry adds up both meshes named s: two boxes from the first and one from the second, of
    // which only the one at x 50 is missed. The single-triangle mesh has no tree, so isectABBox
    // stays at 1.
    EXPECT_EQ(dumped(ABMeshStats[0]), "s\n"
                                      "   triBoxCount  : 3\n"
                                      "   triBoxCountS : 2\n"
                                      "   triBoxCountF : 1\n"
                                      "   isectABBox   : 1\n"
                                      "   pop          : 0\n");
    EXPECT_EQ(ABMeshStats[1].name, "t");
    EXPECT_EQ(ABMeshStats[1].triBoxCountS, 1u);
    // The overall counters go on beside the entries: 2 overlaps for s and 1 for t make 3.
    EXPECT_EQ(abstat.triBoxCountS, 3u);
}

// ---- the shape nodes

TEST(ShapeNodes, Bounds)
{
    eRef<eCylNode> c(new eCylNode);
    c->radius = 1;
    c->height = 2;
    c->recomputeBoxBound();
    c->recomputeSphBound();
    EXPECT_EQ(pt(c->getBoxBound().min), pt(ePoint3(-1, -1, 0)));
    EXPECT_EQ(pt(c->getBoxBound().max), pt(ePoint3(1, 1, 2)));
    EXPECT_EQ(pt(c->sphBound.centre), pt(ePoint3(0, 0, 1)));
    // The sphere encloses the box, not just the cylinder: with half sizes 1, 1 and 1 the distance
    // from centre to corner is the root of 3.
    EXPECT_EQ(c->sphBound.radius, std::sqrt(3.0f));
    eRef<eSphNode> s(new eSphNode);
    s->radius = 2.5f;
    s->recomputeBoxBound();
    s->recomputeSphBound();
    EXPECT_EQ(pt(s->getBoxBound().min), pt(ePoint3(-2.5f, -2.5f, -2.5f)));
    EXPECT_EQ(pt(s->getBoxBound().max), pt(ePoint3(2.5f, 2.5f, 2.5f)));
    EXPECT_EQ(pt(s->sphBound.centre), pt(ePoint3(0, 0, 0)));
    // The sphere node uses its own radius as the bound instead of the larger half diagonal of its
    // box.
    EXPECT_EQ(s->sphBound.radius, 2.5f);
}

TEST(ShapeNodes, FactoryRecordCloneAndDump)
{
    eRef<eCylNode> c(static_cast<eCylNode*>(eTypeInfo::getTypeInfoByName("eCylNode")->newObject()));
    EXPECT_EQ(c->flags, unsigned(NODE_DEFAULT_FLAGS | NODE_PASS3));
    c->setName("pole");
    c->radius = 0.75f;
    c->height = 3.5f;
    c->setMaterial(new eMaterial);
    EXPECT_EQ(c->flags & NODE_PASS_MASK, unsigned(NODE_PASS3)) << "a material does not move a shape node";
    eRef<eRefCounter> back(static_cast<eRefCounter*>(loadFromBytes(saveToBytes(c))));
    // The type is asserted before the static_cast, which makes no check of its own. The sizes used
    // have exact float values, so they can be compared for equality after the round trip.
    ASSERT_TRUE(back->instanceOf(&eCylNode::_TypeInfo));
    eCylNode* loaded = static_cast<eCylNode*>(static_cast<eRefCounter*>(back));
    EXPECT_EQ(loaded->radius, 0.75f);
    EXPECT_EQ(loaded->height, 3.5f);
    EXPECT_NE(loaded->getMaterial(), nullptr);

    eRef<eSphNode> s(new eSphNode);
    s->setName("ball");
    s->radius = 4;
    eRef<eRefCounter> sb(static_cast<eRefCounter*>(loadFromBytes(saveToBytes(s))));
    ASSERT_TRUE(sb->instanceOf(&eSphNode::_TypeInfo));
    EXPECT_EQ(static_cast<eSphNode*>(static_cast<eRefCounter*>(sb))->radius, 4.0f);
    eCloner cloner(eCloner::CopyAll);
    eRef<eSphNode> copy(cloner.clone(s));
    EXPECT_EQ(copy->radius, 4.0f);

    std::ostringstream os;
    s->dump(os, 2);
    // The indent of 2 moves every line: the size line stands at indent + 1 and the material line
    // at indent + 5, giving 3 and 7 spaces here and 1 and 5 in the cylinder's dump.
    EXPECT_EQ(os.str(), "  + SphNode" + std::string(*s->toString()) + "\n   radius : 4\n       NULL material \n");
    os.str("");
    // The material set earlier is removed so that the cylinder's dump takes the same "NULL
    // material" branch as the sphere's.
    c->material = nullptr;
    c->dump(os, 0);
    EXPECT_EQ(os.str(), "+ CylNode" + std::string(*c->toString()) + "\n radius : 0.75 height : 3.5\n     NULL material \n");
}

TEST(ShapeNodes, IsectCallsTheOperationOfTheirClass)
{
    // The two answers differ from each other and from the usual 0, 1 and 2, so each check shows
    // both which operation was called and that its result comes back unchanged.
    struct Calls : Recorder {
        int isectCylNode(eCylNode*) override { return 5; }
        int isectSphNode(eSphNode*) override { return 6; }
    } q;
    eRef<eCylNode> c(new eCylNode);
    eRef<eSphNode> s(new eSphNode);
    EXPECT_EQ(c->isect(q), 5);
    EXPECT_EQ(s->isect(q), 6);
}

// ---- what the queries use of actors

TEST(ActorCollision, ShapesFollowTheirNode)
{
    eRef<Actor> a(new Actor("A"));
    a->setWorld(eSRP(eQuat(0, 0, 0, 1), ePoint3(1, 2, 3), 1.0f));
    eTransform* bone = new eTransform("bone", a);
    // The world placement is set directly, so the actor's own position (1, 2, 3) does not enter
    // into the results for the bone.
    bone->setWorld(eSRP(eQuat(0, 0, 0, 1), ePoint3(10, 0, 0), -2.0f));
    a->setCollision(new eActorCollision);
    eCollisionSphere* s = new eCollisionSphere;
    s->begin(a, nullptr);
    s->r = 3;
    s->offsetX = 1;
    EXPECT_EQ(pt(s->getWorldPos()), pt(ePoint3(2, 2, 3))) << "the actor itself when no node is followed";
    EXPECT_EQ(s->getRadius(), 3.0f);
    s->follow(bone);
    // Position: 10 + 1 * -2 = 8. Radius: 3 * 2 = 6, as a negative size would make no sense to a
    // query.
    s->useScaling = true;
    // The offset mirrors with the signed scale; the size takes its absolute value.
    EXPECT_EQ(pt(s->getWorldPos()), pt(ePoint3(8, 0, 0)));
    EXPECT_EQ(s->getRadius(), 6.0f);
    eCollisionCylinder* c = new eCollisionCylinder;
    c->begin(a, nullptr);
    c->follow(bone);
    c->useScaling = true;
    // The cylinder's sizes are left as constructed, so 20 at a scale of 2 means that both start at
    // 10.
    EXPECT_EQ(c->getRadius(), 20.0f);
    EXPECT_EQ(c->getHeight(), 20.0f);
    // The owner dies first: the shapes forget it.
    eRef<eCollision> kept(s);
    eRef<eCollision> keptOwnerless(new eCollisionSphere);
    keptOwnerless->begin(a, nullptr);
    // This drops the test's reference to the actor while the two shapes are still held. A shape
    // that outlives its owner must answer with a null owner and the origin instead of reading the
    // dead actor.
    a = nullptr;
    EXPECT_EQ(keptOwnerless->getOwner(), nullptr);
    EXPECT_EQ(pt(keptOwnerless->getWorldPos()), pt(ePoint3(0, 0, 0)));
}

TEST(ActorCollision, KindOfAndRecord)
{
    eRef<Actor> a(static_cast<Actor*>(eTypeInfo::getTypeInfoByName("Actor")->newObject()));
    EXPECT_EQ(a->getType()->uid, 0x7ea0000u);
    EXPECT_TRUE(a->instanceOf(&ePivot::_TypeInfo));
    EXPECT_FALSE(a->isKindOf("Frog")); // no script, no kind
    // Every class in the list counts as a kind of the actor, but only by its whole name: "Creatur"
    // fails although it begins "Creature", and a null name is answered with false.
    giveScriptOfClass(a, {"Frog", "Creature"});
    EXPECT_TRUE(a->isKindOf("Frog"));
    EXPECT_TRUE(a->isKindOf("Creature"));
    EXPECT_FALSE(a->isKindOf("Creatur"));
    EXPECT_FALSE(a->isKindOf(nullptr));
    // The record keeps the node; an actor without a script loads without one.
    a->setNamespace(nullptr);
    // The name is set after the script has been removed and is what shows that the node part of
    // the record survived the round trip.
    a->setName("frog");
    eRef<eRefCounter> back(static_cast<eRefCounter*>(loadFromBytes(saveToBytes(a))));
    auto* loaded = dynamic_cast<Actor*>(static_cast<eRefCounter*>(back));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(std::string(*loaded->getName()), "frog");
    EXPECT_EQ(loaded->getNamespace(), nullptr);
}

} // namespace
