// The water and glove bullets: the speed profile and the end of the life
// time, the sweep's steps and its one test beyond the move, what the
// contact query counts (EARWALK, actors, the shooter, DESTROYABLE meshes and
// cylinders), turning toward and homing on an egg target, the path mode and
// its wrap, the facing and the spin; and the water and glove targets.
#include "collision/ALBox.h"
#include "core/Application.h"
#include "game/combat/flyingEgg.h"
#include "game/combat/gloveBullet.h"
#include "game/combat/waterTarget.h"
#include "heroScript.h"
#include "probeScene.h"
#include "scene/Animate.h"
#include "scene/BezierSpline.h"
#include "scene/Scene.h"
#include "script/PropertyCompleter.h"
#include "shapeRig.h"
#include "straightPath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace {

using Setup = std::function<void(herotest::ScriptedHero&, int)>;

// A bullet actor at the origin of the current scene, its broad-phase box
// listing what a test places, stepped by one time unit per update.
struct Shot {
    eApplication app;
    herotest::ScriptedHero h{"bullet"};
    eRef<eALBox> box{new eALBox};
    std::vector<eRef<eMaterial>> materials;
    eAnimate step;
    int shot = -1;

    explicit Shot(const Setup& setup = {}, const eTypeInfo* type = &eWaterBullet::_TypeInfo)
    {
        app.getScene()->setAsCurrent();
        shot = h.declare(h.ns, type, "shot");
        if (setup)
            setup(h, shot);
        // The published defaults, as a compiled script gets them.
        emox_parser::invokePropertyCompleter(h.ns);
        h.start();
        h.actor->alBox = box;
        step.lastStep = 1.0f;
    }
    ~Shot() { h.actor->alBox = nullptr; }
    eWaterBullet* b() { return h.gadget<eWaterBullet>(shot); }
    // The events heard since the last call, the broad phase's touches left out.
    std::string events()
    {
        std::string all = h.heard(), out;
        size_t at = 0;
        while (at <= all.size()) {
            size_t end = all.find(' ', at);
            if (end == std::string::npos)
                end = all.size();
            const std::string word = all.substr(at, end - at);
            if (!word.empty() && word != "touch")
                out += (out.empty() ? "" : " ") + word;
            at = end + 1;
        }
        return out;
    }
    // One update; the world placement follows the local one, as the scene's
    // update would make it.
    void fly()
    {
        b()->update(&step);
        h.actor->setWorld(h.actor->local);
    }
    ePoint3 at() const { return h.actor->local.position; }

    // A transform at c under the scene, holding a node the box lists.
    eTransform* frameAt(const ePoint3& c)
    {
        return probescene::transform(app.getScene(), eSRP(eQuat(0, 0, 0, 1), c, 1.0f));
    }
    // A sphere post of radius 5 at c.
    eSphNode* post(const ePoint3& c)
    {
        eSphNode* n = tracescene::sphereUnder(frameAt(c), 5.0f);
        box->colliders.add(n);
        return n;
    }
    eMaterial* material(uint32_t type)
    {
        materials.emplace_back(probescene::material(type));
        return materials.back();
    }
};

// The default profile: 100 falling to 0 over 50 time units.
TEST(ProjectileWaterBullet, TheSpeedFallsLinearlyAndTheFlightEndsOnceTheTimeIsPastTheLifeTime)
{
    Shot s;
    EXPECT_EQ(s.h.send("start"), 1);
    int updates = 0;
    while (s.b()->started && updates < 100) {
        s.fly();
        if (s.b()->time == 26.0f) {
            EXPECT_EQ(s.b()->speed, 50.0f);
        }
        ++updates;
        if (s.b()->started) {
            EXPECT_EQ(s.events(), "");
        }
    }
    // Time 0 to 50 fly; the update at 51 ends it, and only that one tells.
    EXPECT_EQ(updates, 52);
    EXPECT_EQ(s.events(), "finished");
    EXPECT_EQ(s.b()->speed, 0.0f);
    s.fly();
    EXPECT_EQ(s.events(), "");

    // "start" again: the time only is reset.
    s.h.send("start");
    s.fly();
    EXPECT_EQ(s.b()->speed, 100.0f);
    EXPECT_EQ(s.b()->time, 1.0f);
}

TEST(ProjectileWaterBullet, ALifeTimeThatIsNotPositiveEndsAtTheFirstUpdate)
{
    for (float liveTime : {0.0f, -5.0f, NAN}) {
        SCOPED_TRACE(liveTime);
        Shot s([&](herotest::ScriptedHero& h, int i) { h.setProp(i, "liveTime", liveTime); });
        s.h.send("start");
        s.fly();
        EXPECT_EQ(s.events(), "finished");
        EXPECT_FALSE(s.b()->started);
        EXPECT_EQ(s.at().y, 0.0f);
    }
}

TEST(ProjectileWaterBulletDeathTest, ANonPositiveRadiusOrAMissingPathStopsAtBegin)
{
    EXPECT_EXIT(Shot([](herotest::ScriptedHero& h, int i) { h.setProp(i, "radius", 0.0f); }),
                testing::ExitedWithCode(1), "radius 0 is not positive");
    EXPECT_EXIT(Shot([](herotest::ScriptedHero& h, int i) {
                    h.setProp(i, "splineMode", true);
                    h.setProp(i, "splineName", "Orbit");
                }),
                testing::ExitedWithCode(1), "_spineMode is turned on. No spline named 'Orbit' found in scene. ");
}

TEST(ProjectileWaterBullet, AMoveIsCutIntoOneToThreeStepsOfAtMostOnePointEightRadii)
{
    const struct {
        float length, radius;
        int steps;
    } rows[] = {
        {100.0f, 40.0f, 2}, {72.0f, 40.0f, 1}, {72.1f, 40.0f, 2}, {0.0f, 40.0f, 1},
        {1000.0f, 40.0f, 3}, {1e30f, 1e-30f, 3}, {NAN, 40.0f, 1},
    };
    for (const auto& row : rows)
        EXPECT_EQ(eWaterBullet::sweepSteps(row.length, row.radius), row.steps) << row.length << " " << row.radius;
}

// Where the sphere (radius 40, plus the post's 5) still reaches a post on
// the bullet's way along -y: the tests sit at 50, 100 and 150 for a move of
// 100, and twice at the start for a move of 0.
TEST(ProjectileWaterBullet, TheSweepTestsOneStepBeyondTheMove)
{
    const struct {
        float speed, post;
        bool met;
        unsigned tests;
    } rows[] = {
        {100.0f, -194.0f, true, 3},  // only the test one step beyond the end
        {100.0f, -196.0f, false, 3},
        {100.0f, 4.0f, false, 3},    // the start itself is not tested
        {100.0f, -75.0f, true, 1},   // the first test meets it
        {0.0f, -44.0f, true, 1},
        {0.0f, -46.0f, false, 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.post);
        Shot s([&](herotest::ScriptedHero& h, int i) {
            h.setProp(i, "initialVelocity", row.speed);
            h.setProp(i, "endVelocity", row.speed);
        });
        s.post(ePoint3(0, row.post, 0));
        s.h.send("start");
        const unsigned before = eIsectAction_iterateColliders;
        s.fly();
        EXPECT_EQ(eIsectAction_iterateColliders - before, row.tests);
        EXPECT_EQ(s.events(), row.met ? "anyContact finished" : "");
        // A hit leaves the bullet where it was, and (aligned to no move) at
        // the identity.
        EXPECT_EQ(s.at().y, row.met ? 0.0f : -row.speed);
        EXPECT_EQ(s.b()->started, !row.met);
        if (row.met) {
            const eQuat q = s.h.actor->local.rotation;
            EXPECT_EQ(q.x, 0.0f);
            EXPECT_EQ(q.y, 0.0f);
            EXPECT_EQ(q.z, 0.0f);
            EXPECT_EQ(q.w, 1.0f);
        }
    }
}

TEST(ProjectileWaterBullet, ZOffsetRaisesTheSphere)
{
    Shot s([](herotest::ScriptedHero& h, int i) { h.setProp(i, "zOffset", 100.0f); });
    s.post(ePoint3(0, -50, 0));
    s.h.send("start");
    s.fly();
    EXPECT_EQ(s.events(), "");
    s.post(ePoint3(0, -150, 100));
    s.fly();
    EXPECT_EQ(s.events(), "anyContact finished");
}

// The node that heard "destroy".
template <class Node>
using Crate = herotest::Destroyable<Node>;

enum class Thing { Wall, EarwalkWall, DestroyableWall, DestroyableCylinder, PlainCylinder, ActorShape, Eagle };

TEST(ProjectileWaterBullet, TheContactQuerySkipsEarwalkAndTheShooterAndTellsActorsApart)
{
    const struct {
        Thing thing;
        const char* events;
        int destroys;
    } rows[] = {
        {Thing::Wall, "anyContact finished", 0},
        {Thing::EarwalkWall, "", 0},
        {Thing::DestroyableWall, "anyContact finished", 1},
        {Thing::DestroyableCylinder, "anyContact finished", 1},
        {Thing::PlainCylinder, "anyContact finished", 0},
        {Thing::ActorShape, "anyContact actorContact", 0},
        {Thing::Eagle, "", 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(int(row.thing));
        // Outlives the bullet, whose box lists its actor.
        herotest::ShapeScene shapes;
        Shot s;
        int* destroys = nullptr;
        eTransform* frame = s.frameAt(ePoint3(0, 0, 0));
        switch (row.thing) {
        case Thing::Wall:
        case Thing::EarwalkWall:
        case Thing::DestroyableWall: {
            const uint32_t type = row.thing == Thing::Wall ? 0u
                                  : row.thing == Thing::EarwalkWall ? eWaterBullet::EARWALK
                                                                    : eWaterBullet::DESTROYABLE | 2u;
            auto* wall = new Crate<eTriMesh>;
            wall->setGeoSet(tracescene::geoSet({probescene::P(-50, -60, -50), probescene::P(50, -60, -50),
                                                probescene::P(50, -60, 50), probescene::P(-50, -60, -50),
                                                probescene::P(50, -60, 50), probescene::P(-50, -60, 50)}));
            wall->setNoCollisionFlags(0);
            wall->material = s.material(type);
            frame->attachChild(wall, -1);
            s.box->colliders.add(wall);
            destroys = &wall->destroys;
            break;
        }
        case Thing::DestroyableCylinder:
        case Thing::PlainCylinder: {
            auto* cylinder = new Crate<eCylNode>;
            cylinder->radius = 5.0f;
            cylinder->height = 100.0f;
            cylinder->setNoCollisionFlags(0);
            cylinder->flags |= NODE_BOX_DIRTY;
            cylinder->material = s.material(row.thing == Thing::PlainCylinder ? 0u : eWaterBullet::DESTROYABLE);
            s.frameAt(ePoint3(0, -60, -50))->attachChild(cylinder, -1);
            s.box->colliders.add(cylinder);
            destroys = &cylinder->destroys;
            break;
        }
        case Thing::ActorShape:
        case Thing::Eagle: {
            auto* shape = new eCollisionCylinder;
            shape->r = 5.0f;
            shape->h = 100.0f;
            // Not one the hero responds to: the bullet counts it all the same.
            shapes.actorWith(shape, ePoint3(0, -60, -50), false, false);
            Actor* target = static_cast<Actor*>(static_cast<eNode*>(shapes.box->colliders[0]));
            s.box->colliders.add(target);
            if (row.thing == Thing::Eagle) {
                EXPECT_EQ(s.h.send("eagle", target), 1);
            }
            s.h.send("start");
            s.fly();
            EXPECT_EQ(s.events(), row.events);
            continue;
        }
        }
        s.h.send("start");
        s.fly();
        EXPECT_EQ(s.events(), row.events);
        EXPECT_EQ(*destroys, row.destroys);
    }
}

TEST(ProjectileWaterBullet, DieHidesWithoutStoppingAndRestartStops)
{
    Shot s;
    EXPECT_EQ(s.h.actor->noCollisionFlags, 0x90u);
    s.h.send("start");
    EXPECT_EQ(s.h.send("die"), 1);
    EXPECT_FALSE(s.h.actor->flags & NODE_VISIBLE);
    s.fly();
    EXPECT_EQ(s.at().y, -100.0f);
    s.b()->restart();
    s.fly();
    EXPECT_EQ(s.at().y, -100.0f);
}

// An egg target on an actor of its own at c.
struct Target {
    herotest::ScriptedHero t{"target"};
    int index = -1;
    explicit Target(const ePoint3& c, const eTypeInfo* type = &eEggTarget::_TypeInfo)
    {
        index = t.declare(t.ns, type, "target");
        testing::internal::CaptureStdout(); // no hero: the target says so
        t.start();
        testing::internal::GetCapturedStdout();
        moveTo(c);
    }
    void moveTo(const ePoint3& c) { t.actor->setWorld(eSRP(eQuat(0, 0, 0, 1), c, 1.0f)); }
    eEggTarget* g() { return t.gadget<eEggTarget>(index); }
};

ePoint3 forwardOf(const eQuat& q)
{
    ePoint3 f;
    q.xform(f, ePoint3(0, -1, 0));
    return f;
}

TEST(ProjectileWaterBullet, WithAutoTargetingAtStartItTurnsOnceAtTheFirstUpdateAfterAimTo)
{
    Shot s([](herotest::ScriptedHero& h, int i) {
        h.setProp(i, "autoTargetingAtStart", true);
        h.setProp(i, "align", false);
    });
    Target target(ePoint3(1000, 0, 0));
    s.h.send("aim_to", target.g());
    s.h.send("start");
    s.fly();
    EXPECT_NEAR(s.at().x, 100.0f, 0.01f);
    EXPECT_NEAR(s.at().y, 0.0f, 0.01f);
    // Once only: the target moves, the bullet flies on.
    target.moveTo(ePoint3(0, 1000, 0));
    s.fly();
    EXPECT_NEAR(s.at().x, 100.0f + 98.0f, 0.01f);
    // A new "aim_to" turns it again.
    s.h.send("aim_to", target.g());
    const ePoint3 toTarget = ePoint3(0, 1000, 0) - s.at();
    s.fly();
    const ePoint3 f = forwardOf(s.b()->orientation);
    EXPECT_NEAR(f.x, toTarget.x / toTarget.length(), 1e-3f);
    EXPECT_NEAR(f.y, toTarget.y / toTarget.length(), 1e-3f);
}

TEST(ProjectileWaterBullet, WithAutoTargetingItBendsHalfwayTowardTheTargetEveryFrame)
{
    Shot s([](herotest::ScriptedHero& h, int i) { h.setProp(i, "autoTargeting", true); });
    Target target(ePoint3(1000, 0, 0));
    s.h.send("aim_to", target.g());
    s.h.send("start");
    s.fly();
    // (0, -100, 0) + (100, 0, 0), made 100 long.
    EXPECT_NEAR(s.at().x, 70.7107f, 1e-3f);
    EXPECT_NEAR(s.at().y, -70.7107f, 1e-3f);
    // Aligned to the move: the next frame starts from there.
    const ePoint3 f = forwardOf(s.b()->orientation);
    EXPECT_NEAR(f.x, 0.7071f, 1e-3f);
    EXPECT_NEAR(f.y, -0.7071f, 1e-3f);

    // A plain "aim_to" clears the target: straight on.
    s.h.send("aim_to");
    const ePoint3 before = s.at();
    s.fly();
    EXPECT_NEAR((s.at() - before).x, 98.0f * 0.7071f, 1e-2f);
    EXPECT_NEAR((s.at() - before).y, -98.0f * 0.7071f, 1e-2f);
}

TEST(ProjectileWaterBullet, ShootersMessagesWithObjectsOfAnotherClassAreIgnoredWithAWarning)
{
    Shot s;
    Target target(ePoint3(1000, 0, 0));
    s.h.send("aim_to", target.g());
    eRef<eFloat> notAnObject(new eFloat(1.0f));
    for (const char* name : {"aim_to", "orientation", "eagle"}) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(s.h.send(name, notAnObject), 1);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  std::string("WARNING: eWaterBullet in actor 'bullet': \"") + name + "\" with eFloat, not " +
                      (name[0] == 'a' ? "an egg target" : name[0] == 'o' ? "a transform" : "a node") +
                      ", is ignored\n");
    }
    EXPECT_EQ(s.b()->target.get(), target.g());

    // The target and the shooter are weak.
    {
        Target gone(ePoint3(0, 0, 0));
        s.h.send("aim_to", gone.g());
    }
    EXPECT_EQ(s.b()->target.get(), nullptr);
}

TEST(ProjectileWaterBullet, ItFacesAlongItsMove)
{
    const ePoint3 moves[] = {{0, -1, 0}, {1, 0, 0}, {0, 0.6f, 0.8f}, {-0.6f, 0, -0.8f}, {0, 0, 1}, {3, 4, 0}};
    for (const ePoint3& d : moves) {
        const ePoint3 f = forwardOf(eWaterBullet::computeRotation(d * 100.0f));
        const ePoint3 u = d / d.length();
        EXPECT_NEAR(f.x, u.x, 2e-3f) << d.x << " " << d.y << " " << d.z;
        EXPECT_NEAR(f.y, u.y, 2e-3f) << d.x << " " << d.y << " " << d.z;
        EXPECT_NEAR(f.z, u.z, 2e-3f) << d.x << " " << d.y << " " << d.z;
    }
    const eQuat none = eWaterBullet::computeRotation(ePoint3(0, 0, 0.0005f));
    EXPECT_EQ(none.w, 1.0f);
}

TEST(ProjectileWaterBullet, UnalignedWithRotationItSpinsByItsOwnStepAndKeepsItsCourse)
{
    Shot s([](herotest::ScriptedHero& h, int i) {
        h.setProp(i, "align", false);
        h.setProp(i, "enableRotation", true);
    });
    s.h.actor->getAnimate()->lastStep = 2.0f;
    s.h.send("start");
    s.fly();
    // 40 and 20 degrees in 16-bit units, truncated.
    const eQuat qx(ePoint3(1, 0, 0), int(40.0f * 182.04444885253906f), false);
    const eQuat qy(ePoint3(0, 1, 0), int(20.0f * 182.04444885253906f), false);
    const eQuat spun = qx * qy;
    EXPECT_EQ(s.h.actor->local.rotation.x, spun.x);
    EXPECT_EQ(s.h.actor->local.rotation.w, spun.w);
    EXPECT_EQ(s.b()->orientation.w, 1.0f);
    s.fly();
    const eQuat twice = spun * spun;
    EXPECT_FLOAT_EQ(s.h.actor->local.rotation.y, twice.y);
    EXPECT_EQ(s.at().y, -198.0f);
}

// A path from (0, 0, 0) to (1000, 0, 0) in the scene, named "Orbit_1".
struct PathShot : Shot {
    explicit PathShot(float speed)
        : Shot([&, speed](herotest::ScriptedHero& h, int i) {
              eBezierSplineNode* path = straightPath(ePoint3(0, 0, 0), ePoint3(1000, 0, 0));
              path->setName("Orbit_1");
              app.getScene()->attachChild(path, -1);
              h.setProp(i, "splineMode", true);
              h.setProp(i, "splineName", "Orbit");
              h.setProp(i, "initialVelocity", speed);
              h.setProp(i, "endVelocity", speed);
              h.setProp(i, "align", false);
          })
    {
    }
};

TEST(ProjectileWaterBullet, OnAPathItWalksItsSpeedAlongAndWrapsBothWays)
{
    PathShot s(100.0f);
    ASSERT_NE(s.b()->spline.get(), nullptr);
    EXPECT_EQ(s.b()->spline->getName(), "Orbit_1");
    s.h.actor->setWorld(eSRP(eQuat(0, 0, 0, 1), ePoint3(300, 50, 0), 1.0f));
    s.h.send("start");
    EXPECT_NEAR(s.b()->splineParameter, 0.3f, 1e-3f);
    s.fly();
    // The path's point, in its own coordinates taken as the world's.
    EXPECT_NEAR(s.at().x, 400.0f, 0.5f);
    EXPECT_NEAR(s.at().y, 0.0f, 1e-3f);
    EXPECT_NEAR(s.b()->splineParameter, 0.4f, 1e-3f);

    // Past the end: from the start again.
    s.b()->splineParameter = 0.95f;
    s.fly();
    EXPECT_EQ(s.b()->splineParameter, 0.0f);

    // Standing at the start: the path's point, and the parameter wraps to
    // the end.
    PathShot still(0.0f);
    still.h.send("start");
    still.b()->splineParameter = 0.0f;
    still.fly();
    EXPECT_EQ(still.b()->splineParameter, 1.0f);
    EXPECT_EQ(still.at().x, 0.0f);

    // The height moves by F.z itself, whatever the step.
    PathShot up(100.0f);
    up.b()->orientation = eWaterBullet::computeRotation(ePoint3(0, 0, 1));
    up.h.send("start");
    up.step.lastStep = 2.0f;
    up.fly();
    EXPECT_NEAR(up.at().z, 100.0f, 0.01f);
    EXPECT_LT(up.at().x, 2.0f);
}

TEST(ProjectileWaterBullet, TheGloveBulletIsAWaterBulletUnderItsOwnClass)
{
    EXPECT_TRUE(eGloveBullet::_TypeInfo.isSpecializationOf(&eWaterBullet::_TypeInfo));
    EXPECT_EQ(herotest::enumOf(&eGloveBullet::_TypeInfo), herotest::enumOf(&eWaterBullet::_TypeInfo));
    herotest::ShapeScene shapes;
    Shot s({}, &eGloveBullet::_TypeInfo);
    auto* shape = new eCollisionCylinder;
    shape->r = 5.0f;
    shape->h = 100.0f;
    shapes.actorWith(shape, ePoint3(0, -140, -50), true, false);
    s.box->colliders.add(shapes.box->colliders[0]);
    s.h.send("start");
    s.fly();
    EXPECT_EQ(s.events(), "anyContact actorContact");
    EXPECT_FALSE(s.b()->started);
}

TEST(ProjectileTargets, AGloveTargetIsAnEggTargetButNotAWaterTargetAndKeepsItsBulletUntilRestart)
{
    EXPECT_TRUE(eWaterTarget::_TypeInfo.isSpecializationOf(&eEggTarget::_TypeInfo));
    EXPECT_TRUE(eGloveTarget::_TypeInfo.isSpecializationOf(&eEggTarget::_TypeInfo));
    EXPECT_FALSE(eGloveTarget::_TypeInfo.isSpecializationOf(&eWaterTarget::_TypeInfo));
    EXPECT_EQ(herotest::enumOf(&eWaterTarget::_TypeInfo), herotest::enumOf(&eEggTarget::_TypeInfo));
    EXPECT_EQ(herotest::enumOf(&eGloveTarget::_TypeInfo), herotest::enumOf(&eEggTarget::_TypeInfo));

    herotest::ScriptedHero first{"first"}, second{"second"};
    const struct {
        const eTypeInfo* type;
        bool keeps;
    } rows[] = {{&eEggTarget::_TypeInfo, false}, {&eWaterTarget::_TypeInfo, false}, {&eGloveTarget::_TypeInfo, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.type->getName());
        Target t(ePoint3(0, 0, 0), row.type);
        EXPECT_EQ(t.g()->getType(), row.type);
        t.g()->setBullet(first.actor);
        t.g()->setBullet(second.actor);
        EXPECT_EQ(t.g()->getBullet(), row.keeps ? static_cast<Actor*>(second.actor) : nullptr);
        // Disabled, it keeps it; restarted, it forgets it.
        t.t.send("setDisabled");
        EXPECT_EQ(t.g()->getBullet(), row.keeps ? static_cast<Actor*>(second.actor) : nullptr);
        t.g()->restart();
        EXPECT_EQ(t.g()->getBullet(), nullptr);
    }

    // The bullet is weak: once it dies the target answers null.
    Target glove(ePoint3(0, 0, 0), &eGloveTarget::_TypeInfo);
    {
        herotest::ScriptedHero gone{"gone"};
        glove.g()->setBullet(gone.actor);
    }
    EXPECT_EQ(glove.g()->getBullet(), nullptr);
}

} // namespace
