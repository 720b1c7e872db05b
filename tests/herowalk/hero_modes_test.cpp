// The disc's pad script of the hero's ground modes (demo/modes.pad) played
// by the program on the sample level: frames at fixed numbers, each showing
// a stage of his way through the yard of the modes, compared with the
// reviewed pictures (run_heromodes_<frame>). Run as the ctest
// pim2_hero_modes.
#include "padRun.h"

namespace {

const padrun::Stage kStages[] = {
    {777, "on his way south past the door"},
    {1107, "pushing the crate towards its stop"},
    {1323, "sliding down the ice slope"},
    {1377, "riding down the swamp slide"},
    {1487, "strafing round the egg target, facing it"},
    {1539, "jumping while strafing, still facing the target"},
};

TEST(HeroModes, FramesOfEachStage)
{
    // Short run: the walk south past the door.
    padrun::expectStages("modes.pad", "run_heromodes_", kStages, 770);
}

} // namespace
