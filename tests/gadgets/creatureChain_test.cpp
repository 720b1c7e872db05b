// The chain of torpedoes: the chain's copies of a member script under the
// scene's shared group, their names, order, shown window and line, the lead
// moving on, checkpoint commits and restarts, and what it does with no
// members or a stranger asking to go to the end; the follower's head run at
// the hero (contact, scale, the water-physics exchange), trailing and
// cruising; the one energy the members share.
#include "gadgets/eObjectChain.h"

#include "../ui/hudScene.h"
#include "core/Application.h"
#include "core/messages.h"
#include "game/combat/energy.h"
#include "scene/Factory.h"
#include "scene/Proxy.h"
#include "scene/Scene.h"
#include "script/Actor.h"
#include "script/actorScript.h"
#include "script/parserTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using testing::ExitedWithCode;

namespace {

const eQuat kNoTurn(0, 0, 0, 1);
const eQuat kHalfTurn(ePoint3(0, 0, 1), 32768, true);

struct ChainApp : eApplication {
    eNode* hero = nullptr;
    eNode* getHero() override { return hero; }
};

// An actor that keeps the names of the messages sent to it; as the hero it
// answers "get_Dynamics" with its own water physics, as the hero's does.
class Spy : public Actor {
public:
    std::vector<std::string> heard;
    std::vector<eRefCounter*> params;
    eRefCounter* dynamics = nullptr;
    explicit Spy(const char* name) : Actor(eString(name)) {}
    int vhandler(eMsg* msg) override
    {
        heard.push_back(*msg->name);
        params.push_back(msg->instanceOf(&eRefMsg::_TypeInfo) ? static_cast<eRefMsg*>(msg)->param.operator eRefCounter*()
                                                               : nullptr);
        if (msg->name == "get_Dynamics" && dynamics) {
            static_cast<eRefMsg*>(msg)->param = dynamics;
            return 1;
        }
        return Actor::vhandler(msg);
    }
    std::string said()
    {
        std::string text;
        for (const std::string& s : heard)
            text += (text.empty() ? "" : " ") + s;
        heard.clear();
        params.clear();
        return text;
    }
};

// Also where a restart puts it back.
void placeAt(eTransform* t, const ePoint3& p, const eQuat& q = kNoTurn)
{
    t->setLocalSRP(eSRP(q, p, 1.0f));
    t->setWorld(eSRP(q, p, 1.0f));
    if (auto* pivot = dynamic_cast<ePivot*>(t))
        pivot->setInitialSRP(eSRP(q, p, 1.0f));
}

// Every message a scripted actor routes, as "actor:message".
std::vector<std::string>* routed = nullptr;
void noteRouted(Actor* actor, eMsg* msg)
{
    if (routed)
        routed->push_back(std::string(*actor->name) + ":" + *msg->name);
}

const char* const kMemberFile = "chain/torpedo.def";

// A chain of `count` members of a script holding the follower (and the
// energy bar when `energy`), begun and restarted as a level starts. The
// owner stands at (100, 0, 0) turned half round; the hero at (0, -1000, 0).
struct ChainRig {
    HudScene hud;
    ChainApp app;
    eRef<Spy> hero{new Spy("$hero")};
    eRef<Actor> owner{new Actor("chainOwner")};
    std::vector<std::string> messages;
    void (*savedTrace)(Actor*, eMsg*) = Actor::_MessageTrace;

    explicit ChainRig(int count, int visible = 2, bool energy = false, bool withEnv = false)
    {
        hud.scene->setAsCurrent();
        app.hero = hero;
        routed = &messages;
        Actor::_MessageTrace = &noteRouted;
        placeAt(hero, ePoint3(0, -1000, 0));
        hud.scene->attachChild(hero, -1);
        if (withEnv)
            hud.scene->attachChild(new eGroup("global_env", nullptr), -1);

        std::string member = "actor Torpedo {\n gadget eLookAtAndFollow follow\n";
        if (energy)
            member += " gadget eEnergy energy\n";
        member += " default state Swim {\n"
                  "  when follow.enableActivity() follow.activate()\n"
                  "  when follow.disableActivity() follow.deactivate()\n"
                  " }\n}\n";
        eRef<Actor> prototype(new Actor("Torpedo"));
        prototype->setScriptName(kMemberFile);
        prototype->setNamespace(parsertest::compile(member));
        prototype->setALBox(nullptr);
        theFactory.add(kMemberFile, prototype, &loadActor);

        const std::string chain = "actor ChainOwner {\n gadget eObjectChain chain\n prop chain.actorName = \"" +
                                  std::string(kMemberFile) + "\"\n prop chain.maxObjectsInFactory = " +
                                  std::to_string(count) + "\n prop chain.visibleObjects = " + std::to_string(visible) +
                                  "\n default state Idle { }\n}\n";
        owner->setNamespace(parsertest::compile(chain));
        placeAt(owner, ePoint3(100, 0, 0), kHalfTurn);
        hud.scene->attachChild(owner, -1);
        beginScene(hud.scene);
        hud.scene->restart(hud.scene);
        messages.clear();
    }
    ~ChainRig()
    {
        Actor::_MessageTrace = savedTrace;
        routed = nullptr;
        endScene(hud.scene);
    }
    eObjectChain* chain() { return static_cast<eObjectChain*>(owner->findGadget(&eObjectChain::_TypeInfo)); }
    Actor* member(int i) { return chain()->members[i]; }
    eLookAtAndFollow* follower(int i)
    {
        return static_cast<eLookAtAndFollow*>(member(i)->findGadget(&eLookAtAndFollow::_TypeInfo));
    }
    int tell(const char* name)
    {
        eMsg msg(name);
        return owner->send(owner, &msg);
    }
    // The members shown, by member index.
    std::string shown()
    {
        std::string text;
        for (int i = 0; i < chain()->members.count; ++i)
            if (member(i)->flags & NODE_VISIBLE)
                text += std::to_string(i);
        return text;
    }
    // Who follows whom: "h" for the hero, a member index, "-" for nobody.
    std::string order()
    {
        std::string text;
        for (int i = 0; i < chain()->members.count; ++i) {
            eNode* t = follower(i)->getTarget();
            if (!t)
                text += "-";
            else if (t == hero.operator Spy*())
                text += "h";
            else
                for (int j = 0; j < chain()->members.count; ++j)
                    if (t == member(j))
                        text += std::to_string(j);
        }
        return text;
    }
    // One scene step of a scene time unit.
    void step() { hud.scene->update(1.0f, 0.0f); }
};

void expectNear(const ePoint3& a, const ePoint3& b, float eps = 1e-3f)
{
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

} // namespace

// Five copies named "%s%2d" under the shared group (under "global_env" when
// the scene has one), out of the level's commit and placed in world space,
// each told its master; the head follows the hero and each other member
// the one before it; the line stands at the owner along its +y, 300 apart.
TEST(CreatureChain, SpawnsNamedMembersInALineBehindTheOwner)
{
    for (bool withEnv : {false, true}) {
        SCOPED_TRACE(withEnv);
        ChainRig r(5, 2, false, withEnv);
        eObjectChain* chain = r.chain();
        ASSERT_EQ(chain->members.count, 5);
        eGroup* group = chain->getChainGroup();
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(std::string(*group->name), "chain_object_group");
        EXPECT_EQ(std::string(*group->getParent()->name), withEnv ? "global_env" : std::string(*r.hud.scene->name));
        for (int i = 0; i < 5; ++i) {
            Actor* m = r.member(i);
            EXPECT_EQ(std::string(*m->name), "Torpedo " + std::to_string(i));
            EXPECT_EQ(m->getParent(), group);
            EXPECT_TRUE(m->flags & NODE_TRANSIENT);
            EXPECT_FALSE(m->flags & PIVOT_SRP_INHERIT);
            EXPECT_EQ(r.follower(i)->getMaster(), chain);
            // Half turned, +y is world -y; a member without a box is placed
            // all the same.
            expectNear(m->getWorldSRP().position, ePoint3(100, -300.0f * float(i), 0));
            expectNear(m->getInitialSRP().position, ePoint3(100, -300.0f * float(i), 0));
        }
        EXPECT_EQ(r.order(), "h0123");
        EXPECT_FALSE(chain->active);
        EXPECT_EQ(chain->committedHeadIndex, -1);
    }
}

// The shown window from the head after begin and after the head has gone
// to the end: that member stays shown, and the member just behind the
// window is shown; a window of 0 or less shows none and never reaches
// outside the members.
TEST(CreatureChain, ShownWindowAndOrderAfterTheHeadGoesToTheEnd)
{
    const struct {
        int visible;
        const char* begun;
        const char* afterAddToEnd;
    } cases[] = {
        {0, "", ""}, {-3, "", ""}, {2, "01", "012"}, {5, "01234", "01234"}, {7, "01234", "01234"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.visible);
        ChainRig r(5, c.visible);
        EXPECT_EQ(r.shown(), c.begun);
        eRefMsg ask("eObjectChain_add_to_end", r.member(0));
        EXPECT_EQ(r.member(0)->send(r.chain(), &ask), 1);
        EXPECT_EQ(r.shown(), c.afterAddToEnd);
        EXPECT_EQ(r.chain()->headIndex, 1);
        EXPECT_EQ(r.chain()->tailIndex, 0);
        // The old head follows the old tail, the next member the hero.
        EXPECT_EQ(r.order(), "4h123");
    }
}

// "addToEnd" from the member's script asks the chain; a stranger, and an
// object that is no actor, change nothing (the latter with a warning).
TEST(CreatureChain, OnlyAMemberGoesToTheEnd)
{
    ChainRig r(5, 2);
    eMsg ask("addToEnd");
    EXPECT_EQ(r.member(2)->send(r.follower(2), &ask), 1);
    EXPECT_EQ(r.chain()->headIndex, 1);
    EXPECT_EQ(r.chain()->tailIndex, 2);
    // It advances by one whoever asks: the asker follows the old tail.
    EXPECT_EQ(r.order(), "hh423");

    eRef<Actor> stranger(new Actor("stranger"));
    eRefMsg strangerAsks("eObjectChain_add_to_end", stranger);
    EXPECT_EQ(stranger->send(r.chain(), &strangerAsks), 1);
    eRefMsg notAnActor("eObjectChain_add_to_end", new eFloat(1.0f));
    testing::internal::CaptureStdout();
    EXPECT_EQ(stranger->send(r.chain(), &notAnActor), -1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("WARNING: "), std::string::npos);
    EXPECT_EQ(r.chain()->headIndex, 1);
    EXPECT_EQ(r.chain()->tailIndex, 2);
}

// "activate" re-orders, shows, lines the chain up behind the hero (each
// time) and tells every member "enable_all", which their scripts turn into
// their followers' activity; "deactivate" tells "disable_all".
TEST(CreatureChain, ActivateLinesUpBehindTheHeroAndWakesTheMembers)
{
    ChainRig r(3, 2);
    placeAt(r.hero, ePoint3(0, -1000, 0), kHalfTurn);
    EXPECT_EQ(r.tell("activate"), 1);
    EXPECT_TRUE(r.chain()->active);
    for (int i = 0; i < 3; ++i) {
        expectNear(r.member(i)->getWorldSRP().position, ePoint3(0, -1000.0f - 300.0f * float(i), 0));
        EXPECT_TRUE(r.follower(i)->activity);
    }
    std::vector<std::string> told;
    for (const std::string& m : r.messages)
        if (m.find(":eObjectChain_setTarget") != std::string::npos || m.find(":enable") != std::string::npos)
            told.push_back(m);
    const std::vector<std::string> woken = {"Torpedo 0:eObjectChain_setTarget", "Torpedo 1:eObjectChain_setTarget",
                                            "Torpedo 2:eObjectChain_setTarget", "Torpedo 0:enable_all",
                                            "Torpedo 0:enableActivity",         "Torpedo 1:enable_all",
                                            "Torpedo 1:enableActivity",         "Torpedo 2:enable_all",
                                            "Torpedo 2:enableActivity"};
    EXPECT_EQ(told, woken);
    placeAt(r.hero, ePoint3(500, 0, 0));
    r.tell("activate");
    expectNear(r.member(2)->getWorldSRP().position, ePoint3(500, 600, 0));

    EXPECT_EQ(r.tell("deactivate"), 1);
    EXPECT_FALSE(r.chain()->active);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(r.follower(i)->activity);
}

// A commit while the chain rests records -1 and a restart keeps the head;
// one while it moves records the head, and a restart resumes from it,
// at rest, the line at the hero.
TEST(CreatureChain, CheckpointCommitAndRestartResumeTheCommittedHead)
{
    ChainRig r(5, 2);
    eRefMsg ask("eObjectChain_add_to_end", r.member(0));
    r.member(0)->send(r.chain(), &ask);
    r.hud.scene->commit();
    EXPECT_EQ(r.chain()->committedHeadIndex, -1);
    r.hud.scene->restart(r.hud.scene);
    EXPECT_EQ(r.chain()->headIndex, 1);
    EXPECT_EQ(r.chain()->tailIndex, 0);
    expectNear(r.member(1)->getWorldSRP().position, ePoint3(100, 0, 0));

    r.tell("activate");
    eRefMsg again("eObjectChain_add_to_end", r.member(1));
    r.member(1)->send(r.chain(), &again);
    r.hud.scene->commit();
    EXPECT_EQ(r.chain()->committedHeadIndex, 2);
    eRefMsg more("eObjectChain_add_to_end", r.member(2));
    r.member(2)->send(r.chain(), &more);
    EXPECT_EQ(r.chain()->headIndex, 3);

    placeAt(r.hero, ePoint3(0, 50, 0));
    r.hud.scene->restart(r.hud.scene);
    EXPECT_FALSE(r.chain()->active);
    EXPECT_EQ(r.chain()->headIndex, 2);
    EXPECT_EQ(r.chain()->tailIndex, 1);
    EXPECT_EQ(r.order(), "4" "0h23");
    EXPECT_EQ(r.shown(), "23");
    expectNear(r.member(2)->getWorldSRP().position, ePoint3(0, 50, 0));
    expectNear(r.member(3)->getWorldSRP().position, ePoint3(0, 350, 0));
}

// No members for a count of 0 or less: ordering, showing, placing, the
// messages and commits all do nothing. At end the members leave the group
// and the chain leaves the scene's commitables.
TEST(CreatureChain, NoMembersAndEnd)
{
    for (int count : {0, -2}) {
        ChainRig r(count);
        EXPECT_EQ(r.chain()->members.count, 0);
        EXPECT_EQ(r.tell("activate"), 1);
        EXPECT_EQ(r.tell("deactivate"), 1);
        r.hud.scene->commit();
        r.hud.scene->restart(r.hud.scene);
    }
    ChainRig r(2);
    eGroup* group = r.chain()->getChainGroup();
    EXPECT_EQ(group->getNumChildren(), 2);
    EXPECT_EQ(r.hud.scene->commitables.count, 1);
    endScene(r.hud.scene);
    EXPECT_EQ(group->getNumChildren(), 0);
    EXPECT_EQ(r.hud.scene->commitables.count, 0);
}

TEST(CreatureChain, AnActorFileThatDoesNotLoadIsAnError)
{
    EXPECT_EXIT(
        {
            HudScene hud;
            eRef<Actor> owner(new Actor("chainOwner"));
            hud.scene->attachChild(owner, -1);
            eRef<eObjectChain> chain(new eObjectChain);
            chain->actorName = "objects\\nothing\\here.def";
            chain->begin(owner, nullptr);
        },
        ExitedWithCode(1), "cannot load actor : objects.nothing.here.def");
}

// The members share the one energy bar of the member script (the share
// switch is down again after the cloning); "die" goes to the member that
// dealt the last blow.
TEST(CreatureChain, MembersShareOneEnergyThatTellsTheLastSender)
{
    ChainRig r(3, 2, true);
    EXPECT_FALSE(eEnergy::_StaticPerClass);
    Gadget* first = r.member(0)->findGadget(&eEnergy::_TypeInfo);
    ASSERT_NE(first, nullptr);
    for (int i = 1; i < 3; ++i)
        EXPECT_EQ(r.member(i)->findGadget(&eEnergy::_TypeInfo), first);
    eRefMsg blow("decreaseEnergy", new eFloat(60.0f));
    r.member(0)->send(r.member(1), &blow);
    r.messages.clear();
    r.member(2)->send(r.member(1), &blow);
    EXPECT_EQ(r.messages, (std::vector<std::string>{"Torpedo 1:decreaseEnergy", "Torpedo 2:die"}));
}

// ---- the follower, on actors of its own

namespace {

struct FollowRig {
    HudScene hud;
    ChainApp app;
    eRef<Spy> hero{new Spy("$hero")};
    eRef<Spy> owner{new Spy("torpedo")};
    eRef<Actor> chainOwner{new Actor("chainOwner")};
    eRef<eObjectChain> chain{new eObjectChain};
    eRef<eLookAtAndFollow> follow{new eLookAtAndFollow};

    FollowRig()
    {
        hud.scene->setAsCurrent();
        app.hero = hero;
        follow->setName("follow");
        follow->begin(owner, nullptr);
        follow->restart();
        eRefMsg master("eObjectChain_setMaster", chain);
        chainOwner->send(follow, &master);
        eMsg on("activate");
        follow->vhandler(&on);
    }
    void target(eNode* node)
    {
        eRefMsg msg("eObjectChain_setTarget", node);
        chainOwner->send(follow, &msg);
    }
    void step(float dt = 1.0f)
    {
        owner->lastStep = dt;
        follow->update(owner->getAnimate());
        owner->setWorld(owner->local);
    }
};

} // namespace

// The head steps minVel x dt straight at the hero; exactly that far away
// counts as contact: the event, then the hero told the member's water
// physics (none: null) twice, the member told what the hero's answered.
TEST(CreatureFollow, ContactAtExactlyOneStepAndTheWaterPhysicsExchange)
{
    FollowRig r;
    eRef<eFloat> heroDynamics(new eFloat(0.0f));
    r.hero->dynamics = heroDynamics;
    r.target(r.hero);
    EXPECT_TRUE(r.follow->getStatus("isFirst", nullptr));
    placeAt(r.hero, ePoint3(0, 0, 0));
    placeAt(r.owner, ePoint3(0, 31, 0));
    r.step(); // minVel 30 x 1 < 31: no contact
    EXPECT_EQ(r.owner->said(), "");
    expectNear(r.owner->local.position, ePoint3(0, 1, 0));

    placeAt(r.owner, ePoint3(0, 30, 0));
    r.hero->said();
    r.step();
    EXPECT_EQ(r.owner->heard, (std::vector<std::string>{"targetContact", "set_prevParentDynamics"}));
    EXPECT_EQ(r.owner->params[1], heroDynamics.operator eFloat*());
    EXPECT_EQ(r.hero->heard, (std::vector<std::string>{"set_prevParentDynamics", "get_Dynamics"}));
    EXPECT_EQ(r.hero->params[0], nullptr);
    EXPECT_EQ(r.hero->params[1], nullptr);
    // The step is taken also on contact, onto the hero; within 150 the
    // head is full size.
    expectNear(r.owner->local.position, ePoint3(0, 0, 0));
    EXPECT_EQ(r.owner->local.scale, 1.0f);

    // At the hero (distance 0): contact, no step.
    r.owner->said();
    r.step();
    EXPECT_EQ(r.owner->heard.front(), "targetContact");
    expectNear(r.owner->local.position, ePoint3(0, 0, 0));
}

// The head's scale by its distance before the step: followScale from 300
// on, 1 within 150, and the square curve between.
TEST(CreatureFollow, HeadScaleGrowsAsItClosesIn)
{
    const struct {
        float dist, scale;
    } cases[] = {{1000, 0.3f}, {300, 0.3f}, {225, 0.475f}, {150, 1.0f}, {10, 1.0f}};
    for (const auto& c : cases)
        EXPECT_NEAR(eLookAtAndFollow::headScale(c.dist, 0.3f), c.scale, 1e-6f) << c.dist;
    FollowRig r;
    r.target(r.hero);
    placeAt(r.hero, ePoint3(0, 0, 0));
    placeAt(r.owner, ePoint3(225, 0, 0));
    r.step();
    EXPECT_NEAR(r.owner->local.scale, 0.475f, 1e-6f);
    expectNear(r.owner->local.position, ePoint3(195, 0, 0));
}

// A trailing member stands 300 from its target on the line through its
// place, its -y (forward) facing the target, at followScale; straight
// below it, it faces straight up.
TEST(CreatureFollow, TrailingMemberHangsALinkBehindFacingItsTarget)
{
    FollowRig r;
    eRef<Actor> ahead(new Actor("ahead"));
    placeAt(ahead, ePoint3(100, 200, 50));
    r.target(ahead);
    EXPECT_FALSE(r.follow->getStatus("isFirst", nullptr));
    const ePoint3 starts[] = {ePoint3(700, 200, 50), ePoint3(100, -800, 50), ePoint3(-400, 700, 550),
                              ePoint3(100, 200, -900)};
    for (const ePoint3& s : starts) {
        placeAt(r.owner, s);
        r.step();
        const ePoint3 p = r.owner->local.position;
        ePoint3 d = s - ePoint3(100, 200, 50);
        d = d * (300.0f / d.length());
        expectNear(p, ePoint3(100, 200, 50) + d, 0.1f);
        ePoint3 forward;
        r.owner->local.rotation.xform(forward, ePoint3(0, -1, 0));
        expectNear(forward, d * (-1.0f / 300.0f), 1e-3f);
        EXPECT_EQ(r.owner->local.scale, 0.3f);
    }
    ePoint3 up;
    eLookAtAndFollow::lookAt(ePoint3(0, 0, -300)).xform(up, ePoint3(0, -1, 0));
    expectNear(up, ePoint3(0, 0, 1));
}

// Without a target a member cruises along -y at minVel while its chain
// moves, stands (rescaled to 1) while it rests, and does nothing at all
// without activity.
TEST(CreatureFollow, WithoutATargetItCruisesWhileTheChainMoves)
{
    FollowRig r;
    placeAt(r.owner, ePoint3(0, 0, 0), kHalfTurn);
    r.owner->local.scale = 0.5f;
    r.target(nullptr);
    EXPECT_TRUE(r.follow->getStatus("isFirst", nullptr));
    r.step(2.0f);
    expectNear(r.owner->local.position, ePoint3(0, 0, 0));
    EXPECT_EQ(r.owner->local.scale, 1.0f);
    eMsg start("startMovement");
    EXPECT_EQ(r.follow->vhandler(&start), 1);
    EXPECT_TRUE(r.chain->active);
    r.step(2.0f);
    expectNear(r.owner->local.position, ePoint3(0, 60, 0));
    r.follow->restart();
    r.step();
    expectNear(r.owner->local.position, ePoint3(0, 60, 0));
}

// Masters and targets of other classes are refused with a warning; a
// target that dies is forgotten, not followed.
TEST(CreatureFollow, StrangeMastersAndTargetsAreRefusedAndDeadTargetsForgotten)
{
    FollowRig r;
    testing::internal::CaptureStdout();
    eRefMsg badMaster("eObjectChain_setMaster", new eFloat(1.0f));
    EXPECT_EQ(r.follow->vhandler(&badMaster), -1);
    eRefMsg badTarget("eObjectChain_setTarget", new eFloat(1.0f));
    EXPECT_EQ(r.follow->vhandler(&badTarget), -1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("WARNING: eLookAtAndFollow: \"eObjectChain_setMaster\""), std::string::npos);
    EXPECT_NE(out.find("WARNING: eLookAtAndFollow: \"eObjectChain_setTarget\""), std::string::npos);
    EXPECT_EQ(r.follow->getMaster(), r.chain.operator eObjectChain*());

    {
        eRef<Actor> ahead(new Actor("ahead"));
        r.target(ahead);
    }
    EXPECT_EQ(r.follow->getTarget(), nullptr);
    r.chain = nullptr;
    EXPECT_EQ(r.follow->getMaster(), nullptr);
    placeAt(r.owner, ePoint3(5, 5, 5));
    r.step();
    expectNear(r.owner->local.position, ePoint3(5, 5, 5));
}
