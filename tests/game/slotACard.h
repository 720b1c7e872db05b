// For tests that run the game's memory-card code on the card stand-in: a card
// file in a folder of the test's own is slot A while the scope lives, theMC
// started on it; slot A is emptied, the folder removed and the theMC of
// before put back at the end (a never-started card waits for ever).
#pragma once

#include "game/mcGCN.h"

#include "card/card.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

class SlotACard {
public:
    explicit SlotACard(const std::string& name)
        : before(theMC), dir(std::filesystem::temp_directory_path() / (name + "_" + std::to_string(getpid()))),
          path(dir / "slotA.card")
    {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        CARDHostSetFile(path.string());
        restart();
    }
    ~SlotACard()
    {
        CARDHostReset();
        theMC = before;
        std::filesystem::remove_all(dir);
    }
    SlotACard(const SlotACard&) = delete;
    SlotACard& operator=(const SlotACard&) = delete;

    // theMC anew on the card in slot A.
    static void restart()
    {
        theMC = eMemoryCard();
        testing::internal::CaptureStdout();
        theMC.init();
        testing::internal::GetCapturedStdout();
    }

    const eMemoryCard before;
    const std::filesystem::path dir, path;
};
