// The attack sphere on the hero's "hand": the samples of a sweep from the
// bone's current to its previous position, the stop at the first sample
// that finds anything, "attacked_by_murok" to marked actors, "enemyContact"
// once per entry, walls that break the attack, destroyable surfaces, and the
// fatal set-ups.
#include "collision/ShapeNodes.h"
#include "combatRig.h"
#include "game/combat/murokAttack.h"
#include "shapeRig.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using probescene::P;
using testing::ExitedWithCode;

namespace {

using combattest::Enemy;
using combattest::Fight;

constexpr uint32_t kDestroyable = 0x80000000u;

// A sphere node that notes the "destroy" it hears.
class Crate : public eSphNode {
public:
    int destroys = 0;
    int vhandler(eMsg* msg) override
    {
        if (!(msg->name == "destroy"))
            return eSphNode::vhandler(msg);
        ++destroys;
        return 1;
    }
};

// The hero with an attack sphere of radius 10 on its bone "hand", at the
// origin facing -y; the sweep's broad-phase list is the hero's box, which
// lists what a test places.
struct SweepRig : Fight, herotest::ShapeScene {
    int sphere = -1;
    eTransform* hand = nullptr;

    explicit SweepRig(bool allowBreak = false, float radius = 10.0f)
    {
        hand = new eTransform("hand", hero.actor);
        sphere = hero.declare(hero.ns, &eAttackSphere::_TypeInfo, "sphere");
        hero.setProp(sphere, "bone", "hand");
        hero.setProp(sphere, "sphere.R", radius);
        hero.setProp(sphere, "allowBreakMsg", allowBreak);
        start();
        hero.actor->alBox = box;
        k()->attackType = eEnemyKiller::PUNCH;
        k()->endFrame = -1.0f;
    }
    ~SweepRig() { hero.actor->alBox = nullptr; }
    eAttackSphere* s() { return hero.gadget<eAttackSphere>(sphere); }
    // The bone stands at now and stood at before in the previous frame.
    void bone(const ePoint3& now, const ePoint3& before)
    {
        hand->setWorld(combattest::at(now));
        hand->previousWorld = combattest::at(before);
    }
    // One update of the sphere; the samples it ran.
    unsigned sweep()
    {
        const unsigned before = eIsectAction_iterateColliders;
        s()->update(hero.actor->getAnimate());
        return eIsectAction_iterateColliders - before;
    }
    // An enemy at c with an upright collision cylinder (radius 5, height 100).
    std::unique_ptr<Enemy> enemy(const ePoint3& c, bool heroResponse = true, bool marked = true)
    {
        auto e = std::make_unique<Enemy>(Fight::scene(), c, marked);
        e->start();
        Actor* a = e->t.actor;
        a->setCollision(new eActorCollision);
        auto* shape = new eCollisionCylinder;
        shape->r = 5.0f;
        shape->h = 100.0f;
        shape->begin(a, nullptr);
        shape->active = true;
        shape->heroResponse = heroResponse;
        box->colliders.add(a);
        return e;
    }
    // A wall of the scene across the hero's way at y, facing +y (toward
    // the hero) or -y.
    eTriMesh* wall(float y, bool facingHero, uint32_t type = 0)
    {
        std::vector<ePoint3> corners = {P(-50, y, -50), P(50, y, -50), P(0, y, 50)};
        if (facingHero)
            std::swap(corners[1], corners[2]);
        materials.emplace_back(probescene::material(type));
        eTriMesh* m = probescene::mesh(ShapeScene::scene, tracescene::geoSet(corners), materials.back());
        box->colliders.add(m);
        return m;
    }
};

} // namespace

TEST(CombatSphere, SampleCount)
{
    struct Case {
        float distance, r;
        int samples;
    };
    const Case cases[] = {
        {0, 10, 2},  {5, 10, 2},    {10, 10, 2}, {10.5f, 10, 3}, {20, 10, 3},
        {25, 10, 4}, {1000, 10, 4}, {5, 0, 1},   {5, -2, 1},     {0, 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(eAttackSphere::sampleCount(c.distance, c.r), c.samples) << c.distance << " / " << c.r;
}

TEST(CombatSphere, SweepsOnlyWhileAttackingInsideTheWindow)
{
    struct Case {
        const char* what;
        int type;
        float radius;
        ePoint3 before;
        float clock, end;
        unsigned samples;
    };
    const Case cases[] = {
        {"moved 2.5 radii", eEnemyKiller::PUNCH, 10, P(25, 0, 0), 0, -1, 4},
        {"moved half a radius", eEnemyKiller::TAIL, 10, P(5, 0, 0), 0, -1, 2},
        {"did not move", eEnemyKiller::PUNCH, 10, P(0, 0, 0), 0, -1, 2},
        {"no radius", eEnemyKiller::PUNCH, 0, P(25, 0, 0), 0, -1, 1},
        {"not attacking", eEnemyKiller::NONE, 10, P(25, 0, 0), 0, -1, 0},
        {"blocking", eEnemyKiller::BLOCK, 10, P(25, 0, 0), 0, -1, 0},
        {"after the window", eEnemyKiller::PUNCH, 10, P(25, 0, 0), 6.5f, 6, 0},
        {"at the window's end", eEnemyKiller::PUNCH, 10, P(25, 0, 0), 6, 6, 4},
    };
    for (const Case& c : cases) {
        SweepRig rig(false, c.radius);
        rig.k()->attackType = c.type;
        rig.k()->attackClock = c.clock;
        rig.k()->endFrame = c.end;
        rig.bone(P(0, 0, 0), c.before);
        EXPECT_EQ(rig.sweep(), c.samples) << c.what;
        EXPECT_EQ(rig.hero.heard(), "") << c.what;
    }
}

TEST(CombatSphere, StopsAtTheFirstSampleThatFindsAnything)
{
    struct Case {
        const char* what;
        ePoint3 enemy;
        unsigned samples;
    };
    // The bone swept from x = 30 back to the origin, samples 10 apart.
    const Case cases[] = {
        {"at the current position", P(30, 0, 0), 1},
        {"half way", P(12, 0, 0), 2},
        {"at the previous position", P(-8, 0, 0), 4},
    };
    for (const Case& c : cases) {
        SweepRig rig;
        auto e = rig.enemy(c.enemy);
        rig.bone(P(30, 0, 0), P(0, 0, 0));
        EXPECT_EQ(rig.sweep(), c.samples) << c.what;
        // The enemy stands beside the hero: a punch does not count.
        EXPECT_EQ(e->t.heard(), "") << c.what;
        EXPECT_FALSE(rig.k()->hitLanded) << c.what;
    }
}

TEST(CombatSphere, MarkedEnemiesHearTheAttackAndContactIsOncePerEntry)
{
    SweepRig rig;
    auto a = rig.enemy(P(0, -8, 0)), b = rig.enemy(P(3, -12, 0));
    rig.bone(P(0, 0, 0), P(0, 0, 0));
    EXPECT_EQ(rig.sweep(), 1u);
    EXPECT_EQ(a->t.heard(), "anyAttack punchAttack");
    EXPECT_EQ(b->t.heard(), "anyAttack punchAttack");
    EXPECT_TRUE(rig.k()->hitLanded);
    EXPECT_EQ(rig.hero.heard(), "enemyContact");
    // Every frame of the window hits again; the contact is not raised again.
    rig.sweep();
    EXPECT_EQ(a->t.heard(), "anyAttack punchAttack");
    EXPECT_EQ(rig.hero.heard(), "");
    rig.s()->enter(nullptr);
    rig.sweep();
    EXPECT_EQ(rig.hero.heard(), "enemyContact");
}

TEST(CombatSphere, ActorsThatDoNotCountGiveNoContact)
{
    struct Case {
        const char* what;
        bool heroResponse, marked;
        unsigned noCollision;
        unsigned samples;
        const char* enemyHeard;
    };
    const Case cases[] = {
        {"unmarked", true, false, 0, 1, ""},
        {"not hero-responsive", false, true, 0, 1, "anyAttack punchAttack"},
        {"no collision with the hero", true, true, 0x20, 2, ""},
    };
    for (const Case& c : cases) {
        SweepRig rig;
        auto e = rig.enemy(P(0, -8, 0), c.heroResponse, c.marked);
        e->t.actor->setNoCollisionFlags(c.noCollision);
        rig.bone(P(0, 0, 0), P(0, 0, 0));
        EXPECT_EQ(rig.sweep(), c.samples) << c.what;
        EXPECT_EQ(e->t.heard(), c.enemyHeard) << c.what;
        EXPECT_EQ(rig.hero.heard(), "") << c.what;
    }
}

TEST(CombatSphere, WallsFacingTheHeroBreakTheAttack)
{
    struct Case {
        const char* what;
        bool allowBreak, facing, enemy;
        const char* heard;
    };
    const Case cases[] = {
        {"facing", true, true, false, "breakAttack"},
        {"facing away", true, false, false, ""},
        {"walls not tested", false, true, false, ""},
        {"an enemy in the same sample", true, true, true, "enemyContact"},
    };
    for (const Case& c : cases) {
        SweepRig rig(c.allowBreak);
        rig.wall(-6, c.facing);
        std::unique_ptr<Enemy> e;
        if (c.enemy)
            e = rig.enemy(P(0, -8, 0));
        rig.bone(P(0, 0, 0), P(0, 0, 0));
        rig.sweep();
        EXPECT_EQ(rig.hero.heard(), c.heard) << c.what;
        // "breakAttack" may come on every frame.
        rig.sweep();
        EXPECT_EQ(rig.hero.heard(), std::string(c.heard) == "breakAttack" ? "breakAttack" : "") << c.what;
    }
}

TEST(CombatSphere, ShapeNodesCarryNoFacing)
{
    // A plain sphere node of the scene in reach: found, so the sweep stops,
    // but with no triangle it cannot face the hero.
    SweepRig rig(true);
    eRef<eSphNode> node(new eSphNode);
    node->radius = 4.0f;
    rig.place(static_cast<eSphNode*>(node), combattest::at(P(0, -8, 0)), 0);
    rig.bone(P(0, 0, 0), P(25, 0, 0));
    EXPECT_EQ(rig.sweep(), 1u);
    EXPECT_EQ(rig.hero.heard(), "");
}

TEST(CombatSphere, DestroyableSurfacesHearDestroyAfterTheSweep)
{
    for (bool allowBreak : {false, true}) {
        SweepRig rig(allowBreak);
        eRef<Crate> crate(new Crate);
        crate->radius = 4.0f;
        rig.place(static_cast<Crate*>(crate), combattest::at(P(0, -8, 0)), kDestroyable);
        int destroysAtContact = -1;
        rig.hero.gadget<herotest::EventEar>(rig.hero.ear)->onHear = [&](const std::string& event) {
            if (event == "enemyContact")
                destroysAtContact = crate->destroys;
        };
        rig.bone(P(0, 0, 0), P(0, 0, 0));
        rig.sweep();
        EXPECT_EQ(crate->destroys, allowBreak ? 1 : 0) << allowBreak;
        EXPECT_EQ(rig.hero.heard(), allowBreak ? "enemyContact" : "") << allowBreak;
        // The contact came first; "destroy" waited for the sweep's end.
        EXPECT_EQ(destroysAtContact, allowBreak ? 0 : -1) << allowBreak;
    }
}

TEST(CombatSphere, FatalSetUps)
{
    EXPECT_EXIT(
        {
            Fight f;
            f.hero.declare(f.hero.ns, &eAttackSphere::_TypeInfo, "sphere");
            f.start();
        },
        ExitedWithCode(1), "Gadget eAttackSphere without bone in state : Hero");
    EXPECT_EXIT(
        {
            Fight f;
            const int s = f.hero.declare(f.hero.ns, &eAttackSphere::_TypeInfo, "sphere");
            f.hero.setProp(s, "bone", "tail");
            f.start();
        },
        ExitedWithCode(1), "no bone named : 'tail'.");
    EXPECT_EXIT(
        {
            Fight f(false);
            new eTransform("hand", f.hero.actor);
            const int s = f.hero.declare(f.hero.ns, &eAttackSphere::_TypeInfo, "sphere");
            f.hero.setProp(s, "bone", "hand");
            f.start();
        },
        ExitedWithCode(1), "eAttackSphere needs eEnemyKiller in actor 'hero'.");
}
