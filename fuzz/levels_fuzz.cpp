// Fuzz target: the level list's two files through initialize. The input is
// cut at its first 0xFF byte into "levels.ini" and "items.ini", stored
// scrambled as the disc holds them; the list read is then used as the game
// uses it: a new game, each level found by its name and aliases, the item
// totals and the listing.
#include "fuzz/fuzzDisc.h"
#include "game/LevelList.h"
#include "script/scrambleKey.h"

#include <vector>

namespace {

void writeScrambled(const std::filesystem::path& root, const char* name, const uint8_t* data, size_t n)
{
    std::vector<uint8_t> bytes(data, data + n);
    scrambleBuffer(bytes.data(), unsigned(bytes.size()));
    fuzzWrite(root, name, bytes.data(), bytes.size());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::filesystem::path& root = fuzzDisc("levels");
    const FuzzTwoFiles in = fuzzSplit(data, size);
    writeScrambled(root, "levels.ini", in.first, in.firstSize);
    writeScrambled(root, "items.ini", in.second, in.secondSize);
    theGame.levels.create(0, 0);
    theGame.listingOff = false;
    try {
        theGame.initialize();
        theGame.newGame();
        for (const eRef<eLevelDesc>& level : theGame.levels) {
            theGame.find(level->name);
            for (const eString& alias : level->aliases)
                theGame.find(alias);
        }
        for (int t = 0; t < E_MAX_ITEMS_TO_COLLECT; ++t)
            theGame.getMaxItems(t);
        theGame.getNumAccessibleLevels();
        theGame.dumpItems("fuzz");
    } catch (const FuzzFatal&) {
    }
    return 0;
}
