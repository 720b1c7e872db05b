// Full-screen message boxes drawn without the scene or the disc: the disc
// layer shows one while a read is blocked, start-up shows the licence notice.
#pragma once

#include <vector>

enum ErrorBoxEnum {
    ERRORBOX_COVER_OPEN = 0,
    ERRORBOX_NO_DISC = 1,
    ERRORBOX_WRONG_DISC = 2,
    ERRORBOX_RETRY = 3,
    ERRORBOX_FATAL = 4,
    ERRORBOX_LICENSE = 5,
    ERRORBOX_LOADING = 6,
};

// Shows the message of that kind for the given number of frames, with the
// text's alpha and the vertical centre of its lines, then returns.
void errorBox(ErrorBoxEnum kind, int frames, float alpha, float centreY);

// Until the box is drawn, every call is only recorded here, in order, so
// that the disc layer's recovery can be followed.
struct eErrorBoxCall {
    ErrorBoxEnum kind;
    int frames;
    float alpha;
    float centreY;
};
const std::vector<eErrorBoxCall>& errorBoxCalls();
void errorBoxClearCalls();
