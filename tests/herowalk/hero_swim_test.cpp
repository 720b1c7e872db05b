// The disc's pad script of the hero's swimming (demo/swim.pad) played by the
// program on the sample level: frames at fixed numbers, each showing a stage
// of his way into and through the pool, compared with the reviewed pictures
// (run_heroswim_<frame>). Run as the ctest pim2_hero_swim.
#include "padRun.h"

namespace {

const padrun::Stage kStages[] = {
    {908, "falling off the deck into the pool"},
    {1114, "deep off the south wall at the channel's swimmer's depth, his nose coming up"},
    {1274, "rising under the pool's rim, the channel's swimmer far below"},
    {1314, "risen to just under the surface"},
};

TEST(HeroSwim, FramesOfEachStage)
{
    // Short run: into the pool.
    padrun::expectStages("swim.pad", "run_heroswim_", kStages, 894);
}

} // namespace
