// Level 1's rain meadow heard (tools/gadgetdemo --wav, scenario "rain"): the
// hero walks into the shower's zone at about frame 100, stands in the rain
// and walks out, and the shower fades out by frame 810. The rain's loop on
// the scene's ambient emitter follows the shower's visibility, so the mix is
// louder while it rains than before and after, over the same ambience.
#include "scenarioWav.h"

namespace {

using scenariowav::rms;

TEST(RainRun, TheLoopFollowsTheShowersVisibility)
{
    const std::string wav = scenariowav::run("rain");
    // 900 frames at 60 a second: 15 s of sound.
    ASSERT_GE(wav.size(), 44u + 14 * 32000 * 4u);
    ASSERT_EQ(wav.compare(0, 4, "RIFF"), 0);

    const double before = rms(wav, 0.0, 1.5);
    const double raining = rms(wav, 4.0, 12.0);
    const double after = rms(wav, 14.0, 15.0);
    EXPECT_GT(raining, 1.4 * before) << "before " << before << ", raining " << raining;
    EXPECT_GT(raining, 1.4 * after) << "after " << after << ", raining " << raining;
    // Back to the ambience alone once the shower has faded out.
    EXPECT_LT(std::fabs(after - before), 0.15 * before) << "before " << before << ", after " << after;
}

} // namespace
