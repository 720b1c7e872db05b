// The disc's jumping pad script (demo/jump.pad) played by the program on the
// sample level: frames at fixed numbers, each showing a stage of the hero's
// jumps, compared with the reviewed pictures (run_herojump_<frame>). Run as
// the ctest pim2_hero_jump.
#include "padRun.h"

namespace {

const padrun::Stage kStages[] = {
    {534, "walking away from the start, the camera behind him"},
    {638, "in the air, jumping onto the crate"},
    {714, "hanging from the EARWALK ceiling above the crate"},
    {784, "hanging from the moving ledge"},
    {864, "flown off the spring trunk towards the pit"},
    {929, "falling into the pit from the flight's end"},
};

TEST(HeroJump, FramesOfEachStage)
{
    padrun::expectStages("jump.pad", "run_herojump_", kStages);
}

} // namespace
