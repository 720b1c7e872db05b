// herolab DISC LEVEL PADFILE FRAMES [START [SCRIPT]]: loads the level LEVEL (a
// path on the disc, such as levels/demo/demo.ar) headless as the level load
// does, puts the sample disc's hero (characters/pim/scripts/SCRIPT.def, as a
// level's "heroScript" names it; murok when not given) in it at the level's
// transform START ("heroStart" when not given), and runs FRAMES frames of the game's pace on the
// scripted pad input PADFILE (the format of pim2 --pad). The observer stands
// behind the start, looking along +y, so that the stick's up drives the hero
// away from it. The hero starts facing the way the script's first stick
// points (as it would after walking that way a while): the walk turns it only
// gradually, some 120 frames for a turn about, so a run that began with a
// turn would spend most of its frames coming round to its course.
//
// One CSV line a frame on the standard output, after a header: the frame,
// the hero's world position, its yaw (the heading of its forward axis, local
// -y, in degrees counter-clockwise from +x), the ground type and environment
// flags its history committed in that frame, and the events: the messages
// scripted actors were told during the hero's update (the history's events
// to the hero, a platform's "murok_stepped_onto" and "murok_stepped_out"),
// separated by blanks.
#include "labArgs.h"
#include "labText.h"
#include "levelLoad.h"

#include "core/debugKeys.h"
#include "game/hero/history.h"
#include "host/host.h"
#include "pad/pad.h"
#include "platform/pad_gcn.h"
#include "scene/Scene.h"
#include "script/Actor.h"

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>


using herolab::fail;

namespace {

const char* const kHeroScript = "characters/pim/scripts/murok.def";
// The engine's debug key that prints every message a scripted actor routes.
constexpr int kMessageTraceKey = 87;

// The group the hero hangs under: it collects the messages traced while the
// hero and what it reaches update.
class HeroTrace : public eGroup {
public:
    std::string events;

    void update(eAnimate* anim, float dt, float t, const eSRP* parentWorld, bool parentMoved) override
    {
        std::ostringstream traced;
        std::streambuf* out = std::cout.rdbuf(traced.rdbuf());
        esetKeyToggleCount(kMessageTraceKey, 1);
        eGroup::update(anim, dt, t, parentWorld, parentMoved);
        esetKeyToggleCount(kMessageTraceKey, 0);
        std::cout.rdbuf(out);
        // Lines "[class]name": the names, blank-separated; anything else
        // the update printed goes on to the standard error.
        std::istringstream lines(traced.str());
        for (std::string line; std::getline(lines, line);) {
            const size_t close = line.find(']');
            if (line.empty() || line[0] != '[' || close == std::string::npos)
                std::cerr << line << '\n';
            else
                events += (events.empty() ? "" : " ") + line.substr(close + 1);
        }
    }
};

} // namespace

// The pad modes, "herolab pad ..." and "herolab padsim ..." (herolab_pad.cpp).
int herolabPad(int argc, char** argv);
// herolab query DIR: the hero query's table (herolab_query.cpp).
int herolabQuery(int argc, char** argv);
// herolab walk ...: the walking mode on a scene of its own (herolab_walk.cpp).
int herolabWalk(int argc, char** argv, FILE* out);
// herolab sphere DIR: the sphere response query's table (herolab_sphere.cpp).
int herolabSphere(int argc, char** argv, FILE* out);

int main(int argc, char** argv)
{
    if (argc > 1 && (std::string(argv[1]) == "pad" || std::string(argv[1]) == "padsim"))
        return herolabPad(argc, argv);
    if (argc >= 2 && std::string(argv[1]) == "query")
        return herolabQuery(argc - 1, argv + 1);
    // The CSV alone on the standard output: what the engine prints while it
    // starts and loads goes to the standard error.
    FILE* csv = herolab::takeStandardOutput();
    if (argc > 1 && std::string(argv[1]) == "sphere") {
        const int status = herolabSphere(argc, argv, csv);
        return std::fflush(csv) != 0 ? 1 : status;
    }
    if (argc > 1 && std::string(argv[1]) == "walk") {
        const int status = herolabWalk(argc, argv, csv);
        return std::fflush(csv) != 0 ? 1 : status;
    }
    if (argc < 5 || argc > 7) {
        std::fprintf(stderr, "usage: herolab DISC LEVEL PADFILE FRAMES [START [SCRIPT]]\n");
        return 1;
    }
    std::string heroScript = kHeroScript;
    if (argc == 7) {
        // A name in the hero's scripts folder, never a path out of it.
        const std::string name = argv[6];
        if (name.empty() || name.find_first_of("/\\") != std::string::npos || name.find("..") != std::string::npos)
            fail("SCRIPT must be a script name of characters/pim/scripts, not '" + name + "'");
        heroScript = "characters/pim/scripts/" + name + ".def";
    }
    const char* disc = argv[1];
    const unsigned long frames = herolab::countArgument("FRAMES", argv[4]);
    herolab::loadPad(argv[3]);

    ToolLoad load;
    eRef<eScene> scene = herolab::readLevel(disc, argv[2]);
    const char* startName = argc >= 6 ? argv[5] : "heroStart";
    // The hero first among the scene's children, as the level load puts it.
    eRef<Actor> hero = herolab::placeHero(scene, argv[2], startName, heroScript, load.app);
    auto* trace = new HeroTrace;
    trace->setName("heroTrace");
    scene->attachChild(trace, 0);
    trace->attachChild(hero, -1);

    startLevel(scene, disc);
    auto* history = static_cast<eHistory*>(hero->findGadget(&eHistory::_TypeInfo));
    if (!history)
        fail(heroScript + " declares no eHistory");

    std::fprintf(csv, "frame,x,y,z,yaw,ground,flags,events\n");
    for (unsigned long f = 0; f < frames; ++f) {
        eInputManager::update();
        trace->events.clear();
        // A frame of the game at 60 Hz: half a step of the animations.
        scene->update(0.5f, 0.5f * float(f));
        hostAdvanceFrame();
        const ePoint3 p = hero->world.position;
        std::fprintf(csv, "%lu,%.3f,%.3f,%.3f,%.3f,%d,0x%x,%s\n", f, shown(p.x), shown(p.y), shown(p.z),
                    yawDegrees(hero->world.rotation), history->prevGroundType, history->prevFlags,
                    trace->events.c_str());
    }
    if (std::fflush(csv) != 0) {
        std::fprintf(stderr, "herolab: writing failed\n");
        return 1;
    }
    return 0;
}
