// Key curves: key order with repeated positions, the segment lines and their
// extrapolation, the short cuts against the plain search, compiled value and
// integral tables with their guard copies, and records through the engine's
// own archive writer (one-key and empty curves, raw tables, bad counts).
#include "effects/linearCtrl.h"

#include "core/random.h"
#include "inlineRecord.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

eLinearCtrl curve(std::initializer_list<eLinearKey> keys)
{
    eLinearCtrl c;
    for (const eLinearKey& k : keys)
        c.addKey(k);
    return c;
}

TEST(KeyCurveKeys, RepeatedPositionsGoAfterAndTheFirstIsRemoved)
{
    eLinearCtrl c = curve({{0.5f, 1.0f}, {0.0f, 0.0f}, {0.5f, 2.0f}, {1.0f, 3.0f}});
    ASSERT_EQ(c.getNumKeys(), 4);
    EXPECT_EQ(c.keyCount, 4);
    const float xs[] = {0.0f, 0.5f, 0.5f, 1.0f}, ys[] = {0.0f, 1.0f, 2.0f, 3.0f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(c.getKey(i)->x, xs[i]);
        EXPECT_EQ(c.getKey(i)->y, ys[i]);
    }
    EXPECT_FALSE(c.constant);
    // The segment of no width between the two keys at 0.5 is flat at the
    // right key's value, a number: the curve is 1 just left of 0.5, 2 right.
    ASSERT_EQ(c.segments.count, 3);
    EXPECT_EQ(c.segments[1].slope, 0.0f);
    EXPECT_EQ(c.segments[1].intercept, 2.0f);
    EXPECT_FLOAT_EQ(c.getValue(0.25f), 0.5f);
    EXPECT_FLOAT_EQ(c.getValue(0.75f), 2.5f);

    c.removeKey(0.5f);
    ASSERT_EQ(c.getNumKeys(), 3);
    EXPECT_EQ(c.keyCount, 3);
    EXPECT_EQ(c.getKey(1)->y, 2.0f);
    c.removeKey(0.3f); // no key there: nothing changes
    EXPECT_EQ(c.getNumKeys(), 3);
    EXPECT_EQ(c.segments.count, 2);

    c.removeAllKeys();
    EXPECT_EQ(c.getNumKeys(), 0);
    EXPECT_EQ(c.segments.count, 0);
    EXPECT_EQ(c.keyCount, 0);
}

TEST(KeyCurveKeys, ConstantStaysTrueOnlyWhileEveryKeyMatches)
{
    eLinearCtrl c = curve({{0.0f, 2.0f}, {1.0f, 2.0f}});
    EXPECT_TRUE(c.constant);
    c.addKey({0.5f, 3.0f});
    EXPECT_FALSE(c.constant);
    e3fCtrl col;
    col.addKey({0.0f, ePoint3(1, 0, 0)});
    col.addKey({1.0f, ePoint3(1, 0, 0)});
    EXPECT_TRUE(col.constant);
    col.addKey({0.5f, ePoint3(1, 0, 0.5f)});
    EXPECT_FALSE(col.constant);
}

TEST(KeyCurveValue, LinesAreExtendedPastBothEndsForEveryKeyCount)
{
    // y = 2x + 1 on the first segment, with a different last segment: keys
    // at 0.2 .. 0.8 so both ends are extended.
    for (int n = 3; n <= 6; ++n) {
        SCOPED_TRACE(n);
        eLinearCtrl c;
        for (int i = 0; i < n; ++i) {
            const float x = 0.2f + 0.6f * float(i) / float(n - 1);
            const float y = i == n - 1 ? 5.0f : 2.0f * x + 1.0f;
            c.addKey({x, y});
        }
        EXPECT_FLOAT_EQ(c.getValue(0.0f), 1.0f);
        EXPECT_FLOAT_EQ(c.getValue(-1.0f), -1.0f);
        const eLinearSegment& last = c.segments[c.segments.count - 1];
        EXPECT_FLOAT_EQ(c.getValue(2.0f), last.slope * 2.0f + last.intercept);
        EXPECT_GT(c.getValue(1.0f), 5.0f);
    }
}

TEST(KeyCurveValue, ShortCutsPickTheSegmentsOfThePlainSearch)
{
    // Random sorted keys (some sharing positions) and positions, keys among
    // them; two, three and five keys take short cuts in one class or both.
    eRnd::randomSeed = 18;
    for (int round = 0; round < 400; ++round) {
        const int n = 2 + round % 5;
        eLinearCtrl c;
        e3fCtrl col;
        for (int i = 0; i < n; ++i) {
            float x = float(int(eRnd::draw() * 8.0f)) / 8.0f;
            const float y = eRnd::draw();
            c.addKey({x, y});
            col.addKey({x, ePoint3(y, 1.0f - y, 0.5f)});
        }
        for (int j = 0; j < 20; ++j) {
            const float x = j < n ? c.getKey(j)->x : eRnd::draw() * 1.25f - 0.25f;
            EXPECT_EQ(c.findSegment(x), c.searchSegment(x)) << n << " keys at " << x;
            if (x <= 1.0f) {
                EXPECT_EQ(col.findSegment(x), col.searchSegment(x)) << n << " keys at " << x;
                EXPECT_EQ(col.getValue(x).x, c.getValue(x)) << n << " keys at " << x;
            }
        }
    }
}

TEST(KeyCurveValue, ColourAboveOneIsFatal)
{
    e3fCtrl col;
    col.addKey({0.0f, ePoint3(0, 0, 0)});
    col.addKey({1.0f, ePoint3(1, 1, 1)});
    EXPECT_EQ(col.getValue(1.0f).y, 1.0f);
    EXPECT_EXIT(col.getValue(1.01f), testing::ExitedWithCode(1), "e3fCtrl::getValue: x > 1");
}

TEST(KeyCurveCompile, CountsAreTruncatedAndTheLastSampleRepeated)
{
    const struct {
        float count;
        int n;
    } rows[] = {{10.7f, 10}, {1.0f, 1}, {0.4f, 1}, {0.0f, 1}, {-3.0f, 1}, {std::nanf(""), 1}, {1e30f, 1 << 20}};
    eLinearCtrl c = curve({{0.0f, 0.0f}, {1.0f, 1.0f}});
    e3fCtrl col;
    col.addKey({0.0f, ePoint3(0, 0, 0)});
    col.addKey({1.0f, ePoint3(1, 2, 3)});
    for (const auto& row : rows) {
        SCOPED_TRACE(row.count);
        c.compile(row.count, false);
        col.compile(row.count);
        ASSERT_EQ(c.getNumCompiledElements(), row.n);
        ASSERT_EQ(c.table.count, row.n + 2);
        ASSERT_EQ(col.getNumCompiledElements(), row.n);
        ASSERT_EQ(col.table.count, row.n + 2);
        const float* t = c.getCompiledColorTable();
        for (int i = 0; i < row.n; ++i) {
            EXPECT_FLOAT_EQ(t[i], float(i) / float(row.n));
            EXPECT_FLOAT_EQ(col.getCompiledColorTable()[i].z, 3.0f * float(i) / float(row.n));
            EXPECT_EQ(col.getCompiledColorTable()[i].w, 0.0f);
        }
        EXPECT_EQ(t[row.n], t[row.n - 1]);
        EXPECT_EQ(t[row.n + 1], t[row.n - 1]);
        EXPECT_EQ(col.getCompiledColorTable()[row.n + 1].y, col.getCompiledColorTable()[row.n - 1].y);
    }
}

TEST(KeyCurveCompile, IntegralTablesSumTheAreasFromTheFirstKey)
{
    // Constant v from 0: v i / N.
    eLinearCtrl flat = curve({{0.0f, 3.0f}, {1.0f, 3.0f}});
    flat.compile(8.0f, true);
    EXPECT_TRUE(flat.integral);
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(flat.table[i], 3.0f * float(i) / 8.0f);
    EXPECT_EQ(flat.table[9], flat.table[7]);

    // A ramp up then flat: x^2 / 2 up to 0.5, then 0.125 + (x - 0.5).
    eLinearCtrl ramp = curve({{0.0f, 0.0f}, {0.5f, 1.0f}, {1.0f, 1.0f}});
    EXPECT_FLOAT_EQ(ramp.segments[0].area, 0.25f);
    EXPECT_FLOAT_EQ(ramp.segments[1].areaBefore, 0.25f);
    ramp.compile(4.0f, true);
    const float want[] = {0.0f, 0.0625f, 0.25f, 0.5f};
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(ramp.table[i], want[i]) << i;
}

TEST(KeyCurveRecord, RoundTripsKeepEveryFieldAndTheRawTable)
{
    eLinearCtrl c = curve({{0.0f, 0.5f}, {0.3f, 2.0f}, {1.0f, -1.0f}});
    c.setRangeX(0.0f, 2.0f, 3.0f);
    c.setRangeY(-5.0f, 5.0f, 7.0f);
    c.compile(5.0f, true);
    eLinearCtrl back;
    loadRecord(back, recordBytes(c));
    ASSERT_EQ(back.getNumKeys(), 3);
    EXPECT_EQ(back.keyCount, 3);
    EXPECT_FALSE(back.constant);
    EXPECT_EQ(back.yMin, -5.0f);
    EXPECT_EQ(back.yAux, 7.0f);
    EXPECT_EQ(back.xMax, 2.0f);
    ASSERT_EQ(back.segments.count, 2);
    EXPECT_EQ(std::memcmp(back.segments.data, c.segments.data, 2 * sizeof(eLinearSegment)), 0);
    ASSERT_EQ(back.getNumCompiledElements(), 5);
    EXPECT_EQ(std::memcmp(back.table.data, c.table.data, 7 * sizeof(float)), 0);

    e3fCtrl col;
    col.addKey({0.0f, ePoint3(1, 0, 0)});
    col.addKey({0.5f, ePoint3(0, 1, 0)});
    col.addKey({1.0f, ePoint3(0, 0, 1)});
    col.compile(4.0f);
    e3fCtrl colBack;
    loadRecord(colBack, recordBytes(col));
    ASSERT_EQ(colBack.keys.count, 3);
    EXPECT_EQ(colBack.keyCount, 3);
    EXPECT_EQ(colBack.getValue(0.75f).z, col.getValue(0.75f).z);
    ASSERT_EQ(colBack.getNumCompiledElements(), 4);
    EXPECT_EQ(std::memcmp(colBack.table.data, col.table.data, 6 * sizeof(ePoint4)), 0);
}

// A record written by hand: keys, segments (as given), keyCount, the rest.
fixture::Bytes linearRecord(std::initializer_list<eLinearKey> keys, int segments, int keyCount, int tableCount,
                            int tableWords)
{
    fixture::ArchiveWriter w;
    w.u32(uint32_t(keys.size()));
    for (const eLinearKey& k : keys)
        w.f32(k.x).f32(k.y);
    w.u32(uint32_t(segments));
    for (int i = 0; i < segments * 7; ++i)
        w.f32(0.0f);
    w.i32(keyCount).u8(1);
    for (float f : {0.0f, 1.0f, -100.0f, 100.0f, 1.0f, 10.0f})
        w.f32(f);
    w.i32(tableCount);
    for (int i = 0; i < tableWords; ++i)
        w.f32(float(i));
    const fixture::Bytes all = w.bytes();
    return fixture::Bytes(all.begin() + 12, all.end()); // without the header
}

TEST(KeyCurveRecord, ShortAndInconsistentRecordsLoadAsUsableCurves)
{
    // One key: held to 1.0. None: the constant 1.0.
    eLinearCtrl one;
    loadRecord(one, linearRecord({{0.25f, 4.0f}}, 0, 1, 0, 0));
    ASSERT_EQ(one.getNumKeys(), 2);
    EXPECT_EQ(one.getKey(1)->x, 1.0f);
    EXPECT_EQ(one.getValue(0.6f), 4.0f);
    eLinearCtrl none;
    loadRecord(none, linearRecord({}, 0, 0, 0, 0));
    ASSERT_EQ(none.getNumKeys(), 2);
    EXPECT_EQ(none.getValue(0.3f), 1.0f);
    EXPECT_EQ(none.table.data, nullptr);

    // A key count beyond the keys, and segments that do not match them: the
    // count is held to the keys and the lines are rebuilt from them.
    eLinearCtrl bad;
    loadRecord(bad, linearRecord({{0.0f, 0.0f}, {1.0f, 2.0f}}, 0, 1000, 0, 0));
    EXPECT_EQ(bad.keyCount, 2);
    ASSERT_EQ(bad.segments.count, 1);
    EXPECT_EQ(bad.getValue(0.5f), 1.0f);

    // A loaded table keeps its words and gains the guard copies.
    eLinearCtrl tab;
    loadRecord(tab, linearRecord({{0.0f, 0.0f}, {1.0f, 2.0f}}, 1, 2, 3, 3));
    ASSERT_EQ(tab.table.count, 5);
    EXPECT_EQ(tab.table[2], 2.0f);
    EXPECT_EQ(tab.table[4], 2.0f);

    // A colour curve with one key or none gets the same fix-ups.
    fixture::ArchiveWriter w;
    w.u32(1).f32(0.5f).f32(0.2f).f32(0.4f).f32(0.6f).u32(0).i32(7).u8(1).u32(0);
    const fixture::Bytes all = w.bytes();
    e3fCtrl col;
    loadRecord(col, fixture::Bytes(all.begin() + 12, all.end()));
    ASSERT_EQ(col.keys.count, 2);
    EXPECT_EQ(col.keyCount, 2);
    EXPECT_FLOAT_EQ(col.getValue(0.1f).y, 0.4f);
    col.compile(4.0f);
    EXPECT_FLOAT_EQ(col.table[3].z, 0.6f);
}

TEST(KeyCurveRecord, TableCountsBeyondTheFileAreFatal)
{
    const struct {
        int count;
        const char* message;
    } rows[] = {
        {0x40000001, "archive count 1073741825 exceeds"}, // x4 would wrap to 4 bytes
        {3, "archive count 3 exceeds"},                   // two words follow, not three
        {-2, "bad archive: curve table of -2 samples"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.count);
        const fixture::Bytes bytes = linearRecord({{0.0f, 0.0f}, {1.0f, 1.0f}}, 1, 2, row.count, 2);
        EXPECT_EXIT(
            {
                eLinearCtrl c;
                fixture::ArchiveWriter w;
                w.raw(bytes.data(), bytes.size());
                const fixture::Bytes wBytes = w.bytes(); // the load reads it in place
                MemoryLoad load(wBytes, false);
                c.serialize(load.ar);
            },
            testing::ExitedWithCode(1), row.message);
    }
}

} // namespace
