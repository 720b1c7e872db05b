// Runs a fuzz target's inputs once each, outside libFuzzer: the regression
// corpus of findings is replayed by the normal and sanitizer test builds.
//   <target>_replay FILE|DIR...
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Supplied by the fuzz target linked with this program, whose main stands in for libFuzzer's.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fs = std::filesystem;

namespace {

// The path is printed before the target runs, so after a crash the last "replay:" line names the
// input at fault. An unreadable file ends the whole run with status 2.
void runOne(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "replay: cannot read %s\n", path.c_str());
        std::exit(2);
    }
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    std::fprintf(stderr, "replay: %s (%zu bytes)\n", path.c_str(), bytes.size());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
}

// The targets' scratch disc folders carry the process id.
void removeScratchFolders()
{
    const std::string pid = std::to_string(getpid());
    std::error_code ec;
    for (const fs::path& base : {fs::path("/dev/shm"), fs::temp_directory_path(ec)}) {
        for (const auto& e : fs::directory_iterator(base, ec)) {
            const std::string name = e.path().filename().string();
            // With process id 123, "pim2_stream_fuzz_123" has 20 characters and is compared from
            // 20 - 3 - 1 = 16, giving "_123". The underscore keeps a folder ending in "_4123" from
            // matching, and the size test keeps the subtraction from wrapping.
            if (name.rfind("pim2_", 0) == 0 && name.size() > pid.size() &&
                name.compare(name.size() - pid.size() - 1, std::string::npos, "_" + pid) == 0)
                fs::remove_all(e.path(), ec);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Must come before the first input, as targets prepare their state here.
    LLVMFuzzerInitialize(&argc, &argv);
    int runs = 0;
    for (int i = 1; i < argc; ++i) {
        std::vector<fs::path> inputs;
        if (fs::is_directory(argv[i])) {
            for (const auto& e : fs::directory_iterator(argv[i]))
                if (e.is_regular_file())
                    inputs.push_back(e.path());
            // Directory iteration has no set order; sorting makes runs repeatable.
            std::sort(inputs.begin(), inputs.end());
        } else {
            inputs.push_back(argv[i]);
        }
        for (const fs::path& p : inputs) {
            runOne(p);
            ++runs;
        }
    }
    removeScratchFolders();
    std::fprintf(stderr, "replay: %i inputs, none crashed\n", runs);
    return 0;
}
