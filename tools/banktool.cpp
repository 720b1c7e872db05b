// banktool DESC OUT: writes the synthesizer bank a text description gives
// (its statements in tools/bank/bankBuild.h) as OUT.wt and OUT.pcm.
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
    if (argc != 3) {
        std::fprintf(stderr, "usage: banktool DESC OUT\n");
        return 2;
    }
    Bank bank;
    std::string error;
    if (!readBankText(argv[1], bank, error)) {
        std::fprintf(stderr, "banktool: %s\n", error.c_str());
        return 1;
    }
    std::vector<uint8_t> wt, pcm;
    buildBank(bank, wt, pcm);
    const std::string out = argv[2];
    for (const auto& [path, bytes] : {std::pair{out + ".wt", &wt}, std::pair{out + ".pcm", &pcm}})
        if (!writeFile(path, *bytes)) {
            std::fprintf(stderr, "banktool: cannot write %s\n", path.c_str());
            return 1;
        }
    return 0;
}
