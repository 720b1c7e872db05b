// Level 1's shadow yard seen with and without shadows (tools/gadgetdemo,
// scenarios "shadow" and "shadownosv", frame 30): the same frame but for
// the darkening. The floor under the hanging crate and the hero's disc at
// his feet are darkened to about half; nothing else is. Under "-nosv" the
// casters are there all the same, so a darkening left in that run would
// show here as no difference.
#include "gx_util.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& file)
{
    std::stringstream text;
    text << std::ifstream(file).rdbuf();
    return text.str();
}

// The frame-30 picture of a scenario, as RGB.
std::vector<u8> picture(const fs::path& dir, const std::string& scenario, u32& w, u32& h)
{
    const fs::path out = dir / scenario;
    const std::string command = std::string(PIM2_BINARY_DIR "/tools/gadgetdemo ") + PIM2_BINARY_DIR "/disc " +
                                scenario + " " + out.string() + " > " + (dir / (scenario + ".txt")).string() +
                                " 2> " + (dir / (scenario + ".log")).string();
    EXPECT_EQ(std::system(command.c_str()), 0) << readFile(dir / (scenario + ".log"));
    std::vector<u8> rgb;
    EXPECT_TRUE(gxt::readPng((out / (scenario + "_00030_still.png")).string(), rgb, w, h));
    return rgb;
}

struct Region {
    const char* what;
    u32 x0, y0, x1, y1;
    int atLeast;
};

TEST(ShadowRun, OnlyTheShadowsAreDarkenedToAboutHalf)
{
    const fs::path dir = fs::temp_directory_path() / ("pim2_shadow_run_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    u32 w = 0, h = 0, w2 = 0, h2 = 0;
    const std::vector<u8> shadowed = picture(dir, "shadow", w, h);
    const std::vector<u8> plain = picture(dir, "shadownosv", w2, h2);
    ASSERT_EQ(w, w2);
    ASSERT_EQ(h, h2);
    ASSERT_EQ(shadowed.size(), size_t(w) * h * 3);
    ASSERT_EQ(plain.size(), shadowed.size());

    const Region regions[] = {
        {"the crate's shadow on the floor", 370, 260, 440, 300, 200},
        {"the hero's disc under his feet", 280, 340, 360, 400, 800},
    };
    int inRegion[2] = {0, 0};
    int elsewhere = 0;
    double ratioSum = 0;
    int darkened = 0;
    for (u32 y = 0; y < h; ++y)
        for (u32 x = 0; x < w; ++x) {
            const size_t at = (size_t(y) * w + x) * 3;
            const int s = shadowed[at] + shadowed[at + 1] + shadowed[at + 2];
            const int p = plain[at] + plain[at + 1] + plain[at + 2];
            if (s >= p - 6)
                continue;
            ++darkened;
            ratioSum += double(s) / double(p);
            bool inside = false;
            for (int r = 0; r < 2; ++r)
                if (x >= regions[r].x0 && x <= regions[r].x1 && y >= regions[r].y0 && y <= regions[r].y1) {
                    ++inRegion[r];
                    inside = true;
                }
            elsewhere += !inside;
        }
    for (int r = 0; r < 2; ++r)
        EXPECT_GE(inRegion[r], regions[r].atLeast) << regions[r].what;
    EXPECT_EQ(elsewhere, 0);
    ASSERT_GT(darkened, 0);
    // One minus the alpha's top bit: very nearly half.
    EXPECT_NEAR(ratioSum / darkened, 0.5, 0.06);
    fs::remove_all(dir);
}

} // namespace
