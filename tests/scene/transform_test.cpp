// Transforms: the world-changed flag and the moved flag handed to children,
// the controller, restart, the bound carried to the parent's space, the
// zero-scale draw and the quick-save record.
#include "collision/ALBox.h"
#include "core/Cloner.h"
#include "core/debugKeys.h"
#include "render/DrawContext.h"
#include "scene/testScene.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Parent placement that changes nothing: no turn, no offset, scale 1. Under it a transform's world
// equals its local.
const eSRP kIdentity(eQuat(0, 0, 0, 1), ePoint3(0, 0, 0), 1.0f);

// Builds a placement without rotation, so worlds composed in these tests can be worked out by
// hand: at(1, 0, 0) under at(10, 0, 0) lands at x = 11.
eSRP at(float x, float y, float z, float s = 1.0f)
{
    return eSRP(eQuat(0, 0, 0, 1), ePoint3(x, y, z), s);
}

// Stands in as a child and notes what its parent hands down at each update. It copies the parent's
// position instead of keeping the pointer, so the value of an earlier step can still be read after
// later ones.
class MovedProbe : public eNode {
public:
    std::vector<bool> moved;
    std::vector<ePoint3> parentPos;
    void update(eAnimate*, float, float, const eSRP* parentWorld, bool parentMoved) override
    {
        moved.push_back(parentMoved);
        parentPos.push_back(parentWorld->position);
    }
};

TEST(Transform, ChangeFlagsAndMovedFlag)
{
    eRef<eTransform> t(new eTransform("t", nullptr));
    eRef<MovedProbe> probe(new MovedProbe);
    t->attachChild(probe, -1);
    t->local = at(1, 0, 0);
    const eSRP parent = at(0, 2, 0);

    // The parent is reported as not moved, yet the flag must come on: the world goes from its
    // initial value to (1, 2, 0), the sum of local and parent.
    t->update(nullptr, 1, 0, &parent, false);
    EXPECT_TRUE(t->flags & NODE_WORLD_CHANGED);
    EXPECT_EQ(t->world.position.x, 1.0f);
    EXPECT_EQ(t->world.position.y, 2.0f);

    // Same controller value, same parent: nothing moved.
    t->update(nullptr, 1, 0, &parent, true);
    // The step was told that the parent had moved. The flag still goes off, because it follows
    // from comparing the new world with the old one and not from the argument.
    EXPECT_FALSE(t->flags & NODE_WORLD_CHANGED);

    // Without a controller the world still follows the parent every step.
    const eSRP moved = at(0, 5, 0);
    t->update(nullptr, 1, 0, &moved, false);
    EXPECT_TRUE(t->flags & NODE_WORLD_CHANGED);
    // One entry per update. The child hears the transform's own change flag, not the parentMoved
    // argument the transform received, which was false, true, false.
    EXPECT_EQ(probe->moved, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(probe->parentPos[2].y, 5.0f);
}

TEST(Transform, ControllerDrivesLocalAndDirtiesTheBoundOnChange)
{
    eRef<eGroup> top(new eGroup("top", nullptr));
    eRef<eTransform> t(new eTransform("t", top));
    eRef<ConstSRPCtrl> c(new ConstSRPCtrl(at(3, 0, 0)));
    // The conversion to a plain pointer is called by name because t->ctrl refers to the controller
    // through its base type, not as a ConstSRPCtrl.
    t->ctrl = c.operator ConstSRPCtrl*();
    // Both flags are cleared by hand so that dirt found on the group afterwards can only come from
    // the update, passed up from the child.
    top->flags &= ~NODE_SPH_DIRTY;
    t->flags &= ~NODE_SPH_DIRTY;
    t->update(nullptr, 1, 0, &kIdentity, false);
    EXPECT_EQ(t->local.position.x, 3.0f);
    EXPECT_TRUE(top->isSphBoundDirty());
    top->flags &= ~NODE_SPH_DIRTY;
    t->flags &= ~NODE_SPH_DIRTY;
    // The controller gives the same value again, so local does not change and the group's bound
    // must stay clean.
    t->update(nullptr, 1, 0, &kIdentity, false);
    EXPECT_FALSE(top->isSphBoundDirty());

    // restart without an animate keeps the placements.
    t->local = at(9, 9, 9);
    t->restart(nullptr);
    EXPECT_EQ(t->local.position.x, 9.0f);
}

TEST(Transform, RestartComposesWithTheParentTransform)
{
    eRef<eTransform> outer(new eTransform("outer", nullptr));
    eRef<eTransform> inner(new eTransform("inner", outer));
    outer->setWorld(at(10, 0, 0));
    inner->local = at(1, 0, 0, 2);
    inner->restart(reinterpret_cast<eAnimate*>(&*outer)); // any animate: no controller is asked
    EXPECT_EQ(inner->world.position.x, 11.0f);
    // Both worlds are set to the same value, so a restart leaves no step between the previous and
    // the current placement.
    EXPECT_EQ(inner->previousWorld.position.x, 11.0f);
    eArchive dummy;
    inner->local = at(2, 0, 0);
    // The world is composed again from the parent's world and the new local: 10 + 2 = 12. The
    // archive is just an argument here; nothing was loaded into it.
    inner->postLoadLocalSRP(dummy);
    EXPECT_EQ(inner->world.position.x, 12.0f);
}

TEST(Transform, BoundCarriedToTheParentSpace)
{
    eRef<eTransform> t(new eTransform("t", nullptr));
    eRef<eNode> n(new eNode("n", t));
    n->setSphBound(eSphere(ePoint3(1, 0, 0), 1));
    // The negative scale mirrors the centre but must not make the radius negative: x = 1 * -2 + 0
    // = -2, z = 0 * -2 + 5 = 5, radius = 1 * 2 = 2.
    t->local = at(0, 0, 5, -2);
    t->recomputeSphBound();
    EXPECT_EQ(t->sphBound.centre.x, -2.0f);
    EXPECT_EQ(t->sphBound.centre.z, 5.0f);
    EXPECT_EQ(t->sphBound.radius, 2.0f);
}

TEST(Transform, ZeroScaleDrawsNothingBelow)
{
    // Replaces the culling test by a fixed answer, so no camera is needed and the view plays no
    // part in the counts.
    struct DC : eDrawContext {
        unsigned vfSphereCull(const eSphere&) override { return 0xC0; }
    } dc;
    struct Drawn : eNode {
        int draws = 0;
        void innerDraw(eDrawContext*) override { ++draws; }
    };
    eRef<eTransform> t(new eTransform("t", nullptr));
    eRef<Drawn> d(new Drawn);
    d->flags |= NODE_NO_VFC;
    d->setDrawPassMask(NODE_PASS1);
    t->attachChild(d, -1);
    dc.drawMask = NODE_VISIBLE | NODE_ENABLED | NODE_PASS1;
    t->outerDraw(&dc);
    EXPECT_EQ(d->draws, 1);
    // The transform makes itself current for its children and must put back the earlier value,
    // here null, when it is done.
    EXPECT_EQ(dc.currentTransform, nullptr);
    t->local.scale = 0.0f;
    t->outerDraw(&dc);
    EXPECT_EQ(d->draws, 1);
}

TEST(Transform, QuickSaveCarriesTwoPlacementsOnly)
{
    eRef<eTransform> t(new eTransform("t", nullptr));
    eNode* child = new eNode("c", t);
    t->local = at(1, 2, 3);
    t->setWorld(at(4, 5, 6));
    eArchive ar;
    ar.saveBegin(137, true);
    const unsigned before = ar.position;
    t->serialize(ar);
    // Two placements of eight floats each (four for the turn, three for the position, one for the
    // scale) make 2 * 8 * 4 = 64 bytes. Children, name or flags in the record would make it
    // longer.
    EXPECT_EQ(ar.position - before, 64u);
    ar.saveClose();

    eRef<eTransform> target(new eTransform("target", nullptr));
    eNode* keep = new eNode("keep", target);
    eArchiveMemoryBlock block;
    // The block points into this copy of the saved bytes, so the vector has to live until loading
    // has finished.
    std::vector<unsigned char> bytes(ar.buffer, ar.buffer + ar.fill);
    block.data = bytes.data();
    block.size = unsigned(bytes.size());
    eArchive in;
    in.load(block.name());
    in.loadBegin(84, 137, true);
    in.dynamicOnly = true;
    target->serialize(in);
    in.loadClose();
    EXPECT_EQ(target->world.position.y, 5.0f);
    // The record has no room for a third placement, so the previous world is set from the loaded
    // world.
    EXPECT_EQ(target->previousWorld.position.y, 5.0f);
    EXPECT_EQ(target->local.position.z, 3.0f);
    // A quick load leaves the tree alone: the target keeps its own child and gets none from the
    // saved transform.
    EXPECT_EQ(target->children[0], keep);
    (void)child;
}

TEST(Transform, DumpShowsPlacementsUnderToggle103)
{
    eRef<eTransform> t(new eTransform("t", nullptr));
    t->local = at(1, 2, 3);
    t->setWorld(at(4, 5, 6, 2));
    auto dumped = [&] {
        std::ostringstream os;
        t->dump(os, 2);
        return os.str();
    };
    EXPECT_EQ(dumped().substr(0, 10), "  + Group[");
    esetKeyToggleCount(103, 1);
    const std::string text = dumped();
    // The toggle is shared by the whole program, so it is put back before the checks, which may
    // end in a failure.
    esetKeyToggleCount(103, 0);
    std::ostringstream world, local;
    world << t->world;
    local << t->local;
    const std::string pad(12, ' ');
    // Only the part before the group's own dump is compared. The placements are printed with their
    // stream operators, so the test does not depend on the number format.
    EXPECT_EQ(text.substr(0, text.find("  + Group[")), "  & Transform[eTransform]: t\n" + pad + " * world: " +
                                                        world.str() + "\n" + pad + " * local: " + local.str() + "\n");
}

TEST(Transform, CloneSharesOrCopiesTheController)
{
    // Hands out a new controller with the same value, so that a copied controller shows up as a
    // different pointer.
    struct Copyable : ConstSRPCtrl {
        using ConstSRPCtrl::ConstSRPCtrl;
        eObject* clone(eCloner&) override { return new Copyable(value); }
    };
    eRef<eTransform> t(new eTransform("t", nullptr));
    t->ctrl = new Copyable(at(1, 1, 1));
    t->local = at(7, 0, 0);
    eCloner share(eCloner::ShareData), copy(eCloner::CopyAll);
    eRef<eTransform> a(static_cast<eTransform*>(share.cloneObject(t)));
    eRef<eTransform> b(static_cast<eTransform*>(copy.cloneObject(t)));
    EXPECT_EQ(a->ctrl, t->ctrl);
    EXPECT_NE(b->ctrl, t->ctrl);
    // The copy takes local as it stands, 7, and not the controller's 1: cloning does not run the
    // controller.
    EXPECT_EQ(b->local.position.x, 7.0f);
}

} // namespace
