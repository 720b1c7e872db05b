// The texture palette file the stand-in's TPL module reads and tools/tpltool
// writes. Little-endian throughout:
//
//   header, 16 bytes
//     0  "PTPL"
//     4  version (1)
//     8  image count                 1 to 1,024
//     12 4 bytes of zero
//   image table at 16, 16 bytes an image
//     0  width, 2 height (16 bits)   1 to 1,024 each
//     4  format                      a GX texture format without a colour
//                                    table: I4, I8, IA4, IA8, RGB565, RGB5A3, RGBA8, CMPR
//     8  texel offset                a multiple of 32, past the table
//     12 texel size                  GXGetTexBufferSize of the size and format
//   texels: each image in its format's tiled layout, as the graphics stand-in
//     reads it (16-bit texels in host order), wholly inside the file.
//
// The check reads only the bytes it is given: a short or corrupt file is
// refused with a reason, never read past.
#pragma once
#include <vector>

#include "types.h"

#define TPL_FILE_HEADER_SIZE 16u
#define TPL_FILE_ENTRY_SIZE 16u
#define TPL_FILE_VERSION 1u
#define TPL_FILE_MAX_IMAGES 1024u
#define TPL_FILE_MAX_SIDE 1024u

struct TPLFileImage {
    u32 width, height, format;
    u32 offset, size;
};

// Null when the n bytes are a sound palette file (its images in out), else why not.
const char* TPLParseFile(const u8* bytes, u32 n, std::vector<TPLFileImage>& out);
