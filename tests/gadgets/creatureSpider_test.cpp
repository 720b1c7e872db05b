// The hanging spider over a floor: the stretch and the animation rate it
// gives, the thread's box, no floor, the wobble after "attack" and "hitMe",
// "dropDown", and the fatal cases.
#include "gadgets/Spider.h"

#include "core/Application.h"
#include "gadgets/MultiPosExtraCtrl.h"
#include "game/probeScene.h"
#include "ui/hudScene.h"

#include <gtest/gtest.h>

#include <cmath>

using testing::ExitedWithCode;

namespace {

using probescene::P;

struct HeroApp : eApplication {
    eNode* hero = nullptr;
    eNode* getHero() override { return hero; }
};

class CreatureSpider : public testing::Test {
protected:
    HeroApp app;
    HudScene h;
    Actor* actor = h.actor;
    eTransform* bone = nullptr;
    eGeometry* thread = nullptr;
    eRef<eSpider> spider{new eSpider};

    void SetUp() override
    {
        h.scene->setNoCollisionFlags(0);
        probescene::boxAround(probescene::floorAt(h.scene, 0.0f, nullptr, 1000.0f));
        eRef<eTransform> b(new eTransform);
        b->setName("Dummy01");
        b->ctrl = new eSRPMultiCtrl;
        actor->attachChild(b, -1);
        bone = b;
        eRef<eGeometry> t(new eGeometry(eString("Dadad-Nic / siec"), nullptr, nullptr));
        t->setBoxBound(eBox3(P(-1, -1, -20), P(1, 1, 0)));
        b->attachChild(t, -1);
        thread = t;
        spider->setName("spider");
        actor->lastStep = 1.0f;
    }
    ~CreatureSpider() override { app.hero = nullptr; }

    // The actor at height z with a broad-phase box reaching the floor.
    void hangAt(float z)
    {
        actor->local.position = actor->world.position = P(0, 0, z);
        if (!actor->alBox)
            new eALBox(actor, eBox3());
        actor->alBox->set(eBox3(P(-10, -10, -100), P(10, 10, z + 10)));
    }
    eExtraPosMultiCtrl* ctrl() const { return dynamic_cast<eExtraPosMultiCtrl*>(static_cast<eCtrl<eSRP>*>(bone->ctrl)); }
};

TEST_F(CreatureSpider, TheDropIsStretchedToTheFloorAndTheRateFollows)
{
    // Made for a drop of 100 ending 150 above the floor, so every case is
    // within the probe's reach.
    spider->minHeight = 100.0f;
    const struct {
        float r, rate;
    } cases[] = {{0.5f, 1.5f}, {1.0f, 0.9f}, {9.0f, 0.1f}, {9.5f, 0.05f}, {10.0f, 0.1f}, {12.0f, 0.1f}, {-0.2f, 2.2f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.r);
        hangAt(150.0f + 100.0f * c.r);
        actor->setRate(1.0f, 0.0f);
        thread->setBoxBound(eBox3(P(-1, -1, -20), P(1, 1, 0)));
        spider->begin(actor, nullptr);
        ASSERT_NE(ctrl(), nullptr);
        EXPECT_NEAR(spider->stretch, c.r, 1e-5f);
        EXPECT_NEAR(actor->computeRate(), c.rate, 1e-5f);
        EXPECT_EQ(ctrl()->posScale.x, 1.0f);
        EXPECT_NEAR(ctrl()->posScale.z, c.r, 1e-5f);
        // The thread reaches 500 below its origin, 500 r when r is above 1.
        EXPECT_NEAR(thread->getBoxBound().min.z, -500.0f * std::max(c.r, 1.0f), 1e-2f);
    }
    // The controller put on the bone is used again, not wrapped twice.
    eExtraPosMultiCtrl* first = ctrl();
    spider->begin(actor, nullptr);
    EXPECT_EQ(ctrl(), first);
    EXPECT_TRUE(dynamic_cast<eSRPMultiCtrl*>(static_cast<eCtrl<eSRP>*>(first->wrapped)));
}

TEST_F(CreatureSpider, WithoutAFloorTheAnimationKeepsItsLength)
{
    hangAt(3000.0f);
    actor->setRate(0.7f, 0.0f);
    testing::internal::CaptureStdout();
    spider->begin(actor, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "No floor barActor\n");
    EXPECT_EQ(actor->computeRate(), 0.7f);
    EXPECT_EQ(ctrl()->posScale.z, 1.0f);
    EXPECT_EQ(thread->getBoxBound().min.z, -500.0f);
}

TEST_F(CreatureSpider, TheLevelsRestartKeepsTheRateOfTheStretch)
{
    // The level restarts its actors after their begin: the animation goes
    // back to rate 1, then the gadget restarts.
    spider->minHeight = 100.0f;
    const struct {
        float z, rate;
    } cases[] = {{200.0f, 1.5f}, {1100.0f, 0.05f}, {3000.0f, 1.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.z);
        hangAt(c.z);
        testing::internal::CaptureStdout();
        spider->begin(actor, nullptr);
        testing::internal::GetCapturedStdout();
        actor->eAnimate::restart();
        spider->restart();
        EXPECT_NEAR(actor->computeRate(), c.rate, 1e-5f);
    }
}

TEST_F(CreatureSpider, AttackWobblesAndASecondAttackRestoresTheAmplitudeWithThePhaseRunningOn)
{
    eRef<eTransform> hero(new eTransform);
    hero->world.position = P(0, -100, 0);
    app.hero = hero;
    hangAt(500.0f);
    spider->begin(actor, nullptr);
    spider->restart();

    // Rotation off: the attack starts but nothing turns or decays.
    eMsg attack("attack");
    EXPECT_EQ(eSpider::handler(spider, &attack), 1);
    spider->update(actor);
    EXPECT_EQ(spider->amplitude, 50.0f);
    EXPECT_EQ(actor->local.rotation.w, 1.0f);

    spider->enableRotation = true;
    for (int i = 0; i < 10; ++i)
        spider->update(actor);
    EXPECT_FLOAT_EQ(spider->amplitude, 45.0f);
    EXPECT_FLOAT_EQ(spider->phase, 10.0f);
    // Facing away from the hero: the yaw of the line from him is 0.
    EXPECT_GT(std::fabs(actor->local.rotation.w), 0.9f);
    EXPECT_EQ(eSpider::handler(spider, &attack), 1);
    EXPECT_EQ(spider->amplitude, 50.0f);
    EXPECT_FLOAT_EQ(spider->phase, 10.0f);
    for (int i = 0; i < 120; ++i)
        spider->update(actor);
    EXPECT_EQ(spider->amplitude, 0.0f);

    // A hit decays twice as fast; once idle it starts its phase again.
    eMsg hit("hitMe");
    EXPECT_EQ(eSpider::handler(spider, &hit), 1);
    EXPECT_EQ(spider->phase, 0.0f);
    EXPECT_EQ(spider->decay, 1.0f);
    spider->restart();
    EXPECT_EQ(spider->amplitude, 0.0f);
    EXPECT_EQ(spider->decay, 0.0f);
}

TEST_F(CreatureSpider, DropDownPutsTheSpiderThereWithItsBoneFolded)
{
    hangAt(500.0f);
    spider->begin(actor, nullptr);
    bone->local.position = P(1, 2, 3);
    eRef<eTransform> at(new eTransform);
    at->world.position = P(40, 50, 60);
    eRefMsg drop("dropDown", at);
    EXPECT_EQ(eSpider::handler(spider, &drop), 1);
    EXPECT_EQ(actor->local.position.x, 40.0f);
    EXPECT_EQ(actor->local.position.z, 60.0f);
    EXPECT_EQ(bone->local.position.z, 0.0f);
    EXPECT_EQ(ctrl()->posScale.z, 0.0f);
    // Without a transform nothing moves.
    eMsg bare("dropDown");
    EXPECT_EQ(eSpider::handler(spider, &bare), 1);
    EXPECT_EQ(actor->local.position.x, 40.0f);
}

TEST_F(CreatureSpider, ABoneMissingOrNoDropLengthIsFatal)
{
    hangAt(500.0f);
    spider->minHeight = 0.0f;
    EXPECT_EXIT(spider->begin(actor, nullptr), ExitedWithCode(1), "minHeight must be above 0");
    spider->minHeight = 350.0f;
    bone->setName("other");
    EXPECT_EXIT(spider->begin(actor, nullptr), ExitedWithCode(1), "no bone named : 'Dummy01' in actor : 'barActor'");
}

} // namespace
