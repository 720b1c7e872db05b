/*
 * Checks a texture palette held in memory and lists its images. TPLParseFile tests the header,
 * then that the whole table fits, then each entry against the table's end and the file's length,
 * collecting entries as they pass. A refusal leaves the list empty, so a caller never gets part of
 * a table.
 */
#include "tpl/tplFile.h"

#include "gx/gx.h"

#include <cstring>

namespace {

u32 rd32(const u8* p)
{
    u32 v;
    std::memcpy(&v, p, 4);
    return v;
}

u16 rd16(const u8* p)
{
    u16 v;
    std::memcpy(&v, p, 2);
    return v;
}

// The colour-index formats are numbered between RGBA8 and CMPR, so a range up to RGBA8 plus CMPR
// by itself leaves them out.
bool directFormat(u32 f)
{
    return f <= GX_TF_RGBA8 || f == GX_TF_CMPR;
}

} // namespace

const char* TPLParseFile(const u8* b, u32 n, std::vector<TPLFileImage>& out)
{
    out.clear();
    if (n < TPL_FILE_HEADER_SIZE)
        return "shorter than its header";
    if (std::memcmp(b, "PTPL", 4) != 0)
        return "not a texture palette (no PTPL mark)";
    if (rd32(b + 4) != TPL_FILE_VERSION)
        return "unknown version";
    const u32 count = rd32(b + 8);
    if (rd32(b + 12) != 0)
        return "header padding is not zero";
    if (count < 1 || count > TPL_FILE_MAX_IMAGES)
        return "image count out of range";
    // Three images end the table at 16 + 3 * 16 = 64, the lowest offset their texels may have.
    const u64 tableEnd = TPL_FILE_HEADER_SIZE + (u64)count * TPL_FILE_ENTRY_SIZE;
    if (tableEnd > n)
        return "image table runs past the end of the file";
    out.reserve(count);
    for (u32 i = 0; i < count; ++i) {
        const u8* e = b + TPL_FILE_HEADER_SIZE + i * TPL_FILE_ENTRY_SIZE;
        TPLFileImage im{rd16(e), rd16(e + 2), rd32(e + 4), rd32(e + 8), rd32(e + 12)};
        const char* why = nullptr;
        // The chain stops at the first mismatch, so GXGetTexBufferSize is asked only about sizes
        // and formats already accepted.
        if (im.width < 1 || im.width > TPL_FILE_MAX_SIDE || im.height < 1 || im.height > TPL_FILE_MAX_SIDE)
            why = "an image size is out of range";
        else if (!directFormat(im.format))
            why = "an image format is not one without a colour table";
        else if (im.size != GXGetTexBufferSize(u16(im.width), u16(im.height), im.format, GX_FALSE, 0))
            why = "an image's texel size does not match its size and format";
        else if (im.offset % 32 || im.offset < tableEnd)
            why = "an image's texels are misplaced";
        else if ((u64)im.offset + im.size > n)
            why = "an image's texels run past the end of the file";
        if (why) {
            out.clear();
            return why;
        }
        out.push_back(im);
    }
    return nullptr;
}
