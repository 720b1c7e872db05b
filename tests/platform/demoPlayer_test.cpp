// The attract movie player: which movie plays, the music and the fader while
// it plays, "finished" inside the message, and a Start press that ends the
// movie not reaching the menu.
#include "ui/eDemoPlayer.h"

#include "../core/discFolder.h"
#include "moviePlayback.h"
#include "core/CallLog.h"
#include "core/messages.h"
#include "core/theLang.h"
#include "effects/FSSprite.h"
#include "host/host.h"
#include "movie/movieWrite.h"
#include "pad/pad.h"
#include "platform/demo_mw.h"
#include "platform/pad_gcn.h"
#include "render/gcn/backend.h"
#include "script/Actor.h"
#include "sound/musicManagerGCN.h"
#include "thp/thp.h"
#include "ui/menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testing::ExitedWithCode;

namespace {

// What the game looked like at one moment.
struct Seen {
    bool muted, suppressed;
    std::vector<std::string> calls;
};
Seen seeNow()
{
    return {eMusicManager::isMuted, theFSSprite.suppressed, recordedCalls()};
}

// The owner: notes the game as "finished" finds it.
class Owner : public Actor {
public:
    std::vector<Seen> finished;
    // Released on "finished" when set, as a script may end the player then.
    eRef<eDemoPlayer>* dropOnFinished = nullptr;
    Owner() : Actor(eString("attract")) {}
    int vhandler(eMsg* msg) override
    {
        if (msg->name == "finished") {
            finished.push_back(seeNow());
            if (dropOnFinished)
                *dropOnFinished = nullptr;
        }
        return Actor::vhandler(msg);
    }
};

// The game as each movie frame is shown.
std::vector<Seen> g_during;
void noteFrame(u32)
{
    g_during.push_back(seeNow());
}

class DemoPlayer : public testing::Test {
protected:
    DiscFolder disc{"demoplayer"};
    eRef<Owner> owner{new Owner};
    eRef<eDemoPlayer> player{new eDemoPlayer};
    std::string output;

    void SetUp() override
    {
        prepareMoviePlayer();
        player->begin(owner, nullptr);
        clearRecordedCalls();
        g_during.clear();
        hostSetRetraceHook(noteFrame);
    }
    void TearDown() override
    {
        hostSetRetraceHook(nullptr);
        PADHostReset();
        eInputManager::Pad[0] = PADStatus{};
        isNTSC = true;
        owner->dropOnFinished = nullptr;
        if (player)
            player->end(owner, nullptr);
    }
    int play()
    {
        eMsg msg("play");
        testing::internal::CaptureStdout();
        const int answer = eDemoPlayer::handler(player, &msg);
        output = testing::internal::GetCapturedStdout();
        return answer;
    }
};

} // namespace

// The television's format picks the movie; the music is off and the fader
// held back while it plays; "finished" arrives inside the message with the
// music back on and the fader still held back, which ends right after.
TEST_F(DemoPlayer, PlaysTheFormatsMovieWithTheMusicMutedAndFinishesInsideTheMessage)
{
    const struct {
        bool ntsc;
        const char* movie;
    } cases[] = {{false, "misc/movies/demo_pal.thp"}, {true, "misc/movies/demo_ntsc.thp"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.movie);
        disc.write(c.movie, movieBytes(flatMovie(16, 16, 3)));
        isNTSC = c.ntsc;
        owner->finished.clear();
        g_during.clear();
        clearRecordedCalls();
        EXPECT_EQ(play(), 1);
        EXPECT_NE(output.find(std::string("E playVideo(") + c.movie + ")"), std::string::npos) << output;
        EXPECT_EQ(output.find("fail"), std::string::npos) << output;
        ASSERT_GE(g_during.size(), 3u);
        for (const Seen& s : g_during) {
            EXPECT_TRUE(s.muted);
            EXPECT_TRUE(s.suppressed);
        }
        ASSERT_EQ(owner->finished.size(), 1u);
        const Seen& f = owner->finished[0];
        EXPECT_FALSE(f.muted);
        EXPECT_TRUE(f.suppressed);
        EXPECT_EQ(f.calls, (std::vector<std::string>{"theMusicManager.mute", "theMusicManager.turnOn"}));
        EXPECT_FALSE(theFSSprite.suppressed);
    }
}

// A missing movie is printed by the player and "finished" still follows.
TEST_F(DemoPlayer, AMissingMovieStillFinishes)
{
    EXPECT_EQ(play(), 1);
    EXPECT_NE(output.find("THPSimpleOpen fail"), std::string::npos) << output;
    ASSERT_EQ(owner->finished.size(), 1u);
    EXPECT_FALSE(owner->finished[0].muted);
    EXPECT_FALSE(theFSSprite.suppressed);
}

// The player's last reference may go with "finished": nothing of it is
// used afterwards, and the fader is still let go.
TEST_F(DemoPlayer, ThePlayerMayGoOnFinished)
{
    eDemoPlayer* raw = player;
    owner->dropOnFinished = &player;
    eMsg msg("play");
    testing::internal::CaptureStdout();
    EXPECT_EQ(eDemoPlayer::handler(raw, &msg), 1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(player, nullptr);
    EXPECT_FALSE(theFSSprite.suppressed);
}

// Start ends the movie; still held, it sets the menu's latch so that the
// same press does not open the menu. Released before the end, it does not.
TEST_F(DemoPlayer, StartHeldAtTheEndLatchesTheMenu)
{
    for (const char* tag : {"accept", "next_level", "replay", "back_to_hub"})
        if (!theLang.hasTag(tag))
            theLang.table.add(eString(tag), eStringW("x"));
    eRef<eMenu> menu(new eMenu(nullptr, false, false));
    disc.write("misc/movies/demo_ntsc.thp", movieBytes(flatMovie(8, 8, 30)));
    const struct {
        const char* what;
        std::string script;
        bool latched;
    } cases[] = {
        {"held", " 0 press START\n", true},
        {"played out", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PADHostReset();
        eInputManager::Pad[0] = PADStatus{};
        menu->menuButtonLatch = false;
        std::string message;
        if (!c.script.empty()) {
            ASSERT_TRUE(PADHostLoadScript(std::to_string(hostFrameNumber() + 8) + c.script, message)) << message;
        }
        owner->finished.clear();
        play();
        EXPECT_EQ(menu->menuButtonLatch, c.latched);
        EXPECT_EQ(owner->finished.size(), 1u);
    }
}

// Without a menu a held Start latches nothing and harms nothing.
TEST_F(DemoPlayer, StartHeldWithoutAMenu)
{
    ASSERT_EQ(theMenu, nullptr);
    eInputManager::_activePad = 0;
    eInputManager::Pad[0].button = eInputManager::buttonBit(9);
    play();
    EXPECT_EQ(owner->finished.size(), 1u);
}

TEST_F(DemoPlayer, IsAlwaysCapableAndKnowsNoOtherStatus)
{
    EXPECT_TRUE(player->getStatus(eString("isCapableToPlayDemo"), nullptr));
    EXPECT_EXIT(player->getStatus(eString("isPlaying"), nullptr), ExitedWithCode(1), "Undefined status isPlaying");
    EXPECT_EQ(eDemoPlayer_ClassID, 0x3d3b21e9u);
    EXPECT_EQ(eDemoPlayer::_TypeInfo.parent, &Gadget::_TypeInfo);
}

// The sample disc's attract movies: PAL plays its 90 frames out; NTSC,
// ended with Start at its 61st frame, shows the reviewed picture.
TEST_F(DemoPlayer, TheDiscsAttractMoviesPlay)
{
    DVDHostSetRoot(PIM2_BINARY_DIR "/disc");
    isNTSC = false;
    play();
    EXPECT_EQ(output.find("fail"), std::string::npos) << output;
    EXPECT_EQ(THPHostAudio().frames.size(), 90u);

    isNTSC = true;
    THPHostResetAudio();
    constexpr u32 kFrame = 60;
    std::string message;
    ASSERT_TRUE(PADHostLoadScript(std::to_string(hostFrameNumber() + 2 * kFrame + 2) + " 0 press START\n", message))
        << message;
    play();
    EXPECT_EQ(output.find("fail"), std::string::npos) << output;
    ASSERT_FALSE(THPHostAudio().frames.empty());
    EXPECT_EQ(THPHostAudio().frames.back().frame, kFrame);
    EXPECT_EQ(owner->finished.size(), 2u);
    expectShownMovie("attract_060");
}
