/*
 * Reduces four controller ports to one player's input. Each update reads and clamps the ports into
 * Pad, settles which one is active and sends it the waiting rumble request; the button and stick
 * queries then look at that record alone. ePadDevice sets motorStatus, and the request waits there
 * until the next update or vibrate, or until resetVibration drops it.
 */
#include "platform/pad_gcn.h"

#include <cstring>

PADStatus eInputManager::Pad[5];
int eInputManager::_activePad = -1;
const u32 eInputManager::PadChanMask[4] = {PAD_CHAN0_BIT, PAD_CHAN1_BIT, PAD_CHAN2_BIT, PAD_CHAN3_BIT};
int eInputManager::motorStatus = eInputManager::kMotorNone;
ePadDevice eInputManager::pad[5];
bool eInputManager::_IsUnplugged = false;

namespace {
// Logical buttons 0 to 13. Two numbers each name Z (6, 7) and Start (8, 9).
const u16 kButtonBits[14] = {
    PAD_BUTTON_A,     PAD_BUTTON_X,     PAD_BUTTON_B,    PAD_BUTTON_Y,     PAD_TRIGGER_R,
    PAD_TRIGGER_L,    PAD_TRIGGER_Z,    PAD_TRIGGER_Z,   PAD_BUTTON_START, PAD_BUTTON_START,
    PAD_BUTTON_UP,    PAD_BUTTON_LEFT,  PAD_BUTTON_RIGHT, PAD_BUTTON_DOWN,
};

float scaled(s8 raw, float radius)
{
    // Values past the radius saturate: with radius 56, a raw 28 gives 0.5 and a raw 70 gives 1.
    if (raw < -radius)
        return -1.0f;
    if (raw > radius)
        return 1.0f;
    return float(raw) / radius;
}
} // namespace

bool ePadDevice::open(int) { return true; }
void ePadDevice::update(int, int) {}
bool ePadDevice::isDown(unsigned) { return false; }
bool ePadDevice::isUp(unsigned) { return false; }
bool ePadDevice::wasPushed(unsigned) { return false; }
bool ePadDevice::wasReleased(unsigned) { return false; }
float ePadDevice::leftStickX() { return 0.0f; }
float ePadDevice::leftStickY() { return 0.0f; }
float ePadDevice::rightStickX() { return 0.0f; }
float ePadDevice::rightStickY() { return 0.0f; }

void ePadDevice::setVibrateParams(int, int, int, int on)
{
    eInputManager::motorStatus = on ? eInputManager::kMotorStart : eInputManager::kMotorStop;
}

void ePadDevice::vibrate(int, int)
{
    eInputManager::applyMotorRequest();
}

void eInputManager::create()
{
    std::memset(Pad, 0, sizeof Pad);
}

void eInputManager::update()
{
    PADRead(Pad);
    PADClampCircle(Pad);
    const int previous = _activePad;
    _activePad = -1;
    u32 resetMask = 0;
    // Only a missing controller counts as empty; other errors leave the port eligible. Later ports
    // overwrite earlier ones, so with pads in 0 and 2 and none active before, port 2 is taken.
    for (int port = 0; port < 4; ++port) {
        if (Pad[port].err == PAD_ERR_NO_CONTROLLER)
            resetMask |= PadChanMask[port];
        else
            _activePad = port;
    }
    // An active pad keeps its role while it stays plugged in.
    if (previous != -1 && !(resetMask & PadChanMask[previous]))
        _activePad = previous;
    // An empty port must be reset before a pad plugged into it later can be read.
    if (resetMask)
        PADReset(resetMask);
    applyMotorRequest();
}

void eInputManager::applyMotorRequest()
{
    if (motorStatus != kMotorNone && _activePad != -1)
        PADControlMotor(_activePad, motorStatus == kMotorStart ? PAD_MOTOR_RUMBLE : PAD_MOTOR_STOP);
    // Cleared even when no pad took the request, so an old start cannot set off a pad plugged in
    // later.
    motorStatus = kMotorNone;
}

const PADStatus& eInputManager::active()
{
    return Pad[_activePad == -1 ? 4 : _activePad];
}

u16 eInputManager::buttonBit(int button)
{
    return button >= 0 && button < 14 ? kButtonBits[button] : 0;
}

bool eInputManager::isDown(int button)
{
    return (active().button & buttonBit(button)) != 0;
}

bool eInputManager::isUp(int button)
{
    // A number outside 0 to 13 is never down, so it answers true here.
    return !isDown(button);
}

float eInputManager::getLX() { return scaled(active().stickX, 56.0f); }
float eInputManager::getLY() { return scaled(active().stickY, 56.0f); }
float eInputManager::getRX() { return scaled(active().substickX, 44.0f); }
float eInputManager::getRY() { return -scaled(active().substickY, 44.0f); }

ePadDevice* eInputManager::getPad(int)
{
    return &pad[0];
}

void eInputManager::resetVibration()
{
    // Stops all four ports, not just the active one, and then drops the waiting request so that no
    // earlier start follows the stop.
    const u32 commands[4] = {PAD_MOTOR_STOP_HARD, PAD_MOTOR_STOP_HARD, PAD_MOTOR_STOP_HARD, PAD_MOTOR_STOP_HARD};
    PADControlAllMotors(commands);
    motorStatus = kMotorNone;
}

void eInputManager::terminate() {}
void eInputManager::setPS2PadConnected(bool) {}
void eInputManager::setActivePort(int) {}
