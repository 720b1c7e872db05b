// Tokens and the token source every text reader programs against. A token
// remembers the file and line it came from, so any reader can say where a
// problem is.
#pragma once

#include "core/String.h"
#include "core/lang.h"

#include <iosfwd>

// Shares eRefCounter's type record: tokens are never archived or sent.
class Token : public eRefCounter {
public:
    enum TypeEnum {
        STRING = 0,      // text between double quotes, quotes removed
        NUMBER = 1,      // digits, at most one point, an optional leading '-'
        IDENTIFIER = 2,  // letters, digits and '_'
        SYMBOL = 3,      // any other single character
        EOL = 4,         // "<eol>"
        END_OF_FILE = 5, // "<eof>"
    };

    eString fileName;
    int line;
    TypeEnum type;
    eString text;

    Token(eString file, int line, TypeEnum type, eString text)
        : fileName(file), line(line), type(type), text(text)
    {
    }

    // file(line): text
    eString toString() const;
    eString getFileName() const { return fileName; }

    // True for an identifier or a symbol with exactly this text: the way
    // readers test for keywords and punctuation.
    bool is(const char* s) const { return (type == IDENTIFIER || type == SYMBOL) && text == s; }
};

// A source of tokens: a file, or a preprocessor over files and macros.
class Tokenizer {
public:
    virtual ~Tokenizer() = default;
    // The next token; with skipEol line ends are white space, otherwise each
    // line end read gives an EOL token. At the end, END_OF_FILE every time.
    virtual eRef<Token> getToken(bool skipEol) = 0;
    // Gives one token back; a later one replaces it; END_OF_FILE is ignored.
    virtual void ungetToken(eRef<Token> token) = 0;
    virtual bool hasMoreTokens() = 0;
    // Back to the first token, without reading any file again.
    virtual void restart() = 0;
    virtual eString getName() = 0;
    virtual int getLine() = 0;
    // Stops the program with the message, the place and the token (may be null).
    [[noreturn]] virtual void error(const char* message, Token* token) = 0;
    // Writes where reading stands, for a reader about to report an error.
    virtual void dumpContextInfo(std::ostream& out) = 0;
};
