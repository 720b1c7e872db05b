// The sample disc's first level's music as its load and play drive the
// sequencer: the five songs added and primed, the first song started by the
// level's restart (before any checkpoint) and faded in, the script's switch to the drum loop and its
// tempo raised, then the level's end. Every call into the stand-in's
// sequencer, against the reviewed text tests/data/sound/music_level_load.txt
// (PIM2_UPDATE_GOLDEN=1 writes it).
#include "goldenText.h"
#include "startedSound.h"

#include "core/MiscINI.h"
#include "core/messages.h"
#include "scene/Scene.h"
#include "sound/musicManagerGCN.h"

#include "dvd/dvd.h"
#include "seq/seq.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The calls made since the last look, in one line; empty when none.
std::string takeCalls(std::vector<std::string>& calls)
{
    std::string line;
    for (const std::string& c : calls)
        line += (line.empty() ? "" : "; ") + c;
    calls.clear();
    return line;
}

// A transcript where each post-update's calls make one line and a run of
// equal lines is written once with its count.
class Transcript {
public:
    void add(const std::string& line)
    {
        if (line == last) {
            ++repeats;
            return;
        }
        flush();
        last = line;
        repeats = 1;
    }
    void heading(const std::string& what)
    {
        flush();
        text += "== " + what + "\n";
        last.clear();
    }
    std::string finish()
    {
        flush();
        return text;
    }

private:
    void flush()
    {
        if (repeats > 0 && !last.empty())
            text += repeats > 1 ? last + " (x" + std::to_string(repeats) + ")\n" : last + "\n";
        repeats = 0;
        last.clear();
    }
    std::string text, last;
    int repeats = 0;
};

int send(const char* name, float value)
{
    eRef<eRefMsg> msg(new eRefMsg(name, new eFloat(value)));
    return eMusicManager::handler(&theMusicManager, msg);
}

} // namespace

TEST(MusicPlayerLevelLoad, TheSampleLevelsSequencerCallsMatchTheReviewedText)
{
    StartedSound sound{"musicload"};
    DVDHostSetRoot(PIM2_BINARY_DIR "/disc");
    eRef<eScene> scene(new eScene);
    scene->setAsCurrent();
    eMusicManager& mm = theMusicManager;
    theMiscINI.load("demo");

    std::vector<std::string> calls;
    Transcript out;
    SEQHostTraceCalls(&calls);
    // The scene's steps of 2 time units each.
    const auto steps = [&](int n) {
        scene->lastStep = 2.0f;
        for (int i = 0; i < n; ++i) {
            mm.postUpdate();
            out.add(takeCalls(calls));
        }
    };

    testing::internal::CaptureStdout();
    out.heading("begin");
    mm.begin(nullptr, nullptr);
    for (const std::string& c : calls)
        out.add(c);
    calls.clear();
    out.heading("restart: the first song fades in over 15 units");
    mm.restart();
    out.add(takeCalls(calls));
    steps(32);
    out.heading("play 1: the melody runs out its 10 units of fade and pauses; the drums fade in over 15");
    send("play", 1.0f);
    steps(14);
    out.heading("setTempo 1.25: the tempo rises by 0.005 a step");
    send("setTempo", 1.25f);
    steps(52);
    out.heading("end");
    mm.end(nullptr, nullptr);
    out.add(takeCalls(calls));
    SEQHostTraceCalls(nullptr);
    const std::string printed = testing::internal::GetCapturedStdout();
    mm.targetTempo = mm.currentTempo = 1.0f;
    theMiscINI.free();

    EXPECT_NE(printed.find(" resuming player :1\n"), std::string::npos) << printed;
    expectReviewedText("sound/music_level_load.txt", out.finish());
}
