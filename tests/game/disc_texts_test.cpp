// The sample disc's language table holds every text the game shell shows, in
// every language it lists: a tag missing from one language is fatal only when
// a player in that language first meets it.
#include "core/theLang.h"
#include "dvd/dvd.h"
#include "engineReady.h"
#include "game/LevelList.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

TEST(DiscTexts, EveryLanguageHoldsTheShellsTags)
{
    ensureEngine();
    DVDHostSetRoot(PIM2_BINARY_DIR "/disc");
    eLevelList list;
    list.initialize();
    ASSERT_EQ(list.levels.count, 6);
    // The loading screen, the menus and the memory card's pages.
    std::vector<std::string> tags = {
        "loading_in_progress", "next_level", "replay", "new_race", "new_game", "load_game", "save_game",
        "back_to_hub", "abandon", "credits", "options", "vibrations", "sound_volume", "music_volume",
        "stereo_mode", "accept", "cancel", "cancel_load", "cancel_save", "are_you_sure_abandon",
        "arey_you_sure_back_to_hub", "menu_yes", "menu_no", "empty_slot", "gcn_load_failed", "gcn_save_failed",
        "gcn_checking", "gcn_formatting", "gcn_file_corrupted", "gcn_boot_no_room", "gcn_save_no_card",
        "gcn_save_unformated", "gcn_save_no_room", "gcn_load_no_format", "gcn_load_no_card",
        "save_no_space_accept_overwrite", "gcn_saving", "gcn_loading", "gcn_wrong_device", "gcn_card_damaged",
        "save_succes",
        // The answers a question page can offer.
        "delete", "format", "skip_loading", "skip_saving", "retry", "manage_card"};
    // A title and a short title for every level of the list.
    for (int n = 1; n <= list.levels.count; ++n) {
        tags.push_back("level_" + std::to_string(n));
        tags.push_back("level_" + std::to_string(n) + "_short");
    }
    for (const char* language : {"en", "fr", "de", "it", "es"}) {
        eLang table;
        table.setLangID(language);
        table.load();
        for (const std::string& tag : tags)
            EXPECT_TRUE(table.hasTag(eString(tag.c_str()))) << language << ": " << tag;
    }
}
