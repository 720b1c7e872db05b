// ebinfo: loads a compiled texture file through the engine, prints the
// bitmap, uploads it into the console's layout and unloads it again, and
// can write the console layout, decoded as the graphics processor samples
// it, back to PNG.
//
//   ebinfo FILE.eb [--png OUT.png]
//
// Exit status 1 when the file does not load or the upload does not give back
// the file layout on unload.
#include "image/image.h"

#include "core/Archive.h"
#include "render/Bitmap.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<unsigned char> fileLayout(const eBitmap& b)
{
    std::vector<unsigned char> bytes(b.pixels, b.pixels + b.getImageSize());
    if (b.palette)
        bytes.insert(bytes.end(), b.palette, b.palette + eBitmap::kPaletteSize);
    return bytes;
}

// The uploaded texture as the sampler reads it: for palette bitmaps the two
// lookups recombined (red and green from the first table, blue and alpha from
// the second), as the back end's 32-bit palette programme does.
Image consoleView(const eBitmap& b)
{
    const eBitmapConsole& c = *b.texObjects;
    Image img;
    img.width = c.tex[0].width;
    img.height = c.tex[0].height;
    const size_t n = size_t(img.width) * size_t(img.height);
    std::vector<u32> first(n), second(n);
    const bool palette = c.tables != nullptr;
    GXHostDecodeTexObj(&c.tex[0], palette ? &c.tlut[0] : nullptr, first.data());
    if (palette)
        GXHostDecodeTexObj(&c.tex[1], &c.tlut[1], second.data());
    img.rgba.resize(n * 4);
    for (size_t i = 0; i < n; ++i) {
        const u32 a = first[i], b2 = second[i];
        if (palette) {
            // IA8 decodes to (I, I, I, A).
            img.rgba[4 * i + 0] = uint8_t(a);
            img.rgba[4 * i + 1] = uint8_t(a >> 24);
            img.rgba[4 * i + 2] = uint8_t(b2);
            img.rgba[4 * i + 3] = uint8_t(b2 >> 24);
        } else {
            for (int k = 0; k < 4; ++k)
                img.rgba[4 * i + size_t(k)] = uint8_t(a >> (8 * k));
        }
    }
    return img;
}

} // namespace

int main(int argc, char** argv)
{
    std::string path, png;
    bool ok = true;
    for (int i = 1; i < argc && ok; ++i) {
        if (std::strcmp(argv[i], "--png") == 0 && i + 1 < argc)
            png = argv[++i];
        else if (argv[i][0] != '-' && path.empty())
            path = argv[i];
        else
            ok = false;
    }
    if (!ok || path.empty()) {
        std::fprintf(stderr, "usage: ebinfo FILE.eb [--png OUT.png]\n");
        return 1;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "ebinfo: cannot read %s\n", path.c_str());
        return 1;
    }
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
    eArchiveMemoryBlock block;
    block.data = bytes.data();
    block.size = unsigned(bytes.size());
    eObject* root = eArchive::load(block.name(), 84, 137, false);
    if (!root || !root->instanceOf(&eBitmap::_TypeInfo)) {
        std::fprintf(stderr, "ebinfo: %s holds %s, not a bitmap\n", path.c_str(), root ? root->getType()->name : "nothing");
        return 1;
    }
    eRef<eBitmap> b(static_cast<eBitmap*>(root));
    std::printf("%s\n", *b->toString());
    std::printf("name \"%s\", %s, %ix%i (data %ix%i), %u bytes of pixels%s, %s\n", *b->name, b->getTypeName(),
                int(b->width), int(b->height), int(b->dataWidth), int(b->dataHeight), b->getImageSize(),
                b->hasPalette() ? " and a 1024-byte palette" : "", b->isValid() ? "valid" : "not a valid texture size");

    const eBitmap::BitmapFormat fileFormat = b->format;
    const std::vector<unsigned char> before = fileLayout(*b);
    b->upload();
    std::printf("uploaded: handle %u, %s, %ix%i in the console's layout\n", b->texObjects->handle,
                b->texObjects->tables ? "C8 with two IA8 palettes" : b->format == eBitmap::CMPR ? "CMPR" : "RGBA8",
                int(b->texObjects->tex[0].width), int(b->texObjects->tex[0].height));
    if (!png.empty()) {
        std::string error;
        if (!writePng(png, consoleView(*b), error)) {
            std::fprintf(stderr, "ebinfo: %s: %s\n", png.c_str(), error.c_str());
            return 1;
        }
        std::printf("console layout decoded into %s\n", png.c_str());
    }
    b->unload();
    const std::vector<unsigned char> after = fileLayout(*b);
    if (b->format == fileFormat && after == before) {
        std::printf("unloaded: the file layout came back unchanged\n");
        return 0;
    }
    // Converted on the way (a larger palette texture, RGB8, opaque alpha): a
    // second round trip must then change nothing.
    b->upload();
    b->unload();
    if (fileLayout(*b) != after) {
        std::fprintf(stderr, "ebinfo: a second upload and unload changed the bytes\n");
        return 1;
    }
    std::printf("unloaded: converted on upload from %s to %s; a second round trip changes nothing\n",
                eBitmap::typeName(fileFormat), b->getTypeName());
    return 0;
}
