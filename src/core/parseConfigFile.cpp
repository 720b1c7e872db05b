/*
 * Builds a new argument list from a configuration file and the command line: the program name, one
 * argument for each non-blank line, then the original arguments. The text and pointers live in
 * static buffers, so the list outlasts the call, and another call overwrites it.
 */
#include "core/parseConfigFile.h"

#include "core/Logf.h"
#include "core/fileio.h"
#include "script/PPTokenizer.h"

#include <cstring>

namespace {

constexpr int OPTS_SIZE = 1024;
constexpr int MAX_PTRS = 64;

char opts[OPTS_SIZE];
char* ptrs[MAX_PTRS];

// Call before storing at index used: 63 is the last index accepted.
void checkPtrs(int used, int sourceLine)
{
    if (used >= MAX_PTRS)
        errorf("%s(%i): buffer overrun (\"ptrs #2\"). incease MAX_PTRS (%i)", errorfBaseName(__FILE__), sourceLine,
               MAX_PTRS);
}

} // namespace

void parseConfigFile(int* argc, char*** argv, const char* fileName)
{
    const int oldCount = *argc;
    char** oldArgs = *argv;
    // Scanned before the tokenizer opens the file, so a -loadtest line inside the file has no
    // effect here.
    for (int i = 1; i < oldCount; ++i)
        if (std::strcmp(oldArgs[i], "-loadtest") == 0)
            eFS::beginLoadTest();

    PPTokenizer file(fileName ? fileName : "corvette2.ini");

    int count = 0;
    if (oldCount > 0)
        ptrs[count++] = oldArgs[0];

    int used = 0;
    bool more = true;
    while (more) {
        // One line: its tokens joined without separators, strings re-quoted.
        eString word;
        for (;;) {
            eRef<Token> t = file.getToken(false);
            if (t->type == Token::END_OF_FILE) {
                // Only the outer loop's flag changes, so a last line without a line end is still
                // stored below.
                more = false;
                break;
            }
            if (t->type == Token::EOL)
                break;
            if (t->type == Token::STRING)
                word += "\"" + t->text + "\"";
            else
                word += t->text;
        }
        if (word.isEmpty())
            continue;
        const int n = word.length();
        // The 1 is the terminating zero. With used at 1012, a 10-character word passes (1023); an
        // 11-character one stops here (1024).
        if (used + n + 1 >= OPTS_SIZE)
            errorf("%s(%i): buffer overrun (\"opts\"). incease OPTS_SIZE(%i)", errorfBaseName(__FILE__), __LINE__,
                   OPTS_SIZE);
        checkPtrs(count, __LINE__);
        std::memcpy(opts + used, *word, std::size_t(n) + 1);
        ptrs[count++] = opts + used;
        used += n + 1;
    }

    for (int i = 1; i < oldCount; ++i) {
        checkPtrs(count, __LINE__);
        ptrs[count++] = oldArgs[i];
    }

    *argc = count;
    *argv = ptrs;
}
