// Showing a picture in the window, per picture: a 640 x 448 frame uploaded,
// scaled into the window's letterboxed screen and presented; and the whole of
// a retrace's presentation, the display buffer decoded to RGB first. Without
// a display SDL's offscreen driver is used (SDL_VIDEODRIVER chooses another).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "gx/gx.h"
#include "host/host.h"
#include "host/window.h"
#include "vi/vi.h"

namespace {

GXRenderModeObj demoMode()
{
    GXRenderModeObj mode;
    GXAdjustForOverscan(&GXNtsc480IntDf, &mode, 0, 16);
    return mode;
}

void openWindow()
{
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
    hostConfig().virtualClock = true;
    hostWindowOpen();
}

void BM_WindowShow(benchmark::State& state)
{
    openWindow();
    const GXRenderModeObj mode = demoMode();
    std::vector<u8> rgb((size_t)mode.fbWidth * mode.xfbHeight * 3);
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = (u8)(i * 7 + (i >> 11));
    for (auto _ : state)
        hostWindowShow(rgb.data(), mode.fbWidth, mode.xfbHeight, mode);
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * (int64_t)rgb.size());
    hostWindowClose();
}
BENCHMARK(BM_WindowShow)->Unit(benchmark::kMillisecond);

void BM_WindowCaptureAndShow(benchmark::State& state)
{
    openWindow();
    const GXRenderModeObj mode = demoMode();
    VIConfigure(&mode);
    std::vector<u8> xfb((size_t)mode.fbWidth * mode.xfbHeight * 2);
    for (size_t i = 0; i < xfb.size(); ++i)
        xfb[i] = (u8)(i * 13 + (i >> 10));
    VISetNextFrameBuffer(xfb.data());
    VISetBlack(FALSE);
    VIFlush();
    std::vector<u8> rgb;
    u32 w, h;
    for (auto _ : state) {
        VIHostCapture(rgb, w, h);
        hostWindowShow(rgb.data(), w, h, mode);
    }
    state.SetItemsProcessed(state.iterations());
    hostWindowClose();
}
BENCHMARK(BM_WindowCaptureAndShow)->Unit(benchmark::kMillisecond);

} // namespace
