/*
 * Encodes a packed RGB buffer as PNG through libpng, into a temporary file that replaces the
 * target only once it has closed without error. A failure after the open removes the temporary
 * file, prints a warning and returns false.
 */
#include <png.h>

#include <cstdio>
#include <filesystem>

#include "host/host.h"

bool hostWritePng(const std::string& path, u32 width, u32 height, const u8* rgb)
{
    HostErrnoKeeper keepErrno;
    // Written beside the target and renamed, so a reader never sees half a file.
    std::string tmp = path + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "WARNING: cannot write %s\n", tmp.c_str());
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports errors by jumping back here, so a failure in a later png_ call runs this same
    // cleanup.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        std::remove(tmp.c_str());
        std::fprintf(stderr, "WARNING: cannot encode %s\n", path.c_str());
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 3);
    png_write_info(png, info);
    for (u32 y = 0; y < height; ++y)
        png_write_row(png, const_cast<u8*>(rgb + (size_t)y * width * 3));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    // Closing flushes what stdio still buffers, so a full disk may show up only here.
    bool ok = std::fclose(f) == 0;
    std::error_code ec;
    if (ok)
        std::filesystem::rename(tmp, path, ec);
    if (!ok || ec) {
        std::remove(tmp.c_str());
        std::fprintf(stderr, "WARNING: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}
