/*
 * Keeps restart demands as bits and, at each check, acts on them or on the reset button. The
 * button counts when it is let go, told from the state saved by the check before, and it goes
 * ahead of a demand.
 */
#include "platform/gcn_reset.h"

#include "os/os.h"
#include "pad/pad.h"
#include "vi/vi.h"

unsigned char egcn_reset::_restartDemand = 0;
bool egcn_reset::_wasDown = false;

void egcn_reset::setRestartDemand(int bits)
{
    _restartDemand = (unsigned char)(_restartDemand | bits);
}

namespace {
// The pads are recalibrated and the picture blanked before any reset.
void blank()
{
    PADRecalibrate(PAD_CHAN0_BIT | PAD_CHAN1_BIT | PAD_CHAN2_BIT | PAD_CHAN3_BIT);
    VISetBlack(TRUE);
    VIFlush();
    VIWaitForRetrace();
}
} // namespace

void egcn_reset::checkRestartDemand()
{
    const bool pressed = OSGetResetButtonState() != 0;
    if (_wasDown && !pressed) {
        blank();
        OSResetSystem(OS_RESET_RESTART, 0, FALSE);
    } else if (_restartDemand & 1) {
        // Tested before bit 1, so with both bits set the console's menu wins.
        blank();
        OSResetSystem(OS_RESET_HOTRESET, 0, TRUE);
    } else if (_restartDemand & 2) {
        blank();
        OSResetSystem(OS_RESET_HOTRESET, 0, FALSE);
    }
    _wasDown = pressed;
}
