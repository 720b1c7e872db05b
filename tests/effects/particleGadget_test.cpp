// The particle gadgets: eParticleCtrl finds emitters by name in its actor
// (through proxies), acts on them and never reports a message handled;
// eParticleManager builds a pool of copies of an effect archive and hangs
// them in turn where "attachTo" says, under the target or under fixed
// placement transforms of the scene root.
#include "effects/ParticleManager.h"
#include "effects/emiter.h"
#include "effects/particleCtrl.h"

#include "../core/discFolder.h"
#include "classRecord.h"
#include "effectsRig.h"
#include "core/Archive.h"
#include "core/Cloner.h"
#include "core/messages.h"
#include "scene/Factory.h"
#include "scene/Proxy.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "scene/sceneActions.h"
#include "script/Actor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testing::ExitedWithCode;

namespace {

template <class T>
T* raw(const eRef<T>& r)
{
    return r;
}

using effectsrig::Vocabulary;

eRef<eRefMsg> named(const char* message, const char* emitter)
{
    return eRef<eRefMsg>(new eRefMsg(eString(message), new eString2(eString(emitter))));
}

// An actor holding a paused point emitter "fire" under a transform, and a
// proxy "torch" whose loaded object is a second emitter.
struct Camp {
    eRef<Actor> actor{new Actor(eString("camp"))};
    eRef<eParticleEmiter> fire{new ePointEmiter};
    eRef<eParticleEmiter> torch{new ePointEmiter};
    Camp()
    {
        auto* holder = new eTransform(eString("fireHolder"), actor);
        fire->setName("fire");
        holder->attachChild(fire, -1);
        auto* proxy = new eProxy;
        proxy->setName("torch");
        actor->attachChild(proxy, -1);
        torch->setName("torchEffect");
        proxy->attachChild(torch, -1);
        new eNode(eString("rock"), actor);
        for (eParticleEmiter* e : {raw(fire), raw(torch)})
            e->setPaused(true);
    }
    eRef<eParticleCtrl> ctrl()
    {
        eRef<eParticleCtrl> c(new eParticleCtrl);
        c->setName("fx");
        c->begin(actor, nullptr);
        return c;
    }
};

} // namespace

TEST(ParticleGadgetCtrl, RecordVocabularyAndNoArchiveRecord)
{
    expectClassRecord({"eParticleCtrl", 0xface3020, "Gadget"});
    expectClassRecord({"eParticleManager", 0x3b8b1f8c, "Gadget"});
    Vocabulary v;
    eParticleCtrl::handler(nullptr, &v);
    EXPECT_EQ(v.text, "msg play eString2; msg restartThenPlay eString2; msg finishEmit eString2; "
                      "msg startEmit eString2");
    Vocabulary m;
    eParticleManager::handler(nullptr, &m);
    EXPECT_EQ(m.text, "msg attachTo eGroup; int maxNumParticles=3; string particleName=\"\"; "
                      "bool attachToSceneRoot=false; float offset.x=0.000000; float offset.y=0.000000; "
                      "float offset.z=0.000000; float scale=1.000000");

    // The control writes nothing, not even the gadget's name.
    eArchive ar;
    ar.saveBegin(eArchive::kCurrentVersion, false);
    const unsigned before = ar.position;
    eRef<eParticleCtrl> c(new eParticleCtrl);
    c->setName("fx");
    c->serialize(ar);
    EXPECT_EQ(ar.position, before);
    ar.saveClose();
}

TEST(ParticleGadgetCtrl, ActsOnTheNamedEmitterAndNeverClaimsTheMessage)
{
    Camp camp;
    eRef<eParticleCtrl> a = camp.ctrl();
    eRef<eParticleCtrl> b = camp.ctrl();

    // "startEmit" through the control leaves the emitter paused.
    EXPECT_EQ(eParticleCtrl::handler(a, named("startEmit", "fire")), -1);
    EXPECT_TRUE(camp.fire->isPaused());

    // Both controls of one actor act on the same "play".
    for (eParticleCtrl* c : {raw(a), raw(b)}) {
        camp.fire->setPaused(true);
        EXPECT_EQ(eParticleCtrl::handler(c, named("play", "fire")), -1);
        EXPECT_FALSE(camp.fire->isPaused());
    }

    // A proxy's name reaches its loaded emitter.
    EXPECT_EQ(eParticleCtrl::handler(a, named("play", "torch")), -1);
    EXPECT_FALSE(camp.torch->isPaused());
    EXPECT_EQ(a->findEmiterByName("torch"), raw(camp.torch));
    EXPECT_EQ(a->findEmiterByName("rock"), nullptr);

    // The replay restarts without placing or sound: the clock runs from 0.
    camp.fire->lastTime = 40.0f;
    camp.fire->setPaused(true);
    EXPECT_EQ(eParticleCtrl::handler(a, named("restartThenPlay", "fire")), -1);
    EXPECT_FALSE(camp.fire->isPaused());
    EXPECT_EQ(camp.fire->lastTime, -1.0f);
    EXPECT_EQ(camp.fire->timeStep, 0.5f);

    // Without a string the message does nothing.
    camp.fire->setPaused(true);
    eMsg bare("play");
    EXPECT_EQ(eParticleCtrl::handler(a, &bare), -1);
    EXPECT_TRUE(camp.fire->isPaused());
}

TEST(ParticleGadgetCtrl, AMissingEmitterIsReportedOnTheStandardOutput)
{
    Camp camp;
    eRef<eParticleCtrl> c = camp.ctrl();
    for (const char* m : {"play", "finishEmit"}) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(eParticleCtrl::handler(c, named(m, "smoke")), -1);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "<play> cannot found node smoke from actorcamp\n");
    }
    testing::internal::CaptureStdout();
    eParticleCtrl::handler(c, named("play", "rock"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "<play> cannot found node rock from actorcamp\n");
}

namespace {

// A disc with "particle/spark.ar" (a point emitter) and "particle/rock.ar"
// (a plain node), and an actor in a current scene with three targets.
struct ParticleGadgetManager : testing::Test {
    DiscFolder disc{"particleGadget"};
    eRef<eScene> scene{new eScene};
    eRef<Actor> actor{new Actor(eString("yard"))};
    std::vector<eTransform*> targets;

    void SetUp() override
    {
        eRef<eParticleEmiter> spark(new ePointEmiter);
        spark->setName("spark");
        ASSERT_TRUE(eArchive::save("particle/spark.ar", spark, eArchive::kCurrentVersion, false));
        eRef<eNode> rock(new eNode);
        ASSERT_TRUE(eArchive::save("particle/rock.ar", rock, eArchive::kCurrentVersion, false));
        eScene::currentScene = scene;
        scene->attachChild(actor, -1);
        for (int i = 0; i < 3; ++i) {
            auto* t = new eTransform(eString(("target" + std::to_string(i)).c_str()), scene);
            eSRP p(eQuat(0, 0, 0, 1), ePoint3(100.0f * float(i + 1), 0, 0), 1.0f);
            t->setLocalSRP(p);
            t->setWorld(p);
            targets.push_back(t);
        }
    }
    void TearDown() override
    {
        theFactory.purge();
        eScene::currentScene = nullptr;
        scene->discard();
    }
    eRef<eParticleManager> manager(int pool, bool sceneRoot)
    {
        eRef<eParticleManager> m(new eParticleManager);
        m->setName("pm");
        m->particleName = "particle/spark.ar";
        m->maxNumParticles = pool;
        m->attachToSceneRoot = sceneRoot;
        m->begin(actor, nullptr);
        return m;
    }
    int attach(eParticleManager* m, eGroup* target)
    {
        eRef<eRefMsg> msg(new eRefMsg(eString("attachTo"), target));
        return eParticleManager::handler(m, msg);
    }
};

} // namespace

TEST_F(ParticleGadgetManager, TakesThePoolInTurn)
{
    eRef<eParticleManager> m = manager(3, false);
    ASSERT_EQ(m->emitters.count, 3);
    EXPECT_TRUE(m->begun);
    for (eParticleEmiter* e : m->emitters) {
        EXPECT_EQ(e->getParent(), nullptr);
        EXPECT_TRUE(e->flags & NODE_TRANSIENT);
    }
    // A second begin keeps the pool.
    m->begin(actor, nullptr);
    EXPECT_EQ(m->emitters.count, 3);

    const int expected[] = {0, 1, 2, 0};
    const int target_[] = {0, 1, 2, 1};
    for (int k = 0; k < 4; ++k) {
        eTransform* target = targets[target_[k]];
        eParticleEmiter* e = m->emitters[expected[k]];
        e->setPaused(true);
        EXPECT_EQ(attach(m, target), 1);
        EXPECT_EQ(e->getParent(), target) << k;
        EXPECT_FALSE(e->isPaused());
        EXPECT_EQ(m->nextIndex, (expected[k] + 1) % 3);
    }
    // The fourth took the first emitter away from its first target.
    EXPECT_EQ(targets[0]->getNumChildren(), 0);
    EXPECT_EQ(targets[1]->getNumChildren(), 2);
}

TEST_F(ParticleGadgetManager, WithOneOrNoCopyReusesTheLoadedEmitter)
{
    for (int pool : {1, 0, -2}) {
        SCOPED_TRACE(pool);
        eRef<eParticleManager> m = manager(pool, false);
        ASSERT_EQ(m->emitters.count, 1);
        for (eTransform* t : targets) {
            EXPECT_EQ(attach(m, t), 1);
            EXPECT_EQ(m->emitters[0]->getParent(), t);
            EXPECT_EQ(m->nextIndex, 0);
        }
        m->emitters[0]->detach();
        theFactory.purge();
    }
}

TEST_F(ParticleGadgetManager, SceneRootTransformsStayWhereTheTargetWas)
{
    eRef<eParticleManager> m = manager(2, true);
    m->offset = ePoint3(0, 10, 0);
    m->scale = 2.0f;
    ASSERT_EQ(m->transforms.count, 2);
    eNode* holder = scene->getChild("ParticleManagerTransforms");
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(m->transforms[1]->getParent(), holder);
    EXPECT_EQ(m->transforms[0]->getName(), "$pmt");

    // The target turned a quarter about z: the offset along y turns to +x.
    eSRP turned(eQuat(0, 0, 0.70710677f, 0.70710677f), ePoint3(100, 0, 0), 1.0f);
    targets[0]->setWorld(turned);
    EXPECT_EQ(attach(m, targets[0]), 1);
    eTransform* t = m->transforms[0];
    EXPECT_EQ(m->emitters[0]->getParent(), t);
    EXPECT_NEAR(t->getLocalSRP().position.x, 110.0f, 1e-4f);
    EXPECT_NEAR(t->getLocalSRP().position.y, 0.0f, 1e-4f);
    EXPECT_EQ(t->getLocalSRP().scale, 2.0f);
    EXPECT_EQ(t->getLocalSRP().rotation.z, turned.rotation.z);
    EXPECT_TRUE(t->flags & NODE_ENABLED);
    // The target moves on; the transform does not follow.
    targets[0]->setWorld(eSRP(eQuat(0, 0, 0, 1), ePoint3(500, 0, 0), 1.0f));
    EXPECT_NEAR(t->getLocalSRP().position.x, 110.0f, 1e-4f);

    // A second manager finds the holder group and adds its own transforms.
    eRef<eParticleManager> other = manager(1, true);
    EXPECT_EQ(other->transforms[0]->getParent(), holder);

    // A target that is no transform is ignored in this mode.
    eRef<eGroup> plain(new eGroup(eString("plain"), scene));
    EXPECT_EQ(attach(m, plain), -1);
    EXPECT_EQ(m->nextIndex, 1);

    // Restart switches the placements off until their next "attachTo".
    m->restart();
    for (eTransform* x : m->transforms)
        EXPECT_FALSE(x->flags & (NODE_ENABLED | NODE_RESTART_ENABLED));
    EXPECT_EQ(m->emitters[0]->getParent(), t);
}

namespace {
struct CountEmitters : eTraverseAction2 {
    int emitters = 0;
    int action(eNode* node) override
    {
        if (node->instanceOf(&eParticleEmiter::_TypeInfo))
            ++emitters;
        return eTraverseAction2::action(node);
    }
};
} // namespace

TEST_F(ParticleGadgetManager, BeforeBeginTraverseAndABadArchive)
{
    // Before begin there is no pool: "attachTo" changes nothing.
    eRef<eParticleManager> idle(new eParticleManager);
    EXPECT_EQ(attach(idle, targets[0]), -1);
    EXPECT_EQ(idle->nextIndex, 0);
    eCloner cloner(eCloner::ShareData);
    EXPECT_EQ(idle->clone(cloner), raw(idle));

    // Scene-wide passes reach the pool emitters that hang nowhere.
    eRef<eParticleManager> m = manager(3, false);
    CountEmitters count;
    EXPECT_EQ(eParticleManager::handler(m, &count.msg), 1);
    EXPECT_EQ(count.emitters, 3);

    eRef<eParticleManager> bad(new eParticleManager);
    bad->setName("pm");
    bad->particleName = "particle/rock.ar";
    EXPECT_EXIT(bad->begin(actor, nullptr), ExitedWithCode(1), "bad archive: eParticleEmiter expected");
}
