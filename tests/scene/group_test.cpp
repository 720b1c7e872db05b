// Groups: the invariants after attach, detach and moves; traversal codes,
// including detaching while walking; update and draw selection; the
// messages; scene registration; and the loaded-tree checks.
#include "collision/ALBox.h"
#include "core/Cloner.h"
#include "core/debugKeys.h"
#include "core/messages.h"
#include "fixture/fixture.h"
#include "render/DrawContext.h"
#include "scene/testScene.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

using fixture::ArchiveWriter;
using testing::ExitedWithCode;

namespace {

// The masks go on before the attach, so the group's summaries take them in at once. The result is
// a raw pointer: with a parent, the group's reference keeps the node alive and callers may drop
// the result; without one, the caller has to put it in an eRef.
eNode* node(const char* name, eGroup* parent, unsigned pass = 0, unsigned short mask = 0x00FF)
{
    eNode* n = new eNode(name, nullptr);
    n->setDrawPassMask(pass);
    n->noCollisionFlags = mask;
    if (parent)
        parent->attachChild(n, -1);
    return n;
}

// Reads the child list in its stored order, so a comparison checks both membership and position.
std::vector<std::string> names(eGroup* g)
{
    std::vector<std::string> out;
    for (int i = 0; i < g->children.count; ++i)
        out.push_back(*g->children[i]->name);
    return out;
}

// A group sums up its children in two ways: the pass bits are the OR of theirs, the low byte of
// the collision mask is the AND. A set mask bit switches a kind off, so the group keeps a bit only
// where all children have it.
TEST(Group, SummariesFollowAttachDetachAndMoves)
{
    eRef<eGroup> a(new eGroup("a", nullptr)), b(new eGroup("b", nullptr));
    eRef<eNode> n1(node("n1", a, NODE_PASS1, 0x00F0)), n2(node("n2", a, NODE_PASS2, 0x000F));
    EXPECT_EQ(a->flags & NODE_PASS_MASK, NODE_PASS1 | NODE_PASS2);
    // 0xF0 & 0x0F = 0x00: between them the two children collide with every kind.
    EXPECT_EQ(a->noCollisionFlags & 0xFF, 0x00);
    EXPECT_TRUE(a->isSphBoundDirty());

    // Moving n2 updates both groups; the moved node keeps living.
    a->flags &= ~NODE_SPH_DIRTY;
    // n2 still hangs under a here; attachChild takes it out of the old group itself, so no detach
    // is needed first. The dirty bit of a was cleared just before, so finding it set below shows
    // that the removal set it.
    b->attachChild(n2, -1);
    EXPECT_EQ(n2->parent, b);
    EXPECT_EQ(names(a), (std::vector<std::string>{"n1"}));
    EXPECT_EQ(a->flags & NODE_PASS_MASK, NODE_PASS1);
    EXPECT_EQ(a->noCollisionFlags & 0xFF, 0xF0);
    EXPECT_EQ(b->flags & NODE_PASS_MASK, NODE_PASS2);
    EXPECT_TRUE(a->isSphBoundDirty());

    // Attaching a present child changes nothing, not even its place.
    eRef<eNode> n3(node("n3", a));
    // Index -1 appends and 0 puts the child first. Had n1 been taken out and appended again, the
    // order would be n3, n1.
    a->attachChild(n1, -1);
    EXPECT_EQ(names(a), (std::vector<std::string>{"n1", "n3"}));
    eRef<eNode> first(node("first", nullptr));
    a->attachChild(first, 0);
    EXPECT_EQ(names(a), (std::vector<std::string>{"first", "n1", "n3"}));

    // The high byte of the mask is the group's own.
    a->noCollisionFlags = 0xAB00 | (a->noCollisionFlags & 0xFF);
    a->detachChild(first);
    a->detachChild(n1);
    a->detachChild(n3);
    // With no children the OR falls back to 0 and the AND to 0xFF, the values that leave the next
    // attached child's bits unchanged. With the kept high byte the mask is 0xAB00 | 0xFF = 0xABFF.
    EXPECT_EQ(a->flags & NODE_PASS_MASK, 0u);
    EXPECT_EQ(a->noCollisionFlags, 0xABFF);
    // A negative radius marks an empty sphere, which is what a group without children gets.
    a->recomputeSphBound();
    EXPECT_LT(a->sphBound.radius, 0.0f);
    EXPECT_EQ(n1->parent, nullptr);
}

// dirtySphBound marks the node and then climbs through its parents. A static parent is not marked
// and ends the climb, so top stays unmarked although it is not static itself.
TEST(Group, SphereDirtyingStopsAtStaticNodes)
{
    eRef<eGroup> top(new eGroup("top", nullptr));
    eRef<eGroup> mid(new eGroup("mid", top));
    eRef<eNode> leaf(node("leaf", mid));
    // Attaching dirties the groups, so the bits are cleared after the tree is built; whatever is
    // set below then comes from dirtySphBound.
    top->flags &= ~NODE_SPH_DIRTY;
    mid->flags &= ~NODE_SPH_DIRTY;
    leaf->flags &= ~NODE_SPH_DIRTY;
    mid->setSphBoundStatic(true);
    leaf->dirtySphBound();
    EXPECT_TRUE(leaf->isSphBoundDirty());
    EXPECT_FALSE(mid->isSphBoundDirty());
    EXPECT_FALSE(top->isSphBoundDirty());
}

// On the x axis the spheres of a and b span -1 to 1 and 3 to 5. The sphere around both spans -1 to
// 5, which gives centre 2 and radius 3.
TEST(Group, SphereOfChildren)
{
    eRef<eGroup> g(new eGroup("g", nullptr));
    eRef<eNode> a(node("a", g)), b(node("b", g)), none(node("none", g));
    a->setSphBound(eSphere(ePoint3(0, 0, 0), 1));
    b->setSphBound(eSphere(ePoint3(4, 0, 0), 1));
    // The negative radius makes this sphere empty, so it must be left out; counted in, its centre
    // at 100 would pull the result far off.
    none->setSphBound(eSphere(ePoint3(100, 0, 0), -1));
    g->recomputeSphBound();
    EXPECT_EQ(g->sphBound.centre.x, 2.0f);
    EXPECT_EQ(g->sphBound.radius, 3.0f);
    g->detachChild(b);
    g->detachChild(none);
    g->recomputeSphBound();
    EXPECT_EQ(g->sphBound.radius, 1.0f);
}

// The chain is a, b, c from the top down. Hanging a under c, or under itself, would close a loop
// that every walk up or down would follow without end. Both calls are refused with a warning on
// stdout and leave the tree as it was: a keeps its one child b, and c gets none.
TEST(Group, NeverUnderItsOwnDescendant)
{
    eRef<eGroup> a(new eGroup("a", nullptr));
    eRef<eGroup> b(new eGroup("b", a));
    eRef<eGroup> c(new eGroup("c", b));
    testing::internal::CaptureStdout();
    c->attachChild(a, -1);
    a->attachChild(a, -1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("WARNING: "), std::string::npos);
    EXPECT_EQ(a->parent, nullptr);
    EXPECT_EQ(c->children.count, 0);
    EXPECT_EQ(a->children.count, 1);
}

// Notes each node's name when the walk reaches it, before its children, and answers with a code
// chosen by the test. That code steers the walk: 0 goes on, 1 skips the node's children, 2 ends
// the whole walk, 3 has the node detached from its parent.
class Visit : public eTraverseAction {
public:
    std::vector<std::string> seen;
    std::function<int(eNode*)> answer;
    int action(eNode* n) override
    {
        seen.push_back(*n->name);
        // Calling an empty std::function throws, so an unset answer counts as 0.
        return answer ? answer(n) : 0;
    }
};

// Only code 2 comes back out of traverse. Codes 1 and 3 are used up on the way, and the walk as a
// whole still returns 0.
TEST(Group, TraversalCodes)
{
    eRef<eGroup> root(new eGroup("root", nullptr));
    eRef<eGroup> g1(new eGroup("g1", root));
    // The returned pointer is dropped; g1's reference keeps the node.
    node("g1a", g1);
    node("g1b", g1);
    eRef<eGroup> g2(new eGroup("g2", root));
    node("g2a", g2);

    Visit all;
    EXPECT_EQ(root->traverse(all), 0);
    EXPECT_EQ(all.seen, (std::vector<std::string>{"root", "g1", "g1a", "g1b", "g2", "g2a"}));

    Visit skip;
    skip.answer = [](eNode* n) { return std::string(*n->name) == "g1" ? 1 : 0; };
    EXPECT_EQ(root->traverse(skip), 0);
    EXPECT_EQ(skip.seen, (std::vector<std::string>{"root", "g1", "g2", "g2a"}));

    Visit stop;
    // The 2 from g1a has to pass up through g1 to root, so neither the sibling g1b nor the later
    // group g2 is reached.
    stop.answer = [](eNode* n) { return std::string(*n->name) == "g1a" ? 2 : 0; };
    EXPECT_EQ(root->traverse(stop), 2);
    EXPECT_EQ(stop.seen, (std::vector<std::string>{"root", "g1", "g1a"}));

    // A visitor that detaches every second child still visits all the others.
    eRef<eGroup> flat(new eGroup("flat", nullptr));
    for (const char* n : {"c0", "c1", "c2", "c3", "c4"})
        node(n, flat);
    Visit every2;
    int k = 0;
    // The group itself answers 0 without being counted, so k numbers the children: c0 gets 0, c1
    // gets 3, c2 gets 0, c3 gets 3, c4 gets 0. Removing c1 moves c2 into its slot, and a walk that
    // simply stepped its index on would miss c2.
    every2.answer = [&k](eNode* n) { return std::string(*n->name) == "flat" ? 0 : (k++ % 2 ? 3 : 0); };
    EXPECT_EQ(flat->traverse(every2), 0);
    EXPECT_EQ(every2.seen, (std::vector<std::string>{"flat", "c0", "c1", "c2", "c3", "c4"}));
    EXPECT_EQ(names(flat), (std::vector<std::string>{"c0", "c2", "c4"}));

    // A group answering 3 for itself is detached by its parent.
    Visit cut;
    cut.answer = [](eNode* n) { return std::string(*n->name) == "g1" ? 3 : 0; };
    // g1 has a reference of its own in this test, so its parent can still be read after the group
    // has let go of it.
    EXPECT_EQ(root->traverse(cut), 0);
    EXPECT_EQ(names(root), (std::vector<std::string>{"g2"}));
    EXPECT_EQ(g1->parent, nullptr);
}

// Counts its updates and can run a hook in the middle of one, which lets a test change the tree
// while the group is walking its children.
class Counted : public eNode {
public:
    int updates = 0;
    std::function<void(Counted*)> onUpdate;
    explicit Counted(const char* n) { name = n; }
    void update(eAnimate*, float, float, const eSRP*, bool) override
    {
        ++updates;
        if (onUpdate)
            onUpdate(this);
    }
};

// A child is updated when it is both enabled and updatable. A non-zero toggle count for key 118
// waives the first condition but not the second: off gets its update, frozen still gets none.
TEST(Group, UpdateSelectsUpdatableEnabledChildren)
{
    eRef<eGroup> g(new eGroup("g", nullptr));
    eRef<Counted> on(new Counted("on")), off(new Counted("off")), frozen(new Counted("frozen"));
    g->attachChild(on, -1);
    g->attachChild(off, -1);
    g->attachChild(frozen, -1);
    off->flags &= ~NODE_ENABLED;
    frozen->flags &= ~NODE_UPDATABLE;
    g->update(nullptr, 1, 0, nullptr, false);
    EXPECT_EQ(on->updates, 1);
    EXPECT_EQ(off->updates, 0);
    esetKeyToggleCount(118, 1);
    g->update(nullptr, 1, 0, nullptr, false);
    // The toggle counts are global, so they go back to 0 or the later tests would run with them.
    esetKeyToggleCount(118, 0);
    EXPECT_EQ(off->updates, 1);
    EXPECT_EQ(frozen->updates, 0);

    // A child that detaches itself while it updates lives to the end of it.
    eRef<eGroup> h(new eGroup("h", nullptr));
    // Held as a raw pointer on purpose: the group has the only lasting reference, and detach gives
    // it up. The write to name afterwards is valid only if the group's update holds a reference of
    // its own during the call. An eRef here would hide its absence.
    Counted* self = new Counted("self");
    h->attachChild(self, -1);
    self->onUpdate = [](Counted* c) {
        c->detach();
        c->name = "still alive";
    };
    h->update(nullptr, 1, 0, nullptr, false);
    EXPECT_EQ(h->children.count, 0);
}

// Without toggles, dump leaves out disabled children. Key 118 brings them back, and key 74 narrows
// the list to children that collide.
TEST(Group, DumpAndCommitSelectTheirChildren)
{
    eRef<eGroup> g(new eGroup("g", nullptr));
    node("plain", g);
    // A mask of 0 switches no kind off, so this child collides; the others keep the default 0x00FF
    // and collide with nothing.
    node("hits", g, 0, 0x0000);
    eNode* off = node("off", g);
    off->flags &= ~NODE_ENABLED;
    eNode* passing = node("passing", g);
    passing->flags |= NODE_TRANSIENT;

    // Each dumped line, cut after the node's name.
    auto dumped = [&] {
        std::ostringstream os;
        g->dump(os, 1);
        std::vector<std::string> lines;
        std::istringstream in(os.str());
        // Finds the first quote, then the second one after it, and keeps the text up to and
        // including that. The flags and counts behind the name are cut off, so the comparison does
        // not depend on them.
        for (std::string line; std::getline(in, line);)
            lines.push_back(line.substr(0, line.find('"', line.find('"') + 1) + 1));
        return lines;
    };
    // The children stand four columns further in than the group, and off is missing because it is
    // disabled.
    EXPECT_EQ(dumped(), (std::vector<std::string>{" + Group[eGroup]: \"g\"", "     + Node[eNode]: \"plain\"",
                                                 "     + Node[eNode]: \"hits\"", "     + Node[eNode]: \"passing\""}));
    esetKeyToggleCount(118, 1);
    // The group and all four children, off included.
    EXPECT_EQ(dumped().size(), 5u);
    esetKeyToggleCount(74, 1);
    // Key 118 is still on, so off is missing here because of its mask, not because it is disabled.
    EXPECT_EQ(dumped(), (std::vector<std::string>{" + Group[eGroup]: \"g\"", "     + Node[eNode]: \"hits\""}));
    esetKeyToggleCount(74, 0);
    esetKeyToggleCount(118, 0);

    // A transient child keeps the state of the last commit it took part in.
    passing->flags &= ~NODE_ENABLED;
    off->flags |= NODE_ENABLED;
    // At this moment off is enabled and passing is not. The commit stores that state for off but
    // passes over the transient child, whose stored bit therefore stays set. A commit that
    // included it would have cleared the bit, and the last check would fail.
    g->commit();
    off->flags &= ~NODE_ENABLED;
    passing->flags |= NODE_ENABLED;
    // off was disabled after the commit, so restart has to bring the enabled state back from the
    // stored bit.
    g->restart(nullptr);
    EXPECT_TRUE(off->flags & NODE_ENABLED);
    EXPECT_TRUE(passing->flags & NODE_RESTART_ENABLED);
}

// A child is drawn when it has every bit of drawMask and the cull test does not reject it. The
// result of that test reaches the child as clipState, which Drawn logs.
TEST(Group, DrawSelectsByPassMaskAndCull)
{
    // Replaces the real sphere test with a fixed answer and counts how often it is asked. An
    // answer of 0 means outside.
    struct DC : eDrawContext {
        unsigned answer = 0x80;
        int culls = 0;
        unsigned vfSphereCull(const eSphere&) override
        {
            ++culls;
            return answer;
        }
    } dc;
    struct Drawn : eNode {
        std::vector<unsigned>* log;
        explicit Drawn(std::vector<unsigned>* l) : log(l) {}
        void innerDraw(eDrawContext* d) override { log->push_back(d->clipState); }
    };
    std::vector<unsigned> log;
    eRef<eGroup> g(new eGroup("g", nullptr));
    eRef<Drawn> p1(new Drawn(&log)), p2(new Drawn(&log)), never(new Drawn(&log));
    p1->setDrawPassMask(NODE_PASS1);
    p2->setDrawPassMask(NODE_PASS2);
    never->setDrawPassMask(NODE_PASS1);
    never->flags |= NODE_NO_VFC;
    g->attachChild(p1, -1);
    g->attachChild(p2, -1);
    g->attachChild(never, -1);

    // All three children are visible and enabled, so the pass bit decides: p2 alone matches, and
    // it sees the cull answer 0x80.
    dc.drawMask = NODE_VISIBLE | NODE_ENABLED | NODE_PASS2;
    g->innerDraw(&dc);
    EXPECT_EQ(log, (std::vector<unsigned>{0x80}));
    log.clear();
    dc.drawMask = NODE_VISIBLE | NODE_ENABLED | NODE_PASS1;
    dc.answer = 0;
    g->innerDraw(&dc);
    EXPECT_EQ(log, (std::vector<unsigned>{0xC0})); // culled p1; never-culled drawn
    log.clear();
    dc.culls = 0;
    dc.clipState = 0x40; // the parent is wholly inside: no test
    // The cull answer is still 0, so any child that was tested would vanish. Both PASS1 children
    // are drawn, which shows that the answer was not asked for.
    g->innerDraw(&dc);
    EXPECT_EQ(dc.culls, 0);
    EXPECT_EQ(log.size(), 2u);
}

// Every message here returns 1, meaning handled, even when it finds nothing to detach. The
// children start out as sub, a, b, and each block relies on what the one before it left.
TEST(Group, DetachMessages)
{
    eRef<eGroup> g(new eGroup("g", nullptr));
    eRef<eGroup> sub(new eGroup("sub", g));
    node("a", g);
    node("b", g);
    node("deep", sub);
    {
        // Index 5 is past the three children, so nothing is removed.
        eFloatMsg m("detachIthChild", 5.0f);
        EXPECT_EQ(g->vhandler(&m), 1);
        EXPECT_EQ(g->children.count, 3);
    }
    {
        // The index may also come as an eFloat object. The fraction is dropped: 1.7 becomes 1 and
        // removes a, whereas rounding to 2 would have removed b.
        eRefMsg m("detachIthChild", new eFloat(1.7f));
        EXPECT_EQ(g->vhandler(&m), 1);
        EXPECT_EQ(names(g), (std::vector<std::string>{"sub", "b"}));
    }
    {
        eRefMsg m("detachChild", new eString2("b"));
        EXPECT_EQ(g->vhandler(&m), 1);
        EXPECT_EQ(names(g), (std::vector<std::string>{"sub"}));
    }
    {
        // deep is not a direct child of g; the search goes down into sub and detaches it from
        // there.
        eRefMsg m("findAndDetachChild", new eString2("deep"));
        EXPECT_EQ(g->vhandler(&m), 1);
        EXPECT_EQ(sub->children.count, 0);
    }
    {
        // A number instead of a name is accepted without effect.
        eRefMsg m("findAndDetachChild", new eFloat(0));
        EXPECT_EQ(g->vhandler(&m), 1);
    }
}

// A node of a class named Actor, as the script runtime registers it.
class FakeActorType {
public:
    // Nothing in these tests creates an Actor through its type, so the factory can return null.
    static eObject* make() { return nullptr; }
    static inline eTypeInfo info{"Actor", 0x7E5C0099, &eNode::_TypeInfo, &FakeActorType::make, &eNode::handler, false};
};
class ActorNode : public eNode {
public:
    explicit ActorNode(const char* n) { name = n; }
    // Apart from its name, this type info is all that sets the class apart from a plain eNode, so
    // it is what the scene has to count it by.
    const eTypeInfo* getType() const override { return &FakeActorType::info; }
};

// Attaching a subtree to a scene reaches everything below it: boxes are entered with the box
// manager, actors are added to the scene's list and parentTransform is filled in. Detaching the
// same subtree undoes all three.
TEST(Group, SceneAttachRegistersBoxesActorsAndCaches)
{
    eRef<eTransform> t(new eTransform("t", nullptr));
    eRef<eGroup> g(new eGroup("g", t));
    eRef<ActorNode> actor(new ActorNode("actor"));
    g->attachChild(actor, -1);
    eRef<eNode> boxed(new eNode("boxed", g));
    eRef<eALBox> box(new eALBox(boxed, eBox3(ePoint3(0, 0, 0), ePoint3(1, 1, 1))));
    EXPECT_FALSE(box->isAttached()); // no scene yet
    eRef<TestScene> scene(new TestScene);
    EXPECT_FALSE(box->isAttached()); // not under the scene

    scene->attachChild(t, -1);
    EXPECT_TRUE(box->isAttached());
    // The manager finds the box under the id that the box itself carries.
    EXPECT_EQ(scene->mgr.boxAt(box->id), box);
    EXPECT_EQ(scene->actors.count, 1);
    // The group g lies between the two, so the cached value is the nearest transform above, not
    // the direct parent.
    EXPECT_EQ(actor->parentTransform, t);

    scene->detachChild(t);
    EXPECT_FALSE(box->isAttached());
    EXPECT_EQ(scene->actors.count, 0);
    EXPECT_EQ(actor->parentTransform, nullptr);
}

// parentTransform is a cached pointer that can go stale, so it has to be cleared whenever the node
// loses its place under the transform, whether by a detach or by the death of the groups above it.
TEST(Group, CachesNeverOutliveTheirTransform)
{
    eRef<eNode> survivor(new eNode("survivor", nullptr));
    {
        eRef<eTransform> t(new eTransform("t", nullptr));
        eRef<eGroup> g(new eGroup("g", t));
        g->attachChild(survivor, -1);
        // Asking here fills the cache before t and g die at the closing brace; a pointer left
        // behind would then dangle.
        EXPECT_EQ(survivor->getParentTransform(), t);
    }
    EXPECT_EQ(survivor->parent, nullptr);
    EXPECT_EQ(survivor->getParentTransform(), nullptr);

    eRef<eTransform> t2(new eTransform("t2", nullptr));
    t2->attachChild(survivor, -1);
    EXPECT_EQ(survivor->getParentTransform(), t2);
    t2->detachChild(survivor);
    // Reads the field and not the getter, which might work the value out afresh and hide a stale
    // one.
    EXPECT_EQ(survivor->parentTransform, nullptr);
}

TEST(Group, CloneCopiesChildrenInOrder)
{
    // Plain nodes have no copy; groups do.
    eRef<eGroup> g(new eGroup("g", nullptr));
    (new eGroup("a", g))->setDrawPassMask(NODE_PASS1);
    eRef<eGroup> sub(new eGroup("sub", g));
    new eGroup("b", sub);
    eCloner cloner(eCloner::ShareData);
    // The copy's children must be new objects whose parent is the copy. The group's own pass bits
    // have to match as well, since draw selection reads them.
    eRef<eGroup> copy(static_cast<eGroup*>(cloner.cloneObject(g)));
    EXPECT_EQ(names(copy), (std::vector<std::string>{"a", "sub"}));
    EXPECT_EQ(copy->children[0]->parent, copy);
    EXPECT_NE(copy->children[0], g->children[0]);
    EXPECT_EQ(copy->flags & NODE_PASS_MASK, NODE_PASS1);
}

// A group record: the node part and the children's count; the children follow.
void groupHead(ArchiveWriter& w, const char* name, uint32_t children)
{
    // The fields have a fixed order: name, parent, colour, box, flags, sphere, visibility
    // controller, collision mask, child count. The caller must then write exactly as many
    // children, each a full record or a reference to an earlier one, or the reader takes the
    // following data for children.
    w.newObject(0x8111);
    w.string(name);
    // The parent is stored as null, so a bad tree can show itself only through the child lists.
    w.null();
    w.u32(0x00FFFFFF);
    w.null();
    w.u32(0x249D);
    for (float f : {0.f, 0.f, 0.f, -1.f})
        w.f32(f);
    w.null();
    w.u16(0x00FF);
    w.u32(children);
}

// Every loaded child must point back at the loaded group that lists it, on the second level as
// well as the first.
TEST(Group, LoadedTreesRoundTripAndSetParents)
{
    eRef<eGroup> g(new eGroup("g", nullptr));
    node("a", g);
    eRef<eGroup> sub(new eGroup("sub", g));
    node("b", sub);
    eRef<eGroup> back(static_cast<eGroup*>(loadFromBytes(saveToBytes(g))));
    EXPECT_EQ(names(back), (std::vector<std::string>{"a", "sub"}));
    EXPECT_EQ(back->children[1]->parent, back);
    EXPECT_EQ(static_cast<eGroup*>(back->getIthChild(1))->children[0]->parent, back->children[1]);
}

// Loading a malformed tree ends the process with code 1 and a message on stderr. EXPECT_EXIT runs
// the load in a child process, so the test itself carries on.
TEST(Group, LoadedCycleTwoParentsOrDepthAreFatal)
{
    {
        ArchiveWriter w;
        // Taken just before the record is written, the count is the number that record will get.
        // b's only child is then a reference back to a, and the message names b, whose list closes
        // the loop.
        const int a = w.refs();
        groupHead(w, "a", 1);
        groupHead(w, "b", 1);
        w.ref(a);
        EXPECT_EXIT(loadFromBytes(w.bytes()), ExitedWithCode(1), "cycle through \"b\"");
    }
    {
        ArchiveWriter w;
        groupHead(w, "root", 2);
        groupHead(w, "g1", 1);
        // n is written in full under g1 and by reference under g2, so two groups would claim the
        // same node.
        const int n = w.refs();
        groupHead(w, "n", 0);
        groupHead(w, "g2", 1);
        w.ref(n);
        EXPECT_EXIT(loadFromBytes(w.bytes()), ExitedWithCode(1), "node \"n\" is listed as a child twice");
    }
    {
        ArchiveWriter w;
        groupHead(w, "root", 2);
        const int n = w.refs();
        groupHead(w, "n", 0);
        w.ref(n);
        EXPECT_EXIT(loadFromBytes(w.bytes()), ExitedWithCode(1), "listed as a child twice");
    }
    // Every record but the last announces one child: a depth of 3 writes the counts 1, 1, 0.
    auto chain = [](int depth) {
        ArchiveWriter w;
        for (int i = 0; i < depth; ++i)
            groupHead(w, "link", i + 1 < depth ? 1 : 0);
        return w.bytes();
    };
    // The limit itself still loads; one level more is refused.
    eRef<eGroup> deepest(static_cast<eGroup*>(loadFromBytes(chain(eGroup::kMaxTreeDepth))));
    EXPECT_TRUE(deepest);
    EXPECT_EXIT(loadFromBytes(chain(eGroup::kMaxTreeDepth + 1)), ExitedWithCode(1), "deeper than 1000 levels");
}

} // namespace
