// Fuzz target: memory-card host files through the card stand-in and the
// game's save file code, as the screens use them: the card check, the slot
// table search, a load of every slot into a level list, then a save to slot
// 3. Slot names must come out terminated, loaded lengths within the record,
// and a save that answers 0 must load back; one that fails must leave the
// host file as it was.
#include "card/card.h"
#include "game/LevelList.h"
#include "game/SaveGame.h"
#include "game/mcGCN.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

std::string g_path;

std::unique_ptr<eLevelList> makeList()
{
    auto list = std::make_unique<eLevelList>();
    for (const char* name : {"alpha", "hub", "gamma"})
        list->levels.add(new eLevelDesc(name));
    list->lastLevel = 1;
    return list;
}

std::string hostBytes()
{
    std::ifstream in(g_path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

[[noreturn]] void broken(const char* what)
{
    std::fprintf(stderr, "card_fuzz: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Every change flushes the card file to the disk: in memory when the host has a memory file system.
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = tmp && *tmp ? tmp : "/tmp";
    if (access("/dev/shm", W_OK) == 0)
        folder = "/dev/shm";
    g_path = folder + "/pim2_fuzz_card_" + std::to_string(getpid()) + ".card";
    // The pictures are not read: the header image stays blank.
    CARDInit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        std::ofstream out(g_path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    CARDHostSetFile(g_path);
    static eMemoryCard mc;
    mc = eMemoryCard();
    mc.state = 0;
    if (mc.testDeviceStatus(true) != 2)
        return 0;
    // A card that needs formatting is formatted and checked again, as the start-up screen does.
    if (!mc.isFormated() && (!mc.format() || mc.testDeviceStatus(true) != 2 || !mc.isFormated()))
        return 0;
    mc.beginSearch("");
    for (int s = 0; s < eMemoryCard::E_SLOTS; ++s) {
        char name[64];
        std::memset(name, 'x', sizeof name);
        mc.getSlotName(s, name);
        if (strnlen(name, sizeof name) >= size_t(eMemoryCard::E_NAME_SIZE))
            broken("a slot name came out unterminated or too long");
        const int found = mc.findSlotIndex(name);
        if (found < 0 || found > s)
            broken("a slot's own name does not find it or an earlier slot");
        const char number[2] = {char('0' + s), '\0'};
        int length = -1;
        if (!mc.loadFile(number, reinterpret_cast<char*>(mc.record.buffer), length))
            continue;
        if (length < 0 || length > eSaveGame::E_SAVEGAME_SIZE)
            broken("a loaded record's length lies outside the record");
        auto list = makeList();
        if (mc.record.beginLoad(length) && list->serialize(mc.record))
            mc.record.endLoad();
    }

    // A save to slot 3 loads back, or leaves the card file as it was.
    const std::string before = hostBytes();
    auto list = makeList();
    list->playTime = 12.5f;
    mc.record.beginSave();
    list->serialize(mc.record);
    mc.record.endSave();
    const std::string saved(reinterpret_cast<const char*>(mc.record.buffer), size_t(mc.record.dataSize()));
    const int answer = mc.saveFile("3_fuzz", nullptr, mc.record, false);
    if (answer != 0) {
        if (answer != 1 && answer != 2)
            broken("a save answered other than 0, 1 or 2");
        if (hostBytes() != before)
            broken("a failed save changed the card file");
        return 0;
    }
    mc.beginSearch("");
    int length = -1;
    std::memset(mc.record.buffer, 0, sizeof mc.record.buffer);
    if (!mc.tableLoaded || mc.tableDamaged || mc.findSlotIndex("3_fuzz") != 3 ||
        !mc.loadFile("3", reinterpret_cast<char*>(mc.record.buffer), length) || length != int(saved.size()) ||
        std::memcmp(mc.record.buffer, saved.data(), saved.size()) != 0)
        broken("a save that answered 0 does not load back");
    return 0;
}
