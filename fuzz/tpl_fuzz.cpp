// Fuzz target: any bytes as a texture palette file through TEXGetPalette.
// Every input must be refused (a null palette) or give images whose texels
// lie wholly inside what the reader holds, never crash or read past it; the
// in-memory checker must agree with the reader.
#include "fuzz/fuzzDisc.h"
#include "gx/gx.h"
#include "tpl/tpl.h"
#include "tpl/tplFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::filesystem::path& root = fuzzDisc("tpl");
    fuzzWrite(root, "p.tpl", data, size);
    TEXPalette* pal = nullptr;
    TEXGetPalette(&pal, "output/p.tpl");

    std::vector<TPLFileImage> table;
    const bool sound = size <= 0xFFFFFFFFu && !TPLParseFile(data, u32(size), table);
    if (sound != (pal != nullptr))
        std::abort();
    if (!pal)
        return 0;
    if (pal->numDescriptors != table.size() || TEXGet(pal, pal->numDescriptors))
        std::abort();
    volatile u8 sink = 0;
    std::vector<u32> rgba;
    for (u32 i = 0; i < pal->numDescriptors; ++i) {
        const TEXImage& im = *TEXGet(pal, i)->image;
        const u8* t = static_cast<const u8*>(im.data);
        sink = sink + t[0] + t[im.size - 1];
        // Small images are decoded whole, as the graphics processor would read them.
        if (i < 4 && u32(im.width) * im.height <= 64 * 64) {
            GXTexObj obj;
            GXInitTexObj(&obj, im.data, im.width, im.height, GXTexFmt(im.format), GX_CLAMP, GX_CLAMP, GX_FALSE);
            rgba.resize(size_t(im.width) * im.height);
            GXHostDecodeTexObj(&obj, nullptr, rgba.data());
        }
    }
    TEXReleasePalette(&pal);
    return 0;
}
