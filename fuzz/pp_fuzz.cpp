// Fuzz target: the preprocessor and the file tokenizer under it. The input
// is cut at its first 0xFF byte into a main file and a second file, which
// the main file can include as "inc.def" or "sub/inc.def" (and include
// itself). Each input is read twice, the second time after restart, with
// line ends alternately kept and skipped, push-back and hasMoreTokens mixed in.
#include "fuzz/fuzzDisc.h"
#include "script/PPTokenizer.h"

#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::filesystem::path& root = fuzzDisc("pp");
    const FuzzTwoFiles in = fuzzSplit(data, size);
    fuzzWrite(root, "main.def", in.first, in.firstSize);
    fuzzWrite(root, "inc.def", in.second, in.secondSize);
    fuzzWrite(root, "sub/inc.def", in.second, in.secondSize);
    try {
        PPTokenizer t("main.def");
        for (int pass = 0; pass < 2; ++pass) {
            unsigned step = 0;
            for (;;) {
                const bool skipEol = (step & 2) != 0;
                eRef<Token> tok = t.getToken(skipEol);
                if (tok->type == Token::END_OF_FILE)
                    break;
                if (step % 5 == 0) {
                    t.ungetToken(tok);
                    t.getToken(!skipEol);
                }
                if (step % 7 == 0)
                    t.hasMoreTokens();
                if (step % 64 == 0) {
                    std::ostringstream out;
                    t.dumpContextInfo(out);
                }
                ++step;
            }
            t.restart();
        }
    } catch (const FuzzFatal&) {
    }
    return 0;
}
