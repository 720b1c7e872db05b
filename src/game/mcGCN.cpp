/*
 * Keeps six save slots in one card file and steps the card through probe, mount, check and
 * free-space query before the file is used. A save reads an existing file into TempBuffer, patches
 * the header, the slot table and one data area there, and writes the whole buffer back. loadFile
 * takes the record size, and saveFile the other slots' entries, from _fileStruct in memory and not
 * from the file, so beginSearch has to run before them. The shared result holds the last card
 * code, and a pending reset is just a flag that the next finished step picks up.
 */
#include "game/mcGCN.h"

#include "card/card.h"
#include "core/Logf.h"
#include "core/fileio.h"
#include "tpl/tpl.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

eMemoryCard theMC;
alignas(32) uint8_t HeaderRGB5A3[eMemoryCard::headerSize];
const char PimSaveGameFileName[] = "pim_2_savegame";

namespace {

constexpr int kChan = CARD_SLOT_A;
constexpr int kSectorSize = 8192;
// The fixed figure the table search prints as the free space (14 sectors).
constexpr int kMcFreeSpace = 114688;
// GX_TF_RGB5A3, the texel format of the banner and the icon frames.
constexpr u32 kRGB5A3 = 5;

// The card library needs 32-byte alignment for its work area and transfer buffers, and it goes on
// using the work area while the card is mounted.
alignas(32) uint8_t CardWorkArea[CARD_WORKAREA_SIZE];
alignas(32) uint8_t TempBuffer[eMemoryCard::fileSize];
s32 result = CARD_RESULT_READY;
bool _WasResetPendingDefferedOp = false;

// The comment lines are part of the program.
[[maybe_unused]] const bool headerCommentsSet = [] {
    // The lengths 17 and 8 leave out the terminators; the rest of the two 32-byte lines is zero as
    // static storage.
    std::memcpy(HeaderRGB5A3, "Pim the marlopee\n", 17);
    std::memcpy(HeaderRGB5A3 + 32, "Quelm 2\n", 8);
    return true;
}();

uint32_t rotateLeft7(uint32_t v)
{
    // The top seven bits come back at the bottom: 0x80000001 becomes 0x000000C0.
    return v << 7 | v >> 25;
}

// The screens tell an I/O error from every other failure.
int saveAnswer(s32 r)
{
    return r == CARD_RESULT_IOERROR ? 1 : 2;
}

// Copies an image of a palette into the header image, when the palette has
// it with the size and format the file's layout is made for.
void copyImage(TEXPalette* palette, const char* file, u32 id, int width, int height, uint8_t* to)
{
    const TEXDescriptor* d = TEXGet(palette, id);
    const TEXImage* image = d ? d->image : nullptr;
    // Two bytes per texel: an icon frame of 32x32 takes 2048 bytes, the banner of 96x32 takes
    // 6144.
    const u32 bytes = u32(width * height * 2);
    if (!image || !image->data || image->width != width || image->height != height || image->format != kRGB5A3 ||
        image->size < bytes) {
        warningf("%s has no %ix%i RGB5A3 image %u; the card file shows it blank.", file, width, height, id);
        return;
    }
    std::memcpy(to, image->data, bytes);
}

} // namespace

void emc::resetPendingDefferedOp()
{
    _WasResetPendingDefferedOp = true;
}

// ---- the slot table -------------------------------------------------------------

uint32_t eMemoryCard::checkWord(const uint8_t* table)
{
    // Rotating after each addition makes the order of the words count, which a plain sum would
    // miss. The final complement turns the 0 of an all-zero table into 0xFFFFFFFF, so a blank
    // table with a blank check word does not pass.
    uint32_t h = 0;
    for (int i = 0; i < tableBytes; i += 4)
        h = rotateLeft7(h + readBig32(table + i));
    return ~h;
}

void eMemoryCard::tableToCard(const FileStruct& table, uint8_t* out)
{
    for (int s = 0; s < E_SLOTS; ++s) {
        // An entry is 40 bytes, the name and then the size: slot 2 starts at 80 and its size lies
        // at 116.
        uint8_t* entry = out + s * (E_NAME_SIZE + 4);
        // Unused name bytes are zero on the card.
        std::memset(entry, 0, E_NAME_SIZE);
        std::memcpy(entry, table.slot[s].name, strnlen(table.slot[s].name, E_NAME_SIZE - 1));
        writeBig32(entry + E_NAME_SIZE, table.slot[s].size);
    }
    writeBig32(out + tableBytes, table.checkWord);
}

void eMemoryCard::tableFromCard(const uint8_t* in, FileStruct& table)
{
    for (int s = 0; s < E_SLOTS; ++s) {
        const uint8_t* entry = in + s * (E_NAME_SIZE + 4);
        std::memcpy(table.slot[s].name, entry, E_NAME_SIZE);
        // A name from the card may fill its field.
        table.slot[s].name[E_NAME_SIZE - 1] = '\0';
        table.slot[s].size = readBig32(entry + E_NAME_SIZE);
    }
    table.checkWord = readBig32(in + tableBytes);
}

int eMemoryCard::slotOf(const char* name)
{
    // Just the first character counts: "3abc" is slot 3, while "6" and an empty name end in the
    // warning.
    if (name && name[0] >= '0' && name[0] < '0' + E_SLOTS)
        return name[0] - '0';
    warningf("the save slot name '%s' does not begin with a slot number 0-5.", name ? name : "");
    return -1;
}

// ---- start-up and the card check ------------------------------------------------

void eMemoryCard::init()
{
    CARDInit();
    // Before this, state is -1 and the card check answers busy without doing anything, so init has
    // to precede a waiting check.
    state = 0;
    freeBytes = -1;
    formatted = false;
    const char* const files[] = {"misc/gc/vorn.tpl", "misc/gc/bannerek.tpl"};
    for (const char* file : files) {
        eFS::notifyFileOpen(file);
        TEXPalette* palette = nullptr;
        TEXGetPalette(&palette, *(eFS::getCommonPath() + file));
        // A palette that cannot be read has said why; its pictures stay blank.
        if (!palette)
            continue;
        if (file == files[0]) {
            // Frame i goes to 6208 + 2048 * i, so the eighth ends at 22592, where the slot table
            // begins.
            for (int i = 0; i < iconFrames; ++i)
                copyImage(palette, file, u32(i), 32, 32, HeaderRGB5A3 + iconOffset + iconFrameBytes * i);
        } else {
            copyImage(palette, file, 0, 96, 32, HeaderRGB5A3 + bannerOffset);
        }
        TEXReleasePalette(&palette);
    }
}

// A call first collects the result of the operation begun earlier, then, unless that gave an
// answer, starts the next step. From 2 upwards state names the operation being waited for: 2 the
// mount, 3 the check, 4 the free-space query. A good card passes states 0 to 4 in five calls at
// best, the first four of which answer busy.
int eMemoryCard::testDeviceStatus()
{
    result = CARD_RESULT_BUSY;
    if (state >= 2) {
        result = CARDGetResultCode(kChan);
        if (result == CARD_RESULT_BUSY)
            return 1;
        // The finished result is dropped, and the switch below probes again within this same call.
        if (_WasResetPendingDefferedOp) {
            _WasResetPendingDefferedOp = false;
            state = 0;
        } else if (state == 2) {
            // A broken card or one with another encoding goes on to the check, which reports it as
            // unformatted. A code that none of the returns below covers leads to a new probe in
            // this call.
            if (result != CARD_RESULT_READY && result != CARD_RESULT_BROKEN && result != CARD_RESULT_ENCODING)
                state = 0;
            if (result == CARD_RESULT_FATAL_ERROR || result == CARD_RESULT_IOERROR)
                return 5;
            if (result == CARD_RESULT_WRONGDEVICE)
                return 3;
            if (result == CARD_RESULT_NOCARD)
                return 4;
        } else if (state == 3) {
            // Answer 2 with formatted false means a usable device that needs format() first. state
            // stays at 3 until format() or a pending reset takes it back to 0.
            if (result == CARD_RESULT_BROKEN || result == CARD_RESULT_ENCODING) {
                formatted = false;
                return 2;
            }
            if (result == CARD_RESULT_FATAL_ERROR || result == CARD_RESULT_IOERROR) {
                formatted = false;
                return 5;
            }
            if (result != CARD_RESULT_READY) {
                state = 0;
                return 4;
            }
        } else if (state == 4) {
            // The round is over: the next call probes again and so notices a card that was changed
            // meanwhile.
            state = 0;
            if (result == CARD_RESULT_READY || result == CARD_RESULT_BROKEN)
                return 2;
            return result == CARD_RESULT_FATAL_ERROR ? 5 : 4;
        }
    }
    switch (state) {
    case 0: {
        s32 memSize = 0, sectorSize = 0;
        result = CARDProbeEx(kChan, &memSize, &sectorSize);
        if (result == CARD_RESULT_BUSY)
            return 1;
        if (result == CARD_RESULT_WRONGDEVICE)
            return 3;
        if (result == CARD_RESULT_NOCARD)
            return 4;
        if (result == CARD_RESULT_FATAL_ERROR)
            return 5;
        // The file is laid out for 8192-byte sectors, 40960 being five of them, so another sector
        // size is answered as a wrong device.
        if (sectorSize != kSectorSize)
            return 3;
        state = 1;
        return 1;
    }
    case 1:
        CARDMountAsync(kChan, CardWorkArea, nullptr, nullptr);
        state = 2;
        return 1;
    case 2:
        CARDCheckAsync(kChan, nullptr);
        state = 3;
        return 1;
    case 3: {
        s32 bytes = 0, entries = 0;
        CARDFreeBlocks(kChan, &bytes, &entries);
        formatted = true;
        // Without a free directory entry no file can be created, so the free bytes then count as
        // 0.
        freeBytes = entries > 0 ? bytes : 0;
        state = 4;
        return 1;
    }
    default:
        return 1;
    }
}

int eMemoryCard::testDeviceStatus(bool wait)
{
    int answer = testDeviceStatus();
    // Steps without a pause in between, so the caller is held until the card gives an answer.
    while (wait && answer == 1)
        answer = testDeviceStatus();
    return answer;
}

bool eMemoryCard::format()
{
    if (formatted)
        return true;
    do {
        result = CARDFormat(kChan);
        // The check starts over whatever the outcome; formatted turns true when a new round has
        // passed, not here.
        state = 0;
    } while (result == CARD_RESULT_BUSY);
    return result == CARD_RESULT_READY;
}

// ---- the file -------------------------------------------------------------------

int eMemoryCard::openFile(CARDFileInfo& info)
{
    do
        result = CARDOpen(kChan, PimSaveGameFileName, &info);
    while (result == CARD_RESULT_BUSY);
    return result;
}

bool eMemoryCard::readStatus(CARDFileInfo& info, CARDStat& stat)
{
    std::memset(&stat, 0, sizeof stat);
    result = CARDGetStatus(kChan, info.fileNo, &stat);
    std::printf("cardStat.length %u\n", stat.length);
    std::printf("MC_FREE_SPACE : %i\n", kMcFreeSpace);
    if (result != CARD_RESULT_READY)
        return false;
    // saveFile puts the comments at 0 and the banner at 64. A file with other addresses has a
    // different layout and is not read.
    if (stat.commentAddr != 0) {
        std::printf("checkCardStat comment address check failed.\n");
        return false;
    }
    if (stat.iconAddr != bannerOffset) {
        std::printf("checkCardStat comment check failed.\n");
        return false;
    }
    return true;
}

// True means a table was read, even a damaged one; the slots are then all empty and tableDamaged
// tells the two cases apart.
bool eMemoryCard::beginSearch(const char*)
{
    tableLoaded = false;
    tableDamaged = false;
    std::memset(&_fileStruct, 0, sizeof _fileStruct);
    if (!formatted)
        return false;
    CARDFileInfo info;
    if (openFile(info) != CARD_RESULT_READY)
        return false;
    CARDStat stat;
    if (readStatus(info, stat)) {
        // The library reads in units of 512 bytes: 23040 is 45 of them and reaches past the check
        // word, which ends at 22836.
        result = CARDRead(&info, TempBuffer, searchBytes, 0);
        if (result != CARD_RESULT_READY) {
            CARDClose(&info);
            return false;
        }
        tableFromCard(TempBuffer + tableOffset, _fileStruct);
        tableLoaded = true;
        // Computed over the bytes as stored, because tableFromCard may have replaced the last byte
        // of a name.
        tableDamaged = checkWord(TempBuffer + tableOffset) != _fileStruct.checkWord;
        if (tableDamaged)
            std::memset(&_fileStruct, 0, sizeof _fileStruct);
    }
    CARDClose(&info);
    return tableLoaded;
}

int eMemoryCard::findSlotIndex(const char* name) const
{
    // A prefix match: "2" finds a slot named "2abc", and an empty name finds slot 0 whatever it
    // holds.
    const size_t n = std::strlen(name);
    for (int i = 0; i < E_SLOTS; ++i)
        if (std::strncmp(_fileStruct.slot[i].name, name, n) == 0)
            return i;
    return -1;
}

int eMemoryCard::getSlotLength(int i) const
{
    return i >= 0 && i < E_SLOTS ? int(_fileStruct.slot[i].size) : 0;
}

void eMemoryCard::getSlotName(int i, char* out) const
{
    if (i >= 0 && i < E_SLOTS)
        std::memcpy(out, _fileStruct.slot[i].name, strnlen(_fileStruct.slot[i].name, E_NAME_SIZE - 1) + 1);
    else
        out[0] = '\0';
}

bool eMemoryCard::loadFile(const char* name, char* out, int& size)
{
    const int s = slotOf(name);
    if (s < 0)
        return false;
    CARDFileInfo info;
    if (openFile(info) != CARD_RESULT_READY) {
        std::memset(&_fileStruct, 0, sizeof _fileStruct);
        return false;
    }
    CARDStat stat;
    if (!readStatus(info, stat)) {
        CARDClose(&info);
        return false;
    }
    const u32 length = std::min<u32>(stat.length, fileSize);
    // Areas past a short file read as empty, not as what the buffer held before.
    std::memset(TempBuffer + length, 0, fileSize - length);
    result = CARDRead(&info, TempBuffer, s32(length), 0);
    CARDClose(&info);
    if (result != CARD_RESULT_READY)
        return false;
    std::printf("_fileStruct.slot[slotID].size: %u\n", _fileStruct.slot[s].size);
    // An empty slot has size 0 and passes, so the call then succeeds with size 0.
    if (_fileStruct.slot[s].size > u32(slotBytes))
        return false;
    size = int(_fileStruct.slot[s].size);
    // The whole data area is copied whatever the record's length, so out needs room for slotBytes
    // bytes.
    std::memcpy(out, TempBuffer + dataOffset + slotBytes * s, slotBytes);
    return true;
}

int eMemoryCard::saveFile(const char* name, const unsigned short*, eSaveGame& data, bool erase)
{
    const int s = slotOf(name);
    if (s < 0)
        return 2;
    CARDFileInfo info;
    bool created = false;
    // Whatever kept the file from opening, creating it is tried next, and the caller gets the
    // answer for that attempt's failure.
    if (openFile(info) != CARD_RESULT_READY) {
        result = CARDCreate(kChan, PimSaveGameFileName, fileSize, &info);
        // A new file has no slots; entries left from an earlier table must not be written into it.
        std::memset(&_fileStruct, 0, sizeof _fileStruct);
        if (result != CARD_RESULT_READY)
            return saveAnswer(result);
        created = true;
    }
    CARDStat stat;
    result = CARDGetStatus(kChan, info.fileNo, &stat);
    if (result != CARD_RESULT_READY) {
        CARDClose(&info);
        return saveAnswer(result);
    }
    // A new file starts with empty data areas: the buffer still holds
    // whatever was read or written last, other slots' records among it.
    u32 length = 0;
    if (!created) {
        length = std::min<u32>(stat.length, fileSize);
        // The write below replaces the whole file, so the other slots' records survive only
        // through this read.
        result = CARDRead(&info, TempBuffer, s32(length), 0);
        if (result != CARD_RESULT_READY) {
            CARDClose(&info);
            return saveAnswer(result);
        }
    }
    std::memset(TempBuffer + length, 0, fileSize - length);

    CARDSetCommentAddress(&stat, 0);
    // The banner comes first in the picture data, so this is 64 and not iconOffset.
    CARDSetIconAddress(&stat, bannerOffset);
    CARDSetBannerFormat(&stat, CARD_STAT_BANNER_RGB5A3);
    CARDSetIconAnim(&stat, CARD_STAT_ANIM_BOUNCE);
    for (int i = 0; i < iconFrames; ++i) {
        CARDSetIconFormat(&stat, u32(i), CARD_STAT_ICON_RGB5A3);
        CARDSetIconSpeed(&stat, u32(i), CARD_STAT_SPEED_SLOW);
    }
    std::memcpy(TempBuffer, HeaderRGB5A3, headerSize);

    // A reference into the table in memory: after a success the change stays there, after a failed
    // write the entry is emptied.
    Slot& slot = _fileStruct.slot[s];
    std::memset(&slot, 0, sizeof slot);
    if (!erase) {
        std::strncpy(slot.name, name, E_NAME_SIZE - 1);
        slot.size = uint32_t(data.dataSize());
    }
    _fileStruct.checkWord = 0;
    tableToCard(_fileStruct, TempBuffer + tableOffset);
    // The word is computed from the stored bytes, so the table has to be in the buffer first. It
    // lies behind the 240 bytes it covers and does not change its own input.
    _fileStruct.checkWord = checkWord(TempBuffer + tableOffset);
    writeBig32(TempBuffer + checkWordOffset, _fileStruct.checkWord);
    if (erase)
        std::memset(TempBuffer + dataOffset + slotBytes * s, 0, slotBytes);
    else
        std::memcpy(TempBuffer + dataOffset + slotBytes * s, data.buffer, slotBytes);

    result = CARDWrite(&info, TempBuffer, fileSize, 0);
    if (result == CARD_RESULT_READY)
        result = CARDSetStatus(kChan, info.fileNo, &stat);
    // The file is closed either way, but after a failure the result of closing is dropped so that
    // the first error is the one reported.
    if (result != CARD_RESULT_READY)
        CARDClose(&info);
    else
        result = CARDClose(&info);
    if (result != CARD_RESULT_READY) {
        std::memset(&slot, 0, sizeof slot);
        return saveAnswer(result);
    }
    return 0;
}

int eMemoryCard::removeFile(const char* name)
{
    static const unsigned short empty[1] = {0};
    // With erase set, saveFile reads nothing from record; it just fills the parameter.
    return saveFile(name, empty, record, true);
}

bool eMemoryCard::deleteMasterFile()
{
    result = CARDDelete(kChan, PimSaveGameFileName);
    // The table in memory is emptied even when the deletion fails; the two flags below then keep
    // their values.
    std::memset(&_fileStruct, 0, sizeof _fileStruct);
    if (result != CARD_RESULT_READY)
        return false;
    tableLoaded = false;
    tableDamaged = false;
    return true;
}
