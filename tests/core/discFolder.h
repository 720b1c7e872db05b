// A disc in a temporary folder for tests of the file service and what reads
// through it. Each test suite gets its own folder; the drive starts healthy.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dvd/dvd.h"

class DiscFolder {
public:
    explicit DiscFolder(const std::string& tag)
        : root(std::filesystem::temp_directory_path() / ("pim2_" + tag + "_" + std::to_string(getpid())))
    {
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "output");
        DVDHostSetRoot(root.string());
        DVDHostScriptDriveStatus({});
        DVDHostFailReads(0);
    }
    ~DiscFolder() { std::filesystem::remove_all(root); }

    // Writes a file under output/ (path relative to it, '/' separators).
    void write(const std::string& path, const std::vector<unsigned char>& bytes) const
    {
        const std::filesystem::path p = root / "output" / path;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    void write(const std::string& path, const std::string& text) const
    {
        write(path, std::vector<unsigned char>(text.begin(), text.end()));
    }
    std::vector<unsigned char> read(const std::string& path) const
    {
        std::ifstream in(root / "output" / path, std::ios::binary);
        return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
    }

    const std::filesystem::path root;
};
