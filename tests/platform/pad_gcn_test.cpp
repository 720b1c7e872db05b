// Controller input: which port is the active pad, how sticks and buttons read,
// and where the rumble request goes.
#include "platform/pad_gcn.h"

#include "host/host.h"
#include "pad/pad.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Feeds pad events or raw pad records to the input manager and checks what its static accessors
// report. Most tests write events with script(), then call frame() once per game frame, so the
// first call sees the "+0" lines and the second the "+1" lines. The scaling test skips both and
// fills the pad record itself. The manager's state is static and outlives a test, so the fixture
// puts the active pad and motor request back to none before each one.
class Input : public testing::Test {
protected:
    void SetUp() override
    {
        PADHostReset();
        eInputManager::create();
        eInputManager::_activePad = -1;
        eInputManager::motorStatus = eInputManager::kMotorNone;
    }
    void TearDown() override { PADHostReset(); }

    // Script lines relative to the current frame: "+1 3 disconnect".
    static void script(const std::string& lines)
    {
        // Turns each relative line into an absolute one: at frame 100, "+1 3 disconnect" becomes
        // "101 3 disconnect". A line needs its one-character sign, a number and a space; an empty
        // line would make stoul throw.
        std::string text, why;
        const u32 now = hostFrameNumber();
        size_t at = 0;
        while (at < lines.size()) {
            size_t end = lines.find('\n', at);
            if (end == std::string::npos)
                end = lines.size();
            const std::string line = lines.substr(at, end - at);
            const size_t space = line.find(' ');
            text += std::to_string(now + std::stoul(line.substr(1, space - 1))) + line.substr(space) + "\n";
            at = end + 1;
        }
        // A fatal failure here returns from this helper only, so the calling test carries on.
        ASSERT_TRUE(PADHostLoadScript(text, why)) << why;
    }
    // One frame of the game: the input update, then the next retrace.
    static int frame()
    {
        // The update must come before the advance, or the "+0" events of a script would be missed.
        eInputManager::update();
        hostAdvanceFrame();
        return eInputManager::_activePad;
    }
};

} // namespace

TEST_F(Input, ActivePadKeepsItsRoleWhilePluggedIn)
{
    script("+0 0 disconnect\n+0 1 connect\n+0 3 connect\n+1 3 disconnect\n+2 3 connect");
    const struct {
        const char* what;
        int active;
    } frames[] = {
        {"pads in ports 1 and 3: the higher wins", 3},
        {"port 3 unplugged: port 1 takes over", 1},
        {"port 3 plugged in again: port 1 stays", 1},
    };
    for (const auto& f : frames)
        EXPECT_EQ(frame(), f.active) << f.what;
    // Port 1 alone has no bit, as it held a pad in all three frames; 0 and 2 had none, and 3 was
    // empty in the second.
    EXPECT_EQ(PADHostResetMask(), PAD_CHAN0_BIT | PAD_CHAN2_BIT | PAD_CHAN3_BIT);
}

TEST_F(Input, WithoutAPadEverythingIsReleasedAndCentred)
{
    script("+0 0 disconnect");
    // Non-zero buttons and sticks, so the checks below cannot pass merely because the record was
    // already blank.
    eInputManager::Pad[0] = PADStatus{0xFFFF, 40, 40, 40, 40, 0, 0, 0, 0, 0};
    EXPECT_EQ(frame(), -1);
    // Buttons run from 0 to 13; -1 and 14 test one step outside on either side.
    for (int b = -1; b <= 14; ++b) {
        EXPECT_FALSE(eInputManager::isDown(b)) << b;
        EXPECT_TRUE(eInputManager::isUp(b)) << b;
    }
    EXPECT_EQ(eInputManager::getLX(), 0.0f);
    EXPECT_EQ(eInputManager::getLY(), 0.0f);
    EXPECT_EQ(eInputManager::getRX(), 0.0f);
    EXPECT_EQ(eInputManager::getRY(), 0.0f);
}

TEST_F(Input, LogicalButtonsReadTheirBits)
{
    const struct {
        const char* press;
        int button;
    } cases[] = {
        {"A", 0},     {"X", 1},     {"B", 2},      {"Y", 3},       {"R", 4},     {"L", 5},      {"Z", 6},
        {"Z", 7},     {"START", 8}, {"START", 9},  {"UP", 10},     {"LEFT", 11}, {"RIGHT", 12}, {"DOWN", 13},
    };
    for (const auto& c : cases) {
        PADHostReset();
        script(std::string("+0 0 buttons ") + c.press);
        frame();
        for (int b = 0; b < 15; ++b) {
            // Two buttons can share a bit: pressing Z must show both 6 and 7 down. Button 14 is
            // past the end, so it must read as up whatever bit it maps to.
            const bool same = eInputManager::buttonBit(b) == eInputManager::buttonBit(c.button) && b < 14;
            EXPECT_EQ(eInputManager::isDown(b), same) << c.press << " button " << b;
            EXPECT_EQ(eInputManager::isUp(b), !same) << c.press << " button " << b;
        }
    }
}

TEST_F(Input, SticksScaleAndSaturate)
{
    // Raw values straight into the active record: the scaling clamps on its
    // own, whatever the library's circle clamp left.
    const struct {
        // The main stick divides by 56 and the C-stick by 44, with the C-stick's Y negated: raw 22
        // gives 22/56, 0.5 and -0.5. Results stop at 1 either way, so -57 reads -1, not -57/56.
        s8 raw;
        float main, cx, cy;
    } cases[] = {
        {40, 0.7142857f, 40.0f / 44.0f, -40.0f / 44.0f},
        {22, 22.0f / 56.0f, 0.5f, -0.5f},
        {56, 1.0f, 1.0f, -1.0f},
        {60, 1.0f, 1.0f, -1.0f},
        {-44, -44.0f / 56.0f, -1.0f, 1.0f},
        {-57, -1.0f, -1.0f, 1.0f},
        {-128, -1.0f, -1.0f, 1.0f},
        {0, 0.0f, 0.0f, -0.0f},
    };
    eInputManager::_activePad = 2;
    for (const auto& c : cases) {
        eInputManager::Pad[2] = PADStatus{0, c.raw, c.raw, c.raw, c.raw, 0, 0, 0, 0, 0};
        EXPECT_FLOAT_EQ(eInputManager::getLX(), c.main) << int(c.raw);
        EXPECT_FLOAT_EQ(eInputManager::getLY(), c.main) << int(c.raw);
        EXPECT_FLOAT_EQ(eInputManager::getRX(), c.cx) << int(c.raw);
        EXPECT_FLOAT_EQ(eInputManager::getRY(), c.cy) << int(c.raw);
    }
}

TEST_F(Input, SticksThroughTheUpdate)
{
    script("+0 0 stick 40 0\n+0 0 cstick 0 22\n+1 0 stick 0 -57");
    frame();
    EXPECT_EQ(eInputManager::getLX(), 40.0f / 56.0f);
    // 22/44 with the sign of Y turned.
    EXPECT_EQ(eInputManager::getRY(), -0.5f);
    frame();
    EXPECT_EQ(eInputManager::getLY(), -1.0f);
}

TEST_F(Input, RumbleGoesToTheActivePadOrIsDropped)
{
    // Every port number tried gives the same device; the active pad decides which motor it drives.
    ePadDevice* device = eInputManager::getPad(3);
    EXPECT_EQ(device, eInputManager::getPad(0));

    // No pad: the start request is dropped, and the next update sends nothing.
    script("+0 0 disconnect\n+1 2 connect");
    // The fixture left no active pad, so this request must not linger and fire when port 2 becomes
    // active two updates later.
    device->setVibrateParams(9, 9, 9, 1);
    EXPECT_EQ(frame(), -1);
    EXPECT_EQ(eInputManager::motorStatus, eInputManager::kMotorNone);
    EXPECT_EQ(frame(), 2);
    for (int port = 0; port < 4; ++port)
        EXPECT_EQ(PADHostMotorCount(port), 0u) << port;

    // With a pad: start, then stop, each sent once to the active port.
    device->setVibrateParams(0, 0, 0, 1);
    frame();
    EXPECT_EQ(PADHostMotorCommand(2), u32(PAD_MOTOR_RUMBLE));
    device->setVibrateParams(0, 0, 0, 0);
    device->vibrate(0, 0);
    // Checked before another frame(), so the stop has to go out at once rather than wait for the
    // update.
    EXPECT_EQ(PADHostMotorCommand(2), u32(PAD_MOTOR_STOP));
    frame();
    // One start and one stop; the update in between must not send the stop again.
    EXPECT_EQ(PADHostMotorCount(2), 2u);

    device->setVibrateParams(0, 0, 0, 1);
    // Cancels the start still waiting for an update, and sends the hard stop to all four ports,
    // including those without a pad.
    eInputManager::resetVibration();
    EXPECT_EQ(eInputManager::motorStatus, eInputManager::kMotorNone);
    for (int port = 0; port < 4; ++port)
        EXPECT_EQ(PADHostMotorCommand(port), u32(PAD_MOTOR_STOP_HARD)) << port;
}
