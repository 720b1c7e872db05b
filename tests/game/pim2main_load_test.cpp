// The level loader's guards against bad level data: level numbers outside the
// list, an empty stream's progress, misc.ini planes that make no projection,
// and level and hero names that would read outside the disc folder; whole
// loads from a disc of loose files, recorded; and the sample disc's first two
// levels loaded in turn, their printed lines and loading screens against the
// reviewed goldens.
#include "cameraRig.h"
#include "core/Archive.h"
#include "core/MiscINI.h"
#include "adpcm/dspAdpcm.h"
#include "core/discFolder.h"
#include "core/fileio.h"
#include "core/theLang.h"
#include "dvd/dvd.h"
#include "emptiedScope.h"
#include "engineReady.h"
#include "game/LevelList.h"
#include "game/mcGCN.h"
#include "game/pim2main.h"
#include "game/pim2mainLoad.h"
#include "goldenText.h"
#include "gx_util.h"
#include "host/host.h"
#include "platform/demo_mw.h"
#include "render/Material.h"
#include "render/Observer.h"
#include "render/Bitmap.h"
#include "render/gcn/backend.h"
#include "render/gcn/endc.h"
#include "sampleDisc.h"
#include "scene/Proxy.h"
#include "scene/Scene.h"
#include "script/Actor.h"
#include "script/Gadget.h"
#include "script/State.h"
#include "script/code.h"
#include "sound/musicManagerGCN.h"
#include "ui/fonts.h"
#include "ui/hudBitmaps.h"
#include "ui/menuImages.h"
#include "vi/vi.h"
#include "questionPoolScope.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using testing::ExitedWithCode;
using testing::HasSubstr;

namespace {

// A level list of just the given names; the list before (the disc's, read by
// an earlier test) comes back afterwards.
class LevelListScope {
public:
    explicit LevelListScope(std::initializer_list<const char*> names)
    {
        for (const char* name : names)
            theGame.levels.add(eRef<eLevelDesc>(new eLevelDesc(eString(name) + "; title")));
    }

private:
    EmptiedScope<eRef<eLevelDesc>> saved{theGame.levels};
};

// Level settings of just the given entries; those before (of the last level
// an earlier test loaded) come back afterwards.
class MiscIniScope {
public:
    MiscIniScope(std::initializer_list<std::pair<const char*, const char*>> entries)
    {
        for (const auto& [key, value] : entries)
            theMiscINI.add(eMiscINIEntry{eString(key), eString(value), false});
    }

private:
    EmptiedScope<eMiscINIEntry> saved{theMiscINI};
};

} // namespace

TEST(Pim2Load, LevelNumbersOutsideTheListAreRefused)
{
    LevelListScope list({"alpha", "beta", "gamma"});
    ePim2Gamelet app;
    for (int n : {0, -1, 4, 1000}) {
        testing::internal::CaptureStdout();
        app.loadLevel(n);
        EXPECT_THAT(testing::internal::GetCapturedStdout(),
                    HasSubstr("WARNING: level " + std::to_string(n) + " is not in the level list (3 levels)"));
        EXPECT_EQ(app._loadedLevel, -1) << n;
    }
    struct Case {
        int loaded;
        const char* name;
    };
    for (const Case& c : {Case{1, "alpha"}, Case{3, "gamma"}, Case{4, ""}, Case{-1, ""}, Case{0, ""}}) {
        app._loadedLevel = c.loaded;
        EXPECT_EQ(std::string(*app.getLevelName()), c.name) << c.loaded;
    }
    app._loadedLevel = -1;
}

TEST(Pim2Load, AnEmptyListRefusesEveryLevel)
{
    LevelListScope list({});
    ePim2Gamelet app;
    testing::internal::CaptureStdout();
    app.loadLevel(1);
    EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr("not in the level list (0 levels)"));
    EXPECT_EQ(std::string(*app.getLevelName()), "");
}

TEST(Pim2Load, AStreamOfSizeZeroMovesNoBar)
{
    DEMOInitCW(nullptr);
    drawInit();
    ePim2Gamelet app;
    app._loadingActive = true;
    app._loadingImage = new eMaterial;
    app._loadingChecker = new eMaterial;
    app._loadingBar = new eMaterial;
    const u32 before = hostFrameNumber();
    app.notifyStreamProgress(0, 0);
    EXPECT_EQ(hostFrameNumber(), before);
    app.notifyStreamProgress(64, 128);
    EXPECT_EQ(hostFrameNumber(), before + 1);
    app._loadingActive = false;
}

TEST(Pim2Load, MiscIniPlanesWithoutAProjectionGiveTheDefaults)
{
    struct Case {
        const char* nearText;
        const char* farText;
        float nearZ, farZ;
        bool warns;
    };
    const Case cases[] = {
        {nullptr, nullptr, 16.0f, 110000.0f, false},
        {"4", "9000", 4.0f, 9000.0f, false},
        {"0", "9000", 16.0f, 110000.0f, true},
        {"-5", "9000", 16.0f, 110000.0f, true},
        {"near", "9000", 16.0f, 110000.0f, true},
        {"100", "100", 16.0f, 110000.0f, true},
        {"100", "50", 16.0f, 110000.0f, true},
        {"8", "far", 16.0f, 110000.0f, true},
    };
    for (const Case& c : cases) {
        MiscIniScope ini({});
        if (c.nearText)
            theMiscINI.add(eMiscINIEntry{eString("nearPlane"), eString(c.nearText), false});
        if (c.farText)
            theMiscINI.add(eMiscINIEntry{eString("farPlane"), eString(c.farText), false});
        eRef<eObserver> observer(new eObserver("observer", ePoint3(0, 0, 0), 0, 0));
        testing::internal::CaptureStdout();
        setLevelViewRange(observer, eString("alpha"));
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string what = std::string(c.nearText ? c.nearText : "-") + " " + (c.farText ? c.farText : "-");
        EXPECT_EQ(observer->nearPlane, c.nearZ) << what;
        EXPECT_EQ(observer->farPlane, c.farZ) << what;
        if (c.warns)
            EXPECT_THAT(out, HasSubstr("WARNING: misc.ini of alpha: nearPlane")) << what;
        else
            EXPECT_EQ(out, "") << what;
    }
}

TEST(Pim2Load, NamesFromLevelDataStayInsideTheDiscFolder)
{
    {
        LevelListScope list({"../../etc", "/abs", "fine"});
        EXPECT_EXIT(ePim2Gamelet().loadLevel(1), ExitedWithCode(1), "level 1: its name '../../etc' leads out of the disc folder");
        EXPECT_EXIT(ePim2Gamelet().loadLevel(2), ExitedWithCode(1), "level 2: its name '/abs' leads out of the disc folder");
    }
    for (const char* hero : {"../../../secret", "/etc/passwd", "a\\..\\..\\b"}) {
        MiscIniScope ini({{"heroScript", hero}});
        EXPECT_EXIT(ePim2Gamelet().loadScene("nowhere"), ExitedWithCode(1), "heroScript '.*' leads out of the disc folder")
            << hero;
    }
}

// ---- whole loads from a disc of loose files, recorded

namespace {

// Two levels on a disc of the test's own: "alpha" (level 1) and "beta"
// (level 2, its scene marked compiled), each with its picture, misc.ini and
// a start point, the shared bar, logo, hero and interface scripts, the
// menu's pictures and the occluder list. The file service records what each
// level's stream holds. The disc has no music: the game runs as with
// "-nomusic" on it.
class LevelDisc : public testing::Test {
protected:
    // The texts SetUp adds go again after each test.
    KeptScope<ePair<eString, eStringW>> texts{theLang.table.pairs};
    void SetUp() override
    {
        ensureEngine();
        createTheFont();
        DEMOInitCW(nullptr);
        drawInit();
        // The main page reads the card's state at the end of every load.
        theMC.init();
        saveBitmap("levels/alpha/loading.bmp", 512, 256);
        saveBitmap("levels/beta/loading.bmp", 64, 64);
        saveBitmap("misc/powerBars/loading_bar.tga", 32, 8);
        saveBitmap("misc/demo/pim_small_logo.tga", 32, 16);
        // The game camera's steering icon, loaded as the camera begins.
        saveBitmap("misc/camera.tga", 32, 32);
        saveScene("alpha", "");
        saveScene("beta", "a scene .COMPILED. by the tools");
        disc.write("levels/alpha/misc.ini", std::string("heroScript = hero\n"));
        disc.write("levels/beta/misc.ini", std::string("heroScript = hero\nnearPlane = 4\nfarPlane = 5000\n"));
        disc.write("characters/pim/scripts/hero.def", std::string("actor Hero\n{\n}\n"));
        disc.write("scripts/userinterface.def", std::string("actor UserInterface\n{\n    gadget eUI ui\n}\n"));
        ASSERT_TRUE(saveHudBitmaps());
        ASSERT_TRUE(saveMenuImages(false));
        // The menu's sounds, read as each level's menu is made.
        for (const char* sound : {"mnu_move", "mnu_entr", "mnu_app", "mnu_cheat"}) {
            const std::vector<uint8_t> file = dspadpcm::soundFile(std::vector<int16_t>(100, 0), 16000, false);
            disc.write(std::string("sound/") + sound + ".dsp", std::vector<unsigned char>(file.begin(), file.end()));
        }
        disc.write("objects/px_simple_occ.txt", std::string("// no simple occluders here\n"));
        camrig::writeShakeArchive();
        for (const char* tag : {"accept", "next_level", "replay", "back_to_hub", "loading_in_progress", "level_2"})
            if (!theLang.hasTag(eString(tag)))
                theLang.table.add(eString(tag), eStringW(eString(tag)));
        eFS::setRecordFolder(eString(lists.c_str()));
        eMusicManager::useNoMusic = true;
    }
    void TearDown() override
    {
        eFS::setRecordFolder(eString());
        eMusicManager::useNoMusic = musicWasOff;
    }
    const bool musicWasOff = eMusicManager::useNoMusic;

    void saveBitmap(const char* name, int w, int h)
    {
        eRef<eBitmap> bitmap(new eBitmap(w, h, eBitmap::RGBA8));
        ASSERT_TRUE(eArchive::save(*compiledTextureName(name), bitmap, eArchive::kCurrentVersion, false));
    }
    void saveScene(const char* name, const char* description)
    {
        eRef<eScene> level(new eScene);
        level->description = description;
        new eProxy(eString("pim02"), level, eString(), eProxy::HERO);
        ASSERT_TRUE(eArchive::save(*(eFS::getBuildPath() + name + ".ar"), level, eArchive::kCurrentVersion, false));
    }
    std::string list(const char* group) const
    {
        std::ifstream in(lists / (std::string(group) + ".list"));
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    DiscFolder disc{"pim2load"};
    LevelListScope levels{"alpha", "beta"};
    const std::filesystem::path lists = disc.root / "lists";
};

// What the engine keeps alive for a level.
struct LiveCounts {
    int actors = Actor::_InstanceCount;
    int gadgets = Gadget::_InstanceCount;
    int states = State::_InstanceCount;
    int instructions = VoidInstruction::_InstanceCount + BoolInstruction::_InstanceCount;
    int nodes = eNode::_InstanceCount;
    bool operator==(const LiveCounts&) const = default;
};

std::ostream& operator<<(std::ostream& os, const LiveCounts& c)
{
    return os << c.actors << " actors, " << c.gadgets << " gadgets, " << c.states << " states, " << c.instructions
              << " instructions, " << c.nodes << " nodes";
}

} // namespace

TEST_F(LevelDisc, StreamsHoldTheFilesInLoadOrderAndFreeingLeavesNothingBehind)
{
    ePim2Gamelet app;
    app.freeLevel();
    const LiveCounts base;

    testing::internal::CaptureStdout();
    app.loadLevel(1);
    const std::string alphaOut = testing::internal::GetCapturedStdout();
    EXPECT_EQ(app._loadedLevel, 1);
    EXPECT_FALSE(app._loadingActive);
    EXPECT_THAT(alphaOut, HasSubstr(".compile."));
    EXPECT_EQ(app.getObserver()->nearPlane, 16.0f);
    EXPECT_EQ(app.getObserver()->farPlane, 110000.0f);
    // The hero under the scene root (no "global_env"), then the observer,
    // then "OrthoNode" last.
    eScene* scene = app.getScene();
    const int last = scene->getNumChildren() - 1;
    EXPECT_EQ(scene->getIthChild(last)->name, "OrthoNode");
    EXPECT_EQ(scene->getIthChild(last - 1), app.getObserver());
    EXPECT_EQ(scene->getIthChild(last - 2), app.heroActor());

    app._frameDrawn = true; // as a frame drawn between the loads would
    testing::internal::CaptureStdout();
    app.loadLevel(2);
    const std::string betaOut = testing::internal::GetCapturedStdout();
    EXPECT_EQ(app._loadedLevel, 2);
    EXPECT_THAT(betaOut, testing::Not(HasSubstr(".compile.")));
    EXPECT_EQ(app.getObserver()->nearPlane, 4.0f);

    // The head-up display's archives, which the user-interface actor loads
    // when it begins (the medal's for its three places).
    const std::string kHudArchives = "/misc/medal.ar = ../output/misc/medal.ar\n"
                                     "/misc/medal.ar = ../output/misc/medal.ar\n"
                                     "/misc/medal.ar = ../output/misc/medal.ar\n"
                                     "/misc/bumerang.ar = ../output/misc/bumerang.ar\n"
                                     "/misc/krysztaly.ar = ../output/misc/krysztaly.ar\n"
                                     "/misc/skarb.ar = ../output/misc/skarb.ar\n"
                                     "/misc/gwiazdka.ar = ../output/misc/gwiazdka.ar\n"
                                     "/misc/zegar.ar = ../output/misc/zegar.ar\n";
    // The menu's sounds and compiled pictures, which every level's menu loads.
    std::string menuImages;
    for (const char* sound : {"mnu_move", "mnu_entr", "mnu_app", "mnu_cheat"})
        menuImages += std::string("sound/") + sound + ".dsp = ../output/sound/" + sound + ".dsp\n";
    for (const char* image : kMenuImages) {
        std::string name = "menu/compiled/" + std::string(*convertPathToName(image)) + ".em";
        std::string file = name;
        for (char& c : file)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        menuImages += name + " = ../output/" + file + "\n";
    }
    EXPECT_EQ(list("alpha"), "# alpha: the files the loader opened, in order\n"
                             "build/gcn/tex/levels/alpha/loading_bmp.eb = ../output/build/gcn/tex/levels/alpha/loading_bmp.eb\n"
                             "build/gcn/tex/misc/powerBars/loading_bar_tga.eb = ../output/build/gcn/tex/misc/powerbars/loading_bar_tga.eb\n"
                             "levels/alpha/misc.ini = ../output/levels/alpha/misc.ini\n"
                             "build/gcn/tex/misc/demo/pim_small_logo_tga.eb = ../output/build/gcn/tex/misc/demo/pim_small_logo_tga.eb\n"
                             "build/gcn/alpha.ar = ../output/build/gcn/alpha.ar\n"
                             "characters/pim/scripts/hero.def = ../output/characters/pim/scripts/hero.def\n"
                             // The game camera's shake track, loaded as the hero makes it.
                             "build/gcn/shaking_camera_offset.ar = ../output/build/gcn/shaking_camera_offset.ar\n" +
                             menuImages + "scripts\\userInterface.def = ../output/scripts/userinterface.def\n" +
                             kHudArchives +
                             "objects/px_simple_occ.TXT = ../output/objects/px_simple_occ.txt\n"
                             // The game camera's steering icon, as the camera begins.
                             "build/gcn/tex/misc/camera_tga.eb = ../output/build/gcn/tex/misc/camera_tga.eb\n"
                             "[en]\n");
    EXPECT_EQ(list("beta"), "# beta: the files the loader opened, in order\n"
                            // A compiled scene skips the passes that read the occluder list.
                            "build/gcn/tex/levels/beta/loading_bmp.eb = ../output/build/gcn/tex/levels/beta/loading_bmp.eb\n"
                            "build/gcn/tex/misc/powerBars/loading_bar_tga.eb = ../output/build/gcn/tex/misc/powerbars/loading_bar_tga.eb\n"
                            "levels/beta/misc.ini = ../output/levels/beta/misc.ini\n"
                            "build/gcn/tex/misc/demo/pim_small_logo_tga.eb = ../output/build/gcn/tex/misc/demo/pim_small_logo_tga.eb\n"
                            "build/gcn/beta.ar = ../output/build/gcn/beta.ar\n"
                            "characters/pim/scripts/hero.def = ../output/characters/pim/scripts/hero.def\n"
                            // The game camera's shake track, loaded as the hero makes it.
                            "build/gcn/shaking_camera_offset.ar = ../output/build/gcn/shaking_camera_offset.ar\n" +
                            menuImages + "scripts\\userInterface.def = ../output/scripts/userinterface.def\n" +
                            kHudArchives +
                            "build/gcn/tex/misc/camera_tga.eb = ../output/build/gcn/tex/misc/camera_tga.eb\n"
                            "[en]\n");

    app.freeLevel();
    EXPECT_EQ(app._loadedLevel, -1);
    EXPECT_EQ(LiveCounts(), base);
}

// ---- the sample disc's first two levels, against the reviewed goldens

namespace {

// A presented frame as the display shows it.
struct Frame {
    std::vector<u8> rgb;
    u32 width = 0, height = 0;
};

std::vector<Frame>* g_presented = nullptr;

void capturePresented(u32)
{
    if (!g_presented)
        return;
    Frame frame;
    if (VIHostCapture(frame.rgb, frame.width, frame.height))
        g_presented->push_back(std::move(frame));
}

// The free heap and any address a load prints differ between builds (and the
// heap with what ran before); what is left is the order and the wording.
std::string maskRunValues(const std::string& log)
{
    static const std::pair<std::regex, const char*> masks[] = {
        {std::regex(R"(-?\d+\.\d+ MB \(0x[0-9A-F]{8} B\))"), "#.## MB (0x######## B)"},
        {std::regex(R"(0x[0-9a-fA-F]{6,16})"), "0x########"},
    };
    std::string out = log;
    for (const auto& [pattern, mask] : masks)
        out = std::regex_replace(out, pattern, mask);
    return out;
}

// The reviewed text of tests/data/game/<file>; PIM2_UPDATE_GOLDEN=1 writes it.
void expectGoldenText(const char* file, const std::string& actual)
{
    expectReviewedText(std::string("game/") + file, actual);
}

// The application noting where in its stream the loading screen last stood.
class StreamWatchingGamelet : public ePim2Gamelet {
public:
    void notifyStreamProgress(int done, int total) override
    {
        lastDone = done;
        lastTotal = total;
        ePim2Gamelet::notifyStreamProgress(done, total);
    }
    int lastDone = 0, lastTotal = -1;
};

// What one level's load printed and presented, and where its stream stood last.
struct LevelRun {
    std::string log;
    std::vector<Frame> frames;
    int streamDone = 0, streamSize = 0;
};

// The game started on the sample disc as the program starts it, then its
// level 1 and level 2 loaded in turn, as the first frame and the level's
// "loadLevel" message have them loaded: what each load printed and the
// frames its loading screen presented.
class SampleDiscLoads : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        startOnSampleDisc();
        // The display-list totals from zero, as at the program's start.
        _DLTotalCount = _DLTotalSize1 = _DLTotalSize2 = 0;
        pool = new QuestionPoolScope;
        app = new StreamWatchingGamelet;
        testing::internal::CaptureStdout();
        app->init();
        testing::internal::GetCapturedStdout();

        hostSetRetraceHook(&capturePresented);
        for (int level : {1, 2}) {
            LevelRun& run = runs[level - 1];
            g_presented = &run.frames;
            // A normal frame was drawn before each load.
            app->_frameDrawn = true;
            testing::internal::CaptureStdout();
            app->loadLevel(level);
            run.log = testing::internal::GetCapturedStdout();
            run.streamDone = app->lastDone;
            run.streamSize = app->lastTotal;
        }
        g_presented = nullptr;
        hostSetRetraceHook(nullptr);
    }
    static void TearDownTestSuite()
    {
        app->freeLevel();
        delete app;
        app = nullptr;
        delete pool;
        pool = nullptr;
        theGame.levels.create(0, 0);
    }

    static inline StreamWatchingGamelet* app = nullptr;
    // The menus' questions go back to the pool with the application.
    static inline QuestionPoolScope* pool = nullptr;
    static inline LevelRun runs[2];
};

} // namespace

TEST_F(SampleDiscLoads, PrintedLinesMatchTheReviewedLog)
{
    ASSERT_EQ(app->_loadedLevel, 2);
    expectGoldenText("pim2_load_log.txt", maskRunValues("==== level 1\n" + runs[0].log + "==== level 2\n" + runs[1].log));
}

TEST_F(SampleDiscLoads, LoadingScreensMatchTheReviewedPictures)
{
    // The last frame each loading screen presented: the whole stream read,
    // so the bar is full whatever the stream holds. Level 1 untitled with its
    // 512 x 256 picture letter-boxed; level 2 titled over its full-screen
    // picture.
    const char* const names[] = {"pim2_loading_level1", "pim2_loading_level2"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(names[i]);
        ASSERT_FALSE(runs[i].frames.empty());
        EXPECT_GT(runs[i].streamSize, 0);
        EXPECT_EQ(runs[i].streamDone, runs[i].streamSize);
        const Frame& last = runs[i].frames.back();
        gxt::expectGolden(names[i], last.rgb, last.width, last.height, "game");
    }
}
