// tpltool: makes and shows the texture palette files of the console
// stand-in's TPL module (layout in sdk/tpl/tplFile.h).
//   tpltool build OUT PICTURE...
//     PNG (or binary PPM) pictures, 1 to 1,024 pixels a side, become images
//     0, 1, ... in the RGB5A3 texel layout.
//   tpltool show FILE [DIR]
//     lists the images and decodes each through the graphics stand-in; with
//     DIR, writes them there as image_NNN.png. Status 1 when the file is refused.
#include "gx/gx.h"
#include "image/image.h"
#include "tpl/tplFile.h"
#include "tpl/tplWrite.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: tpltool build OUT PICTURE...\n"
                         "       tpltool show FILE [DIR]\n");
    return 1;
}

// Returns the exit status, so a caller can report and leave in one statement.
int failed(const std::string& why)
{
    std::fprintf(stderr, "tpltool: %s\n", why.c_str());
    return 1;
}

// Values 0 to 6 index the table directly, so its order must stay that of the format numbers (5 is
// RGB5A3); CMPR lies outside that run and is tested by itself.
const char* formatName(uint32_t f)
{
    static const char* const names[] = {"I4", "I8", "IA4", "IA8", "RGB565", "RGB5A3", "RGBA8"};
    return f < 7 ? names[f] : f == GX_TF_CMPR ? "CMPR" : "?";
}

// Pictures keep their command-line order as image numbers. OUT is opened only after every picture
// has been read and the palette accepted, so a bad picture leaves an existing file as it was.
int build(const std::string& out, char** first, char** last)
{
    std::vector<TplImage> images;
    for (char** p = first; p != last; ++p) {
        Image img;
        std::string error;
        if (!readImage(*p, img, error))
            return failed(std::string(*p) + ": " + error);
        // Must come before the encoding, which narrows both sides to 16 bits.
        if (img.width > int(TPL_FILE_MAX_SIDE) || img.height > int(TPL_FILE_MAX_SIDE))
            return failed(std::string(*p) + ": larger than " + std::to_string(TPL_FILE_MAX_SIDE) + " pixels a side");
        images.push_back(encodeRgb5a3(img.width, img.height, img.rgba));
    }
    std::vector<uint8_t> bytes;
    std::string error;
    if (!writePalette(images, bytes, error))
        return failed(error);
    std::ofstream file(out, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // A failed open or write leaves the stream in a failed state, so this one test covers opening,
    // writing and flushing.
    if (!file.flush())
        return failed("cannot write " + out);
    std::printf("tpltool: %s: %zu image(s), %zu bytes\n", out.c_str(), images.size(), bytes.size());
    return 0;
}

int show(const char* path, const char* dir)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return failed(std::string("cannot read ") + path);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), {});
    // Keeps the size within the 32 bits passed to the parser below.
    if (file.size() > 0x7FFFFFFF)
        return failed(std::string(path) + ": larger than 2 GB");
    std::vector<TPLFileImage> table;
    if (const char* why = TPLParseFile(file.data(), uint32_t(file.size()), table))
        return failed(std::string(path) + ": " + why);
    std::printf("%s: %zu image(s), %zu bytes\n", path, table.size(), file.size());
    if (dir)
        std::filesystem::create_directories(dir);
    for (size_t i = 0; i < table.size(); ++i) {
        const TPLFileImage& t = table[i];
        std::printf("image %zu: %u x %u %s, %u bytes at %u\n", i, t.width, t.height, formatName(t.format), t.size,
                    t.offset);
        // Without DIR the listing is all that is done; no texels are decoded.
        if (!dir)
            continue;
        GXTexObj obj;
        // The texture object refers to texels inside the file buffer, which therefore has to
        // outlive the decoding.
        GXInitTexObj(&obj, file.data() + t.offset, u16(t.width), u16(t.height), GXTexFmt(t.format), GX_CLAMP, GX_CLAMP,
                     GX_FALSE);
        Image img;
        img.width = int(t.width);
        img.height = int(t.height);
        std::vector<u32> rgba(size_t(t.width) * t.height);
        GXHostDecodeTexObj(&obj, nullptr, rgba.data());
        img.rgba.resize(rgba.size() * 4);
        // Copies the decoded pixels byte for byte, so each u32 supplies one pixel's four channel
        // bytes in memory order.
        std::memcpy(img.rgba.data(), rgba.data(), img.rgba.size());
        char name[32];
        // Image 7 becomes /image_007.png; the leading slash joins the name to DIR. Even a 20-digit
        // index fits the 32 bytes with its terminator.
        std::snprintf(name, sizeof name, "/image_%03zu.png", i);
        std::string error;
        if (!writePng(dir + std::string(name), img, error))
            return failed(error);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 4 && std::strcmp(argv[1], "build") == 0)
        return build(argv[2], argv + 3, argv + argc);
    // DIR is optional and reaches show as null when absent; further arguments fall through to the
    // usage text.
    if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "show") == 0)
        return show(argv[2], argc == 4 ? argv[3] : nullptr);
    return usage();
}
