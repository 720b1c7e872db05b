// FileTokenizer: cuts one file, or one inline text, into tokens.
//
// Lexical rules: white space separates tokens; "//" and ";" start a comment
// to the end of the line, "/*" one up to "*/". Strings are in double quotes
// and only a backslash before a quote is special. Identifiers are letters
// (ASCII and the Polish letters of code page 1250), digits and '_'. A '-'
// followed, across white space, by a digit belongs to the number. Any other
// character is a symbol of its own.
#pragma once

#include "script/Token.h"

class FileTokenizer : public Tokenizer {
public:
    // A name starting with '?' is an inline text: the rest of the name is read
    // and nothing is loaded. Otherwise the whole file is loaded through eFS and
    // the scrambled configuration files are unscrambled.
    explicit FileTokenizer(const char* name);
    ~FileTokenizer() override;
    FileTokenizer(const FileTokenizer&) = delete;
    FileTokenizer& operator=(const FileTokenizer&) = delete;

    eRef<Token> getToken(bool skipEol) override;
    void ungetToken(eRef<Token> token) override;
    bool hasMoreTokens() override;
    void restart() override;
    eString getName() override { return name; }
    int getLine() override { return line; }
    [[noreturn]] void error(const char* message, Token* token) override;
    void dumpContextInfo(std::ostream& out) override;

    // Whether a file of this name, loaded now, is stored scrambled: files from
    // the disc are, files served from a packed stream are not.
    static bool isScrambled(const char* name, bool inStreamMode);

private:
    unsigned size = 0;
    unsigned position = 0;
    const unsigned char* buffer = nullptr;
    eRef<Token> pushedBack;
    eString name;
    int line = 1;
    bool ownsBuffer = false;
    // One character read too far. Kept with a flag of its own, so that a 0
    // byte in the text is a character like any other.
    unsigned char pendingChar = 0;
    bool hasPending = false;

    bool atEnd() const { return !hasPending && position == size; }
    unsigned char readChar();
    void unreadChar(unsigned char c);
    eRef<Token> newToken(Token::TypeEnum type, const char* text, int n, int atLine);
    eRef<Token> getNewToken(bool skipEol);
    eRef<Token> readNumber(unsigned char first, bool negative);
};
