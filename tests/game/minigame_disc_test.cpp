// The mini-games' share of the sample disc in every language it lists: the
// race and countdown texts (a tag missing from one language is fatal only
// when a player in that language first meets it), each short enough for the
// text field that shows it with what the gadget appends, and the
// countdown's three firefly words as sample files the sample loader takes.
#include "core/fileio.h"
#include "core/theLang.h"
#include "dvd/dvd.h"
#include "engineReady.h"
#include "sound/Sample.h"

#include <string>

#include <gtest/gtest.h>

TEST(MiniGameDisc, EveryLanguageHoldsTheRaceTextsAndTheCountdownsVoices)
{
    ensureEngine();
    DVDHostSetRoot(PIM2_BINARY_DIR "/disc");
    // The tag and the letters its text may take: the bonus race's labels in
    // fields of 30; the motorboat race's calls in fields of 25, its lap
    // label before " 3/3" and its place label before " 4"; the countdown's
    // words in fields of 15.
    const struct {
        const char* tag;
        int room;
    } texts[] = {{"race_place", 30},       {"race_lap", 30},         {"race_best_time", 30},
                 {"wyscig_try_again", 25}, {"wyscig_wrong_way", 25}, {"race_lap", 25 - 4},
                 {"race_place", 25 - 2},   {"misc_ready", 15},       {"misc_steady", 15},
                 {"misc_go", 15}};
    for (const char* language : {"en", "fr", "de", "it", "es"}) {
        eLang table;
        table.setLangID(language);
        table.load();
        for (const auto& t : texts) {
            ASSERT_TRUE(table.hasTag(eString(t.tag))) << language << ": " << t.tag;
            const eStringW text = table.convert(eString(t.tag));
            EXPECT_GT(text.length(), 0) << language << ": " << t.tag;
            EXPECT_LE(text.length(), t.room) << language << ": " << t.tag;
        }
        // The countdown asks for voices_<lang>/firefly/<word>.wav; a file the
        // loader refuses ends the program.
        for (const char* word : {"ready", "steady", "go"}) {
            const std::string name = std::string("voices_") + language + "\\firefly\\" + word + ".wav";
            eGCAdpcm sample;
            EXPECT_EQ(sample.load(eFS::addExt(eString(name.c_str()), "dsp")), 1) << name;
        }
    }
}
