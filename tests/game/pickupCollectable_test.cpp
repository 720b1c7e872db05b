// Collectables in a level: who may eat them, what an eaten checkpoint
// does, what a refused item does, how they hide and come back at a restart,
// and what is left when the hero has no power-up manager.
#include "pickupRig.h"

#include <gtest/gtest.h>

using namespace pickuptest;

TEST(PickupCollectable, OnlyTheHeroEatsOnTouch)
{
    Rig r;
    r.start();
    Item medal(r.app.getScene(), "medal", "silver_medal");
    herotest::ScriptedHero other("enemy");
    other.start();

    EXPECT_EQ(medal.touchedBy(other.actor), -1);
    EXPECT_EQ(medal.t.heard(), "touch");
    EXPECT_EQ(theGame.numItems[0], 0);

    EXPECT_EQ(medal.touchedBy(r.hero.actor), 1);
    EXPECT_EQ(medal.t.heard(), "eaten");
    EXPECT_EQ(theGame.numItems[0], 1);
    EXPECT_EQ(r.said(), "setMedals 1");
}

TEST(PickupCollectable, ARefusedHeartStaysUntilItIsNeeded)
{
    Rig r;
    r.start();
    Item heart(r.app.getScene(), "heart", "small_heart");
    EXPECT_EQ(heart.touchedBy(r.hero.actor), -1);
    EXPECT_EQ(heart.t.heard(), "touch");
    r.sendFloat("takeEnergy", 40.0f);
    EXPECT_EQ(heart.touchedBy(r.hero.actor), 1);
    EXPECT_EQ(heart.t.heard(), "eaten");
    EXPECT_EQ(r.m()->energy, 85);
    // Forced, it answers 1 whether or not the manager takes it.
    eMsg force("forceEat");
    EXPECT_EQ(heart.t.actor->send(heart.t.actor, &force), 1);
    EXPECT_EQ(heart.t.heard(), "eaten");
    EXPECT_EQ(heart.t.actor->send(heart.t.actor, &force), 1);
    EXPECT_EQ(heart.t.heard(), "");
}

// An eaten checkpoint becomes the game's checkpoint and asks for exactly
// one commit of the scene's state; touched by another actor it does nothing.
TEST(PickupCollectable, ACheckpointIsSetAndCommittedOnce)
{
    struct CommitCounter : eCommitable {
        int commits = 0;
        void commit() override { ++commits; }
    };
    for (bool forced : {false, true}) {
        SCOPED_TRACE(forced ? "forceEat" : "touch");
        Rig r;
        r.start();
        r.app.createObserver();
        CommitCounter counter;
        r.app.getScene()->addCommitable(&counter);
        Item checkpoint(r.app.getScene(), "checkpoint01", "checkpoint");
        herotest::ScriptedHero other("enemy");
        other.start();

        EXPECT_EQ(checkpoint.touchedBy(other.actor), -1);
        EXPECT_EQ(r.app.getCheckpoint(), nullptr);
        EXPECT_EQ(r.app.getRequest(), eGameApplication::REQUEST_NONE);

        if (forced) {
            eMsg force("forceEat");
            EXPECT_EQ(checkpoint.t.actor->send(checkpoint.t.actor, &force), 1);
        } else {
            EXPECT_EQ(checkpoint.touchedBy(r.hero.actor), 1);
        }
        checkpoint.t.heard();
        EXPECT_EQ(r.app.getCheckpoint(), checkpoint.t.actor);
        EXPECT_EQ(r.app.getRequest(), eGameApplication::REQUEST_SAVE_STATE);
        testing::internal::CaptureStdout();
        r.app.tick(1.0f / 60.0f);
        r.app.tick(1.0f / 60.0f);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(counter.commits, 1);
        r.app.getScene()->removeCommitable(&counter);
        r.app.setCheckpoint(nullptr);
    }
}

TEST(PickupCollectable, HiddenItemsComeBackAtTheRestart)
{
    Rig r;
    r.start();
    Item star(r.app.getScene(), "star", "power_star");
    // Begun colliding as 0x00D0, restarted as 0x0090.
    EXPECT_EQ(star.t.actor->noCollisionFlags, 0x0090);
    star.g()->begin(star.t.actor, star.t.ns);
    EXPECT_EQ(star.t.actor->noCollisionFlags, 0x00D0);
    eMsg invisible("setInvisible");
    EXPECT_EQ(star.t.actor->send(star.t.actor, &invisible), 1);
    EXPECT_EQ(star.t.actor->noCollisionFlags, 0x00FF);
    EXPECT_FALSE(star.t.actor->flags & NODE_VISIBLE);
    star.t.actor->restart(star.t.actor->getAnimate());
    EXPECT_EQ(star.t.actor->noCollisionFlags, 0x0090);
    EXPECT_TRUE(star.t.actor->flags & NODE_VISIBLE);
}

TEST(PickupCollectable, WithoutAManagerNothingIsEaten)
{
    Rig r(true, false);
    r.start();
    Item medal(r.app.getScene(), "medal", "silver_medal");
    EXPECT_EQ(medal.g()->manager.get(), nullptr);
    EXPECT_EQ(medal.touchedBy(r.hero.actor), -1);
    eMsg force("forceEat");
    EXPECT_EQ(medal.t.actor->send(medal.t.actor, &force), 1);
    EXPECT_EQ(medal.t.heard(), "touch");
    EXPECT_EQ(theGame.numItems[0], 0);
}

// The collectable holds the hero's manager only while both live.
TEST(PickupCollectable, TheManagerIsForgottenAtTheEndAndWhenItGoes)
{
    Rig r;
    r.start();
    Item medal(r.app.getScene(), "medal", "silver_medal");
    EXPECT_EQ(medal.g()->manager.get(), r.m());
    medal.g()->end(medal.t.actor, medal.t.ns);
    EXPECT_EQ(medal.g()->manager.get(), nullptr);

    Item crystal(r.app.getScene(), "crystal", "bonus_cristal");
    r.hero.actor->setNamespace(nullptr);
    EXPECT_EQ(crystal.g()->manager.get(), nullptr);
    EXPECT_EQ(crystal.touchedBy(r.hero.actor), -1);
}
