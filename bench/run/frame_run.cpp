// frame_run [--no-raster] [--frame-csv FILE] [host flags] [game options]: the program's own
// start-up and frame loop with each frame's phases timed on the host's clock:
// the scene update steps, the draw (the scene walk and, unless --no-raster,
// the software rasterisation the graphics stand-in does as it is fed), and
// the rest (clear, presentation, controllers). When the run stops (--frames)
// it prints the means per frame and the peak resident memory. Two runs, with
// and without --no-raster, tell the draw walk from the rasterisation; the
// virtual clock makes both runs draw the same frames. With --window
// --virtual-clock it also prints what showing each picture in the window costs.
// Processor time is given for the whole process and for the game's own
// thread alone (the drawing threads' share is the difference); --frame-csv
// writes each timed frame's wall, process and game-thread times (ms).
#include "game/gamePackages.h"
#include "game/pim2main.h"
#include "gx/gx_record.h"
#include "host/host.h"
#include "host/window.h"
#include "platform/gcn_starter.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point from)
{
    return std::chrono::duration<double>(Clock::now() - from).count();
}

struct Totals {
    long frames = 0;
    double update = 0, draw = 0, frame = 0;
    double cpu = 0, thread = 0; // processor time: the process's, the game thread's
} totals, current;

double cpuSeconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

FILE* g_csv = nullptr;

class TimedApplication : public ePim2Gamelet {
public:
    void update(float dt, float t) override
    {
        const auto start = Clock::now();
        ePim2Gamelet::update(dt, t);
        current.update += seconds(start);
    }
    void draw() override
    {
        const auto start = Clock::now();
        ePim2Gamelet::draw();
        current.draw += seconds(start);
    }
};

// The game's own application, with the registrations its create() makes.
eApplication* makeTimed()
{
    registerGamePackages();
    return new TimedApplication;
}

void report()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double n = totals.frames ? double(totals.frames) : 1.0;
    std::printf("frame_run: %ld frames timed\n", totals.frames);
    std::printf("  update %8.3f ms/frame\n", 1000.0 * totals.update / n);
    std::printf("  draw   %8.3f ms/frame\n", 1000.0 * totals.draw / n);
    std::printf("  other  %8.3f ms/frame\n", 1000.0 * (totals.frame - totals.update - totals.draw) / n);
    std::printf("  frame  %8.3f ms/frame\n", 1000.0 * totals.frame / n);
    std::printf("  processor %8.3f ms/frame (game thread %.3f)\n", 1000.0 * totals.cpu / n, 1000.0 * totals.thread / n);
    if (g_csv)
        std::fclose(g_csv);
    // The window's share of "other": upload, scale and present of each picture.
    const HostWindowStats shown = hostWindowStats();
    if (shown.shown)
        std::printf("  window %8.3f ms/picture shown (%llu shown)\n", 1000.0 * shown.showSeconds / double(shown.shown),
                    (unsigned long long)shown.shown);
    std::printf("  peak resident memory %ld kB\n", usage.ru_maxrss);
}

} // namespace

int main(int argc, char** argv)
{
    bool raster = true;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-raster") == 0)
            raster = false;
        else if (std::strcmp(argv[i], "--frame-csv") == 0 && i + 1 < argc) {
            g_csv = std::fopen(argv[++i], "w");
            if (!g_csv) {
                std::fprintf(stderr, "frame_run: cannot write %s\n", argv[i]);
                return 1;
            }
            std::fprintf(g_csv, "frame,wall_ms,process_ms,thread_ms\n");
        } else
            argv[kept++] = argv[i];
    }
    argc = kept;
    hostTakeFlags(argc, argv);
    hostStart();
    eApplication* app = startUp(argc, argv, &makeTimed);
    GXHostSetRasterize(raster);
    // Runs before the window closes (exit functions run last first), so the window's numbers are still there.
    hostAtExit(&report);
    // The first frame loads level 1 behind its loading screen: not timed.
    runFrame(app);
    // The run ends inside the last frame's presentation: only whole frames count.
    for (;;) {
        current = Totals();
        const auto start = Clock::now();
        const double cpu0 = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID), thread0 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        runFrame(app);
        const double wall = seconds(start), cpu = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0,
                     thread = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - thread0;
        totals.update += current.update;
        totals.draw += current.draw;
        totals.frame += wall;
        totals.cpu += cpu;
        totals.thread += thread;
        if (g_csv)
            std::fprintf(g_csv, "%ld,%.4f,%.4f,%.4f\n", totals.frames, 1000.0 * wall, 1000.0 * cpu, 1000.0 * thread);
        ++totals.frames;
    }
}
