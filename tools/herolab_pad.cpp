// herolab's pad modes: an actor of its own, in a scene of its own, that
// declares a pad gadget, run frame by frame.
//
// herolab pad PADFILE FRAMES: the pad script PADFILE (the format of
// pim2 --pad) is the table of raw sticks and buttons, read through the input
// service as the game reads it. The actor's script handles cross, crossUp and
// quad; like a movement mode it takes the rotation its pad wants each frame.
// The observer looks along +y. One CSV line a frame on the standard output,
// after a header: the frame, the messages the pad sent the actor, the pad's
// statuses that are true, its stick length, the yaw of the rotation it
// wants (degrees from -180 to 180, through the engine's 16-bit angle) and
// its angle change (65,536 to a turn).
//
// herolab padsim UPDATES: a scripted pad with its default sequence, run for
// UPDATES updates of one scene time unit; one line for each update (from 1)
// in which it sent messages: the update and the messages.
#include "labArgs.h"
#include "levelLoad.h"

#include "core/debugKeys.h"
#include "core/messages.h"
#include "game/hero/padgadget.h"
#include "host/host.h"
#include "pad/pad.h"
#include "platform/pad_gcn.h"
#include "render/Observer.h"
#include "scene/Proxy.h"
#include "scene/Scene.h"
#include "script/Actor.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

#include <unistd.h>

using herolab::countArgument;
using herolab::fail;
using herolab::loadPad;

namespace {

const char* const kTableScript = "?actor PadTable\n"
                                 "{\n"
                                 "    gadget ePadGadget pad\n"
                                 "    when pad.cross() {}\n"
                                 "    when pad.crossUp() {}\n"
                                 "    when pad.quad() {}\n"
                                 "}\n";
const char* const kSimScript = "?actor PadSim\n"
                               "{\n"
                               "    gadget ePadGadgetSim pad\n"
                               "}\n";
// The engine's debug key that prints every message a scripted actor routes.
constexpr int kRoutedMessagesKey = 87;
// The statuses shown, in this order, when true.
const char* const kShownStatuses[] = {"stick",  "stickLeft", "stickRight", "stickUp", "stickDown", "noStick",
                                      "stickLength0", "stickLength1", "cross", "circle", "tri", "quad",
                                      "L2",     "R2",        "start",      "jumpContinous"};

// Rounded to three decimals, with no negative zero.
double shown(float v)
{
    const double r = std::round(double(v) * 1000.0) / 1000.0;
    return r == 0.0 ? 0.0 : r;
}

// The names of the events a pad class publishes: the messages it may send.
class PadEvents : public eEnumMsg {
public:
    std::set<std::string> names;
    void enumEvent(const char* name, const eTypeInfo*) override { names.insert(name); }
};

// The scene, its actor and its pad, begun and restarted as a level's are.
struct PadStage {
    EngineStart engine;
    eApplication app;
    eRef<eScene> scene{new eScene};
    eRef<Actor> actor;
    ePadGadget* pad = nullptr;
    PadEvents events;

    explicit PadStage(const char* script)
    {
        app.setObserver(new eObserver);
        scene->setAsCurrent();
        actor = Actor::load(script);
        scene->attachChild(actor, -1);
        beginScene(scene);
        scene->restart(scene);
        pad = static_cast<ePadGadget*>(actor->findGadget(&ePadGadget::_TypeInfo));
        if (!pad)
            fail("the pad actor has no pad");
        pad->getType()->handler(nullptr, &events);
    }

    // One scene update of step units; the names of the pad's messages that
    // the actor routed meanwhile, blank-separated (the actor's own, such as
    // its animation's, are left out).
    std::string update(float step, float t)
    {
        std::ostringstream routed;
        std::streambuf* out = std::cout.rdbuf(routed.rdbuf());
        esetKeyToggleCount(kRoutedMessagesKey, 1);
        scene->update(step, t);
        esetKeyToggleCount(kRoutedMessagesKey, 0);
        std::cout.rdbuf(out);
        std::string names;
        std::istringstream lines(routed.str());
        for (std::string line; std::getline(lines, line);) {
            const size_t close = line.find(']');
            if (line.empty() || line[0] != '[' || close == std::string::npos)
                std::cerr << line << '\n';
            else if (events.names.count(line.substr(close + 1)))
                names += (names.empty() ? "" : " ") + line.substr(close + 1);
        }
        return names;
    }
};

int padTable(const char* padFile, const char* frameText, FILE* out)
{
    const unsigned long frames = countArgument("FRAMES", frameText);
    loadPad(padFile);

    PadStage stage(kTableScript);
    eInputManager::create();
    std::fprintf(out, "frame,messages,statuses,leftLength,yaw,angleChange\n");
    for (unsigned long f = 0; f < frames; ++f) {
        eInputManager::update();
        // A frame of the game at 60 Hz: half a scene time unit.
        const std::string messages = stage.update(0.5f, 0.5f * float(f));
        hostAdvanceFrame();
        ePadGadget* pad = stage.pad;
        std::string statuses;
        for (const char* s : kShownStatuses)
            if (pad->getStatus(eString(s), nullptr))
                statuses += (statuses.empty() ? "" : " ") + std::string(s);
        // As a movement mode would, the actor turns as its pad wants.
        stage.actor->local.rotation = pad->getInterpolatedRotation();
        // Shown from -180 to 180.
        float yaw = padYawOf(pad->getInterpolatedRotation());
        if (yaw > 180.0f)
            yaw -= 360.0f;
        std::fprintf(out, "%lu,%s,%s,%.3f,%.3f,%d\n", f, messages.c_str(), statuses.c_str(),
                     shown(pad->getLeftLength()), shown(yaw), int(pad->getAngleChange()));
    }
    return 0;
}

int padSim(const char* updateText, FILE* out)
{
    const unsigned long updates = countArgument("UPDATES", updateText);
    PadStage stage(kSimScript);
    std::fprintf(out, "update,messages\n");
    for (unsigned long u = 1; u <= updates; ++u) {
        const std::string messages = stage.update(1.0f, float(u));
        if (!messages.empty())
            std::fprintf(out, "%lu,%s\n", u, messages.c_str());
    }
    return 0;
}

} // namespace

int herolabPad(int argc, char** argv)
{
    // The table alone on the standard output: what the engine prints while
    // it starts goes to the standard error.
    std::fflush(stdout);
    const int tableFd = dup(1);
    FILE* out = tableFd >= 0 ? fdopen(tableFd, "w") : nullptr;
    if (!out || dup2(2, 1) < 0) {
        std::fprintf(stderr, "herolab: cannot set the standard output aside\n");
        return 1;
    }
    int status;
    if (argc == 4 && std::strcmp(argv[1], "pad") == 0)
        status = padTable(argv[2], argv[3], out);
    else if (argc == 3 && std::strcmp(argv[1], "padsim") == 0)
        status = padSim(argv[2], out);
    else {
        std::fprintf(stderr, "usage: herolab pad PADFILE FRAMES | herolab padsim UPDATES\n");
        return 1;
    }
    if (std::fflush(out) != 0) {
        std::fprintf(stderr, "herolab: writing failed\n");
        return 1;
    }
    return status;
}
