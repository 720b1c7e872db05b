// cardtool: makes and shows memory cards in the console stand-in's host format.
//
//   cardtool create FILE [unformatted]  a card of 4 megabits without files,
//                                       formatted unless asked otherwise
//   cardtool list FILE                  its files; of the game's save file the
//                                       slots, their sizes and the check word
//   cardtool dump FILE SLOT             the record in save slot SLOT (0-5),
//                                       printed as savetool prints records
//   cardtool fixtures DIR               writes the test and fuzz cards (below)
//
// The fixtures are saved through the game's own memory-card code:
//   slots0.card         the save file with an empty table
//   slots1.card         one played game of 3 levels in slot 2
//   slots6.card         six games of 3 levels
//   damaged_check.card  slots1.card with a wrong check word
//   wrong_comment.card  slots1.card whose comment address is 32
//   bad_checksum.card   slots1.card with a changed record byte
//   levels1.card        a record of 1 level in slot 0
//   levels29.card       a record of 29 levels in slot 5
//   table_only.card     slots1.card's save file cut to its first 23,040 bytes
#include "card/card.h"
#include "game/LevelList.h"
#include "game/SaveGame.h"
#include "game/mcGCN.h"
#include "recordDump.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace {

int usage()
{
    std::fprintf(stderr,
                 "usage: cardtool create FILE [unformatted]\n"
                 "       cardtool list FILE\n"
                 "       cardtool dump FILE SLOT\n"
                 "       cardtool fixtures DIR\n");
    return 1;
}

[[noreturn]] void fail(const std::string& message)
{
    std::fprintf(stderr, "cardtool: %s\n", message.c_str());
    std::exit(1);
}

CARDHostImage readCard(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        fail("cannot read " + path);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    CARDHostImage image;
    std::string why;
    if (!CARDHostDecode(bytes, image, why))
        fail(path + " " + why);
    return image;
}

void writeCard(const std::string& path, const CARDHostImage& image)
{
    const std::string bytes = CARDHostEncode(image);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out.write(bytes.data(), std::streamsize(bytes.size())) || !out.flush())
        fail("cannot write " + path);
}

CARDHostFile* saveFileOf(CARDHostImage& image)
{
    for (CARDHostFile& f : image.files)
        if (f.name == PimSaveGameFileName)
            return &f;
    return nullptr;
}

// The slot table of a save file, when the file holds one.
bool tableOf(const CARDHostFile& file, eMemoryCard::FileStruct& table, uint32_t& computed)
{
    if (file.data.size() < size_t(eMemoryCard::checkWordOffset + 4))
        return false;
    const auto* bytes = reinterpret_cast<const uint8_t*>(file.data.data());
    eMemoryCard::tableFromCard(bytes + eMemoryCard::tableOffset, table);
    computed = eMemoryCard::checkWord(bytes + eMemoryCard::tableOffset);
    return true;
}

int list(const std::string& path)
{
    CARDHostImage image = readCard(path);
    u32 used = 0;
    for (const CARDHostFile& f : image.files)
        used += CARDHostSectorsOf(u32(f.data.size()));
    static const char* const states[] = {"unformatted", "formatted", "formatted for another region"};
    std::printf("card: %u megabits, %s, %zu files, %u of %u sectors free\n", image.memSize, states[image.formatted],
                image.files.size(), CARDHostUserSectors(image.memSize) - used, CARDHostUserSectors(image.memSize));
    for (const CARDHostFile& f : image.files)
        std::printf("file \"%s\": %zu bytes, comment address %u, icon address %u, banner format %u, "
                    "icon animation %s\n",
                    f.name.c_str(), f.data.size(), f.stat.commentAddr, f.stat.iconAddr, CARDGetBannerFormat(&f.stat),
                    CARDGetIconAnim(&f.stat) ? "bounce" : "loop");
    const CARDHostFile* save = saveFileOf(image);
    if (!save) {
        std::printf("no save file\n");
        return 0;
    }
    eMemoryCard::FileStruct table;
    uint32_t computed;
    if (!tableOf(*save, table, computed)) {
        std::printf("save file: too short for its slot table\n");
        return 0;
    }
    std::printf("save file: check word 0x%08x, computed 0x%08x (%s)\n", table.checkWord, computed,
                table.checkWord == computed ? "good" : "damaged: the game clears the table");
    for (int s = 0; s < eMemoryCard::E_SLOTS; ++s) {
        if (table.slot[s].name[0] || table.slot[s].size)
            std::printf("slot %i: \"%s\", %u bytes\n", s, table.slot[s].name, table.slot[s].size);
        else
            std::printf("slot %i: empty\n", s);
    }
    return 0;
}

int dump(const std::string& path, const char* slotText)
{
    CARDHostImage image = readCard(path);
    const int s = eMemoryCard::slotOf(slotText);
    if (s < 0 || slotText[1])
        fail(std::string("no save slot ") + slotText);
    const CARDHostFile* save = saveFileOf(image);
    if (!save)
        fail(path + " holds no save file");
    eMemoryCard::FileStruct table;
    uint32_t computed;
    if (!tableOf(*save, table, computed))
        fail(path + ": the save file is too short for its slot table");
    if (computed != table.checkWord)
        std::printf("the slot table's check word is wrong: the game would find no saves\n");
    const uint32_t size = table.slot[s].size;
    if (size > uint32_t(eMemoryCard::slotBytes))
        fail("slot " + std::to_string(s) + " records " + std::to_string(size) + " bytes, more than its 2560");
    // Bytes past a short file read as zero, as the game reads them.
    std::string area = save->data.substr(std::min(save->data.size(), size_t(eMemoryCard::dataOffset) +
                                                                         size_t(eMemoryCard::slotBytes) * size_t(s)));
    area.resize(size, '\0');
    const std::string what = path + " slot " + std::to_string(s);
    return dumpRecord("cardtool", what.c_str(), reinterpret_cast<const uint8_t*>(area.data()), area.size());
}

// ---- fixtures -----------------------------------------------------------------

// A level list of n levels with some progress in each.
std::unique_ptr<eLevelList> playedList(int n, int seed)
{
    auto list = std::make_unique<eLevelList>();
    for (int i = 0; i < n; ++i)
        list->levels.add(new eLevelDesc(eString(("level" + std::to_string(i + 1)).c_str())));
    list->lastLevel = n - 1;
    list->playTime = 60.0f * float(seed + 1);
    list->numItems[0] = 10 * seed;
    list->persistentFloats[6] = float(seed);
    for (int i = 0; i < n; ++i) {
        eLevelDesc& l = *list->levels[i];
        l.accessible = i <= seed;
        l.trackedCount = i + seed;
        l.collectedItems[0] = seed;
    }
    return list;
}

// Saves a game of `levels` levels to each slot named, through the game's code.
void saveGames(const fs::path& card, const char* slots, int levels)
{
    CARDHostSetFile(card.string());
    eMemoryCard mc;
    // No pictures: the banner and icons stay blank.
    CARDInit();
    mc.state = 0;
    if (mc.testDeviceStatus(true) != 2)
        fail("the card stand-in refuses " + card.string());
    for (const char* c = slots; *c; ++c) {
        const int seed = *c - '0';
        auto list = playedList(levels, seed);
        mc.record.beginSave();
        if (!list->serialize(mc.record))
            fail("the save failed");
        mc.record.endSave();
        char name[eMemoryCard::E_NAME_SIZE];
        std::snprintf(name, sizeof name, "%c_%02d_%03d_%04d_%03d_%03d_%05d", *c, levels, seed, 60 * (seed + 1), 0, 0,
                      10 * seed);
        if (mc.saveFile(name, nullptr, mc.record, false) != 0)
            fail("cannot save to " + card.string());
    }
    if (!*slots && mc.removeFile("0") != 0)
        fail("cannot save to " + card.string());
    CARDHostReset();
}

// A copy of a card with its save file changed.
template <class Change>
void variant(const fs::path& from, const fs::path& to, Change change)
{
    CARDHostImage image = readCard(from.string());
    change(*saveFileOf(image));
    writeCard(to.string(), image);
}

int fixtures(const fs::path& dir)
{
    std::error_code ec;
    fs::create_directories(dir, ec);
    for (const char* name : {"slots0.card", "slots1.card", "slots6.card", "levels1.card", "levels29.card"})
        fs::remove(dir / name, ec);
    saveGames(dir / "slots0.card", "", 3);
    saveGames(dir / "slots1.card", "2", 3);
    saveGames(dir / "slots6.card", "012345", 3);
    saveGames(dir / "levels1.card", "0", 1);
    saveGames(dir / "levels29.card", "5", 29);
    variant(dir / "slots1.card", dir / "damaged_check.card",
            [](CARDHostFile& f) { f.data[eMemoryCard::checkWordOffset + 3] ^= 1; });
    variant(dir / "slots1.card", dir / "wrong_comment.card", [](CARDHostFile& f) { f.stat.commentAddr = 32; });
    variant(dir / "slots1.card", dir / "bad_checksum.card",
            [](CARDHostFile& f) { f.data[eMemoryCard::dataOffset + 2 * eMemoryCard::slotBytes + 20] ^= 0x40; });
    variant(dir / "slots1.card", dir / "table_only.card",
            [](CARDHostFile& f) { f.data.resize(eMemoryCard::searchBytes); });
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "create" && (argc == 3 || (argc == 4 && std::strcmp(argv[3], "unformatted") == 0))) {
        CARDHostImage image;
        image.formatted = argc == 4 ? 0 : 1;
        writeCard(argv[2], image);
        return 0;
    }
    if (command == "list" && argc == 3)
        return list(argv[2]);
    if (command == "dump" && argc == 4)
        return dump(argv[2], argv[3]);
    if (command == "fixtures" && argc == 3)
        return fixtures(argv[2]);
    return usage();
}
