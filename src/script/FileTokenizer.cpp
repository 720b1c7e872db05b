/*
 * Cuts a byte buffer into tokens on demand, keeping the whole text in memory and a read position
 * in it. getToken serves a pushed-back token first and otherwise runs getNewToken, which pulls
 * bytes through readChar and gives back a byte it read too far. There is thus one byte and one
 * token of look-ahead, in separate slots, and restart has to clear both. The line counter follows
 * the bytes consumed, so it can be ahead of a token that was pushed back.
 */
#include "script/FileTokenizer.h"

#include "core/Logf.h"
#include "core/fileio.h"
#include "script/scrambleKey.h"

#include <ostream>
#include <string>

namespace {

bool isWhite(unsigned char c)
{
    // A fixed set of bytes, independent of the C locale.
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

// ASCII letters, '_' and the 18 Polish letters of code page 1250.
bool isLetter(unsigned char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_')
        return true;
    // These codes lie above 0x7F, so the parameter must stay unsigned: as a signed char, 0xB9
    // would be -71 and match no case.
    switch (c) {
    case 0xB9: case 0xE6: case 0xEA: case 0xB3: case 0xF1: case 0xF3: case 0x9C: case 0xBF: case 0x9F:
    case 0xA5: case 0xC6: case 0xCA: case 0xA3: case 0xD1: case 0xD3: case 0x8C: case 0xAF: case 0x8F:
        return true;
    default:
        return false;
    }
}

const char* const kRule = " // ---------------------------------------------------------------------------";

} // namespace

bool FileTokenizer::isScrambled(const char* name, bool inStreamMode)
{
    // In stream mode the name is not consulted at all.
    return !inStreamMode && isScrambledFileName(name);
}

FileTokenizer::FileTokenizer(const char* name) : name(name)
{
    // The buffer points into the characters of the name member, so that string must not change
    // while the tokenizer lives, and ownsBuffer stays false. "?a b" gives a size of 3.
    if (name[0] == '?') {
        buffer = reinterpret_cast<const unsigned char*>(*this->name) + 1;
        size = unsigned(this->name.length() - 1);
        return;
    }
    // Script, base script and include names come from data.
    if (!eFS::staysInDiscFolder(name))
        errorf("'%s': script path leaves the disc folder.", name);
    // loadFile fills in size, the bound that atEnd compares the position with.
    unsigned char* data = static_cast<unsigned char*>(eFS::loadFile(name, size, 0));
    ownsBuffer = true;
    // Works in place, so it has to happen once, before the first byte is read.
    if (isScrambled(name, eFS::isInStreamMode()))
        scrambleBuffer(data, size);
    buffer = data;
}

// An inline text belongs to the name member, so just a loaded buffer is given back to eFS.
FileTokenizer::~FileTokenizer()
{
    if (ownsBuffer)
        eFS::freeBuffer(const_cast<unsigned char*>(buffer));
}

// Does no bounds check: callers test atEnd first. The pending byte is served before the buffer and
// leaves position alone.
unsigned char FileTokenizer::readChar()
{
    if (hasPending) {
        hasPending = false;
        return pendingChar;
    }
    return buffer[position++];
}

// Holds one byte; a second call before the next readChar would overwrite it. An unread newline has
// not been counted yet, so line goes up once, when getNewToken meets it again.
void FileTokenizer::unreadChar(unsigned char c)
{
    pendingChar = c;
    hasPending = true;
}

eRef<Token> FileTokenizer::newToken(Token::TypeEnum type, const char* text, int n, int atLine)
{
    eString s;
    s.create(text, n);
    return new Token(name, atLine, type, s);
}

eRef<Token> FileTokenizer::getToken(bool skipEol)
{
    if (pushedBack) {
        eRef<Token> t = std::move(pushedBack);
        // A pushed-back line end is dropped when the caller now skips line ends, and scanning goes
        // on behind it.
        if (!(skipEol && t->type == Token::EOL))
            return t;
    }
    return getNewToken(skipEol);
}

void FileTokenizer::ungetToken(eRef<Token> token)
{
    // The end needs no slot, since getNewToken reports it again on the next call. Any other token
    // replaces the one held, so two cannot be put back in a row.
    if (token && token->type == Token::END_OF_FILE)
        return;
    pushedBack = token;
}

bool FileTokenizer::hasMoreTokens()
{
    if (pushedBack)
        return true;
    // Peeks with line ends skipped, so those before the next token are consumed and a later
    // getToken(false) does not report them.
    eRef<Token> t = getNewToken(true);
    if (t->type == Token::END_OF_FILE)
        return false;
    pushedBack = t;
    return true;
}

void FileTokenizer::restart()
{
    // The loaded buffer is kept and is already unscrambled, so it must not pass through
    // scrambleBuffer again.
    position = 0;
    line = 1;
    pushedBack = nullptr;
    pendingChar = 0;
    hasPending = false;
}

void FileTokenizer::error(const char* message, Token* token)
{
    // errorf does not return, so the second call is reached just when there is no token. The line
    // printed is the scanner's, which may be past the token's.
    if (token)
        errorf("FileTokenizer error: %s(%i): %s - token: %s.", *name, line, message, *token->toString());
    errorf("FileTokenizer error: %s(%i): %s.", *name, line, message);
}

void FileTokenizer::dumpContextInfo(std::ostream& out)
{
    out << kRule << '\n';
    out << "FileTokenizer: file: " << *name << "(" << line << ")." << '\n';
    if (pushedBack)
        out << "ungetToken: " << *pushedBack->toString() << '\n';
    out << kRule << '\n';
}

eRef<Token> FileTokenizer::readNumber(unsigned char first, bool negative)
{
    std::string text;
    if (negative)
        text += '-';
    text += char(first);
    bool point = false;
    while (!atEnd()) {
        const unsigned char c = readChar();
        // A second point ends the number: "1.2.3" becomes the number 1.2, the symbol '.' and the
        // number 3.
        if (isDigit(c) || (c == '.' && !point)) {
            point = point || c == '.';
            text += char(c);
        } else {
            unreadChar(c);
            break;
        }
    }
    return newToken(Token::NUMBER, text.data(), int(text.size()), line);
}

// Each pass skips white space and then either returns a token or consumes a comment and starts
// over. Line end tokens carry line - 1, the line just finished, because the counter has already
// moved on.
eRef<Token> FileTokenizer::getNewToken(bool skipEol)
{
    for (;;) {
        if (atEnd())
            return newToken(Token::END_OF_FILE, "<eof>", 5, line);
        unsigned char c = readChar();
        while (isWhite(c)) {
            if (c == '\n') {
                ++line;
                if (!skipEol)
                    return newToken(Token::EOL, "<eol>", 5, line - 1);
            }
            if (atEnd())
                return newToken(Token::END_OF_FILE, "<eof>", 5, line);
            c = readChar();
        }

        bool lineComment = c == ';';
        if (c == '/') {
            if (atEnd())
                return newToken(Token::SYMBOL, "/", 1, line);
            const unsigned char d = readChar();
            if (d == '*') {
                // The star of the opening pair cannot also close the comment.
                bool newLine = false;
                unsigned char prev = 0;
                for (;;) {
                    if (atEnd())
                        error("open comment '/*'.", nullptr);
                    const unsigned char e = readChar();
                    if (e == '\n') {
                        ++line;
                        newLine = true;
                    }
                    if (prev == '*' && e == '/')
                        break;
                    prev = e;
                }
                // A block comment over several lines yields a single line end, however many it
                // contains.
                if (newLine && !skipEol)
                    return newToken(Token::EOL, "<eol>", 5, line - 1);
                continue;
            }
            if (d != '/') {
                // The byte after a lone slash may start a token of its own, as in "a/b".
                unreadChar(d);
                return newToken(Token::SYMBOL, "/", 1, line);
            }
            lineComment = true;
        }
        if (lineComment) {
            bool ended = false;
            while (!atEnd()) {
                if (readChar() == '\n') {
                    ++line;
                    ended = true;
                    break;
                }
            }
            // The newline was consumed with the comment, so its line end token must come from
            // here. A comment cut off by the end of the text has none.
            if (ended && !skipEol)
                return newToken(Token::EOL, "<eol>", 5, line - 1);
            continue;
        }

        if (c == '"') {
            std::string text;
            unsigned char prev = 0;
            for (;;) {
                if (atEnd())
                    error("open string", nullptr);
                const unsigned char e = readChar();
                // Raised before the newline is counted, so the message shows the line the string
                // is on.
                if (e == '\n')
                    error("new line on open string", nullptr);
                if (e == '"') {
                    // The backslash was already appended, so text is not empty here. In "a\"b" it
                    // is overwritten and the result is a"b; a backslash before any other character
                    // stays in the text.
                    if (prev != '\\')
                        break;
                    // An escaped quote: the backslash gives way to the quote.
                    text.back() = '"';
                } else {
                    text += char(e);
                }
                prev = e;
            }
            return newToken(Token::STRING, text.data(), int(text.size()), line);
        }

        if (isLetter(c)) {
            std::string text(1, char(c));
            while (!atEnd()) {
                const unsigned char e = readChar();
                // Digits count from the second character on: "a1" is one identifier, while "1a" is
                // the number 1 followed by the identifier a.
                if (!isLetter(e) && !isDigit(e)) {
                    unreadChar(e);
                    break;
                }
                text += char(e);
            }
            return newToken(Token::IDENTIFIER, text.data(), int(text.size()), line);
        }

        // Looks past white space for a digit, so "- 5" is the number -5 and "a-5" is a followed by
        // -5. Newlines crossed on the way are counted but give no line end token, even when
        // skipEol is false.
        if (c == '-') {
            if (atEnd())
                return newToken(Token::SYMBOL, "-", 1, line);
            unsigned char e = readChar();
            while (isWhite(e)) {
                if (e == '\n')
                    ++line;
                if (atEnd())
                    return newToken(Token::SYMBOL, "-", 1, line);
                e = readChar();
            }
            if (!isDigit(e)) {
                // The white space is gone, but the byte that ended it goes back to begin the next
                // token.
                unreadChar(e);
                return newToken(Token::SYMBOL, "-", 1, line);
            }
            return readNumber(e, true);
        }

        if (isDigit(c))
            return readNumber(c, false);

        const char symbol = char(c);
        return newToken(Token::SYMBOL, &symbol, 1, line);
    }
}
