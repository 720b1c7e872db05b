#include "tpl/tpl.h"

#include "dvd/dvd.h"
#include "tpl/tplFile.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace {

// A palette file is read whole; no sane one comes near this.
constexpr u32 kMaxFileSize = 32u << 20;

// What TEXGetPalette hands out is one block, 32-byte aligned: the palette,
// its descriptors, its images, then the file's bytes from the next multiple
// of 32, so that TEXReleasePalette frees it with the palette's pointer.
void freeBlock(void* p)
{
    operator delete[](p, std::align_val_t(32));
}

u32 align32(u32 n)
{
    return (n + 31) & ~31u;
}

bool readWhole(DVDFileInfo* file, void* dst, u32 length)
{
    static s32 result;
    result = 0;
    DVDReadAsyncPrio(file, dst, s32(length), 0, [](s32 r, DVDFileInfo*) { result = r < 0 ? r : 1; }, 2);
    while (result == 0)
        DVDHostPoll();
    return result > 0;
}

// The palette of the file, or null with the reason in why.
TEXPalette* readPalette(const char* path, const char*& why)
{
    DVDFileInfo file;
    if (!DVDOpen(path, &file)) {
        why = "no such file on the disc";
        return nullptr;
    }
    const u32 size = file.length;
    u8* bytes = nullptr;
    std::vector<TPLFileImage> table;
    if (size < TPL_FILE_HEADER_SIZE) {
        why = "shorter than its header";
    } else if (size > kMaxFileSize) {
        why = "larger than 32 MB";
    } else {
        bytes = new (std::align_val_t(32)) u8[align32(size)];
        why = readWhole(&file, bytes, align32(size)) ? TPLParseFile(bytes, size, table) : "the file could not be read";
    }
    DVDClose(&file);
    TEXPalette* pal = nullptr;
    if (!why) {
        const size_t n = table.size();
        const size_t head = align32(u32(sizeof(TEXPalette) + n * (sizeof(TEXDescriptor) + sizeof(TEXImage))));
        u8* block = new (std::align_val_t(32)) u8[head + size];
        pal = reinterpret_cast<TEXPalette*>(block);
        pal->numDescriptors = u32(n);
        pal->descriptors = reinterpret_cast<TEXDescriptor*>(block + sizeof(TEXPalette));
        auto* images = reinterpret_cast<TEXImage*>(block + sizeof(TEXPalette) + n * sizeof(TEXDescriptor));
        u8* texels = block + head;
        std::memcpy(texels, bytes, size);
        for (size_t i = 0; i < n; ++i) {
            const TPLFileImage& t = table[i];
            images[i] = {u16(t.width), u16(t.height), t.format, texels + t.offset, t.size};
            pal->descriptors[i].image = &images[i];
        }
    }
    if (bytes)
        freeBlock(bytes);
    return pal;
}

} // namespace

void TEXGetPalette(TEXPalette** pal, const char* path)
{
    const char* why = nullptr;
    *pal = readPalette(path, why);
    if (!*pal)
        std::fprintf(stderr, "WARNING: TEXGetPalette: '%s': %s\n", path, why);
}

TEXDescriptor* TEXGet(TEXPalette* pal, u32 id)
{
    if (!pal || id >= pal->numDescriptors)
        return nullptr;
    return &pal->descriptors[id];
}

void TEXReleasePalette(TEXPalette** pal)
{
    if (!pal || !*pal)
        return;
    freeBlock(*pal);
    *pal = nullptr;
}
