// Level 1's generator room heard (tools/gadgetdemo --wav, scenario "arcs"):
// the hero stands near the coil, and the western arc's hum plays on its omni
// emitter while its cycle shows the arc (frames 1-120 and 181-302) and stops
// while it is hidden. Nothing else of the level is in hearing there.
#include "scenarioWav.h"

namespace {

using scenariowav::rms;

TEST(ArcsRun, TheHumFollowsTheWesternArc)
{
    const std::string wav = scenariowav::run("arcs");
    // 360 frames at 60 a second: 6 s of sound.
    ASSERT_GE(wav.size(), 44u + 5 * 32000 * 4u);
    ASSERT_EQ(wav.compare(0, 4, "RIFF"), 0);

    const struct {
        double from, to;
        bool humming;
    } rows[] = {{0.2, 1.9, true}, {2.1, 2.95, false}, {3.1, 4.9, true}, {5.1, 5.9, false}};
    const double loud = rms(wav, 0.2, 1.9);
    EXPECT_GT(loud, 100.0);
    for (const auto& row : rows) {
        const double level = rms(wav, row.from, row.to);
        SCOPED_TRACE(testing::Message() << row.from << " to " << row.to << " s: " << level);
        if (row.humming)
            EXPECT_GT(level, 0.8 * loud);
        else
            EXPECT_LT(level, 0.05 * loud);
    }
}

} // namespace
