// The disc's pad script of the hero's board (demo/board.pad) played by the
// program on the sample level: frames at fixed numbers, each showing a stage
// of his way down the snow track, compared with the reviewed pictures
// (run_heroboard_<frame>). Run as the ctest pim2_hero_board.
#include "padRun.h"

namespace {

const padrun::Stage kStages[] = {
    {1114, "walking over the approach north of the terrain to the track"},
    {1204, "riding his board down the track"},
    {1276, "steered right, against the east wall"},
    {1334, "carried over the ramp, leaning"},
    {1406, "crouching in the jump zone"},
    {1426, "flying over the chasm to the navigation point"},
    {1464, "riding on after landing beyond the chasm"},
};

TEST(HeroBoard, FramesOfEachStage)
{
    // Short run: the approach to the track.
    padrun::expectStages("board.pad", "run_heroboard_", kStages, 1100);
}

} // namespace
