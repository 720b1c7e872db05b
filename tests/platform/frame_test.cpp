// The frame driver: the clamped time step from the time base, the sub-steps a
// frame is updated in, the first frame's extra update, frozen frames, the
// boot splash, the option broadcast and the observer's quick save.
#include "core/Application.h"
#include "core/messages.h"
#include "platform/gcn_starter.h"
#include "render/Observer.h"
#include "core/Trash.h"
#include "scene/Scene.h"
#include "script/Gadget.h"
#include "script/StaticPool.h"

#include "../core/discFolder.h"
#include "../staticPoolScope.h"
#include "os/os.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Time-base ticks in one second, the rate the tests below use to turn seconds into ticks. The time
// base counts once for every twelve core clocks.
const u32 kRate = OSGetCoreClock() / 12u;

// Records the update steps and draws of its frames instead of running them.
class RecordingApp : public eApplication {
public:
    struct Step {
        float dt, t;
    };
    std::vector<std::string> events;
    std::vector<Step> steps;

    // Takes the place of the real update, so tick() still decides how many sub-steps run and with
    // which times, but no game state moves and each call leaves one entry in both lists.
    void update(float dt, float t) override
    {
        events.push_back("update");
        steps.push_back({dt, t});
    }
    void draw() override { events.push_back("draw"); }
};

TEST(FrameTime, StepIsClampedBetweenATenThousandthAndAFifteenth)
{
    const struct {
        double seconds;
        float want;
    } cases[] = {
        {0.0, 0.0001f},
        {0.00005, 0.0001f},
        {1.0 / 60.0, 0.016666668f},
        {0.04, 0.04f},
        {0.0401, 0.0401f},
        {1.0 / 15.0, 0.06666667f},
        {0.5, 0.06666667f},
        {60.0, 0.06666667f},
    };
    // Adding 0.5 before the cast rounds to the nearest tick. The result is then a whole number of
    // ticks, so these rows are compared with a small float tolerance, while the two limits below
    // must come out exactly.
    for (const auto& c : cases) {
        const u32 ticks = u32(c.seconds * double(kRate) + 0.5);
        EXPECT_FLOAT_EQ(frameTimeStep(ticks, kRate), c.want) << c.seconds << " s";
    }
    EXPECT_EQ(frameTimeStep(0, kRate), 0.0001f);
    EXPECT_EQ(frameTimeStep(kRate / 2, kRate), 0.06666667f);
}

TEST(FrameTime, LowWordWrapGivesTheTrueDifference)
{
    // The host's clock belongs to the whole process, so the test puts it back at the end for the
    // tests that follow.
    const OSTime before = OSGetTime();
    // Two thousand ticks before the low word wraps.
    OSHostSetTime(OSTime(0x00000007FFFFF830ull));
    gleRestartTime();
    OSHostAdvanceTime(OSHostFrameTicks());
    // The low word has gone from 0xFFFFF830 to a small number, so it seems to run backwards.
    // Subtracted modulo 2^32 it still gives the ticks of one frame: (F - 2000) - (2^32 - 2000) =
    // F.
    EXPECT_LT(u32(OSGetTime()), u32(0x1000000));
    // Each call also starts the next measurement. With the host's clock standing still, the second
    // call therefore measures zero ticks and returns the lower limit.
    EXPECT_FLOAT_EQ(nextFrameTime(), 1.0f / 60.0f);
    // A frame that took no time at all.
    EXPECT_EQ(nextFrameTime(), 0.0001f);
    OSHostSetTime(before);
}

// A sub-step never exceeds 0.04 s. 25 x 0.04 = 1 gives one step, 25 x 0.0401 = 1.0025 gives two of
// 0.02005, and the longest frame, 25 x 0.0667 = 1.67, gives two of a thirtieth.
TEST(FrameSteps, CountIsTheCeilingOfTwentyFiveTimesTheStep)
{
    const struct {
        float dt;
        int steps;
        float subStep;
    } cases[] = {
        {0.0001f, 1, 0.0001f},
        {1.0f / 60.0f, 1, 1.0f / 60.0f},
        {0.04f, 1, 0.04f},
        {0.0401f, 2, 0.02005f},
        {0.06666667f, 2, 1.0f / 30.0f},
    };
    for (const auto& c : cases) {
        RecordingApp app;
        app.tick(0.01f); // the first frame, with its extra step
        app.steps.clear();
        const float clock = app.getClock();
        app.tick(c.dt);
        ASSERT_EQ(int(app.steps.size()), c.steps) << c.dt;
        EXPECT_EQ(updateStepCount(c.dt), c.steps) << c.dt;
        float t = clock;
        // The expected time is summed in the same float additions as the clock, one sub-step at a
        // time, so it can be compared exactly; clock + c.dt could differ in the last bit. Each
        // step is handed the time at its end.
        for (const auto& s : app.steps) {
            t += app.getSubStep();
            EXPECT_FLOAT_EQ(s.dt, c.subStep) << c.dt;
            EXPECT_EQ(s.t, t) << c.dt;
        }
        EXPECT_EQ(app.getClock(), t);
    }
}

// A step scaled to 0 gives a ceiling of 0 sub-steps, so update() is not called at all, not even
// with a zero dt. The first tick gets the extra update out of the way.
TEST(FrameSteps, ATimeScaleOfZeroUpdatesNothing)
{
    RecordingApp app;
    app.tick(0.02f);
    app.steps.clear();
    app.timeScale = 0.0f;
    app.tick(0.02f);
    EXPECT_TRUE(app.steps.empty());
}

TEST(FrameSteps, FirstFrameUpdatesASixtiethBeforeDrawing)
{
    RecordingApp app;
    app.tick(0.02f);
    // A frame draws first and updates afterwards, so a picture shows the state left by the frame
    // before. The first frame has none before it, hence the extra update ahead of its draw.
    const std::vector<std::string> order = {"update", "draw", "update"};
    EXPECT_EQ(app.events, order);
    ASSERT_EQ(app.steps.size(), 2u);
    EXPECT_EQ(app.steps[0].dt, 0.016666668f);
    EXPECT_EQ(app.steps[0].t, 0.0f);
    // The extra step is handed time 0, yet the clock counts its sixtieth: the regular step after
    // it ends at 1/60 + 0.02.
    EXPECT_FLOAT_EQ(app.steps[1].t, 1.0f / 60.0f + 0.02f);

    // The second frame has no extra step.
    app.events.clear();
    app.tick(0.02f);
    const std::vector<std::string> second = {"draw", "update"};
    EXPECT_EQ(app.events, second);
}

TEST(FrameSteps, FrozenFramesDrawButTheClockStandsStill)
{
    RecordingApp app;
    app.tick(0.02f);
    const float clock = app.getClock();
    // Key 13 toggles the freeze; the same key below lets the clock run again.
    app.onKey(13);
    ASSERT_TRUE(app.isFrozen());
    app.events.clear();
    for (int i = 0; i < 3; ++i)
        app.tick(0.02f);
    EXPECT_EQ(app.events, std::vector<std::string>(3, "draw"));
    EXPECT_EQ(app.getClock(), clock);
    app.onKey(12); // any other key changes nothing
    EXPECT_TRUE(app.isFrozen());
    app.onKey(13);
    app.tick(0.02f);
    EXPECT_GT(app.getClock(), clock);
}

TEST(FrameSteps, RestartRunsTheFirstFrameStepAgain)
{
    RecordingApp app;
    app.tick(0.02f);
    app.restart();
    EXPECT_EQ(app.getClock(), 0.0f);
    app.events.clear();
    app.steps.clear();
    app.tick(0.02f);
    EXPECT_EQ(app.events.front(), "update");
    ASSERT_EQ(app.steps.size(), 2u);
    EXPECT_EQ(app.steps[0].dt, 0.016666668f);
    EXPECT_EQ(app.steps[0].t, 0.0f);
}

// A static gadget of a class of its own (a type record not registered) that
// notes what the program looked like at each of its restarts.
class RestartCounter : public Gadget {
public:
    // The type record is a member, so it lives exactly as long as the gadget whose getType()
    // points to it.
    RestartCounter() : type("RestartCounter", 0, &Gadget::_TypeInfo, nullptr, nullptr, false)
    {
        setName("restartCounter");
    }
    const eTypeInfo* getType() const override { return &type; }
    void restart() override
    {
        ++restarts;
        // The gadget has no link to its application and reads the clock through the current one,
        // which must be the test's RecordingApp.
        clockSeen = eApplication::_Current->getClock();
        trashSeen = theTrash.length();
    }
    int restarts = 0;
    // The -1 values cannot come from a restart, so they show that none has happened yet.
    float clockSeen = -1.0f;
    int trashSeen = -1;

private:
    eTypeInfo type;
};

TEST(FrameSteps, RestartRestartsTheStaticGadgetsAfterTheDebugShapesBeforeTheClock)
{
    // The pool is the process's own: emptied for the test, its members back after.
    StaticPoolScope pool;
    RestartCounter counter;
    theStaticPool.registerGadget(&counter);
    RecordingApp app;
    // Moves the clock off 0. Otherwise the gadget could not tell a clock not yet reset from one
    // already reset.
    app.tick(0.02f);
    // One debug shape in the list, so that the 0 seen by the gadget proves the list was emptied
    // before its restart.
    theTrash.add(new eTrashLine);
    app.restart();
    EXPECT_EQ(counter.restarts, 1);
    EXPECT_GT(counter.clockSeen, 0.0f);
    EXPECT_EQ(counter.trashSeen, 0);
    app.restart();
    // No tick lies between the two restarts, so the gadget now sees the 0 the first one left.
    EXPECT_EQ(counter.restarts, 2);
    EXPECT_EQ(counter.clockSeen, 0.0f);
}

// The alpha is the smaller of i and 60 - i, over ten, held between 0 and 1: frame 5 and frame 55
// both give 0.5, frame 30 gives 1.
TEST(BootSplash, FadesInHoldsAndFadesOutOverSeventyFrames)
{
    std::vector<float> want;
    for (int i = -5; i <= 0; ++i)
        want.push_back(0.0f);
    for (int i = 1; i <= 9; ++i)
        want.push_back(float(i) / 10.0f);
    for (int i = 10; i <= 50; ++i)
        want.push_back(1.0f);
    for (int i = 51; i <= 59; ++i)
        want.push_back(float(60 - i) / 10.0f);
    for (int i = 60; i <= 64; ++i)
        want.push_back(0.0f);
    ASSERT_EQ(want.size(), 70u);
    for (int i = -5; i <= 64; ++i)
        EXPECT_EQ(bootSplashAlpha(i), want[size_t(i + 5)]) << i;
}

// Settings 0 to 4 have a language each; any value above, up to 255, falls back to English.
TEST(ConsoleLanguage, CodesOfTheSettings)
{
    const char* const want[] = {"en", "de", "fr", "es", "it", "en", "en", "en"};
    for (int i = 0; i < 8; ++i)
        EXPECT_STREQ(consoleLanguageCode(u8(i)), want[i]) << i;
    EXPECT_STREQ(consoleLanguageCode(255), "en");
}

// Two classes that see the option broadcast in registration order: the
// first answers "-stop" with 0 and "-both" with 1, the second notes what
// reaches it.
std::vector<std::string> secondSaw;

class eOptionFirst : public eObject {
    E_TYPE(eOptionFirst)
    E_HANDLER()
};
class eOptionSecond : public eObject {
    E_TYPE(eOptionSecond)
    E_HANDLER()
};

// Returns the option's text, or an empty string for any other message, a null parameter or one of
// another type. The empty string is static because a reference to it is returned.
const eString& optionOf(eMsg* msg)
{
    static const eString none;
    if (msg->name != "parseOption" || !msg->instanceOf(&eRefMsg::_TypeInfo))
        return none;
    eRefCounter* p = static_cast<eRefMsg*>(msg)->param;
    return p && p->instanceOf(&eString2::_TypeInfo) ? static_cast<eString2*>(p)->text : none;
}

int eOptionFirst::handler(eObject*, eMsg* msg)
{
    const eString& option = optionOf(msg);
    if (option == "-stop")
        return 0;
    if (option == "-both")
        return 1;
    return -1;
}

int eOptionSecond::handler(eObject*, eMsg* msg)
{
    const eString& option = optionOf(msg);
    // Messages that carry no option come back empty and are not noted.
    if (option.length())
        secondSaw.push_back(*option);
    return option == "-second" ? 1 : -1;
}

} // namespace

// These two lines must stay in this order: registered the other way round, the second class would
// see "-stop" before the first could end the broadcast.
E_REGISTER_CLASS(eOptionFirst, 0x7E57A001, eObject, &eOptionFirst::handler)
E_REGISTER_CLASS(eOptionSecond, 0x7E57A002, eObject, &eOptionSecond::handler)

namespace {

class ClaimingApp : public eApplication {
public:
    bool parseOption(eString option) override { return option == "-mine"; }
};

TEST(OptionBroadcast, ClaimedOptionsAndTheWarning)
{
    const struct {
        const char* option;
        bool secondSees;
        bool warned;
    } cases[] = {
        {"-mine", false, false},  // the application claims it first
        {"-stop", false, false},  // 0 claims it and ends the broadcast
        {"-both", true, false},   // 1 claims it and lets later classes see it
        {"-second", true, false}, // a later class claims it
        {"-nobody", true, true},  // everybody answers -1
    };
    ClaimingApp app;
    for (const auto& c : cases) {
        secondSaw.clear();
        char name[] = "pim2";
        std::string text = c.option;
        char* argv[] = {name, text.data()};
        testing::internal::CaptureStdout();
        app.parseOptions(2, argv);
        const std::string out = testing::internal::GetCapturedStdout();
        // The option must arrive exactly once and unchanged; the size is tested first, so an empty
        // list is not indexed.
        EXPECT_EQ(secondSaw.size() == 1 && secondSaw[0] == c.option, c.secondSees) << c.option;
        const std::string warning = "WARNING: option \"" + text + "\" not recognized by any class.\n";
        EXPECT_EQ(out.find(warning) != std::string::npos, c.warned) << c.option << ": " << out;
    }
}

TEST(OptionBroadcast, ArgumentZeroIsNotAnOption)
{
    ClaimingApp app;
    secondSaw.clear();
    // "-second" is an option the second class would note, so its absence from the list shows that
    // parsing starts at argument 1.
    char name[] = "-second", other[] = "-both";
    char* argv[] = {name, other};
    app.parseOptions(2, argv);
    EXPECT_EQ(secondSaw, std::vector<std::string>{"-both"});
}

TEST(OptionBroadcast, EngineClassesClaimTheirOwn)
{
    ClaimingApp app;
    char name[] = "pim2", es[] = "-noeslog", mx[] = "-lang=en";
    char* argv[] = {name, es, mx};
    testing::internal::CaptureStdout();
    app.parseOptions(3, argv);
    EXPECT_EQ(testing::internal::GetCapturedStdout().find("WARNING"), std::string::npos);
}

struct Counter : ePostDrawCallback {
    std::vector<int>* log;
    int id;
    Counter(std::vector<int>* log, int id) : log(log), id(id) {}
    void postDraw(eDrawContext*) override { log->push_back(id); }
};

TEST(PostDrawCallbacks, RemovingKeepsTheOrderAndTheLastFreesTheList)
{
    // A plain application, since the callbacks are run by the real draw(), which RecordingApp
    // replaces.
    eApplication app;
    std::vector<int> log;
    Counter a(&log, 1), b(&log, 2), c(&log, 3), stranger(&log, 4);
    app.addPostDrawCallback(&a);
    app.addPostDrawCallback(&b);
    app.addPostDrawCallback(&c);
    // Removing a callback that was never added leaves the list as it is.
    app.removePostDrawCallback(&stranger);
    EXPECT_EQ(app.postDrawCallbackCount(), 3);
    app.removePostDrawCallback(&b);
    EXPECT_EQ(app.postDrawCallbackCount(), 2);
    app.setObserver(new eObserver);
    app.draw();
    EXPECT_EQ(log, (std::vector<int>{1, 3}));
    // The callbacks are destroyed before the application, which was declared first, so they are
    // taken out while they still exist.
    app.removePostDrawCallback(&a);
    app.removePostDrawCallback(&c);
    EXPECT_EQ(app.postDrawCallbackCount(), 0);
}

TEST(QuickSave, ObserverComesBackFromTheDiscFolder)
{
    DiscFolder disc("quicksave");
    eApplication app;
    eRef<eObserver> observer = new eObserver("o", ePoint3(10, -250, 40), 12, 33);
    app.setObserver(observer);

    // Nothing saved yet: the observer stays as it is.
    app.quickLoad();
    EXPECT_EQ(observer->local.position.y, -250.0f);

    app.quickSave();
    EXPECT_FALSE(disc.read("observer.ar").empty());
    // Written whole: no temporary file is left beside it, nothing outside output/.
    int files = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(disc.root)) {
        if (e.is_regular_file()) {
            ++files;
            EXPECT_EQ(e.path().filename(), "observer.ar");
            EXPECT_EQ(e.path().parent_path(), disc.root / "output");
        }
    }
    EXPECT_EQ(files, 1);

    // Every value checked below is moved away from its saved one, so a field that the load skipped
    // would show.
    observer->local.position = ePoint3(0, 0, 0);
    observer->setPitchYaw(-40, 170);
    observer->orbit = true;
    observer->fov = 40.0f;
    // The load writes into the observer already set, which is why the test's own reference sees
    // the restored values.
    app.quickLoad();
    EXPECT_EQ(observer->local.position.x, 10.0f);
    EXPECT_EQ(observer->local.position.y, -250.0f);
    EXPECT_EQ(observer->local.position.z, 40.0f);
    EXPECT_EQ(observer->pitch, 12.0f);
    EXPECT_EQ(observer->yaw, 33.0f);
    EXPECT_FALSE(observer->orbit);
    // 75 was never set here: it is the field of view the observer was constructed with and saved.
    EXPECT_EQ(observer->fov, 75.0f);
    // The node's name is not part of a quick save.
    EXPECT_EQ(observer->name, eString("Observer"));
}

} // namespace
