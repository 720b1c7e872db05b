// The binoculars mask: its load into the overlay, the animation forward and
// backward with its stops at both ends, and the fatal texts of a bad archive
// or a scene without the overlay; the draw-pass move the curtains use.
#include "game/camera/Binoculars.h"

#include "../scene/sceneTestUtil.h"
#include "classRecord.h"
#include "core/discFolder.h"
#include "render/Material.h"
#include "render/egeo.h"
#include "scene/Factory.h"
#include "scene/Proxy.h"
#include "scene/Scene.h"
#include "ui/UI.h"

#include <gtest/gtest.h>

namespace {

// Drives a binoculars gadget through begin, restart, show, hide, disable and end against a small
// scene, and checks the mask it hangs in the 2D overlay. The fixture puts a ready-made mask into
// the global factory, so most tests read nothing from disc; the archive tests write a file
// instead. Time advances by hand: the scene steps the mask's track, then the gadget's update
// decides whether to pause it. A separate test at the end covers the draw-pass conversion. This
// mask gathers the three flags that show and disable switch together.
constexpr unsigned kShown = NODE_ENABLED | NODE_UPDATABLE | NODE_VISIBLE;

// A mask pivot with one ten-frame track over a plane (a plain node when
// it is saved: the engine saves no geometry), colliding.
ePivot* maskPivot(int tracks = 1, bool glass = true)
{
    auto* pivot = new ePivot("mask", nullptr);
    // Zero tracks builds the mask that begin must reject; one track of length 10 makes one-unit
    // steps easy to count.
    for (int i = 0; i < tracks; ++i)
        pivot->addTrack(new eTrack("zoom", 0.0f, 10.0f, LOOP_SINGLE));
    eNode* child = glass ? new egeo::Plane("glass", pivot, new eMaterial, 320.0f, 224.0f, false, 1, AXIS_Z)
                         : new eNode("glass", pivot);
    // Mask and child both start out colliding, so the later isCollide checks prove that begin
    // switched collision off on the whole subtree.
    child->setNoCollisionFlags(0);
    pivot->setNoCollisionFlags(0);
    return pivot;
}

class BinocularsTest : public ::testing::Test {
protected:
    eRef<eScene> scene = new eScene;
    eRef<eOrtho2D> overlay = new eOrtho2D;
    eRef<eBinoculars> binoculars = new eBinoculars;

    void SetUp() override
    {
        ensureArena();
        // The factory is global: purging before and after each test keeps a mask cached by one
        // test from being found by the next.
        theFactory.purge();
        // With a node ahead of the overlay and another already inside it, the tests can tell
        // finding the overlay from taking the first child, and appending the mask from inserting
        // it.
        scene->attachChild(new eNode("before", nullptr), -1);
        scene->attachChild(overlay, -1);
        overlay->attachChild(new eNode("first", nullptr), -1);
    }
    void TearDown() override { theFactory.purge(); }

    void cache(eRefCounter* object, const char* file = "binoculars.ar")
    {
        // The entry must carry the file name begin asks for, or the cached object is not the one
        // it gets.
        theFactory.add(file, object, &loadObjectProxy);
    }
    // Scene steps of one unit, the gadget's update after each.
    void steps(int n)
    {
        for (int i = 0; i < n; ++i) {
            // The scene goes first so that the gadget judges the time the track has just reached;
            // a stop therefore shows in the same step.
            scene->update(1.0f, 0.0f);
            binoculars->update(nullptr);
        }
    }
    ePivot* frame() const { return binoculars->frame; }
    // Valid only between begin and end, since end clears the frame.
    float time() const { return frame()->headState()->time; }
};

// Every material of a subtree.
struct Materials : eTraverseAction {
    std::vector<eMaterial*> found;
    int action(eNode* node) override
    {
        if (auto* g = dynamic_cast<eGeometry*>(node))
            found.push_back(g->material);
        // Zero lets the traversal go on, so geometry below the pivot is reached too.
        return 0;
    }
};

} // namespace

TEST(BinocularsRecord, RegisteredUnderItsIdAndParent)
{
    expectClassRecord({"eBinoculars", 0xca3e7a44, "Gadget"});
}

TEST_F(BinocularsTest, BeginHangsTheMaskLastInTheOverlayTwoSidedAndWithoutCollision)
{
    cache(maskPivot());
    binoculars->setName("scope");
    binoculars->begin(nullptr, nullptr);
    ASSERT_NE(frame(), nullptr);
    ASSERT_EQ(overlay->getNumChildren(), 2);
    EXPECT_EQ(overlay->getIthChild(1), static_cast<eNode*>(frame()));
    EXPECT_STREQ(*frame()->getName(), "scope");
    EXPECT_FALSE(frame()->isCollide());
    EXPECT_FALSE(static_cast<eNode*>(frame()->getIthChild(0))->isCollide());
    Materials m;
    frame()->traverse(m);
    ASSERT_EQ(m.found.size(), 1u);
    EXPECT_TRUE(m.found[0]->flags & eMaterial::TWO_SIDED);
    // After a restart the mask is in the overlay but hidden, and a scene restart leaves it alone
    // because its restart flag is cleared as well.
    binoculars->restart();
    EXPECT_EQ(frame()->flags & (kShown | NODE_RESTART_ENABLED), 0u);
    binoculars->end(nullptr, nullptr);
    EXPECT_EQ(overlay->getNumChildren(), 1);
    EXPECT_EQ(binoculars->frame, nullptr);
}

TEST_F(BinocularsTest, ShowPlaysForwardAndStopsAtTheEndHidePlaysBackAndStopsBelowZero)
{
    cache(maskPivot());
    binoculars->begin(nullptr, nullptr);
    binoculars->restart();
    binoculars->show();
    EXPECT_EQ(frame()->flags & kShown, kShown);
    steps(9);
    EXPECT_FALSE(frame()->paused);
    EXPECT_FLOAT_EQ(time(), 9.0f);
    // The tenth step brings the time to 10, the track's length, and the update pauses it there;
    // the five further steps leave it at 10.
    steps(1);
    EXPECT_TRUE(frame()->paused);
    steps(5);
    EXPECT_FLOAT_EQ(time(), 10.0f);

    binoculars->hide();
    EXPECT_FALSE(frame()->paused);
    // Ten backward steps go from 10 to 0, which does not stop the run yet. Only the eleventh, at
    // -1, is below zero and pauses it.
    steps(10);
    EXPECT_FALSE(frame()->paused);
    steps(1);
    EXPECT_TRUE(frame()->paused);
    EXPECT_FLOAT_EQ(time(), -1.0f);
    // Hiding is the animation: the mask stays shown at its start.
    EXPECT_EQ(frame()->flags & kShown, kShown);
    binoculars->disable();
    EXPECT_EQ(frame()->flags & kShown, 0u);
    binoculars->end(nullptr, nullptr);
}

// The gadget's update may come between the hide and the mask's next step,
// while the time still stands at the track's length.
TEST_F(BinocularsTest, AnUpdateRightAfterHideLetsTheBackwardRunGo)
{
    cache(maskPivot());
    binoculars->begin(nullptr, nullptr);
    binoculars->restart();
    binoculars->show();
    steps(10);
    ASSERT_TRUE(frame()->paused);
    binoculars->hide();
    // At time 10 the end test for the forward run would still hold, so the update must take the
    // direction into account. Three steps then give 10 - 3 = 7.
    binoculars->update(nullptr);
    EXPECT_FALSE(frame()->paused);
    steps(3);
    EXPECT_FLOAT_EQ(time(), 7.0f);
    binoculars->end(nullptr, nullptr);
}

TEST_F(BinocularsTest, ShowDuringTheBackwardRunOnlyTurnsItRound)
{
    cache(maskPivot());
    binoculars->begin(nullptr, nullptr);
    binoculars->restart();
    binoculars->show();
    steps(10);
    binoculars->hide();
    steps(4);
    EXPECT_FLOAT_EQ(time(), 6.0f);
    // The time was 10 - 4 = 6 and goes on to 7; a show that started over would give 1 instead.
    binoculars->show();
    steps(1);
    EXPECT_FLOAT_EQ(time(), 7.0f);
    binoculars->end(nullptr, nullptr);
}

TEST_F(BinocularsTest, TheArchiveIsReadFromTheBuildPathAsAGeometryFile)
{
    DiscFolder disc("binoculars");
    {
        // The pivot is saved beneath a plain root group, and begin takes it from there. The inner
        // block drops the tree before the gadget loads its own copy.
        eRef<eGroup> root(new eGroup("root", nullptr));
        root->attachChild(maskPivot(1, false), -1);
        disc.write("build/gcn/lens.ar", archiveBytes(root));
    }
    GadgetMemberValue v;
    v.s = "lens";
    // Setting the name through the member table, as a property, makes begin look for lens.ar
    // rather than the default binoculars.ar.
    ASSERT_TRUE(GadgetMembers::find(&eBinoculars::_TypeInfo, eBinoculars::NAME)->set(binoculars, v));
    binoculars->begin(nullptr, nullptr);
    ASSERT_NE(frame(), nullptr);
    EXPECT_EQ(frame()->trackCount(), 1);
    binoculars->end(nullptr, nullptr);
}

using BinocularsDeathTest = BinocularsTest;

TEST_F(BinocularsDeathTest, BadArchivesAndAMissingOverlayStopWithTheirTexts)
{
    // Each statement runs in a child process, so its cached object or detached overlay never
    // reaches the next case. The second case relies on this: a mask still cached would hide the
    // empty archive on disc.
    EXPECT_EXIT(
        {
            cache(new eGroup("notAPivot", nullptr));
            binoculars->begin(nullptr, nullptr);
        },
        ::testing::ExitedWithCode(1), "binoculars.ar is not an ePivot.");
    EXPECT_EXIT(
        {
            DiscFolder disc("binoculars_empty");
            eRef<eGroup> root(new eGroup("root", nullptr));
            disc.write("build/gcn/binoculars.ar", archiveBytes(root));
            binoculars->begin(nullptr, nullptr);
        },
        ::testing::ExitedWithCode(1), "no target.");
    EXPECT_EXIT(
        {
            cache(maskPivot(0));
            binoculars->begin(nullptr, nullptr);
        },
        ::testing::ExitedWithCode(1), "One anim track required.");
    // The mask itself is good here, so only the missing overlay can end the program.
    EXPECT_EXIT(
        {
            overlay->detach();
            cache(maskPivot());
            binoculars->begin(nullptr, nullptr);
        },
        ::testing::ExitedWithCode(1), "eOrtho2D required.");
}

TEST(DrawPassConversion, NodesInTheOpaquePassMoveToTheBlendedOneTheRestStay)
{
    const struct {
        unsigned before, after;
    } rows[] = {
        {NODE_PASS1, NODE_PASS2},
        {NODE_PASS1 | NODE_PASS3, NODE_PASS2 | NODE_PASS3},
        {NODE_PASS1 | NODE_PASS2, NODE_PASS2},
        {NODE_PASS2, NODE_PASS2},
        {NODE_PASS3, NODE_PASS3},
        {0, 0},
    };
    // Pass 1 is replaced by pass 2 and other passes are kept: 1 with 3 becomes 2 with 3, 1 with 2
    // collapses to 2, and a node in no pass stays in none. Group and leaf carry the same mask,
    // which shows that the conversion descends through the tree.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.before);
        eRef<eGroup> root(new eGroup("root", nullptr));
        auto* inner = new eGroup("inner", root);
        auto* leaf = new eNode("leaf", inner);
        inner->setDrawPassMask(r.before);
        leaf->setDrawPassMask(r.before);
        convertDrawPass1ToDrawPass2(root);
        EXPECT_EQ(inner->flags & NODE_PASS_MASK, r.after);
        EXPECT_EQ(leaf->flags & NODE_PASS_MASK, r.after);
    }
}
