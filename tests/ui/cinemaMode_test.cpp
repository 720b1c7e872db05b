// The cutscene curtains: their build in the overlay, the quarter-sine slide,
// the hint variant, the class-wide count and the display messages.
#include "ui/CinemaMode.h"

#include "classRecord.h"
#include "core/messages.h"
#include "render/egeo.h"
#include "scene/Scene.h"
#include "ui/UI.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Stands for the display actor: keeps the names of the messages it gets.
class HudProbe : public eGroup {
public:
    std::vector<std::string> heard;
    // Returning 1 without calling eGroup's handler means the probe only records. The names stay in
    // arrival order, so a test can compare the whole list.
    int vhandler(eMsg* msg) override
    {
        heard.push_back(*msg->name);
        return 1;
    }
};

// Builds a scene holding the overlay, and the overlay holding the probe. The gadget is made but
// not begun: each test calls begin itself, so it can first change a height or take a node out of
// the tree.
class CinemaTest : public ::testing::Test {
protected:
    eRef<eScene> scene = new eScene;
    eRef<eOrtho2D> overlay = new eOrtho2D;
    eRef<HudProbe> hud = new HudProbe;
    eRef<eCinemaMode> cinema = new eCinemaMode;

    void SetUp() override
    {
        // The count belongs to the class, not to one gadget, so it outlives a test. Zeroing it
        // before and after each test keeps a leftover count from shifting the next one.
        eCinemaMode::_ActiveCount = 0;
        overlay->setName("OrthoNode");
        scene->attachChild(overlay, -1);
        hud->setName("UserInterfaceGadget");
        overlay->attachChild(hud, -1);
    }
    void TearDown() override { eCinemaMode::_ActiveCount = 0; }

    // Hands the message straight to the gadget and returns its answer, so no scene update is
    // needed for it to arrive.
    int send(const char* name)
    {
        eRef<eMsg> msg = new eMsg(name);
        return cinema->vhandler(msg);
    }
    // Runs n updates of dt scene units each. With the default step the angle moves 3 degrees an
    // update, so 30 steps take it through a full quarter turn.
    void steps(int n, float dt = 1.0f)
    {
        for (int i = 0; i < n; ++i)
            scene->update(dt, 0.0f);
    }
    // The status is not the same as a count above zero: it also holds while the curtains are still
    // opening, after the count has dropped.
    bool anyActive() { return cinema->getStatus("isAnyActive", nullptr) != 0; }
    float upperY() const { return cinema->upperCurtain->local.position.y; }
    float lowerY() const { return cinema->lowerCurtain->local.position.y; }
    bool shown(eTransform* t) const { return (t->flags & NODE_ENABLED) != 0; }
};

} // namespace

TEST(CinemaModeRecord, RegisteredUnderItsIdAndParent)
{
    expectClassRecord({"eCinemaMode", 0x394321f4, "Gadget"});
}

TEST_F(CinemaTest, BeginPutsTwoBlackCurtainsFirstInTheOverlayInTheBlendedPass)
{
    cinema->begin(nullptr, nullptr);
    // The third child is the probe attached in SetUp, which the two curtains must precede.
    ASSERT_EQ(overlay->getNumChildren(), 3);
    EXPECT_EQ(overlay->getIthChild(0), static_cast<eNode*>(cinema->lowerCurtain));
    EXPECT_EQ(overlay->getIthChild(1), static_cast<eNode*>(cinema->upperCurtain));
    for (eTransform* c : {static_cast<eTransform*>(cinema->upperCurtain), static_cast<eTransform*>(cinema->lowerCurtain)}) {
        EXPECT_EQ(c->local.scale, -1.0f);
        EXPECT_FALSE(shown(c));
        ASSERT_EQ(c->getNumChildren(), 1);
        auto* plane = dynamic_cast<eTriMesh*>(c->getIthChild(0));
        ASSERT_NE(plane, nullptr);
        EXPECT_STREQ(*plane->getName(), "cinema courtin");
        EXPECT_EQ(plane->flags & NODE_PASS_MASK, unsigned(NODE_PASS2));
        EXPECT_EQ(plane->getALBox(), nullptr);
        eGeoSet* set = plane->getGeoSet();
        ASSERT_TRUE(set && set->colors);
        for (int v = 0; v < set->colors->count; ++v) {
            const eRGBAColor& k = set->colors->data[v];
            // The OR of the four channels is zero only when each one is zero, so this checks alpha
            // along with the colour.
            EXPECT_EQ(k.r | k.g | k.b | k.a, 0);
        }
    }
    // The copy is the lower curtain's own plane.
    EXPECT_NE(cinema->upperCurtain->getIthChild(0), cinema->lowerCurtain->getIthChild(0));
    // At angle 0 the sine is 0, so both curtains sit at their open places, with none of the travel
    // added.
    EXPECT_EQ(upperY(), -64.0f);
    EXPECT_EQ(lowerY(), 512.0f);
    cinema->end(nullptr, nullptr);
}

TEST_F(CinemaTest, CurtainsSlideOnAQuarterSineAndOpenAgain)
{
    cinema->begin(nullptr, nullptr);
    EXPECT_EQ(send("enableCinemaMode"), 1);
    // Speed 3 degrees a scene unit: closed after 30 units.
    int done = 0;
    for (int n : {1, 10, 15, 30}) {
        // The listed values are running totals, so only the difference is stepped: 1, 9, 5 and
        // then 15 updates.
        steps(n - done);
        done = n;
        // Three degrees a unit, turned into radians. For n = 10 the angle is 30 degrees and the
        // sine 0.5, which puts the upper curtain at 30 - 64 = -34 and the lower at 512 - 30 = 482.
        const float s = std::sin(float(3 * n) * 0.017453292f);
        SCOPED_TRACE(n);
        EXPECT_NEAR(upperY(), 60.0f * s - 64.0f, 1e-4f);
        EXPECT_NEAR(lowerY(), 512.0f - 60.0f * s, 1e-4f);
    }
    EXPECT_FLOAT_EQ(upperY(), -4.0f);
    EXPECT_FLOAT_EQ(lowerY(), 452.0f);
    // Five more units would add 15 degrees. The angle has to stop at 90, or the sine would fall
    // again and the curtains would slide back.
    steps(5);
    EXPECT_EQ(cinema->angle, 90.0f);

    send("disableCinemaMode");
    // The count drops as soon as the message is handled, before any update has moved the curtains.
    EXPECT_EQ(eCinemaMode::_ActiveCount, 0);
    // 29 units take off 87 of the 90 degrees, so the curtains are one step short of open.
    steps(29);
    // Still opening: the curtains are shown, so the status holds.
    EXPECT_TRUE(anyActive());
    EXPECT_TRUE(shown(cinema->upperCurtain));
    // The last 3 degrees bring the angle to 0. Only then are both curtains hidden and the status
    // cleared.
    steps(1);
    EXPECT_EQ(cinema->angle, 0.0f);
    EXPECT_FALSE(shown(cinema->upperCurtain));
    EXPECT_FALSE(shown(cinema->lowerCurtain));
    EXPECT_FALSE(anyActive());
    cinema->end(nullptr, nullptr);
}

TEST_F(CinemaTest, EnablingWhileOpeningClosesAgainFromTheCurrentAngle)
{
    cinema->begin(nullptr, nullptr);
    send("enableCinemaMode");
    steps(30);
    send("disableCinemaMode");
    // Ten units of opening take 30 degrees off the 90.
    steps(10);
    EXPECT_FLOAT_EQ(cinema->angle, 60.0f);
    send("enableCinemaMode");
    // Closing goes on from 60, so one step gives 63. Starting over from 0 would make the curtains
    // jump.
    steps(1);
    EXPECT_FLOAT_EQ(cinema->angle, 63.0f);
    cinema->end(nullptr, nullptr);
}

TEST_F(CinemaTest, HintShowsOnlyTheLowerCurtainAndTellsTheDisplayNothing)
{
    cinema->begin(nullptr, nullptr);
    EXPECT_EQ(send("enableHint"), 1);
    EXPECT_FALSE(shown(cinema->upperCurtain));
    // The lower curtain is shown by the message itself, before any update has run.
    EXPECT_TRUE(shown(cinema->lowerCurtain));
    EXPECT_TRUE(anyActive());
    steps(30);
    EXPECT_FLOAT_EQ(lowerY(), 452.0f);
    EXPECT_TRUE(hud->heard.empty());
    cinema->end(nullptr, nullptr);
}

TEST_F(CinemaTest, TheDisplayIsToldToHideAndToComeBack)
{
    cinema->begin(nullptr, nullptr);
    send("enableCinemaMode");
    send("disableCinemaMode");
    // Comparing whole lists fixes the order and the number too: two messages on enabling, one on
    // disabling, and no repeats.
    EXPECT_EQ(hud->heard, (std::vector<std::string>{"uihideUI", "disableUI", "enableUI"}));
    cinema->end(nullptr, nullptr);
}

TEST_F(CinemaTest, WithoutADisplayNothingIsSentAndTheCurtainsStillMove)
{
    // The probe leaves the overlay before begin. The test's own reference keeps it alive, so its
    // list can still be read at the end.
    hud->detach();
    cinema->begin(nullptr, nullptr);
    send("enableCinemaMode");
    steps(30);
    EXPECT_FLOAT_EQ(upperY(), -4.0f);
    EXPECT_TRUE(hud->heard.empty());
    cinema->end(nullptr, nullptr);
}

TEST_F(CinemaTest, TheDisplayGoingFirstLeavesNoDanglingLink)
{
    cinema->begin(nullptr, nullptr);
    hud->detach();
    // This drops the fixture's own reference after the probe has left the overlay. Both messages
    // below are then sent with no display to receive them, and the count must still return to 0.
    hud = nullptr;
    send("enableCinemaMode");
    send("disableCinemaMode");
    EXPECT_EQ(eCinemaMode::_ActiveCount, 0);
    cinema->end(nullptr, nullptr);
}

// Each gadget adds at most one to the count, and only while it is between an
// enable and the matching disable, end or restart.
TEST_F(CinemaTest, ClassCountTable)
{
    struct Case {
        const char* name;
        std::vector<std::string> ops;
        // What the tested gadget alone should add to the count, without the one held by the other
        // gadget.
        int count;
    };
    const Case cases[] = {
        {"enable", {"enableCinemaMode"}, 1},
        {"enable twice", {"enableCinemaMode", "enableCinemaMode"}, 1},
        {"hint", {"enableHint"}, 1},
        {"enable then hint", {"enableCinemaMode", "enableHint"}, 1},
        {"disable uncounted", {"disableCinemaMode"}, 0},
        {"enable disable", {"enableCinemaMode", "disableCinemaMode"}, 0},
        {"enable disable disable", {"enableCinemaMode", "disableCinemaMode", "disableCinemaMode"}, 0},
        {"enable restart", {"enableCinemaMode", "restart"}, 0},
        {"enable end", {"enableCinemaMode", "end"}, 0},
        {"enable restart enable", {"enableCinemaMode", "restart", "enableCinemaMode"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eCinemaMode::_ActiveCount = 0;
        eRef<eCinemaMode> other = new eCinemaMode;
        other->begin(nullptr, nullptr);
        other->vhandler(eRef<eMsg>(new eMsg("enableCinemaMode")));
        // Each row gets a new gadget, so no state carries over from the row before.
        cinema = new eCinemaMode;
        cinema->begin(nullptr, nullptr);
        bool ended = false;
        for (const std::string& op : c.ops) {
            if (op == "restart")
                cinema->restart();
            else if (op == "end")
                cinema->end(nullptr, nullptr), ended = true;
            else
                send(op.c_str());
        }
        // The other gadget's one stays in the count throughout.
        EXPECT_EQ(eCinemaMode::_ActiveCount, c.count + 1);
        // The row with the "end" operation has already ended its gadget, so it is not ended a
        // second time.
        if (!ended)
            cinema->end(nullptr, nullptr);
        other->end(nullptr, nullptr);
        // With both gadgets ended, nothing may remain. In "enable twice" the count is 2 before
        // this, one for each gadget, and has to reach 0, not 1.
        EXPECT_EQ(eCinemaMode::_ActiveCount, 0);
    }
}

TEST_F(CinemaTest, ARestartWithTheCurtainsClosedHidesThemAndOpensThemAtOnce)
{
    cinema->begin(nullptr, nullptr);
    send("enableCinemaMode");
    steps(30);
    // Unlike the disable message, a restart plays no opening: the angle goes from 90 to 0 and the
    // curtains are hidden without an update.
    cinema->restart();
    EXPECT_FALSE(shown(cinema->upperCurtain));
    EXPECT_FALSE(shown(cinema->lowerCurtain));
    EXPECT_EQ(cinema->angle, 0.0f);
    EXPECT_FALSE(anyActive());
    cinema->end(nullptr, nullptr);
}

TEST_F(CinemaTest, EndLeavesThePostUpdateListAndDestructionTakesTheCurtainsOut)
{
    cinema->begin(nullptr, nullptr);
    // Begin puts the gadget in the scene's post-update list, and end has to take it out again.
    EXPECT_EQ(scene->postUpdateCallbacks.count, 1);
    cinema->end(nullptr, nullptr);
    EXPECT_EQ(scene->postUpdateCallbacks.count, 0);
    // End leaves the curtains in the overlay, so there are still two of them and the probe. They
    // go only when the gadget is destroyed, which leaves the probe alone.
    EXPECT_EQ(overlay->getNumChildren(), 3);
    cinema = nullptr;
    EXPECT_EQ(overlay->getNumChildren(), 1);
}

TEST_F(CinemaTest, PropertiesAreItsFloatMembers)
{
    const struct {
        int key;
        // A pointer to member lets one loop set each property by its key and then read back the
        // very field it should have changed.
        float eCinemaMode::*member;
    } rows[] = {{eCinemaMode::IN_SPEED, &eCinemaMode::inSpeed},
                {eCinemaMode::OUT_SPEED, &eCinemaMode::outSpeed},
                {eCinemaMode::CURTAIN_UP_HEIGHT, &eCinemaMode::curtainUpHeight},
                {eCinemaMode::CURTAIN_DOWN_HEIGHT, &eCinemaMode::curtainDownHeight}};
    for (const auto& r : rows) {
        const GadgetMember* m = GadgetMembers::find(&eCinemaMode::_TypeInfo, r.key);
        ASSERT_NE(m, nullptr);
        GadgetMemberValue v;
        v.f = 7.5f;
        EXPECT_TRUE(m->set(cinema, v));
        // The ->* operator is applied to a plain pointer here, so the reference is converted by
        // name first.
        EXPECT_EQ(cinema.operator eCinemaMode*()->*r.member, 7.5f);
    }
}

TEST_F(CinemaTest, HeightsSetTheTravel)
{
    cinema->curtainUpHeight = 30.0f;
    cinema->curtainDownHeight = 100.0f;
    cinema->begin(nullptr, nullptr);
    send("enableCinemaMode");
    steps(30);
    // The open places stay at -64 and 512, and only the travel changes: -64 + 30 = -34 and 512 -
    // 100 = 412.
    EXPECT_FLOAT_EQ(upperY(), -34.0f);
    EXPECT_FLOAT_EQ(lowerY(), 412.0f);
    cinema->end(nullptr, nullptr);
}

using CinemaDeathTest = CinemaTest;

TEST_F(CinemaDeathTest, ANegativeCountIsFatal)
{
    cinema->begin(nullptr, nullptr);
    send("enableCinemaMode");
    // Clearing the count while the gadget is still counted makes the next disable take it below
    // zero.
    eCinemaMode::_ActiveCount = 0;
    EXPECT_EXIT(send("disableCinemaMode"), ::testing::ExitedWithCode(1), "Cinema mode _ActiveCount  < 0");
    // The fatal call ran in a child process, so the gadget here is still marked as counted.
    // Without this line, end would take one off a zero count and stop the test program itself.
    cinema->counted = false;
    cinema->end(nullptr, nullptr);
}

TEST_F(CinemaDeathTest, ASceneWithoutTheOverlayIsAGadgetError)
{
    overlay->detach();
    // Begin runs only in the child process, so the gadget here was never begun and needs no end.
    EXPECT_EXIT(cinema->begin(nullptr, nullptr), ::testing::ExitedWithCode(1), "eOrtho2D required.");
}
