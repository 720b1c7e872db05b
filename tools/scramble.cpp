// scramble IN OUT       writes IN scrambled (or, given a scrambled file,
//                       unscrambled) to OUT.
// scramble --disc DISC  scrambles in place every file under DISC/output/ whose
//                       path there names one of the files the game reads
//                       scrambled.
// The key and the file names are the game's own (script/scrambleKey.h).
#include "script/scrambleKey.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

static bool scrambleFile(const fs::path& in, const fs::path& out)
{
    std::ifstream src(in, std::ios::binary);
    if (!src) {
        std::fprintf(stderr, "scramble: cannot read '%s'\n", in.c_str());
        return false;
    }
    std::vector<unsigned char> data((std::istreambuf_iterator<char>(src)), std::istreambuf_iterator<char>());
    src.close();
    scrambleBuffer(data.data(), unsigned(data.size()));
    // Written beside the target first, so a failed write leaves no half file.
    const fs::path tmp = out.string() + ".tmp";
    std::ofstream dst(tmp, std::ios::binary | std::ios::trunc);
    dst.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    dst.close();
    std::error_code ec;
    if (!dst || (fs::rename(tmp, out, ec), ec)) {
        std::fprintf(stderr, "scramble: cannot write '%s'\n", out.c_str());
        fs::remove(tmp, ec);
        return false;
    }
    return true;
}

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--disc") {
        const fs::path root = fs::path(argv[2]) / "output";
        std::error_code ec;
        if (!fs::is_directory(root, ec)) {
            std::fprintf(stderr, "scramble: '%s' is not a folder\n", root.c_str());
            return 1;
        }
        for (const auto& e : fs::recursive_directory_iterator(root)) {
            if (!e.is_regular_file())
                continue;
            const std::string rel = fs::relative(e.path(), root).generic_string();
            if (isScrambledFileName(rel.c_str()) && !scrambleFile(e.path(), e.path()))
                return 1;
        }
        return 0;
    }
    if (argc == 3)
        return scrambleFile(argv[1], argv[2]) ? 0 : 1;
    std::fprintf(stderr, "usage: scramble IN OUT\n       scramble --disc DISC\n");
    return 1;
}
