// The sample level's scene as the engine loads and draws it: terrain, wall
// and crate meshes, billboards, a skinned puppet, a scripted sentry's post
// and a scripted door with compiled textures, a turning platform and its landing, lit and fogged by their
// environment, static pillars and stones, an instanced field of rocks and
// two windmills sharing one external scene, against the reviewed picture.
#include "demoframe/demoScene.h"
#include "platform/gcn_starter.h"

#include "platform/vmuser.h"
#include "scene/engineRegistration.h"
#include "gx_util.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST(DemoScene, DrawnFromTheFixedViewpoint)
{
    static const bool ready = [] {
        engineRegistration();
        vminit();
        return true;
    }();
    ASSERT_TRUE(ready);
    vmbeginLoad();
    startDemoFrame(0.2f, 0.3f, 0.4f);
    const DemoFrame frame = drawDemoScene(PIM2_BINARY_DIR "/disc");
    gleFlip();
    gxt::expectGolden("demo_scene", frame.rgb, DemoFrame::kWidth, DemoFrame::kHeight, "render");
    const auto count = [&](const char* prefix) {
        return std::count_if(frame.calls.begin(), frame.calls.end(),
                             [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
    };
    // Each mesh (terrain, wall, crate, three billboards, the skinned puppet
    // and the scripted sentry's and beacon's posts, the door's two posts and
    // its leaf, the three visibility-set parts (tower, banner and lookout),
    // the turntable's deck and skirt and the landing on the way to it, lit
    // by the environment's sun, sky and lamp and fogged; four pillars, a glow and five stones outside
    // it, and the hanging course's two ceilings, two floor marks and lift
    // slab, the walking course's step top, step front and slope, the
    // companion's skinned body, the jumping course's crate, ceiling, ledge
    // slab and spring trunk's sides and top, and the four pieces of the yard of
    // the hero's modes the viewpoint stands in that lie in view, and the
    // pieces of the pool east of the terrain (with its swimmer), of the snow
    // track north of it and of the follow camera's course south-east of it
    // that lie in view, and the star's body, and the five meshes of the path movers that lie in view: the
    // movers' field far to the west, its ridge and what moves on it, and the pool's fish) drew through its display list; the rock
    // field's cube once per each of its 30 instances and the rock at the origin once, the windmill's tower and
    // four blades once per windmill; the motion-blur corner's floor and two vanes far below.
    EXPECT_EQ(count("GXCallDisplayList"), 11 + 3 + 3 + 1 + 10 + 5 + 30 + 1 + 2 * 5 + 3 + 1 + 5 + 4 + 39 + 4 + 1 + 5 + 3);
    EXPECT_GE(count("GXLoadLightObjImm"), 3);
    EXPECT_GE(count("GXSetFog(2, 450, 1200"), 1);
}
