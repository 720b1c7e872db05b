// The disc's pad script of the hero's ground modes (demo/modes.pad) played
// by the program on the sample level: frames at fixed numbers, each showing
// a stage of his way through the yard of the modes, compared with the
// reviewed pictures (run_heromodes_<frame>). Run as the ctest
// pim2_hero_modes.
#include "padRun.h"

namespace {

const padrun::Stage kStages[] = {
    {784, "on his way south past the door"},
    {1114, "pushing the crate towards its stop"},
    {1429, "sliding down the ice slope"},
    {1479, "riding down the swamp slide"},
    {1544, "strafing round the egg target, facing it"},
    {1587, "jumping while strafing, still facing the target"},
};

TEST(HeroModes, FramesOfEachStage)
{
    // Short run: the walk south past the door.
    padrun::expectStages("modes.pad", "run_heromodes_", kStages, 770);
}

} // namespace
