// Shared by the fuzz targets of the text readers: a disc folder of their own,
// and fatal errors that hand control back to the fuzzer.
#pragma once

#include "dvd/dvd.h"
#include "fuzz/fuzzFatal.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

// A fresh disc under the temporary folder (scripts/fuzz removes it).
inline const std::filesystem::path& fuzzDisc(const char* tag)
{
    static const std::filesystem::path root = [tag] {
        std::filesystem::path p =
            std::filesystem::temp_directory_path() / ("pim2_fuzz_" + std::string(tag) + "_" + std::to_string(getpid()));
        std::filesystem::remove_all(p);
        std::filesystem::create_directories(p / "output");
        DVDHostSetRoot(p.string());
        errorfHook = fuzzFatal;
        return p;
    }();
    return root;
}

inline void fuzzWrite(const std::filesystem::path& root, const std::string& name, const uint8_t* data, size_t n)
{
    const std::filesystem::path p = root / "output" / name;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), std::streamsize(n));
}

// An input holding two files: cut at its first 0xFF byte, which belongs to
// neither; without one the second file is empty.
struct FuzzTwoFiles {
    const uint8_t* first;
    size_t firstSize;
    const uint8_t* second;
    size_t secondSize;
};

inline FuzzTwoFiles fuzzSplit(const uint8_t* data, size_t size)
{
    const uint8_t* cut = static_cast<const uint8_t*>(std::memchr(data, 0xFF, size));
    const size_t firstSize = cut ? size_t(cut - data) : size;
    const size_t secondSize = cut ? size - firstSize - 1 : 0;
    return {data, firstSize, data + size - secondSize, secondSize};
}
