// The disc's hero pad script (demo/walk.pad) played by the program on the
// sample level: frames at fixed numbers, each showing a stage of the walk,
// compared with the reviewed pictures (run_herowalk_<frame>). Run as the
// ctest pim2_hero_walk.
#include "padRun.h"

namespace {

const padrun::Stage kStages[] = {
    {476, "standing at the start, his companion beside him"},
    {516, "walking"},
    {589, "running over the turntable"},
    {686, "up the 10-unit step"},
    {698, "stopped below the slope too steep to walk up, sliding along its foot"},
    {714, "turning about"},
    {794, "standing again, back down off the step"},
};

TEST(HeroWalk, FramesOfEachStage)
{
    padrun::expectStages("walk.pad", "run_herowalk_", kStages);
}

} // namespace
