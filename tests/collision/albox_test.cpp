// Scripted broad-phase cases: ties, counters, touch messages and their order,
// ids and their reuse, quick attachment, destruction, and broken records.
#include "collision/ALBox.h"
#include "collision/CollisionMgr.h"
#include "core/messages.h"
#include "fixture/fixture.h"
#include "scene/testScene.h"

#include <gtest/gtest.h>

#include <cmath>

using testing::ExitedWithCode;

namespace {

eBox3 box(float x0, float y0, float z0, float x1, float y1, float z1)
{
    return eBox3(ePoint3(x0, y0, z0), ePoint3(x1, y1, z1));
}

// A node of a class named eObserver: its boxes get kind 1.
eTypeInfo observerRecord{"eObserver", 0x7E5C00B0, &eNode::_TypeInfo, nullptr, &eNode::handler, false};
struct Observer : eNode {
    const eTypeInfo* getType() const override { return &observerRecord; }
};

struct Scene : testing::Test {
    eRef<TestScene> scene{new TestScene};
    std::vector<Listener::Got> log;

    // A node under the scene with a box.
    eNode* make(const char* name, const eBox3& b, bool listening = false)
    {
        eNode* n = listening ? new Listener(&log, name) : new eNode(name, nullptr);
        scene->attachChild(n, -1);
        new eALBox(n, b);
        return n;
    }
    bool overlap(eNode* a, eNode* b) { return (eALBox::getPair(a->alBox, b->alBox) & PAIR_OVERLAP) == PAIR_OVERLAP; }
};

using ALBox = Scene;

TEST_F(ALBox, InsertionTiesAreAsymmetricAndMovesGoInFront)
{
    eNode* a = make("a", box(0, 0, 0, 2, 2, 2));
    // New minimum equal to a's maximum: no overlap on x.
    eNode* b = make("b", box(2, 0, 0, 4, 2, 2));
    EXPECT_FALSE(overlap(a, b));
    // New maximum equal to a's minimum: overlap on x.
    eNode* c = make("c", box(-2, 0, 0, 0, 2, 2));
    EXPECT_TRUE(overlap(a, c));
    // A moved endpoint ends in front of equal ones: b's minimum moved onto
    // a's maximum from the left overlaps; moved back onto it from the right
    // it does too.
    b->alBox->set(box(1, 0, 0, 4, 2, 2));
    EXPECT_TRUE(overlap(a, b));
    b->alBox->set(box(2, 0, 0, 4, 2, 2));
    EXPECT_TRUE(overlap(a, b));
    b->alBox->set(box(3, 0, 0, 4, 2, 2));
    EXPECT_FALSE(overlap(a, b));
    a->alBox->set(box(0, 0, 0, 3, 2, 2)); // a's maximum moved onto b's minimum: in front of it
    EXPECT_FALSE(overlap(a, b));

    const int sorts = eAABBCoord_sort_callCount, swaps = eAABBCoord_swap_callCount;
    a->alBox->set(box(0, 0, 0, 3, 2, 2));
    EXPECT_EQ(eAABBCoord_sort_callCount, sorts);
    EXPECT_EQ(eAABBCoord_swap_callCount, swaps);
    // A minimum passing minima only changes nothing.
    const unsigned char before = eALBox::getPair(a->alBox, c->alBox);
    c->alBox->set(box(-1.5f, 0, 0, 0, 2, 2));
    EXPECT_EQ(eALBox::getPair(a->alBox, c->alBox), before);
    EXPECT_EQ(eAABBCoord_swap_callCount, swaps);
}

TEST_F(ALBox, TouchMessagesAndTheirOrder)
{
    eNode* a = make("a", box(0, 0, 0, 2, 2, 2), true);
    eNode* b = make("b", box(1, 1, 1, 3, 3, 3), true);
    eRef<eNode> loose(new eNode("loose", nullptr));
    a->alBox->touch(loose, true); // no box in its ancestry
    a->alBox->touch(b, false);    // already not touching
    EXPECT_TRUE(log.empty());
    a->alBox->touch(b, true);
    a->alBox->touch(b, true);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(std::string(*log[0].name), "touch");
    EXPECT_EQ(log[0].param, b);
    EXPECT_EQ(log[0].sender, b);
    EXPECT_EQ(std::string(*log[1].senderName), "a");
    log.clear();

    // The overlap ends: the box with the larger id (b) hears "untouch" first.
    b->alBox->set(box(5, 5, 5, 6, 6, 6));
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(std::string(*log[0].name), "untouch");
    EXPECT_EQ(log[0].param, a);
    EXPECT_EQ(std::string(*log[1].name), "untouch");
    EXPECT_EQ(log[1].param, b);
    EXPECT_EQ(eALBox::getPair(a->alBox, b->alBox) & PAIR_TOUCH, 0);

    // Detaching a touching box sends nothing; the bits of its pair are
    // cleared when its id is handed out again.
    b->alBox->set(box(1, 1, 1, 3, 3, 3));
    a->alBox->touch(b, true);
    log.clear();
    const int bid = b->alBox->id;
    eALBox* bBox = b->alBox;
    eRef<eNode> keepA(a);
    scene->detachChild(a);
    EXPECT_TRUE(log.empty());
    const int aid = a->alBox->id;
    EXPECT_NE(bBox->getPairAt(aid), 0);
    eNode* c = make("c", box(10, 10, 10, 11, 11, 11));
    EXPECT_EQ(c->alBox->id, aid);
    EXPECT_EQ(bBox->getPairAt(c->alBox->id), 0);
    EXPECT_EQ(bBox->id, bid);
}

TEST_F(ALBox, TouchHandlersMayDetachBoxesMidMove)
{
    // A handler that detaches the node it hears from while boxes move: the
    // messages come after the move, so the lists are never changed under it.
    struct Detacher : Listener {
        using Listener::Listener;
        int vhandler(eMsg* msg) override
        {
            Listener::vhandler(msg);
            if (msg->name == "untouch" && parent)
                detach();
            return 1;
        }
    };
    eNode* a = make("a", box(0, 0, 0, 2, 2, 2));
    Detacher* d = new Detacher(&log, "d");
    scene->attachChild(d, -1);
    new eALBox(d, box(1, 1, 1, 3, 3, 3));
    eNode* third = make("third", box(1, 1, 1, 3, 3, 3));
    a->alBox->touch(d, true);
    third->alBox->touch(d, true);
    log.clear();
    eRef<eNode> keep(d);
    d->alBox->set(box(20, 20, 20, 21, 21, 21));
    EXPECT_EQ(d->parent, nullptr);
    EXPECT_FALSE(d->alBox->isAttached());
    EXPECT_EQ(log.size(), 2u); // both after the move; the first detached it
}

TEST_F(ALBox, IdsAreReusedAndNeverCollideWithAppendedOnes)
{
    eCollisionMgr& m = scene->mgr;
    EXPECT_EQ(m.createID(false), 0);
    EXPECT_EQ(m.createID(false), 1);
    EXPECT_EQ(m.createID(false), 2);
    m.freeID(1);
    EXPECT_EQ(m.createID(false), 1);
    EXPECT_EQ(m.createID(true), 3);
    EXPECT_EQ(m.createID(true), 4);
    // The stack's next fresh id was 3: it moved past the appended ids.
    EXPECT_EQ(m.createID(false), 5);
    m.freeID(4);
    EXPECT_EQ(m.createID(true), 6);
    EXPECT_EQ(m.createID(false), 4);
    EXPECT_EQ(m.createID(false), 7);
    EXPECT_EQ(m.table.count, 8);
}

TEST_F(ALBox, TooManyBoxesIsFatal)
{
    EXPECT_EXIT(
        {
            for (int i = 0; i <= kMaxALBoxID + 1; ++i)
                scene->mgr.createID(true);
        },
        ExitedWithCode(1), "more than 32768 broad-phase boxes");
}

TEST_F(ALBox, KindsFollowTheNodeClass)
{
    eRef<Observer> o(new Observer);
    eRef<eALBox> b(new eALBox(o, box(0, 0, 0, 1, 1, 1)));
    EXPECT_EQ(b->kind, ALBOX_INTERACTIVE);
    eRef<eNode> plain(new eNode);
    eRef<eALBox> entry(new eALBox);
    entry->kind = ALBOX_ENTRY;
    entry->init(plain, box(0, 0, 0, 1, 1, 1));
    EXPECT_EQ(entry->kind, ALBOX_ENTRY);
    entry->attachToAxisList(); // attached already: nothing
    EXPECT_TRUE(entry->isAttached());
    entry->removeFromAxisList();
    entry->removeFromAxisList();
    EXPECT_FALSE(entry->isAttached());
}

TEST_F(ALBox, QuickAttachmentAtAnEntryPoint)
{
    eNode* wall = make("wall", box(0, 0, 0, 10, 10, 10));
    eRef<eNode> hand(new eNode("hand", nullptr)), stone(new eNode("stone", nullptr));
    eRef<AxisListEntryRequest> req(new AxisListEntryRequest);
    req->entryNode = hand;
    req->box = box(1, 1, 1, 2, 2, 2);
    eRefMsg ask("create_axis_list_entry", req);
    scene->mgr.vhandler(&ask);
    eRefMsg bullet("create_albox_bullet", stone);
    scene->mgr.vhandler(&bullet);
    scene->mgr.vhandler(&bullet); // listed twice, one box
    scene->mgr.setupEntries();
    eALBox* stoneBox = stone->alBox;
    ASSERT_EQ(stoneBox->kind, ALBOX_BULLET);
    EXPECT_FALSE(stoneBox->isAttached());
    EXPECT_GT(hand->alBox->id, stoneBox->id);
    EXPECT_EQ(hand->alBox->colliders.count, 1); // the wall

    const int id = stoneBox->id, swaps = eAABBCoord_swap_callCount;
    scene->mgr.setActiveEntryPoint(hand->alBox);
    stoneBox->attachToAxisList();
    EXPECT_EQ(eAABBCoord_swap_callCount, swaps);
    EXPECT_TRUE(overlap(stone, hand));
    EXPECT_TRUE(overlap(stone, wall));
    EXPECT_EQ(stoneBox->colliders.count, 1);
    EXPECT_EQ(hand->alBox->colliders.count, 2);
    stoneBox->removeFromAxisList();
    EXPECT_EQ(hand->alBox->colliders.count, 1);
    stoneBox->attachToAxisList();
    EXPECT_EQ(stoneBox->id, id);

    // A kind 0 box made now takes an id from the stack, never one appended.
    eNode* late = make("late", box(50, 50, 50, 51, 51, 51));
    EXPECT_GT(late->alBox->id, hand->alBox->id);

    eRefMsg lost("create_albox_bullet", stone);
    testing::internal::CaptureStdout();
    scene->mgr.vhandler(&lost);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("WARNING: "), std::string::npos);
}

TEST_F(ALBox, QuickAttachmentWithoutAnEntryPointIsFatal)
{
    eRef<eNode> stone(new eNode("stone", nullptr));
    eRef<AxisListEntryRequest> req(new AxisListEntryRequest);
    req->projectiles.add(eRef<eNode>(stone));
    scene->mgr.requests.add(req);
    scene->mgr.setupEntries();
    EXPECT_EXIT(stone->alBox->attachToAxisList(), ExitedWithCode(1), "no entry point to attach \"stone\"");
}

TEST_F(ALBox, ADyingNodeLeavesEveryColliderList)
{
    eNode* viewer = new Observer;
    scene->attachChild(viewer, -1);
    new eALBox(viewer, box(0, 0, 0, 10, 10, 10));
    eRef<eALBox> held;
    {
        // Outside the tree, with its box attached, and its box held elsewhere.
        eRef<eNode> doomed(new eNode("doomed", nullptr));
        new eALBox(doomed, box(1, 1, 1, 2, 2, 2));
        held = doomed->alBox;
        EXPECT_EQ(viewer->alBox->colliders.count, 1);
    }
    EXPECT_EQ(viewer->alBox->colliders.count, 0);
    EXPECT_FALSE(held->isAttached());
    EXPECT_EQ(held->node, nullptr);

    // A box replaced while attached leaves the lists with its old node.
    eNode* swapped = make("swapped", box(1, 1, 1, 2, 2, 2));
    eRef<eALBox> old(swapped->alBox);
    EXPECT_EQ(viewer->alBox->colliders.count, 1);
    swapped->setALBox(nullptr);
    EXPECT_EQ(viewer->alBox->colliders.count, 0);
    EXPECT_FALSE(old->isAttached());
}

TEST_F(ALBox, NonFiniteMovesAreIgnored)
{
    eNode* a = make("a", box(0, 0, 0, 1, 1, 1));
    a->alBox->set(box(0, std::nan(""), 0, 1, 1, 1));
    a->alBox->set(box(0, 0, 0, 1e30f * 1e30f, 1, 1));
    EXPECT_EQ(a->alBox->getMax().x, 1.0f);
    a->alBox->set(box(-5e15f, 0, 0, 5e15f, 1, 1)); // beyond the guards: stops at them
    EXPECT_EQ(scene->mgr.lists[0].at(0), &a->alBox->edges[0].min);
}

TEST(ALBoxRecord, OldPairBitsAreRepacked)
{
    fixture::ArchiveWriter w(128);
    w.newObject(0x1231325);
    w.null();  // scene
    w.null();  // node
    w.u32(0);  // reserved
    w.i32(3);  // id
    for (int a = 0; a < 3; ++a)
        for (int e = 0; e < 2; ++e) {
            w.f32(float(e));
            w.null(); // owning box (old form)
            w.u8(uint8_t(e));
            w.u8(uint8_t(a));
            w.i32(0);
            w.i32(0);
        }
    w.u32(3);
    w.u8(0x07); // pair 0: x, y, z
    w.u8(0x0F); // pair 1: and touching
    w.u8(0x01); // pair 2: x
    eRef<eALBox> b(static_cast<eALBox*>(loadFromBytes(w.bytes())));
    ASSERT_EQ(b->pairBits.count, 2);
    EXPECT_EQ(b->getPairAt(0), PAIR_OVERLAP);
    EXPECT_EQ(b->getPairAt(1), PAIR_ALL);
    EXPECT_EQ(b->getPairAt(2), PAIR_X);
    EXPECT_EQ(b->colliders.count, 0);
}

TEST_F(ALBox, BrokenSceneRecordsAreFatal)
{
    eNode* a = make("a", box(0, 0, 0, 1, 1, 1));
    make("b", box(0, 0, 0, 1, 1, 1));
    {
        scene->mgr.freeIDs.ids.add(a->alBox->id);
        const auto bytes = saveToBytes(scene);
        scene->mgr.freeIDs.ids.pop();
        EXPECT_EXIT(loadFromBytes(bytes), ExitedWithCode(1), "free id 0 in an archive is in use");
    }
    {
        // An endpoint out of its list: its neighbours name each other, it
        // names none.
        eAABBCoord& max = a->alBox->edges[1].max;
        const int at = scene->mgr.lists[1].place(&max);
        scene->mgr.lists[1].erase(&max);
        const auto bytes = saveToBytes(scene);
        scene->mgr.lists[1].insert(at, &max);
        EXPECT_EXIT(loadFromBytes(bytes), ExitedWithCode(1), "broken endpoint link 0");
    }
    {
        // A box saved on its own brings its scene in after itself: loading it
        // would make an orphan scene that takes over as the current one.
        const auto bytes = saveToBytes(a->alBox);
        EXPECT_EXIT(loadFromBytes(bytes), ExitedWithCode(1), "a new object where only one met before may stand");
    }
}

} // namespace
