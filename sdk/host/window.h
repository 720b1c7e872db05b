// The stand-in's window (--window, --fullscreen): a view of the displayed
// picture and live input. VI shows each retrace's picture here and, unless the
// clock is kept virtual, waits for the television's retrace time; PAD reads
// the keyboard and game controllers from here; a key stands for the console's
// reset button. Everything that touches the host's window system lives in
// window.cpp.
#pragma once
#include <string>
#include "types.h"

struct GXRenderModeObj;
struct PADStatus;

// Loads the key map (hostConfig().keymapFile), opens the window and the game
// controllers, and makes the clock real unless hostConfig().virtualClock. A
// bad key map or a window that cannot open prints why and ends with status 1.
void hostWindowOpen();
// Closes it again (also run at exit); the clock goes back to virtual.
void hostWindowClose();
bool hostWindowIsOpen();

// One retrace: waits for its time (real clock), shows the displayed picture
// and takes the live input. A closed window ends the program with status 0.
void hostWindowRetrace();

// Shows one RGB picture of width x height as the render mode places it on the
// television, the television's 4:3 screen letterboxed in the window.
void hostWindowShow(const u8* rgb, u32 width, u32 height, const GXRenderModeObj& mode);
// Where the picture lands in a window of outW x outH pixels.
struct HostRect {
    int x, y, w, h;
};
HostRect hostWindowPictureRect(int outW, int outH, const GXRenderModeObj& mode);

// The live controller ports: port 0 is the keyboard together with the first
// game controller, ports 1 to 3 the further controllers; an empty port has
// err PAD_ERR_NO_CONTROLLER and all else 0.
void hostWindowReadPads(PADStatus* status);
// Rumbles the controller on a port, or stops it.
void hostWindowMotor(s32 chan, bool on);

// Key map: each line "KEY CONTROL" binds a key (by its name on a US layout)
// to a control; keys not named keep their default. On an error returns false,
// sets message and leaves the map as it was.
bool hostWindowLoadKeymap(const std::string& text, std::string& message);
void hostWindowResetKeymap();
// Prints the default key map in the key-map file's format.
void hostWindowPrintKeymap();

// Pictures shown and the host time spent showing them (upload, scale, present).
struct HostWindowStats {
    u64 shown = 0;
    double showSeconds = 0;
};
HostWindowStats hostWindowStats();
