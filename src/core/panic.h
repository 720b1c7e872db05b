// The panic screen: the last thing a fatal error shows. Text is laid out on a
// grid of 16 x 32-unit character cells over a 640 x 480 pixel-unit screen.
#pragma once

// One drawn character: its grid cell, its screen rectangle and the span of
// the font texture (128 glyphs side by side) that covers it.
struct ePanicCell {
    int row, col;
    int code;
    float x0, y0, x1, y1;
    float u0, u1;
};

// Last column a line may use; the next character goes to the next row.
constexpr int ePanicLastColumn = 33;
constexpr int ePanicTitleRow = 2, ePanicTitleColumn = 8;
constexpr int ePanicMessageRow = 5;
extern const char* const ePanicTitle;

ePanicCell panicCell(int row, int col, int code);

// Lays text out from (row, col) and hands every drawn character to draw.
// A line feed goes to column 0 of the next row; codes 33 to 127 are drawn;
// every other character (space included) only advances the column.
template <class Draw>
void panicLayoutText(const char* text, int row, int col, Draw&& draw)
{
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        if (*p == '\n') {
            ++row;
            col = 0;
            continue;
        }
        if (*p > 32 && *p < 128)
            draw(panicCell(row, col, *p));
        if (++col > ePanicLastColumn) {
            ++row;
            col = 0;
        }
    }
}

// The whole screen: the title, then the message.
template <class Draw>
void panicLayout(const char* message, Draw&& draw)
{
    panicLayoutText(ePanicTitle, ePanicTitleRow, ePanicTitleColumn, draw);
    panicLayoutText(message, ePanicMessageRow, 0, draw);
}

// The built-in font: 128 glyphs of 8 x 16 pixels, one byte per row (most
// significant bit leftmost), in the order of the PC's text-mode character set
// (1 the smiling face, 65 the capital A).
extern const unsigned char (&font8x16x128)[2048];

// Frames the screen stays up.
constexpr int ePanicFrames = 1000;

// The font as a texture, built on the first panic and kept.
extern void* _FontImage;

// Shows the panic screen with the message, then returns. Without a graphics
// processor to draw with (a tool, a test) nothing is shown: the message has
// already been printed.
void panic(const char* message);
