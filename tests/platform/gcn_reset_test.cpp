// The reset button and restart demands end the program with the right reset,
// after recalibrating the pads and blanking the picture.
#include "platform/gcn_reset.h"
#include "platform/demo_mw.h"
#include "platform/gcn_starter.h"
#include "platform/pad_gcn.h"

#include "host/host.h"
#include "os/os.h"
#include "pad/pad.h"
#include "vi/vi.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

using testing::ExitedWithCode;

namespace {

// Runs at the exit OSResetSystem makes: reports what was done before it.
void reportBlanking()
{
    std::fprintf(stderr, "recalibrated %08X black %d\n", PADHostRecalibrateMask(), VIHostIsBlack());
}

void check()
{
    hostAtExit(&reportBlanking);
    egcn_reset::checkRestartDemand();
}

class Reset : public testing::Test {
protected:
    void SetUp() override
    {
        egcn_reset::_restartDemand = 0;
        egcn_reset::_wasDown = false;
        OSHostSetResetButton(FALSE);
    }
    // The demand and the held button are the process's own: left set, the
    // next presentation (a panic screen's, say) would end the run with a reset.
    void TearDown() override
    {
        OSHostSetResetButton(FALSE);
        egcn_reset::_restartDemand = demand;
        egcn_reset::_wasDown = wasDown;
    }

    const unsigned char demand = egcn_reset::_restartDemand;
    const bool wasDown = egcn_reset::_wasDown;
};

} // namespace

TEST_F(Reset, HoldingDoesNothingReleasingRestarts)
{
    OSHostSetResetButton(TRUE);
    egcn_reset::checkRestartDemand();
    egcn_reset::checkRestartDemand();
    EXPECT_TRUE(egcn_reset::_wasDown);
    OSHostSetResetButton(FALSE);
    EXPECT_EXIT(check(), ExitedWithCode(OS_RESET_EXIT_BASE + 0), "recalibrated F0000000 black 1");
}

TEST_F(Reset, DemandsPickTheReset)
{
    // Bit 0 (the console's menu) wins over bit 1 (restart the game).
    const struct {
        int bits;
        int status;
    } cases[] = {{1, OS_RESET_EXIT_BASE + 3}, {2, OS_RESET_EXIT_BASE + 2}, {3, OS_RESET_EXIT_BASE + 3}};
    for (const auto& c : cases) {
        egcn_reset::_restartDemand = 0;
        egcn_reset::setRestartDemand(c.bits);
        EXPECT_EXIT(check(), ExitedWithCode(c.status), "recalibrated F0000000 black 1") << c.bits;
    }
    egcn_reset::_restartDemand = 0;
    egcn_reset::checkRestartDemand();
    EXPECT_FALSE(egcn_reset::_wasDown);
}

namespace {

u32 pressedAt;

void reportFrame()
{
    std::fprintf(stderr, "restart %u frames after the press\n", hostFrameNumber() - pressedAt);
}

} // namespace

// The button as the pad script drives it, read by the frames the game
// presents: held for three frames, then released. The release is read with
// the pads three frames after the press, its frame's presentation acts on it,
// and the blanking before the reset waits for one more retrace: five frames.
// A reset while the button is held would end the run sooner.
TEST(ResetAtPresentation, ReleaseAfterHoldingRestartsAtTheNextFrame)
{
    EXPECT_EXIT(
        {
            std::fflush(stdout);
            DEMOInitCW(nullptr);
            pressedAt = hostFrameNumber() + 1;
            const std::string text = std::to_string(pressedAt) + " reset down\n" +
                                     std::to_string(pressedAt + 3) + " reset up\n";
            std::string why;
            if (!PADHostLoadScript(text, why))
                std::exit(2);
            std::atexit(&reportFrame);
            for (;;) {
                eInputManager::update();
                gleFlip();
            }
        },
        ExitedWithCode(OS_RESET_EXIT_BASE + 0), "restart 5 frames after the press");
}
