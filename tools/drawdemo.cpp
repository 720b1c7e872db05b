// drawdemo DISC OUT: draws the draw context's demonstration frame (eight
// cases of material binding, see demoframe/eightCases.h) through the engine's
// video set-up, writes it as OUT/eight_cases.png and every GX call of the
// frame as OUT/eight_cases_gx.txt; then draws the sample level's scene into
// OUT/demo_scene.png, its calls into OUT/demo_scene_gx.txt.
#include "demoframe/demoScene.h"
#include "demoframe/eightCases.h"

#include "host/host.h"
#include "platform/demo_mw.h"
#include "platform/gcn_starter.h"
#include "platform/vmuser.h"
#include "render/gcn/backend.h"
#include "scene/engineRegistration.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

static bool writeCalls(const std::filesystem::path& path, const DemoFrame& frame)
{
    std::ofstream calls(path);
    for (const std::string& c : frame.calls)
        calls << c << '\n';
    if (!calls.flush()) {
        std::fprintf(stderr, "drawdemo: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: drawdemo DISC OUT\n");
        return 1;
    }
    const std::filesystem::path out = argv[2];
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    startDemoFrame(0.25f, 0.3f, 0.35f);
    const DemoFrame frame = drawEightCases(argv[1]);
    gleFlip();
    if (!hostWritePng((out / "eight_cases.png").string(), DemoFrame::kWidth, DemoFrame::kHeight, frame.rgb.data()))
        return 1;
    if (!writeCalls(out / "eight_cases_gx.txt", frame))
        return 1;
    std::printf("drawdemo: %s/eight_cases.png and eight_cases_gx.txt (%zu GX calls)\n", out.c_str(), frame.calls.size());

    engineRegistration();
    vminit();
    vmbeginLoad();
    startDemoFrame(0.2f, 0.3f, 0.4f);
    const DemoFrame scene = drawDemoScene(argv[1]);
    gleFlip();
    if (!hostWritePng((out / "demo_scene.png").string(), DemoFrame::kWidth, DemoFrame::kHeight, scene.rgb.data()))
        return 1;
    if (!writeCalls(out / "demo_scene_gx.txt", scene))
        return 1;
    std::printf("drawdemo: %s/demo_scene.png and demo_scene_gx.txt (%zu GX calls)\n", out.c_str(), scene.calls.size());
    return 0;
}
