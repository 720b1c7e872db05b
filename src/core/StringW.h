// eStringW: the 16-bit string that carries all on-screen text, with the same
// shared-buffer design as eString and a static empty buffer of its own.
#pragma once

#include "core/String.h"

class eStringW : public eStringBase<unsigned short, eStringW> {
public:
    // count 0, length 0, capacity 1, text ""; never written, never freed.
    static const eEmptyStringBuffer<unsigned short> emptyStringBuffer;

    eStringW() = default;
    // Each byte widened by zero extension (0xE6 becomes 0x00E6); no code-page
    // conversion.
    eStringW(const char* text);
    eStringW(const eString& text);

    // An exact-size copy of the text, or the empty buffer.
    void create(const unsigned short* text);
    // The first n characters, 0s among them kept, and a terminating 0.
    void create(const unsigned short* text, int n);
    eStringW& operator=(const unsigned short* text)
    {
        create(text);
        return *this;
    }

    eStringW mid(int start, int n) const { return sub(start, n); }
    eStringW operator+(const eStringW& other) const;

    eStringW& operator+=(unsigned short c);
    eStringW& operator+=(const unsigned short* text);
    eStringW& operator+=(const eStringW& other);

    bool startsWith(const eStringW& prefix) const { return startsWithText(*prefix, prefix.length()); }

    // Formats 8-bit text (cut to 1,023 characters), then widens it.
    void printf(const char* format, ...) __attribute__((format(printf, 2, 3)));

private:
    void widen(const char* text);
};

// Writes the address of the text as a pointer value, not the characters.
std::ostream& operator<<(std::ostream& os, const eStringW& s);

// Compares a 16-bit text with an 8-bit text (bytes taken as unsigned) over at
// most n characters: 0 when equal or when both end together, else the first
// difference (16-bit character minus byte).
int wcsncmpstr(const unsigned short* w, const char* s, unsigned long n);
