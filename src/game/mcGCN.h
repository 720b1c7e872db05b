// The game's save file on the memory card in slot A: "pim_2_savegame", 40,960
// bytes holding the card's comment lines, the banner and the animated icon, a
// table of six save slots with a check word, and six data areas of one save
// record each. theMC also runs the card check, a small state machine that the
// start-up, save and load screens advance once per frame.
//
// The file is big-endian: the slot sizes and the check word are converted
// when the table moves between the card and memory.
#pragma once

#include "game/SaveGame.h"

#include <cstdint>

struct CARDFileInfo;
struct CARDStat;

namespace emc {
// The next card check that finds a started operation finished starts over
// from the probe.
void resetPendingDefferedOp();
} // namespace emc

class eMemoryCard {
public:
    static constexpr int E_SLOTS = 6;
    static constexpr int E_NAME_SIZE = 36;
    static constexpr int fileSize = 40960;
    static constexpr int headerSize = 22592;     // comments, banner and icon
    static constexpr int bannerOffset = 64;
    static constexpr int bannerBytes = 96 * 32 * 2;
    static constexpr int iconOffset = 6208;
    static constexpr int iconFrameBytes = 32 * 32 * 2;
    static constexpr int iconFrames = 8;
    static constexpr int tableOffset = 22592;
    static constexpr int tableBytes = 240;        // the six entries
    static constexpr int checkWordOffset = 22832;
    static constexpr int dataOffset = 22836;      // slot s at dataOffset + slotBytes × s
    static constexpr int slotBytes = eSaveGame::E_SAVEGAME_SIZE;
    static constexpr int searchBytes = 23040;     // what the table search reads
    static constexpr int unformattedFreeSpace = 0x76000;

    struct Slot {
        char name[E_NAME_SIZE]; // always terminated
        uint32_t size;          // record length in bytes, 0 when empty
    };
    struct FileStruct {
        Slot slot[E_SLOTS];
        uint32_t checkWord;
    };

    int32_t state = -1;
    int32_t freeBytes = -1;
    bool formatted = false;
    bool tableLoaded = false;
    bool tableDamaged = false;
    FileStruct _fileStruct = {};
    eSaveGame record;

    // Starts the card library and fills the header image's pictures from
    // "misc/gc/vorn.tpl" and "misc/gc/bannerek.tpl".
    void init();
    // One step of the card check: 1 busy, 2 ready, 3 wrong device, 4 no card
    // or an unusable card, 5 fatal error.
    int testDeviceStatus();
    // With wait, steps while the answer is 1.
    int testDeviceStatus(bool wait);
    bool isConnected() const { return true; }
    bool isFormated() const { return formatted; }
    int getFreeSpace() const { return formatted ? freeBytes : unformattedFreeSpace; }
    bool format();
    // Reads the slot table into memory; sets tableLoaded, and tableDamaged
    // (with the table cleared) when its check word is wrong.
    bool beginSearch(const char* name);
    // The first slot whose name begins with name; -1 when none.
    int findSlotIndex(const char* name) const;
    int getSlotLength(int i) const;
    // Copies slot i's name (at most E_NAME_SIZE bytes with the terminator) to out.
    void getSlotName(int i, char* out) const;
    // Reads the slot numbered by name's first character: slotBytes bytes to
    // out and the record's length to size.
    bool loadFile(const char* name, char* out, int& size);
    // Writes record to the slot numbered by name's first character, or
    // empties it with erase: 0 done, 1 an I/O error, 2 any other failure.
    // text is not used.
    int saveFile(const char* name, const unsigned short* text, eSaveGame& record, bool erase);
    int removeFile(const char* name);
    bool deleteMasterFile();

    // The slot a name stands for (its first character '0'-'5'); -1 with a
    // warning for any other name, which must not reach the table.
    static int slotOf(const char* name);
    // The check word of the table's 240 bytes as stored on the card.
    static uint32_t checkWord(const uint8_t* table);
    // The table in memory as the card stores it (244 bytes, check word
    // included), and back; names read are cut to 35 characters and terminated.
    static void tableToCard(const FileStruct& table, uint8_t* out);
    static void tableFromCard(const uint8_t* in, FileStruct& table);

private:
    int openFile(CARDFileInfo& info);
    // Reads the status and checks that the file is the game's; prints what
    // the screens' developers rely on.
    bool readStatus(CARDFileInfo& info, CARDStat& stat);
};

extern eMemoryCard theMC;
// The first part of the file: comment lines built in, pictures from init.
extern uint8_t HeaderRGB5A3[eMemoryCard::headerSize];
extern const char PimSaveGameFileName[];
