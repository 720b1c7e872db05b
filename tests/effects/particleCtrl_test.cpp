// The particle controllers: the global clock and its curves, records with
// their fix-ups and older layouts, the fixed-point table lookups of the
// per-particle controllers, and the particle sine table.
#include "effects/particle_pkg.h"
#include "effects/prtctrl.h"

#include "classRecord.h"
#include "inlineRecord.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cstdlib>

namespace {

// Replaces the keys instead of adding to them, so a curve can be set again in the same test.
void setKeys(eLinearCtrl& c, std::initializer_list<eLinearKey> keys)
{
    c.removeAllKeys();
    for (const eLinearKey& k : keys)
        c.addKey(k);
}

eParticle particleAt(ePoint3 position, ePoint3 direction, float life)
{
    // Everything not set here is zero, age and start rotation included, and the two scales of 1
    // leave sizes and speeds as the curves give them.
    eParticle p{};
    p.position = position;
    p.direction = direction;
    p.life = life;
    p.sizeScale = 1.0f;
    p.speedScale = 1.0f;
    return p;
}

TEST(ParticleCtrlRecord, ClassesAreRegisteredAndMadeByTheirFactories)
{
    for (const ClassRecord& c : {ClassRecord{"eLinearCtrl", 0xffeaaa01, "eObject"},
                                 ClassRecord{"e3fCtrl", 0xffeaaa02, "eObject"},
                                 ClassRecord{"eGlobalCtrl", 0x0f0f120a, "eRefCounter"},
                                 ClassRecord{"ePosCtrl", 0x0f0f122d, "eRefCounter"},
                                 ClassRecord{"eRotCtrl", 0x0f0f125b, "eRefCounter"},
                                 ClassRecord{"eColorCtrl", 0x0f0f123c, "eRefCounter"},
                                 ClassRecord{"eOscilationCtrl", 0x0f0f12ed, "eRefCounter"}}) {
        expectClassRecord(c);
        eObject* made = eTypeInfo::getTypeInfoByName(c.name)->newObject();
        ASSERT_NE(made, nullptr);
        // The made object reports its own class, so a factory registered under the wrong name
        // would be caught.
        EXPECT_STREQ(made->getType()->name, c.name);
        // No eRef ever held the object, so it is deleted directly.
        delete made;
    }
}

TEST(ParticleCtrlGlobal, OneShotTimelineFinishesAfterItsDurationAndKeepsCycling)
{
    eGlobalCtrl g;
    g.loop = false;
    g.duration = 100.0f;
    // The size curve equals the time and the blend curve falls from 1 to 0, so each result shows
    // at which time it was evaluated; the speed stays 2.
    setKeys(g.sizeCurve, {{0.0f, 0.0f}, {100.0f, 100.0f}});
    setKeys(g.speedCurve, {{0.0f, 2.0f}, {100.0f, 2.0f}});
    setKeys(g.blendCurve, {{0.0f, 1.0f}, {100.0f, 0.0f}});
    g.setMasterSize(0.5f);
    g.setParentScale(2.0f);
    g.setMasterBlend(0.5f);
    // Three steps of 30 reach 30, 60 and 90, all short of the duration; the fourth makes 120 and
    // finishes the timeline.
    for (float t : {30.0f, 60.0f, 90.0f}) {
        g.eval(30.0f);
        EXPECT_FALSE(g.isEmited()) << t;
        EXPECT_EQ(g.getGlobalParams()->time, t);
    }
    g.eval(30.0f);
    EXPECT_TRUE(g.isEmited());
    const eGlobalParams& p = *g.getGlobalParams();
    // The reported time is not wrapped; only the curves are read at 120 - 100 = 20.
    EXPECT_EQ(p.time, 120.0f);
    EXPECT_EQ(p.deltaTime, 30.0f);
    EXPECT_EQ(p.duration, 100.0f);
    EXPECT_FALSE(p.loop);
    // Evaluated at 20: size 2 x (0.5 x 20), the speed scaled by the size.
    EXPECT_FLOAT_EQ(p.size, 20.0f);
    // Speed 2 times the finished size of 20.
    EXPECT_FLOAT_EQ(p.speed, 40.0f);
    // The curve gives 0.8 at 20, and the master blend halves it.
    EXPECT_FLOAT_EQ(p.blend, 0.4f);

    // A copy has its own curves; a restart opens the clock again.
    eGlobalCtrl copy(g);
    // The original changes after the copy was made; shared keys would make the copy read 1 at 20
    // instead of 20.
    setKeys(g.sizeCurve, {{0.0f, 1.0f}, {100.0f, 1.0f}});
    EXPECT_FLOAT_EQ(copy.sizeCurve.getValue(20.0f), 20.0f);
    // The copy takes over the finished state too, until restart clears it and sets the time to 0.
    EXPECT_TRUE(copy.isEmited());
    copy.restart();
    EXPECT_FALSE(copy.isEmited());
    EXPECT_EQ(copy.time, 0.0f);

    eGlobalCtrl looping;
    looping.duration = 100.0f;
    // 250 passes the end of the timeline twice, yet a looping controller never counts as finished.
    looping.eval(250.0f);
    EXPECT_FALSE(looping.isEmited());
}

TEST(ParticleCtrlGlobal, RecordMovesTheLastKeysToTheDurationWithoutNewLines)
{
    eGlobalCtrl g;
    g.duration = 250.0f;
    g.time = 7.0f;
    setKeys(g.sizeCurve, {{0.0f, 0.0f}, {100.0f, 1.0f}});
    g.factorA = 3.0f;
    g.masterBlend = 0.25f;
    g.masterSize = 0.75f;
    // Moves the clock from 7 to 12 and puts a step of 5 into the parameters, so the record has
    // both to carry.
    g.eval(5.0f);
    const fixture::Bytes bytes = recordBytes(g);

    eGlobalCtrl back;
    loadRecord(back, bytes);
    EXPECT_EQ(back.time, 12.0f);
    // Of the parameters the step survives the load, but the time starts again at 0, unlike the
    // controller's own clock.
    EXPECT_EQ(back.params.time, 0.0f);
    EXPECT_EQ(back.params.deltaTime, 5.0f);
    EXPECT_EQ(back.duration, 250.0f);
    EXPECT_EQ(back.factorA, 3.0f);
    EXPECT_EQ(back.masterSize, 0.75f);
    // The master blend of 0.25 does not come back: it loads as 1, while the master size keeps its
    // stored 0.75.
    EXPECT_EQ(back.masterBlend, 1.0f);
    EXPECT_EQ(back.parentScale, 1.0f);
    ASSERT_EQ(back.sizeCurve.getNumKeys(), 2);
    // The last key has moved from 100 to the duration, but the slope is still 1 / 100, so 200 x
    // 0.01 gives 2.0, above the key's value of 1.
    EXPECT_EQ(back.sizeCurve.getKey(1)->x, 250.0f);
    // The stored line from 0 to 100 still rules: 2.0 at 200.
    EXPECT_FLOAT_EQ(back.sizeCurve.segments[0].slope, 0.01f);
    EXPECT_FLOAT_EQ(back.sizeCurve.getValue(200.0f), 2.0f);
    // Curves saved without keys load as the constant 1 up to the duration.
    EXPECT_EQ(back.curveA.getKey(1)->x, 250.0f);
    EXPECT_EQ(back.curveA.getValue(100.0f), 1.0f);
    for (eLinearCtrl* c : {&back.curveA, &back.blendCurve, &back.sizeCurve, &back.speedCurve}) {
        // All four curves get the duration as their upper x limit, whether or not they were saved
        // with keys.
        EXPECT_EQ(c->xMax, 250.0f);
        EXPECT_EQ(c->xAux, 100.0f);
    }
}

TEST(ParticleCtrlGlobal, NoDurationLoadsAsOneWithAWarning)
{
    // NaN is a case of its own, because every ordered comparison with it is false and a plain test
    // for zero or less would let it through.
    for (float duration : {0.0f, -5.0f, std::nanf("")}) {
        SCOPED_TRACE(duration);
        eGlobalCtrl g;
        g.duration = duration;
        const fixture::Bytes bytes = recordBytes(g);
        eGlobalCtrl back;
        // Output is captured around the load alone, so the warning found must come from it.
        testing::internal::CaptureStdout();
        loadRecord(back, bytes);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("WARNING: "), std::string::npos) << out;
        EXPECT_EQ(back.duration, 1.0f);
        // With a duration of 1, a time of 2.5 wraps to 0.5. Wrapping by the stored 0 or NaN would
        // give no number at all.
        back.eval(2.5f);
        EXPECT_EQ(back.getGlobalParams()->size, 1.0f); // the constant 1 at 0.5, a number
    }
}

TEST(ParticleCtrlRecord, PositionRecordsOfVersion58HoldAFourthCurve)
{
    ePosCtrl pos;
    setKeys(pos.distanceCurve, {{0.0f, 1.0f}, {1.0f, 2.0f}});
    setKeys(pos.heightCurve, {{0.0f, 3.0f}, {1.0f, 4.0f}});
    setKeys(pos.sizeCurve, {{0.0f, 5.0f}, {1.0f, 6.0f}});
    pos.sizeCurve.setRangeY(1.0f, 2.0f, 3.0f);
    // The 9s mark the extra curve: a reader that took it for the size would return 9 instead of
    // 5.5.
    eLinearCtrl dropped;
    setKeys(dropped, {{0.0f, 9.0f}, {1.0f, 9.0f}});

    const fixture::Bytes now = recordBytes(pos);
    // The old layout is put together from single curves, because the class itself now writes
    // three. The order is distance, height, the dropped curve, size.
    fixture::Bytes old = recordBytes(pos.distanceCurve, 58);
    for (eLinearCtrl* c : {&pos.heightCurve, &dropped, &pos.sizeCurve}) {
        const fixture::Bytes part = recordBytes(*c, 58);
        old.insert(old.end(), part.begin(), part.end());
    }
    // 58 is the last version with four curves and 59 the first with three, so the switch is tested
    // on both sides.
    for (int version : {58, 59, 137}) {
        SCOPED_TRACE(version);
        ePosCtrl back;
        loadRecord(back, version < 59 ? old : now, version);
        EXPECT_EQ(back.distanceCurve.getValue(0.5f), 1.5f);
        EXPECT_EQ(back.heightCurve.getValue(0.5f), 3.5f);
        EXPECT_EQ(back.sizeCurve.getValue(0.5f), 5.5f);
        EXPECT_EQ(back.sizeCurve.yAux, 3.0f); // read ranges are kept
    }
}

TEST(ParticleCtrlRecord, ControllersRoundTripAndSpinAndWobbleTakeTheirRangesBack)
{
    eColorCtrl color;
    setKeys(color.alphaCurve, {{0.0f, 1.0f}, {1.0f, 0.0f}});
    color.colorCurve.addKey({0.0f, ePoint3(1, 0.5f, 0)});
    color.colorCurve.addKey({1.0f, ePoint3(0, 0.5f, 1)});
    color.repeat = 3;
    color.extra[2] = 7.0f;
    color.additive = true;
    color.alphaCurve.setRangeY(0.0f, 1.0f, 2.0f);
    eColorCtrl colorBack;
    loadRecord(colorBack, recordBytes(color));
    EXPECT_EQ(colorBack.repeat, 3);
    EXPECT_EQ(colorBack.extra[2], 7.0f);
    EXPECT_TRUE(colorBack.additive);
    EXPECT_EQ(colorBack.alphaCurve.yAux, 2.0f);
    EXPECT_EQ(colorBack.alphaCurve.getValue(0.25f), 0.75f);
    EXPECT_EQ(colorBack.colorCurve.getValue(0.5f).z, 0.5f);

    eRotCtrl rot;
    setKeys(rot.spinCurve, {{0.0f, 10.0f}, {1.0f, 20.0f}});
    // Stored on purpose with a range unlike the class's own: the load must bring back -1024 and 64
    // while the keys survive, giving (10 + 20) / 2 = 15.
    rot.spinCurve.setRangeY(0.0f, 1.0f, 1.0f);
    eRotCtrl rotBack;
    loadRecord(rotBack, recordBytes(rot));
    EXPECT_EQ(rotBack.spinCurve.getValue(0.5f), 15.0f);
    EXPECT_EQ(rotBack.spinCurve.yMin, -1024.0f);
    EXPECT_EQ(rotBack.spinCurve.yAux, 64.0f);

    eOscilationCtrl osc;
    setKeys(osc.frequencyY, {{0.0f, 4.0f}, {1.0f, 8.0f}});
    // All four ranges are zeroed before saving, so the limits found after the load can only have
    // been set by it.
    for (eLinearCtrl* c : {&osc.amplitudeX, &osc.amplitudeY, &osc.frequencyX, &osc.frequencyY})
        c->setRangeY(0.0f, 0.0f, 0.0f);
    eOscilationCtrl oscBack;
    loadRecord(oscBack, recordBytes(osc));
    EXPECT_EQ(oscBack.frequencyY.getValue(0.5f), 6.0f);
    for (eLinearCtrl* c : {&oscBack.amplitudeX, &oscBack.amplitudeY, &oscBack.frequencyX, &oscBack.frequencyY}) {
        EXPECT_EQ(c->yMax, 1024.0f);
        EXPECT_EQ(c->yAux, 128.0f);
    }
}

TEST(ParticleCtrlRecord, ControllerReferencesAreCheckedByClassAndNeverLeftEmpty)
{
    eRotCtrl rot;
    const fixture::Bytes rotRecord = recordBytes(rot);

    fixture::ArchiveWriter none;
    none.null();
    const fixture::Bytes noneBytes = none.bytes(); // the load reads it in place
    MemoryLoad load(noneBytes, false);
    // The reference starts with a controller that has keys, so finding none afterwards proves that
    // it was replaced and not just left alone.
    eRef<ePosCtrl> pos = new ePosCtrl;
    setKeys(pos->distanceCurve, {{0.0f, 1.0f}, {1.0f, 1.0f}});
    serializeCtrl(load.ar, pos);
    ASSERT_NE(pos, nullptr);
    EXPECT_EQ(pos->distanceCurve.getNumKeys(), 0); // a new default one
    // A count of 1 means pos is the only owner of the new controller.
    EXPECT_EQ(pos->getRefCount(), 1);
    load.ar.loadClose();

    // A spin controller's record in object form.
    const fixture::Bytes spin = [&] {
        fixture::ArchiveWriter w;
        // The class id comes before the record's body; it decides what is created and is checked
        // against the class of the reference.
        w.newObject(0x0f0f125b);
        w.raw(rotRecord.data(), rotRecord.size());
        return w.bytes();
    }();
    MemoryLoad sameLoad(spin, false);
    // Starts empty, so the controller has to be created by the load.
    eRef<eRotCtrl> rotBack;
    serializeCtrl(sameLoad.ar, rotBack);
    ASSERT_NE(rotBack, nullptr);
    // No key was set on rot; a curve saved without keys loads with the two ends of its constant
    // line.
    EXPECT_EQ(rotBack->spinCurve.getNumKeys(), 2);
    sameLoad.ar.loadClose();

    // Feeding the spin record to a position reference ends the process, so it runs in a child and
    // the text must name the expected class.
    EXPECT_EXIT(
        {
            MemoryLoad wrongLoad(spin, false);
            eRef<ePosCtrl> p;
            serializeCtrl(wrongLoad.ar, p);
        },
        testing::ExitedWithCode(1), "bad archive: ePosCtrl expected");
}

TEST(ParticleCtrlLookup, AgeWordsReadTheTablesAtTheirEndsAndPastLongLives)
{
    // The size table holds i / N: the half-width shows what was sampled.
    const struct {
        int n;
        int age;
        float want;
    } rows[] = {
        {100, 0, 0.0f},         // entry 0 exactly
        {100, 65534, 0.99f},    // between 99 and its guard copy
        {100, 32768, 0.5f},     // q = 50 << 16: entry 50 exactly
        {40000, 65534, 0.9999695f}, // a life past 32,768: entries 39998 and 39999, no 32-bit overflow
        {100, -7, 0.0f},        // out-of-range words are held to the table
        {100, 1 << 20, 0.99f},
    };
    eParticle particles[6];
    for (int k = 0; k < 6; ++k) {
        particles[k] = particleAt(ePoint3(0, 0, 0), ePoint3(0, 0, 1), 100.0f);
        // The table is global and calculatePos reads word k for particle k, so each particle gets
        // its row's age here before the lookups.
        normTimeTable[k] = rows[k].age;
    }
    ePosCtrl pos;
    // Distance and height stay 0, so only the size curve, a straight line from 0 to 1, matters.
    setKeys(pos.distanceCurve, {{0.0f, 0.0f}, {1.0f, 0.0f}});
    setKeys(pos.heightCurve, {{0.0f, 0.0f}, {1.0f, 0.0f}});
    setKeys(pos.sizeCurve, {{0.0f, 0.0f}, {1.0f, 1.0f}});
    eGlobalParams params;
    params.size = 1.0f;
    params.speed = 1.0f;
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        // Compiled again for each row, since the life sets the number of entries. For 40000
        // entries the product 40000 x 65534 is 2,621,360,000, above the largest signed 32-bit
        // value.
        pos.compile(float(rows[k].n));
        ePoint4 out[6];
        pos.calculatePos(out, particles, params, 6);
        // All six particles are computed each time, but only particle k has the age that belongs
        // to this table length.
        EXPECT_NEAR(out[k].w, rows[k].want, 1e-6f);
    }
}

TEST(ParticleCtrlLookup, PositionTravelsTheIntegralOfItsSpeedTimesTheLife)
{
    // Speed 2 over the life along +x, rising at 1: at half a life of 60 the
    // particle has gone 2 x 0.5 x 60 x speed 1.5, and 0.5 x 60 x size 3 up.
    ePosCtrl pos;
    setKeys(pos.distanceCurve, {{0.0f, 2.0f}, {1.0f, 2.0f}});
    setKeys(pos.heightCurve, {{0.0f, 1.0f}, {1.0f, 1.0f}});
    setKeys(pos.sizeCurve, {{0.0f, 4.0f}, {1.0f, 4.0f}});
    pos.compile(60.0f);
    eParticle p = particleAt(ePoint3(10, 20, 30), ePoint3(1, 0, 0), 60.0f);
    // Affects the half-width only: 4 x 0.5 x size 3 = 6.
    p.sizeScale = 0.5f;
    // 32768 of 65536 is exactly half the life.
    normTimeTable[0] = 32768;
    eGlobalParams params;
    params.size = 3.0f;
    params.speed = 1.5f;
    ePoint4 out[1];
    pos.calculatePos(out, &p, params, 1);
    EXPECT_FLOAT_EQ(out[0].x, 10.0f + 90.0f);
    // The direction has no y part and the rise goes into z, so y keeps its start value.
    EXPECT_FLOAT_EQ(out[0].y, 20.0f);
    EXPECT_FLOAT_EQ(out[0].z, 30.0f + 90.0f);
    EXPECT_FLOAT_EQ(out[0].w, 6.0f);

    // Not compiled yet: nothing is written.
    ePosCtrl fresh;
    ePoint4 untouched[1] = {ePoint4(1, 2, 3, 4)};
    fresh.calculatePos(untouched, &p, params, 1);
    // The 4 put in beforehand is still there, which shows the early return.
    EXPECT_EQ(untouched[0].w, 4.0f);
}

TEST(ParticleCtrlLookup, ColourRepeatsItsCurvesOverOneLife)
{
    eColorCtrl color;
    setKeys(color.alphaCurve, {{0.0f, 1.0f}, {1.0f, 0.0f}});
    color.colorCurve.addKey({0.0f, ePoint3(1, 0, 0)});
    color.colorCurve.addKey({1.0f, ePoint3(0, 0, 1)});
    color.compile(64.0f);
    eParticle p[2]{};
    normTimeTable[0] = 0;
    normTimeTable[1] = 32768; // just past half a life
    eGlobalParams params;
    params.blend = 0.5f;
    for (int repeat : {1, 2}) {
        SCOPED_TRACE(repeat);
        // The repeat count is applied at lookup, so changing it needs no new compile.
        color.repeat = repeat;
        ePoint4 out[2];
        color.calculateColor(out, p, params, 2);
        EXPECT_EQ(out[0].x, 1.0f);
        // The blend factor scales only the alpha; the red above stays at 1.
        EXPECT_EQ(out[0].w, 0.5f);
        // Once over the life: the middle; twice: the start again.
        EXPECT_FLOAT_EQ(out[1].x, repeat == 1 ? 0.5f : 1.0f);
        EXPECT_FLOAT_EQ(out[1].z, repeat == 1 ? 0.5f : 0.0f);
        // Once over the life the alpha is 0.5 x blend 0.5 = 0.25; with two repeats half a life is
        // a full pass, so it is back at 1 x 0.5.
        EXPECT_FLOAT_EQ(out[1].w, repeat == 1 ? 0.25f : 0.5f);
    }
}

TEST(ParticleCtrlLookup, SpinTurnsThroughTwiceItsUnitsAndWobbleAddsToThePosition)
{
    eRotCtrl rot;
    setKeys(rot.spinCurve, {{0.0f, 1.0f}, {1.0f, 1.0f}});
    rot.compile(10.0f);
    eParticle p[3]{};
    // A full turn is 65536 units, so 8192 x 360 / 65536 = 45 degrees. z and w receive the sine and
    // cosine of twice the angle.
    p[0].rotationStart = 8192; // 45 degrees, turned through 90
    p[1].rotationStart = 0;
    p[2].rotationStart = 0;
    // Only this particle has an age and a rotation scale; the other two stay at zero and show the
    // start rotation alone.
    p[2].age = 10.0f;
    p[2].rotationScale = 1.0f;
    normTimeTable[0] = normTimeTable[1] = 0;
    normTimeTable[2] = 65535 / 2; // half way: the integral is 0.5, 5 degrees
    eGlobalParams params;
    ePoint4 out[3] = {ePoint4(7, 8, 0, 0), ePoint4(0, 0, 0, 0), ePoint4(0, 0, 0, 0)};
    rot.calculateRot(out, p, params, 3);
    // x and y hold the position already worked out, and the rotation must leave them alone.
    EXPECT_EQ(out[0].x, 7.0f);
    EXPECT_EQ(out[0].y, 8.0f);
    EXPECT_NEAR(out[0].z, 1.0f, 1e-6f);
    EXPECT_NEAR(out[0].w, 0.0f, 1e-4f);
    EXPECT_EQ(out[1].z, 0.0f);
    EXPECT_EQ(out[1].w, 1.0f);
    // Five degrees of spin, turned through ten.
    EXPECT_NEAR(out[2].z, std::sin(10.0f * 0.017453292f), 1e-3f);
    EXPECT_NEAR(out[2].w, std::cos(10.0f * 0.017453292f), 1e-3f);

    // Writes sine 0 and cosine 1, meaning no turn, and again touches only z and w.
    rot.resetRotation(out, 3);
    for (const ePoint4& o : out) {
        EXPECT_EQ(o.z, 0.0f);
        EXPECT_EQ(o.w, 1.0f);
    }
    EXPECT_EQ(out[0].x, 7.0f);

    // Wobble at age 0: no phase, so x gains sin 0 and y the whole amplitude.
    eOscilationCtrl osc;
    setKeys(osc.amplitudeX, {{0.0f, 2.0f}, {1.0f, 2.0f}});
    setKeys(osc.amplitudeY, {{0.0f, 3.0f}, {1.0f, 3.0f}});
    setKeys(osc.frequencyX, {{0.0f, 90.0f}, {1.0f, 90.0f}});
    setKeys(osc.frequencyY, {{0.0f, 90.0f}, {1.0f, 90.0f}});
    osc.compile(10.0f);
    p[0].life = 4.0f; // 90 x 0.25 x 4: a quarter turn at a quarter life
    normTimeTable[0] = 0;
    // 16384 of 65536 is a quarter of the life.
    normTimeTable[1] = 16384;
    p[1].life = 4.0f;
    ePoint4 pos[2] = {ePoint4(1, 1, 5, 6), ePoint4(1, 1, 5, 6)};
    osc.calculatePos(pos, p, params, 2);
    EXPECT_EQ(pos[0].x, 1.0f);
    EXPECT_EQ(pos[0].y, 4.0f);
    // The wobble adds to x and y only; z and the half-width in w pass through.
    EXPECT_EQ(pos[0].z, 5.0f);
    EXPECT_EQ(pos[0].w, 6.0f);
    // At a quarter turn the sine is 1 and the cosine 0, so x gains the whole amplitude of 2 and y
    // gains nothing.
    EXPECT_NEAR(pos[1].x, 3.0f, 1e-3f);
    EXPECT_NEAR(pos[1].y, 1.0f, 1e-3f);
}

TEST(ParticleCtrlTable, NormalisedAgesHold2048AndGrowForLargerPools)
{
    EXPECT_GE(normTimeTable.size(), 2048);
    normTimeTable.fit(5000);
    // The table is global, so this growth lasts for the rest of the program, and later lookups
    // must not count on a fixed size.
    EXPECT_GE(normTimeTable.size(), 5000);
    // Marks the last word of the larger pool, to show that the smaller request below neither cuts
    // the table nor clears it.
    normTimeTable[4999] = 65534;
    normTimeTable.fit(100); // never shrinks
    EXPECT_EQ(normTimeTable[4999], 65534);
}

TEST(ParticleCtrlSineTable, RegistrationFillsTenthsOfADegree)
{
    // Registration puts the package's gadgets into the static pool once per
    // program, so it runs in a child of its own.
    EXPECT_EXIT(
        {
            particleRegistration();
            std::exit(ePrtLookUp::sinfTbl[900] == 1.0f ? 0 : 2);
        },
        testing::ExitedWithCode(0), "");

    // What the child filled is lost with its process, so the table is filled again here.
    ePrtLookUp::fillSinfTbl();
    const float* t = ePrtLookUp::sinfTbl;
    EXPECT_EQ(t[0], 0.0f);
    EXPECT_EQ(t[900], 1.0f);
    EXPECT_NEAR(t[1800], 0.0f, 1e-6f);
    // The filled part ends before 4500; the entries from there on that are checked stay 0.
    EXPECT_EQ(t[4500], 0.0f);
    EXPECT_EQ(t[8999], 0.0f);
    // Compared exactly, so the expression keeps the same mix of double and float constant; another
    // value for the degree factor could differ in the last bits.
    EXPECT_EQ(t[300], float(std::sin(double(300 / 10.0 * 0.017453292f))));
    // Entry 4499 is 3599 + 900: the quarter turn beyond a full one lets the cosine of 359.9
    // degrees be read as a sine.
    EXPECT_NEAR(t[4499], std::cos(359.9 * M_PI / 180.0), 1e-6);

    // Angles of any size read inside the filled part, as a whole turn less.
    const struct {
        // 4500 unwrapped would read a 0 where 1 is expected. Negative angles matter because the
        // remainder in C++ keeps the sign: -900 has to end up as 2700, whose sine is -1.
        int tenths;
        float sin, cos;
    } rows[] = {{900, 1, 0}, {3600 + 900, 1, 0}, {-900, -1, 0}, {7200 + 1800, 0, -1}, {-3600, 0, 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.tenths);
        EXPECT_NEAR(ePrtLookUp::sinAt(row.tenths), row.sin, 1e-6f);
        EXPECT_NEAR(ePrtLookUp::cosAt(row.tenths), row.cos, 1e-6f);
    }
}

} // namespace
