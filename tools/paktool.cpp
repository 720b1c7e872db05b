// paktool: builds, lists and serves packed level streams (".PAK").
//
//   paktool build OUT.PAK NAME LIST   packs the files LIST names, in its order
//   paktool list FILE.PAK             prints the header, the parts and the items
//   paktool serve DISC GROUP LANG NAME...
//                                     opens DISC/output/<group>.pak through the
//                                     engine and loads the names in order; "-"
//                                     stands for the switch to the language part
//
// LIST has one file per line in the order the loader opens them: the name the
// loader passes, optionally followed by " = " and the host path of the file
// (relative to the list's folder; by default the name itself, with '/' for
// '\'). A line "[xx]" starts language xx's part; the lines before the
// first one are the neutral part. Empty lines and lines starting with '#'
// are ignored.
#include "fixture/fixture.h"

#include "core/fileio.h"
#include "dvd/dvd.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using fixture::Bytes;

namespace {

int usage()
{
    std::fprintf(stderr,
                 "usage: paktool build OUT.PAK NAME LIST\n"
                 "       paktool list FILE.PAK\n"
                 "       paktool serve DISC GROUP LANG NAME...\n");
    return 1;
}

bool readFile(const fs::path& p, Bytes& out)
{
    std::ifstream in(p, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad();
}

std::string trim(const std::string& s)
{
    const size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos)
        return "";
    const size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

int build(const char* outPath, const char* name, const char* listPath)
{
    std::ifstream list(listPath);
    if (!list) {
        std::fprintf(stderr, "paktool: cannot read %s\n", listPath);
        return 1;
    }
    const fs::path base = fs::path(listPath).parent_path();
    std::vector<fixture::PakFile> neutral;
    std::vector<fixture::PakLanguage> languages;
    std::string line;
    for (int number = 1; std::getline(list, line); ++number) {
        line = trim(line);
        if (line.empty() || line[0] == '#')
            continue;
        if (line.front() == '[' && line.back() == ']') {
            languages.push_back({line.substr(1, line.size() - 2), {}});
            continue;
        }
        fixture::PakFile file;
        std::string host;
        const size_t eq = line.find(" = ");
        if (eq != std::string::npos) {
            file.name = trim(line.substr(0, eq));
            host = trim(line.substr(eq + 3));
        } else {
            file.name = line;
            host = line;
            for (char& c : host)
                if (c == '\\')
                    c = '/';
        }
        if (!readFile(base / host, file.data)) {
            std::fprintf(stderr, "paktool: %s:%d: cannot read %s\n", listPath, number, (base / host).c_str());
            return 1;
        }
        (languages.empty() ? neutral : languages.back().files).push_back(std::move(file));
    }
    Bytes out;
    std::string error;
    if (!fixture::buildPak(name, neutral, languages, out, error)) {
        std::fprintf(stderr, "paktool: %s\n", error.c_str());
        return 1;
    }
    std::ofstream o(outPath, std::ios::binary);
    o.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
    if (!o.flush()) {
        std::fprintf(stderr, "paktool: cannot write %s\n", outPath);
        return 1;
    }
    std::printf("%s: %zu bytes\n", outPath, out.size());
    return 0;
}

// Lists one part's items; false when it is broken.
bool listPart(const Bytes& pak, size_t start, size_t size)
{
    size_t at = start;
    const size_t end = start + size;
    while (at + 128 <= end) {
        char name[113] = {0};
        std::memcpy(name, pak.data() + at + 16, 112);
        const uint32_t n = fixture::get32(pak, at + 4);
        if (std::memcmp(pak.data() + at, "item", 4) != 0) {
            std::printf("  %8zu  (no item entry)\n", at);
            return false;
        }
        if (n == 0 && !name[0])
            std::printf("  %8zu  (closing entry)\n", at);
        else
            std::printf("  %8zu  %10u  %s\n", at, n, name[0] ? name : "(fill)");
        at += 128 + ((uint64_t(n) + 127) & ~uint64_t(127));
    }
    if (at != end) {
        std::printf("  part ends inside an item\n");
        return false;
    }
    return true;
}

int list(const char* path)
{
    Bytes pak;
    if (!readFile(path, pak) || pak.size() < 384) {
        std::fprintf(stderr, "paktool: %s: not a stream\n", path);
        return 1;
    }
    char name[49] = {0};
    std::memcpy(name, pak.data() + 16, 48);
    const uint32_t neutral = fixture::get32(pak, 4);
    const uint32_t langs = fixture::get32(pak, 12);
    std::printf("magic %.4s, stream '%s', %zu bytes, neutral part %u bytes, %u languages\n",
                reinterpret_cast<const char*>(pak.data()), name, pak.size(), neutral, langs);
    if (neutral < 128 || neutral > pak.size() || langs > 8) {
        std::printf("broken header\n");
        return 1;
    }
    bool ok = true;
    std::printf("neutral part:\n");
    ok = listPart(pak, 128, neutral - 128) && ok;
    uint64_t offset = neutral;
    for (uint32_t i = 0; i < langs; ++i) {
        char code[5] = {0};
        std::memcpy(code, pak.data() + 64 + 8 * i, 4);
        const uint32_t size = fixture::get32(pak, 64 + 8 * i + 4);
        std::printf("language part '%s' at %llu, %u bytes:\n", code, (unsigned long long)offset, size);
        if (offset + size > pak.size()) {
            std::printf("  beyond the end of the file\n");
            return 1;
        }
        ok = listPart(pak, size_t(offset), size) && ok;
        offset += size;
    }
    return ok ? 0 : 1;
}

int serve(int argc, char** argv)
{
    DVDHostSetRoot(argv[2]);
    eFS::beginGroup(argv[3], argv[4]);
    for (int i = 5; i < argc; ++i) {
        if (std::strcmp(argv[i], "-") == 0) {
            eFS::startLang();
            std::printf("-- language part\n");
            continue;
        }
        unsigned size = 0;
        void* data = eFS::loadFile(argv[i], size, 0);
        std::printf("%s: %u bytes\n", argv[i], size);
        eFS::freeBuffer(data);
    }
    eFS::endGroup();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], "build") == 0)
        return build(argv[2], argv[3], argv[4]);
    if (argc == 3 && std::strcmp(argv[1], "list") == 0)
        return list(argv[2]);
    if (argc >= 5 && std::strcmp(argv[1], "serve") == 0)
        return serve(argc, argv);
    return usage();
}
