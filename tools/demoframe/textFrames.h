// The interface's text on screen, through the engine's video set-up, the
// built-in font and the software GX: every disc error box in each language,
// and a paragraph exercising the font's line breaking, pad-button glyphs and
// the text field's quads. Each picture is the displayed frame (640 × 448; the
// boxes project 640 × 480 onto it).
#pragma once

#include "ui/errorBox.h"

#include <cstdint>
#include <string>
#include <vector>

struct TextFrame {
    std::string name; // "errorbox_<kind>_<language>" or "paragraph"
    std::vector<uint8_t> rgb;
    uint32_t width = 0, height = 0;
};

// The language codes of the message table's columns, in order.
extern const char* const kTextFrameLanguages[5];

// Brings the video up (once is enough) and makes the built-in font.
void startTextFrames();
// One frame of the box of that kind in that language, as errorBox presents it
// for the disc layer (the licence notice as for the boot splash).
TextFrame errorBoxFrame(ErrorBoxEnum kind, const char* language);
// A paragraph drawn with the box layout, and a text field beneath it.
TextFrame paragraphFrame();
// After startTextFrames: every box kind in every language, then the paragraph.
std::vector<TextFrame> allTextFrames();
