// playdemo DISC OUT [FRAMES]: plays the sample disc's show headless through
// the game's own start-up and frame loop, as pim2 plays it (boot movies and
// legal screen first, so frame numbers are pim2's), on the disc's pad script
// demo/talk.pad: level 1's speaking character and its subtitles, the yes/no
// question answered, the attract movie requested, the level change and
// level 3's credits.
//
// It writes OUT/events.txt, one line per event with its frame ("00912
// textFinished"):
//   - what the actors hear of the show: "textFinished", "finishSpeaking",
//     "yes", "no" and a gadget's "finished" (an animation's "finished",
//     which carries its overrun, is left out);
//   - every message the application receives from the scripts, with its
//     value ("loadLevel 2", "activateNextLevel", "getCurrentLevel 1");
//   - "loading level N" when the application begins to load a level.
// Once the level change has landed on the hub, the demo asks the shell for
// level 3 itself (noted "asking for level 3"), as the level panel would; 30
// frames into level 3 it sends "rollCredits" to the credits actor (noted
// "rollCredits").
// And the frames of the table below as OUT/<frame>_<what>.png, taken at the
// display's retrace, so that a frame of a movie played inside a message is
// taken too. The run ends after FRAMES frames (default below), or 120 frames
// after the credits' "finished" with a picture of that last frame
// (<frame>_after_credits.png).
#include "core/debugKeys.h"
#include "core/messages.h"
#include "demoRun.h"
#include "game/pim2main.h"
#include "host/host.h"
#include "scene/Scene.h"
#include "script/Actor.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <streambuf>
#include <string>

namespace {

namespace fs = std::filesystem;

// The engine's developer trace of every message an actor is sent: one line
// "[<message class>]<name>" on the standard output while the key is toggled.
constexpr int kActorMessageTraceKey = 87;

constexpr int kDefaultFrames = 16000;
// Frames shown after the credits' "finished" before the run ends.
constexpr int kFramesAfterCredits = 120;
// The level the credits roll on, the actor that rolls them, and the frames
// of that level before they are asked to.
constexpr int kCreditsLevel = 3;
constexpr const char* kCreditsActor = "credits";
constexpr int kFramesBeforeCredits = 30;
// Frames on the hub after the level change before level 3 is asked for.
constexpr int kFramesOnHub = 60;

const struct {
    unsigned frame;
    const char* what;
} kPictures[] = {
    {920, "subtitles"},  // the teller's words scrolling, the writer's icon beside them
    {1000, "question"},  // "Watch the film?"
    {1100, "movie"},     // the attract movie, inside eDemoPlayer's "play"
    {1230, "question2"}, // "Go on to the square?"
    {1296, "hub"},       // the square, after the level change
    {1720, "credits"},   // level 3's credits rolling
};

fs::path outDir;
FILE* events = nullptr;
bool creditsFinished = false;
unsigned endFrame = 0;

void note(const char* format, ...) __attribute__((format(printf, 1, 2)));
void note(const char* format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::fprintf(events, "%05u %s\n", hostFrameNumber(), text);
    std::fflush(events);
    std::printf("playdemo: frame %u: %s\n", hostFrameNumber(), text);
}

// The show's events among the actors' messages.
void actorHeard(const std::string& messageClass, const std::string& name)
{
    const bool shown = name == "textFinished" || name == "finishSpeaking" || name == "yes" || name == "no" ||
                       (name == "finished" && messageClass == "eMsg");
    if (!shown)
        return;
    note("%s", name.c_str());
    if (name == "finished" && eApplication::_Current &&
        static_cast<ePim2Gamelet*>(eApplication::_Current)->_loadedLevel == kCreditsLevel && !creditsFinished) {
        creditsFinished = true;
        endFrame = hostFrameNumber() + kFramesAfterCredits;
    }
}

// Stands between the standard output and its buffer: the trace's lines go
// to actorHeard, every other line on to the output as it was.
class TraceFilter : public std::streambuf {
public:
    explicit TraceFilter(std::streambuf* out) : out(out) {}
    std::streambuf* output() const { return out; }

protected:
    int overflow(int c) override
    {
        if (c == traits_type::eof())
            return traits_type::not_eof(c);
        line += char(c);
        if (c == '\n')
            flushLine();
        return c;
    }
    int sync() override
    {
        if (!line.empty() && line.back() == '\n')
            flushLine();
        return out->pubsync();
    }

private:
    void flushLine()
    {
        const size_t close = line.find(']');
        const bool trace = line.size() > 2 && line[0] == '[' && close != std::string::npos &&
                           line.find_first_of(" \t", 1) > close && line.find(' ', close) == std::string::npos;
        if (trace)
            actorHeard(line.substr(1, close - 1), line.substr(close + 1, line.size() - close - 2));
        else
            out->sputn(line.data(), std::streamsize(line.size()));
        line.clear();
    }

    std::streambuf* out;
    std::string line;
};

// The application, telling each message the scripts send it.
class PlayDemoGamelet : public ePim2Gamelet {
public:
    int vhandler(eMsg* msg) override
    {
        const int answer = ePim2Gamelet::vhandler(msg);
        if (msg->name == "parseOption" || msg->name == "enum")
            return answer;
        eRefCounter* ref = msg->instanceOf(&eRefMsg::_TypeInfo) ? static_cast<eRefMsg*>(msg)->param : nullptr;
        if (msg->instanceOf(&eIntMsg::_TypeInfo))
            note("%s %d", *msg->name, static_cast<eIntMsg*>(msg)->param);
        else if (ref && ref->instanceOf(&eFloat::_TypeInfo))
            note("%s %g", *msg->name, double(static_cast<eFloat*>(ref)->value));
        else
            note("%s", *msg->name);
        return answer;
    }
};

PlayDemoGamelet* demo = nullptr;
int levelSeen = -1;

eApplication* makeDemo()
{
    registerGameClasses();
    demo = new PlayDemoGamelet;
    return demo;
}

// At every retrace: the level loaded, the pictures of the table.
void retrace(u32 frame)
{
    if (demo && demo->_loadedLevel != levelSeen) {
        levelSeen = demo->_loadedLevel;
        if (levelSeen > 0)
            note("loading level %d", levelSeen);
    }
    for (const auto& p : kPictures)
        if (p.frame == frame)
            writeFramePicture(outDir, int(frame), p.what);
}

// What the demo does itself, once per run, after the frame just played:
// from the hub on to level 3, then the credits.
struct Steps {
    int level = -1;
    int framesOnLevel = 0;
    bool askedForCredits = false, rolled = false;

    void afterFrame()
    {
        const int loaded = demo->getScene() ? demo->_loadedLevel : -1;
        if (loaded != level) {
            level = loaded;
            framesOnLevel = 0;
        }
        ++framesOnLevel;
        if (level == 2 && framesOnLevel == kFramesOnHub && !askedForCredits) {
            askedForCredits = true;
            note("asking for level %d", kCreditsLevel);
            demo->_menuRequest = kCreditsLevel;
        }
        if (level == kCreditsLevel && framesOnLevel == kFramesBeforeCredits && !rolled) {
            rolled = true;
            eNode* node = demo->getScene()->findNode(eString(kCreditsActor));
            auto* actor = dynamic_cast<Actor*>(node);
            if (!actor) {
                std::fprintf(stderr, "playdemo: level %d has no actor %s\n", level, kCreditsActor);
                hostExit(1);
            }
            note("rollCredits");
            eMsg roll("rollCredits");
            actor->send(actor, &roll);
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: playdemo DISC OUT [FRAMES]\n");
        return 1;
    }
    char* end = nullptr;
    const long frames = argc == 4 ? std::strtol(argv[3], &end, 10) : kDefaultFrames;
    if (frames <= 0 || frames > 1000000 || (end && *end)) {
        std::fprintf(stderr, "playdemo: FRAMES must be a positive number up to 1000000\n");
        return 1;
    }
    outDir = argv[2];
    std::error_code ec;
    fs::create_directories(outDir, ec);
    events = ec ? nullptr : std::fopen((outDir / "events.txt").string().c_str(), "w");
    if (!events) {
        std::fprintf(stderr, "playdemo: cannot write %s/events.txt\n", argv[2]);
        return 1;
    }
    const std::string pad = (fs::path(argv[1]) / "output" / "demo" / "talk.pad").string();
    TraceFilter filter(std::cout.rdbuf());
    std::cout.rdbuf(&filter);
    hostSetRetraceHook(&retrace);
    eApplication* app = startDemo({"playdemo", "--disc", argv[1], "--pad", pad}, &makeDemo);
    esetKeyToggleCount(kActorMessageTraceKey, 1);
    Steps steps;
    while (hostFrameNumber() < unsigned(frames) && (!endFrame || hostFrameNumber() < endFrame)) {
        runFrame(app);
        steps.afterFrame();
    }
    // The hub again, where the credits send the player.
    if (creditsFinished)
        writeFramePicture(outDir, int(hostFrameNumber()), "after_credits");
    std::cout.flush();
    std::cout.rdbuf(filter.output());
    std::printf("playdemo: %u frames played; events and pictures in %s\n", hostFrameNumber(), argv[2]);
    std::fclose(events);
    hostExit(0);
}
