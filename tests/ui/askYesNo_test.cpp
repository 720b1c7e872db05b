// The yes/no question: buttons held when it comes are ignored until let go,
// nothing answers before the panel has grown, B answers only when allowed,
// each answer clears only its own button's first-release latch, and the
// stick moves the highlight once per push.
#include "ui/eAskYesNo.h"

#include "core/messages.h"
#include "core/theLang.h"
#include "game/hero/padgadget.h"
#include "gx_util.h"
#include "hudScene.h"
#include "menuPad.h"
#include "overlayFrame.h"
#include "platform/demo_mw.h"
#include "render/gcn/backend.h"
#include "ui/fontArchive.h"
#include "platform/pad_gcn.h"
#include "render/Environment.h"
#include "render/GeoSet.h"
#include "render/TriMesh.h"
#include "scene/Animate.h"
#include "sound/SoundDevice.h"
#include "testFont.h"
#include "ui/TextField.h"
#include "ui/eCredits.h"
#include "ui/fonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using testing::ExitedWithCode;

namespace {

// The language table is shared and outlives a single test, while SetUp runs for every test and
// again for each answer case, so a tag is added only if it is not there yet.
void addTag(const char* tag, const char* text)
{
    if (!theLang.hasTag(tag))
        theLang.table.add(eString(tag), eStringW(text));
}

// Drives the question directly, without the scene's own update: messages go straight to its
// handler, and each update is one call with a pad state the test wrote. The answers are read back
// from what the scene's actor heard.
class AskYesNoTest : public testing::Test {
protected:
    HudScene h;
    TestFontScope font;
    eAnimate clock;
    eRef<eAskYesNo> ask;

    void SetUp() override
    {
        // As the menu's tests give them, which share the table.
        addCapitalTags({"are_you_sure", "menu_yes", "menu_no"});
        addTag("ask_other", "Something else?");
        eInputManager::_activePad = 0;
        eInputManager::Pad[0] = PADStatus{};
        // One unit of time per update, so update counts and growth time can be compared directly.
        clock.lastStep = 1.0f;
        // Both latches are statics that an earlier answer may have cleared. Set to true here, a
        // false one afterwards shows which button gave the answer.
        ePadGadget::_firstCrossRelesae = true;
        ePadGadget::_firstQuadRelesae = true;
        soundCalls.clear();
    }
    void TearDown() override
    {
        // Pad and sound record are global, and the question is let go while the scene in h still
        // stands, since the members are destroyed only after TearDown.
        eInputManager::Pad[0] = PADStatus{};
        ask = nullptr;
        eSoundDevice::removeSmpls();
    }

    void make(bool cancel = true)
    {
        ask = new eAskYesNo;
        ask->setName("ask");
        ask->enableCancelButton = cancel;
        ask->begin(h.actor, nullptr);
    }
    // Returns the handler's own result, which is 1 for the show and hide messages checked below.
    int send(const char* name)
    {
        eMsg msg(name);
        return eAskYesNo::handler(ask, &msg);
    }
    // One update with exactly these logical buttons down and the stick at y.
    void frame(std::initializer_list<int> buttons = {}, signed char stickY = 0)
    {
        PADStatus& pad = eInputManager::Pad[0];
        // The pad is wiped first, so a button counts as held only while consecutive calls name it;
        // a call with no arguments lets everything go.
        pad = PADStatus{};
        for (int b : buttons)
            pad.button |= eInputManager::buttonBit(b);
        pad.stickY = stickY;
        ask->update(&clock);
    }
    int plays(const char* sample) const
    {
        return int(std::count_if(soundCalls.begin(), soundCalls.end(), [&](const eSoundCall& c) {
            return c.kind == eSoundCall::PLAY && c.sample == sample;
        }));
    }
    // Joins the answers with commas and skips other messages, so a question that answered twice
    // would read "yes,yes" and not pass for "yes".
    std::string answers() const
    {
        std::string s;
        for (const std::string& m : h.actor->heard)
            if (m == "yes" || m == "no")
                s += (s.empty() ? "" : ",") + m;
        return s;
    }
};

// Logical button numbers, turned into pad bits by buttonBit, not bit masks themselves.
constexpr int A = 0, B = 2, DOWN = 13;

// A timeline: the buttons down in each update after "showQuestion".
struct Press {
    int from, to; // updates from..to inclusive, counted from 1
    int button;
};

struct AnswerCase {
    const char* name;
    bool cancelAllowed;
    // 0 highlights the first answer, 1 the second. With A the highlight decides between "yes" and
    // "no"; B gives "no" whatever is highlighted.
    int selection;
    std::vector<Press> presses;
    int updates;
    const char* heard;
    int answeredAt; // the update whose answer was heard; 0: none
    bool crossCleared, quadCleared;
    int enterSounds;
};

// Take "A held from the show": A is down in updates 1 to 20 and ignored even after the growth, let
// go in 21, and the press in 22 is the one that answers. A press begun in update 5 and held to 30
// never answers, because it was not fresh once the panel had grown.
TEST_F(AskYesNoTest, AnswersComeOnlyFromFreshPressesAfterTheGrowth)
{
    const AnswerCase cases[] = {
        // The panel has grown past 14 at update 15: a fresh press then answers.
        {"A pressed after the growth", true, 0, {{16, 16, A}}, 20, "yes", 16, true, false, 1},
        {"A held from the show", true, 0, {{1, 20, A}, {22, 22, A}}, 25, "yes", 22, true, false, 1},
        {"A pressed during the growth and held", true, 0, {{5, 30, A}}, 30, "", 0, false, false, 0},
        {"A tapped during the growth", true, 0, {{5, 6, A}}, 30, "", 0, false, false, 0},
        {"A on the second answer", true, 1, {{16, 16, A}}, 20, "no", 16, true, false, 1},
        {"B with cancel", true, 0, {{16, 16, B}}, 20, "no", 16, false, true, 0},
        {"B held from the show", true, 0, {{1, 17, B}, {19, 19, B}}, 20, "no", 19, false, true, 0},
        {"B without cancel", false, 0, {{16, 16, B}}, 20, "", 0, false, false, 0},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework calls SetUp once for the whole test, so each case calls it again to reset
        // the latches, the pad and the sound record. The actor's messages are not part of that and
        // are cleared separately.
        SetUp();
        h.actor->heard.clear();
        make(c.cancelAllowed);
        // Set before the show on purpose: the case that expects "no" from A needs "showQuestion"
        // to leave the selection alone.
        ask->selection = c.selection;
        EXPECT_EQ(send("showQuestion"), 1);
        int answeredAt = 0;
        // Counted from 1, like the ranges in Press.
        for (int u = 1; u <= c.updates; ++u) {
            std::vector<int> down;
            for (const Press& p : c.presses)
                if (u >= p.from && u <= p.to)
                    down.push_back(p.button);
            // Does the same as frame(), which takes an initializer_list and so cannot be given a
            // list built at run time.
            PADStatus& pad = eInputManager::Pad[0];
            pad = PADStatus{};
            for (int b : down)
                pad.button |= eInputManager::buttonBit(b);
            // Measured just before the update, so only what this update sends can set answeredAt,
            // and only the first such update is kept.
            const size_t before = h.actor->heard.size();
            ask->update(&clock);
            if (h.actor->heard.size() != before && !answeredAt)
                answeredAt = u;
        }
        EXPECT_EQ(answers(), c.heard);
        EXPECT_EQ(answeredAt, c.answeredAt);
        EXPECT_EQ(!ePadGadget::_firstCrossRelesae, c.crossCleared);
        EXPECT_EQ(!ePadGadget::_firstQuadRelesae, c.quadCleared);
        // Only A plays the enter sound; an answer by B is expected to be silent.
        EXPECT_EQ(plays("mnu_entr.wav"), c.enterSounds);
        // An answer hides the question.
        EXPECT_EQ(ask->laidOut, !*c.heard);
        EXPECT_EQ((ask->panelTransform->flags & NODE_ENABLED) != 0, !*c.heard);
        ask = nullptr;
    }
}

// Scale and alpha both rise linearly with the time since the show. The first update still gives 0
// and the second 1/15, so update n shows (n - 1) / 15 until the panel is full.
TEST_F(AskYesNoTest, ThePanelGrowsOverFifteenUnits)
{
    make();
    EXPECT_EQ(ask->rootTransform->local.scale, 0.0f);
    send("showQuestion");
    EXPECT_TRUE(ask->textFields[0]->flags & NODE_ENABLED);
    frame();
    EXPECT_EQ(ask->rootTransform->local.scale, 0.0f);
    frame();
    EXPECT_FLOAT_EQ(ask->rootTransform->local.scale, 1.0f / 15.0f);
    EXPECT_FLOAT_EQ(ask->environment->alpha, 1.0f / 15.0f);
    // Makes 22 updates in all, well past the 15 needed, so the exact values below also show that
    // growth time stops at 15 and does not run on.
    for (int i = 0; i < 20; ++i)
        frame();
    EXPECT_EQ(ask->rootTransform->local.scale, 1.0f);
    EXPECT_EQ(ask->growTime, 15.0f);
}

// A negative stick value moves down the answers. The highlight stops at either end without
// wrapping, and a push that moves nothing makes no sound.
TEST_F(AskYesNoTest, TheStickMovesTheHighlightOncePerPush)
{
    make();
    send("showQuestion");
    const float firstY = ask->cursorTransform->local.position.y;
    frame({}, 100);
    EXPECT_EQ(ask->selection, 0);
    EXPECT_EQ(plays("mnu_move.wav"), 0);
    // Held for five updates, the stick counts as one push: one step and one sound.
    for (int i = 0; i < 5; ++i)
        frame({}, -100);
    EXPECT_EQ(ask->selection, 1);
    EXPECT_EQ(plays("mnu_move.wav"), 1);
    EXPECT_FLOAT_EQ(ask->cursorTransform->local.position.y, firstY + 35.0f);
    // The fourth colour component marks the choice: 1 for the highlighted answer, 0.9 for the
    // other.
    EXPECT_EQ(ask->textFields[2]->colors[0][0].w, 1.0f);
    EXPECT_FLOAT_EQ(ask->textFields[1]->colors[0][0].w, 0.9f);
    // Already on the last answer, so nothing moves. The sound total of 2 further down also covers
    // this press: one from the stick, one from button 10.
    frame({DOWN});
    EXPECT_EQ(ask->selection, 1);
    frame({10});
    EXPECT_EQ(ask->selection, 0);
    EXPECT_EQ(plays("mnu_move.wav"), 2);
    // Entering a state puts the highlight on the default answer.
    ask->defaultAnswer = eAskYesNo::ANSWER2;
    ask->enter(nullptr);
    EXPECT_EQ(ask->selection, 1);
}

// "MENU_YES" and "MENU_NO" at scale 0.45 with letters 25 wide: the wider
// answer is 90, its bar's size 0.6 of that (a plane's sizes are half its
// extent).
TEST_F(AskYesNoTest, TheHighlightIsSixTenthsOfTheWiderAnswer)
{
    // No show is needed, as begin already gives the bar its size.
    make();
    eGeoSet* set = static_cast<eTriMesh*>(static_cast<eNode*>(ask->cursorRectangle))->getGeoSet();
    ASSERT_NE(set, nullptr);
    // Starts outside any vertex, so the first one sets both ends. Expected here: 8 letters * 25 *
    // 0.45 = 90, times 0.6 = 54, half of a bar 108 wide.
    float lo = 1e9f, hi = -1e9f;
    for (int i = 0; i < set->positions[0]->count; ++i) {
        lo = std::min(lo, set->positions[0]->data[i].x);
        hi = std::max(hi, set->positions[0]->data[i].x);
    }
    EXPECT_FLOAT_EQ((hi - lo) / 2, 0.6f * 8 * 25.0f * 0.45f);
}

TEST_F(AskYesNoTest, ASecondShowKeepsTheQuestionUntilItIsAnswered)
{
    make();
    send("showQuestion");
    const int letters = ask->textFields[0]->letterCount;
    // Changing the tag while the question is laid out has no effect on the text. Only a show after
    // a hide lays it out again, which the letter count reveals because the two texts differ in
    // length.
    ask->question = "ask_other";
    send("showQuestion");
    EXPECT_EQ(ask->textFields[0]->letterCount, letters);
    EXPECT_EQ(send("hideQuestion"), 1);
    EXPECT_FALSE(ask->laidOut);
    EXPECT_FALSE(ask->textFields[0]->flags & NODE_ENABLED);
    send("showQuestion");
    EXPECT_NE(ask->textFields[0]->letterCount, letters);
    EXPECT_TRUE(ask->panelTransform->flags & NODE_ENABLED);

    ask->selection = 1;
    // Unlike a hide, a restart is also checked to empty the text and put the selection back from 1
    // to 0.
    ask->restart();
    EXPECT_FALSE(ask->laidOut);
    EXPECT_EQ(ask->selection, 0);
    EXPECT_EQ(ask->textFields[0]->letterCount, 0);
    EXPECT_FALSE(ask->cursorTransform->flags & (NODE_ENABLED | NODE_RESTART_ENABLED));
    // Hidden: no update answers.
    for (int i = 0; i < 20; ++i)
        frame({A});
    EXPECT_EQ(answers(), "");
}

// Each EXPECT_EXIT runs its statement in a child process, so the exit does not end the tests.
// Detaching the overlay happens in this process, and therefore comes after the tag check.
TEST_F(AskYesNoTest, AMissingTagOrOverlayStopsAtBegin)
{
    eRef<eAskYesNo> missing(new eAskYesNo);
    missing->answer2 = "ask_missing";
    EXPECT_EXIT(missing->begin(h.actor, nullptr), ExitedWithCode(1), "tag <ask_missing> not found");
    h.scene->detachChild(h.overlay);
    EXPECT_EXIT(make(), ExitedWithCode(1), "eOrtho2D.*barActor");
}

// The built-in font: the panel grown, the highlight on the second answer.
TEST_F(AskYesNoTest, AGrownQuestionOnScreen)
{
    if (__FontArchiveSize == 0)
        GTEST_SKIP() << "the program holds no built-in font";
    eRef<eDrawContext> dc = builtInFontDrawing();
    make();
    send("showQuestion");
    // Moves the highlight in the first update, while the panel is still growing. The 16 updates
    // that follow bring it to full scale before the picture is taken.
    frame({}, -100);
    for (int i = 0; i < 16; ++i)
        frame();
    // Placements reach the world in the scene's update.
    h.scene->update(1.0f, 0.0f);
    uint32_t width = 0, height = 0;
    const std::vector<uint8_t> rgb = drawOverlayFrame(dc, h.overlay, width, height);
    gxt::expectGolden("askyesno_grown", rgb, width, height, "ui");
}

TEST(AskYesNoType, RegisteredUnderItsId)
{
    // Compared with a literal, so a changed id fails here.
    EXPECT_EQ(eAskYesNo_ClassID, 0x38339aa6u);
    EXPECT_EQ(eAskYesNo::_TypeInfo.parent, &Gadget::_TypeInfo);
}

// Each component is clamped to 0..1, multiplied by 255 and cut, not rounded: 0.5 gives 127.5 and
// so 127, 0.999 gives 254.7 and so 254. Above the range gives 255; below it, or not a number,
// gives 0.
TEST(CreateRectangle, ColoursAreTruncatedBytes)
{
    const struct {
        ePoint4 colour;
        eRGBAColor bytes;
    } cases[] = {
        {ePoint4(1.0f, 0.5f, 0.0f, 1.0f), {255, 127, 0, 255}},
        {ePoint4(0.0f, 0.0f, 0.2f, 0.5f), {0, 0, 51, 127}},
        {ePoint4(2.0f, -1.0f, std::nanf(""), 0.999f), {255, 0, 0, 254}},
    };
    for (const auto& c : cases) {
        eRef<egeo::Plane> plane = createRectangle(nullptr, c.colour, 10.0f, 20.0f);
        EXPECT_EQ(plane->getName(), eString("eAskYesNoBackground"));
        const eGeoSet* set = plane->getGeoSet();
        ASSERT_TRUE(set && set->colors);
        for (int v = 0; v < set->colors->count; ++v) {
            const eRGBAColor& got = set->colors->data[v];
            EXPECT_EQ(got.r, c.bytes.r);
            EXPECT_EQ(got.g, c.bytes.g);
            EXPECT_EQ(got.b, c.bytes.b);
            EXPECT_EQ(got.a, c.bytes.a);
        }
    }
}

} // namespace
