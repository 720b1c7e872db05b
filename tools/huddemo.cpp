// huddemo DISC OUT [FRAMES]: plays the sample disc headless through the
// game's own start-up and frame loop (level 1, then level 2, which level 1's
// tour asks for) and follows the screen overlays: it prints each change it
// sees, one line each with the frame number, and writes the frame of each
// change as OUT/<frame>_<what>.png. The script prints (log gadgets) come
// through as the game prints them ("-loglogac").
//
// What it follows: the cinema curtains of cutscenes (closing, closed,
// opening, open, with the class count; level 2's), the torpedo overlay (on, off, its
// visible height), and a binoculars mask the demo itself hangs in level 1's
// overlay from the disc's binoculars.ar, shown at frame 60 and hidden at
// frame 120 (zooming in, stopped at the end, zooming out, stopped at the
// start).
#include "demoRun.h"
#include "game/camera/Binoculars.h"
#include "game/pim2main.h"
#include "host/host.h"
#include "scene/Scene.h"
#include "ui/CinemaMode.h"
#include "ui/TorpedoMode.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::filesystem::path outDir;
int frame = 0;

// Writes the frame just presented as OUT/<frame>_<what>.png.
void snapshot(const char* what)
{
    writeFramePicture(outDir, frame, what);
}

void event(const char* what, const char* format, ...) __attribute__((format(printf, 2, 3)));
void event(const char* what, const char* format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::printf("huddemo: frame %d: %s\n", frame, text);
    std::fflush(stdout);
    snapshot(what);
}

// The application whose post-draw list the demo reads.
class DemoGamelet : public ePim2Gamelet {
public:
    const eArray<ePostDrawCallback*>& passes() const { return postDrawCallbacks; }
};

eApplication* makeDemo()
{
    registerGameClasses();
    return new DemoGamelet;
}

// What was last seen of one cinema mode.
struct CurtainsSeen {
    eCinemaMode* gadget = nullptr;
    int phase = 0; // 0 open, 1 closing, 2 closed, 3 opening
};

int phaseOf(const eCinemaMode* c)
{
    const bool shown = (c->upperCurtain && (c->upperCurtain->flags & NODE_ENABLED)) ||
                       (c->lowerCurtain && (c->lowerCurtain->flags & NODE_ENABLED));
    if (!shown)
        return 0;
    if (c->slidingOut)
        return 3;
    return c->angle >= 90.0f ? 2 : 1;
}

struct Watch {
    eScene* scene = nullptr;
    eString description;
    int levelsSeen = 0;
    std::vector<CurtainsSeen> curtains;
    bool torpedoOn = false;
    float lastHeightShown = -1.0f;
    eRef<eBinoculars> binoculars;
    int binocularsFrom = 0;
    bool binocularsPaused = true;

    void newLevel(eScene* s)
    {
        if (binoculars) {
            binoculars->end(nullptr, nullptr);
            binoculars = nullptr;
        }
        scene = s;
        description = s ? s->getDescription() : eString("");
        curtains.clear();
        torpedoOn = false;
        ++levelsSeen;
        event("level", "level %d loaded: %s", levelsSeen, s ? *s->getDescription() : "(none)");
        if (levelsSeen == 1 && s) {
            binoculars = new eBinoculars;
            binoculars->setName("huddemoBinoculars");
            binoculars->begin(nullptr, nullptr);
            binoculars->restart();
            binocularsFrom = frame;
        }
    }

    void followCurtains()
    {
        for (int i = 0; scene && i < scene->postUpdateCallbacks.count; ++i) {
            auto* c = dynamic_cast<eCinemaMode*>(scene->postUpdateCallbacks[i]);
            if (!c)
                continue;
            CurtainsSeen* seen = nullptr;
            for (CurtainsSeen& s : curtains)
                if (s.gadget == c)
                    seen = &s;
            if (!seen) {
                curtains.push_back({c, 0});
                seen = &curtains.back();
            }
            const int phase = phaseOf(c);
            if (phase == seen->phase)
                continue;
            seen->phase = phase;
            static const char* const names[] = {"curtains_open", "curtains_closing", "curtains_closed",
                                                "curtains_opening"};
            event(names[phase], "cinema mode %s: %s, angle %.1f, active count %d", *c->getName(), names[phase] + 9,
                  double(c->angle), eCinemaMode::_ActiveCount);
        }
    }

    void followTorpedo(const DemoGamelet* app)
    {
        const eArray<ePostDrawCallback*>& passes = app->passes();
        eTorpedoMode* tm = nullptr;
        for (int i = 0; i < passes.count && !tm; ++i)
            tm = dynamic_cast<eTorpedoMode*>(passes[i]);
        const bool on = tm && tm->active;
        if (on != torpedoOn) {
            torpedoOn = on;
            lastHeightShown = -1.0f;
            event(on ? "torpedo_on" : "torpedo_off", "torpedo overlay %s", on ? "on" : "off");
        }
        if (!on)
            return;
        // The breathing height at its first four turns, highest and lowest
        // in turn.
        const float osc = 0.5f * std::sin(3.1415927f * tm->runningTime / 5.0f);
        const float h = tm->visibleHeight(osc);
        const int turn = int((tm->runningTime + 2.5f) / 5.0f) - 1;
        if (turn >= 0 && turn != int(lastHeightShown) && turn < 4) {
            lastHeightShown = float(turn);
            char what[32];
            std::snprintf(what, sizeof what, "torpedo_%d", turn);
            event(what, "torpedo overlay: running %.1f units, yScale %.2f, visible height %.3f",
                  double(tm->runningTime), double(tm->yScale.computeValue()), double(h));
        }
    }

    void followBinoculars()
    {
        if (!binoculars || !binoculars->frame)
            return;
        ePivot* f = binoculars->frame;
        binoculars->update(nullptr);
        if (frame == binocularsFrom + 60) {
            binoculars->show();
            event("binoculars_show", "binoculars shown: zoom plays forward");
        } else if (frame == binocularsFrom + 120) {
            binoculars->hide();
            event("binoculars_hide", "binoculars hidden: zoom plays backward");
        }
        const bool paused = f->paused != 0;
        if (paused != binocularsPaused) {
            binocularsPaused = paused;
            if (paused && f->headState())
                event("binoculars_stop", "binoculars stopped at time %.1f", double(f->headState()->time));
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: huddemo DISC OUT [FRAMES]\n");
        return 1;
    }
    outDir = argv[2];
    std::error_code ec;
    std::filesystem::create_directories(outDir, ec);
    if (ec) {
        std::fprintf(stderr, "huddemo: cannot make %s\n", argv[2]);
        return 1;
    }
    const int frames = argc == 4 ? std::atoi(argv[3]) : 2000;
    if (frames <= 0) {
        std::fprintf(stderr, "huddemo: FRAMES must be a positive number\n");
        return 1;
    }
    eApplication* app = startDemo({"huddemo", "--disc", argv[1], "-loglogac"}, &makeDemo);
    auto* demo = static_cast<DemoGamelet*>(app);
    Watch watch;
    for (frame = 1; frame <= frames; ++frame) {
        runFrame(app);
        eScene* scene = demo->getScene();
        if (scene != watch.scene || (scene && !(scene->getDescription() == watch.description)))
            watch.newLevel(scene);
        watch.followCurtains();
        watch.followTorpedo(demo);
        watch.followBinoculars();
    }
    if (watch.binoculars)
        watch.binoculars->end(nullptr, nullptr);
    std::printf("huddemo: %d frames played; pictures in %s\n", frames, argv[2]);
    hostExit(0);
}
