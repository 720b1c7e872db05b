// eString: the engine's 8-bit string (code page 1250), one pointer to a
// shared, reference-counted buffer. Copies cost one count update; only
// changes allocate.
#pragma once

#include "core/StringBuffer.h"

#include <cstdarg>
#include <cstring>
#include <iosfwd>

class eString : public eStringBase<char, eString> {
public:
    // count 0, length 0, capacity 1, text ""; never written, never freed.
    static const eEmptyStringBuffer<char> emptyStringBuffer;

    eString() = default;
    eString(const char* text) { create(text); }
    // n copies of c.
    eString(char c, int n);
    // The decimal text of the value ("%i").
    explicit eString(int value);

    // An exact-size copy of the text, or the empty buffer for "".
    void create(const char* text);
    // The first n bytes and a terminating 0.
    void create(const char* text, int n);
    eString& operator=(const char* text)
    {
        create(text);
        return *this;
    }

    // Message handlers compare names against many literals: most differ in
    // the first byte, which settles it without a call.
    bool operator==(const char* text) const
    {
        const char* a = buf->text();
        const char* b = text ? text : "";
        return a[0] == b[0] && (a[0] == 0 || std::strcmp(a + 1, b + 1) == 0);
    }
    bool operator==(const eString& other) const
    {
        return buf == other.buf || *this == other.buf->text();
    }

    bool startsWith(const eString& prefix) const;
    bool startsWith(const char* prefix) const;
    // Index (from the start of the string) of the first c at or after from, or -1.
    int findChar(char c, int from = 0) const;
    int findSubString(const eString& text) const;

    // New strings of part of the text; counts beyond the text are clamped.
    eString left(int n) const;
    // Empty when n is 0 or greater than the length.
    eString right(int n) const;
    // Empty when start is not below the length or n is 0.
    eString mid(int start, int n) const;

    // The joined texts; with nothing appended the result shares this buffer.
    eString operator+(const eString& other) const;
    eString operator+(const char* text) const;

    eString& operator+=(char c);
    eString& operator+=(const char* text);
    eString& operator+=(const eString& other);

    // Replaces every from by to (nothing when they are equal).
    void replace(char from, char to);
    // Lowers every character through the C library's lower-case table.
    void makeLower();

    // Replaces the text by the formatted text; a result of 1,024 characters or
    // more is cut to 1,023.
    void printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void vprintf(const char* format, va_list ap);
};

eString operator+(const char* text, const eString& s);
std::ostream& operator<<(std::ostream& os, const eString& s);
