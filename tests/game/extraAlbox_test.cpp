// The hero's extra broad-phase box: the hidden child actor and its tall box
// around the hero, which follows it, reaches colliders far below that the
// hero's own box does not, and goes with the gadget's end; a second one on
// the same hero is fatal.
#include "game/hero/extraAlbox.h"

#include "hangRig.h"
#include "probeScene.h"
#include "scene/Animate.h"

#include <gtest/gtest.h>

using namespace physicstest;
using probescene::P;

namespace {

// A hero (history, pad, a 200 x 200 x 400 box) with the extra box declared
// in its root, starting at the origin; a floor 18,970 units below it.
struct WithExtraBox : physicstest::PhysicsRig {
    int extra = -1;
    eTriMesh* deepFloor;

    WithExtraBox()
    {
        deepFloor = probescene::floorAt(scene, -18970.0f, nullptr, 100.0f);
        probescene::boxAround(deepFloor);
        extra = h.declare(h.ns, &eExtraAlbox::_TypeInfo, "extra");
    }
    eExtraAlbox* x() { return h.gadget<eExtraAlbox>(extra); }
    void moveHero(const ePoint3& to)
    {
        h.actor->local.position = to;
        h.actor->setWorld(h.actor->local);
    }
    static bool lists(eALBox* box, eNode* node)
    {
        for (int i = 0; i < box->colliders.length(); i++)
            if (box->colliders[i] == node)
                return true;
        return false;
    }
};

void expectBoxAround(eALBox* box, const ePoint3& p)
{
    ASSERT_NE(box, nullptr);
    expectNear(box->getMin(), p - P(350, 350, 20000), 1e-2f);
    expectNear(box->getMax(), p + P(350, 350, 20000), 1e-2f);
}

TEST(ExtraAlbox, AHiddenChildCarriesATallBoxThatFollowsTheHero)
{
    WithExtraBox r;
    r.start();
    Actor* extra = r.x()->getExtraActor();
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(extra->getParent(), r.h.actor.operator Actor*());
    EXPECT_EQ(r.h.actor->findNode(eString("+pim extra actor")), extra);
    EXPECT_EQ(extra->noCollisionFlags, 0x00FF);
    EXPECT_EQ(extra->flags & (NODE_UPDATABLE | NODE_ENABLED), 0u);
    ASSERT_EQ(extra->trackCount(), 1);
    EXPECT_EQ(extra->getTrack(0)->name, eString("empty"));
    EXPECT_EQ(extra->getTrack(0)->interval.end, 1000000.0f);
    EXPECT_EQ(extra->getTrack(0)->loopType, 1);
    ASSERT_NE(extra->headState(), nullptr);
    expectBoxAround(r.x()->getBox(), P(0, 0, 0));

    // The floor far below is among the tall box's colliders only.
    EXPECT_TRUE(WithExtraBox::lists(r.x()->getBox(), r.deepFloor));
    EXPECT_FALSE(WithExtraBox::lists(r.h.actor->getALBox(), r.deepFloor));

    r.moveHero(P(500, -40, 7));
    r.x()->update(nullptr);
    expectBoxAround(r.x()->getBox(), P(500, -40, 7));

    // A quick load moves it before the next update and is left for the
    // hero's other receivers.
    r.moveHero(P(-90, 0, 100));
    eMsg load("quickLoadNotification");
    EXPECT_EQ(r.h.actor->send(r.x(), &load), -1);
    expectBoxAround(r.x()->getBox(), P(-90, 0, 100));

    r.moveHero(P(10, 20, 30));
    r.x()->restart();
    expectBoxAround(r.x()->getBox(), P(10, 20, 30));
    // The scene's restart leaves it hidden.
    r.h.actor->restart(r.h.actor->getAnimate());
    EXPECT_EQ(extra->flags & (NODE_UPDATABLE | NODE_ENABLED), 0u);

    eRef<Actor> kept(extra);
    r.x()->end(r.h.actor, r.h.ns);
    EXPECT_EQ(r.x()->getExtraActor(), nullptr);
    EXPECT_EQ(r.x()->getBox(), nullptr);
    EXPECT_EQ(kept->getParent(), nullptr);
    EXPECT_EQ(r.h.actor->findNode(eString("+pim extra actor")), nullptr);
}

TEST(ExtraAlboxDeath, ASecondOneOnTheSameHeroIsFatal)
{
    EXPECT_EXIT(
        {
            WithExtraBox r;
            r.h.declare(r.h.ns, &eExtraAlbox::_TypeInfo, "extra2");
            r.start();
        },
        testing::ExitedWithCode(1), "more than one extraAlbox...");
}

} // namespace
