#include "core/panic.h"

const char* const ePanicTitle = "pim2 panic...";

ePanicCell panicCell(int row, int col, int code)
{
    ePanicCell c;
    c.row = row;
    c.col = col;
    c.code = code;
    c.x0 = 16.0f * float(col + 3);
    c.x1 = 16.0f * float(col + 4);
    c.y0 = 32.0f * float(row);
    c.y1 = 32.0f * float(row + 1);
    c.u0 = float(code) / 128.0f;
    c.u1 = float(code + 1) / 128.0f;
    return c;
}

// The screen needs the graphics back end and the built-in font, which come
// with the start-up code; until then the layout runs and nothing is shown.
// It must not allocate: it also reports a failed allocation.
void panic(const char* message)
{
    if (!message)
        message = "";
    panicLayout(message, [](const ePanicCell&) {});
}
