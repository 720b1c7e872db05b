// The music manager playing a level's songs on the stand-in's sequencer: the
// settings it reads, the five songs primed and left stopped, the fades of a
// first song and of a switch, the volume and tempo messages, mute with and
// without music, the checkpoint restart, and the faults it refuses (a bank
// that does not fit, names leaving the disc, a frame that never comes).
#include "startedSound.h"

#include "core/MiscINI.h"
#include "core/messages.h"
#include "scene/Scene.h"
#include "sound/SndEmiter.h"
#include "sound/musicManagerGCN.h"
#include "sound/sound.h"

#include "ax/am.h"
#include "ax/ax.h"
#include "bank/bankBuild.h"
#include "bank/midiWrite.h"
#include "seq/seq.h"
#include "syn/syn.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using testing::ExitedWithCode;

namespace {

// One looped tone on program 0.
void writeBank(const DiscFolder& disc)
{
    // The settings in most tests name no sound font, and the manager then looks for the bank
    // called levels, so both files must carry that name.
    Bank bank;
    BankZone z;
    z.looped = true;
    z.rate = 16000;
    z.file = "tone";
    z.pcm = StartedSound::tone(700);
    bank.programs.resize(1);
    bank.programs[0].zones = {z};
    std::vector<uint8_t> wt, pcm;
    buildBank(bank, wt, pcm);
    disc.write("music/gcbanks/levels.wt", StartedSound::bytes(wt));
    disc.write("music/gcbanks/levels.pcm", StartedSound::bytes(pcm));
}

// A bar of quarter notes at 120 a minute, looping.
std::vector<unsigned char> song(uint8_t key)
{
    midiwrite::Track t;
    // The program change picks program 0, the only one writeBank makes.
    t.at(0, {0xC0, 0});
    // The times are steps from the event before: the note sounds for 90 ticks and the controller
    // event comes 6 later, so a round takes 96 ticks, one quarter at the file's division of 96.
    // Without that last event the bar would end 6 ticks short of 384.
    for (int i = 0; i < 4; ++i)
        t.at(0, {0x90, key, 100}).at(90, {0x80, key, 0}).at(6, {0xB0, 1, 0});
    t.end();
    return StartedSound::bytes(midiwrite::file(0, 96, {t}));
}

// The members are built in this order and destroyed in reverse, so the sound device and its disc
// folder are there before the scene is made and outlast it.
class MusicPlayer : public testing::Test {
protected:
    StartedSound sound{"music"};
    eRef<eScene> scene{new eScene};
    eMusicManager& mm = theMusicManager;

    // The scene must be current and the files on the disc before a test calls begin. The file
    // empty.mid stands in for every song slot the settings leave unnamed.
    void SetUp() override
    {
        scene->setAsCurrent();
        writeBank(sound.disc);
        sound.disc.write("music/a.mid", song(60));
        sound.disc.write("music/b.mid", song(67));
        sound.disc.write("music/empty.mid", song(1));
    }
    void TearDown() override
    {
        // The end comes first, while the device and the scene still exist: the fixture's members
        // are destroyed only after TearDown. It also runs after tests that never began a level.
        // The resets below it cover the globals that outlive the fixture.
        mm.end(nullptr, nullptr);
        eMusicManager::useNoMusic = false;
        eMusicManager::isMuted = false;
        mm.effectsVolume = mm.musicVolume = 1.0f;
        mm.targetTempo = mm.currentTempo = 1.0f;
        mVol = 1.0f;
        theMiscINI.free();
    }
    // The settings have to be written and loaded before mm.begin, which takes the song names,
    // volumes and restart flags from theMiscINI.
    void begin(const std::string& ini)
    {
        sound.disc.write("levels/m/misc.ini", ini);
        theMiscINI.load("m");
        mm.begin(nullptr, nullptr);
    }
    // Songs a (index 0) and b (index 1, restartable).
    void beginTwo() { begin("midi1 = a\nmidi2 = b\nmidi2Restartable = 1\n"); }
    // Calls the manager's update directly, n times with the same dt. The scene itself is not
    // updated, so nothing else in it moves, and no audio frame runs.
    void step(float dt = 1.0f, int n = 1)
    {
        scene->lastStep = dt;
        for (int i = 0; i < n; ++i)
            mm.postUpdate();
    }
    // Scene steps until the current song becomes `to` (at most `limit`).
    int stepsUntilSong(int to, int limit = 500)
    {
        // Counts from 1, so the result is the number of updates made, the one that switched
        // included. The -1 for a song that never came fails the callers' lower bounds.
        for (int n = 1; n <= limit; ++n) {
            step();
            if (mm.currentSong == to)
                return n;
        }
        return -1;
    }
    // Compares with fadeLimit and not with 1, so it also holds when the volume has been limited.
    int stepsUntilFull(int limit = 500)
    {
        for (int n = 1; n <= limit; ++n) {
            step();
            if (mm.fade >= mm.fadeLimit)
                return n;
        }
        return -1;
    }
    // A message with no value attached, for the plain commands and for testing value messages that
    // lack their float.
    static int send(const char* name)
    {
        eMsg msg(name);
        return eMusicManager::handler(&theMusicManager, &msg);
    }
    // The value travels inside the message as an eFloat. The eRef keeps the message alive until
    // the handler has returned.
    static int send(const char* name, float value)
    {
        eRef<eRefMsg> msg(new eRefMsg(name, new eFloat(value)));
        return eMusicManager::handler(&theMusicManager, msg);
    }
    // Runs the audio side by hand. A song's tick moves on with these frames, while fades and tempo
    // changes move on with step, so a test can advance one without the other.
    static void audioFrames(int n)
    {
        for (int i = 0; i < n; ++i)
            AXHostRunFrame();
    }
    // Asks the synthesizer's host side which file a song's data came from, as the loaded bytes
    // alone would not tell a missing song from a named one.
    static std::string songName(int i)
    {
        u32 size = 0;
        std::string name;
        SYNHostSourceOf(theMusicManager.songData[size_t(i)], &size, &name);
        return name;
    }
};

} // namespace

TEST(MusicPlayerLevel, TheSequencerLevelOfAValue)
{
    // Values above 1 give the level of 1, and zero, negative, tiny and NaN values all give the
    // floor of -900. The NaN row matters because an ordinary range comparison is false for it.
    const struct {
        float v;
        int level;
    } cases[] = {{1.0f, -2},   {0.8f, -20},  {0.2f, -129},  {0.05f, -238}, {0.0f, -900},
                 {2.0f, -2},   {0.0001f, -900}, {-1.0f, -900}, {std::numeric_limits<float>::quiet_NaN(), -900}};
    for (const auto& c : cases)
        EXPECT_EQ(eMusicManager::level(c.v), c.level) << c.v;
}

TEST_F(MusicPlayer, BeginPrimesFiveSongsAndLeavesThemStoppedAtTheirStart)
{
    testing::internal::CaptureStdout();
    // With both volumes given, midi1GCVol replaces midi1Vol, so 0.7 is kept and the change is
    // printed. The restart flag is written 1.0 here and 1 in beginTwo; both switch it on. The key
    // midi6 lies beyond the five slots and gets no player.
    begin("midi1 = a\nmidi1Vol = 0.5\nmidi1GCVol = 0.7\nmidi1Restartable = 1.0\nmidi6 = b\n");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("GCN Volume ovverides params. Old 0.500000  NEW 0.700000\n"), std::string::npos) << out;
    ASSERT_TRUE(mm.loaded);
    ASSERT_EQ(mm.songs.size(), 5u);
    EXPECT_EQ(songName(0), "music\\a.mid");
    for (int i = 1; i < 5; ++i)
        EXPECT_EQ(songName(i), "music\\empty.mid") << "no sixth song; the missing ones are empty";
    // Priming runs the songs, so each must be stopped and wound back afterwards. The volume stays
    // at the floor of -900, so a song cannot be heard before its fade starts.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(SEQGetState(mm.song(i)), u32(SEQ_STATE_STOP)) << i;
        EXPECT_EQ(SEQHostGetTick(mm.song(i)), 0u) << i;
        EXPECT_EQ(SEQGetVolume(mm.song(i)), -900) << i;
    }
    EXPECT_FLOAT_EQ(mm.songVolumes[0], 0.7f);
    EXPECT_TRUE(mm.restartFlags[0]);
    EXPECT_FALSE(mm.restartFlags[1]);
    EXPECT_EQ(mm.songVolumes[1], 1.0f);
    EXPECT_EQ(std::string(theMiscINI.getProp("midi6", "unread")), "b");
    // Begin adds the manager to the current scene's post-update callbacks, which is what drives
    // its fades in a running level. It is the last one added here.
    ASSERT_GE(scene->postUpdateCallbacks.count, 1);
    EXPECT_EQ(scene->postUpdateCallbacks[scene->postUpdateCallbacks.count - 1], &mm);

    // A restart before any checkpoint plays the first song.
    mm.restart();
    EXPECT_EQ(mm.currentSong, 0);
    EXPECT_EQ(SEQGetState(mm.song(0)), u32(SEQ_STATE_RUNLOOPED));
}

TEST_F(MusicPlayer, MusicOffReadsTheSongKeysUpToTheFirstMissingOneAndLoadsNothing)
{
    eMusicManager::useNoMusic = true;
    begin("midi1 = a\nmidi1Vol = 1\nmidi2 = b\nmidi2GCVol = 1\nmidi4 = b\nmidi4Vol = 1\n");
    EXPECT_FALSE(mm.loaded);
    EXPECT_TRUE(mm.songs.empty());
    testing::internal::CaptureStdout();
    // The check prints the keys that nobody has read. With music off the reader still goes through
    // midi1 and midi2 and their volumes, so these are not reported, but it stops at the missing
    // midi3 and leaves midi4 unread.
    theMiscINI.check();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("midi1"), std::string::npos) << out;
    EXPECT_EQ(out.find("midi2"), std::string::npos) << out;
    EXPECT_NE(out.find("midi4"), std::string::npos) << "past the missing midi3: " << out;
}

TEST_F(MusicPlayer, AFirstSongStartsAtOnceAndFadesInOverSixtyOrFifteen)
{
    beginTwo();
    // With steps of one unit a song is full after half its fadeTime: 120 gives 60 steps and 30
    // gives 15. The upper bound allows one step more, as the summed fractions may end just below
    // the limit.
    const struct {
        int song, steps;
        float fadeTime;
    } cases[] = {{0, 60, 120.0f}, {1, 15, 30.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.song);
        EXPECT_EQ(send("play", float(c.song)), 1);
        EXPECT_EQ(mm.currentSong, c.song);
        EXPECT_EQ(mm.fadeTime, c.fadeTime);
        EXPECT_EQ(SEQGetState(mm.song(c.song)), u32(SEQ_STATE_RUNLOOPED));
        const int n = stepsUntilFull();
        EXPECT_GE(n, c.steps);
        EXPECT_LE(n, c.steps + 1);
        // The running level: 0.2 x fade x the song's volume.
        EXPECT_EQ(SEQGetVolume(mm.song(c.song)), eMusicManager::level(0.2f));
        // Leaves no current song, so the next case is again a first song starting at once and not
        // a switch with a fade-out.
        send("forceStop");
        EXPECT_EQ(mm.currentSong, -1);
        EXPECT_EQ(SEQGetState(mm.song(c.song)), u32(SEQ_STATE_PAUSE));
        step();
    }
}

TEST_F(MusicPlayer, ASwitchFadesOutThenPausesAndFadesTheNewSongIn)
{
    beginTwo();
    send("play", 0.0f);
    // The first song needs about 60 steps to be full, so 70 make sure that the fade-out measured
    // below starts from the top.
    step(1.0f, 70);
    audioFrames(40);
    const struct {
        int to, outSteps;
    } cases[] = {{1, 10}, {0, 40}};
    // The steps out depend on the song asked for: 10 when song 1 is to come, 40 when song 0 is.
    // The current song changes only when that fade-out is over, which is what stepsUntilSong
    // counts.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        const int from = mm.currentSong;
        send("play", float(c.to));
        send("play", float(c.to)); // already requested: nothing
        EXPECT_EQ(mm.requestedSong, c.to);
        testing::internal::CaptureStdout();
        const int n = stepsUntilSong(c.to);
        // An exact match of the whole output, so the song was resumed once although play was sent
        // twice.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), " resuming player :" + std::to_string(c.to) + "\n");
        EXPECT_GE(n, c.outSteps);
        EXPECT_LE(n, c.outSteps + 1);
        EXPECT_EQ(mm.previousSong, from);
        EXPECT_EQ(SEQGetState(mm.song(from)), u32(SEQ_STATE_PAUSE));
        EXPECT_EQ(SEQGetState(mm.song(c.to)), u32(SEQ_STATE_RUNLOOPED));
        const int in = stepsUntilFull();
        // Either song fades in over 15 steps after a switch, also song 0, which takes 60 as a
        // first song.
        EXPECT_GE(in, 15);
        EXPECT_LE(in, 16);
        audioFrames(40);
    }
    EXPECT_GT(SEQHostGetTick(mm.song(0)), 0u) << "the plain song resumed where it paused";
}

TEST_F(MusicPlayer, SetVolumeLowersAtOnceAndRisesAtTheFadeRate)
{
    beginTwo();
    send("play", 0.0f);
    step(1.0f, 70);
    send("setVolume", 0.5f);
    // One update is enough to bring the fade from 1 down to 0.5.
    step();
    EXPECT_EQ(mm.fade, 0.5f);
    EXPECT_EQ(SEQGetVolume(mm.song(0)), eMusicManager::level(0.2f * 0.5f));
    send("setVolume", 1.0f);
    // Song 0 rises by 1/60 a step, so 0.5 to 1 takes 30 steps. After 29 the fade is about 0.983,
    // and two more pass the limit, where it is held at exactly 1.
    step(1.0f, 29);
    EXPECT_LT(mm.fade, 1.0f);
    step(1.0f, 2);
    EXPECT_EQ(mm.fade, 1.0f);
}

TEST_F(MusicPlayer, TheTempoRisesByAQuarterPercentAStepAndFallsAtOnce)
{
    beginTwo();
    send("play", 0.0f);
    send("setTempo", 1.5f);
    // At 0.0025 a step, 100 steps lift the tempo from 1 to 1.25. The other 0.25 takes 100 more;
    // the extra step covers rounding, and the tempo then stops at exactly 1.5.
    step(1.0f, 100);
    EXPECT_NEAR(mm.currentTempo, 1.25f, 1e-4f);
    step(1.0f, 101);
    EXPECT_EQ(mm.currentTempo, 1.5f);
    send("incTempo", 0.25f);
    EXPECT_EQ(mm.targetTempo, 1.75f);
    // The increments apply to the target and not to the current tempo: 1.5 + 0.25 = 1.75, then
    // 1.75 - 1.25 = 0.5. The current tempo drops from 1.5 to 0.5 in the single step that follows.
    send("decTempo", 1.25f);
    step();
    EXPECT_EQ(mm.currentTempo, 0.5f);
    // The factor reaches the sequencer: half the ticks of a frame at 1.
    send("forceStop");
    step();
    send("play", 0.0f);
    const u64 before = SEQHostGetTick(mm.song(0));
    audioFrames(100);
    const u64 half = SEQHostGetTick(mm.song(0)) - before;
    send("setTempo", 1.0f);
    // Set by hand because a rise from 0.5 to 1 at 0.0025 a step would take 200 updates. The step
    // after it hands the factor to the sequencer before the second count starts.
    mm.currentTempo = 1.0f;
    step();
    const u64 mid = SEQHostGetTick(mm.song(0));
    audioFrames(100);
    const u64 full = SEQHostGetTick(mm.song(0)) - mid;
    // One tick of tolerance, as each count drops the fraction of a tick at its ends.
    EXPECT_NEAR(double(half), double(full) / 2.0, 1.0);
}

TEST_F(MusicPlayer, ValueMessagesWithoutAFloatDoNothing)
{
    beginTwo();
    // The handler knows these names and answers 1, yet changes nothing without a float. An unknown
    // name answers -1.
    for (const char* name : {"play", "setTempo", "incTempo", "decTempo", "setVolume"})
        EXPECT_EQ(send(name), 1) << name;
    EXPECT_EQ(mm.currentSong, -1);
    EXPECT_EQ(mm.targetTempo, 1.0f);
    EXPECT_EQ(mm.fadeLimit, 1.0f);
    eMsg other("unknown");
    EXPECT_EQ(eMusicManager::handler(&mm, &other), -1);
    // Song numbers run from 0 to 4, so 5 is the first one past the end. Each fatal call runs in a
    // child process and leaves this manager as it was.
    EXPECT_EXIT(send("play", 5.0f), ExitedWithCode(1), "Wrong midi number !!!");
    EXPECT_EXIT(send("play", -1.0f), ExitedWithCode(1), "Wrong midi number !!!");
    EXPECT_EXIT(send("play", std::numeric_limits<float>::quiet_NaN()), ExitedWithCode(1), "Wrong midi number !!!");
}

TEST_F(MusicPlayer, ForceStopThenPlayResumesAPlainSongAndRestartsARestartableOne)
{
    beginTwo();
    for (int s : {0, 1}) {
        SCOPED_TRACE(s);
        send("play", float(s));
        step(1.0f, 5);
        // The song has to be past its start, or resuming and restarting would look the same; the
        // ASSERT_GT below guards that.
        audioFrames(50);
        const u64 at = SEQHostGetTick(mm.song(s));
        ASSERT_GT(at, 0u);
        send("forceStop");
        step();
        EXPECT_EQ(mm.currentSong, -1);
        send("play", float(s));
        // Read before any further audio frame runs, so the tick is exactly where play put it: the
        // old place for song 0, zero for the restartable song 1.
        EXPECT_EQ(SEQHostGetTick(mm.song(s)), s == 0 ? at : 0u);
        send("forceStop");
        step();
    }
}

TEST_F(MusicPlayer, RestartReturnsToTheCommittedStateWithTheSongFadingIn)
{
    beginTwo();
    mm.restart();
    step(1.0f, 30);
    send("play", 1.0f);
    stepsUntilSong(1);
    step(1.0f, 30);
    audioFrames(40);
    // Committed only once song 1 is the current song; a mere request would not be enough while
    // song 0 is still fading out. The first committed value is the song's number kept as a float.
    mm.commit();
    EXPECT_EQ(mm.committed[0], 1.0f);
    send("play", 0.0f);
    stepsUntilSong(0);
    // Unlike a play message, a restart does not fade the old song out: song 0 is paused and song 1
    // is current before any update, with its fade at 0.
    mm.restart();
    EXPECT_EQ(mm.currentSong, 1);
    EXPECT_EQ(mm.fade, 0.0f);
    EXPECT_EQ(SEQGetState(mm.song(0)), u32(SEQ_STATE_PAUSE));
    EXPECT_EQ(SEQGetState(mm.song(1)), u32(SEQ_STATE_RUNLOOPED));
    EXPECT_EQ(SEQHostGetTick(mm.song(1)), 0u) << "restartable: from its beginning";
}

TEST_F(MusicPlayer, MuteSilencesTheSongAndHoldsEffectsUnlessMusicIsOff)
{
    sound.writeTone("loop.dsp", 700, 16000, true);
    eRef<eSndEmiterAmb> emitter(new eSndEmiterAmb);
    scene->attachChild(emitter, -1);
    eSound* loop = emitter->play(createSmpl("loop.wav", false, false), 1.0f, 1.0f, 0.0f);
    ASSERT_NE(loop, nullptr);
    // The scene's own update does not run in this test, so the loop is updated by hand to get a
    // voice that mute can pause.
    emitter->forceUpdateSound(loop, 1.0f, 1.0f);
    ASSERT_NE(loop->getVoice(), nullptr);
    beginTwo();
    send("play", 0.0f);
    step(1.0f, 70);
    mm.setMasterSFXVolume(0.5f);
    EXPECT_EQ(mVol, 0.5f);

    // The message silences the song at once. The step after it shows that the update, which sets
    // the running level anew, does not bring the song back.
    send("mute");
    EXPECT_EQ(SEQGetVolume(mm.song(0)), -900);
    step();
    EXPECT_EQ(SEQGetVolume(mm.song(0)), -900) << "the running level while muted";
    EXPECT_TRUE(loop->getVoice()->isPaused());
    send("turnOn");
    // Back without an update: 0.2 times a full fade times the song's volume of 1.
    EXPECT_EQ(SEQGetVolume(mm.song(0)), eMusicManager::level(0.2f));
    EXPECT_FALSE(loop->getVoice()->isPaused());

    // Switched off with the songs still loaded and song 0 current. Play and stop are then ignored:
    // the current song stays 0 and requestedSong keeps its -2, so no request is waiting.
    eMusicManager::useNoMusic = true;
    mm.mute();
    EXPECT_TRUE(eMusicManager::isMuted);
    EXPECT_FALSE(loop->getVoice()->isPaused()) << "music off: the flag only";
    send("play", 1.0f);
    send("stop");
    EXPECT_EQ(mm.currentSong, 0);
    EXPECT_EQ(mm.requestedSong, -2);
    mm.turnOn();
    loop->stop();
}

TEST_F(MusicPlayer, TheSettersKeepVolumesWithinZeroToOne)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The order of the rows matters, as each starts from the value the row before left. NaN keeps
    // that value: 0 after the -0.5 row and 0.25 after the 0.25 row, so it is ignored and not
    // turned into zero.
    const struct {
        float in, kept;
    } cases[] = {{0.4f, 0.4f}, {1.5f, 1.0f}, {-0.5f, 0.0f}, {nan, 0.0f}, {0.25f, 0.25f}, {nan, 0.25f}};
    for (const auto& c : cases) {
        mm.setMasterSFXVolume(c.in);
        mm.setMasterMusicVolume(c.in);
        EXPECT_EQ(mm.getMasterSFXVolume(), c.kept) << c.in;
        EXPECT_EQ(mm.getMasterMusicVolume(), c.kept) << c.in;
        EXPECT_EQ(mVol, c.kept);
    }
}

TEST_F(MusicPlayer, TheOptionsSwitchMusicOffAndOn)
{
    const struct {
        // Each row reverses the one before, so an option that did nothing would fail. The handler
        // is called with no object, so this message may touch only the static flag.
        const char* option;
        bool off;
    } cases[] = {{"-nomusic", true}, {"-music", false}, {"-nosound", true}, {"-music", false}};
    for (const auto& c : cases) {
        eRef<eRefMsg> msg(new eRefMsg("parseOption", new eString2(c.option)));
        EXPECT_EQ(eMusicManager::handler(nullptr, msg), 1) << c.option;
        EXPECT_EQ(eMusicManager::useNoMusic, c.off) << c.option;
    }
    eRef<eRefMsg> other(new eRefMsg("parseOption", new eString2("-sound")));
    EXPECT_EQ(eMusicManager::handler(nullptr, other), -1);
}

TEST_F(MusicPlayer, ABankThatDoesNotFitOrANameLeavingTheDiscIsFatal)
{
    // The settings are loaded without the begin helper, since mm.begin itself has to run inside
    // the child process that is expected to exit.
    sound.disc.write("levels/m/misc.ini", std::string("midi1 = a\n"));
    theMiscINI.load("m");
    EXPECT_EXIT(
        {
            AMInit(aramBase, AM_ZERO_BUFFER_SIZE + 32);
            mm.begin(nullptr, nullptr);
        },
        ExitedWithCode(1), "Cannot allocate aram for music bank levels");
    // The sound font's name and a song's name become paths by different routes, so each gets its
    // own row and its own message.
    const struct {
        const char* ini;
        const char* message;
    } cases[] = {{"soundFont = \"../levels\"\n", "music/gcbanks/../levels.pcm'"},
                 {"midi1 = \"../../a\"\n", "a music file may not lead out of the disc folder"}};
    for (const auto& c : cases) {
        sound.disc.write("levels/m/misc.ini", std::string(c.ini));
        theMiscINI.load("m");
        EXPECT_EXIT(mm.begin(nullptr, nullptr), ExitedWithCode(1), c.message) << c.ini;
    }
}

TEST_F(MusicPlayer, AFrameThatNeverComesIsGivenUpWithAWarning)
{
    // Without the callback no audio frame is reported while begin waits for one. The wait ends
    // after 100 ms with a warning, and the level still counts as loaded.
    AXRegisterCallback(nullptr);
    testing::internal::CaptureStdout();
    begin("midi1 = a\n");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(mm.loaded);
    EXPECT_NE(out.find("WARNING: musicManager: no audio frame came within 100 ms"), std::string::npos) << out;
    // Puts the callback back, as it is global and TearDown still has to end the music.
    AXRegisterCallback(callbackAudioFrame);
}
