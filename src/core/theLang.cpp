/*
 * Loads the on-screen texts of one language and answers tag look-ups from them. load decodes the
 * whole file into 16-bit units, lets LineReader hand them out line by line, and stores the current
 * language's text under each tag; hasTag and convert then split a tag string with forEachPart and
 * search the table with findTag. The language must be chosen before load runs, because langID
 * decides which lines are kept and a later change leaves the table as it is.
 */
#include "core/theLang.h"

#include "core/Logf.h"
#include "core/fileio.h"
#include "core/messages.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

E_REGISTER_CLASS(eLang, 0x7A567A56, eObject, &eLang::handler)

eLang theLang;

const char* const eLang::fileName = "misc/localize/lang_gcn.ini";

namespace {

constexpr int kMaxLine = 1024;   // 8-bit lines and tag parts stay below this
constexpr int kMaxJoined = 4098; // joined texts stay below this

bool isTrimmed(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string trim(const std::string& s)
{
    size_t a = 0, b = s.size();
    while (a < b && isTrimmed((unsigned char)s[a]))
        ++a;
    while (b > a && isTrimmed((unsigned char)s[b - 1]))
        --b;
    return s.substr(a, b - a);
}

// The code-page 1250 byte of a character, or -1 when it has none. Codes up
// to 255 stay as they are; of the others only the Polish letters map.
int toAnsi(unsigned c)
{
    if (c <= 0xFF)
        return int(c);
    switch (c) {
    case 0x0105: return 0xB9; // ą
    case 0x0107: return 0xE6; // ć
    case 0x0119: return 0xEA; // ę
    case 0x0142: return 0xB3; // ł
    case 0x0144: return 0xF1; // ń
    case 0x015B: return 0x9C; // ś
    case 0x017C: return 0xBF; // ż
    case 0x017A: return 0x9F; // ź
    case 0x0104: return 0xA5; // Ą
    case 0x0106: return 0xC6; // Ć
    case 0x0118: return 0xCA; // Ę
    case 0x0141: return 0xA3; // Ł
    case 0x0143: return 0xD1; // Ń
    case 0x015A: return 0x8C; // Ś
    case 0x017B: return 0xAF; // Ż
    case 0x0179: return 0x8F; // Ź
    default: return -1;
    }
}

// Gives the loaded file back however reading ends.
struct LoadedFile {
    void* data;
    ~LoadedFile() { eFS::freeBuffer(data); }
};

// Reads the 16-bit text line by line.
class LineReader {
public:
    LineReader(const char* file, std::vector<unsigned short> text) : file(file), text(std::move(text)) {}

    const char* file;
    int line = 0; // of the line last read, counted from 1

    // The next line that is neither blank nor a "//" comment, without its
    // line end; false at the end of the file.
    bool next(const unsigned short*& start, int& length)
    {
        for (;;) {
            // Only spaces, CR and LF are skipped here, so a line that starts with a tab counts as
            // content. Line feeds are counted in this loop alone, which is why the comment skip
            // below stops in front of its LF.
            while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\r' || text[pos] == '\n')) {
                if (text[pos] == '\n')
                    ++lineFeeds;
                ++pos;
            }
            if (pos >= text.size())
                return false;
            if (text[pos] == '/' && pos + 1 < text.size() && text[pos + 1] == '/') {
                while (pos < text.size() && text[pos] != '\n')
                    ++pos;
                continue;
            }
            line = lineFeeds + 1;
            const size_t first = pos;
            while (pos < text.size() && text[pos] != '\r' && text[pos] != '\n')
                ++pos;
            // Points into the reader's own text, which does not change after construction, so the
            // pointer holds as long as the reader lives. Trailing spaces stay in the length.
            start = text.data() + first;
            length = int(pos - first);
            return true;
        }
    }

    // The same, converted to 8-bit text.
    bool nextAnsi(std::string& out)
    {
        const unsigned short* start;
        int length;
        if (!next(start, length))
            return false;
        if (length >= kMaxLine)
            errorf("%s(%i): line too long.", file, line);
        out.clear();
        for (int i = 0; i < length; ++i) {
            const int c = toAnsi(start[i]);
            if (c < 0)
                errorf("%s(%i): 0x%04X is invalid ansi character name.", file, line, unsigned(start[i]));
            out += char(c);
        }
        return true;
    }

private:
    std::vector<unsigned short> text;
    size_t pos = 0;
    int lineFeeds = 0;
};

// A decimal number as the C library reads one, held within int.
int toInt(const std::string& s)
{
    // strtol holds an overflowing value at the ends of long, and the two comparisons then bring it
    // into int where long is wider. Text without a number gives 0, which load refuses as a count.
    errno = 0;
    const long v = std::strtol(s.c_str(), nullptr, 10);
    errno = 0;
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return int(v);
}

// Linear search from the front, so of equal keys the first one wins. The length is compared first
// because tag may point into the middle of a longer string, with no 0 at its end.
const ePair<eString, eStringW>* findTag(const eMap<eString, eStringW>& table, const char* tag, int n)
{
    for (const ePair<eString, eStringW>& p : table.pairs)
        if (p.key.length() == n && std::memcmp(*p.key, tag, size_t(n)) == 0)
            return &p;
    return nullptr;
}

// Calls part(text, length) for every '#'-separated part of tag; a part before
// a '#' must stay below 1,024 characters. Stops when part answers false.
template <class Part>
bool forEachPart(const eString& tag, Part&& part)
{
    const char* s = *tag;
    const int n = tag.length();
    int start = 0;
    // Runs one step past the last character so that the end closes a part as a '#' does: "a#b"
    // gives "a" at i = 1 and "b" at i = 3, and "a#" gives "a" and an empty part.
    for (int i = 0; i <= n; ++i) {
        if (i < n && s[i] != '#')
            continue;
        if (i < n && i - start >= kMaxLine)
            errorf("%s(%i): buffer overrun. (tag: %s)", errorfBaseName(__FILE__), __LINE__, s);
        if (!part(s + start, i - start))
            return false;
        start = i + 1;
    }
    return true;
}

} // namespace

eLang::~eLang() = default;

int eLang::handler(eObject* self, eMsg* msg)
{
    // Takes "-lang=de" by dropping the six characters of the prefix, and writes to theLang itself,
    // whatever object the message was sent to.
    if (const eString* word = optionOf(msg); word && word->startsWith("-lang=")) {
        theLang.setLangID(word->mid(6, word->length()));
        return 1;
    }
    return eObject::handler(self, msg);
}

void eLang::load()
{
    const char* const file = fileName;
    unsigned size = 0;
    LoadedFile loaded{eFS::loadFile(file, size, 0)};
    const unsigned char* bytes = static_cast<const unsigned char*>(loaded.data);
    // Whole 16-bit units only, and at least the four bytes of the closing CR LF, which the next
    // check reads back from the end.
    if (size < 4 || size % 2 != 0)
        errorf("%s: invalid unicode file (size = %i).", file, int(size));
    if (bytes[size - 4] != 0x0D || bytes[size - 3] != 0 || bytes[size - 2] != 0x0A || bytes[size - 1] != 0)
        errorf("%s: must end with w-cr-lf.", file);

    std::vector<unsigned short> text;
    text.reserve(size / 2);
    for (unsigned i = 0; i < size; i += 2)
        text.push_back((unsigned short)(bytes[i] | bytes[i + 1] << 8));
    if (text[0] == 0xFEFF)
        text.erase(text.begin());
    LineReader in(file, std::move(text));

    std::string line;
    if (!in.nextAnsi(line) || line != "[lang/settings]")
        errorf("%s not found.", "[lang/settings]");
    if (!in.nextAnsi(line) || line.compare(0, 7, "count =") != 0)
        errorf("\"count = \" expected.");
    // The comparison covers the 7 characters of "count =", so the blank behind the sign is
    // optional: "count = 2" leaves " 2", which trim and toInt make 2.
    const int count = toInt(trim(line.substr(7)));
    if (count < 1)
        errorf("%s: no languages.", file);

    std::vector<std::string> codes;
    for (int i = 1; i <= count; ++i) {
        char prefix[32];
        // n is the length of the prefix, 7 for "lang1 =" and 8 for "lang10 =", and cuts off the
        // code behind it. The entries must stand in ascending order without gaps.
        const int n = std::snprintf(prefix, sizeof prefix, "lang%i =", i);
        if (!in.nextAnsi(line) || line.compare(0, size_t(n), prefix) != 0)
            errorf("\"%s\" expected.", prefix);
        codes.push_back(trim(line.substr(size_t(n))));
    }
    int current = -1;
    for (int i = 0; i < count && current < 0; ++i)
        if (codes[size_t(i)] == *langID)
            current = i;
    if (current < 0)
        errorf("%s: language <%s> not found.", file, *langID);

    while (in.nextAnsi(line)) {
        if (line.size() < 3 || line.front() != '[' || line.back() != ']')
            errorf("%s(%i): invalid tag <%s>.", file, in.line, line.c_str());
        // Lengths, not 0-terminated copies: a 0 is part of a tag or a text.
        const std::string trimmed = trim(line.substr(1, line.size() - 2));
        eString tag;
        tag.create(trimmed.data(), int(trimmed.size()));
        // Every tag needs one line for each language, in the order of the settings. Lines of the
        // other languages pass the same checks before they are dropped, so a format error in one
        // of them stops loading too.
        for (int j = 0; j < count; ++j) {
            const std::string& code = codes[size_t(j)];
            const unsigned short* start;
            int length;
            if (!in.next(start, length))
                errorf("%s: unexpected end of file.", file);
            const int codeLength = int(code.size());
            if (length < codeLength || wcsncmpstr(start, code.c_str(), (unsigned long)codeLength) != 0)
                errorf("%s(%i): %s prefix expected.", file, in.line, code.c_str());
            const unsigned short* rest = start + codeLength;
            const int restLength = length - codeLength;
            // Five characters are the least, for a blank, the sign, a blank and the two quotes of
            // an empty text. With en = "text" the rest is 9 long, the text starts at 4 and 9 - 5 =
            // 4 characters are kept.
            if (restLength < 5 || rest[0] != ' ' || rest[1] != '=' || rest[2] != ' ' || rest[3] != '"' ||
                rest[restLength - 1] != '"')
                errorf("%s(%i): bad format. (lang = \"xxx\" expected)\nlang: <%s>.", file, in.line, code.c_str());
            if (j != current)
                continue;
            eStringW value;
            value.create(rest + 4, restLength - 5);
            table.add(tag, value);
        }
    }
}

bool eLang::hasTag(const eString& tag)
{
    if (tag.isEmpty())
        return false;
    return forEachPart(tag, [this](const char* part, int n) { return findTag(table, part, n) != nullptr; });
}

eStringW eLang::convert(const eString& tag, bool)
{
    if (tag.findChar('#') < 0) {
        const ePair<eString, eStringW>* p = findTag(table, *tag, tag.length());
        if (!p)
            errorf("eLang::convert(): tag <%s> not found.", *tag);
        return p->value;
    }
    eStringW joined;
    forEachPart(tag, [&](const char* part, int n) {
        const ePair<eString, eStringW>* p = findTag(table, part, n);
        if (!p)
            errorf("eLang::convert(): tag <%s> not found.", *tag);
        // Checked before appending, so a joined text has at most 4,097 characters; a single tag
        // returned above has no such limit.
        if (joined.length() + p->value.length() >= kMaxJoined)
            errorf("%s(%i): buffer overrun. (tag: %s)", errorfBaseName(__FILE__), __LINE__, *tag);
        joined += p->value;
        return true;
    });
    return joined;
}
