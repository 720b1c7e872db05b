// The level loader's guards against bad level data: level numbers outside the
// list, an empty stream's progress, misc.ini planes that make no projection,
// and level and hero names that would read outside the disc folder.
#include "core/Archive.h"
#include "core/MiscINI.h"
#include "core/discFolder.h"
#include "core/fileio.h"
#include "core/theLang.h"
#include "engineReady.h"
#include "game/LevelList.h"
#include "game/mcGCN.h"
#include "game/pim2main.h"
#include "game/pim2mainLoad.h"
#include "host/host.h"
#include "platform/demo_mw.h"
#include "render/Material.h"
#include "render/Observer.h"
#include "render/Bitmap.h"
#include "render/gcn/backend.h"
#include "scene/Proxy.h"
#include "scene/Scene.h"
#include "script/Actor.h"
#include "script/Gadget.h"
#include "script/State.h"
#include "script/code.h"
#include "ui/fonts.h"

#include <filesystem>
#include <fstream>
#include <ostream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using testing::ExitedWithCode;
using testing::HasSubstr;

namespace {

// A level list of the given names, put back empty afterwards.
class LevelListScope {
public:
    explicit LevelListScope(std::initializer_list<const char*> names)
    {
        for (const char* name : names)
            theGame.levels.add(eRef<eLevelDesc>(new eLevelDesc(eString(name) + "; title")));
    }
    ~LevelListScope() { theGame.levels.create(0, 0); }
};

class MiscIniScope {
public:
    MiscIniScope(std::initializer_list<std::pair<const char*, const char*>> entries)
    {
        for (const auto& [key, value] : entries)
            theMiscINI.add(eMiscINIEntry{eString(key), eString(value), false});
    }
    ~MiscIniScope() { theMiscINI.free(); }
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
// a start point, the shared bar, logo, hero and interface scripts and the
// occluder list. The file service records what each level's stream holds.
class LevelDisc : public testing::Test {
protected:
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
        saveScene("alpha", "");
        saveScene("beta", "a scene .COMPILED. by the tools");
        disc.write("levels/alpha/misc.ini", std::string("heroScript = hero\n"));
        disc.write("levels/beta/misc.ini", std::string("heroScript = hero\nnearPlane = 4\nfarPlane = 5000\n"));
        disc.write("characters/pim/scripts/hero.def", std::string("actor Hero\n{\n}\n"));
        disc.write("scripts/userinterface.def", std::string("actor UserInterface\n{\n    gadget eUI ui\n}\n"));
        disc.write("objects/px_simple_occ.txt", std::string("// no simple occluders here\n"));
        for (const char* tag : {"accept", "next_level", "replay", "back_to_hub", "loading_in_progress", "level_2"})
            if (!theLang.hasTag(eString(tag)))
                theLang.table.add(eString(tag), eStringW(eString(tag)));
        eFS::setRecordFolder(eString(lists.c_str()));
    }
    void TearDown() override { eFS::setRecordFolder(eString()); }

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

    EXPECT_EQ(list("alpha"), "# alpha: the files the loader opened, in order\n"
                             "build/gcn/tex/levels/alpha/loading_bmp.eb = ../output/build/gcn/tex/levels/alpha/loading_bmp.eb\n"
                             "build/gcn/tex/misc/powerBars/loading_bar_tga.eb = ../output/build/gcn/tex/misc/powerbars/loading_bar_tga.eb\n"
                             "levels/alpha/misc.ini = ../output/levels/alpha/misc.ini\n"
                             "build/gcn/tex/misc/demo/pim_small_logo_tga.eb = ../output/build/gcn/tex/misc/demo/pim_small_logo_tga.eb\n"
                             "build/gcn/alpha.ar = ../output/build/gcn/alpha.ar\n"
                             "characters/pim/scripts/hero.def = ../output/characters/pim/scripts/hero.def\n"
                             "scripts\\userInterface.def = ../output/scripts/userinterface.def\n"
                             "objects/px_simple_occ.TXT = ../output/objects/px_simple_occ.txt\n"
                             "[en]\n");
    EXPECT_EQ(list("beta"), "# beta: the files the loader opened, in order\n"
                            // A compiled scene skips the passes that read the occluder list.
                            "build/gcn/tex/levels/beta/loading_bmp.eb = ../output/build/gcn/tex/levels/beta/loading_bmp.eb\n"
                            "build/gcn/tex/misc/powerBars/loading_bar_tga.eb = ../output/build/gcn/tex/misc/powerbars/loading_bar_tga.eb\n"
                            "levels/beta/misc.ini = ../output/levels/beta/misc.ini\n"
                            "build/gcn/tex/misc/demo/pim_small_logo_tga.eb = ../output/build/gcn/tex/misc/demo/pim_small_logo_tga.eb\n"
                            "build/gcn/beta.ar = ../output/build/gcn/beta.ar\n"
                            "characters/pim/scripts/hero.def = ../output/characters/pim/scripts/hero.def\n"
                            "scripts\\userInterface.def = ../output/scripts/userinterface.def\n"
                            "[en]\n");

    app.freeLevel();
    EXPECT_EQ(app._loadedLevel, -1);
    EXPECT_EQ(LiveCounts(), base);
}
