// The file tokenizer: lexical rules, the one-character look-ahead and line
// numbers, push-back, restart, its fatal errors, and the unscrambling of the
// configuration files stored scrambled.
#include "core/scrambledDisc.h"
#include "script/FileTokenizer.h"
#include "script/textTest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

using namespace std::string_literals;
using testing::ExitedWithCode;

namespace {

// The leading "?" makes the tokenizer read the rest of its name as the text itself instead of
// opening a file. The mark yields no token and does not shift the line numbers.
std::string lexInline(const std::string& text, bool skipEol)
{
    FileTokenizer t(("?" + text).c_str());
    return readAll(t, skipEol);
}

} // namespace

TEST(FileTokenizer, LexicalRules)
{
    struct Case {
        std::string in;
        const char* withEol;  // read with skipEol false
        const char* skipping; // read with skipEol true; null when the same
    };
    const Case cases[] = {
        {"", "eof@1", nullptr},
        {"a;comment\nb", "id:a@1 eol@1 id:b@2 eof@2", "id:a@1 id:b@2 eof@2"},
        {"a//c\nb", "id:a@1 eol@1 id:b@2 eof@2", "id:a@1 id:b@2 eof@2"},
        {"a//c", "id:a@1 eof@1", nullptr},
        {"abc\ndef\n", "id:abc@1 eol@1 id:def@2 eol@2 eof@3", "id:abc@1 id:def@2 eof@3"},
        {"a\r\n\r\nb", "id:a@1 eol@1 eol@2 id:b@3 eof@3", "id:a@1 id:b@3 eof@3"},
        // One line end for a block comment, on the line before its end.
        {"a/*1\n2\n3*/b", "id:a@1 eol@2 id:b@3 eof@3", "id:a@1 id:b@3 eof@3"},
        {"a\n/*x*/\nb", "id:a@1 eol@1 eol@2 id:b@3 eof@3", "id:a@1 id:b@3 eof@3"},
        // The star of "/*" does not close the comment.
        {"/*/ x */y", "id:y@1 eof@1", nullptr},
        {"/**/y", "id:y@1 eof@1", nullptr},
        {"x/y", "id:x@1 sym:/@1 id:y@1 eof@1", nullptr},
        {"x/", "id:x@1 sym:/@1 eof@1", nullptr},
        {"\"\\\"\"", "str:\"@1 eof@1", nullptr},
        {"\"\\\\n\"", "str:\\\\n@1 eof@1", nullptr},
        {"\"a\\\"b\" c", "str:a\"b@1 id:c@1 eof@1", nullptr},
        // A backslash last before a quote keeps the string open.
        {"\"a\\\\\" b\"", "str:a\\\" b@1 eof@1", nullptr},
        {"\"/* ;x\"", "str:/* ;x@1 eof@1", nullptr},
        {"- 5", "num:-5@1 eof@1", nullptr},
        {"-\n5", "num:-5@2 eof@2", nullptr},
        {"-x", "sym:-@1 id:x@1 eof@1", nullptr},
        {"-", "sym:-@1 eof@1", nullptr},
        {"- ", "sym:-@1 eof@1", nullptr},
        {"-3.5", "num:-3.5@1 eof@1", nullptr},
        {"1.2.3", "num:1.2@1 sym:.@1 num:3@1 eof@1", nullptr},
        {"3.", "num:3.@1 eof@1", nullptr},
        {".5", "sym:.@1 num:5@1 eof@1", nullptr},
        {"12ab", "num:12@1 id:ab@1 eof@1", nullptr},
        {"f(x, 2){}#", "id:f@1 sym:(@1 id:x@1 sym:,@1 num:2@1 sym:)@1 sym:{@1 sym:}@1 sym:#@1 eof@1", nullptr},
        // The Polish letters of code page 1250 are letters; other high bytes are symbols.
        {"\xB9" "a\x8F_1 \xA5", "id:\xB9" "a\x8F_1@1 id:\xA5@1 eof@1", nullptr},
        {"a\xE9" "b \x80", "id:a@1 sym:\xE9@1 id:b@1 sym:\x80@1 eof@1", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(lexInline(c.in, false), c.withEol);
        // A null in skipping stands for the same listing as withEol, which holds for inputs that
        // yield no line-end token.
        EXPECT_EQ(lexInline(c.in, true), c.skipping ? c.skipping : c.withEol);
    }
}

TEST(FileTokenizer, ZeroByteIsACharacter)
{
    DiscFolder disc("tok_nul");
    // This text has to come from a file: the inline form passes through a C string, which would
    // end at the first zero. The s suffix keeps all four bytes, including the last zero.
    disc.write("nul.txt", "a\0b\0"s);
    FileTokenizer t("nul.txt");
    // The expected text needs the s suffix too. A zero byte comes out as a symbol and does not end
    // the input.
    EXPECT_EQ(readAll(t, true), "id:a@1 sym:\0@1 id:b@1 sym:\0@1 eof@1"s);
}

TEST(FileTokenizer, PushBackAndRestart)
{
    FileTokenizer t("?a\nb");
    // A pushed-back end of file is not handed out again; reading goes on with the text.
    t.ungetToken(new Token("x", 1, Token::END_OF_FILE, "<eof>"));
    eRef<Token> a = t.getToken(true);
    EXPECT_EQ(describe(*a), "id:a@1");

    // A second push-back replaces the first.
    t.ungetToken(new Token("x", 7, Token::IDENTIFIER, "p"));
    t.ungetToken(new Token("x", 8, Token::IDENTIFIER, "q"));
    EXPECT_EQ(describe(*t.getToken(true)), "id:q@8");

    // A pushed line end is kept for a reader of line ends, dropped for the others.
    eRef<Token> eol = t.getToken(false);
    EXPECT_EQ(describe(*eol), "eol@1");
    t.ungetToken(eol);
    EXPECT_EQ(describe(*t.getToken(false)), "eol@1");
    t.ungetToken(eol);
    EXPECT_EQ(describe(*t.getToken(true)), "id:b@2");

    // hasMoreTokens keeps the token it had to read.
    t.restart();
    EXPECT_TRUE(t.hasMoreTokens());
    EXPECT_EQ(describe(*t.getToken(true)), "id:a@1");
    EXPECT_TRUE(t.hasMoreTokens());
    // The line end between a and b is missing even with skipEol false: hasMoreTokens skipped it
    // while looking for a token and kept only b. A reader that needs line ends must not call it in
    // between.
    EXPECT_EQ(describe(*t.getToken(false)), "id:b@2");
    EXPECT_FALSE(t.hasMoreTokens());
    EXPECT_EQ(describe(*t.getToken(false)), "eof@2");
    // Reading past the end is allowed and keeps giving the end token.
    EXPECT_EQ(describe(*t.getToken(false)), "eof@2");

    t.restart();
    EXPECT_EQ(t.getLine(), 1);
    EXPECT_EQ(readAll(t, false), "id:a@1 eol@1 id:b@2 eof@2");
    // The second round starts from a tokenizer read to its end, so restart must bring back both
    // the text and the line count.
    t.restart();
    EXPECT_EQ(readAll(t, false), "id:a@1 eol@1 id:b@2 eof@2");
}

TEST(FileTokenizer, ContextDump)
{
    FileTokenizer t("?a b");
    // Reads and pushes back the first token, so that the dump has one to show on its ungetToken
    // line.
    t.ungetToken(t.getToken(true));
    std::ostringstream out;
    t.dumpContextInfo(out);
    const std::string rule = " // ---------------------------------------------------------------------------\n";
    EXPECT_EQ(out.str(), rule + "FileTokenizer: file: ?a b(1).\nungetToken: ?a b(1): a\n" + rule);
}

TEST(FileTokenizerDeathTest, FatalTexts)
{
    // The two full stops are right: error ends each message with one, as the "bad" cases below
    // show, and this message already has its own. The pattern is anchored at both ends, so any
    // other error output fails the case too.
    EXPECT_EXIT(lexInline("a /* x", true), ExitedWithCode(1),
                exactly("FileTokenizer error: ?a /* x(1): open comment '/*'.."));
    EXPECT_EXIT(lexInline("\n\"abc", true), ExitedWithCode(1), exactly("FileTokenizer error: ?\n\"abc(2): open string."));
    // The line reported is the one the string was opened on, as the line end that breaks it is not
    // counted yet.
    EXPECT_EXIT(lexInline("\"a\nb\"", true), ExitedWithCode(1),
                exactly("FileTokenizer error: ?\"a\nb\"(1): new line on open string."));
    FileTokenizer t("?x");
    eRef<Token> x = t.getToken(true);
    // The token adds its own file name, line and text to the message; with null, as in the next
    // check, that part is left out.
    EXPECT_EXIT(t.error("bad", x), ExitedWithCode(1), exactly("FileTokenizer error: ?x(1): bad - token: ?x(1): x."));
    EXPECT_EXIT(t.error("bad", nullptr), ExitedWithCode(1), exactly("FileTokenizer error: ?x(1): bad."));
}

TEST(FileTokenizer, UnscramblesOnlyTheFourNamesFromTheDisc)
{
    struct Case {
        const char* name;
        bool inStream;
        bool scrambled;
    };
    // A name counts when it contains one of the four anywhere, so "levels/items.ini" and
    // "old/levels.ini.bak" match. Case matters, which rules out "Corvette2.ini", and a file read
    // from a stream is never unscrambled.
    const Case cases[] = {
        {"corvette2.ini", false, true},
        {"corvette2.ini", true, false},
        {"misc/localize/lang.ini", false, true},
        {"levels.ini", false, true},
        {"items.ini", false, true},
        {"levels/items.ini", false, true},
        {"old/levels.ini.bak", false, true},
        {"items.ini", true, false},
        {"Corvette2.ini", false, false},
        {"misc/localize/lang_gcn.ini", false, false},
        {"corvette.ini", false, false},
        {"levels/demo/misc.ini", false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileTokenizer::isScrambled(c.name, c.inStream), c.scrambled) << c.name << " " << c.inStream;

    DiscFolder disc("tok_scramble");
    const std::string text = "-lang = de\n";
    writeScrambled(disc, "corvette2.ini", text);
    disc.write("plain.ini", text);
    // One listing serves both files, so the scrambled one must be decoded and the plain one left
    // alone. The minus is a symbol here because a letter follows it.
    const char* const expected = "sym:-@1 id:lang@1 sym:=@1 id:de@1 eol@1 eof@2";
    FileTokenizer c2("corvette2.ini");
    EXPECT_EQ(readAll(c2, false), expected);
    EXPECT_EQ(c2.getName(), "corvette2.ini");
    FileTokenizer plain("plain.ini");
    EXPECT_EQ(readAll(plain, false), expected);

    // Inline text is never unscrambled, and its tokens carry the whole name.
    FileTokenizer inl("?corvette2.ini");
    eRef<Token> first = inl.getToken(true);
    // The name contains one of the four, yet its letters arrive unchanged; the identifier ends at
    // the point.
    EXPECT_EQ(describe(*first), "id:corvette2@1");
    EXPECT_EQ(first->getFileName(), "?corvette2.ini");
}

TEST(FileTokenizer, RoundTripThroughTheScrambleTool)
{
    DiscFolder disc("tok_tool");
    const std::string text = "first \"line\"\n; comment\nsecond -1.5\n";
    disc.write("levels.src", text);
    // The tool runs outside the test and needs full paths. They must name the folder that
    // disc.write and disc.read use, which is output below the root.
    const std::string src = (disc.root / "output" / "levels.src").string();
    const std::string dst = (disc.root / "output" / "levels.ini").string();
    // The inner quotes keep paths with blanks in one piece for the shell. A failed run stops the
    // test, as there would be no result to read.
    ASSERT_EQ(std::system(("\"" PIM2_BINARY_DIR "/tools/scramble\" \"" + src + "\" \"" + dst + "\"").c_str()), 0);
    const std::vector<unsigned char> stored = disc.read("levels.ini");
    // Scrambling keeps the length. The next check makes sure the bytes did change, since a tool
    // that merely copied would pass this one.
    ASSERT_EQ(stored.size(), text.size());
    EXPECT_NE(std::string(stored.begin(), stored.end()), text);

    FileTokenizer t("levels.ini");
    EXPECT_EQ(readAll(t, false), "id:first@1 str:line@1 eol@1 eol@2 id:second@3 num:-1.5@3 eol@3 eof@4");
}
