// Fuzz target: the movie player over any bytes as a movie file. Every input
// must be refused (open, preload or decode failing) or play, never crash, hang
// or touch memory it does not own; the in-memory checker sees the same bytes.
#include "fuzz/fuzzDisc.h"
#include "os/os.h"
#include "thp/thp.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::filesystem::path& root = fuzzDisc("movie");
    fuzzWrite(root, "m.thp", data, size);
    THPSimpleInit(0);
    if (THPSimpleOpen("output/m.thp")) {
        // Pictures up to 1024 x 1024 need 8 MB; a larger need is a frame the
        // size of the file, four times over.
        const u32 need = THPSimpleCalcNeedMemory();
        void* buffer = need <= (64u << 20) ? OSAlloc(need) : nullptr;
        if (buffer && THPSimpleSetBuffer(static_cast<u8*>(buffer)) && THPSimplePreLoad(size & 1)) {
            const u32 decodes = std::min(THPSimpleGetTotalFrame(), 32u) + 2;
            for (u32 i = 0; i < decodes; ++i)
                if (THPSimpleDecode(s32(i % 3)) == THP_DECODE_FAILED)
                    break;
        }
        THPSimpleClose();
        OSFree(buffer);
    }
    THPSimpleQuit();

    THPMovieHeader header;
    std::vector<THPFrameEntry> table;
    if (size <= 0x7FFFFFFF)
        THPParseMovie(data, u32(size), header, table);
    return 0;
}
