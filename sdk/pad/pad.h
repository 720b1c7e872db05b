// PAD module of the console stand-in: the four controller ports. Input comes
// from a scripted file (--pad, format in README.md); without one, from the
// window's keyboard and game controllers (host/window.h) when there is a
// window, and otherwise port 0 holds a controller at rest and ports 1 to 3
// are empty.
#pragma once
#include <string>
#include "types.h"

#define PAD_MAX_CONTROLLERS 4

#define PAD_BUTTON_LEFT 0x0001
#define PAD_BUTTON_RIGHT 0x0002
#define PAD_BUTTON_DOWN 0x0004
#define PAD_BUTTON_UP 0x0008
#define PAD_TRIGGER_Z 0x0010
#define PAD_TRIGGER_R 0x0020
#define PAD_TRIGGER_L 0x0040
#define PAD_BUTTON_A 0x0100
#define PAD_BUTTON_B 0x0200
#define PAD_BUTTON_X 0x0400
#define PAD_BUTTON_Y 0x0800
#define PAD_BUTTON_START 0x1000

#define PAD_ERR_NONE 0
#define PAD_ERR_NO_CONTROLLER -1
#define PAD_ERR_NOT_READY -2
#define PAD_ERR_TRANSFER -3

#define PAD_CHAN0_BIT 0x80000000u
#define PAD_CHAN1_BIT 0x40000000u
#define PAD_CHAN2_BIT 0x20000000u
#define PAD_CHAN3_BIT 0x10000000u

#define PAD_MOTOR_STOP 0
#define PAD_MOTOR_RUMBLE 1
#define PAD_MOTOR_STOP_HARD 2

// Radii PADClampCircle keeps the sticks within.
#define PAD_STICK_RADIUS 56
#define PAD_SUBSTICK_RADIUS 44

struct PADStatus {
    u16 button;
    s8 stickX;
    s8 stickY;
    s8 substickX;
    s8 substickY;
    u8 triggerLeft;
    u8 triggerRight;
    u8 analogA;
    u8 analogB;
    s8 err;
};

BOOL PADInit(void);
// Fills four records; an empty port has err PAD_ERR_NO_CONTROLLER and all else 0.
u32 PADRead(PADStatus* status);
void PADClampCircle(PADStatus* status);
BOOL PADReset(u32 mask);
BOOL PADRecalibrate(u32 mask);
void PADControlMotor(s32 chan, u32 command);
void PADControlAllMotors(const u32* commands);

// ---- Host controls ----
// Loads a pad script from text; on an error returns false and sets message.
bool PADHostLoadScript(const std::string& text, std::string& message);
// Back to the state without a script.
void PADHostReset(void);
bool PADHostScriptLoaded(void);
// The bit of a button named as in a pad script (A B X Y Z L R START UP DOWN LEFT RIGHT, any case).
bool PADHostButtonBit(const std::string& name, u16& bit);
// Last motor command of a port and the number of motor commands it got.
u32 PADHostMotorCommand(s32 chan);
u32 PADHostMotorCount(s32 chan);
// Channels passed to PADReset and PADRecalibrate since the last PADHostReset.
u32 PADHostResetMask(void);
u32 PADHostRecalibrateMask(void);
