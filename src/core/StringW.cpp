/*
 * Implements the 16-bit string on the same shared buffers as eString. 8-bit input, formatted text
 * included, goes through widen, which maps one byte to one character, while 16-bit input is
 * measured and copied directly.
 */
#include "core/StringW.h"

#include <cstdarg>
#include <cstddef>
#include <ostream>

static_assert(offsetof(eEmptyStringBuffer<unsigned short>, text) == sizeof(eStringBuffer<unsigned short>),
              "the empty text must follow the counts");

constinit const eEmptyStringBuffer<unsigned short> eStringW::emptyStringBuffer = {{0, 0, 1}, {0}};

namespace {
int textLength(const unsigned short* text)
{
    int n = 0;
    // Null text has length 0, which leads assign to the static empty buffer.
    if (text)
        while (text[n])
            ++n;
    return n;
}
} // namespace

void eStringW::widen(const char* text)
{
    const int n = text ? int(std::strlen(text)) : 0;
    assign(nullptr, n);
    // For empty input the loop does not run, so the static buffer stays unwritten. Without the
    // unsigned cast, 0xE6 would become 0xFFE6 where char is signed.
    for (int i = 0; i < n; ++i)
        buf->text()[i] = (unsigned char)text[i];
}

eStringW::eStringW(const char* text)
{
    widen(text);
}

eStringW::eStringW(const eString& text)
{
    widen(*text);
}

void eStringW::create(const unsigned short* text)
{
    assign(text, textLength(text));
}

void eStringW::create(const unsigned short* text, int n)
{
    assign(text, text ? n : 0);
}

eStringW eStringW::operator+(const eStringW& other) const
{
    eStringW joined(*this);
    joined.append(*other, other.length());
    return joined;
}

eStringW& eStringW::operator+=(unsigned short c)
{
    append(&c, 1);
    return *this;
}

eStringW& eStringW::operator+=(const unsigned short* text)
{
    append(text, textLength(text));
    return *this;
}

eStringW& eStringW::operator+=(const eStringW& other)
{
    append(*other, other.length());
    return *this;
}

void eStringW::printf(const char* format, ...)
{
    eString narrow;
    va_list ap;
    va_start(ap, format);
    narrow.vprintf(format, ap);
    va_end(ap);
    // widen replaces the old text only after formatting is complete.
    widen(*narrow);
}

std::ostream& operator<<(std::ostream& os, const eStringW& s)
{
    return os << static_cast<const void*>(*s);
}

int wcsncmpstr(const unsigned short* w, const char* s, unsigned long n)
{
    for (unsigned long i = 0; i < n; ++i) {
        const int a = w[i];
        const int b = (unsigned char)s[i];
        if (a != b)
            return a - b;
        // Both characters are equal here, so both texts end together. If only one ends, the test
        // above has already returned: "ab" against "abc" gives 0 - 99 = -99.
        if (a == 0)
            return 0;
    }
    return 0;
}
