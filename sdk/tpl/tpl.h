// TPL module of the console stand-in: texture palettes, disc files holding
// numbered images whose texels are ready for the graphics processor. The file
// format is the stand-in's own (tpl/tplFile.h, README.md "Texture palettes");
// tools/tpltool writes it.
#pragma once
#include "types.h"

// One image: its size, its GX texture format (GXTexFmt) and its texels in that
// format's tiled layout, 32-byte aligned, `size` bytes.
struct TEXImage {
    u16 width;
    u16 height;
    u32 format;
    void* data;
    u32 size;
};

struct TEXDescriptor {
    TEXImage* image;
};

struct TEXPalette {
    u32 numDescriptors;
    TEXDescriptor* descriptors;
};

// Reads the palette file at path (a disc path, as DVDOpen takes it). A missing,
// short or malformed file prints a line starting "WARNING: " with the reason
// and sets *pal to null; nothing is read past the file's bytes.
void TEXGetPalette(TEXPalette** pal, const char* path);
// Image id of the palette, or null when pal is null or has no image id.
TEXDescriptor* TEXGet(TEXPalette* pal, u32 id);
// Frees what TEXGetPalette made and sets *pal to null; null is ignored.
void TEXReleasePalette(TEXPalette** pal);
