// The disc's jumping pad script (demo/jump.pad) played by the program on the
// sample level: frames at fixed numbers, each showing a stage of the hero's
// jumps, compared with the reviewed pictures (run_herojump_<frame>). Run as
// the ctest pim2_hero_jump.
#include "padRun.h"

namespace {

const padrun::Stage kStages[] = {
    {520, "walking away from the start, the camera behind him"},
    {760, "in the air, arms and legs out in the fall track"},
    {830, "arms thrown up, off the ground"},
};

TEST(HeroJump, FramesOfEachStage)
{
    padrun::expectStages("jump.pad", "run_herojump_", kStages);
}

} // namespace
