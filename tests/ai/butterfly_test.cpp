// The butterfly over its walk map: the random draws of begin and enter in
// their order, the phase clock that stands still near the hero, the take-off
// of a resting one when the hero comes within 512, a whole flight, rest and
// take-off with its tracks, and the frames it leaves alone (no hero, off
// the map, the map gone).
#include "ai/Butterfly.h"

#include "core/random.h"
#include "enemyYard.h"
#include "scene/Animate.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace yard;
using testing::ExitedWithCode;

namespace {

// The shared generator's next draws from a seed, as the engine makes them.
struct Draws {
    uint32_t seed;
    float next()
    {
        seed = seed * 214013u + 2531011u;
        return float(seed) * 0x1p-32f;
    }
};

// A 40 × 40 map of 60-unit cells; the butterfly begun and entered at the
// middle, 100 above the ground, its clock running at rate 1 afterwards.
struct Meadow {
    HeroApp app;
    AsciiMap m{makeMap(std::vector<std::string>(40, std::string(40, '.')))};
    eRef<Actor> fly{new Actor("butterfly")};
    eRef<eButterfly> gadget{new eButterfly};

    explicit Meadow(uint32_t seed = 1234, bool withHero = true)
    {
        for (int i = 0; i < 3; ++i)
            fly->addTrack(new eTrack(eString(i), 0.0f, 100.0f, LOOP_REPEAT));
        m.map->attachChild(fly, -1);
        place(fly, ePoint3(1200, 1200, ground() + 100.0f));
        if (withHero)
            hero(ePoint3(100000, 0, 0));
        eRnd::randomSeed = seed;
        gadget->begin(fly, nullptr);
        gadget->enter(nullptr);
    }
    ~Meadow() { gadget->end(fly, nullptr); }
    float ground() const { return m.map->getWorldPos(0, 0).z; }
    void hero(const ePoint3& p)
    {
        app.hero = new Actor("hero");
        place(app.hero, p);
    }
    void step(float s = 1.0f)
    {
        fly->eAnimate::update(s, 0.0f, nullptr);
        gadget->update(fly);
        settle(fly);
    }
    const ePoint3& at() const { return fly->getLocalSRP().position; }
    int track() const { return fly->headState() ? fly->headState()->aID : -1; }
    const char* phase() const
    {
        const eButterfly& b = *gadget;
        const int n = b.flying + b.descending + b.resting + b.takingOff;
        return n != 1 ? "mixed" : b.flying ? "flying" : b.descending ? "descending" : b.resting ? "resting" : "taking off";
    }
};

} // namespace

TEST(CreatureButterfly, DrawsInOrderAtAFixedSeed)
{
    Meadow b(1234);
    Draws d{1234};
    const float phaseOffset = 1000.0f * d.next();
    const float r2 = d.next(), r3 = d.next();
    const float rate = 1.0f + 0.4f * d.next();
    const float scale = 0.8f + 0.4f * d.next();
    const float flight = 256.0f + 200.0f * d.next();
    const float rest = 64.0f + 64.0f * d.next();
    const float cruise = 64.0f + 600.0f * d.next();
    EXPECT_EQ(b.gadget->phaseOffset, phaseOffset);
    EXPECT_EQ(b.gadget->heading.x, ePoint3(r3, r2, 0).normalize().x);
    EXPECT_EQ(b.gadget->heading.y, ePoint3(r3, r2, 0).normalize().y);
    EXPECT_EQ(b.fly->computeRate(), rate);
    EXPECT_EQ(b.fly->getLocalSRP().scale, scale);
    EXPECT_EQ(b.gadget->flightTime, flight);
    EXPECT_EQ(b.gadget->restTime, rest);
    EXPECT_EQ(b.gadget->cruiseHeight, cruise);
    EXPECT_EQ(eRnd::randomSeed, d.seed);
    EXPECT_STREQ(b.phase(), "flying");
    EXPECT_EQ(b.gadget->speedFactor, 1.0f);
    EXPECT_EQ(b.track(), 1);
    EXPECT_FALSE(b.fly->isCollide());

    // The next one to enter draws on from there: another rate and size.
    Meadow other(d.seed);
    EXPECT_NE(other.fly->computeRate(), rate);
    EXPECT_NE(other.gadget->cruiseHeight, cruise);
}

TEST(CreatureButterfly, HeroWithin256StopsTheClockAndSpeedsItUp)
{
    Meadow b;
    b.fly->setRate(1.0f, 0.0f);
    for (int t = 1; t <= 1000; ++t) {
        b.hero(b.at() + ePoint3(0, 100, 0));
        b.step();
        if (t <= 25) {
            EXPECT_NEAR(b.gadget->speedFactor, std::fmin(1.0f + 0.04f * float(t), 2.0f), 1e-5) << t;
        }
    }
    EXPECT_EQ(b.gadget->speedFactor, 2.0f);
    EXPECT_STREQ(b.phase(), "flying");
    // Once the hero goes, the factor falls by 0.01 a tick.
    b.hero(ePoint3(100000, 0, 0));
    b.step();
    EXPECT_NEAR(b.gadget->speedFactor, 1.99f, 1e-6);
}

TEST(CreatureButterfly, FliesRestsAndTakesOffWithItsTracks)
{
    Meadow b;
    b.fly->setRate(1.0f, 0.0f);
    const float ground = b.ground();
    int t = 0;
    while (!b.gadget->descending && t < 2000) {
        b.step();
        ++t;
    }
    // Flight ends when its time has run out.
    EXPECT_NEAR(float(t), std::ceil(b.gadget->flightTime), 1.0f);
    // Down 7 a tick to 16 above the ground, then resting on track 2.
    float z = b.at().z;
    while (b.gadget->descending) {
        b.step();
        if (b.gadget->descending) {
            EXPECT_NEAR(b.at().z, z - 7.0f, 1e-3);
            z = b.at().z;
        }
    }
    EXPECT_STREQ(b.phase(), "resting");
    EXPECT_EQ(b.at().z, ground + 16.0f);
    EXPECT_EQ(b.track(), 2);
    const float takeOffHeight = b.gadget->targetHeight;
    EXPECT_GE(takeOffHeight, ground + 16.0f + 64.0f);
    EXPECT_LE(takeOffHeight, ground + 16.0f + 96.0f);
    // Still on the ground for the rest time, then up 10 a tick on track 1.
    const ePoint3 down = b.at();
    const float rest = b.gadget->restTime;
    for (int i = 0; i < int(rest) - 1; ++i)
        b.step();
    EXPECT_EQ(b.at().x, down.x);
    EXPECT_STREQ(b.phase(), "resting");
    while (b.gadget->resting)
        b.step();
    EXPECT_STREQ(b.phase(), "taking off");
    EXPECT_EQ(b.track(), 1);
    EXPECT_EQ(b.at().z, ground + 26.0f);
    while (b.gadget->takingOff)
        b.step();
    EXPECT_STREQ(b.phase(), "flying");
    EXPECT_GE(b.gadget->flightTime, 256.0f);
    EXPECT_GE(b.gadget->restTime, 128.0f);
}

TEST(CreatureButterfly, HeroWithin512WakesARestingOne)
{
    struct Case {
        float distance;
        const char* after;
    } cases[] = {{400.0f, "taking off"}, {511.0f, "taking off"}, {600.0f, "resting"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        Meadow b;
        b.fly->setRate(1.0f, 0.0f);
        b.gadget->flying = false;
        b.gadget->resting = true;
        b.gadget->restTime = 10000.0f;
        b.gadget->targetHeight = b.at().z + 100.0f;
        b.hero(b.at() + ePoint3(c.distance, 0, 0));
        b.step();
        EXPECT_STREQ(b.phase(), c.after);
    }
}

TEST(CreatureButterfly, NoHeroOrOffTheMapChangesNothing)
{
    Meadow b(1234, false);
    const ePoint3 p = b.at();
    b.step();
    EXPECT_EQ(b.at().x, p.x);
    EXPECT_EQ(b.at().z, p.z);
    Meadow off;
    place(off.fly, ePoint3(-500, 100, 0));
    const float speed = off.gadget->speedFactor;
    off.hero(ePoint3(-500, 200, 0));
    off.step();
    EXPECT_EQ(off.at().x, -500.0f);
    EXPECT_EQ(off.gadget->speedFactor, speed);

    // A map discarded before its butterfly leaves it still.
    Meadow orphan;
    orphan.m.map->detachChild(orphan.fly);
    orphan.m.map = nullptr;
    EXPECT_EQ(orphan.gadget->map.get(), nullptr);
    const ePoint3 q = orphan.at();
    orphan.step();
    EXPECT_EQ(orphan.at().y, q.y);
}

TEST(CreatureButterflyDeath, ParentMustBeAWalkMap)
{
    EXPECT_EXIT(
        {
            HeroApp app;
            eRef<eGroup> lawn(new eGroup);
            eRef<Actor> fly(new Actor("stray"));
            lawn->attachChild(fly, -1);
            eRef<eButterfly> b(new eButterfly);
            b->begin(fly, nullptr);
            b->enter(nullptr);
        },
        ExitedWithCode(1), "no npc map uin butterfly !!! \\[stray\\]");
}
