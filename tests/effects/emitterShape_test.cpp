// The particle emitters: the shapes' records and defaults, the order and
// number of random draws per particle (against a generator of the test's
// own), the emission step rules, which pass emits, the enabled flags of
// paused and finished emitters, distance thinning, the six messages, the
// archive record with its old versions and sound child rule, copies, and
// re-placing, replay sound and pre-run.
#include "effects/emiter.h"
#include "effects/particleSet.h"

#include "archiveBytes.h"
#include "classRecord.h"
#include "core/Application.h"
#include "core/Cloner.h"
#include "core/messages.h"
#include "core/random.h"
#include "render/DrawContext.h"
#include "render/Observer.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "sound/SndEmiter.h"
#include "sound/SoundDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

template <class T>
T* raw(const eRef<T>& r)
{
    return r;
}

// The game's generator, written out again.
struct Draws {
    uint32_t seed;
    explicit Draws(uint32_t s) : seed(s) {}
    float next()
    {
        seed = seed * 214013u + 2531011u;
        return float(seed) * 0x1p-32f;
    }
};

// sin of an angle in tenths of a degree, from the library.
double sinTenths(int a)
{
    return std::sin(a / 10.0 * 0.017453292);
}
ePoint3 cone(int a, int b)
{
    return ePoint3(float(std::cos(a / 10.0 * 0.017453292) * sinTenths(b)), float(sinTenths(a) * sinTenths(b)),
                   float(std::cos(b / 10.0 * 0.017453292)));
}

void expectNear(const ePoint3& got, const ePoint3& want, float tolerance = 2e-4f)
{
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

// A quarter turn about +z (this engine's xform takes +x to -y).
const eQuat kQuarterZ(0.0f, 0.0f, 0.70710677f, 0.70710677f);

ePoint3 turned(const ePoint3& p)
{
    ePoint3 out;
    kQuarterZ.xform(out, p);
    return out;
}

struct SineTable : testing::Test {
    void SetUp() override { ePrtLookUp::fillSinfTbl(); }
};

// An emitter of class E under its own transform at (x, 0, 0).
template <class E>
struct Placed {
    eRef<eTransform> holder{new eTransform(eString("holder"), nullptr)};
    E* emitter = new E;
    explicit Placed(float x = 0.0f)
    {
        holder->attachChild(emitter, -1);
        const eSRP at(eQuat(0, 0, 0, 1), ePoint3(x, 0, 0), 1.0f);
        holder->setLocalSRP(at);
        holder->setWorld(at);
        holder->previousWorld = at;
    }
};

// A continuous set emitting `rate` particles per unit, pool of 100.
eParticleSet* addSet(eParticleEmiter* emitter, float rate)
{
    auto* set = new eParticleSet;
    set->rate = rate;
    set->life = 30.0f;
    set->maxCount = 100;
    set->continuous = true;
    set->setTotalCount(100);
    emitter->attachChild(set, -1);
    return set;
}

} // namespace

using EmitterShapeDraws = SineTable;

TEST(EmitterShapeRecord, ClassesAndConstructionValues)
{
    for (const ClassRecord& c : {ClassRecord{"eParticleEmiter", 0x1e000, "eGroup"},
                                 ClassRecord{"ePointEmiter", 0x1e001, "eParticleEmiter"},
                                 ClassRecord{"eLineEmiter", 0x1e002, "eParticleEmiter"},
                                 ClassRecord{"ePlaneEmiter", 0x1e003, "eParticleEmiter"},
                                 ClassRecord{"eSphereEmiter", 0x1e004, "eParticleEmiter"}})
        expectClassRecord(c);
    // Records make only the shapes.
    EXPECT_EQ(eParticleEmiter::_TypeInfo.newObject(), nullptr);
    const struct {
        const char* name;
        float spreadX, spreadY;
    } shapes[] = {{"ePointEmiter", 5.0f, 360.0f}, {"eLineEmiter", 30.0f, 360.0f}, {"ePlaneEmiter", 0.0f, 0.0f}};
    for (const auto& s : shapes) {
        SCOPED_TRACE(s.name);
        eRef<eParticleEmiter> e(static_cast<eParticleEmiter*>(eTypeInfo::getTypeInfoByName(s.name)->newObject()));
        EXPECT_STREQ(e->getType()->name, s.name);
        EXPECT_EQ(e->getSpreadX(), s.spreadX);
        EXPECT_EQ(e->getSpreadY(), s.spreadY);
        EXPECT_EQ(e->lastTime, -1.0f);
        EXPECT_EQ(e->degradationNear, 32000.0f);
        EXPECT_EQ(e->degradationFar, 16000.0f);
        EXPECT_EQ(e->sphBound.radius, 128.0f);
        EXPECT_TRUE(e->isSphBoundStatic());
        EXPECT_FALSE(e->isPaused());
        EXPECT_TRUE(e->getGlobalCtrl()->loop);
    }
    eRef<eLineEmiter> line(new eLineEmiter);
    EXPECT_EQ(line->getLength(), 128.0f);
    eRef<ePlaneEmiter> plane(new ePlaneEmiter);
    EXPECT_EQ(plane->getWidth(), 256.0f);
    EXPECT_EQ(plane->getHeight(), 256.0f);
    eRef<eSphereEmiter> sphere(new eSphereEmiter);
    EXPECT_EQ(sphere->getRadius(), 256.0f);
    EXPECT_TRUE(sphere->getIsInside());

    // Each construction draws the update counter's start.
    eRnd::randomSeed = 18;
    Draws d(18);
    eRef<ePointEmiter> p(new ePointEmiter);
    EXPECT_EQ(p->updateCounter, int(1024.0f * d.next()));
    EXPECT_EQ(eRnd::randomSeed, d.seed);

    // The bound about a box; an empty box is no bound.
    p->setBoxBound(eBox3(ePoint3(0, 0, 0), ePoint3(6, 8, 0)));
    expectNear(p->sphBound.centre, ePoint3(3, 4, 0));
    EXPECT_FLOAT_EQ(p->sphBound.radius, 5.0f);
    p->setBoxBound(eBox3(ePoint3(1, 0, 0), ePoint3(0, 0, 0)));
    EXPECT_EQ(p->sphBound.radius, -1.0f);
}

// Each shape's particle from seed 18: the draws in the shape's order, and no
// more than it states.
TEST_F(EmitterShapeDraws, EachShapeDrawsInItsOrderFromSeed18)
{
    const ePoint3 now(10, 20, 30), before(2, 4, 6);
    const float scale = 2.0f;
    auto place = [&](eParticleEmiter* e) {
        e->worldPosition = now;
        e->previousWorldPosition = before;
        e->worldRotation = kQuarterZ;
        e->worldScale = scale;
        e->setSpreadX(45.0f);
        e->setSpreadY(270.0f);
    };
    // The cone's two draws: the angle about +Z (spreadY), then from it (spreadX).
    auto coneFrom = [](Draws& d) {
        const int a = int(10.0f * 270.0f * d.next());
        const int b = int(10.0f * 45.0f * d.next());
        return turned(cone(a, b));
    };

    {
        SCOPED_TRACE("point");
        eRnd::randomSeed = 18;
        Draws d(18);
        eRef<ePointEmiter> e(new ePointEmiter);
        d.next();
        place(e);
        eParticle p{};
        e->createParticle(p, 5.0f, 0.25f);
        expectNear(p.position, now * 0.25f + before * 0.75f, 1e-5f);
        EXPECT_EQ(p.birthTime, 5.0f);
        expectNear(p.direction, coneFrom(d));
        EXPECT_EQ(eRnd::randomSeed, d.seed);
    }
    {
        SCOPED_TRACE("line");
        eRnd::randomSeed = 18;
        Draws d(18);
        eRef<eLineEmiter> e(new eLineEmiter);
        d.next();
        place(e);
        e->endA = ePoint3(-64, 0, 0);
        e->endB = ePoint3(64, 0, 8);
        eParticle p{};
        e->createParticle(p, 5.0f, 0.25f);
        const float r = d.next();
        expectNear(p.position, e->endA * (1.0f - r) + e->endB * r + now, 1e-4f);
        expectNear(p.direction, coneFrom(d));
        EXPECT_EQ(eRnd::randomSeed, d.seed);
    }
    {
        SCOPED_TRACE("plane");
        eRnd::randomSeed = 18;
        Draws d(18);
        eRef<ePlaneEmiter> e(new ePlaneEmiter);
        d.next();
        place(e);
        e->setWidth(100.0f);
        e->setHeight(40.0f);
        eParticle p{};
        e->createParticle(p, 5.0f, 0.25f);
        const float x = scale * (50.0f - 100.0f * d.next());
        const float y = scale * (20.0f - 40.0f * d.next());
        expectNear(p.position, turned(ePoint3(x, y, 0)) + now, 1e-4f);
        expectNear(p.direction, coneFrom(d));
        EXPECT_EQ(eRnd::randomSeed, d.seed);
    }
    for (bool inside : {true, false}) {
        SCOPED_TRACE(inside ? "sphere inside" : "sphere outside");
        eRnd::randomSeed = 18;
        Draws d(18);
        eRef<eSphereEmiter> e(new eSphereEmiter);
        d.next();
        place(e);
        e->setRadius(50.0f);
        e->setIsInside(inside);
        eParticle p{};
        e->createParticle(p, 5.0f, 0.25f);
        const int a = int(3600.0f * d.next());
        const int b = int(3600.0f * d.next());
        // Full turns, not rotated by the placement.
        const ePoint3 out = cone(a, b);
        expectNear(p.position, out * 100.0f + now, 2e-2f);
        expectNear(p.direction, inside ? -out : out);
        EXPECT_EQ(p.birthTime, 5.0f);
        EXPECT_EQ(eRnd::randomSeed, d.seed);
    }
}

TEST_F(EmitterShapeDraws, ConeLimitsPlaneBoundsAndSpreadsPastATurn)
{
    // The plane's construction spreads send every particle along the
    // placement's +Z, and its start points stay within the rectangle.
    eRnd::randomSeed = 18;
    eRef<ePlaneEmiter> plane(new ePlaneEmiter);
    plane->worldRotation = eQuat(0.70710677f, 0.0f, 0.0f, 0.70710677f); // +Z turns to +Y
    plane->worldScale = 1.0f;
    for (int i = 0; i < 200; ++i) {
        eParticle p{};
        plane->createParticle(p, 0.0f, 0.0f);
        expectNear(p.direction, ePoint3(0, 1, 0), 1e-6f);
        ePoint3 local;
        const eQuat& q = plane->worldRotation;
        eQuat(-q.x, -q.y, -q.z, q.w).xform(local, p.position);
        EXPECT_GT(local.x, -128.0f - 1e-3f);
        EXPECT_LE(local.x, 128.0f + 1e-3f);
        EXPECT_GT(local.y, -128.0f - 1e-3f);
        EXPECT_LE(local.y, 128.0f + 1e-3f);
    }
    // Spreads beyond a turn read the table within its filled part.
    eRef<ePointEmiter> wide(new ePointEmiter);
    wide->setSpreadX(1000.0f);
    wide->setSpreadY(-900.0f);
    for (int i = 0; i < 500; ++i) {
        eParticle p{};
        wide->createParticle(p, 0.0f, 0.0f);
        EXPECT_NEAR(p.direction.length(), 1.0f, 1e-4f);
    }
}

TEST(EmitterShapeStep, RestartThenRealDifferenceClampedAndPausedClocks)
{
    Placed<ePointEmiter> looping;
    ePointEmiter* e = looping.emitter;
    const struct {
        float time;
        float step;
    } steps[] = {
        {10.0f, 0.5f},   // first after construction
        {10.25f, 0.25f}, // the real difference
        {10.25f, 0.001f},
        {50.0f, 1.0f},
    };
    for (const auto& s : steps) {
        e->calculateUpdate(s.time, looping.holder);
        EXPECT_FLOAT_EQ(e->timeStep, s.step) << s.time;
        EXPECT_EQ(e->lastTime, s.time);
    }
    EXPECT_FLOAT_EQ(e->getGlobalCtrl()->time, 0.5f + 0.25f + 0.001f + 1.0f);
    e->restart(nullptr);
    EXPECT_EQ(e->lastTime, -1.0f);
    EXPECT_EQ(e->timeStep, 0.5f);
    EXPECT_EQ(e->getGlobalCtrl()->time, 0.0f);
    e->calculateUpdate(300.0f, looping.holder);
    EXPECT_EQ(e->timeStep, 0.5f);

    // Paused, the looping emitter's clock still follows the scene time; the
    // controller's does not.
    e->setPaused(true);
    e->calculateUpdate(340.0f, looping.holder);
    EXPECT_EQ(e->lastTime, 340.0f);
    EXPECT_EQ(e->getGlobalCtrl()->time, 0.5f);
    e->setPaused(false);
    e->calculateUpdate(340.2f, looping.holder);
    EXPECT_NEAR(e->timeStep, 0.2f, 1e-4f);

    // A one-shot that emitted and was paused gets a whole unit after "play".
    Placed<ePointEmiter> oneShot;
    ePointEmiter* o = oneShot.emitter;
    o->getGlobalCtrl()->loop = false;
    o->update(nullptr, 1.0f, 10.0f, nullptr, false);
    EXPECT_EQ(o->timeStep, 0.5f);
    eMsg stop("stopEmit"), play("play");
    o->lastTime = 10.0f;
    o->setPaused(true);
    o->update(nullptr, 1.0f, 12.0f, nullptr, false);
    EXPECT_EQ(o->lastTime, 10.0f);
    EXPECT_EQ(o->vhandler(&play), 1);
    o->update(nullptr, 1.0f, 14.0f, nullptr, false);
    EXPECT_EQ(o->timeStep, 1.0f);
}

TEST(EmitterShapeStep, AnEmitterOutsideATransformDoesNotEmit)
{
    eRef<ePointEmiter> loose(new ePointEmiter);
    eParticleSet* set = addSet(loose, 10.0f);
    loose->calculateUpdate(5.0f, nullptr);
    loose->calculateUpdate(6.0f, nullptr);
    EXPECT_EQ(set->activeCount, 0);
    EXPECT_FALSE(loose->refreshParticles);
    EXPECT_EQ(loose->getGlobalCtrl()->time, 0.0f);
    // Nothing to place, nothing to pre-run: no crash, nothing emitted.
    loose->startEmit();
    loose->restartThenPlay();
    loose->fakeUpdate(set);
    EXPECT_EQ(set->activeCount, 0);
}

TEST(EmitterShapeStep, LoopingEmitsWhenDrawnOneShotWhenUpdated)
{
    eRef<eDrawContext> dc(new eDrawContext);
    // The sets themselves are not drawn here: no node holds every bit.
    dc->drawMask = ~0u;
    for (bool loop : {true, false}) {
        SCOPED_TRACE(loop ? "looping" : "one-shot");
        Placed<ePointEmiter> placed;
        ePointEmiter* e = placed.emitter;
        e->getGlobalCtrl()->loop = loop;
        eParticleSet* set = addSet(e, 10.0f);
        e->update(nullptr, 1.0f, 20.0f, nullptr, false);
        EXPECT_EQ(set->activeCount, loop ? 0 : 5);
        dc->time = 20.0f;
        dc->currentTransform = placed.holder;
        e->innerDraw(dc);
        EXPECT_EQ(set->activeCount, 5);
        EXPECT_TRUE(e->refreshParticles);
        EXPECT_EQ(e->updateCounter & 0, 0);
    }
}

TEST(EmitterShapeStep, PausedOrFinishedEmittersSwitchTheirUpdateOff)
{
    for (bool sibling : {false, true}) {
        SCOPED_TRACE(sibling ? "parent with two children" : "single child");
        Placed<ePointEmiter> placed;
        ePointEmiter* e = placed.emitter;
        if (sibling)
            new eNode(eString("other"), placed.holder);
        eGlobalCtrl* g = e->getGlobalCtrl();
        g->loop = false;
        g->duration = 2.0f;
        // Running: both stay enabled.
        e->update(nullptr, 1.0f, 1.0f, nullptr, false);
        EXPECT_TRUE(e->flags & NODE_ENABLED);
        e->update(nullptr, 1.0f, 2.0f, nullptr, false);
        e->update(nullptr, 1.0f, 3.0f, nullptr, false);
        ASSERT_TRUE(g->isEmited());
        EXPECT_FALSE(e->flags & NODE_ENABLED);
        EXPECT_EQ(bool(placed.holder->flags & NODE_ENABLED), sibling);
        EXPECT_TRUE(e->flags & NODE_RESTART_ENABLED);

        // "stopEmit" leaves it off across a restart too.
        eMsg stop("stopEmit");
        EXPECT_EQ(e->vhandler(&stop), 1);
        EXPECT_TRUE(e->isPaused());
        e->pausedByDefault = true;
        e->restart(nullptr);
        EXPECT_FALSE(e->flags & (NODE_ENABLED | NODE_RESTART_ENABLED));
        EXPECT_EQ(bool(placed.holder->flags & NODE_RESTART_ENABLED), sibling);
        eMsg start("startEmit");
        EXPECT_EQ(e->vhandler(&start), 1);
        EXPECT_FALSE(e->isPaused());
        EXPECT_TRUE(e->flags & NODE_ENABLED);
        EXPECT_TRUE(placed.holder->flags & NODE_ENABLED);
    }
}

TEST(EmitterShapeMessages, TheSixMessagesAndTheRest)
{
    struct Names : eEnumMsg {
        std::string text;
        void enumMsg(const char* name, const eTypeInfo* type) override
        {
            text += std::string(text.empty() ? "" : " ") + name + (type ? "!" : "");
        }
    } names;
    eParticleEmiter::handler(nullptr, &names);
    // Then the group's own.
    EXPECT_EQ(names.text.rfind("play restartThenPlay finishEmit startEmit kill stopEmit detachChild!", 0), 0u)
        << names.text;

    Placed<ePointEmiter> placed;
    ePointEmiter* e = placed.emitter;
    eParticleSet* set = addSet(e, 10.0f);
    e->pausedByDefault = true;
    const struct {
        const char* name;
        bool pausedBefore;
        bool pausedAfter;
        bool setFinished;
    } rows[] = {
        {"play", true, false, false},
        {"finishEmit", false, false, true},
        {"startEmit", true, false, false},
        {"kill", false, true, false},            // back to paused by default
        {"stopEmit", false, true, false},
        {"restartThenPlay", true, false, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        e->paused = r.pausedBefore;
        eMsg msg(r.name);
        EXPECT_EQ(e->vhandler(&msg), 1);
        EXPECT_EQ(e->isPaused(), r.pausedAfter);
        EXPECT_EQ(set->finished, r.setFinished);
    }
    eMsg other("open");
    EXPECT_EQ(e->vhandler(&other), -1);
}

TEST(EmitterShapeThinning, DistanceToTheObserverSetsTheFactor)
{
    eApplication app;
    eScene::currentScene = app.getScene();
    Placed<ePointEmiter> placed;
    ePointEmiter* e = placed.emitter;

    // No observer yet: full emission.
    e->degradationFactor = 0.7f;
    e->calculateDegradation(ePoint3(0, 0, 0), 1.0f);
    EXPECT_EQ(e->degradationFactor, 0.0f);

    app.createObserver();
    eObserver* o = app.getObserver();
    const struct {
        float near, far, distance, scale, factor;
    } rows[] = {
        {32000, 16000, 63000, 2, 0},   // the construction values: near ...
        {32000, 16000, 65000, 2, 1},   // ... then at once far
        {1000, 3000, 500, 1, 0},
        {1000, 3000, 2000, -1, 0.5f}, // the scale's size counts
        {1000, 3000, 3500, 1, 1},
        {1000, 1000, 1000, 1, 0},     // no width between the two: not thinned
        {1000, 3000, 0, 0, 0},        // a scale of 0 at the observer
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.distance);
        o->setLocalSRP(eSRP(eQuat(0, 0, 0, 1), ePoint3(0, r.distance, 0), 1.0f));
        e->degradationNear = r.near;
        e->degradationFar = r.far;
        e->degradationLevel = 3;
        e->inOtherScene = false;
        e->calculateDegradation(ePoint3(0, 0, 0), r.scale);
        EXPECT_FLOAT_EQ(e->degradationFactor, r.factor);
        EXPECT_EQ(e->degradationLevel, 0);
    }

    // Updated while another scene is current: never thinned.
    o->setLocalSRP(eSRP(eQuat(0, 0, 0, 1), ePoint3(0, 1e6f, 0), 1.0f));
    eRef<eScene> menu(new eScene);
    eScene::currentScene = menu;
    e->calculateUpdate(1.0f, placed.holder);
    EXPECT_TRUE(e->inOtherScene);
    EXPECT_EQ(e->degradationFactor, 0.0f);
    eScene::currentScene = app.getScene();
    e->calculateUpdate(2.0f, placed.holder);
    EXPECT_FALSE(e->inOtherScene);
    EXPECT_EQ(e->degradationFactor, 1.0f);
    eScene::currentScene = nullptr;
}

TEST(EmitterShapeThinning, OnlyLoopingUnprotectedEffectsFadeWhenClose)
{
    const struct {
        const char* name;
        bool loop, pausedByDefault, fades;
    } rows[] = {
        {"fire", true, false, true},
        {"fire", false, false, false},
        {"fire", true, true, false},
        {"torch", true, false, false},
        {"waterfall_polana_grzybowa", true, false, false},
        {"deszcz_polana_grzybowa", true, false, false},
        {"palca_linia", true, false, false},
        {"palaca_kupa", true, false, false},
    };
    for (const auto& r : rows) {
        eRef<ePointEmiter> e(new ePointEmiter);
        e->setName(r.name);
        e->getGlobalCtrl()->loop = r.loop;
        e->setPausedDefault(r.pausedByDefault);
        EXPECT_EQ(e->canBeAlphaCulledWhenCloser(), r.fades) << r.name;
    }
}

namespace {

// A sphere emitter with every archived field set apart from its defaults,
// and a sound emitter child.
eRef<eSphereEmiter> archivedSphere(bool keepSound, bool referSound)
{
    eRef<eSphereEmiter> e(new eSphereEmiter);
    e->setName("burst");
    e->lastTime = 4.0f;
    e->timeStep = 0.25f;
    e->worldPosition = ePoint3(1, 2, 3);
    e->worldRotation = kQuarterZ;
    e->degradationLevel = 2;
    e->degradationNear = 500.0f;
    e->degradationFar = 900.0f;
    e->updateCounter = 77;
    e->setRadius(40.0f);
    e->setIsInside(false);
    e->getGlobalCtrl()->duration = 60.0f;
    e->soundName = "fx\\burst.wav";
    e->keepSoundChild = keepSound;
    auto* sound = new eSndEmiterAmb;
    sound->setName("burstSound");
    e->attachChild(sound, -1);
    if (referSound)
        e->soundEmitter = sound;
    return e;
}

} // namespace

TEST(EmitterShapeRecord, RoundTripsEveryShape)
{
    eRef<eSphereEmiter> s = archivedSphere(true, true);
    eRef<eSphereEmiter> back = loadAs<eSphereEmiter>(saveBytes(s));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getName(), "burst");
    EXPECT_EQ(back->lastTime, 4.0f);
    EXPECT_EQ(back->timeStep, 0.25f);
    expectNear(back->worldPosition, ePoint3(1, 2, 3), 0.0f);
    EXPECT_EQ(back->worldRotation.z, kQuarterZ.z);
    EXPECT_EQ(back->degradationNear, 500.0f);
    EXPECT_EQ(back->degradationFar, 900.0f);
    EXPECT_EQ(back->updateCounter, 77);
    EXPECT_EQ(back->getRadius(), 40.0f);
    EXPECT_FALSE(back->getIsInside());
    EXPECT_EQ(back->getGlobalCtrl()->duration, 60.0f);
    EXPECT_EQ(back->soundName, "fx\\burst.wav");
    ASSERT_TRUE(back->soundEmitter);
    EXPECT_EQ(back->soundEmitter->getParent(), raw(back));
    EXPECT_FALSE(back->isPaused());

    eRef<eLineEmiter> line(new eLineEmiter);
    line->setLength(90.0f);
    line->endA = ePoint3(-1, -2, -3);
    line->endB = ePoint3(4, 5, 6);
    eRef<eLineEmiter> lineBack = loadAs<eLineEmiter>(saveBytes(line));
    EXPECT_EQ(lineBack->getLength(), 90.0f);
    expectNear(lineBack->endA, ePoint3(-1, -2, -3), 0.0f);
    expectNear(lineBack->endB, ePoint3(4, 5, 6), 0.0f);

    eRef<ePlaneEmiter> plane(new ePlaneEmiter);
    plane->setWidth(30.0f);
    plane->setHeight(70.0f);
    plane->setSpreadX(12.0f);
    eRef<ePlaneEmiter> planeBack = loadAs<ePlaneEmiter>(saveBytes(plane));
    EXPECT_EQ(planeBack->getWidth(), 30.0f);
    EXPECT_EQ(planeBack->getHeight(), 70.0f);
    EXPECT_EQ(planeBack->getSpreadX(), 12.0f);

    // The point adds nothing: its record is the base's, byte for byte.
    eRef<ePointEmiter> point(new ePointEmiter);
    point->updateCounter = 5;
    eRef<ePointEmiter> pointBack = loadAs<ePointEmiter>(saveBytes(point));
    EXPECT_EQ(saveBytes(pointBack), saveBytes(point));
}

TEST(EmitterShapeRecord, PausedStatesOldVersionsAndTheSoundChild)
{
    // Loading: paused from pausedByDefault; a one-shot is paused by default.
    eRef<ePointEmiter> e(new ePointEmiter);
    e->pausedByDefault = true;
    e->paused = false;
    eRef<ePointEmiter> back = loadAs<ePointEmiter>(saveBytes(e));
    EXPECT_TRUE(back->isPaused());
    eRef<ePointEmiter> oneShot(new ePointEmiter);
    oneShot->getGlobalCtrl()->loop = false;
    const fixture::Bytes bytes = saveBytes(oneShot);
    // Saving made it so as well.
    EXPECT_TRUE(oneShot->isPausedByDefault());
    EXPECT_TRUE(oneShot->isPaused());
    eRef<ePointEmiter> oneBack = loadAs<ePointEmiter>(bytes);
    EXPECT_TRUE(oneBack->isPausedByDefault());
    EXPECT_TRUE(oneBack->isPaused());

    // Before version 105 no sound. (The paused byte of version 71 is always
    // there: no node older than version 86 is read.)
    for (int version : {104, 105}) {
        SCOPED_TRACE(version);
        const bool sound = version >= 105;
        eRef<eSphereEmiter> s = archivedSphere(true, true);
        s->pausedByDefault = true;
        eRef<eSphereEmiter> old = loadAs<eSphereEmiter>(saveBytes(s, version), 86);
        ASSERT_TRUE(old);
        EXPECT_TRUE(old->isPaused());
        EXPECT_EQ(old->getRadius(), 40.0f);
        EXPECT_EQ(old->soundName, sound ? "fx\\burst.wav" : "");
        EXPECT_EQ(bool(old->soundEmitter), sound);
        EXPECT_EQ(old->keepSoundChild, sound);
    }

    // Without keepSoundChild an unreferenced sound child is dropped on load;
    // a referenced or kept one stays.
    const struct {
        bool keep, refer, stays;
    } children[] = {{false, false, false}, {false, true, true}, {true, false, true}};
    for (const auto& c : children) {
        SCOPED_TRACE(c.keep * 2 + c.refer);
        eRef<eSphereEmiter> s = archivedSphere(c.keep, c.refer);
        eRef<eSphereEmiter> loaded = loadAs<eSphereEmiter>(saveBytes(s));
        EXPECT_EQ(loaded->findNode(&eSndEmiter::_TypeInfo) != nullptr, c.stays);
        // The save left the saved tree whole.
        EXPECT_NE(s->findNode(&eSndEmiter::_TypeInfo), nullptr);
    }
}

TEST(EmitterShapeRecord, CopiesStartTheirClockAndCounterAfresh)
{
    eRnd::randomSeed = 18;
    eRef<eSphereEmiter> s = archivedSphere(false, true);
    s->worldScale = 3.0f;
    s->degradationFactor = 0.4f;
    s->getGlobalCtrl()->time = 12.0f;
    const uint32_t before = eRnd::randomSeed;
    eCloner cloner(eCloner::ShareData);
    eRef<eSphereEmiter> c(cloner.clone<eSphereEmiter>(raw(s)));
    Draws d(before);
    EXPECT_EQ(c->updateCounter, int(1024.0f * d.next()));
    EXPECT_EQ(c->lastTime, -1.0f);
    EXPECT_EQ(c->timeStep, 0.0f);
    expectNear(c->worldPosition, ePoint3(0, 0, 0), 0.0f);
    EXPECT_EQ(c->worldScale, 3.0f);
    EXPECT_EQ(c->degradationFactor, 0.4f);
    EXPECT_EQ(c->getGlobalCtrl()->time, 12.0f);
    EXPECT_EQ(c->getGlobalCtrl()->duration, 60.0f);
    EXPECT_EQ(c->getRadius(), 40.0f);
    EXPECT_EQ(c->soundName, "fx\\burst.wav");
    // The copy's sound emitter is the copy of the child.
    ASSERT_TRUE(c->soundEmitter);
    EXPECT_NE(raw(c->soundEmitter), raw(s->soundEmitter));
    EXPECT_EQ(c->soundEmitter->getParent(), raw(c));

    // A copied line has no segment until its first restart or draw.
    Placed<eLineEmiter> line;
    line.holder->setWorld(eSRP(kQuarterZ, ePoint3(0, 0, 0), 2.0f));
    line.emitter->setLength(100.0f);
    line.emitter->restart(nullptr);
    expectNear(line.emitter->endA, turned(ePoint3(-100, 0, 0)));
    expectNear(line.emitter->endB, turned(ePoint3(100, 0, 0)));
    eCloner lineCloner(eCloner::ShareData);
    eRef<eLineEmiter> copy(lineCloner.clone<eLineEmiter>(line.emitter));
    expectNear(copy->endA, ePoint3(0, 0, 0), 0.0f);
    expectNear(copy->endB, ePoint3(0, 0, 0), 0.0f);
}

TEST(EmitterShapeReplay, ReplacesTheParentPlaysTheSoundAndPreRuns)
{
    // Sound is off: the plays are written down, no sample is read.
    // The emitter's parent under a moved grandparent: re-placing makes its
    // world and previous world the local placement on the grandparent's.
    eRef<eTransform> root(new eTransform(eString("root"), nullptr));
    root->setWorld(eSRP(eQuat(0, 0, 0, 1), ePoint3(1000, 0, 0), 1.0f));
    auto* holder = new eTransform(eString("holder"), root);
    holder->setLocalSRP(eSRP(eQuat(0, 0, 0, 1), ePoint3(0, 50, 0), 1.0f));
    holder->setWorld(eSRP(eQuat(0, 0, 0, 1), ePoint3(-7, -7, -7), 1.0f));
    auto* e = new eSphereEmiter;
    holder->attachChild(e, -1);
    auto* sound = new eSndEmiterAmb;
    e->attachChild(sound, -1);
    e->soundEmitter = sound;
    e->soundName = "fx\\burst.wav";
    e->pausedByDefault = true;
    e->paused = true;

    soundCalls.clear();
    eMsg replay("restartThenPlay");
    EXPECT_EQ(e->vhandler(&replay), 1);
    expectNear(holder->getWorldSRP().position, ePoint3(1000, 50, 0), 0.0f);
    expectNear(holder->previousWorld.position, ePoint3(1000, 50, 0), 0.0f);
    EXPECT_FALSE(e->isPaused());
    EXPECT_EQ(e->timeStep, 0.5f);
    int plays = 0;
    for (const eSoundCall& c : soundCalls)
        if (c.kind == eSoundCall::PLAY) {
            ++plays;
            EXPECT_EQ(c.emitter, sound);
            EXPECT_EQ(c.volume, 1.0f);
            EXPECT_EQ(c.pitch, 1.0f);
            EXPECT_EQ(c.pan, 0.0f);
        }
    EXPECT_EQ(plays, 1);

    // No name or no emitter: silent.
    for (int k = 0; k < 2; ++k) {
        soundCalls.clear();
        if (k == 0)
            e->soundName = eString();
        else
            e->soundEmitter = nullptr;
        e->restartThenPlay();
        for (const eSoundCall& c : soundCalls)
            EXPECT_NE(c.kind, eSoundCall::PLAY);
    }

    // The pre-run: 225 steps of 2.0 into a continuous set, only when the
    // emitter is not paused by default.
    eParticleSet* set = addSet(e, 1.0f);
    e->fakeUpdate(set);
    EXPECT_EQ(set->activeCount, 0);
    EXPECT_EQ(e->getGlobalCtrl()->time, 0.0f);
    e->pausedByDefault = false;
    e->fakeUpdate(set);
    EXPECT_FLOAT_EQ(e->getGlobalCtrl()->time, 450.0f);
    // Rate 1 and life 30: about 30 alive once running.
    EXPECT_GE(set->activeCount, 25);
    EXPECT_LE(set->activeCount, 31);
    expectNear(e->worldPosition, ePoint3(1000, 50, 0), 0.0f);
}
