// mkdisc SOURCE DISC: lays out the sample disc. Every file below SOURCE is
// copied to DISC/output/ with its path in lower case, as the game opens it.
// README files are sources' documentation and stay behind, and so does the
// top folder "textures": pictures that ebtool compiles into the disc.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

static std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return (char)std::tolower(c); });
    return s;
}

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: mkdisc SOURCE DISC\n");
        return 1;
    }
    fs::path src = argv[1], disc = argv[2];
    std::error_code ec;
    if (!fs::is_directory(src, ec)) {
        std::fprintf(stderr, "mkdisc: '%s' is not a folder\n", argv[1]);
        return 1;
    }
    fs::path out = disc / "output";
    fs::remove_all(disc, ec);
    fs::create_directories(out, ec);
    if (ec) {
        std::fprintf(stderr, "mkdisc: cannot create '%s': %s\n", out.c_str(), ec.message().c_str());
        return 1;
    }
    for (const auto& e : fs::recursive_directory_iterator(src)) {
        if (!e.is_regular_file())
            continue;
        fs::path rel = fs::relative(e.path(), src);
        std::string name = rel.filename().string();
        if (name == "README.md" || name == "CMakeLists.txt" || *rel.begin() == "textures")
            continue;
        fs::path to = out / lower(rel.string());
        fs::create_directories(to.parent_path(), ec);
        if (ec || !fs::copy_file(e.path(), to, fs::copy_options::overwrite_existing, ec)) {
            std::fprintf(stderr, "mkdisc: cannot copy '%s': %s\n", e.path().c_str(), ec.message().c_str());
            return 1;
        }
    }
    return 0;
}
