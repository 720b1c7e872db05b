// The disc's hero pad script (demo/walk.pad) played by the program on the
// sample level: frames at fixed numbers, each showing a stage of the walk,
// compared with the reviewed pictures (run_herowalk_<frame>). Run as the
// ctest pim2_hero_walk.
#include "padRun.h"

namespace {

const padrun::Stage kStages[] = {
    {469, "standing at the start, his companion beside him"},
    {509, "walking"},
    {582, "running over the turntable"},
    {679, "up the 10-unit step"},
    {691, "stopped below the slope too steep to walk up, sliding along its foot"},
    {707, "turning about"},
    {787, "standing again, back down off the step"},
};

TEST(HeroWalk, FramesOfEachStage)
{
    padrun::expectStages("walk.pad", "run_herowalk_", kStages);
}

} // namespace
