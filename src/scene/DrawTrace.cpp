/*
 * Indents trace text lazily: the spaces go out just before a line's first character, so empty
 * lines get none and indent changes apply late.
 */
#include "scene/DrawTrace.h"

#include <iostream>

eDumpStream dumper(std::clog);

void eDumpStream::startLine()
{
    if (atLineStart) {
        for (int i = 0; i < indent; ++i)
            *os << ' ';
        atLineStart = false;
    }
}

eDumpStream& eDumpStream::operator<<(const char* text)
{
    for (; *text; ++text) {
        if (*text == '\n') {
            *os << '\n';
            atLineStart = true;
        } else {
            startLine();
            *os << *text;
        }
    }
    return *this;
}
