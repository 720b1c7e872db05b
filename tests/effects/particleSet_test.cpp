// The particle set: its record (thinning, fix-ups, controller references,
// the big-pool warning), counting against the effect clock (rate times
// life alive, the one-shot pool, thinning by distance, startEmit), the age
// pass, the per-frame preparation, the random variations and the copy.
#include "effects/particleSet.h"

#include "archiveBytes.h"
#include "core/Cloner.h"
#include "core/random.h"
#include "effects/emiter.h"
#include "render/DrawContext.h"
#include "render/Observer.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// An emitter that places every particle at the origin, moving up, and keeps
// the birth times and blends the set asked for.
class ScriptedEmiter : public eParticleEmiter {
public:
    std::vector<std::pair<float, float>> births;
    // Life, scales and phases are not touched here; the set fills them in itself. The birth time
    // must be stored, because the age pass works out each particle's age from it.
    void createParticle(eParticle& p, float birthTime, float blend) override
    {
        births.push_back({birthTime, blend});
        p.position = ePoint3(0.0f, 0.0f, 0.0f);
        p.birthTime = birthTime;
        p.direction = ePoint3(0.0f, 0.0f, 1.0f);
    }
};

// A set under a scripted emitter, with a pool of max, rate and life, its
// controllers compiled.
struct Rig {
    eRef<ScriptedEmiter> emiter = new ScriptedEmiter;
    eRef<eParticleSet> set = new eParticleSet;
    eGlobalParams params;

    // The set reaches its emitter through its parent, so it is attached before any emission.
    // Compiling comes last because the controllers take the life as their number of samples.
    Rig(int max, float rate, float life, bool continuous)
    {
        emiter->attachChild(set, -1);
        emiter->refreshParticles = true;
        set->rate = rate;
        set->life = life;
        set->continuous = continuous;
        set->maxCount = max;
        set->setTotalCount(max);
        set->compileControllers();
    }
    // One emission update at effect time t after a step dt, the age pass
    // first as the pre-run does.
    void step(float t, float dt = 1.0f)
    {
        params.time = t;
        params.deltaTime = dt;
        // Deaths free slots in the pool, so births due in the same step find room. The other way
        // round, a full pool would stay short by the newly dead until the next step.
        set->liveParticle(params);
        set->addParticles(params);
    }
};

// Gives the exact bit pattern of a float, used to find a field in saved bytes and to compare it
// word for word.
uint32_t bits(float f)
{
    return std::bit_cast<uint32_t>(f);
}

// Loading divides the pool and the rate by the same number, so the effect keeps its timing with
// fewer particles: 200 at rate 2 becomes 50 at 0.5, and 100 becomes 50 at 1. A pool of 8 is left
// alone. Odd sizes round down, 9 to 4 and 129 to 32. The active count is cut just where it exceeds
// the new pool.
TEST(ParticleSetRecord, LoadingThinsBigEffectsForTheConsole)
{
    const struct {
        int max;
        float rate;
        int active;
        int wantMax;
        float wantRate;
        int wantActive;
    } rows[] = {
        {200, 2.0f, 120, 50, 0.5f, 50}, {100, 2.0f, 30, 50, 1.0f, 30}, {8, 2.0f, 8, 8, 2.0f, 8},
        {9, 1.0f, 0, 4, 0.5f, 0},       {129, 4.0f, 0, 32, 1.0f, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.max);
        eRef<eParticleSet> s = new eParticleSet;
        s->maxCount = row.max;
        s->rate = row.rate;
        s->life = 12.0f;
        s->setTotalCount(row.max);
        s->activeCount = row.active;
        eRef<eParticleSet> back = loadAs<eParticleSet>(saveBytes(s));
        EXPECT_EQ(back->maxCount, row.wantMax);
        EXPECT_EQ(back->rate, row.wantRate);
        EXPECT_EQ(back->activeCount, row.wantActive);
        EXPECT_EQ(back->particles.count, row.wantMax);
        EXPECT_EQ(back->getTotalCount(), row.wantMax);
        // The controllers are compiled with the life as their sample count.
        EXPECT_EQ(back->colorCtrl->alphaCurve.getNumCompiledElements(), 12);
        EXPECT_EQ(back->posCtrl->distanceCurve.getNumCompiledElements(), 12);
        // No frame has been prepared yet, so the first draw after loading has to fill the arrays.
        EXPECT_EQ(back->lastFrame, -1);
    }
}

TEST(ParticleSetRecord, RoundTripKeepsTheFieldsInTheirOrder)
{
    eRef<eParticleSet> s = new eParticleSet;
    // A pool of 3 is too small to be thinned on loading, so the counts and the rate can be
    // expected back unchanged.
    s->maxCount = 3;
    s->setTotalCount(3);
    s->activeCount = 2;
    for (int i = 0; i < 3; ++i) {
        eParticle& p = s->particles[i];
        p.birthTime = 1.5f + i;
        p.life = 20.0f + i;
        p.colorPhase = 0.25f;
        p.sizeScale = 1.25f;
        p.speedScale = 0.75f;
        p.rotationScale = 1.125f;
        p.position = ePoint3(1.0f + i, 2.0f, 3.0f);
        p.direction = ePoint3(0.0f, 1.0f, 0.0f);
        p.rotationStart = 1000 + i;
        p.oscillationScaleA = 0.5f;
        p.oscillationScaleB = 1.5f;
    }
    // The values are exact binary fractions, so they can be compared with ==, and the rate's
    // pattern must occur once in the record, because the search below uses it to find the start of
    // the run.
    s->rate = 3.25f;
    s->deadCount = 17;
    s->spawnCount = 19;
    s->life = 22.5f;
    s->lifeVariation = 0.125f;
    s->sizeVariation = 0.375f;
    s->speedVariation = 0.625f;
    s->rotationVariation = 0.875f;
    s->continuous = s->rotate = s->randomPhase = s->oscillate = true;
    s->oscillationVariationA = 0.0625f;
    s->oscillationVariationB = 0.1875f;
    s->spare7 = 77;
    s->keepShare = 0.9f;

    const fixture::Bytes bytes = saveBytes(s);
    // Fields 10 to 19 follow each other word by word.
    const std::vector<size_t> at = wordsAt(bytes, bits(3.25f));
    ASSERT_EQ(at.size(), 1u);
    const uint32_t run[] = {bits(3.25f), 2, 3, 17, 19, bits(22.5f), bits(0.125f), bits(0.375f), bits(0.625f),
                            bits(0.875f)};
    for (size_t k = 0; k < std::size(run); ++k) {
        uint32_t w;
        std::memcpy(&w, bytes.data() + at[0] + 4 * k, 4);
        EXPECT_EQ(w, run[k]) << "word " << k << " after the rate";
    }

    eRef<eParticleSet> back = loadAs<eParticleSet>(bytes);
    EXPECT_EQ(back->activeCount, 2);
    EXPECT_EQ(back->deadCount, 17);
    EXPECT_EQ(back->spawnCount, 19);
    EXPECT_EQ(back->life, 22.5f);
    EXPECT_EQ(back->oscillationVariationA, 0.0625f);
    EXPECT_EQ(back->oscillationVariationB, 0.1875f);
    EXPECT_TRUE(back->continuous && back->rotate && back->randomPhase && back->oscillate);
    EXPECT_EQ(back->spare7, 77);
    // The keep share is not restored by loading: 0.9 was set before saving, and the loaded set has
    // its default of 0.5.
    EXPECT_EQ(back->keepShare, 0.5f);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const eParticle& p = back->particles[i];
        EXPECT_EQ(p.birthTime, 1.5f + i);
        EXPECT_EQ(p.life, 20.0f + i);
        EXPECT_EQ(p.position.x, 1.0f + i);
        EXPECT_EQ(p.direction.y, 1.0f);
        EXPECT_EQ(p.rotationStart, 1000 + i);
        EXPECT_EQ(p.oscillationScaleB, 1.5f);
    }
    // Fix-ups of either direction: the default name, the colour controller's
    // random phase following the set's.
    EXPECT_STREQ(*back->getName(), "Particle Set");
    EXPECT_TRUE(back->colorCtrl->randomPhase);
    EXPECT_TRUE(back->flags & NODE_NO_VFC) << "an empty box is never culled";
}

TEST(ParticleSetRecord, MissingControllersAreBuiltAndSharedOnesStayShared)
{
    // Null controllers are saved as null, and loading builds new ones in their place, so code that
    // runs on a loaded set finds them present.
    eRef<eParticleSet> s = new eParticleSet;
    s->oscCtrl = nullptr;
    s->rotCtrl = nullptr;
    eRef<eParticleSet> back = loadAs<eParticleSet>(saveBytes(s));
    EXPECT_NE(static_cast<eOscilationCtrl*>(back->oscCtrl), nullptr);
    EXPECT_NE(static_cast<eRotCtrl*>(back->rotCtrl), nullptr);

    // Two sets sharing controllers load sharing them.
    eRef<eGroup> group = new eGroup("fx", nullptr);
    eRef<eParticleSet> a = new eParticleSet;
    group->attachChild(a, -1);
    eCloner cloner(eCloner::CopyAll);
    // The copy shares its controllers with the original. Saving both under one group lets the
    // archive refer to one object twice, and the pointer comparison below shows that loading does
    // not split them.
    eRef<eParticleSet> b = static_cast<eParticleSet*>(cloner.cloneObject(a));
    group->attachChild(b, -1);
    eRef<eGroup> loaded = loadAs<eGroup>(saveBytes(group));
    ASSERT_EQ(loaded->children.count, 2);
    auto* la = static_cast<eParticleSet*>(static_cast<eNode*>(loaded->children[0]));
    auto* lb = static_cast<eParticleSet*>(static_cast<eNode*>(loaded->children[1]));
    EXPECT_EQ(static_cast<ePosCtrl*>(la->posCtrl), static_cast<ePosCtrl*>(lb->posCtrl));
}

TEST(ParticleSetRecordDeathTest, ControllerOfAnotherClassIsABadArchive)
{
    // The wobble's reference, written after its two spreads, made to name
    // the set itself (object 0, numbered before its record).
    eRef<eParticleSet> s = new eParticleSet;
    s->oscCtrl = nullptr;
    s->oscillationVariationA = 0.3125f;
    fixture::Bytes bytes = saveBytes(s);
    const std::vector<size_t> at = wordsAt(bytes, bits(0.3125f));
    ASSERT_EQ(at.size(), 1u);
    // In the record 1 stands for a null reference and 2 for object 0. The comparison makes sure
    // the word really is the null reference before it is overwritten, so a changed layout fails
    // here and not in a confusing way later.
    const uint32_t none = 1, first = 2;
    ASSERT_EQ(std::memcmp(bytes.data() + at[0] + 4, &none, 4), 0);
    std::memcpy(bytes.data() + at[0] + 4, &first, 4);
    EXPECT_EXIT(loadBytes(bytes), ::testing::ExitedWithCode(1),
                "bad archive: eOscilationCtrl expected");

    // A pool no effect could fill is refused before anything is sized.
    eRef<eParticleSet> huge = new eParticleSet;
    // Thinning keeps a quarter, so 400000 turns into the 100000 named in the message. The set's
    // own arrays are never sized here; just the number is saved.
    huge->maxCount = 400000;
    EXPECT_EXIT(loadBytes(saveBytes(huge)), ::testing::ExitedWithCode(1), "bad archive: a particle set of 100000");
}

TEST(ParticleSetRecord, PoolsPastTheConsolesWarnAndKeepTheirAgesInBounds)
{
    // Thinning also cuts the rate to 1000. At time 10 that makes 10000 births due, far more than
    // the pool of 3000, so one update fills it.
    eRef<eParticleSet> s = new eParticleSet;
    s->maxCount = 12000; // a quarter is kept
    s->rate = 4000.0f;
    s->life = 100.0f;
    s->continuous = true;
    const fixture::Bytes bytes = saveBytes(s);
    testing::internal::CaptureStdout();
    eRef<eParticleSet> back = loadAs<eParticleSet>(bytes);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "WARNING: particle set Particle Set keeps 3000 particles, more than the 2048 the console's "
                   "effects held.\n");
    EXPECT_EQ(back->maxCount, 3000);
    // The table of ages is shared and indexed by particle slot, so it has to grow to the largest
    // pool loaded. Otherwise the age pass would write past its end.
    EXPECT_GE(normTimeTable.size(), 3000);

    eRef<ScriptedEmiter> emiter = new ScriptedEmiter;
    emiter->attachChild(back, -1);
    eGlobalParams params;
    params.time = 10.0f;
    params.deltaTime = 1.0f;
    back->addParticles(params);
    EXPECT_EQ(back->activeCount, 3000);
    params.time = 11.0f;
    back->liveParticle(params);
    // The births lie between times 9 and 10, so at 11 the ages are at most 2 out of a life of 100
    // and nothing dies. The last slot can then be checked.
    EXPECT_EQ(back->activeCount, 3000);
    EXPECT_EQ(normTimeTable[2999], int(65535.0f * back->particles[2999].age / back->particles[2999].life));
}

// Rate 1 times life 30 keeps about 30 alive, give or take one at the step edges. Rate 10 would
// need 300 and is held at the pool's 60. Checks of the lower bound wait until time 60, two
// lifetimes in, when births and deaths balance.
TEST(ParticleSetEmission, RateTimesLifeStayAliveNeverMoreThanThePool)
{
    const struct {
        float rate;
        int max, low, high;
    } rows[] = {{1.0f, 60, 29, 31}, {10.0f, 60, 60, 60}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.rate);
        Rig rig(row.max, row.rate, 30.0f, true);
        for (int t = 1; t <= 150; ++t) {
            rig.step(float(t));
            EXPECT_LE(rig.set->activeCount, row.max);
            if (t >= 60) {
                EXPECT_GE(rig.set->activeCount, row.low) << t;
                EXPECT_LE(rig.set->activeCount, row.high) << t;
            }
        }
    }
}

// At rate 7 the count goes 7, 14 and then 20, where the 21 due meet the pool size. Dead particles
// are not replaced in a one-shot set, so with life 5 it is empty well before step 40.
TEST(ParticleSetEmission, OneShotSetEmitsItsPoolOnceUntilRestarted)
{
    Rig rig(20, 7.0f, 5.0f, false);
    for (int t = 1; t <= 40; ++t)
        rig.step(float(t));
    EXPECT_EQ(rig.set->spawnCount, 20);
    EXPECT_EQ(rig.emiter->births.size(), 20u);
    EXPECT_EQ(rig.set->activeCount, 0) << "the burst has run out";

    rig.set->restart(nullptr);
    EXPECT_EQ(rig.set->spawnCount, 0);
    EXPECT_EQ(rig.set->deadCount, 0);
    rig.emiter->globalCtrl.restart();
    // Births are counted from effect time, so the second run starts again at 1 together with the
    // cleared counters.
    for (int t = 1; t <= 10; ++t)
        rig.step(float(t));
    EXPECT_EQ(rig.set->spawnCount, 20);
}

// Rate 20 at time 1 makes 20 due, and the default share of 0.5 leaves 10. The life of 100 keeps
// deaths out of the counts.
TEST(ParticleSetEmission, FullDistanceThinningKeepsTheShareAndRemovesNothing)
{
    Rig rig(40, 20.0f, 100.0f, true);
    rig.emiter->degradationFactor = 1.0f;
    rig.step(1.0f);
    EXPECT_EQ(rig.set->activeCount, 10) << "half of the 20 due";

    // Near again: all 20 due; then far: none removed, none added.
    Rig near(40, 20.0f, 100.0f, true);
    near.step(1.0f);
    EXPECT_EQ(near.set->activeCount, 20);
    near.emiter->degradationFactor = 1.0f;
    // At 1.5 there are 30 due, and half of that is 15, fewer than the 20 alive. The shortfall must
    // not turn into a negative number of births or into removals.
    near.step(1.5f);
    EXPECT_EQ(near.set->activeCount, 20);

    // A factor that is not a number counts as near; a keep share outside
    // 0..1 keeps everything.
    Rig odd(40, 20.0f, 100.0f, true);
    odd.emiter->degradationFactor = std::nanf("");
    odd.step(1.0f);
    EXPECT_EQ(odd.set->activeCount, 20);
    Rig wide(40, 20.0f, 100.0f, true);
    wide.emiter->degradationFactor = 1.0f;
    wide.set->keepShare = 3.0f;
    wide.step(1.0f);
    EXPECT_EQ(wide.set->activeCount, 20);
    // The share is corrected in the set itself, not just in the calculation.
    EXPECT_EQ(wide.set->keepShare, 1.0f);
}

TEST(ParticleSetEmission, StartEmitCountsFromThePresentTime)
{
    Rig rig(50, 2.0f, 100.0f, true);
    rig.params.time = 100.0f;
    rig.set->finishEmit();
    rig.step(100.0f);
    EXPECT_EQ(rig.set->activeCount, 0) << "finished";
    // By time 100 a rate of 2 has 200 births due. Booking them as dead cancels that backlog;
    // without it the next update would fill the pool of 50 at once. At 101 there are 202 due, less
    // 200, so 2 are born.
    rig.set->startEmit(rig.params);
    EXPECT_EQ(rig.set->deadCount, 200);
    EXPECT_FALSE(rig.set->finished);
    rig.step(100.0f);
    EXPECT_EQ(rig.set->activeCount, 0);
    rig.step(101.0f);
    EXPECT_EQ(rig.set->activeCount, 2);
}

TEST(ParticleSetEmission, BirthsSpreadEvenlyOverTheStep)
{
    Rig rig(50, 4.0f, 100.0f, true);
    rig.step(2.0f, 0.5f); // 8 due
    ASSERT_EQ(rig.emiter->births.size(), 8u);
    for (int k = 0; k < 8; ++k) {
        EXPECT_FLOAT_EQ(rig.emiter->births[k].first, 1.5f + 0.5f * k / 8.0f) << k;
        EXPECT_FLOAT_EQ(rig.emiter->births[k].second, 1.0f - (k + 1) / 8.0f) << k;
    }
}

// A dead particle is replaced by the last active one, and the same slot is then tested again. Slot
// 0 takes the particle born at 7, slot 1 the one born at 2, and slot 2 is simply dropped. Moving
// on without the second test would leave the moved particle's age out of the table.
TEST(ParticleSetAge, DeadParticlesAreSwappedOutAndTheAgesStayAligned)
{
    Rig rig(8, 0.0f, 10.0f, true);
    const float births[] = {0.0f, 5.0f, 9.0f, 2.0f, 7.0f};
    const float lives[] = {10.0f, 5.0f, 0.0f, 10.0f, 20.0f};
    for (int i = 0; i < 5; ++i) {
        rig.set->particles[i] = eParticle{};
        rig.set->particles[i].birthTime = births[i];
        rig.set->particles[i].life = lives[i];
    }
    rig.set->activeCount = 5;
    rig.params.time = 10.0f;
    rig.set->liveParticle(rig.params);
    // 0 (age 10 of 10), 1 (5 of 5) and 2 (life 0) are over; 4 and 3 move in.
    ASSERT_EQ(rig.set->activeCount, 2);
    EXPECT_EQ(rig.set->deadCount, 3);
    EXPECT_EQ(rig.set->particles[0].birthTime, 7.0f);
    EXPECT_EQ(rig.set->particles[1].birthTime, 2.0f);
    // The table holds age over life on a scale of 0 to 65535: 3 of 20 gives 9830 and 8 of 10 gives
    // 52428.
    EXPECT_EQ(normTimeTable[0], int(65535.0f * 3.0f / 20.0f));
    EXPECT_EQ(normTimeTable[1], int(65535.0f * 8.0f / 10.0f));
}

TEST(ParticleSetVariation, DrawsFromTheSharedSeedInTheirOrder)
{
    Rig rig(8, 1.0f, 40.0f, true);
    eParticleSet& s = *rig.set;
    s.lifeVariation = 0.5f;
    s.sizeVariation = 0.25f;
    s.speedVariation = 0.125f;
    s.rotationVariation = 0.75f;
    s.oscillationVariationA = 0.5f;
    s.oscillationVariationB = 1.0f;

    // Every flag on: eight draws a particle; all off: three.
    const struct {
        bool on;
        uint32_t drawsPerParticle;
    } rows[] = {{true, 8}, {false, 3}};
    for (const auto& row : rows) {
        s.randomPhase = s.rotate = s.oscillate = row.on;
        s.restart(nullptr);
        // Restarting empties the pool, and the fixed seed makes the draws repeatable. Rate 1 at
        // time 2 gives two particles, so 16 draws with the flags on and 6 with them off.
        eRnd::randomSeed = 18;
        rig.step(2.0f);
        ASSERT_EQ(s.activeCount, 2);
        uint32_t seed = 18;
        // Steps the generator by hand; the unsigned arithmetic wraps at 32 bits. Comparing the
        // final seed catches an extra or missing draw even where no value shows it.
        for (uint32_t k = 0; k < 2 * row.drawsPerParticle; ++k)
            seed = seed * 214013u + 2531011u;
        EXPECT_EQ(eRnd::randomSeed, seed) << row.on;
    }

    // The golden values of the first particle from seed 18, all flags on.
    s.randomPhase = s.rotate = s.oscillate = true;
    s.restart(nullptr);
    eRnd::randomSeed = 18;
    rig.step(1.0f);
    const eParticle& p = s.particles[0];
    // Draws 0.0014862, 0.0699291, 0.7306128, 0.6463741, 0.4681036,
    // 0.2585216, 0.9825090, 0.6886413.
    EXPECT_FLOAT_EQ(p.colorPhase, 0.0114713525f);
    // The variation can only shorten a life: 40 * (1 - 0.5 * 0.0699291) = 38.6014.
    EXPECT_FLOAT_EQ(p.life, 38.6014175f);
    // The scales spread to both sides of 1, with the draw mapped to -1..1: 1 - 0.25 * (2 *
    // 0.7306128 - 1) = 0.88469. Speed, rotation and both oscillation scales follow the same form.
    EXPECT_FLOAT_EQ(p.sizeScale, 0.884693623f);
    EXPECT_FLOAT_EQ(p.speedScale, 0.963406444f);
    EXPECT_FLOAT_EQ(p.rotationScale, 1.04784453f);
    EXPECT_EQ(p.rotationStart, 271079);
    EXPECT_FLOAT_EQ(p.oscillationScaleA, 0.517491043f);
    EXPECT_FLOAT_EQ(p.oscillationScaleB, 0.622717381f);

    // Off: no phase, no spin.
    s.randomPhase = s.rotate = false;
    // The seed is not reset, because the three values checked here do not depend on a draw.
    s.restart(nullptr);
    rig.step(1.0f);
    EXPECT_EQ(s.particles[0].colorPhase, 0.0f);
    EXPECT_EQ(s.particles[0].rotationScale, 0.0f);
    EXPECT_EQ(s.particles[0].rotationStart, 0);
}

// Drawing: a frame's preparation runs once however often the set is drawn.
class ParticleSetDraw : public ::testing::Test {
protected:
    Rig rig{4, 1.0f, 100.0f, true};
    eDrawContext dc;
    eRef<eObserver> observer = new eObserver;

    void SetUp() override
    {
        dc.observer = observer;
        dc.frameCounter = 1;
        // innerDraw takes no parameters for the effect, so these tests run the emitter's own clock
        // and not rig.params. Rate 1 at time 3 gives the 3 active particles, leaving slot 3 of the
        // pool unused.
        rig.emiter->globalCtrl.eval(3.0f);
        eGlobalParams& params = *rig.emiter->globalCtrl.getGlobalParams();
        rig.set->addParticles(params);
        ASSERT_EQ(rig.set->activeCount, 3);
    }
};

TEST_F(ParticleSetDraw, PreparedOncePerFrameEvenWhenDrawnTwice)
{
    rig.set->innerDraw(&dc);
    EXPECT_EQ(dc.frameStats[STAT_PARTICLE_SYSTEMS], 1);
    EXPECT_EQ(rig.set->lastFrame, 1);
    const float x = rig.set->positions[0].x;
    // Moving the particle behind the set's back shows whether the draw arrays are filled again:
    // positions is derived from particles and changes just when a frame is prepared.
    rig.set->particles[0].position.x += 100.0f;
    rig.set->innerDraw(&dc); // a second instance in the same frame
    EXPECT_EQ(dc.frameStats[STAT_PARTICLE_SYSTEMS], 1);
    EXPECT_EQ(rig.set->positions[0].x, x);

    dc.frameCounter = 2;
    rig.set->innerDraw(&dc);
    EXPECT_EQ(dc.frameStats[STAT_PARTICLE_SYSTEMS], 2);
    EXPECT_EQ(rig.set->positions[0].x, x + 100.0f);

    // An emitter that did not update this frame leaves the arrays as they are.
    rig.emiter->refreshParticles = false;
    rig.set->particles[0].position.x += 100.0f;
    dc.frameCounter = 3;
    rig.set->innerDraw(&dc);
    EXPECT_EQ(rig.set->positions[0].x, x + 100.0f);
}

// The fives make the reset visible. It covers the whole pool, including slot 3 beyond the active
// particles, because the flag marks it as done and a particle born there later must find sine 0
// and cosine 1.
TEST_F(ParticleSetDraw, WithoutSpinEveryQuadIsUnturned)
{
    for (int i = 0; i < 4; ++i)
        rig.set->rotations[i] = ePoint4(5, 5, 5, 5);
    rig.set->innerDraw(&dc);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(rig.set->rotations[i].z, 0.0f) << i;
        EXPECT_EQ(rig.set->rotations[i].w, 1.0f) << i;
    }
    EXPECT_TRUE(rig.set->rotationResetDone);
}

// The copy gets a full-sized but empty pool and counters at 0, so it emits from its own start.
// Settings such as the keep share are carried over, unlike in a saved record.
TEST(ParticleSetCopy, SharesTheControllersWithAnEmptyPool)
{
    Rig rig(6, 2.0f, 30.0f, true);
    rig.set->keepShare = 0.25f;
    rig.step(2.0f);
    ASSERT_GT(rig.set->activeCount, 0);
    eCloner cloner(eCloner::CopyAll);
    eRef<eParticleSet> copy = static_cast<eParticleSet*>(cloner.cloneObject(rig.set));
    EXPECT_EQ(static_cast<ePosCtrl*>(copy->posCtrl), static_cast<ePosCtrl*>(rig.set->posCtrl));
    EXPECT_EQ(static_cast<eColorCtrl*>(copy->colorCtrl), static_cast<eColorCtrl*>(rig.set->colorCtrl));
    EXPECT_EQ(copy->activeCount, 0);
    EXPECT_EQ(copy->deadCount, 0);
    EXPECT_EQ(copy->spawnCount, 0);
    EXPECT_EQ(copy->particles.count, 6);
    EXPECT_EQ(copy->getTotalCount(), 6);
    EXPECT_EQ(copy->rate, 2.0f);
    EXPECT_EQ(copy->keepShare, 0.25f);
    EXPECT_EQ(copy->lastFrame, -1);
}

TEST(ParticleSetMaterial, AdditiveMaterialTellsTheColourController)
{
    eRef<eParticleSet> s = new eParticleSet;
    eRef<eMaterial> m = new eMaterial;
    // The flags must be in place before setMaterial, which reads the blend mode from them and
    // passes it on. Taking the material away has to undo this.
    m->flags = 2 * eMaterial::TM_ADDITIVE;
    s->setMaterial(m);
    EXPECT_TRUE(s->colorCtrl->additive);
    EXPECT_TRUE(s->flags & NODE_PASS2);
    s->setMaterial(nullptr);
    EXPECT_FALSE(s->colorCtrl->additive);
}

} // namespace
