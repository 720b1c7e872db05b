// The hero's ride on a parent actor: the parent's script linking and
// unlinking him, the death types and forwarded messages, the animation
// translation table, the eased link-in, the pickup sweep's steps, the
// history's velocity (kept when no time passes), a parent dying under him,
// and the ride resumed after a restart from a checkpoint taken while riding.
#include "core/Application.h"
#include "core/cameraMath.h"
#include "core/messages.h"
#include "gadgets/ParentListener.h"
#include "game/hero/history.h"
#include "heroScript.h"
#include "scene/Animate.h"
#include "scene/Scene.h"
#include "scene/Zone.h"
#include "script/Anim.h"

#include <gtest/gtest.h>

#include <string>

using herotest::ScriptedHero;
using testing::ExitedWithCode;

// Notes the messages it hears, with the number an eIntMsg carries.
class NumberEar : public Gadget {
    E_TYPE(NumberEar)
    E_HANDLER()
public:
    // Names in order of arrival, parted by single spaces, with "=number" added for an eIntMsg, as
    // in "death_type=4 getKilled".
    std::string heard;
};

E_REGISTER_CLASS(NumberEar, 0x7e5a0101, Gadget, &NumberEar::handler)

int NumberEar::handler(eObject* self, eMsg* msg)
{
    // The handler is static, so self may be null or another type; the cast then fails and nothing
    // is noted. "enum" is kept out of the log so that the tests see just the messages they cause.
    if (auto* ear = dynamic_cast<NumberEar*>(self); ear && !(msg->name == "enum")) {
        ear->heard += (ear->heard.empty() ? "" : " ") + std::string(*msg->name);
        // The type is checked first because a plain eMsg has no param to read.
        if (msg->instanceOf(&eIntMsg::_TypeInfo))
            ear->heard += "=" + std::to_string(static_cast<eIntMsg*>(msg)->param);
    }
    return Gadget::_TypeInfo.handler(self, msg);
}

// A zone that notes what it is told.
class NotedZone : public eBoxZone {
public:
    std::vector<std::string> heard;
    int vhandler(eMsg* msg) override
    {
        // Noted before the base class acts, and the base result is returned unchanged, so
        // listening does not alter the zone's behaviour.
        heard.push_back(*msg->name);
        return eBoxZone::vhandler(msg);
    }
};

namespace {

const eQuat kIdentity(0, 0, 0, 1);

// Compares exactly, without a tolerance, so it suits positions that are copied or computed from
// small whole numbers.
void expectPoint(const ePoint3& p, const ePoint3& want)
{
    EXPECT_EQ(p.x, want.x);
    EXPECT_EQ(p.y, want.y);
    EXPECT_EQ(p.z, want.z);
}

struct HeroApp : eApplication {
    // A plain pointer that owns nothing; RideRig clears it before its actors are destroyed.
    eNode* hero = nullptr;
    eNode* getHero() override { return hero; }
};

// A hero (animation gadget, history, listener) standing at the origin and a
// mount 300 along x whose parent gadget links him onto the mount itself; the
// scene steps one unit. Both have tracks; the mount's "buck" the hero lacks.
struct RideRig {
    HeroApp app;
    eRef<eScene> scene{new eScene};
    ScriptedHero hero{"hero"};
    ScriptedHero mount{"mount"};
    // Indices returned by declare, -1 until then. They are used both to set properties before the
    // start and to fetch the live gadgets afterwards.
    int listener = -1, ints = -1, parent = -1;

    template <class Setup>
    explicit RideRig(Setup setup)
    {
        scene->setAsCurrent();
        scene->lastStep = 1.0f;
        scene->attachChild(hero.actor, -1);
        scene->attachChild(mount.actor, -1);
        hero.declare(hero.ns, &Anim::_TypeInfo, "anim");
        hero.declare(hero.ns, &eHistory::_TypeInfo, "history");
        listener = hero.declare(hero.ns, &eParentListener::_TypeInfo, "listener");
        ints = hero.declare(hero.ns, &NumberEar::_TypeInfo, "ints");
        hero.actor->addTrack(new eTrack("idle", 0, 20, LOOP_REPEAT));
        hero.actor->addTrack(new eTrack("ride", 0, 30, LOOP_REPEAT));
        mount.declare(mount.ns, &Anim::_TypeInfo, "anim");
        parent = mount.declare(mount.ns, &eHeroParent::_TypeInfo, "parent");
        mount.setProp(parent, "linkBone", "");
        mount.actor->addTrack(new eTrack("ride", 0, 30, LOOP_REPEAT));
        mount.actor->addTrack(new eTrack("buck", 0, 12, LOOP_SINGLE));
        // Runs once the gadgets are declared but before either actor starts, so a test can still
        // change the properties that the gadgets read when they begin.
        setup(*this);
        mount.actor->local.position = ePoint3(300, 0, 0);
        mount.actor->setInitialSRP(mount.actor->local);
        app.hero = hero.actor;
        // The hero starts first: the mount's parent gadget looks for his listener as it starts,
        // and its absence is fatal.
        hero.start();
        mount.start();
        mount.actor->setWorld(mount.actor->local);
        // The tests call update directly instead of running the scene, so the hero's own step has
        // to be filled in by hand.
        hero.actor->lastStep = 1.0f;
    }
    RideRig() : RideRig([](RideRig&) {}) {}
    ~RideRig() { app.hero = nullptr; }

    eParentListener* l() { return hero.gadget<eParentListener>(listener); }
    eHeroParent* p() { return mount.gadget<eHeroParent>(parent); }
    eHistory* history() { return static_cast<eHistory*>(hero.actor->findGadget(&eHistory::_TypeInfo)); }
    // Hands over the log and empties it, so each check sees only what arrived since the previous
    // call.
    std::string numbers()
    {
        std::string s = hero.gadget<NumberEar>(ints)->heard;
        hero.gadget<NumberEar>(ints)->heard.clear();
        return s;
    }
    void step() { l()->update(hero.actor); }
    float heroX() { return hero.actor->getWorldSRP().position.x; }
};

TEST(ActorGadgetRider, DeathTypesEnergyAndForwardedMessages)
{
    RideRig r;
    const struct {
        const char* name;
        int number;
    } types[] = {{"DEATH_SNOWBOARD", 7}, {"DEATH_LAVA", 3}, {"DEATH_TEA", 1}, {"DEATH_NORMAL", 1}};
    // A name the gadget does not know, such as DEATH_TEA, falls back to 1, the same number as
    // DEATH_NORMAL.
    for (const auto& t : types) {
        eRef<eString2> name(new eString2(t.name));
        EXPECT_EQ(r.mount.send("setDieType", name), 1);
        EXPECT_EQ(r.p()->dieType, t.number) << t.name;
    }
    r.mount.send("setDieType", eRef<eString2>(new eString2("DEATH_WATER")));
    EXPECT_EQ(r.mount.send("decreaseEnergy", eRef<eFloat>(new eFloat(2.9f))), 1);
    // The earlier setDieType calls sent the hero nothing; the stored type goes out just ahead of
    // the energy loss. The amount is cut to a whole number, 2.9 to 2.
    EXPECT_EQ(r.numbers(), "death_type=4 decrease_energy=2");

    // Unlinked, "kill" does nothing; linked, the hero learns how and dies.
    r.mount.send("kill");
    EXPECT_EQ(r.numbers(), "");
    r.mount.send("linkToMe");
    EXPECT_EQ(r.numbers(), "linkToParent");
    r.mount.send("kill");
    EXPECT_EQ(r.numbers(), "death_type=4 getKilled");
    for (const char* m : {"throwBoomerang", "acquireTarget", "unacquireTarget"}) {
        EXPECT_EQ(r.mount.send(m), 1);
        EXPECT_EQ(r.numbers(), m);
    }
    // A zone waiting for the ride's end hears of it once.
    eRef<NotedZone> zone(new NotedZone);
    eMsg wait("waitForOOn");
    // The result is -1 although the parent remembers the sender and answers it when the ride ends.
    EXPECT_EQ(zone->send(r.p(), &wait), -1);
    r.mount.send("detachFromMe");
    EXPECT_EQ(r.numbers(), "unlink");
    EXPECT_EQ(zone->heard, std::vector<std::string>{"emptyInsideInfo"});
    // The zone was dropped after its first notice, so this message reaches it no more and the
    // count stays at 1.
    r.mount.send("reactivateZone");
    EXPECT_EQ(zone->heard.size(), 1u);
    EXPECT_EQ(r.l()->getLinkedActor(), nullptr);
}

TEST(ActorGadgetRider, KillWhileRidingAnotherParentDoesNothing)
{
    RideRig r;
    ScriptedHero other("other");
    other.declare(other.ns, &Anim::_TypeInfo, "anim");
    const int second = other.declare(other.ns, &eHeroParent::_TypeInfo, "parent");
    other.setProp(second, "linkBone", "");
    other.start();
    other.send("linkToMe");
    // Throws away what the linking itself sent, leaving the log empty for the kill.
    r.numbers();
    // Being linked to some parent is not enough: the mount must be the one he rides. The same
    // message from the other parent does kill him, with the default type 1.
    r.mount.send("kill");
    EXPECT_EQ(r.numbers(), "");
    other.send("kill");
    EXPECT_EQ(r.numbers(), "death_type=1 getKilled");
}

TEST(ActorGadgetRider, TheTranslationTableMapsTracksByName)
{
    RideRig r;
    // Indexed by the mount's track, holding the hero's track of the same name: "ride" is 0 on the
    // mount and 1 on the hero, while "buck" gives -1. With playAnims off no table is built.
    EXPECT_EQ(r.p()->translation, (std::vector<int>{1, -1}));
    RideRig none([](RideRig& x) { x.mount.setProp(x.parent, "playAnims", false); });
    EXPECT_TRUE(none.p()->translation.empty());
}

TEST(ActorGadgetRider, TheLinkEasesInOverFifteenUnitsOrSnaps)
{
    for (bool eased : {true, false}) {
        SCOPED_TRACE(eased);
        RideRig r([&](RideRig& x) { x.mount.setProp(x.parent, "lnkInterpEnabled", eased); });
        r.mount.send("linkToMe");
        // The offset is the hero's place minus the mount's at the moment of linking, 0 - 300 =
        // -300. It is stored even when the link snaps.
        expectPoint(r.l()->linkOffset, ePoint3(-300, 0, 0));
        for (int k = 1; k <= 15; ++k) {
            r.step();
            // The eased share of the offset that remains falls from near 1 to 0. At k = 15 the
            // input is 0, so the hero stands at exactly 300; without easing he is there from the
            // first step.
            const float e = ease(1.0f - float(k) / 15.0f, 0.5f, 0.5f);
            if (eased && k < 15)
                EXPECT_FLOAT_EQ(r.heroX(), 300.0f - 300.0f * e) << k;
            else
                EXPECT_EQ(r.heroX(), 300.0f) << k;
        }
        expectPoint(r.history()->getCameraPivotPoint(), ePoint3(300, 0, 0));
    }
}

TEST(ActorGadgetRider, SweepStepsAndAVelocityOnlyWhenTimePasses)
{
    // The count is held between 1 and 5: no movement still gets one sweep, 47 gives 4, and 200
    // gives no more than 50 does.
    const struct {
        float length;
        int sweeps;
    } cases[] = {{0.0f, 1}, {3.0f, 1}, {47.0f, 4}, {50.0f, 5}, {200.0f, 5}};
    for (const auto& c : cases)
        EXPECT_EQ(eParentListener::sweepCount(c.length), c.sweeps) << c.length;

    RideRig r;
    r.mount.actor->setWorld(eSRP(kIdentity, ePoint3(47, 0, 0), 1.0f));
    r.mount.send("linkToMe");
    // One step carries the hero from 0 to 47, so there are 4 sweeps and the velocity is 47 / 1 =
    // 47.
    r.step();
    EXPECT_EQ(r.l()->lastSweeps, 4);
    expectPoint(r.history()->velocity, ePoint3(47, 0, 0));

    // A paused rider: the velocity stays as it was, not infinite.
    r.mount.actor->setWorld(eSRP(kIdentity, ePoint3(90, 0, 0), 1.0f));
    // The position still follows the mount from 47 to 90, but dividing those 43 units by a step of
    // 0 would give infinity, so the old velocity is kept.
    r.hero.actor->lastStep = 0.0f;
    r.step();
    EXPECT_EQ(r.heroX(), 90.0f);
    expectPoint(r.history()->velocity, ePoint3(47, 0, 0));
}

TEST(ActorGadgetRider, AParentDyingUnderTheRiderEndsTheRide)
{
    RideRig r;
    {
        ScriptedHero bird("bird");
        bird.declare(bird.ns, &Anim::_TypeInfo, "anim");
        const int p = bird.declare(bird.ns, &eHeroParent::_TypeInfo, "parent");
        bird.setProp(p, "linkBone", "");
        bird.start();
        bird.send("linkToMe");
        r.step();
        EXPECT_EQ(r.l()->getLinkedActor(), static_cast<Actor*>(bird.actor));
        r.numbers();
    }
    // The bird went out of scope at the brace above. By the end of this update the listener must
    // have let go of it, become inactive and had the hero told "unlink".
    r.step();
    EXPECT_EQ(r.l()->getLinkedActor(), nullptr);
    EXPECT_FALSE(r.l()->active);
    EXPECT_EQ(r.numbers(), "unlink");
}

TEST(ActorGadgetRider, ACheckpointTakenWhileRidingResumesTheRide)
{
    RideRig r([](RideRig& x) { x.mount.setProp(x.parent, "lnkInterpEnabled", true); });
    // Differs from the mount's own initial place at 300, so the check after the restart shows
    // whose place was used.
    r.hero.actor->setInitialSRP(eSRP(kIdentity, ePoint3(5, 6, 7), 1.0f));
    r.mount.send("linkToMe");
    // The checkpoint records that he is riding. The death type set afterwards is not part of it
    // and returns to 1 on restart.
    r.p()->commit();
    EXPECT_TRUE(r.p()->linkedAtCommit);
    r.mount.send("setDieType", eRef<eString2>(new eString2("DEATH_LAVA")));

    r.l()->restart();
    r.p()->restart();
    EXPECT_EQ(r.p()->dieType, 1);
    EXPECT_TRUE(r.p()->rideRestartPending);
    // With a ride to resume, the mount goes to the hero's initial place and not to its own.
    expectPoint(r.mount.actor->getWorldSRP().position, ePoint3(5, 6, 7));
    // Its script links the hero again on "startRide": no ease then.
    r.mount.heard();
    bool relinked = false;
    // Answers from inside the parent's update, while "startRide" is still being delivered. The
    // relinked flag keeps it to a single link.
    r.mount.gadget<herotest::EventEar>(r.mount.ear)->onHear = [&](const std::string& m) {
        if (m == "startRide" && !relinked) {
            relinked = true;
            r.mount.send("linkToMe");
        }
    };
    r.p()->update(r.mount.actor);
    EXPECT_TRUE(relinked);
    EXPECT_FALSE(r.p()->rideRestartPending);
    // Easing is enabled by the property, but a resumed ride starts with the hero already in place,
    // so it is switched off for this link.
    EXPECT_FALSE(r.l()->interpolateLink);
    EXPECT_EQ(r.mount.heard().rfind("startRide", 0), 0u);
    // The pending flag was cleared by the first update, so "startRide" is not sent again.
    r.p()->update(r.mount.actor);
    EXPECT_EQ(r.mount.heard(), "");

    // Not riding at the checkpoint: no resume.
    r.mount.send("detachFromMe");
    // A new commit replaces the recorded riding state, so the restart that follows has nothing to
    // resume.
    r.p()->commit();
    r.p()->restart();
    EXPECT_FALSE(r.p()->rideRestartPending);
}

TEST(ActorGadgetRiderDeath, MissingLinkBoneListenerOrAnimation)
{
    // The setup changes the property before the actors start, so building the rig is enough to
    // reach the fatal lookup.
    EXPECT_EXIT(
        {
            RideRig r([](RideRig& x) { x.mount.setProp(x.parent, "linkBone", "saddle"); });
        },
        ExitedWithCode(1), "no bone named 'saddle' found.");
    EXPECT_EXIT(
        {
            RideRig r([](RideRig& x) { x.mount.setProp(x.parent, "childName", "rider"); });
        },
        ExitedWithCode(1), "no node named 'rider' found in scene.");
    // Built by hand because RideRig always declares a listener on the hero. The mount's start
    // finds him through the application and exits when he has none.
    EXPECT_EXIT(
        {
            HeroApp app;
            eRef<eScene> scene(new eScene);
            scene->setAsCurrent();
            ScriptedHero hero("hero");
            app.hero = hero.actor;
            hero.declare(hero.ns, &Anim::_TypeInfo, "anim");
            hero.start();
            ScriptedHero mount("mount");
            const int p = mount.declare(mount.ns, &eHeroParent::_TypeInfo, "parent");
            mount.setProp(p, "linkBone", "");
            mount.start();
        },
        ExitedWithCode(1), "no parentListener in child : 'hero'.");
}

} // namespace
