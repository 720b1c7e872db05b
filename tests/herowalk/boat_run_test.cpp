// The disc's pad script of the motorboat (demo/boat.pad) played by the
// program from its start: through the game's next-level cheat to the pier,
// then down its channel. Frames at fixed numbers, each showing a stage of
// the run, compared with the reviewed pictures (run_boat_<frame>), and the
// sounds the run's log shows: the engine started once, the splash played
// once on landing. Run as the ctest pim2_boat.
#include "padRun.h"

namespace {

const padrun::Stage kStages[] = {
    {1023, "scraping along the east wall"},
    {1163, "scraping along the west wall"},
    {1278, "up the middle of the channel to the ramp"},
    {1308, "flying off the ramp"},
    {1373, "back on the water, the rocks ahead"},
};

int count(const std::string& text, const std::string& line)
{
    int n = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
        ++n;
    return n;
}

TEST(BoatRun, FramesOfEachStageAndTheBoatsSounds)
{
    std::string log;
    // Played whole under the sanitizers too: a program stopped at the east
    // wall leaks the boat's engine sample at its exit.
    padrun::expectStages("boat.pad", "run_boat_", kStages, INT_MAX, &log);
    EXPECT_EQ(count(log, "sound: play objects\\\\motorowka\\\\engine.wav on &SceneAmbSndEmtr (volume 0, pitch 1, pan 0)"),
              1) << log;
    EXPECT_EQ(count(log, "sound: play objects\\\\motorowka\\\\splash.wav on &SceneAmbSndEmtr (volume 0.7, pitch 1, pan 0)"),
              1) << log;
}

} // namespace
