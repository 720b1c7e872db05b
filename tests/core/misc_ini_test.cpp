// Per-level settings: lookups by exact key with defaults, the first of equal
// keys, and the report of keys nobody read.
#include "core/MiscINI.h"
#include "core/discFolder.h"
#include "script/textTest.h"

#include <gtest/gtest.h>

using testing::ExitedWithCode;

TEST(MiscINI, LookupsAndUnreadKeys)
{
    DiscFolder disc("misc_ini");
    // The layout varies on purpose: two entries share a line, and one entry is spread over three.
    disc.write("levels/demo/misc.ini", "nearPlane = 8\n"
                                        "farPlane=50000 heroScript = \"Hero Two\"\n"
                                        "NearPlane = 1\n"
                                        "; comment\n"
                                        "nearPlane\n=\n99\n"
                                        "midi0 = \"music/a.mid\"\n");
    eMiscINI ini;
    ini.load("demo");
    // The first of the two nearPlane entries wins, and NearPlane is another key because case
    // counts.
    EXPECT_STREQ(ini.getProp("nearPlane", "16"), "8");
    EXPECT_STREQ(ini.getProp("farPlane", "110000"), "50000");
    EXPECT_STREQ(ini.getProp("heroScript", "Murok"), "Hero Two");
    EXPECT_STREQ(ini.getProp("isHub", "false"), "false");
    // The default comes back as given, even when it is null.
    EXPECT_EQ(ini.getProp("midi1", nullptr), nullptr);
    // Equal keys are stored separately, so both nearPlane entries count.
    EXPECT_EQ(ini.length(), 6);

    testing::internal::CaptureStdout();
    // Lists the entries no lookup returned, in file order. The second nearPlane is among them
    // because the lookup stopped at the first, while isHub and midi1, asked for but not in the
    // file, are not.
    ini.check();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "WARNING: unreferenced key <NearPlane> = <1> in misc.ini.\n"
              "WARNING: unreferenced key <nearPlane> = <99> in misc.ini.\n"
              "WARNING: unreferenced key <midi0> = <music/a.mid> in misc.ini.\n");

    // A new load forgets the old entries.
    disc.write("levels/empty/misc.ini", "; no settings\n");
    ini.load("empty");
    EXPECT_EQ(ini.length(), 0);
    EXPECT_STREQ(ini.getProp("nearPlane", "16"), "16");
    testing::internal::CaptureStdout();
    ini.check();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(MiscINIDeathTest, SyntaxErrors)
{
    DiscFolder disc("misc_ini_bad");
    disc.write("levels/a/misc.ini", "x = 1\n5 = x");
    EXPECT_EXIT(theMiscINI.load("a"), ExitedWithCode(1),
                exactly("PPTokenizer error: levels/a/misc.ini(2): identifier expected.\ntoken:\n"
                        "levels/a/misc.ini(2): 5"));
    disc.write("levels/b/misc.ini", "x : 1");
    EXPECT_EXIT(theMiscINI.load("b"), ExitedWithCode(1),
                exactly("PPTokenizer error: levels/b/misc.ini(1): = expected.\ntoken:\nlevels/b/misc.ini(1): :"));
    EXPECT_EXIT(theMiscINI.load("none"), ExitedWithCode(1), "File not found");
}
