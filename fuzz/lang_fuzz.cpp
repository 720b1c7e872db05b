// Fuzz target: the language table reader and its look-ups. The first byte
// picks the current language; the rest is the UTF-16 file. Every tag found
// is looked up alone and joined with the next one.
#include "core/theLang.h"
#include "fuzz/fuzzDisc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::filesystem::path& root = fuzzDisc("lang");
    static const char* const ids[] = {"en", "de", "fr", "pl", ""};
    fuzzWrite(root, eLang::fileName, data + 1, size - 1);
    try {
        eLang lang;
        lang.setLangID(ids[data[0] % 5]);
        lang.load();
        const int n = lang.table.length();
        for (int i = 0; i < n; ++i) {
            const eString tag = lang.table.pairs[i].key;
            if (lang.hasTag(tag))
                lang.convert(tag);
            const eString joined = tag + "#" + lang.table.pairs[(i + 1) % n].key;
            if (lang.hasTag(joined))
                lang.convert(joined);
        }
        lang.hasTag("");
        lang.hasTag("#");
    } catch (const FuzzFatal&) {
    }
    return 0;
}
