// The draw context's demonstration frame, drawn through the engine's video
// set-up, the back end and the software GX: the picture against the reviewed
// one, and the console calls that make each case what it is.
#include "demoframe/eightCases.h"
#include "platform/gcn_starter.h"

#include "gx_util.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Index of the first call at or after from that begins with text, or -1.
int find(const std::vector<std::string>& calls, const std::string& text, int from = 0)
{
    for (int i = std::max(from, 0); i < int(calls.size()); ++i)
        if (calls[size_t(i)].rfind(text, 0) == 0)
            return i;
    return -1;
}

} // namespace

TEST(EightCases, FrameAndItsConsoleCalls)
{
    startDemoFrame(0.25f, 0.3f, 0.35f);
    const DemoFrame frame = drawEightCases(PIM2_BINARY_DIR "/disc");
    gleFlip();
    gxt::expectGolden("eight_cases", frame.rgb, DemoFrame::kWidth, DemoFrame::kHeight, "render");

    const auto& calls = frame.calls;
    // Blend with the alpha test is drawn opaque with the test on.
    EXPECT_GE(find(calls, "GXSetAlphaCompare(4, 128, 0, 7, 0)"), 0);
    // Additive under fog: source alpha onto the frame, the fog re-sent black;
    // the next blended case under fog gets the fog colour back.
    const int additive = find(calls, "GXSetBlendMode(1, 4, 1, 3)");
    ASSERT_GE(additive, 0);
    EXPECT_EQ(find(calls, "GXSetFog(2, 380, 480, 32, 220000, (0,0,0,0))", additive), additive + 1);
    const int blended = find(calls, "GXSetBlendMode(1, 4, 5, 3)", additive);
    ASSERT_GE(blended, 0);
    EXPECT_GE(find(calls, "GXSetFog(2, 380, 480, 32, 220000, (140,153,178,255))", blended), 0);
    // The mirrored transform culls back faces, the next one front faces again,
    // the two-sided material none.
    const int mirrored = find(calls, "GXSetCullMode(2)");
    ASSERT_GE(mirrored, 0);
    const int front = find(calls, "GXSetCullMode(1)", mirrored);
    ASSERT_GE(front, 0);
    EXPECT_GE(find(calls, "GXSetCullMode(0)", front), 0);
    // Opacity 0.5 leaves the fast programmes: the ambient register carries it.
    EXPECT_GE(find(calls, "GXSetTevColor(3, (0,0,0,127))"), 0);
    // The overlay's orthographic projection, then the observer's again.
    const int ortho = find(calls, "GXSetProjection(0.003125, 0, -1, -0.00446429, 0, 1");
    ASSERT_GE(ortho, 0);
    EXPECT_EQ(calls[size_t(find(calls, "GXSetProjection", ortho + 1))], calls[size_t(find(calls, "GXSetProjection"))]);
}
