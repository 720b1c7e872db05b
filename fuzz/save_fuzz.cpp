// Fuzz target: save data records read into a level list of three levels with
// progress, as the load screen does: beginLoad, serialize, endLoad. A refused
// or failed load must leave the list exactly as it was; a successful one must
// leave values the game can use, and save back to a record that loads again
// to the same list.
#include "game/LevelList.h"
#include "game/SaveGame.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

std::unique_ptr<eLevelList> makeList()
{
    auto list = std::make_unique<eLevelList>();
    for (const char* name : {"alpha", "hub", "gamma"})
        list->levels.add(new eLevelDesc(name));
    list->lastLevel = 1;
    list->currentLevel = 1;
    list->playTime = 61.5f;
    for (int id = 0; id < E_MAX_PERSISTENT_FLOATS; ++id)
        list->persistentFloats[id] = float(id) - 0.5f;
    list->numItems[1] = 4;
    eLevelDesc& hub = *list->levels[1];
    hub.accessible = true;
    hub.trackedCount = 40;
    hub.setGone(33);
    hub.collectedItems[2] = 2;
    return list;
}

// The list as its save record has it, and its session.
std::vector<uint8_t> image(eLevelList& list)
{
    static eSaveGame record;
    record.beginSave();
    list.serialize(record);
    record.endSave();
    std::vector<uint8_t> bytes(record.buffer, record.buffer + record.dataSize());
    bytes.push_back(uint8_t(list.currentLevel));
    return bytes;
}

[[noreturn]] void broken(const char* what)
{
    std::fprintf(stderr, "save_fuzz: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static eSaveGame record;
    auto list = makeList();
    const std::vector<uint8_t> before = image(*list);

    std::memset(record.buffer, 0, sizeof record.buffer);
    std::memcpy(record.buffer, data, std::min(size, sizeof record.buffer));
    bool ok = record.beginLoad(int(std::min<size_t>(size, 1 << 20)));
    if (ok) {
        ok = list->serialize(record);
        record.endLoad();
    }
    if (!ok) {
        if (image(*list) != before)
            broken("a refused or failed load changed the level list");
        return 0;
    }

    if (list->currentLevel != -1 || list->lastLevel < -1 || list->lastLevel >= list->levels.length())
        broken("a load left a session or a last level outside the list");
    for (float f : list->persistentFloats)
        if (!std::isfinite(f))
            broken("a load left a persistent float that is not finite");
    for (int i = 0; i < list->levels.length(); ++i)
        if (list->levels[i]->trackedCount < 0 || list->levels[i]->trackedCount > E_MAX_ACTORS_PER_LEVEL)
            broken("a load left a tracked count outside 0 to 512");

    // What loaded saves and loads again unchanged.
    const std::vector<uint8_t> loaded = image(*list);
    std::memcpy(record.buffer, loaded.data(), loaded.size() - 1);
    auto again = makeList();
    if (!record.beginLoad(int(loaded.size() - 1)) || !again->serialize(record) || record.endLoad() != 0)
        broken("a loaded list's record does not load");
    if (image(*again) != loaded)
        broken("a loaded list's record loads to another list");
    return 0;
}
