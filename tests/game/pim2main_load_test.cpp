// The level loader's guards against bad level data: level numbers outside the
// list, an empty stream's progress, misc.ini planes that make no projection,
// and level and hero names that would read outside the disc folder.
#include "core/MiscINI.h"
#include "game/LevelList.h"
#include "game/pim2main.h"
#include "game/pim2mainLoad.h"
#include "host/host.h"
#include "platform/demo_mw.h"
#include "render/Material.h"
#include "render/Observer.h"
#include "render/gcn/backend.h"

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
