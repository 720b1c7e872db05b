// The scene draw trace: an indenting text stream over the standard log
// stream. Debug toggle 94 turns it on for one frame; each transform writes a
// line and indents its subtree by 2.
#pragma once

#include <ostream>

class eDumpStream {
public:
    std::ostream* os;
    int indent = 0;
    bool atLineStart = true;

    explicit eDumpStream(std::ostream& out) : os(&out) {}

    // A '\n' in the text ends the line; the next character written starts a
    // new one with one space per indentation level.
    eDumpStream& operator<<(const char* text);
    template <class T> eDumpStream& operator<<(const T& value)
    {
        startLine();
        *os << value;
        return *this;
    }

private:
    void startLine();
};

extern eDumpStream dumper;
