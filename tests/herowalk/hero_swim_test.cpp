// The disc's pad script of the hero's swimming (demo/swim.pad) played by the
// program on the sample level: frames at fixed numbers, each showing a stage
// of his way into and through the pool, compared with the reviewed pictures
// (run_heroswim_<frame>). Run as the ctest pim2_hero_swim.
#include "padRun.h"

namespace {

const padrun::Stage kStages[] = {
    {894, "falling off the deck into the pool"},
    {1100, "swimming deep along the south wall, the channel's swimmer beyond"},
    {1300, "swimming up to the far wall before turning away from it"},
};

TEST(HeroSwim, FramesOfEachStage)
{
    // Short run: into the pool.
    padrun::expectStages("swim.pad", "run_heroswim_", kStages, 894);
}

} // namespace
