// The surface translation table: 27 built-in rows in order, each giving one
// variant; a sample becomes its variant for the ground's material by name
// ignoring case, only the low 16 bits of the material counting; anything
// the table does not know plays the base sample, and an unknown material
// on a sample the table knows is fatal.
#include "sound/Sample.h"
#include "sound/SoundDevice.h"
#include "sound/translationTable.h"

#include <gtest/gtest.h>

using testing::ExitedWithCode;

namespace {

// createSmpl keeps samples by name, so the cache is emptied around each test. The table itself is
// left alone, as nothing here changes its rows.
class SurfaceTable : public testing::Test {
protected:
    void SetUp() override { eSoundDevice::removeSmpls(); }
    void TearDown() override { eSoundDevice::removeSmpls(); }
};

} // namespace

TEST_F(SurfaceTable, TwentySevenRowsInOrderEachWithOneVariant)
{
    const eTranslationTable& t = eSoundDevice::transTbl;
    ASSERT_EQ(t.rows.count, 27);
    for (int i = 0; i < 27; ++i) {
        // names[0] is the base sample, so counting the variants starts at index 1.
        int set = 0;
        for (int m = 1; m < eTranslationTableItem::kNames; ++m)
            set += t.rows[i]->names[m].isEmpty() ? 0 : 1;
        EXPECT_EQ(set, 1) << "row " << i + 1;
    }
    EXPECT_STREQ(*t.rows[0]->names[0], "pim\\stepSoft1.wav");
    EXPECT_STREQ(*t.rows[0]->names[4], "pim\\stepSnow1.wav");
    EXPECT_STREQ(*t.rows[10]->names[1], "pim\\landingWood.wav");
    EXPECT_STREQ(*t.rows[19]->names[1], "characters\\pelikan\\step1.wav");
    EXPECT_STREQ(*t.rows[26]->names[0], "pim\\stepSoftSlow2.wav");
    EXPECT_STREQ(*t.rows[26]->names[4], "pim\\stepSnow2.wav");
    EXPECT_EQ(eTranslationTable::_TypeInfo.uid, 0x1298u);
    EXPECT_EQ(eTranslationTableItem::_TypeInfo.uid, 0x1299u);
}

TEST_F(SurfaceTable, SamplesBecomeTheirGroundsVariant)
{
    struct Case {
        const char* sample;
        int material;
        const char* expected;
    };
    // Several rows can share a base: row 1 gives stepSoft1 only its snow variant, yet material
    // 0x2000 still finds the metal one, so the search must go past a matching row with no name for
    // the material. 0x18000 counts as 0x8000, snow. The crate stands in no row, so its unknown
    // material 0x1234 does no harm.
    const Case cases[] = {
        {"pim\\stepSoft1.wav", 0x2000, "pim\\stepMetal1.wav"},
        {"pim\\stepSoft1.wav", 0, "pim\\stepSoft1.wav"},
        {"pim/stepSoft2.wav", 0x1000, "pim\\stepWood2.wav"},
        {"PIM\\STEPSOFT1.WAV", 1, "pim\\stepSand1.wav"},
        {"pim\\stepSoftSlow1.wav", 0x2000, "pim\\stepSoftSlow1.wav"},
        {"pim\\stepSoftSlow2.wav", 0x4000, "pim\\stepStone2.wav"},
        {"pim\\landingSoft.wav", 0x18000, "pim\\landingSnow.wav"},
        {"characters\\pelikan\\stepSoft1.wav", 0x8000, "characters\\pelikan\\stepSoft1.wav"},
        {"characters\\pelikan\\stepSoft2.wav", 0x1000, "characters\\pelikan\\step2.wav"},
        {"objects\\crate.wav", 0x1234, "objects\\crate.wav"},
    };
    for (const Case& c : cases) {
        eSample* s = createSmpl(c.sample, false, false);
        EXPECT_STREQ(*eSoundDevice::transTbl.convertSample(s, c.material)->getName(), c.expected)
            << c.sample << " on " << c.material;
    }
}

TEST_F(SurfaceTable, GetSampleNameUsesTheLow16BitsOfTheMaterial)
{
    eTranslationTableItem row("pim\\x.wav");
    // The order is that of the names array: materials[3], 0x4000, selects names[3].
    const int materials[] = {0, 0x1000, 0x2000, 0x4000, 0x8000, 1};
    for (int i = 1; i < 6; ++i)
        row.names[i] = eString(i);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(row.getSampleName(materials[i]), row.names[i]) << materials[i];
        // 0x70000 sets only bits above the low 16: 0x1000 becomes 0x71000 and must still select
        // the same name.
        EXPECT_EQ(row.getSampleName(materials[i] | 0x70000), row.names[i]) << materials[i];
    }
    EXPECT_TRUE(row.checkSample("PIM\\X.WAV"));
    // Only case is ignored here. The slashes in the conversion cases work because createSmpl has
    // already turned them into backslashes.
    EXPECT_FALSE(row.checkSample("pim/x.wav"));
}

// This test has no fixture, so it empties the cache itself, and only after the child process has
// used the sample. 0x1234 appears in the message in decimal, as 4660.
TEST(SurfaceTableDeathTest, AnUnknownMaterialOnAKnownSampleIsFatal)
{
    eSample* s = createSmpl("pim\\stepSoft1.wav", false, false);
    EXPECT_EXIT(eSoundDevice::transTbl.convertSample(s, 0x1234), ExitedWithCode(1),
                "Unrecognized material type !!! 4660 ");
    eSoundDevice::removeSmpls();
}
