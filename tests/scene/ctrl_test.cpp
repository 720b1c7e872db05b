// Keyframe controllers: out-of-range rules, segments, rotation extrapolation,
// multi-track blending, combining controllers, comparison, records and key
// ownership.
#include "core/Cloner.h"
#include "scene/Animate.h"
#include "scene/Ctrl.h"
#include "sceneTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

using fixture::ArchiveWriter;
using testing::ExitedWithCode;

namespace {

// Tangents default to zero, so a key made from time and value alone is flat on both sides and
// eases in and out of its segments. The incoming tangent comes before the outgoing one in the
// argument list.
eKey<float> fkey(float time, float value, float in = 0.0f, float out = 0.0f)
{
    return eKey<float>(time, value, in, out);
}
using pkey = eKey<ePoint3>;
using qkey = eKey<eQuat>;

// Keys (time 0, value 1, in 0.5, out 2) and (time 10, value 3, in 0.5, out 4).
eRef<eFloatLeafCtrl> twoKeys(int before, int after)
{
    // The two end rules are set separately, so a test can vary one end alone. All four tangents
    // and both values are non-zero and mostly unlike each other, which makes a mixed-up key or
    // tangent change the result.
    eRef<eFloatLeafCtrl> c(new eFloatLeafCtrl);
    c->beforeType = before;
    c->afterType = after;
    c->addKey(fkey(0, 1, 0.5f, 2));
    c->addKey(fkey(10, 3, 0.5f, 4));
    return c;
}

eRef<eFloatLeafCtrl> constant(float v)
{
    eRef<eFloatLeafCtrl> c(new eFloatLeafCtrl);
    c->constValue = v;
    return c;
}

// The shared constants for point and rotation tests. kQuarterZ is a 90 degree turn about z: z and
// w are the sine and cosine of the half angle, 45 degrees.
const ePoint3 kZ(0, 0, 0);
const eQuat kIdentity(0, 0, 0, 1);
const eQuat kQuarterZ(0, 0, 0.7071068f, 0.7071068f);

void expectQuat(const eQuat& got, const eQuat& want, float tol = 1e-6f)
{
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
    EXPECT_NEAR(got.w, want.w, tol);
}

} // namespace

TEST(LeafCtrl, OutOfRangeTypes)
{
    // The curve inside the range, for the cases that evaluate it elsewhere.
    eRef<eFloatLeafCtrl> inside = twoKeys(OORT_NONE, OORT_NONE);
    // Asked only for times from 0 to 10, so the end rules of the inner curve take no part. With
    // Hermite weights at(5) is 0.5*1 + 0.125*2 - 0.125*0.5 + 0.5*3 = 2.1875, and at(7) is about
    // 2.6205.
    auto at = [&](float t) { return inside->getValue(t); };
    struct Case {
        int type;
        float time, want;
    } cases[] = {
        {OORT_NONE, -5, 1},
        {OORT_NONE, 15, 3},
        {OORT_NONE, 10, 3},
        {OORT_CYCLE, 25, at(5)},
        {OORT_CYCLE, -3, at(7)},
        {OORT_LOOP, 25, at(5)},
        {OORT_PINGPONG, 15, at(5)},
        {OORT_PINGPONG, 20, at(0)},
        {OORT_PINGPONG, 10, 3},
        {OORT_LINEAR, 12, 11},
        {OORT_LINEAR, -2, 2},
        {OORT_RELATIVE_REPEAT, 25, at(5) + 2 * (3 - 1)},
        {OORT_RELATIVE_REPEAT, -3, at(7) - (3 - 1)},
    };
    // Worked through for the range 0 to 10: cycle takes 25 to 5 and -3 to 7, ping-pong folds 15
    // back to 5, and relative repeat adds the rise of 2 for each range passed, so 25 gives at(5) +
    // 4. Linear takes the last key's outgoing tangent, 3 + 2*4 = 11, and the first key's incoming
    // one times the distance before it, 1 + 2*0.5 = 2.
    for (const Case& c : cases) {
        // Both ends get the type under test, so a row may name a time before or after the keys
        // without saying which end it means.
        eRef<eFloatLeafCtrl> ctrl = twoKeys(c.type, c.type);
        EXPECT_FLOAT_EQ(ctrl->getValue(c.time), c.want) << "type " << c.type << " at " << c.time;
    }
    EXPECT_NE(at(5), at(7)); // the cases above tell the two apart
}

TEST(LeafCtrl, NoKeysOneKeyAndExactHits)
{
    // Without keys the constant answers at whatever time is asked. The linear rule is set to show
    // that it is not consulted, as there is no end key to extend from.
    eRef<eFloatLeafCtrl> none = constant(4.5f);
    none->beforeType = none->afterType = OORT_LINEAR;
    EXPECT_EQ(none->getValue(-100), 4.5f);
    EXPECT_FALSE(none->isAnimated());

    // One key spans no time, so neither folding nor repeating has a length to work with, and the
    // key's value must come back on both sides. The tangents of 100 would show at once if they
    // leaked into the result.
    eRef<eFloatLeafCtrl> one(new eFloatLeafCtrl);
    one->beforeType = OORT_PINGPONG;
    one->afterType = OORT_RELATIVE_REPEAT;
    one->addKey(fkey(3, 7, 100, 100));
    for (float t : {-10.0f, 3.0f, 50.0f})
        EXPECT_EQ(one->getValue(t), 7.0f);
    EXPECT_TRUE(one->isAnimated());

    // A time on a key starts that key's segment at u = 0.
    eRef<eFloatLeafCtrl> three(new eFloatLeafCtrl);
    three->addKey(fkey(0, 1, 5, 5));
    three->addKey(fkey(4, -2, 5, 5));
    three->addKey(fkey(9, 6, 5, 5));
    // Time 4 is shared by two segments and time 9 starts none, as it is the last key. The tangents
    // of 5 would shift either answer if the position inside the segment were not exactly at a key.
    EXPECT_EQ(three->getValue(4), -2.0f);
    EXPECT_EQ(three->getValue(9), 6.0f);
}

// Keys at equal times, key ranges without length and out-of-range types the
// engine does not know: no division by zero, no read past the last key (the
// keys are on the heap here, where the sanitizer build sees every stray read).
TEST(LeafCtrl, DegenerateKeysStayFiniteAndInBounds)
{
    // The two keys at time 5 form a segment of zero length. The times asked lie before it, on it
    // and after it, so the search passes the twins from both sides.
    eRef<eFloatLeafCtrl> same(new eFloatLeafCtrl);
    same->addKey(fkey(0, 1));
    same->addKey(fkey(5, 2));
    same->addKey(fkey(5, 3));
    same->addKey(fkey(10, 4));
    for (float t : {4.0f, 5.0f, 5.5f, 7.0f}) {
        const float v = same->getValue(t);
        EXPECT_TRUE(std::isfinite(v)) << t;
    }
    // Which twin answers depends on how the search settles a tie. The test accepts either value,
    // but not a blend of the two.
    const float onTwin = same->getValue(5);
    EXPECT_TRUE(onTwin == 2.0f || onTwin == 3.0f);

    // The range length is 4 - 4 = 0, which these rules would otherwise divide or wrap by. The
    // expected fallback is to hold the nearest end: the first key's 1 before, the last key's 2
    // after.
    for (int type : {OORT_CYCLE, OORT_LOOP, OORT_PINGPONG, OORT_RELATIVE_REPEAT}) {
        eRef<eFloatLeafCtrl> flat(new eFloatLeafCtrl);
        flat->beforeType = flat->afterType = type;
        flat->addKey(fkey(4, 1));
        flat->addKey(fkey(4, 2));
        EXPECT_EQ(flat->getValue(3), 1.0f) << type;
        EXPECT_EQ(flat->getValue(9), 2.0f) << type;
    }

    for (int type : {6, -1, 1000}) {
        // The third key widens the range to 0 to 20, so the four times fall before it, on an inner
        // key, on the last key and past it. The last key's own value must be exact even under an
        // unknown rule.
        eRef<eFloatLeafCtrl> odd = twoKeys(type, type);
        odd->addKey(fkey(20, 5, 0, 0));
        for (float t : {-4.0f, 10.0f, 20.0f, 35.0f})
            EXPECT_TRUE(std::isfinite(odd->getValue(t))) << type << " at " << t;
        EXPECT_EQ(odd->getValue(20), 5.0f);
    }

    // The same demand on the point version of the leaf: time 3 is one past the last key and the
    // type is unknown.
    eRef<ePoint3LeafCtrl> points(new ePoint3LeafCtrl);
    points->afterType = 77;
    points->addKey(pkey(0, kZ, kZ, kZ));
    points->addKey(pkey(2, ePoint3(1, 1, 1), kZ, kZ));
    EXPECT_TRUE(std::isfinite(points->getValue(3).x));
}

TEST(KeyInterpolation, HermiteSegments)
{
    // With flat tangents u = 0.25 gives 3*0.0625 - 2*0.015625 = 0.15625. An outgoing tangent of 1
    // alone gives 0.125 - 0.5 + 0.5 = 0.125 at the middle. At u = 0 and u = 1 the tangents 9 and
    // -4 must drop out and leave the key values.
    struct Case {
        float v1, out1, in2, v2, u, want;
    } cases[] = {
        {0, 0, 0, 1, 0.5f, 0.5f},
        {0, 0, 0, 1, 0.25f, 0.15625f},
        {0, 1, 0, 0, 0.5f, 0.125f},
        {3, 9, -4, 7, 0, 3},
        {3, 9, -4, 7, 1, 7},
    };
    for (const Case& c : cases) {
        // A segment uses the first key's outgoing and the second key's incoming tangent, so the
        // other two are left at zero. The wanted numbers are exact binary fractions, which allows
        // comparing without a tolerance.
        const eKey<float> k1 = fkey(0, c.v1, 0, c.out1), k2 = fkey(1, c.v2, c.in2, 0);
        EXPECT_EQ(eFloatKey_interpolate(&k1, &k2, c.u), c.want);
    }
    // Points: the same weights per component.
    eKey<ePoint3> p1 = pkey(0, ePoint3(0, 0, 3), kZ, ePoint3(0, 1, 9));
    eKey<ePoint3> p2 = pkey(1, ePoint3(1, 0, 7), kZ, kZ);
    p2.inTangent = ePoint3(0, 0, -4);
    // Each component repeats a scalar segment: x the flat rise from 0 to 1, y the lone outgoing
    // tangent, and z the pair 3 and 7 with tangents 9 and -4, which gives 1.5 + 1.125 + 0.5 + 3.5
    // = 6.625.
    const ePoint3 r = eKey<ePoint3>::interpolate(&p1, &p2, 0.5f);
    EXPECT_EQ(r.x, 0.5f);
    EXPECT_EQ(r.y, 0.125f);
    const eKey<float> z1 = fkey(0, 3, 0, 9), z2 = fkey(1, 7, -4, 0);
    EXPECT_EQ(r.z, eFloatKey_interpolate(&z1, &z2, 0.5f));
}

TEST(KeyInterpolation, BezierRotationSegments)
{
    // In rotation keys the two tangent slots hold quaternion control points. Here all four points
    // of the segment are the identity, so the curve must stay there with no tolerance at all.
    eKey<eQuat> a = qkey(0, kIdentity, kIdentity, kIdentity);
    eKey<eQuat> b = a;
    for (float u : {0.0f, 0.3f, 1.0f})
        expectQuat(eKey<eQuat>::interpolate(&a, &b, u), kIdentity, 0);

    eKey<eQuat> q = qkey(1, kQuarterZ, kQuarterZ, kQuarterZ);
    // Half of the weight (1/8 + 3/8) falls on each rotation. Their mean is about (0, 0, 0.354,
    // 0.854), and scaled to unit length that is 45 degrees about z, or 8192 of 65536 units.
    // Without the scaling the comparison would fail.
    const eQuat eighth(ePoint3(0, 0, 1), 8192, true);
    expectQuat(eKey<eQuat>::interpolate(&a, &q, 0.5f), eighth);
    const eQuat start = eKey<eQuat>::interpolate(&a, &q, 0.0f);
    EXPECT_EQ(start.w, 1.0f);
    EXPECT_EQ(start.z, 0.0f);

    // Opposite control points cancel: the zero quaternion stays zero.
    const eQuat neg(0, 0, 0, -1);
    eKey<eQuat> c = qkey(0, kIdentity, kIdentity, neg), d = qkey(1, neg, kIdentity, neg);
    // weights 1/8, 3/8, 3/8, 1/8 of +1, -1, +1, -1
    expectQuat(eKey<eQuat>::interpolate(&c, &d, 0.5f), eQuat(0, 0, 0, 0), 0);
}

TEST(KeyInterpolation, RotationExtrapolation)
{
    // The wanted angles are multiples of 16382, two units short of the exact quarter turn of
    // 16384. Time 2 gives 32764, and time 5 gives 81910, which less one full turn of 65536 is
    // 16374.
    struct Case {
        float time;
        int angle; // about z, in 1/65536 of a turn
    } cases[] = {{2, 32764}, {5, 16374}, {0, 0}, {1, 16382}};
    for (const Case& c : cases) {
        eQuat want(ePoint3(0, 0, 1), c.angle, true);
        want.unify();
        expectQuat(eRotationLeafCtrl::extrapolate(kQuarterZ, c.time), want);
    }
    // These two pin the shortfall itself, as w is the cosine of half the angle. An exact quarter
    // turn would give 0 at time 2 and 0.70711 at time 5, both outside the tolerance.
    EXPECT_NEAR(eRotationLeafCtrl::extrapolate(kQuarterZ, 2).w, 0.00019f, 0.00001f);
    EXPECT_NEAR(eRotationLeafCtrl::extrapolate(kQuarterZ, 5).w, 0.70745f, 0.00001f);
    // The identity turns about no axis, so however far it is extended it has to stay the identity
    // rather than divide by a zero-length axis. The zero quaternion further down is expected to
    // end there too.
    expectQuat(eRotationLeafCtrl::extrapolate(kIdentity, 3), kIdentity, 0);
    // Times far beyond a turn's worth of units stay a rotation.
    for (float t : {1e12f, -3e9f, std::nanf("")}) {
        // Only unit length is asked for here. At such times the angle has no meaningful value
        // left, but a result that is not a number or not a rotation would spread to whatever is
        // placed by it.
        const eQuat q = eRotationLeafCtrl::extrapolate(kQuarterZ, t);
        EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-5f) << t;
    }
    expectQuat(eRotationLeafCtrl::extrapolate(eQuat(0, 0, 0, 0), 3), kIdentity, 0);

    // Linear rotation ends add the extrapolation component by component.
    eRef<eRotationLeafCtrl> r(new eRotationLeafCtrl);
    r->beforeType = r->afterType = OORT_LINEAR;
    // The quarter turn sits in the incoming slot of the first key and the outgoing slot of the
    // last. Time 12 is two frames past the end, so it must use the last key's outgoing one.
    r->addKey(qkey(0, kIdentity, kQuarterZ, kIdentity));
    r->addKey(qkey(10, kIdentity, kIdentity, kQuarterZ));
    const eQuat e = eRotationLeafCtrl::extrapolate(kQuarterZ, 2);
    // The sum is not scaled back to unit length: z and w are both close to 1, so the result has a
    // length of about 1.41. Code that uses this value cannot take it for a unit quaternion.
    expectQuat(r->getValue(12), eQuat(e.x, e.y, e.z, e.w + 1), 0);
}

TEST(LeafCtrl, EqualsWithinTolerance)
{
    // The limit for floats is exclusive: 0.0009 passes and 0.001 does not. Points are allowed
    // more, as a difference of 0.01 in x still counts as equal. Another class or a null pointer is
    // simply unequal.
    EXPECT_TRUE(constant(0)->equals(constant(0.0009f)));
    EXPECT_FALSE(constant(0)->equals(constant(0.001f)));
    eRef<ePoint3LeafCtrl> p0(new ePoint3LeafCtrl), p1(new ePoint3LeafCtrl);
    p0->constValue = kZ;
    p1->constValue = ePoint3(0.01f, 0, 0);
    EXPECT_TRUE(p0->equals(p1));
    EXPECT_FALSE(constant(0)->equals(p0));
    EXPECT_FALSE(constant(0)->equals(nullptr));

    // Leaves that compare equal must also hash alike, or a lookup by hash would miss a twin.
    // Changing one key's time, or only the rule before the first key, is enough to make them
    // unequal.
    eRef<eFloatLeafCtrl> a = twoKeys(1, 0), b = twoKeys(1, 0);
    EXPECT_TRUE(a->equals(b));
    EXPECT_EQ(a->hashcode(), b->hashcode());
    b->keys[1].time = 10.0001f; // times compare exactly
    EXPECT_FALSE(a->equals(b));
    EXPECT_FALSE(a->equals(twoKeys(0, 0)));
}

TEST(LeafCtrl, LoadedKeysLiveInTheArenaAndClonesOwnTheirs)
{
    ensureArena();
    // The counters cover the whole process, so the test notes where they stand and compares at the
    // end. The inner block makes each reference go out of scope before that comparison.
    const int keysBefore = eKeyBase::_InstanceCount;
    const int ctrlsBefore = eCtrlBase::_InstanceCount;
    {
        eRef<ePoint3LeafCtrl> src(new ePoint3LeafCtrl);
        src->beforeType = OORT_CYCLE;
        src->afterType = OORT_LINEAR;
        src->addKey(pkey(0, ePoint3(1, 2, 3), ePoint3(0, 0, 1), ePoint3(1, 0, 0)));
        src->addKey(pkey(5, ePoint3(4, 5, 6), ePoint3(0, 1, 0), ePoint3(2, 2, 2)));
        src->constValue = ePoint3(7, 8, 9);

        // Noted just before loading, so the difference is what this load took: exactly two keys,
        // with no header or padding between them.
        const u32 top = _VMTop;
        eRef<ePoint3LeafCtrl> loaded = loadRoot<ePoint3LeafCtrl>(archiveBytes(src));
        EXPECT_EQ(_VMTop - top, 2 * sizeof(eKey<ePoint3>));
        EXPECT_TRUE(vmIsArenaPointer(loaded->keys.data));
        EXPECT_TRUE(loaded->equals(src));
        EXPECT_EQ(loaded->constValue.z, 9.0f);

        // Even a cloner set to share data gives the copy its own keys on the heap. The copy
        // therefore does not depend on how long the arena's contents last.
        eCloner cloner(eCloner::ShareData);
        eRef<ePoint3LeafCtrl> copy(static_cast<ePoint3LeafCtrl*>(loaded->clone(cloner)));
        EXPECT_FALSE(vmIsArenaPointer(copy->keys.data));
        EXPECT_EQ(copy->keys.capacity, loaded->keys.capacity);
        EXPECT_TRUE(copy->equals(loaded));
        EXPECT_EQ(copy->getRefCount(), 1);
        // Time 12 is past the last key at 5, so this runs the linear rule on both and covers the
        // copied rule and outgoing tangent as well as the values.
        EXPECT_EQ(loaded->getValue(12).x, copy->getValue(12).x);

        // Appending to arena keys moves them to the heap first.
        eRef<ePoint3LeafCtrl> grown = loadRoot<ePoint3LeafCtrl>(archiveBytes(src));
        // The third key must not be written behind the two in the arena, where other data may
        // follow. The old keys have to survive the move, which the y value of 5 in the second one
        // shows.
        grown->addKey(pkey(9, kZ, kZ, kZ));
        EXPECT_FALSE(vmIsArenaPointer(grown->keys.data));
        EXPECT_EQ(grown->keys.count, 3);
        EXPECT_EQ(grown->keys[1].value.y, 5.0f);
    }
    // Every key and controller is gone; the sanitizer build would report a
    // free of arena memory or a heap copy freed twice or never.
    EXPECT_EQ(eKeyBase::_InstanceCount, keysBefore);
    EXPECT_EQ(eCtrlBase::_InstanceCount, ctrlsBefore);
}

// Before version 91 every key takes a reference index and carries two
// unused words; from 91 on keys take none.
TEST(LeafCtrl, OldRecordsNumberTheirKeys)
{
    for (int version : {90, 91}) {
        ArchiveWriter w(version);
        // Objects are numbered in the order they are written, and a later reference names its
        // target by that number. The leaves are wrapped in a table so that such a reference can
        // follow the keys.
        w.newObject(0x9012); // a multi-track float controller holding the leaves
        w.i32(3);
        w.newObject(0xa001);
        w.i32(OORT_NONE).i32(OORT_NONE).i32(3);
        for (int i = 0; i < 3; ++i) {
            // A reader that does not count these three keys at version 90 would give the second
            // leaf a number three too low, and the reference written after it would name something
            // else.
            if (version < 91) {
                w.addRef();
                w.u32(0xDEAD).u32(0xBEEF);
            }
            w.f32(float(i)).f32(float(i * i)).f32(0).f32(0);
        }
        w.f32(0);
        const int second = w.newObject(0xa001);
        w.i32(0).i32(0).i32(0).f32(42);
        // The third track points back at the second leaf. It resolves to that same object only if
        // the numbering is right, and the constant 42 confirms which leaf was found.
        w.ref(second);
        eRef<eFloatMultiCtrl> m = loadRoot<eFloatMultiCtrl>(w.bytes());
        ASSERT_EQ(m->tracks.count, 3);
        auto* first = static_cast<eFloatLeafCtrl*>(static_cast<eCtrl<float>*>(m->tracks[0]));
        EXPECT_EQ(first->getValue(2), 4.0f) << version;
        // Old keys are read one by one on to the heap and newer ones into the arena, so who
        // releases them depends on the version of the file.
        EXPECT_EQ(vmIsArenaPointer(first->keys.data), version >= 91);
        EXPECT_EQ(static_cast<eCtrl<float>*>(m->tracks[2]), static_cast<eCtrl<float>*>(m->tracks[1]));
        EXPECT_EQ(m->tracks[2]->getValue(0.0f), 42.0f);
    }
}

TEST(LeafCtrl, BadKeyCountsAreFatal)
{
    ArchiveWriter w(137);
    w.newObject(0xa003);
    // After the count of 1000 only four bytes follow. The count has to be checked against the
    // remaining data before memory is taken or keys are read.
    w.i32(0).i32(0).i32(1000); // far more keys than bytes follow
    w.f32(0);
    const fixture::Bytes bytes = w.bytes();
    EXPECT_EXIT(loadRoot<eRotationLeafCtrl>(bytes), ExitedWithCode(1), "exceeds");

    // A negative count leaves the leaf without keys: only the constant follows.
    ArchiveWriter n(137);
    n.newObject(0xa001);
    // The reader must treat -4 as no keys and go on with the very next field. If it skipped or
    // read key data, 2.5 would not arrive as the constant.
    n.i32(0).i32(0).i32(-4).f32(2.5f);
    eRef<eFloatLeafCtrl> c = loadRoot<eFloatLeafCtrl>(n.bytes());
    EXPECT_EQ(c->keys.count, 0);
    EXPECT_EQ(c->getValue(1), 2.5f);
}

// The first request leaves at most 8 bytes, so the second, for 12, cannot fit. Both run in the
// death test's child process, which leaves this process's arena as it was.
TEST(ArenaDeathTest, PassingTheEndIsFatal)
{
    ensureArena();
    EXPECT_EXIT(
        {
            vmbeginLoad();
            vmalloc(VM_SIZE - 8);
            vmalloc(12);
        },
        ExitedWithCode(1), "No memory for key data");
}

namespace {

// An animate whose states are set by hand: (track, citt, cott, pott, weight),
// listed oldest first.
struct StateSpec {
    int track;
    float citt, cott, pott, w;
};

// Each state goes in front of the one before, so the last one listed ends up at the head as the
// newest. The list holds the states by counted references and clearing it drops the previous set.
// Fields not named here keep their constructor values.
void setStates(eAnimate& a, std::initializer_list<StateSpec> specs)
{
    a.states.clear();
    for (const StateSpec& s : specs) {
        auto* st = new eAnimState;
        st->aID = s.track;
        st->citt = s.citt;
        st->cott = s.cott;
        st->pott = s.pott;
        st->w = s.w;
        a.states.insertBeforeHead(eRef<eAnimState>(st));
    }
}

eRef<eFloatMultiCtrl> floatTracks(std::initializer_list<float> constants)
{
    // Each number becomes a leaf of its own, even when numbers repeat, so equal tables built here
    // never share track objects.
    eRef<eFloatMultiCtrl> m(new eFloatMultiCtrl);
    for (float v : constants)
        m->addTrack(constant(v));
    return m;
}

} // namespace

TEST(MultiCtrl, BlendsOldestToNewest)
{
    eAnimate a;
    eRef<eFloatMultiCtrl> m = floatTracks({10, 20, 30});
    // The oldest state is taken in full and its weight ignored, so 0.7 still gives 30. Each newer
    // state then pulls the result towards itself: 10 + 0.25*(20 - 10) = 12.5. With three, 0 goes
    // half-way to 8, giving 4, and then half-way to 16, giving 10.
    setStates(a, {{2, 0, 0, 0, 0.7f}});
    EXPECT_EQ(m->getValue(&a), 30.0f);
    setStates(a, {{0, 0, 0, 0, 0.9f}, {1, 0, 0, 0, 0.25f}});
    EXPECT_EQ(m->getValue(&a), 12.5f);
    eRef<eFloatMultiCtrl> m3 = floatTracks({0, 8, 16});
    setStates(a, {{0, 0, 0, 0, 0.3f}, {1, 0, 0, 0, 0.5f}, {2, 0, 0, 0, 0.5f}});
    EXPECT_EQ(m3->getValue(&a), 10.0f);

    // A state naming a track beyond the table plays track 0; an empty table
    // answers the neutral value; no state at all answers track 0 at time 0.
    setStates(a, {{7, 0, 0, 0, 1}});
    EXPECT_EQ(m->getValue(&a), 10.0f);
    setStates(a, {{-3, 0, 0, 0, 1}});
    // A negative track number also falls back to track 0, whose constant has a delta of zero. The
    // number is used as an index, so both ends of the table need this check.
    EXPECT_EQ(m->getDelta(&a), 0.0f);
    eRef<eFloatMultiCtrl> empty(new eFloatMultiCtrl);
    EXPECT_EQ(empty->getValue(&a), 0.0f);
    EXPECT_EQ(empty->getValue(3.0f), 0.0f);
    EXPECT_FALSE(empty->isAnimated());
    a.states.clear();
    EXPECT_EQ(m->getValue(&a), 10.0f);
    EXPECT_EQ(m->getDelta(&a), 0.0f);

    eRef<eRotationMultiCtrl> rot(new eRotationMultiCtrl);
    eRef<eRotationLeafCtrl> id(new eRotationLeafCtrl), half(new eRotationLeafCtrl);
    id->constValue = kIdentity;
    half->constValue = eQuat(0, 0, 1, 0);
    rot->addTrack(id);
    rot->addTrack(half);
    // Half-way between no turn and a half turn about z is the quarter turn. The weight of 1 on the
    // oldest state again has no effect.
    setStates(a, {{0, 0, 0, 0, 1}, {1, 0, 0, 0, 0.5f}});
    expectQuat(rot->getValue(&a), kQuarterZ);
}

TEST(MultiCtrl, DeltaAcrossARepeatWrap)
{
    // Position x grows by one per frame; after the key range it goes on
    // growing (relative repeat), so the unwrapped frames give a steady delta.
    eRef<ePoint3LeafCtrl> walk(new ePoint3LeafCtrl);
    walk->afterType = OORT_RELATIVE_REPEAT;
    // Tangents are measured per segment here, so 10 over a rise of 10 makes the curve a straight
    // line. That gives x = time inside the range and an expected delta of exactly one per frame.
    walk->addKey(pkey(0, kZ, ePoint3(10, 0, 0), ePoint3(10, 0, 0)));
    walk->addKey(pkey(10, ePoint3(10, 0, 0), ePoint3(10, 0, 0), ePoint3(10, 0, 0)));
    eRef<ePoint3MultiCtrl> m(new ePoint3MultiCtrl);
    m->addTrack(walk);

    eAnimate a;
    a.addTrack(new eTrack("walk", 0, 10, LOOP_REPEAT));
    a.play(0, 0, 0);
    bool wrapped = false;
    for (int i = 0; i < 14; ++i) {
        a.update(1.0f, 0.0f, nullptr);
        // On the wrap the looped frame falls below the previous one, while the unwrapped pair goes
        // on, for example from 10 to 11. A delta taken from the looped frames would jump back by
        // most of the range.
        wrapped |= a.headState()->citt < a.headState()->pitt;
        EXPECT_NEAR(m->getDelta(&a).x, 1.0f, 1e-5f) << "step " << i;
        EXPECT_NEAR(walk->getDelta(&a).x, 1.0f, 1e-5f) << "step " << i;
    }
    EXPECT_TRUE(wrapped);

    // Placements: the value at cott relative to the one at pott.
    eRef<eSRPCombineCtrl> srp(new eSRPCombineCtrl(walk, nullptr, nullptr));
    const eSRP d = srp->getDelta(&a);
    EXPECT_NEAR(d.position.x, 1.0f, 1e-5f);
    // A missing scale curve counts as 1 at both frames, and the relative scale is a ratio, so no
    // change is 1 and not 0.
    EXPECT_EQ(d.scale, 1.0f);
}

TEST(MultiCtrl, AnimatedCloneEqualsAndHash)
{
    // Tracks that are all constant and equal cannot change the value, whichever one plays. Two
    // different constants can, since switching tracks moves the result, and so can a single track
    // with keys.
    EXPECT_FALSE(floatTracks({5})->isAnimated());
    EXPECT_FALSE(floatTracks({5, 5})->isAnimated());
    EXPECT_TRUE(floatTracks({5, 6})->isAnimated());
    eRef<eFloatMultiCtrl> keyed = floatTracks({5});
    keyed->addTrack(twoKeys(0, 0));
    EXPECT_TRUE(keyed->isAnimated());

    eRef<eFloatMultiCtrl> m = floatTracks({1, 2});
    eCtrl<float>* t0 = m->tracks[0];
    EXPECT_EQ(t0->getRefCount(), 1);
    // Even the cloner that copies everything shares the tracks: the copy holds the same leaf,
    // whose count goes from 1 to 2. Editing a leaf through one table therefore changes the other
    // as well.
    eCloner cloner(eCloner::CopyAll);
    eRef<eFloatMultiCtrl> c(static_cast<eFloatMultiCtrl*>(m->clone(cloner)));
    EXPECT_EQ(static_cast<eCtrl<float>*>(c->tracks[0]), t0);
    EXPECT_EQ(t0->getRefCount(), 2);
    EXPECT_EQ(c->tracks.capacity, m->tracks.capacity);
    EXPECT_TRUE(c->equals(m));
    EXPECT_EQ(c->hashcode(), m->hashcode());
    EXPECT_TRUE(floatTracks({1, 2})->equals(m)); // equal leaves, other objects
    EXPECT_FALSE(floatTracks({1, 3})->equals(m));
    EXPECT_FALSE(floatTracks({1})->equals(m));
    eRef<ePoint3MultiCtrl> other(new ePoint3MultiCtrl);
    // Both tables are empty, so only their class can tell them apart.
    EXPECT_FALSE(other->equals(floatTracks({})));
}

// Hashes are stored and compared across runs: the class constants and the
// unsigned wrap-around of a negative type are fixed.
TEST(Ctrl, HashValues)
{
    eRef<eFloatLeafCtrl> keyed = twoKeys(1, 0);
    EXPECT_EQ(keyed->hashcode(), 0x02F3A5BEu);
    EXPECT_EQ(constant(0)->hashcode(), 0x02F1A5BDu);
    eRef<eFloatLeafCtrl> negative = constant(0);
    negative->beforeType = -1;
    EXPECT_EQ(negative->hashcode(), 0xFFFFFFFCu);
    eRef<ePoint3LeafCtrl> point(new ePoint3LeafCtrl);
    EXPECT_EQ(point->hashcode(), 0x08D4B135u);
    eRef<eRotationLeafCtrl> rot(new eRotationLeafCtrl);
    rot->beforeType = 3;
    rot->addKey(qkey(0, kIdentity, kIdentity, kIdentity));
    EXPECT_EQ(rot->hashcode(), 0x0BC7B6F4u);

    eRef<eFloatMultiCtrl> multi = floatTracks({0});
    multi->addTrack(keyed);
    EXPECT_EQ(multi->hashcode(), 0xBAB6EB89u);
    eRef<eCtrlBase> base(new eCtrlBase);
    // The base class has nothing to mix in and answers its own class number, the same 0x9001 under
    // which it is registered.
    EXPECT_EQ(base->hashcode(), 0x9001u);
}

TEST(MultiCtrl, LoadingReleasesTheOldTableFirst)
{
    eRef<eFloatMultiCtrl> three = floatTracks({1, 2, 3});
    const fixture::Bytes bytes = archiveBytes(three);
    eRef<eFloatMultiCtrl> five = floatTracks({4, 5, 6, 7, 8});
    // The fifth track lies beyond the three that are loaded. A loader that only overwrote the
    // first three entries would leave its count at 2, so the drop to 1 shows that the whole old
    // table was released.
    eRef<eCtrl<float>> old = static_cast<eCtrl<float>*>(five->tracks[4]);
    EXPECT_EQ(old->getRefCount(), 2);
    loadInto(five, bytes, false);
    EXPECT_EQ(old->getRefCount(), 1);
    ASSERT_EQ(five->tracks.count, 3);
    EXPECT_EQ(five->tracks[2]->getValue(0.0f), 3.0f);
    EXPECT_TRUE(five->equals(three));

    // A track of the wrong value type is refused.
    ArchiveWriter w(137);
    w.newObject(0x9012);
    w.i32(1);
    w.newObject(0xa002); // a point leaf in a float table
    w.i32(0).i32(0).i32(0).f32(0).f32(0).f32(0);
    const fixture::Bytes bad = w.bytes();
    EXPECT_EXIT(loadRoot<eFloatMultiCtrl>(bad), ExitedWithCode(1), "");

    // A table holding itself, here through a second table.
    ArchiveWriter c(137);
    // The outer table holds a plain leaf and an inner table whose only track refers back to the
    // outer one. Evaluating it could recurse without end, and the counted references would keep
    // both alive, so the loader has to stop.
    const int outer = c.newObject(0x9012);
    c.i32(2);
    c.newObject(0xa001);
    c.i32(0).i32(0).i32(0).f32(1);
    c.newObject(0x9012);
    c.i32(1).ref(outer);
    const fixture::Bytes cycle = c.bytes();
    EXPECT_EXIT(loadRoot<eFloatMultiCtrl>(cycle), ExitedWithCode(1), "holds itself");
}

TEST(SRPCombineCtrl, PartsAndDefaults)
{
    eRef<eSRPCombineCtrl> none(new eSRPCombineCtrl);
    // With no parts the placement is the neutral one: no turn, no offset and a scale of 1. The
    // hash is then just the class number, 0x9020.
    const eSRP id = none->getValue(3.0f);
    EXPECT_EQ(id, eSRP(kIdentity, kZ, 1.0f));
    EXPECT_FALSE(none->isAnimated());
    EXPECT_EQ(none->hashcode(), 0x9020u);

    eRef<eRotationLeafCtrl> rot(new eRotationLeafCtrl);
    rot->constValue = kQuarterZ;
    eRef<eSRPCombineCtrl> onlyRot(new eSRPCombineCtrl(nullptr, rot, nullptr));
    EXPECT_EQ(onlyRot->getValue(0.0f), eSRP(kQuarterZ, kZ, 1.0f));
    EXPECT_FALSE(onlyRot->equals(none));

    eRef<eSRPCombineCtrl> loaded = loadRoot<eSRPCombineCtrl>(archiveBytes(onlyRot));
    EXPECT_TRUE(loaded->equals(onlyRot));
    EXPECT_EQ(loaded->hashcode(), onlyRot->hashcode());
}

namespace {

// A float curve with a chosen value, hash and animated flag.
class Curve : public eCtrl<float> {
public:
    float value;
    unsigned hash;
    bool animated;
    Curve(float v, unsigned h = 0, bool a = false) : value(v), hash(h), animated(a) {}
    // The time is ignored. With value, hash and flag all chosen by the test, the results of the
    // combining controllers can be worked out by hand.
    float getValue(float) override { return value; }
    unsigned hashcode() const override { return hash; }
    bool isAnimated() override { return animated; }
};

eRef<eCtrl<float>> curve(float v, unsigned h = 0, bool a = false)
{
    return eRef<eCtrl<float>>(new Curve(v, h, a));
}

unsigned rotl16(unsigned h)
{
    // Swaps the two halves of a 32-bit word, so 0x11112222 becomes 0x22221111 and a second call
    // restores it.
    return (h << 16) | (h >> 16);
}

const eEulerOrder kXYZ{0, 1, 2, 0, 0, 0};

} // namespace

TEST(XYZCtrl, ValuesWithMissingCurvesAsZero)
{
    // The cases below hold plain pointers, so these references are what keeps the curves alive
    // while controllers are made and dropped in the loop.
    eRef<eCtrl<float>> x = curve(1), y = curve(2), z = curve(3);
    struct Case {
        eCtrl<float>*x, *y, *z;
        ePoint3 want;
    } cases[] = {
        {x, y, z, ePoint3(1, 2, 3)},
        {nullptr, y, z, ePoint3(0, 2, 3)},
        {x, nullptr, nullptr, ePoint3(1, 0, 0)},
        {nullptr, nullptr, nullptr, kZ},
    };
    for (const Case& c : cases) {
        eRef<eXYZPoint3Ctrl> p(new eXYZPoint3Ctrl(c.x, c.y, c.z));
        const ePoint3 v = p->getValue(5.0f);
        EXPECT_EQ(v.x, c.want.x);
        EXPECT_EQ(v.y, c.want.y);
        EXPECT_EQ(v.z, c.want.z);
        eRef<eXYZEulerRotation> r(new eXYZEulerRotation(c.x, c.y, c.z, kXYZ));
        const eQuat q = r->getValue(5.0f);
        EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.w));
    }

    // A quarter turn about z: integer angles (0, 0, 16384), the rotation of
    // the Euler angles, then its inverse by the negated w.
    eRef<eXYZEulerRotation> quarter(new eXYZEulerRotation(curve(0), curve(0), curve(1.5707964f), kXYZ));
    const eQuat q = quarter->getValue(0.0f);
    // A full turn is 65536 units, so a quarter turn of pi/2 radians is 16384. In the table further
    // down 0.0001 radians is about 1.04 units and is cut to 1, with the sign kept.
    EXPECT_EQ(eXYZEulerRotation::toIntAngle(1.5707964f), 16384);
    expectQuat(q, eQuat(0, 0, 0.7071068f, -0.7071068f), 1e-7f);
    eEulerAngles e{0, 0, 16384, kXYZ};
    const eQuat fwd(e);
    EXPECT_EQ(q.z, fwd.z);
    EXPECT_EQ(q.w, -fwd.w);
    // No curves: the identity with w negated.
    expectQuat(eRef<eXYZEulerRotation>(new eXYZEulerRotation)->getValue(0.0f), eQuat(0, 0, 0, -1), 0);

    // Truncation towards zero; angles the integer cannot hold keep only
    // their turn modulo 65536, and values that are not numbers no turn.
    struct AngleCase {
        float radians;
        int want;
    } angles[] = {{-1.5707964f, -16384}, {0.0001f, 1}, {-0.0001f, -1}, {std::nanf(""), 0}, {INFINITY, 0}, {-INFINITY, 0}};
    for (const AngleCase& a : angles)
        EXPECT_EQ(eXYZEulerRotation::toIntAngle(a.radians), a.want) << a.radians;
    for (float big : {1e9f, -3e12f})
        EXPECT_LT(std::abs(eXYZEulerRotation::toIntAngle(big)), 65536) << big;
}

TEST(XYZCtrl, EqualsHashAndAnimated)
{
    eRef<eCtrl<float>> x = curve(0, 0x11112222u), y = curve(0, 0x33334444u), z = curve(0, 0x55556666u, true);
    const unsigned hx = 0x11112222u, hy = 0x33334444u, hz = 0x55556666u;
    struct Case {
        eCtrl<float>*x, *y, *z;
        unsigned point, euler;
        bool animated;
    } cases[] = {
        {nullptr, nullptr, nullptr, 0x9030u, rotl16(rotl16(0x90400000u)), false},
        {x, nullptr, nullptr, hx ^ 0x90300000u, rotl16(rotl16(hx ^ 0x90400000u)), false},
        {nullptr, y, nullptr, rotl16(0x9030u) ^ hy, rotl16(rotl16(0x90400000u) ^ hy), false},
        {x, y, z, rotl16(rotl16(hx ^ 0x90300000u) ^ hy) ^ hz, rotl16(rotl16(hx ^ 0x90400000u) ^ hy) ^ hz, true},
        {nullptr, nullptr, z, rotl16(0x9030u) ^ hz, rotl16(rotl16(0x90400000u)) ^ hz, true},
    };
    // The point version turns its hash by 16 bits only for a curve that is present, while the
    // Euler version does so for all three slots. With y alone the point hash is rotl16(0x9030) ^
    // hy, but the Euler hash is turned once more for the empty z.
    for (const Case& c : cases) {
        eRef<eXYZPoint3Ctrl> p(new eXYZPoint3Ctrl(c.x, c.y, c.z));
        eRef<eXYZEulerRotation> r(new eXYZEulerRotation(c.x, c.y, c.z, kXYZ));
        EXPECT_EQ(p->hashcode(), c.point);
        EXPECT_EQ(r->hashcode(), c.euler);
        EXPECT_EQ(p->isAnimated(), c.animated);
        EXPECT_EQ(r->isAnimated(), c.animated);
        EXPECT_TRUE(p->equals(eRef<eXYZPoint3Ctrl>(new eXYZPoint3Ctrl(c.x, c.y, c.z))));
        EXPECT_FALSE(p->equals(r));
        EXPECT_FALSE(p->equals(nullptr));
    }
    // A curve whose hash is 0 still counts as present: the seed is turned to 0x90300000, unlike
    // the 0x9030 of no curves at all.
    EXPECT_EQ(eRef<eXYZPoint3Ctrl>(new eXYZPoint3Ctrl(curve(1, 0), nullptr, nullptr))->hashcode(), 0x90300000u);
    // The same two curves in other slots are not equal. Their hashes are, because an empty slot
    // leaves no trace in the point version, so only the comparison tells them apart.
    EXPECT_FALSE(eRef<eXYZPoint3Ctrl>(new eXYZPoint3Ctrl(x, y, nullptr))->equals(eRef<eXYZPoint3Ctrl>(new eXYZPoint3Ctrl(x, nullptr, y))));

    // The axis order takes no part.
    eRef<eXYZEulerRotation> a(new eXYZEulerRotation(x, y, z, kXYZ));
    // The word 0x1E1 names the axes 1, 0, 2 and sets all three flags, so it differs from kXYZ in
    // the first two axes and in parity, frame and repetition.
    eRef<eXYZEulerRotation> b(new eXYZEulerRotation(x, y, z, eXYZEulerRotation::orderFromWord(0x1E1)));
    EXPECT_TRUE(a->equals(b));
    EXPECT_EQ(a->hashcode(), b->hashcode());

    // Clones share the curves and keep the order.
    eCloner cloner(eCloner::CopyAll);
    // The controllers made in the loop and the temporaries above have released their curves by
    // now. A higher count would mean that one of them kept a reference.
    EXPECT_EQ(x->getRefCount(), 3); // x, a and b
    eRef<eXYZEulerRotation> copy(static_cast<eXYZEulerRotation*>(b->clone(cloner)));
    EXPECT_EQ(copy->getXCtrl(), static_cast<eCtrl<float>*>(x));
    EXPECT_EQ(x->getRefCount(), 4);
    EXPECT_EQ(eXYZEulerRotation::orderToWord(copy->order), 0x1E1u);
    eRef<eXYZPoint3Ctrl> pc(new eXYZPoint3Ctrl(x, y, z));
    eRef<eXYZPoint3Ctrl> pcopy(static_cast<eXYZPoint3Ctrl*>(pc->clone(cloner)));
    EXPECT_EQ(pcopy->getZCtrl(), static_cast<eCtrl<float>*>(z));
    pc = nullptr;
    pcopy = nullptr;
    copy = nullptr;
    EXPECT_EQ(x->getRefCount(), 3);
}

TEST(XYZCtrl, Records)
{
    // The order word: bits 0-5 the axes, 6 parity, 7 frame, 8 repetition;
    // higher bits are dropped on load.
    struct Case {
        unsigned word;
        unsigned i, j, k, parity, frame, repetition, saved;
    } cases[] = {
        {36, 0, 1, 2, 0, 0, 0, 36},
        {0x124, 0, 1, 2, 0, 0, 1, 0x124},
        {0xFFFFFF24u, 0, 1, 2, 0, 0, 1, 0x124},
        {0x0C6, 2, 1, 0, 1, 1, 0, 0x0C6},
        {0x3F, 3, 3, 3, 0, 0, 0, 0x3F},
    };
    // The order is packed with two bits per axis, so axes 0, 1, 2 give 0 + 1*4 + 2*16 = 36. For
    // 0x0C6 the low six bits give 2, 1, 0, with parity and frame set. The word 0x3F names axis 3
    // three times, which must still load and evaluate to a finite rotation.
    for (const Case& c : cases) {
        ArchiveWriter w(137);
        w.newObject(0x9040);
        w.null().null().null().u32(c.word);
        eRef<eXYZEulerRotation> r = loadRoot<eXYZEulerRotation>(w.bytes());
        EXPECT_EQ(r->order.i, c.i) << c.word;
        EXPECT_EQ(r->order.j, c.j) << c.word;
        EXPECT_EQ(r->order.k, c.k) << c.word;
        EXPECT_EQ(r->order.parity, c.parity) << c.word;
        EXPECT_EQ(r->order.frame, c.frame) << c.word;
        EXPECT_EQ(r->order.repetition, c.repetition) << c.word;
        const fixture::Bytes saved = archiveBytes(r);
        // The order word is the last field written, so the final four bytes of the archive show
        // exactly what a save keeps.
        EXPECT_EQ(fixture::get32(saved, saved.size() - 4), c.saved) << c.word;
        EXPECT_TRUE(std::isfinite(r->getValue(0.0f).w));
    }
    eRef<eXYZEulerRotation> fresh(new eXYZEulerRotation);
    EXPECT_EQ(eXYZEulerRotation::orderToWord(fresh->order), 36u);

    // A curve shared by two fields stays one object.
    eRef<eFloatLeafCtrl> shared = twoKeys(0, 0);
    // Field x and field z name one curve and y is empty. After loading, x and z must again be one
    // object and not two equal copies.
    eRef<eXYZPoint3Ctrl> p(new eXYZPoint3Ctrl(shared, nullptr, shared));
    eRef<eXYZPoint3Ctrl> loaded = loadRoot<eXYZPoint3Ctrl>(archiveBytes(p));
    EXPECT_TRUE(loaded->equals(p));
    EXPECT_EQ(loaded->getXCtrl(), loaded->getZCtrl());
    EXPECT_EQ(loaded->getYCtrl(), nullptr);
    EXPECT_EQ(loaded->getValue(5.0f).z, shared->getValue(5.0f));

    // A point curve where a float curve belongs is refused.
    ArchiveWriter bad(137);
    bad.newObject(0x9030);
    bad.newObject(0xa002);
    bad.i32(0).i32(0).i32(0).f32(0).f32(0).f32(0);
    bad.null().null();
    const fixture::Bytes bytes = bad.bytes();
    EXPECT_EXIT(loadRoot<eXYZPoint3Ctrl>(bytes), ExitedWithCode(1), "");
}

TEST(Ctrl, DebugText)
{
    std::ostringstream os;
    // The second argument is the indent in spaces. Nested curves are printed two columns further
    // in, so those of the controller dumped at 1 start at 3, while the line for a missing curve
    // stays at 1.
    constant(1.5f)->dump(os, 2);
    eRef<ePoint3LeafCtrl> p(new ePoint3LeafCtrl);
    p->constValue = ePoint3(1, 2, 3);
    p->dump(os, 0);
    twoKeys(0, 0)->dump(os, 1);
    // A leaf with keys prints its tag without ending the line, and the bar makes that visible in
    // the expected text.
    os << "|\n";
    floatTracks({1})->dump(os, 0);
    eRef<eCtrlBase> base(new eCtrlBase);
    base->dump(os, 1);
    eRef<eXYZPoint3Ctrl>(new eXYZPoint3Ctrl(constant(2), nullptr, constant(3)))->dump(os, 1);
    eRef<eXYZEulerRotation>(new eXYZEulerRotation)->dump(os, 0);
    EXPECT_EQ(os.str(), "  [eLeafCtrl<eFloatKey>]const value: 1.5\n"
                        "[eLeafCtrl<ePoint3Key>]const value: (1, 2, 3)\n"
                        " [eLeafCtrl<eFloatKey>]|\n"
                        "[eMultiCtrl<eFloatCtrl>]1 keys\n"
                        "  [eLeafCtrl<eFloatKey>]const value: 1\n"
                        " [eCtrlBase] - ??? \n"
                        " [eXYZPoint3Ctrl]\n"
                        "   [eLeafCtrl<eFloatKey>]const value: 2\n"
                        " no Y ctrl\n"
                        "   [eLeafCtrl<eFloatKey>]const value: 3\n"
                        "[eXYZEulerRotation]\n"
                        "no X ctrl\nno Y ctrl\nno Z ctrl\n");
}

TEST(Ctrl, RegistryRecords)
{
    struct Case {
        const char* name;
        unsigned uid;
        const char* parent;
        // False for classes that are registered but cannot be created: the typed bases and one
        // further class. For those newObject must answer null.
        bool made;
    } cases[] = {
        {"eCtrlBase", 0x9001, "eRefCounter", true},
        {"eStrangeController", 0x1312445, "eRefCounter", false},
        {"eCtrl<eSRP>", 0x9002, "eCtrlBase", false},
        {"eCtrl<ePoint3>", 0x9003, "eCtrlBase", false},
        {"eCtrl<eQuat>", 0x9004, "eCtrlBase", false},
        {"eCtrl<float>", 0x9006, "eCtrlBase", false},
        {"eMultiCtrl<eSRPCtrl>", 0x9010, "eCtrl<eSRP>", true},
        {"eMultiCtrl<eFloatCtrl>", 0x9012, "eCtrl<float>", true},
        {"eMultiCtrl<ePoint3Ctrl>", 0x9013, "eCtrl<ePoint3>", true},
        {"eMultiCtrl<eRotationCtrl>", 0x9014, "eCtrl<eQuat>", true},
        {"eXYZPoint3Ctrl", 0x9030, "eCtrl<ePoint3>", true},
        {"eXYZEulerRotation", 0x9040, "eCtrl<eQuat>", true},
        {"eSRPCombineCtrl", 0x9020, "eCtrl<eSRP>", true},
        {"eLeafCtrl<eFloatKey>", 0xa001, "eCtrl<float>", true},
        {"eLeafCtrl<ePoint3Key>", 0xa002, "eCtrl<ePoint3>", true},
        {"eLeafCtrl<eRotationKey>", 0xa003, "eCtrl<eQuat>", true},
        {"eTrack", 0xac000000, "eRefCounter", true},
        {"eAnimState", 0xac000001, "eRefCounter", true},
    };
    // Starts below position 0, so a class registered first of all passes the comparison.
    int previous = -1;
    for (const Case& c : cases) {
        const eTypeInfo* t = eTypeInfo::getTypeInfoByName(c.name);
        ASSERT_NE(t, nullptr) << c.name;
        EXPECT_EQ(t->uid, c.uid) << c.name;
        EXPECT_STREQ(t->parent->name, c.parent) << c.name;
        eObject* o = t->newObject();
        EXPECT_EQ(o != nullptr, c.made) << c.name;
        if (o) {
            EXPECT_EQ(o->getType(), t);
            // The new object has not been handed to a counted reference, so it is deleted directly
            // here.
            delete o;
        }
        // The controllers' source file registers them in this order.
        if (c.uid < 0xac000000) {
            const int at = eTypeInfo::_RegisteredTypeInfos->find(const_cast<eTypeInfo*>(t));
            // The comparison is strict and runs in table order, so a row added here must stand
            // where its class is registered. The two classes from 0xac000000 up are left out of
            // this check.
            EXPECT_GT(at, previous) << c.name;
            previous = at;
        }
    }
}
