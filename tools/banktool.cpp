// banktool DESC OUT [--sf2]: writes the synthesizer bank a text description
// gives (its statements in tools/bank/bankBuild.h) as OUT.wt and OUT.pcm;
// with --sf2 also OUT.sf2, a SoundFont of the same zones for other
// synthesizers (the benchmark's reference plays it).
#include "bank/bankBuild.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace {

bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out.flush());
}

} // namespace

int main(int argc, char** argv)
{
    const bool sf2 = argc == 4 && std::string(argv[3]) == "--sf2";
    if (argc != 3 && !sf2) {
        std::fprintf(stderr, "usage: banktool DESC OUT [--sf2]\n");
        return 2;
    }
    Bank bank;
    std::string error;
    if (!readBankText(argv[1], bank, error)) {
        std::fprintf(stderr, "banktool: %s\n", error.c_str());
        return 1;
    }
    std::vector<uint8_t> wt, pcm, font;
    buildBank(bank, wt, pcm);
    const std::string out = argv[2];
    std::vector<std::pair<std::string, const std::vector<uint8_t>*>> files = {{out + ".wt", &wt}, {out + ".pcm", &pcm}};
    if (sf2) {
        font = buildSoundFont(bank);
        files.emplace_back(out + ".sf2", &font);
    }
    for (const auto& [path, bytes] : files)
        if (!writeFile(path, *bytes)) {
            std::fprintf(stderr, "banktool: cannot write %s\n", path.c_str());
            return 1;
        }
    return 0;
}
