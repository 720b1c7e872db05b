/*
 * Implements the 8-bit string on top of the shared buffers of eStringBase. New text is built in a
 * fresh buffer through assign, and growth goes through append, which replaces a shared buffer.
 * In-place edits call makeUnique first, so other strings that share the buffer keep their text.
 * Null text counts as empty in the constructors, create, startsWith and the joining operators.
 */
#include "core/String.h"

#include <cctype>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <ostream>

// text() finds the characters directly behind the counts, so the static buffer must have no
// padding there.
static_assert(offsetof(eEmptyStringBuffer<char>, text) == sizeof(eStringBuffer<char>),
              "the empty text must follow the counts");

// Constant initialisation makes the buffer ready before any global string's constructor runs.
constinit const eEmptyStringBuffer<char> eString::emptyStringBuffer = {{0, 0, 1}, {0}};

namespace {
int textLength(const char* text)
{
    return text ? int(std::strlen(text)) : 0;
}
} // namespace

eString::eString(char c, int n)
{
    if (n <= 0)
        return;
    // With no source text, assign only allocates and terminates; the new buffer has count 1, so it
    // can be filled directly.
    assign(nullptr, n);
    std::memset(buf->text(), c, std::size_t(n));
}

eString::eString(int value)
{
    // The longest value, -2147483648, takes 11 characters and the terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%i", value);
    create(text);
}

void eString::create(const char* text)
{
    // The copy is made before the old buffer is dropped, so text may point into this string.
    assign(text, textLength(text));
}

void eString::create(const char* text, int n)
{
    assign(text, text ? n : 0);
}

bool eString::startsWith(const eString& prefix) const
{
    return startsWithText(*prefix, prefix.length());
}

bool eString::startsWith(const char* prefix) const
{
    return startsWithText(prefix, textLength(prefix));
}

int eString::findChar(char c, int from) const
{
    if (from < 0)
        from = 0;
    for (int i = from; i < buf->length; ++i)
        if (buf->text()[i] == c)
            return i;
    return -1;
}

int eString::findSubString(const eString& text) const
{
    // An empty text is found at index 0.
    const char* found = std::strstr(buf->text(), *text);
    return found ? int(found - buf->text()) : -1;
}

eString eString::left(int n) const
{
    return sub(0, n);
}

eString eString::right(int n) const
{
    if (n <= 0 || n > buf->length)
        return eString();
    return sub(buf->length - n, n);
}

eString eString::mid(int start, int n) const
{
    return sub(start, n);
}

eString eString::operator+(const eString& other) const
{
    // The copy shares this buffer, so append sees a count above 1 and builds a new one, leaving
    // this string unchanged.
    eString joined(*this);
    joined.append(*other, other.length());
    return joined;
}

eString eString::operator+(const char* text) const
{
    eString joined(*this);
    joined.append(text, textLength(text));
    return joined;
}

eString operator+(const char* text, const eString& s)
{
    eString joined(text);
    joined += s;
    return joined;
}

eString& eString::operator+=(char c)
{
    append(&c, 1);
    return *this;
}

eString& eString::operator+=(const char* text)
{
    append(text, textLength(text));
    return *this;
}

eString& eString::operator+=(const eString& other)
{
    append(*other, other.length());
    return *this;
}

void eString::replace(char from, char to)
{
    // Testing first avoids copying a shared buffer when nothing would change, and keeps the static
    // empty buffer from being written.
    if (from == to || findChar(from) < 0)
        return;
    makeUnique();
    for (char* p = buf->text(); *p; ++p)
        if (*p == from)
            *p = to;
}

void eString::makeLower()
{
    if (isEmpty())
        return;
    makeUnique();
    // tolower is undefined for negative values other than EOF, so bytes from 0x80 up must be made
    // unsigned first.
    for (int i = 0; i < buf->length; ++i)
        buf->text()[i] = char(std::tolower((unsigned char)buf->text()[i]));
}

void eString::printf(const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    vprintf(format, ap);
    va_end(ap);
}

void eString::vprintf(const char* format, va_list ap)
{
    char text[1024];
    // Formatting into a local array lets the arguments point into this string's own text. A
    // formatting error leaves the string empty.
    const int n = std::vsnprintf(text, sizeof text, format, ap);
    create(n < 0 ? "" : text);
}

std::ostream& operator<<(std::ostream& os, const eString& s)
{
    return os.write(*s, s.length());
}
