// Controller input: the four ports read once per frame, one of them kept as
// the active pad, and button and stick queries about that pad only. The
// game's one rumble request also goes through here.
#pragma once

#include "pad/pad.h"

// The device object the rumble gadgets and the vibration menu reach through
// eInputManager::getPad. Its queries answer nothing; the static ones of
// eInputManager are the real input.
class ePadDevice {
public:
    virtual ~ePadDevice() = default;
    virtual bool open(int port);
    virtual void update(int, int);
    virtual bool isDown(unsigned button);
    virtual bool isUp(unsigned button);
    virtual bool wasPushed(unsigned button);
    virtual bool wasReleased(unsigned button);
    virtual float leftStickX();
    virtual float leftStickY();
    virtual float rightStickX();
    virtual float rightStickY();
    // Records a start request when on is not 0, a stop request otherwise; the
    // first three values are not used.
    virtual void setVibrateParams(int, int, int, int on);
    // Applies the pending request now, as the end of an update does.
    virtual void vibrate(int, int);
};

class eInputManager {
public:
    // Records 0 to 3 are the ports; record 4 stays zero and is what every
    // query reads while no pad is active, so all then answer released and 0.
    static PADStatus Pad[5];
    // The active port, or -1 for none.
    static int _activePad;
    static const u32 PadChanMask[4];
    // The pending rumble request.
    enum { kMotorStart = 0, kMotorStop = 1, kMotorNone = 2 };
    static int motorStatus;
    static ePadDevice pad[5];
    // Read by the no-controller screen; nothing sets it on this console.
    static bool _IsUnplugged;

    static void create();
    // Reads the ports, picks the active pad, re-initialises empty ports and
    // sends or drops the rumble request.
    static void update();
    // Logical buttons 0 to 13; any other number is never down.
    static bool isDown(int button);
    static bool isUp(int button);
    // Main stick / 56, C-stick / 44 (its y inverted), each held to [-1, 1].
    static float getLX();
    static float getLY();
    static float getRX();
    static float getRY();
    // The first device, whatever the port.
    static ePadDevice* getPad(int port);
    static void resetVibration();
    // Nothing to do on this console.
    static void terminate();
    static void setPS2PadConnected(bool);
    static void setActivePort(int);

    // The button bit of a logical button, 0 outside 0 to 13.
    static u16 buttonBit(int button);

    // Sends the pending rumble request to the active pad, or drops it.
    static void applyMotorRequest();

private:
    static const PADStatus& active();
};
