// Helpers for the tests of the text readers: token listings and exact
// matching of fatal messages.
#pragma once

#include "script/Token.h"

#include <cstring>
#include <string>

// A regular expression matching exactly text as the whole error output.
inline std::string exactly(const std::string& text)
{
    std::string r = "^";
    for (char c : text) {
        if (c && std::strchr("\\^$.|?*+()[]{}", c))
            r += '\\';
        r += c;
    }
    return r + "$";
}

// One token as type:text@line; line ends and the end carry no text.
inline std::string describe(const Token& t)
{
    static const char* const names[] = {"str", "num", "id", "sym", "eol", "eof"};
    std::string s = names[t.type];
    if (t.type != Token::EOL && t.type != Token::END_OF_FILE) {
        s += ':';
        s.append(*t.text, size_t(t.text.length()));
    }
    return s + "@" + std::to_string(t.line);
}

// Every token up to and including the end, separated by blanks.
inline std::string readAll(Tokenizer& t, bool skipEol)
{
    std::string out;
    for (int guard = 0; guard < 10000; ++guard) {
        eRef<Token> tok = t.getToken(skipEol);
        if (!out.empty())
            out += ' ';
        out += describe(*tok);
        if (tok->type == Token::END_OF_FILE)
            break;
    }
    return out;
}
