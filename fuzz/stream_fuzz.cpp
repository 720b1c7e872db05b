// Opens any bytes as a packed stream and reads files from it the way the
// level loader does: neutral files, an archive read in place, the switch to
// the language part, a language file. Every input must be served or stop
// with a fatal message.
#include "fuzzSupport.h"

#include "core/fileio.h"
#include "dvd/dvd.h"

#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

E_REGISTER_CLASS(FuzzNode, 0x7EF00001, eRefCounter, &eObject::handler)

namespace {
std::filesystem::path g_pak;

void loadAndFree(const char* name)
{
    unsigned size = 0;
    eFS::freeBuffer(eFS::loadFile(name, size, 1));
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    errorfHook = &fuzzFatal;
    // The rebuild and language notices would only slow the run down.
    if (!std::freopen("/dev/null", "w", stdout))
        return 1;
    const std::filesystem::path base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp";
    const std::filesystem::path disc = base / ("pim2_stream_fuzz_" + std::to_string(getpid()));
    std::filesystem::create_directories(disc / "output");
    g_pak = disc / "output" / "fuzz.pak";
    DVDHostSetRoot(disc.string());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        std::ofstream out(g_pak, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    // Freed after the reading, also one a fatal error stopped half way.
    std::unique_ptr<eArchive> ar;
    try {
        eFS::beginGroup("fuzz", "de");
        loadAndFree("a");
        ar = std::make_unique<eArchive>();
        ar->load("arc");
        ar->loadBegin(eArchive::kOldestVersion, eArchive::kCurrentVersion, false);
        eSerializable* root = nullptr;
        ar->serializeObject(root);
        freeLoadedObjects(*ar);
        ar->loadClose();
        const int h = eFS::openFile("b");
        unsigned char piece[100];
        for (int left = eFS::fileSize(h); left > 0; left -= 100)
            eFS::readFile(h, piece, left < 100 ? unsigned(left) : 100u);
        eFS::closeFile(h);
        eFS::startLang();
        loadAndFree("l");
    } catch (const FuzzFatal&) {
    }
    if (ar) {
        freeLoadedObjects(*ar);
        // The stream is dropped whole below: skipping the rest of the file
        // now could stop again.
        ar->fileHandle = -1;
        ar.reset();
    }
    if (eFS::isInStreamMode())
        eFS::endGroup();
    return 0;
}
