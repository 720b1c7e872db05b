// ebtool: compiles a picture (PNG or binary PPM) into the compiled texture
// file the engine loads in place of a ".tga" or ".bmp" name.
//
//   ebtool [--format F] --name NAME IN OUT.eb
//       writes OUT.eb; NAME is the name the game loads it by
//   ebtool --disc DIR --list LIST
//       compiles every line "IMAGE FORMAT NAME" of LIST (IMAGE relative to
//       LIST's folder; '#' starts a comment) into DIR's disc, where the game
//       looks for NAME, saving through the engine
//
// Formats: RGBA8, RGB8, RGBX8, PAL8_RGBA8, PAL8_RGBX8 (quantised to 256
// colours by the engine's quantizer) and CMPR (sides multiples of 8).
#include "image/dxt1.h"
#include "image/image.h"

#include "core/Archive.h"
#include "dvd/dvd.h"
#include "render/Bitmap.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <strings.h>

namespace {

struct FormatName {
    const char* name;
    eBitmap::BitmapFormat format;
};
// Both modes look formats up in this table; the usage text repeats the names by hand, so a new
// entry has to be added there too.
const FormatName kFormats[] = {
    {"RGBA8", eBitmap::RGBA8},           {"RGB8", eBitmap::RGB8},
    {"RGBX8", eBitmap::RGBX8},           {"PAL8_RGBA8", eBitmap::PAL8_RGBA8},
    {"PAL8_RGBX8", eBitmap::PAL8_RGBX8}, {"CMPR", eBitmap::CMPR},
};

// The whole name has to match, in any letter case: "cmpr" finds CMPR, while "RGB" finds nothing.
// out is written only on a match, so a caller must not read it after false.
bool parseFormat(const std::string& text, eBitmap::BitmapFormat& out)
{
    for (const FormatName& f : kFormats)
        if (strcasecmp(text.c_str(), f.name) == 0) {
            out = f.format;
            return true;
        }
    return false;
}

bool loadableName(const std::string& name)
{
    // Five characters is the length of "a.tga"; the check also keeps the pointer below from
    // landing before the start of the string.
    if (name.size() < 5)
        return false;
    const char* ext = name.c_str() + name.size() - 3;
    return strcasecmp(ext, "tga") == 0 || strcasecmp(ext, "bmp") == 0;
}

// The bitmap for a picture, or null with a message.
eRef<eBitmap> makeBitmap(const Image& image, eBitmap::BitmapFormat format, const std::string& name,
                         std::string& error)
{
    eRef<eBitmap> b;
    if (format == eBitmap::CMPR) {
        // The console stores CMPR in tiles of 8 × 8 texels, each made of four 4 × 4 DXT1 blocks. A
        // 20 × 16 picture is refused because 20 % 8 is 4.
        if (image.width % 8 || image.height % 8) {
            error = "CMPR needs sides that are multiples of 8";
            return nullptr;
        }
        // The picture is encoded here rather than by convertTo. DXT1 takes 8 bytes for each 4 × 4
        // block, so 64 × 64 texels give 256 blocks or 2048 bytes, and the new bitmap's pixels must
        // have room for them.
        const std::vector<uint8_t> blocks = encodeDxt1(image);
        b = new eBitmap(image.width, image.height, eBitmap::CMPR);
        std::memcpy(b->pixels, blocks.data(), blocks.size());
    } else {
        // Every other format starts as RGBA8, whose four bytes a pixel match image.rgba, so the
        // picture can be copied in whole before any conversion.
        b = new eBitmap(image.width, image.height, eBitmap::RGBA8);
        std::memcpy(b->pixels, image.rgba.data(), image.rgba.size());
        if (format == eBitmap::RGBX8 || format == eBitmap::RGB8 || format == eBitmap::PAL8_RGBX8) {
            // The alpha these formats ignore is stored opaque.
            for (size_t i = 3; i < image.rgba.size(); i += 4)
                b->pixels[i] = 255;
            // Dropping to RGBX8 first means that RGB8 and PAL8_RGBX8 are made from pixels whose
            // alpha is already opaque, whatever the picture held.
            b->convertTo(eBitmap::RGBX8);
        }
        // For RGBA8 and RGBX8 the bitmap already has the requested format at this point; the other
        // three change here.
        b->convertTo(format);
    }
    b->name = name.c_str();
    return b;
}

// Shared by both modes. It prints its own message on failure, so callers just return their status;
// the name is checked before the picture is read.
bool compileOne(const std::string& in, eBitmap::BitmapFormat format, const std::string& name, eRef<eBitmap>& out)
{
    if (!loadableName(name)) {
        std::fprintf(stderr, "ebtool: \"%s\" must end in .tga or .bmp to be loaded by name\n", name.c_str());
        return false;
    }
    Image image;
    std::string error;
    if (!readImage(in, image, error)) {
        std::fprintf(stderr, "ebtool: %s: %s\n", in.c_str(), error.c_str());
        return false;
    }
    out = makeBitmap(image, format, name, error);
    if (!out) {
        std::fprintf(stderr, "ebtool: %s: %s\n", in.c_str(), error.c_str());
        return false;
    }
    return true;
}

int single(const std::string& formatText, const std::string& name, const std::string& in, const std::string& outPath)
{
    eBitmap::BitmapFormat format;
    if (!parseFormat(formatText, format)) {
        std::fprintf(stderr, "ebtool: unknown format \"%s\"\n", formatText.c_str());
        return 1;
    }
    eRef<eBitmap> b;
    if (!compileOne(in, format, name, b))
        return 1;
    eArchive ar;
    ar.saveBegin(eArchive::kCurrentVersion, false);
    // A plain pointer for the archive to follow; b goes on holding the bitmap while it is written.
    eSerializable* root = b;
    ar.serializeObject(root);
    ar.saveClose();
    // The temporary file lies beside the target, so the rename stays within one folder and an
    // existing OUT.eb is kept until the new bytes are complete.
    const std::string tmp = outPath + ".tmp";
    {
        // The enclosing block closes the stream before the file is renamed.
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(ar.buffer), std::streamsize(ar.fill));
        // Flushing brings out write errors, such as a full disk, that buffering would otherwise
        // hide until the destructor.
        if (!f.flush()) {
            std::fprintf(stderr, "ebtool: cannot write %s\n", outPath.c_str());
            return 1;
        }
    }
    std::error_code ec;
    std::filesystem::rename(tmp, outPath, ec);
    if (ec) {
        std::fprintf(stderr, "ebtool: cannot write %s: %s\n", outPath.c_str(), ec.message().c_str());
        return 1;
    }
    std::printf("%s: %s %ix%i, loaded by the name \"%s\" from %s\n", outPath.c_str(), b->getTypeName(),
                int(b->width), int(b->height), name.c_str(), *compiledTextureName(name.c_str()));
    return 0;
}

// Stops at the first bad line or failed save; textures saved from earlier lines stay on the disc.
int list(const std::string& disc, const std::string& listPath)
{
    std::ifstream in(listPath);
    if (!in) {
        std::fprintf(stderr, "ebtool: cannot read %s\n", listPath.c_str());
        return 1;
    }
    // Has to come before the first save, since the targets below are names on the disc and not
    // host paths.
    DVDHostSetRoot(disc);
    // For a bare "list.txt" this is empty, and images are then found from the working directory;
    // an absolute IMAGE replaces the base altogether.
    const std::filesystem::path base = std::filesystem::path(listPath).parent_path();
    std::string line;
    int lineNo = 0, made = 0;
    while (std::getline(in, line)) {
        // Blank and comment lines count too, so the number in a message is the line's place in the
        // file.
        ++lineNo;
        if (const size_t hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        std::istringstream words(line);
        std::string image, formatText, name, extra;
        if (!(words >> image))
            continue;
        eBitmap::BitmapFormat format;
        // Exactly three words are accepted: reading a fourth must fail. Words split at white
        // space, so neither a path nor a name can contain a space.
        if (!(words >> formatText >> name) || (words >> extra) || !parseFormat(formatText, format)) {
            std::fprintf(stderr, "ebtool: %s line %i: expected IMAGE FORMAT NAME\n", listPath.c_str(), lineNo);
            return 1;
        }
        eRef<eBitmap> b;
        if (!compileOne((base / image).string(), format, name, b))
            return 1;
        const eString target = compiledTextureName(name.c_str());
        if (!eArchive::save(*target, b, eArchive::kCurrentVersion, false)) {
            std::fprintf(stderr, "ebtool: %s was not saved\n", *target);
            return 1;
        }
        ++made;
    }
    std::printf("ebtool: %i compiled textures written\n", made);
    return 0;
}

int usage()
{
    std::fprintf(stderr, "usage: ebtool [--format F] --name NAME IN OUT.eb\n"
                         "       ebtool --disc DIR --list LIST\n"
                         "formats: RGBA8 RGB8 RGBX8 PAL8_RGBA8 PAL8_RGBX8 CMPR\n");
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    std::string format = "RGBA8", name, disc, listPath;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // An option given last has no value and falls through to the usage message. Otherwise the
        // next argument is taken as it stands, even if it starts with '-'.
        const bool hasValue = i + 1 < argc;
        if (a == "--format" && hasValue)
            format = argv[++i];
        else if (a == "--name" && hasValue)
            name = argv[++i];
        else if (a == "--disc" && hasValue)
            disc = argv[++i];
        else if (a == "--list" && hasValue)
            listPath = argv[++i];
        else if (!a.empty() && a[0] != '-')
            files.push_back(a);
        else
            return usage();
    }
    // Either list option selects list mode, which then needs both of them and no loose file
    // arguments.
    if (!disc.empty() || !listPath.empty()) {
        if (disc.empty() || listPath.empty() || !files.empty())
            return usage();
        return list(disc, listPath);
    }
    if (files.size() != 2 || name.empty())
        return usage();
    return single(format, name, files[0], files[1]);
}
