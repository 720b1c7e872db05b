// drawdemo DISC OUT: draws the draw context's demonstration frame (eight
// cases of material binding, see demoframe/eightCases.h) through the engine's
// video set-up, writes it as OUT/eight_cases.png and every GX call of the
// frame as OUT/eight_cases_gx.txt.
#include "demoframe/eightCases.h"

#include "host/host.h"
#include "platform/demo_mw.h"
#include "platform/gcn_starter.h"
#include "render/gcn/backend.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: drawdemo DISC OUT\n");
        return 1;
    }
    const std::filesystem::path out = argv[2];
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    DEMOInitCW(nullptr);
    drawInit();
    gleClear3f(0.25f, 0.3f, 0.35f);
    const DemoFrame frame = drawEightCases(argv[1]);
    gleFlip();
    if (!hostWritePng((out / "eight_cases.png").string(), DemoFrame::kWidth, DemoFrame::kHeight, frame.rgb.data()))
        return 1;
    std::ofstream calls(out / "eight_cases_gx.txt");
    for (const std::string& c : frame.calls)
        calls << c << '\n';
    if (!calls.flush()) {
        std::fprintf(stderr, "drawdemo: cannot write %s\n", (out / "eight_cases_gx.txt").c_str());
        return 1;
    }
    std::printf("drawdemo: %s/eight_cases.png and eight_cases_gx.txt (%zu GX calls)\n", out.c_str(), frame.calls.size());
    return 0;
}
