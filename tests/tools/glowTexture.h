// The glow texture the disc's build compiled, copied into a test's disc
// folder: the effects herobuild hangs on a body's bones load it.
#pragma once

#include "../core/discFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

inline void copyGlow(const DiscFolder& disc)
{
    const char* const tex = "build/gcn/tex/particle/glow_tga.eb";
    std::ifstream in(std::string(PIM2_BINARY_DIR "/disc/output/") + tex, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_FALSE(bytes.empty()) << "the sample disc has no " << tex;
    disc.write(tex, bytes);
}
