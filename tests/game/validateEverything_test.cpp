// Scene validation: which subtrees stay updatable after the walk, the
// placements and boxes it settles, and what it reports.
#include "collision/ALBox.h"
#include "core/theLang.h"
#include "emptiedScope.h"
#include "effects/emiter.h"
#include "game/pim2validateEverything.h"
#include "render/Geometry.h"
#include "scene/Pivot.h"
#include "scene/Proxy.h"
#include "scene/Scene.h"
#include "scene/Zone.h"
#include "script/Actor.h"
#include "script/Namespace.h"
#include "ui/menu.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

const eQuat kIdentity(0, 0, 0, 1);

eSRP at(float x, float y, float z)
{
    return eSRP(kIdentity, ePoint3(x, y, z), 1.0f);
}

eTransform* transform(const char* name, eGroup* parent, const eSRP& local)
{
    auto* t = new eTransform(name, parent);
    t->local = local;
    return t;
}

// A mesh with a local box of ±1 around its origin; with a broad-phase box
// when boxed.
eGeometry* mesh(const char* name, eGroup* parent, bool boxed)
{
    auto* g = new eGeometry(name, parent, nullptr);
    const eBox3 box(ePoint3(-1, -1, -1), ePoint3(1, 1, 1));
    g->setBoxBound(box);
    // The local bound and the broad-phase box are separate: below a moving transform a mesh with
    // the bound alone loses the flag, while one with the broad-phase box keeps it.
    if (boxed)
        g->setALBox(new eALBox(g, box));
    return g;
}

// Moves along x from frame 0 to 10.
eCtrl<eSRP>* animated()
{
    // Two keys with different values make this a moving curve; a curve without keys would count as
    // constant.
    auto* p = new ePoint3LeafCtrl;
    p->addKey(eKey<ePoint3>(0, ePoint3(0, 0, 0), ePoint3(0, 0, 0), ePoint3(0, 0, 0)));
    p->addKey(eKey<ePoint3>(10, ePoint3(5, 0, 0), ePoint3(0, 0, 0), ePoint3(0, 0, 0)));
    return new eSRPCombineCtrl(p, nullptr, nullptr);
}

// Keyless curves: a fixed position of (3, 4, 5) and a scale of 2.
eCtrl<eSRP>* constant()
{
    auto* p = new ePoint3LeafCtrl;
    p->constValue = ePoint3(3, 4, 5);
    auto* s = new eFloatLeafCtrl;
    s->constValue = 2.0f;
    return new eSRPCombineCtrl(p, nullptr, s);
}

// A tuple can be compared and printed by the test library. The comparison is exact, which works
// because the tests use small whole numbers that floats add without rounding.
std::tuple<float, float, float> xyz(const ePoint3& p)
{
    return {p.x, p.y, p.z};
}

bool updatable(const eNode* n)
{
    return (n->flags & NODE_UPDATABLE) != 0;
}

// The node pointers that build returns are raw; they stay valid because the tree under the scene
// refers to the nodes.
struct Case {
    const char* what;
    // Builds under the scene, holding in holds what something besides the
    // tree would hold; answers the nodes with their expected updatable flag
    // after validation.
    std::function<std::vector<std::pair<eNode*, bool>>(eScene*, std::vector<eRef<eNode>>& holds)> build;
};

const Case kCases[] = {
    {"static meshes in a group under a moving transform all lose the flag",
        [](eScene* s, std::vector<eRef<eNode>>&) {
            auto* t = transform("mover", s, at(0, 0, 0));
            t->ctrl = animated();
            auto* g = new eGroup("statics", t);
            // Braces evaluate their items from left to right, so the meshes are attached in the
            // order listed. The mover keeps the flag for its own controller, although nothing
            // below it needs updating.
            return std::vector<std::pair<eNode*, bool>> {
                {t, true}, {g, false}, {mesh("a", g, false), false}, {mesh("b", g, false), false}};
        }},
    {"a mesh held twice keeps the flag, and so do its ancestors",
        [](eScene* s, std::vector<eRef<eNode>>& holds) {
            auto* t = transform("t", s, at(0, 0, 0));
            auto* g = new eGroup("g", t);
            // The second reference is the sole reason to update here: t has no controller and the
            // mesh no broad-phase box. The other mesh, in the same group, shows that the flag is
            // settled node by node.
            eGeometry* held = mesh("held", g, false);
            holds.push_back(eRef<eNode>(held)); // as a script or an action would
            auto* other = mesh("other", g, false);
            return std::vector<std::pair<eNode*, bool>> {{t, true}, {g, true}, {held, true}, {other, false}};
        }},
    {"a constant controller leaves nothing to update",
        [](eScene* s, std::vector<eRef<eNode>>&) {
            auto* t = transform("fixed", s, at(0, 0, 0));
            // Having a controller is not enough to count as moving, as its curves have no keys. So
            // even the mesh with a broad-phase box below it loses the flag.
            t->ctrl = constant();
            return std::vector<std::pair<eNode*, bool>> {{t, false}, {mesh("m", t, true), false}};
        }},
    {"an animated controller moves boxed geometry below it",
        [](eScene* s, std::vector<eRef<eNode>>&) {
            auto* t = transform("mover", s, at(0, 0, 0));
            t->ctrl = animated();
            // This transform has no controller of its own; it keeps the flag because the boxed
            // mesh below it has to follow the mover.
            auto* inner = transform("inner", t, at(1, 0, 0));
            return std::vector<std::pair<eNode*, bool>> {
                {t, true}, {inner, true}, {mesh("boxed", inner, true), true}, {mesh("bare", inner, false), false}};
        }},
    {"an actor without script or moving content is a pivot below the root",
        [](eScene* s, std::vector<eRef<eNode>>&) {
            auto* a = new Actor("idle");
            s->attachChild(a, -1);
            return std::vector<std::pair<eNode*, bool>> {{a, true}};
        }},
    {"a loaded enemy proxy does not move by itself; unloaded ones do, but the "
     "hero's",
        [](eScene* s, std::vector<eRef<eNode>>&) {
            auto* loaded = new eProxy("enemy", s, "e.def", eProxy::ENEMY);
            auto* body = mesh("body", loaded, false);
            // The mark counts together with a child: this proxy has body below it and is loaded,
            // while empty has the mark but no child and is treated like one still waiting.
            loaded->flags |= eProxy::LOADED;
            auto* waiting = new eProxy("fluff", s, "f.ar", eProxy::FLUFF);
            auto* hero = new eProxy("pim01", s, "", eProxy::HERO);
            // A loaded mark without anything loaded is not loaded.
            auto* empty = new eProxy("empty", s, "x.ar", eProxy::OBJECT);
            empty->flags |= eProxy::LOADED;
            (void)body;
            return std::vector<std::pair<eNode*, bool>> {
                {loaded, false}, {waiting, true}, {hero, false}, {empty, true}};
        }},
    {"an unknown class keeps the flag",
        [](eScene* s, std::vector<eRef<eNode>>&) {
            auto* t = transform("t", s, at(0, 0, 0));
            auto* plain = new eNode("plain", t);
            // Cleared beforehand, so that the expected flag has to be set by the validation and
            // cannot be just left over.
            plain->flags &= ~NODE_UPDATABLE;
            auto* zone = new eSphereZone;
            t->attachChild(zone, -1);
            zone->flags &= ~NODE_UPDATABLE;
            return std::vector<std::pair<eNode*, bool>> {{t, true}, {plain, true}, {zone, true}};
        }},
    {"a menu updates with everything below it",
        [](eScene* s, std::vector<eRef<eNode>>&) {
            // The menu's own entries take their texts from the language table.
            for (const char* tag : {"accept", "next_level", "replay", "back_to_hub"})
                if (!theLang.hasTag(tag))
                    theLang.table.add(tag, eStringW(tag));
            auto* m = new eMenu(nullptr, false, false);
            s->attachChild(m, -1);
            // Elsewhere this branch would lose the flag, since the transform stands still and its
            // boxed mesh has nothing to follow. Under the menu both keep it.
            auto* t = transform("item", m, at(0, 0, 0));
            return std::vector<std::pair<eNode*, bool>> {{m, true}, {t, true}, {mesh("m", t, true), true}};
        }},
    {"a particle emitter updates with what it holds",
        [](eScene* s, std::vector<eRef<eNode>>&) {
            auto* t = transform("t", s, at(0, 0, 0));
            auto* e = new eParticleEmiter;
            t->attachChild(e, -1);
            return std::vector<std::pair<eNode*, bool>> {{t, true}, {e, true}, {mesh("set", e, true), true}};
        }},
    {"a visibility controller makes a node need update",
        [](eScene* s, std::vector<eRef<eNode>>&) {
            auto* t = transform("t", s, at(0, 0, 0));
            auto* g = mesh("blinking", t, false);
            // This controller has no keys and yet it counts, unlike a placement controller, whose
            // curves need keys to count as moving.
            g->visCtrl = new eFloatLeafCtrl;
            return std::vector<std::pair<eNode*, bool>> {{t, true}, {g, true}};
        }},
};

TEST(ValidateEverything, UpdatableFlagsFollowWhatMovesAtPlayTime)
{
    // The menu's case adds its texts; they go again afterwards.
    KeptScope<ePair<eString, eStringW>> texts{theLang.table.pairs};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        eRef<eScene> scene(new eScene);
        // The extra references must last through the validation, since a second holder is what
        // keeps a mesh updatable.
        std::vector<eRef<eNode>> holds;
        auto expected = c.build(scene, holds);
        // Some cases make the validation print, such as the unknown class; the text is caught and
        // dropped here, as the reports have a test of their own.
        testing::internal::CaptureStdout();
        validateEverything(scene);
        testing::internal::GetCapturedStdout();
        // The root keeps the flag in each case, even when nothing below it does.
        EXPECT_TRUE(updatable(scene));
        for (const auto& [node, on] : expected)
            EXPECT_EQ(updatable(node), on) << *node->name;
    }
}

TEST(ValidateEverything, ConstantControllerBecomesTheLocalPlacement)
{
    eRef<eScene> scene(new eScene);
    // The starting (1, 1, 1) differs from the controller's (3, 4, 5), so the checks tell a
    // replaced placement from an untouched one.
    auto* t = transform("fixed", scene, at(1, 1, 1));
    t->ctrl = constant();
    validateEverything(scene);
    EXPECT_FALSE(t->ctrl);
    EXPECT_EQ(xyz(t->local.position), xyz(ePoint3(3, 4, 5)));
    EXPECT_EQ(t->local.scale, 2.0f);
    // The transform hangs directly under the root, so world equals local. The previous world
    // placement gets the same value, which leaves no movement between the two.
    EXPECT_EQ(t->world, t->local);
    EXPECT_EQ(t->previousWorld, t->local);
}

TEST(ValidateEverything, PlacementsAndBoxesSettleFromTheLocalPlacements)
{
    eRef<eScene> scene(new eScene);
    auto* outer = transform("outer", scene, at(10, 0, 0));
    // A stale world placement that must be overwritten: the result comes from the local ones, (10,
    // 0, 0) for outer and (10, 0, 0) + (0, 5, 0) for inner.
    outer->setWorld(at(-99, -99, -99));
    auto* inner = transform("inner", outer, at(0, 5, 0));
    eGeometry* boxed = mesh("boxed", inner, true);
    auto* pivot = new ePivot("pivot", outer);
    pivot->local = at(7, 7, 7);
    pivot->setInitialSRP(at(0, 0, 2));
    auto* loose = new ePivot("loose", outer);
    loose->flags &= ~PIVOT_SRP_INHERIT;
    loose->setInitialSRP(at(1, 2, 3));
    // The box is in local coordinates, and the sensor gets it moved by inner's world position: 0
    // to 2 becomes 10 to 12 in x and 5 to 7 in y.
    auto* zone = new eBoxZone(eBox3(ePoint3(0, 0, 0), ePoint3(2, 2, 2)));
    inner->attachChild(zone, -1);
    validateEverything(scene);

    EXPECT_EQ(xyz(outer->world.position), xyz(ePoint3(10, 0, 0)));
    EXPECT_EQ(xyz(inner->world.position), xyz(ePoint3(10, 5, 0)));
    EXPECT_EQ(inner->previousWorld, inner->world);
    // The local box of ±1 is moved by (10, 5, 0), so x runs from 9 to 11 and y from 4 to 6.
    EXPECT_EQ(xyz(boxed->getALBox()->getMin()), xyz(ePoint3(9, 4, -1)));
    EXPECT_EQ(xyz(boxed->getALBox()->getMax()), xyz(ePoint3(11, 6, 1)));
    // A pivot starts from its initial placement, whatever it held.
    EXPECT_EQ(xyz(pivot->local.position), xyz(ePoint3(0, 0, 2)));
    EXPECT_EQ(xyz(pivot->world.position), xyz(ePoint3(10, 0, 2)));
    // Without inheritance the parent's placement is left out.
    EXPECT_EQ(xyz(loose->world.position), xyz(ePoint3(1, 2, 3)));
    ASSERT_NE(zone->getSensor(), nullptr);
    EXPECT_EQ(xyz(zone->getSensor()->getMin()), xyz(ePoint3(10, 5, 0)));
    EXPECT_EQ(xyz(zone->getSensor()->getMax()), xyz(ePoint3(12, 7, 2)));
}

TEST(ValidateEverything, ReportsUnknownNodesAndEmptyBoxes)
{
    eRef<eScene> scene(new eScene);
    auto* t = transform("mover", scene, at(0, 0, 0));
    t->ctrl = animated();
    new eNode("plain", t);
    eGeometry* empty = mesh("empty", t, true);
    // The minimum x of 1 lies above the maximum of 0, which makes the bound invalid. The
    // broad-phase box made in mesh() stays attached.
    empty->setBoxBound(eBox3(ePoint3(1, 0, 0), ePoint3(0, 0, 0)));
    testing::internal::CaptureStdout();
    validateEverything(scene);
    const std::string out = testing::internal::GetCapturedStdout();
    // The whole output is compared, so the two lines must come in tree order with nothing else
    // printed.
    EXPECT_EQ(out,
        "unrecognized node[eNode]: plain\n"
        "WARNING: invalid box bound for [eGeometry]: empty\n");
    // Still a box under a moving transform.
    EXPECT_TRUE(updatable(empty));
}

} // namespace
