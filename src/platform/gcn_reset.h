// The reset button and the game's restart demands. Checked every presented
// frame and while the disc layer waits, so the button always works.
#pragma once

class egcn_reset {
public:
    // Bit 0: reset into the console's own menu; bit 1: restart the game.
    static unsigned char _restartDemand;
    // The button's state at the previous check.
    static bool _wasDown;

    static void setRestartDemand(int bits);
    // Releasing the button restarts the game; otherwise a pending demand is
    // carried out. Either way the program ends here.
    static void checkRestartDemand();
};
