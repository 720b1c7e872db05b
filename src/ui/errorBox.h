// Full-screen message boxes drawn without the scene or the disc: the disc
// layer shows one while a read is blocked, start-up shows the licence notice.
// They draw with the built-in font, made here when it does not exist yet.
#pragma once

#include "core/String.h"
#include "core/StringW.h"

#include <vector>

class eDrawContext;
class eFont;

enum ErrorBoxEnum {
    ERRORBOX_COVER_OPEN = 0,
    ERRORBOX_NO_DISC = 1,
    ERRORBOX_WRONG_DISC = 2,
    ERRORBOX_RETRY = 3,
    ERRORBOX_FATAL = 4,
    ERRORBOX_LICENSE = 5,
    ERRORBOX_LOADING = 6,
};

// Shows the message of that kind for the given number of frames, presenting
// each, with the text's alpha and the vertical centre of its lines, then
// returns. The font is made and uploaded even for 0 frames.
void errorBox(ErrorBoxEnum kind, int frames, float alpha, float centreY);

// The message table's column for a language code: "fr" 1, "de" 2, "it" 3,
// "es" 4, any other 0 (English).
int errorBoxLanguage(const eString& langID);
// The message of a kind (0 to 6) in a column (0 to 4); empty out of range.
eStringW errorBoxMessage(int kind, int language);

// The box's lines: at most 20, broken by the font at scale 0.4, centred as a
// block on centreY, 20 units apart.
struct eErrorBoxLine {
    eStringW text;
    float y;
};
std::vector<eErrorBoxLine> errorBoxLayout(eFont* font, eStringW text, float centreY);
// Draws the layout's lines centred on x = 320, white, at the alpha.
void drawText(eDrawContext* dc, eFont* font, eStringW text, float alpha, float centreY);

// Every box shown, in order, so that the disc layer's recovery can be followed.
struct eErrorBoxCall {
    ErrorBoxEnum kind;
    int frames;
    float alpha;
    float centreY;
};
const std::vector<eErrorBoxCall>& errorBoxCalls();
void errorBoxClearCalls();
