// The jaws on their walk map: prey of a script class within the strict
// reach, shown only, the first child first, scripts extending the class;
// the neck aimed and given back; the prey sent to the navigation point
// "start"; prey that dies first; and the fatal cases.
#include "gadgets/Sczeki.h"

#include "ai/enemyMap.h"
#include "ai/naviPoint.h"
#include "gadgets/NeckCtrl.h"
#include "script/Namespace.h"
#include "script/State.h"
#include "ui/hudScene.h"

#include <gtest/gtest.h>

#include <vector>

using testing::ExitedWithCode;

namespace {

// Checks the jaws gadget by loading an actor script onto a walk map, putting prey actors beside it
// and asking the gadget to attack. The map comes first and holds the navigation points; a test
// then loads the jaws, makes script classes and creates creatures of them as further children of
// the same map. A successful attack stores the prey in the gadget and aims the neck gadget at it,
// and the later messages act on that stored prey. The fatal cases load the jaws with one of these
// pieces left out.
class CreatureJaws : public testing::Test {
protected:
    HudScene h;
    eRef<eNPCMap> map{new eNPCMap};
    eRef<Actor> jaws;
    std::vector<eRef<Namespace>> scripts;

    void SetUp() override
    {
        map->setName("meadow");
        h.scene->attachChild(map, -1);
        eRef<eNaviPoint> other(new eNaviPoint);
        // "gate" is attached ahead of "start", so the jaws have to look the point up by name;
        // taking the first one would send the prey elsewhere.
        other->setName("gate");
        map->attachChild(other, -1);
        eRef<eNaviPoint> start(new eNaviPoint);
        start->setName("start");
        start->world.position = ePoint3(700, 800, 50);
        map->attachChild(start, -1);
    }

    static constexpr const char* kJaws = "?actor Jaws {\n"
                                         "    gadget eNeckCtrl neck\n"
                                         "    prop neck.boneName = \"head\"\n"
                                         "    gadget eSzczeki jaws\n"
                                         "    default state Idle { }\n"
                                         "}\n";

    // Loads the jaws under the map unless another parent is given. The "head" node is attached
    // before begin, so the bone named by neck.boneName already exists when the gadgets start.
    Actor* load(const char* script = kJaws, eGroup* parent = nullptr)
    {
        jaws = Actor::load(script);
        EXPECT_NE(jaws, nullptr);
        (parent ? parent : static_cast<eGroup*>(map))->attachChild(jaws, -1);
        eRef<eTransform> head(new eTransform);
        head->setName("head");
        jaws->attachChild(head, -1);
        jaws->resume();
        jaws->begin();
        jaws->restart(jaws->getAnimate());
        return jaws;
    }
    eSzczeki* gadget() const { return static_cast<eSzczeki*>(jaws->findGadget(&eSzczeki::_TypeInfo)); }
    eNeckCtrl* neck() const { return static_cast<eNeckCtrl*>(jaws->findGadget(&eNeckCtrl::_TypeInfo)); }

    // A script of that name, extending base when given.
    Namespace* script(const char* name, Namespace* base = nullptr)
    {
        eRef<Namespace> ns(new Namespace);
        ns->setName(name);
        ns->setDepth(0);
        ns->setBase(base);
        auto* idle = new State("Idle", nullptr);
        idle->setDefault(true);
        idle->setDepth(1);
        ns->addChild(idle);
        // The fixture keeps a reference because callers get only a raw pointer; without it the
        // namespace could go when ns leaves scope.
        scripts.push_back(ns);
        return ns;
    }
    // Attaches the creature last, so the order of these calls is the order of the map's children,
    // on which the choice between two prey depends.
    eRef<Actor> creature(const char* name, Namespace* ns, const ePoint3& at)
    {
        eRef<Actor> a(new Actor(name));
        a->setNamespace(ns);
        a->begin();
        a->restart(a->getAnimate());
        a->local.position = at;
        map->attachChild(a, -1);
        return a;
    }
    // More than a query: success replaces the stored prey and the neck's target, while failure
    // leaves the stored prey as it was.
    bool attack() { return gadget()->getStatus("startAttack", nullptr) != 0; }
};

TEST_F(CreatureJaws, PreyIsFoundStrictlyWithinReachAndShownAndOfTheClass)
{
    load();
    Namespace* butterfly = script("butterfly");
    Namespace* moth = script("moth");
    eRef<Actor> prey = creature("b1", butterfly, ePoint3(0, 0, 0));
    const struct {
        ePoint3 at;
        bool found;
    } cases[] = {
        {ePoint3(399, 0, 0), true},      {ePoint3(400, 0, 0), false}, {ePoint3(0, 0, -299), true},
        {ePoint3(0, 0, -300), false},    {ePoint3(0, 0, 299), true},  {ePoint3(240, 320, 0), false},
        {ePoint3(239, 319, 0), true},
    };
    // Height has its own limit: 299 up or down is found and 300 is not, though 399 along x is.
    // (240, 320) lies exactly 400 away and is refused; (239, 319) is about 398.6 away and is
    // found.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x << " " << c.at.y << " " << c.at.z);
        prey->local.position = c.at;
        EXPECT_EQ(attack(), c.found);
    }
    prey->local.position = ePoint3(10, 0, 0);
    prey->flags &= ~NODE_VISIBLE;
    EXPECT_FALSE(attack());
    // Another class is not prey; a script extending the class is.
    eRef<Actor> notPrey = creature("m1", moth, ePoint3(5, 0, 0));
    EXPECT_FALSE(attack());
    eRef<Actor> sub = creature("s1", script("bigButterfly", butterfly), ePoint3(50, 0, 0));
    EXPECT_TRUE(attack());
    EXPECT_EQ(gadget()->prey, static_cast<Actor*>(sub));
    // Two in reach: the earlier child.
    prey->flags |= NODE_VISIBLE;
    EXPECT_TRUE(attack());
    EXPECT_EQ(gadget()->prey, static_cast<Actor*>(prey));
    EXPECT_EQ(static_cast<eTransform*>(neck()->target), static_cast<eTransform*>(prey));
    // A failed search keeps the prey.
    prey->local.position = sub->local.position = ePoint3(1000, 0, 0);
    EXPECT_FALSE(attack());
    EXPECT_EQ(gadget()->prey, static_cast<Actor*>(prey));
}

TEST_F(CreatureJaws, TheStateNamesTheClassAndReach)
{
    load("?actor Jaws {\n"
         "    gadget eNeckCtrl neck\n"
         "    prop neck.boneName = \"head\"\n"
         "    gadget eSzczeki jaws\n"
         "    default state Idle {\n"
         "        prop jaws.classToEatName = \"moth\"\n"
         "        prop jaws.eatRange = 1000\n"
         "    }\n"
         "}\n");
    EXPECT_EQ(gadget()->classToEatName, eString("moth"));
    EXPECT_EQ(gadget()->eatRange, 1000.0f);
    // At 999 the moth is inside the strict limit of 1000 but beyond the 400 that applies when the
    // script sets no eatRange, so a hit proves both properties took effect.
    eRef<Actor> moth = creature("m1", script("moth"), ePoint3(999, 0, 0));
    EXPECT_TRUE(attack());
}

TEST_F(CreatureJaws, PreyIsSentToStartAndTheNeckGivenBackAndDeadPreyIsForgotten)
{
    load();
    // Before any prey "teleportTarget" does nothing.
    eMsg teleport("teleportTarget");
    EXPECT_EQ(eSzczeki::handler(gadget(), &teleport), -1);
    eRef<Actor> prey = creature("b1", script("butterfly"), ePoint3(100, 0, 0));
    ASSERT_TRUE(attack());
    // The handler returns -1 with or without prey, so only the position shows that the message
    // worked.
    EXPECT_EQ(eSzczeki::handler(gadget(), &teleport), -1);
    EXPECT_EQ(prey->local.position.x, 700.0f);
    EXPECT_EQ(prey->local.position.y, 800.0f);
    EXPECT_EQ(prey->local.position.z, 50.0f);
    eMsg pim("setPimTarget");
    eSzczeki::handler(gadget(), &pim);
    EXPECT_EQ(static_cast<eTransform*>(neck()->target), nullptr);

    // Prey that leaves the game is not touched afterwards.
    prey->local.position = ePoint3(10, 0, 0);
    ASSERT_TRUE(attack());
    // Ending, detaching and clearing the local reference give up the test's holds on the actor;
    // the gadget and the neck must then both read null, and a further "teleportTarget" must cope
    // with having no prey.
    prey->end();
    map->detachChild(prey);
    prey = nullptr;
    EXPECT_EQ(gadget()->prey, nullptr);
    EXPECT_EQ(static_cast<eTransform*>(neck()->target), nullptr);
    eSzczeki::handler(gadget(), &teleport);
}

TEST_F(CreatureJaws, NoNeckNoMapOrNoStartIsFatal)
{
    // EXPECT_EXIT runs its statement in a child process, so the actor loaded there never reaches
    // this fixture's map.
    EXPECT_EXIT(load("?actor Jaws {\n"
                     "    gadget eSzczeki jaws\n"
                     "    default state Idle { }\n"
                     "}\n"),
                ExitedWithCode(1), "eSzczeki. Cannot find eNeckCtrl !!! Add NeckCtrl gadget !");
    EXPECT_EXIT(load(kJaws, h.scene), ExitedWithCode(1), "no npc map uin butterfly !!! \\[Jaws\\]");
    // This detach runs in the test's own process and lasts, so the case without "start" comes
    // after the others.
    map->detachChild(map->getNaviPoint("start"));
    EXPECT_EXIT(load(), ExitedWithCode(1), "Brak navi point start !!!. Szczeki");
}

} // namespace
