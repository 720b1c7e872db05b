// Level 1's pool heard (tools/gadgetdemo --wav, scenario "splash"): the
// hero walks off the deck and falls into the water at about frame 98, and
// his splash gadget plays the splash sound on the scene's ambient emitter,
// near him at 0.6 x 0.6 of full volume. The mix rises over the ambience
// for the splash's few tenths of a second, then falls back to it.
#include "scenarioWav.h"

namespace {

using scenariowav::rms;

TEST(SplashRun, TheSplashIsHeardAsHeFallsIn)
{
    const std::string wav = scenariowav::run("splash");
    // 300 frames at 60 a second: 5 s of sound.
    ASSERT_GE(wav.size(), 44u + 4 * 32000 * 4u);
    ASSERT_EQ(wav.compare(0, 4, "RIFF"), 0);

    const double before = rms(wav, 0.5, 1.5);
    const double splash = rms(wav, 1.6, 1.8);
    const double after = rms(wav, 2.5, 4.5);
    EXPECT_GT(splash, 1.15 * before) << "before " << before << ", splash " << splash;
    EXPECT_LT(std::fabs(after - before), 0.05 * before) << "before " << before << ", after " << after;
}

} // namespace
