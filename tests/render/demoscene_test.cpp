// The sample level's scene as the engine loads and draws it: terrain, wall
// and crate meshes with compiled textures, against the reviewed picture.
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
    // Each mesh drew through its display list.
    EXPECT_EQ(std::count_if(frame.calls.begin(), frame.calls.end(),
                            [](const std::string& c) { return c.rfind("GXCallDisplayList", 0) == 0; }),
              3);
}
