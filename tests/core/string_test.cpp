// Strings: buffer sharing, copy on write, the static empty buffer, exact
// growth, the text operations' edges and the 16-bit string.
#include "core/StringW.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

namespace {

const eStringBuffer<char>* emptyBuf()
{
    return &eString::emptyStringBuffer.head;
}

// The static buffers do not count their users: refCount stays 0 however many strings point at
// them. Capacity includes the terminator, hence 1 for no text.
void expectEmptyBufferUntouched()
{
    EXPECT_EQ(eString::emptyStringBuffer.head.refCount, 0);
    EXPECT_EQ(eString::emptyStringBuffer.head.length, 0);
    EXPECT_EQ(eString::emptyStringBuffer.head.capacity, 1);
    EXPECT_EQ(eString::emptyStringBuffer.text[0], 0);
    EXPECT_EQ(eStringW::emptyStringBuffer.head.refCount, 0);
    EXPECT_EQ(eStringW::emptyStringBuffer.head.length, 0);
    EXPECT_EQ(eStringW::emptyStringBuffer.head.capacity, 1);
    EXPECT_EQ(eStringW::emptyStringBuffer.text[0], 0);
}

// Uses the stored length rather than the terminator, so a wrong length shows up in the comparison.
std::u16string wide(const eStringW& s)
{
    return std::u16string(reinterpret_cast<const char16_t*>(*s), std::size_t(s.length()));
}

} // namespace

TEST(String, CopiesShareAndChangesCopyFirst)
{
    eString a("abc");
    eString b(a);
    EXPECT_EQ(a.getBuffer(), b.getBuffer());
    EXPECT_EQ(a.getBuffer()->refCount, 2);

    // The shared buffer is left to a, whose count falls back to 1. b gets one of its own for 4
    // characters and the terminator, so its capacity is 5.
    b += "d";
    EXPECT_EQ(a, "abc");
    EXPECT_EQ(b, "abcd");
    EXPECT_NE(a.getBuffer(), b.getBuffer());
    EXPECT_EQ(a.getBuffer()->refCount, 1);
    EXPECT_EQ(b.getBuffer()->capacity, 5);

    struct Row {
        const char* what;
        std::function<void(eString&)> change;
        const char* result;
    };
    const Row rows[] = {
        {"replace", [](eString& s) { s.replace('b', 'X'); }, "aXc"},
        {"makeLower", [](eString& s) { s.makeLower(); }, "abc"},
        {"append char", [](eString& s) { s += 'z'; }, "abcz"},
        {"append string", [](eString& s) { s += eString("yz"); }, "abcyz"},
        {"assign text", [](eString& s) { s = "new"; }, "new"},
        {"printf", [](eString& s) { s.printf("%s-%i", "n", 7); }, "n-7"},
        {"release", [](eString& s) { s.release(); }, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        eString original("aBc");
        original.makeLower();
        eString copy(original);
        // Until this call both strings share one buffer. In the makeLower row the text is already
        // lower case, yet the count of 1 afterwards shows that the copy still moved to a buffer of
        // its own.
        r.change(copy);
        EXPECT_EQ(original, "abc");
        EXPECT_EQ(copy, r.result);
        EXPECT_EQ(original.getBuffer()->refCount, 1);
    }
}

TEST(String, EmptyStringsShareTheStaticBufferWhichIsNeverWritten)
{
    {
        eString a, b(""), c, d('x', 0), e(a);
        c.create("x", 0);
        for (const eString* s : {&a, &b, &c, &d, &e})
            EXPECT_EQ(s->getBuffer(), emptyBuf());
        // None of these changes produces text, so a must stay on the static buffer instead of
        // allocating or writing to it.
        a += "";
        a += eString();
        a.replace('a', 'b');
        a.makeLower();
        a.printf("%s", "");
        EXPECT_EQ(a.getBuffer(), emptyBuf());
        b += "xy";
        EXPECT_EQ(b, "xy");
        EXPECT_EQ(b.getBuffer()->capacity, 3);
        c += 'q';
        EXPECT_EQ(c, "q");
        // b gives up its own buffer for the static one, so release is then called on a string that
        // has nothing to free.
        b = a;
        b.release();
        eStringW w, v(""), u{eString()};
        w += (unsigned short)'a';
        EXPECT_EQ(v.getBuffer(), &eStringW::emptyStringBuffer.head);
    }
    // Checked after the block, when the destructors of all these strings have run too: one that
    // counted down the static buffer would leave its refCount below 0.
    expectEmptyBufferUntouched();
}

TEST(String, GrowthIsExact)
{
    eString s;
    for (int i = 1; i <= 40; ++i) {
        s += char('a' + i % 26);
        EXPECT_EQ(s.length(), i);
        // One place for the terminator and no reserve, even after 40 appends.
        EXPECT_EQ(s.getBuffer()->capacity, i + 1);
    }
    eString t("ab");
    // Source and target are the same buffer, so the old text must be read before that buffer is
    // released. In the next append the source starts inside it: "abab" plus "bab".
    t += t; // appending its own text
    EXPECT_EQ(t, "abab");
    t += *t + 1;
    EXPECT_EQ(t, "ababbab");
}

TEST(String, Operations)
{
    const eString s("hello");
    struct Row {
        const char* what;
        eString got;
        const char* expected;
    };
    // The two ends treat a count that is too large differently: left(9) gives the whole text,
    // right(6) gives nothing. mid moves a negative start to 0 and keeps the count, so mid(-2, 2)
    // is "he".
    const Row rows[] = {
        {"left 0", s.left(0), ""},
        {"left 2", s.left(2), "he"},
        {"left beyond", s.left(9), "hello"},
        {"right 0", s.right(0), ""},
        {"right 2", s.right(2), "lo"},
        {"right all", s.right(5), "hello"},
        {"right beyond", s.right(6), ""},
        {"mid at the end", s.mid(5, 1), ""},
        {"mid none", s.mid(1, 0), ""},
        {"mid 1 3", s.mid(1, 3), "ell"},
        {"mid beyond", s.mid(3, 10), "lo"},
        {"mid negative start", s.mid(-2, 2), "he"},
        {"plus text", s + " you", "hello you"},
        {"text plus", "oh " + s, "oh hello"},
        {"plus string", s + eString("!"), "hello!"},
        {"int", eString(-42), "-42"},
        {"run", eString('-', 3), "---"},
        {"first bytes", [] { eString t; t.create("abcdef", 3); return t; }(), "abc"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(r.got, r.expected);
        EXPECT_EQ(r.got.length(), int(std::strlen(r.expected)));
    }
    // Nothing appended: the result shares the left buffer.
    EXPECT_EQ((s + eString()).getBuffer(), s.getBuffer());
    EXPECT_EQ((s + "").getBuffer(), s.getBuffer());

    EXPECT_EQ(s.findChar('l'), 2);
    EXPECT_EQ(s.findChar('l', 3), 3); // counted from the start of the string
    EXPECT_EQ(s.findChar('h', 1), -1);
    EXPECT_EQ(s.findChar('o', 99), -1);
    EXPECT_EQ(s.findSubString("ll"), 2);
    EXPECT_EQ(s.findSubString("lx"), -1);
    EXPECT_TRUE(s.startsWith(""));
    EXPECT_TRUE(eString().startsWith(""));
    EXPECT_TRUE(s.startsWith(eString("he")));
    EXPECT_FALSE(s.startsWith("He"));
    EXPECT_FALSE(s.startsWith("hello!"));
    EXPECT_TRUE(s == eString("hello"));
    EXPECT_FALSE(s == "hell");
    EXPECT_TRUE(s != "hell");

    std::ostringstream os;
    os << s;
    EXPECT_EQ(os.str(), "hello");
}

TEST(String, PrintfNeverOverrunsItsBuffer)
{
    const std::string big(3000, 'q');
    eString s;
    s.printf("<%s>", big.c_str());
    // The full text would be 3002 characters. It is cut to 1023 with the terminator as the 1024th,
    // so the closing '>' is lost and 'q' comes last.
    EXPECT_EQ(s.length(), 1023);
    EXPECT_EQ(s.getBuffer()->capacity, 1024);
    EXPECT_EQ((*s)[0], '<');
    EXPECT_EQ((*s)[1022], 'q');

    eStringW w;
    w.printf("%s", big.c_str());
    EXPECT_EQ(w.length(), 1023);
    EXPECT_EQ((*w)[1022], 'q');
}

TEST(StringW, WideningAndOperations)
{
    // Bytes above 0x7F must widen as unsigned: 0x8C becomes 0x008C, where sign extension would
    // give 0xFF8C.
    const eStringW w("\x8C\xE6z");
    EXPECT_EQ(wide(w), u"\u008C\u00E6z");
    EXPECT_EQ(wide(eStringW(eString("ab"))), u"ab");

    eStringW copy(w);
    EXPECT_EQ(copy.getBuffer(), w.getBuffer());
    copy += (unsigned short)0x0104;
    EXPECT_EQ(wide(w), u"\u008C\u00E6z");
    EXPECT_EQ(wide(copy), u"\u008C\u00E6z\u0104");
    EXPECT_EQ(copy.getBuffer()->capacity, 5);

    const unsigned short text[] = {'h', 'i', 0};
    eStringW t;
    t = text;
    t += text;
    t += eStringW("!");
    EXPECT_EQ(wide(t), u"hihi!");
    EXPECT_EQ(wide(t.mid(2, 2)), u"hi");
    EXPECT_EQ(wide(t.mid(5, 1)), u"");
    EXPECT_EQ(wide(eStringW("a") + eStringW("b")), u"ab");
    EXPECT_TRUE(t.startsWith(eStringW("hih")));
    EXPECT_FALSE(t.startsWith(eStringW("hx")));
    EXPECT_TRUE(t.startsWith(eStringW()));

    t.printf("%d%%", 50);
    EXPECT_EQ(wide(t), u"50%");

    std::ostringstream os, expected;
    // Streaming a 16-bit string writes the address of its text, not the characters, so the
    // expected value is built from the same pointer.
    os << t;
    expected << static_cast<const void*>(*t);
    EXPECT_EQ(os.str(), expected.str());
}

TEST(StringW, CompareWithBytes)
{
    const unsigned short w[] = {'a', 'b', 0x8C, 0};
    const unsigned short longer[] = {'a', 'b', 'c', 'd', 0};
    struct Row {
        const unsigned short* w;
        const char* s;
        unsigned long n;
        int expected;
    };
    // The result is the difference of the first unequal pair within n characters. 0x8C - 0xFF is
    // -115; with 0xFF read as a signed -1 it would be 141. Against "abc", n = 3 stops before the
    // 'd' of longer, while n = 4 compares it with the terminator and gives 'd' - 0.
    const Row rows[] = {
        {w, "zz", 0, 0},
        {w, "ab\x8C", 3, 0},
        {w, "ab\x8C", 10, 0},   // both end together
        {w, "ac", 2, 'b' - 'c'},
        {w, "ab", 3, 0x8C},     // the 8-bit text ends first
        {w, "ab\xFF", 3, 0x8C - 0xFF}, // bytes count as unsigned
        {longer, "abc", 3, 0},
        {longer, "abc", 4, 'd'},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.s);
        EXPECT_EQ(wcsncmpstr(r.w, r.s, r.n), r.expected);
    }
}
