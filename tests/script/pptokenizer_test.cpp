// The preprocessor: defines, macros (versions by argument count, line and
// braces bodies, joining), includes (relative names, replay after restart),
// its four error forms and the limits that stop runaway texts.
#include "core/discFolder.h"
#include "script/PPTokenizer.h"
#include "script/textTest.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace std::string_literals;
using testing::ExitedWithCode;

namespace {

std::string ppInline(const std::string& text, bool skipEol)
{
    PPTokenizer t(("?" + text).c_str());
    return readAll(t, skipEol);
}

// Every token with its file name, up to the end.
std::string readWithFiles(Tokenizer& t)
{
    std::string out;
    for (;;) {
        eRef<Token> tok = t.getToken(true);
        if (tok->type == Token::END_OF_FILE)
            return out + describe(*tok);
        out += std::string(*tok->getFileName()) + ":" + describe(*tok) + " ";
    }
}

void readFile(const char* name)
{
    PPTokenizer t(name);
    while (t.getToken(true)->type != Token::END_OF_FILE) {
    }
}

const std::string kRule = " // ---------------------------------------------------------------------------\n";

} // namespace

TEST(PPTokenizer, DefinesAndMacros)
{
    struct Case {
        const char* in;
        const char* out; // read with skipEol true
    };
    const Case cases[] = {
        // A define's value carries the place of its use.
        {"#define N 5\nx N", "id:x@2 num:5@2 eof@2"},
        {"#define S \"txt\"\nS", "str:txt@2 eof@2"},
        // Versions by argument count; body tokens keep their own lines.
        {"#macro m(a) { 1 a }\n#macro m(a, b) { 2 a b }\nm(x) m(x, y)", "num:1@1 id:x@3 num:2@2 id:x@3 id:y@3 eof@3"},
        {"#macro c(x) a##x\nc(7)", "id:a7@1 eof@2"},
        {"#macro c(x) a # # x\nc(7)", "id:a7@1 eof@2"},
        // A third '#' switches the joining off: a stays alone, '#' joins the 7.
        {"#macro c(x) a###x\nc(7)", "id:a@1 sym:#7@1 eof@2"},
        {"#macro c(x) a##x\nc(\"12\")", "id:a12@1 eof@2"},
        {"#macro c(x) 1##x\nc(\"ab\")", "num:1ab@1 eof@2"},
        // An empty body makes the call vanish, arguments included.
        {"#macro e(a) {}\n1 e(2) 3", "num:1@2 num:3@2 eof@2"},
        // Macro output and arguments go through defines and macros again.
        {"#define K 9\n#macro m() K\n#macro o() m()\no()", "num:9@2 eof@4"},
        {"#define V 3\n#macro p(a) a\np(V)", "num:3@3 eof@3"},
        {"#macro p(a) a\n#macro w(a) [a]\nw(p(q))", "sym:[@2 id:q@3 sym:]@2 eof@3"},
        // Joining across a skipped line end keeps the left side.
        {"#macro j() {\na ##\n}\nj() b", "id:a@2 id:b@4 eof@4"},
        // A definition at the very end has an empty body.
        {"a\n#macro m()", "id:a@1 eof@2"},
        // A define hides a macro of the same name, whichever came first; the
        // two never clash.
        {"#macro m() x\n#define m 5\nm()", "num:5@3 sym:(@3 sym:)@3 eof@3"},
        {"#define m 5\n#macro m() x\nm()", "num:5@3 sym:(@3 sym:)@3 eof@3"},
        // Versions of one name among others, called in another order.
        {"#macro m(a, b) {2 a b}\n#macro n(a) {9 a}\n#macro m() 0\n#macro m(a) {1 a}\nm(x) n(y) m() m(p, q)",
         "num:1@4 id:x@5 num:9@2 id:y@5 num:0@3 num:2@1 id:p@5 id:q@5 eof@5"},
        // The version is chosen after the arguments are read, so one defined
        // among them is found.
        {"#macro m(a) {1 a}\nm(#macro m(a, b) {2 a b}\nx, y)", "num:2@2 id:x@3 id:y@3 eof@3"},
        // A define's name is its text, whatever kind of token it was.
        {"#define \"q\" 1\nq \"q\"", "num:1@2 str:q@2 eof@2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(ppInline(c.in, true), c.out);
    }

    // A braces body keeps its line ends for readers of line ends.
    const char* braces = "#macro b() {\nx\ny\n}\nb() z";
    EXPECT_EQ(ppInline(braces, false), "eol@4 eol@1 id:x@2 eol@2 id:y@3 eol@3 id:z@5 eof@5");
    EXPECT_EQ(ppInline(braces, true), "id:x@2 id:y@3 id:z@5 eof@5");
}

TEST(PPTokenizer, PushBackHasMoreTokensAndRestart)
{
    PPTokenizer t("?#define A 1\n#macro m() {2 3}\nA\nm()");
    t.ungetToken(new Token("x", 1, Token::END_OF_FILE, "<eof>"));
    std::string seen;
    // Tokens a macro gives at the very end of the file are not lost.
    while (t.hasMoreTokens())
        seen += describe(*t.getToken(true)) + " ";
    EXPECT_EQ(seen, "num:1@3 num:2@2 num:3@2 ");
    EXPECT_EQ(describe(*t.getToken(true)), "eof@4");

    t.restart();
    EXPECT_EQ(describe(*t.getToken(false)), "eol@1");
    eRef<Token> eol = t.getToken(false);
    t.ungetToken(eol);
    EXPECT_EQ(describe(*t.getToken(true)), "num:1@3");
    // Defines and macros are made anew: no "duplicated define".
    EXPECT_EQ(readAll(t, true), "num:2@2 num:3@2 eof@4");
}

TEST(PPTokenizer, BuildFileName)
{
    const char* const cases[][3] = {
        {"dir/a.def", "b.def", "dir/b.def"}, {"dir\\a.def", "b", "dir\\b"},       {"a.def", "b", "b"},
        {"d/e\\f", "g", "d/e\\g"},           {"dir/a.def", "x/b", "x/b"},         {"dir/a.def", "x\\b", "x\\b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PPTokenizer::buildFileName(c[0], c[1]), c[2]) << c[0] << " + " << c[1];
}

TEST(PPTokenizer, IncludesReplayWithoutLoadingAgain)
{
    DiscFolder disc("pp_include");
    disc.write("inc/main.def", "a #include \"sub.def\" b\n#include \"lib/deep.def\"\nc");
    disc.write("inc/sub.def", "x\ny");
    disc.write("lib/deep.def", "#include \"leaf.def\"");
    disc.write("lib/leaf.def", "z");
    const std::string expected = "inc/main.def:id:a@1 inc/sub.def:id:x@1 inc/sub.def:id:y@2 inc/main.def:id:b@1 "
                                 "lib/leaf.def:id:z@1 inc/main.def:id:c@3 eof@3";

    PPTokenizer t("inc/main.def");
    for (int i = 0; i < 5; ++i)
        t.getToken(true);
    std::ostringstream out;
    t.dumpContextInfo(out);
    EXPECT_EQ(out.str(), kRule + "PPTokenizer: file: lib/leaf.def(1).\n\n"
                                 "include files context: #0: inc/main.def(2)\n#1: lib/deep.def(1)\n" + kRule);

    t.restart();
    EXPECT_EQ(readWithFiles(t), expected);
    // The second pass runs from memory: the files are gone from the disc.
    std::filesystem::remove_all(disc.root / "output");
    t.restart();
    EXPECT_EQ(readWithFiles(t), expected);
}

TEST(PPTokenizer, SameFileIncludedTwiceIsOpenedTwice)
{
    DiscFolder disc("pp_twice");
    disc.write("main.def", "#include \"t.def\"\n#include \"t.def\"");
    disc.write("t.def", "one");
    PPTokenizer t("main.def");
    EXPECT_EQ(describe(*t.getToken(true)), "id:one@1");
    disc.write("t.def", "two");
    EXPECT_EQ(readAll(t, true), "id:two@1 eof@2");
}

TEST(PPTokenizer, MacroContextDump)
{
    PPTokenizer t("?#macro m(v) {a v}\nm(1)");
    t.getToken(true);
    std::ostringstream out;
    t.dumpContextInfo(out);
    EXPECT_EQ(out.str(), kRule + "PPTokenizer: file: ?#macro m(v) {a v}\nm(1)(2).\n\n"
                                 "macro expand context: \n     -   m/1( 1 ): ?#macro m(v) {a v}\nm(1)(1): v\n\n" +
                             kRule);
}

TEST(PPTokenizerDeathTest, FatalTexts)
{
    DiscFolder disc("pp_fatal");
    struct Case {
        std::string text;
        const char* message;
    };
    const Case cases[] = {
        {"#define A 1\n#define A 1", "PPTokenizer error: e.def(2): duplicated define\ntoken:\ne.def(2): A"},
        // Names compare up to their first 0, as engine strings do.
        {"#define \"a\0b\" 1\n#define a 2"s, "PPTokenizer error: e.def(2): duplicated define\ntoken:\ne.def(2): a"},
        {"#include x", "PPTokenizer error: e.def(1): string expected\ntoken:\ne.def(1): x"},
        {"#pragma x", "PPTokenizer error: e.def(1): invalid preprocessor directive\ntoken:\ne.def(1): pragma"},
        {"#macro m(a) a\n#macro m(b) b",
         "PPTokenizer error: e.def(2): macro redefinition: m/1( b )\ntoken:\ne.def(2): m"},
        {"#macro m(a) a\n#macro m(a, b) a b\nm()",
         "PPTokenizer error: e.def(3): version of macro m/0 not found.\npossibilities:\nm/1( a )\nm/2( a, b )\n"
         "\ntoken:\ne.def(3): m"},
        // Among other versions and names; the possibilities in the order of definition.
        {"#macro m(a) a\n#macro n(a, b) a\n#macro m(a, b) a b\n#macro m() x\n#macro m(x, y) y",
         "PPTokenizer error: e.def(5): macro redefinition: m/2( x, y )\ntoken:\ne.def(5): m"},
        {"#macro m(a, b) a\n#macro n() x\n#macro m() x\n#macro m(a, b, c) a\nm(1)",
         "PPTokenizer error: e.def(5): version of macro m/1 not found.\npossibilities:\nm/2( a, b )\nm/0()\n"
         "m/3( a, b, c )\n\ntoken:\ne.def(5): m"},
        {"#macro m(a) a\nm x", "PPTokenizer error: e.def(2): ( expected\ntoken:\ne.def(2): x"},
        {"#macro m(a) a\nm(x y)", "PPTokenizer error: e.def(2): , expected\ntoken:\ne.def(2): y"},
        // During an expansion, without and with a token.
        {"#macro c(x) a##x\nc(\"s\")",
         "PPTokenizer error: e.def(2): unable to concatenate e.def(1): a and e.def(2): s\n"
         "while expanding macro: \n     -   c/1( s ): e.def(1): x\n"},
        {"#macro f(a) a\n#macro g() f x y\ng()",
         "PPTokenizer error: e.def(3): ( expected\nwhile expanding macro: \n     -   g/0(): e.def(2): y\n"
         "token:\ne.def(2): x\n"},
        // Definitions are read from the file itself and report through it.
        {"#macro 5", "FileTokenizer error: e.def(1): must be identifier for macro name - token: e.def(1): 5."},
        {"#macro m x", "FileTokenizer error: e.def(1): (expected - token: e.def(1): x."},
        {"#macro m(1)", "FileTokenizer error: e.def(1): must be identifier for macro arg - token: e.def(1): 1."},
        {"#macro m(a, a)", "FileTokenizer error: e.def(1): argname duplicated - token: e.def(1): a."},
        {"#macro m(a b)", "FileTokenizer error: e.def(1): , expected - token: e.def(1): b."},
        {"#macro m() {\n{ x }",
         "FileTokenizer error: e.def(2): unexpected end of file in definition of macro m - token: e.def(1): m."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        disc.write("e.def", c.text);
        EXPECT_EXIT(readFile("e.def"), ExitedWithCode(1), exactly(c.message));
    }
    PPTokenizer t("?a");
    EXPECT_EXIT(t.error("plain", nullptr), ExitedWithCode(1), exactly("PPTokenizer error: ?a(1): plain"));
}

TEST(PPTokenizerDeathTest, RunawayTextsStop)
{
    DiscFolder disc("pp_limits");
    disc.write("self.def", "#include \"self.def\"");
    EXPECT_EXIT(readFile("self.def"), ExitedWithCode(1),
                exactly("PPTokenizer error: self.def(1): include files nested more than 32 deep\ntoken:\n"
                        "self.def(1): self.def"));

    std::string many;
    for (int i = 0; i < 4097; ++i)
        many += "#include \"x.def\"\n";
    disc.write("many.def", many);
    disc.write("x.def", "; nothing");
    EXPECT_EXIT(readFile("many.def"), ExitedWithCode(1),
                exactly("PPTokenizer error: many.def(4097): more than 4096 include directives\ntoken:\n"
                        "many.def(4097): x.def"));

    disc.write("r.def", "#macro r() r()\nr()");
    // Every call is used up but the last, stopped before its arguments.
    std::string contexts;
    for (int i = 0; i < 255; ++i)
        contexts += "\n     -   r/0(): <end>";
    contexts += "\n     -   r/0(): r.def(1): (";
    EXPECT_EXIT(readFile("r.def"), ExitedWithCode(1),
                exactly("PPTokenizer error: r.def(2): macro calls nested more than 256 deep (does a macro call "
                        "itself?)\nwhile expanding macro: " + contexts + "\ntoken:\nr.def(1): r\n"));

    std::string nested = "#macro m(a) a\n";
    for (int i = 0; i < 300; ++i)
        nested += "m(";
    disc.write("args.def", nested);
    EXPECT_EXIT(readFile("args.def"), ExitedWithCode(1),
                exactly("PPTokenizer error: args.def(2): macro calls nested more than 256 deep (does a macro call "
                        "itself?)\ntoken:\nargs.def(2): m"));

    // Sixteen to the sixth power tokens from six short lines.
    std::string blowUp = "#macro a() {x x x x x x x x x x x x x x x x}\n";
    const char* names = "abcdef";
    for (int level = 1; level < 6; ++level) {
        blowUp += std::string("#macro ") + names[level] + "() {";
        for (int i = 0; i < 16; ++i)
            blowUp += std::string(" ") + names[level - 1] + "()";
        blowUp += "}\n";
    }
    disc.write("blow.def", blowUp + "f()");
    EXPECT_EXIT(readFile("blow.def"), ExitedWithCode(1),
                "^PPTokenizer error: blow\\.def\\(7\\): macro expansion longer than 4194304 tokens\n"
                "while expanding macro: \n     -   f/0\\(\\): ");
}
