// savetool: shows and makes save data records.
//
//   savetool dump FILE                   prints the record field by field, or
//                                        why the game refuses it
//   savetool make LEVELS ITEMS OUT [SETTING...]
//                                        reads the level and item lists (plain
//                                        text, as in data/), starts a new game
//                                        and saves it to OUT
//
// Settings change the new game before it is saved:
//   last=N         the level entered last
//   time=S         the play time in seconds
//   pfI=V          persistent float I
//   totalT=N       the item total of type T
//   levelI=A,C,X,Y,Z
//                  level I's accessible flag, tracked count and collected
//                  items of the three types
//   goneI=B        sets bit B of level I's gone set
#include "core/Logf.h"
#include "dvd/dvd.h"
#include "game/LevelList.h"
#include "game/SaveGame.h"
#include "recordDump.h"
#include "script/scrambleKey.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

int usage()
{
    std::fprintf(stderr,
                 "usage: savetool dump FILE\n"
                 "       savetool make LEVELS ITEMS OUT [SETTING...]\n");
    return 1;
}

[[noreturn]] void fail(const char* format, const char* a = "", const char* b = "")
{
    std::fprintf(stderr, "savetool: ");
    std::fprintf(stderr, format, a, b);
    std::fprintf(stderr, "\n");
    std::exit(1);
}

// ---- dump -------------------------------------------------------------------

int dump(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        fail("cannot read %s", path);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    return dumpRecord("savetool", path, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// ---- make -------------------------------------------------------------------

std::vector<char> readText(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        fail("cannot read %s", path);
    return std::vector<char>((std::istreambuf_iterator<char>(in)), {});
}

// The lists go onto a scratch disc, scrambled as the game reads them.
void putOnDisc(const fs::path& disc, const char* name, std::vector<char> text)
{
    scrambleBuffer(reinterpret_cast<unsigned char*>(text.data()), unsigned(text.size()));
    std::ofstream(disc / "output" / name, std::ios::binary).write(text.data(), std::streamsize(text.size()));
}

int intArg(const std::string& setting, const std::string& text)
{
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || v < INT32_MIN || v > INT32_MAX)
        fail("bad number in setting %s", setting.c_str());
    return int(v);
}

eLevelDesc& levelArg(const std::string& setting, const std::string& text)
{
    const int i = intArg(setting, text);
    if (i < 0 || i >= theGame.levels.length())
        fail("no such level in setting %s", setting.c_str());
    return *theGame.levels[i];
}

void apply(const std::string& s)
{
    const size_t eq = s.find('=');
    if (eq == std::string::npos)
        fail("setting %s lacks '='", s.c_str());
    const std::string key = s.substr(0, eq), value = s.substr(eq + 1);
    auto keyIndex = [&](const char* prefix, int limit) {
        const int i = intArg(s, key.substr(std::strlen(prefix)));
        if (i < 0 || i >= limit)
            fail("index out of range in setting %s", s.c_str());
        return i;
    };
    if (key == "last") {
        theGame.lastLevel = intArg(s, value);
    } else if (key == "time") {
        theGame.playTime = std::strtof(value.c_str(), nullptr);
    } else if (key.rfind("pf", 0) == 0) {
        theGame.persistentFloats[keyIndex("pf", 32)] = std::strtof(value.c_str(), nullptr);
    } else if (key.rfind("total", 0) == 0) {
        theGame.numItems[keyIndex("total", 3)] = intArg(s, value);
    } else if (key.rfind("level", 0) == 0) {
        eLevelDesc& level = levelArg(s, key.substr(5));
        std::vector<int> v;
        for (size_t at = 0;;) {
            const size_t comma = value.find(',', at);
            v.push_back(intArg(s, value.substr(at, comma == std::string::npos ? comma : comma - at)));
            if (comma == std::string::npos)
                break;
            at = comma + 1;
        }
        if (v.size() != 5)
            fail("setting %s needs five values", s.c_str());
        level.accessible = v[0] != 0;
        level.trackedCount = v[1];
        for (int t = 0; t < 3; ++t)
            level.collectedItems[t] = v[2 + t];
    } else if (key.rfind("gone", 0) == 0) {
        eLevelDesc& level = levelArg(s, key.substr(4));
        const int b = intArg(s, value);
        if (b < 0 || b >= 512)
            fail("bit out of range in setting %s", s.c_str());
        level.goneSet[b / 32] |= 1u << (b % 32);
    } else {
        fail("unknown setting %s", s.c_str());
    }
}

int make(int argc, char** argv)
{
    const std::vector<char> levels = readText(argv[2]), items = readText(argv[3]);
    const fs::path out = argv[4];
    std::error_code ec;
    const fs::path disc = fs::temp_directory_path(ec) / ("savetool_" + std::to_string(getpid()));
    fs::create_directories(disc / "output", ec);
    putOnDisc(disc, "levels.ini", levels);
    putOnDisc(disc, "items.ini", items);
    DVDHostSetRoot(disc.string());
    theGame.initialize();
    fs::remove_all(disc, ec);
    theGame.newGame();
    for (int i = 5; i < argc; ++i)
        apply(argv[i]);

    static eSaveGame record;
    record.beginSave();
    if (!theGame.serialize(record))
        fail("the save failed");
    record.endSave();
    // Written beside the target first, so a failed write leaves no half file.
    const fs::path tmp = out.string() + ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(record.buffer), record.dataSize());
        if (!f.flush())
            fail("cannot write %s", tmp.c_str());
    }
    fs::rename(tmp, out, ec);
    if (ec)
        fail("cannot write %s", out.c_str());
    std::printf("%s: %i levels, %i bytes\n", out.c_str(), theGame.levels.length(), record.dataSize());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "dump") == 0)
        return dump(argv[2]);
    if (argc >= 5 && std::strcmp(argv[1], "make") == 0)
        return make(argc, argv);
    return usage();
}
