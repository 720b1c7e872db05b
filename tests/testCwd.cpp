// Every test binary runs in its own folder, as ctest runs it: the paths of the
// test data and of the build are relative to it (so that a compiler cache
// shares the test objects between checkouts), and a binary started by hand
// from elsewhere finds them too.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

const bool inOwnFolder = [] {
    char exe[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) {
        std::fprintf(stderr, "test: cannot find the test binary's folder\n");
        std::exit(1);
    }
    std::string dir(exe, static_cast<size_t>(n));
    dir.erase(dir.find_last_of('/') + 1);
    if (chdir(dir.c_str()) != 0) {
        std::fprintf(stderr, "test: cannot enter %s\n", dir.c_str());
        std::exit(1);
    }
    return true;
}();

}  // namespace
