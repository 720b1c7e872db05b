// The object linker: taking the sender at the next update (scale against the
// carrier's, no collision, "env" hidden), giving it back at the carrier's
// place turned as carried, a second request giving the first object back,
// a sender that is no placed node, a bone that is not there, and restart.
#include "gadgets/linkToHero.h"

#include "actorGadgetRig.h"
#include "script/Namespace.h"
#include "script/Property.h"

#include <gtest/gtest.h>

using namespace actorgadget;

namespace {

// Checks the linker through a carrier, the porter, whose hand bone and "env" node a test can
// watch. Porter builds the scene and begins the gadget; a test then sends requests with ask() and
// calls update() itself, so the state between a request and its effect can be checked. Taking and
// putting down wait for that update, while replacing a held object and restart act at once.
// Parent, scale, collision flags and env visibility together show whether an object is held.
struct Porter {
    eRef<eScene> scene{new eScene};
    eRef<Actor> porter{new Actor("porter")};
    eRef<eTransform> hand;
    eRef<eNode> env;
    eRef<eObjectLinker> g{new eObjectLinker};
    eRef<Namespace> ns{new Namespace};

    // The bone name is filed under "g", the name given to the gadget, before begin() receives the
    // namespace. The hand ends up at world (100, 0, 100): the porter's scale 2 doubles its local
    // height of 50.
    explicit Porter(const char* boneName = "hand")
    {
        scene->attachChild(porter, -1);
        place(porter, P(100, 0, 0), eQuat(0, 0, 0, 1), 2.0f);
        hand = new eTransform("hand", porter);
        hand->setLocalSRP(eSRP(eQuat(0, 0, 0, 1), P(0, 0, 50), 1.0f));
        settle(hand);
        env = new eNode("env", porter);
        g->setName("g");
        ns->addStringProp("g", new StringProperty("boneName", boneName));
        g->begin(porter, ns);
    }
    ~Porter() { g->end(porter, nullptr); }

    // A lantern under the scene root, turned and scaled, colliding as 0x12.
    eRef<NotedActor> lantern(const ePoint3& at)
    {
        eRef<NotedActor> l(new NotedActor("lantern"));
        l->notes = new EventNotes;
        notes.push_back(l->notes);
        scene->attachChild(l, -1);
        // Turn 8000, scale 1.5 and flags 0x12 differ from what a carried object gets (no turn,
        // 0.5, 0xFF), so a value left over or not restored shows up.
        place(l, at, eQuat(P(0, 0, 1), 8000, true), 1.5f);
        l->setNoCollisionFlags(0x12);
        return l;
    }
    // With a node given, the message goes through its send(), which makes it the sender; with null
    // the handler is called directly.
    int ask(eTransform* from, const char* name)
    {
        eMsg m(name);
        return from ? from->send(g, &m) : g->vhandler(&m);
    }
    bool envShown() const { return (env->flags & NODE_VISIBLE) != 0; }
    std::vector<eRef<EventNotes>> notes;
};

TEST(ActorGadgetLinker, TheSenderHangsUnderTheBoneFromTheNextUpdate)
{
    Porter p;
    eRef<NotedActor> l = p.lantern(P(500, 0, 0));
    EXPECT_EQ(p.ask(l, "attachAndHide"), 1);
    EXPECT_EQ(l->getParent(), static_cast<eGroup*>(p.scene));
    EXPECT_TRUE(p.envShown());
    p.g->update(p.porter);
    EXPECT_EQ(l->getParent(), static_cast<eGroup*>(p.hand));
    EXPECT_FALSE(p.envShown());
    EXPECT_EQ(l->noCollisionFlags, 0xFF);
    // Against the carrier's scale 2.
    EXPECT_EQ(l->getLocalSRP().scale, 0.5f);
    // The lantern sits exactly on the bone: its old place at x 500 and its own turn are dropped.
    EXPECT_EQ(l->getLocalSRP().position.x, 0.0f);
    EXPECT_EQ(l->getLocalSRP().rotation.w, 1.0f);
    EXPECT_TRUE(p.g->attached);
}

TEST(ActorGadgetLinker, UnlinkingPutsItDownWhereTheCarrierStandsTurnedAsCarried)
{
    Porter p;
    eRef<NotedActor> l = p.lantern(P(500, 0, 0));
    p.ask(l, "attachAndHide");
    p.g->update(p.porter);
    // Carried, the lantern turns with the porter.
    const eQuat carried(P(0, 0, 1), 3000, true);
    // This is the hand's world place, at scale 2 x 0.5 = 1. The turn of 3000 differs from the
    // original 8000, so the check below tells which one is kept.
    l->setWorld(eSRP(carried, P(100, 0, 100), 1.0f));
    EXPECT_EQ(p.ask(nullptr, "unlinkObject"), 1);
    EXPECT_EQ(l->notes->take(), "detachFromActor");
    EXPECT_EQ(l->getParent(), static_cast<eGroup*>(p.hand)); // at the next update
    p.g->update(p.porter);
    EXPECT_EQ(l->getParent(), static_cast<eGroup*>(p.scene));
    EXPECT_TRUE(p.envShown());
    EXPECT_EQ(l->noCollisionFlags, 0x12);
    const eSRP& local = l->getLocalSRP();
    EXPECT_NEAR(local.position.x, 100.0f, 1e-4f);
    // Height 0 is the porter's; the hand's would be 100.
    EXPECT_NEAR(local.position.z, 0.0f, 1e-4f);
    EXPECT_NEAR(local.rotation.z, carried.z, 1e-6f);
    EXPECT_EQ(local.scale, 1.5f);
    EXPECT_FALSE(p.g->attached);
    EXPECT_EQ(static_cast<eTransform*>(p.g->object), nullptr);
}

// The request is accepted and flagged even with nothing held, and the update that follows leaves
// env visible.
TEST(ActorGadgetLinker, UnlinkingNothingSendsNothing)
{
    Porter p;
    EXPECT_EQ(p.ask(nullptr, "unlinkObject"), 1);
    EXPECT_TRUE(p.g->detachRequested);
    p.g->update(p.porter);
    EXPECT_TRUE(p.envShown());
}

TEST(ActorGadgetLinker, ASecondRequestGivesTheFirstObjectBack)
{
    Porter p;
    eRef<NotedActor> first = p.lantern(P(500, 0, 0));
    eRef<NotedActor> second = p.lantern(P(-500, 0, 0));
    p.ask(first, "attachAndHide");
    p.g->update(p.porter);
    p.ask(second, "attachAndHide");
    // No update has run since the second request: the first lantern is already back, with its
    // flags and scale.
    EXPECT_EQ(first->getParent(), static_cast<eGroup*>(p.scene));
    EXPECT_EQ(first->noCollisionFlags, 0x12);
    EXPECT_EQ(first->getLocalSRP().scale, 1.5f);
    p.g->update(p.porter);
    EXPECT_EQ(second->getParent(), static_cast<eGroup*>(p.hand));
    EXPECT_EQ(p.hand->children.count, 1);
}

TEST(ActorGadgetLinker, OnlyAPlacedNodeIsTakenAndAMissingBoneIsTheOwner)
{
    {
        Porter p;
        EXPECT_EQ(p.ask(nullptr, "attachAndHide"), 1); // no sender
        // A plain eNode has no placement to link, so the request leaves nothing attached.
        eRef<eNode> plain(new eNode("plain", p.scene));
        eMsg m("attachAndHide");
        plain->send(p.g, &m);
        p.g->update(p.porter);
        EXPECT_FALSE(p.g->attached);
        EXPECT_TRUE(p.envShown());
    }
    {
        Porter p("no such bone");
        eRef<NotedActor> l = p.lantern(P(500, 0, 0));
        p.ask(l, "attachAndHide");
        p.g->update(p.porter);
        EXPECT_EQ(l->getParent(), static_cast<eGroup*>(p.porter));
    }
}

// Unlike unlinking, restart needs no update and does not move the object to the carrier's place:
// the local position of 0 is carried over to the scene root.
TEST(ActorGadgetLinker, RestartGivesTheObjectBackAtOnceWithItsScale)
{
    Porter p;
    eRef<NotedActor> l = p.lantern(P(500, 0, 0));
    p.ask(l, "attachAndHide");
    p.g->update(p.porter);
    p.g->restart();
    EXPECT_EQ(l->getParent(), static_cast<eGroup*>(p.scene));
    EXPECT_EQ(l->getLocalSRP().scale, 1.5f);
    EXPECT_EQ(l->getLocalSRP().position.x, 0.0f); // the place it had under the bone
    EXPECT_TRUE(p.envShown());
    EXPECT_FALSE(p.g->attached);
}

} // namespace
