// Visibility sets from node names: the item lists of the zones' names, the
// doorway split into an enabling and a disabling slab, the start zone's and
// the forwarder's actions, the group put above an actor or a loaded proxy,
// and the levels that are left as they are.
#include "engineReady.h"
#include "game/pim2vs.h"
#include "scene/Proxy.h"
#include "scene/Scene.h"
#include "scene/Zone.h"
#include "script/Actor.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

eNode* part(eGroup* parent, const char* name)
{
    return new eNode(name, parent);
}

eBoxZone* zone(eGroup* parent, const char* name, const eBox3& box = eBox3(ePoint3(-10, -10, 0), ePoint3(10, 10, 50)))
{
    auto* z = new eBoxZone(box);
    z->setName(name);
    parent->attachChild(z, -1);
    return z;
}

// "enable VS-a" for each action of the table, in order.
std::vector<std::string> actions(eActionTable& table)
{
    std::vector<std::string> out;
    for (const eAction& a : table.actions) {
        const eNode* target = static_cast<const eNode*>(static_cast<eRefCounter*>(a.target));
        out.push_back(std::string(*a.msgName) + " " + (target ? *target->getName() : "<none>"));
    }
    return out;
}

using Lines = std::vector<std::string>;

std::string boxText(const eBox3& b)
{
    std::ostringstream os;
    os << '(' << b.min.x << ' ' << b.min.y << ' ' << b.min.z << ")-(" << b.max.x << ' ' << b.max.y << ' ' << b.max.z
       << ')';
    return os.str();
}

class VisibilitySets : public testing::Test {
protected:
    void SetUp() override { ensureEngine(); }
    eRef<eScene> scene{new eScene};

    void build()
    {
        ePim2VS vs;
        scene->traverse(vs);
        vs.end();
    }
};

// A start zone's item list against the parts "VS-a", "VS-b", "VS-c" (and
// the odd names some cases add): entering enables the listed parts,
// disables the negated ones, then every part not listed.
TEST_F(VisibilitySets, StartZoneItemLists)
{
    const struct {
        const char* name;
        std::vector<const char*> extraParts;
        Lines enter;
    } cases[] = {
        {"ZS:a; b", {}, {"enable VS-a", "enable VS-b", "disable VS-c"}},
        {"ZS:a;\t\r\n b", {}, {"enable VS-a", "enable VS-b", "disable VS-c"}},
        // No white space is skipped after the prefix.
        {"ZS: a", {"VS- a"}, {"enable VS- a", "disable VS-a", "disable VS-b", "disable VS-c"}},
        {"ZS:*", {}, {"enable VS-a", "enable VS-b", "enable VS-c"}},
        {"ZS:-a;b", {}, {"disable VS-a", "enable VS-b", "disable VS-c"}},
        {"ZS:a;", {}, {"enable VS-a", "disable VS-b", "disable VS-c"}},
        {"ZS:a; ", {}, {"enable VS-a", "disable VS-b", "disable VS-c"}},
        {"ZS:a;;b", {"VS-"}, {"enable VS-a", "enable VS-", "enable VS-b", "disable VS-c"}},
        {"ZS:", {"VS-"}, {"enable VS-", "disable VS-a", "disable VS-b", "disable VS-c"}},
        {"ZS:a;a", {}, {"enable VS-a", "enable VS-a", "disable VS-b", "disable VS-c"}},
        // Only the exact full name matches.
        {"ZS:b ", {"VS-b "}, {"enable VS-b ", "disable VS-a", "disable VS-b", "disable VS-c"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scene = new eScene;
        part(scene, "VS-a");
        part(scene, "VS-b");
        part(scene, "VS-c");
        for (const char* extra : c.extraParts)
            part(scene, extra);
        eBoxZone* start = zone(scene, c.name);
        build();
        // The extra parts come last in the tree, and unlisted ones are
        // disabled in tree order.
        Lines expected = c.enter;
        EXPECT_EQ(actions(start->getEnterActions()), expected);
        EXPECT_TRUE(actions(start->getLeaveActions()).empty());
        EXPECT_EQ(std::string(*start->getName()), c.name);
    }
}

TEST_F(VisibilitySets, UnknownItemIsFatal)
{
    const struct {
        const char* name;
        const char* message;
    } cases[] = {
        {"ZS:a;nope", "'nope' not found \\[switch: ZS:a;nope\\]"},
        {"ZS:-nope", "'nope' not found \\[switch: ZS:-nope\\]"},
        // Two semicolons in a row name "VS-", which this level lacks.
        {"ZS:a;;b", "'' not found \\[switch: ZS:a;;b\\]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                scene = new eScene;
                part(scene, "VS-a");
                part(scene, "VS-b");
                zone(scene, c.name);
                build();
            },
            testing::ExitedWithCode(1), c.message);
    }
}

// A doorway 40 deep in y becomes two slabs of 100, 10 apart around its
// middle plane, over the x and z extent it had; one 300 deep keeps its depth.
TEST_F(VisibilitySets, SwitchSplitsIntoSlabs)
{
    const struct {
        float minY, maxY;
        float eMinY, eMaxY, dMinY, dMaxY;
    } cases[] = {
        {-20, 20, -105, -5, 5, 105},
        {30, 70, -55, 45, 55, 155},
        {-150, 150, -155, -5, 5, 155},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.minY);
        scene = new eScene;
        part(scene, "VS-a");
        zone(scene, "ZS:a");
        auto* place = new eTransform("door", scene);
        eBoxZone* sw = zone(place, "SW:a", eBox3(ePoint3(-30, c.minY, -5), ePoint3(40, c.maxY, 60)));
        sw->getSensor()->setKind("Pig");
        new eNode("after", place);
        build();

        ASSERT_EQ(place->getNumChildren(), 3);
        EXPECT_EQ(place->getIthChild(0), sw);
        EXPECT_STREQ(*sw->getName(), "ESW:a");
        auto* d = dynamic_cast<eBoxZone*>(place->getIthChild(2));
        ASSERT_NE(d, nullptr);
        EXPECT_STREQ(*d->getName(), "DSW:a");
        EXPECT_EQ(boxText(sw->box), boxText(eBox3(ePoint3(-30, c.eMinY, -5), ePoint3(40, c.eMaxY, 60))));
        EXPECT_EQ(boxText(d->box), boxText(eBox3(ePoint3(-30, c.dMinY, -5), ePoint3(40, c.dMaxY, 60))));
        EXPECT_EQ(sw->colour, 0x0000FFFFu);
        EXPECT_EQ(d->colour, 0x00FFFF00u);
        // The same actors trigger both halves; the new one joined the
        // broad phase with the scene.
        EXPECT_STREQ(*d->getSensor()->getKind(), "Pig");
        EXPECT_TRUE(d->getSensor()->isAttached());
    }
}

// What entering and leaving each kind of zone does to a plain part "a"
// and a negated part "b".
TEST_F(VisibilitySets, ActionsPerZoneKind)
{
    part(scene, "VS-a");
    part(scene, "VS-b");
    part(scene, "VS-c");
    eBoxZone* start = zone(scene, "ZS:a;-b");
    eBoxZone* sw = zone(scene, "SW:a;-b");
    eBoxZone* mf = zone(scene, "MF:a;-b");
    build();
    auto* d = dynamic_cast<eBoxZone*>(scene->getChild("DSW:a;-b"));
    ASSERT_NE(d, nullptr);

    EXPECT_EQ(actions(start->getEnterActions()), (Lines{"enable VS-a", "disable VS-b", "disable VS-c"}));
    EXPECT_TRUE(actions(start->getLeaveActions()).empty());
    EXPECT_EQ(actions(sw->getEnterActions()), (Lines{"enable VS-a", "disable VS-b"}));
    EXPECT_TRUE(actions(sw->getLeaveActions()).empty());
    EXPECT_EQ(actions(d->getEnterActions()), (Lines{"disable VS-a", "enable VS-b"}));
    EXPECT_TRUE(actions(d->getLeaveActions()).empty());
    // A forwarder treats a negated item as a plain one.
    EXPECT_EQ(actions(mf->getEnterActions()), (Lines{"enable VS-a", "enable VS-b"}));
    EXPECT_EQ(actions(mf->getLeaveActions()), (Lines{"disable VS-a", "disable VS-b"}));
    for (const eAction& a : mf->getEnterActions().actions) {
        EXPECT_EQ(a.delay, 0.0f);
        EXPECT_FALSE(a.once);
        EXPECT_EQ(static_cast<eRefCounter*>(a.param), nullptr);
    }
}

// A group named with a zone prefix holding one box zone: the zone takes the
// group's name, the group becomes "xform of …", and the disabling half goes
// next to the zone. The zone is not visited a second time.
TEST_F(VisibilitySets, WrappedZoneTakesTheGroupsName)
{
    part(scene, "VS-a");
    auto* startGroup = new eTransform("ZS:a", scene);
    eBoxZone* start = zone(startGroup, "inner start");
    auto* group = new eTransform("SW:a", scene);
    eBoxZone* sw = zone(group, "inner");
    // A group of two is no zone.
    auto* two = new eGroup("MF:a", scene);
    zone(two, "x");
    zone(two, "y");
    build();

    EXPECT_STREQ(*startGroup->getName(), "xform of ZS:a");
    EXPECT_STREQ(*start->getName(), "ZS:a");
    EXPECT_EQ(actions(start->getEnterActions()), (Lines{"enable VS-a"}));
    EXPECT_STREQ(*group->getName(), "xform of SW:a");
    EXPECT_STREQ(*sw->getName(), "ESW:a");
    ASSERT_EQ(group->getNumChildren(), 2);
    EXPECT_STREQ(*group->getIthChild(1)->getName(), "DSW:a");
    EXPECT_EQ(actions(sw->getEnterActions()), (Lines{"enable VS-a"}));
    EXPECT_STREQ(*two->getName(), "MF:a");
    EXPECT_TRUE(static_cast<eBoxZone*>(two->getIthChild(0))->getEnterActions().actions.count == 0);
}

// An actor, and a proxy that is not a geometry proxy, are switched through a
// group put in their place; a plain node and a geometry proxy are not.
TEST_F(VisibilitySets, ActorsAndLoadedProxiesGetADummyGroup)
{
    auto* place = new eTransform("place", scene);
    new eNode("before", place);
    eRef<Actor> actor(new Actor("VS-guard"));
    place->attachChild(actor, -1);
    new eNode("after", place);
    auto* object = new eProxy("VS-crate", scene, "objects/crate.ar", eProxy::OBJECT);
    auto* geometry = new eProxy("VS-rocks", scene, "objects/rocks.ar", eProxy::GEOPROXY);
    part(scene, "VS-plain");
    eBoxZone* start = zone(scene, "ZS:guard;crate");
    build();

    ASSERT_EQ(place->getNumChildren(), 3);
    eNode* dummy = place->getIthChild(1);
    EXPECT_STREQ(*dummy->getName(), "#vs_dummy_group of VS-guard");
    EXPECT_EQ(actor->getParent(), dummy);
    EXPECT_STREQ(*object->getParent()->getName(), "#vs_dummy_group of VS-crate");
    EXPECT_EQ(geometry->getParent(), scene);
    EXPECT_EQ(actions(start->getEnterActions()),
              (Lines{"enable #vs_dummy_group of VS-guard", "enable #vs_dummy_group of VS-crate", "disable VS-rocks",
                     "disable VS-plain"}));
}

// Without parts, or without a start zone, the level is left as it is.
TEST_F(VisibilitySets, LevelsLeftAsTheyAre)
{
    {
        zone(scene, "ZS:a");
        eBoxZone* sw = zone(scene, "SW:a");
        testing::internal::CaptureStdout();
        createVS(scene);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "createVS...\nno vzones...\n");
        EXPECT_STREQ(*sw->getName(), "SW:a");
        EXPECT_EQ(sw->getEnterActions().actions.count, 0);
        EXPECT_EQ(scene->getNumChildren(), 2);
    }
    {
        scene = new eScene;
        eRef<Actor> actor(new Actor("VS-guard"));
        scene->attachChild(actor, -1);
        eBoxZone* sw = zone(scene, "SW:guard");
        testing::internal::CaptureStdout();
        createVS(scene);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "createVS...\nno startZones...\n");
        EXPECT_EQ(actor->getParent(), scene);
        EXPECT_STREQ(*sw->getName(), "SW:guard");
        EXPECT_EQ(sw->box.min.y, -10);
        EXPECT_EQ(scene->getNumChildren(), 2);
    }
    {
        scene = new eScene;
        part(scene, "VS-a");
        zone(scene, "ZS:a");
        testing::internal::CaptureStdout();
        createVS(scene);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "createVS...\nno switches...\n");
    }
}

TEST_F(VisibilitySets, SwitchHeldElsewhereIsWarnedAbout)
{
    part(scene, "VS-a");
    zone(scene, "ZS:a");
    eRef<eBoxZone> held(zone(scene, "SW:a"));
    testing::internal::CaptureStdout();
    build();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "WARNING: SW:a: sw->getRefCount()>2 \n");
    EXPECT_STREQ(*held->getName(), "ESW:a");
}

} // namespace
