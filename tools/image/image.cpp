/*
 * Reads pictures into top-down RGBA bytes and writes them back as PNG, reporting failure through a
 * false return and a message. The reader picks the format from the file's first bytes, not from
 * its name: a PPM is loaded whole and parsed here, while a PNG is handed to libpng by path. The
 * list writer sends each picture through the PNG writer and records a line only after that picture
 * is in place. Callers should use the output picture only after a true return, as a PNG that fails
 * midway has already resized it.
 */
#include "image.h"

#include <png.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

// Pictures past this size are not textures; refusing them keeps a broken
// header from asking for gigabytes.
constexpr int kMaxSide = 16384;

bool readPng(const std::string& path, Image& out, std::string& error)
{
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) {
        error = img.message;
        return false;
    }
    // The size is checked before any pixel memory is requested. From here until the read finishes,
    // libpng holds state that an early return must free.
    if (img.width == 0 || img.height == 0 || img.width > kMaxSide || img.height > kMaxSide) {
        png_image_free(&img);
        error = "unsupported picture size";
        return false;
    }
    // Asks libpng to convert whatever the file holds to four 8-bit channels. It must be set before
    // PNG_IMAGE_SIZE, which depends on the format.
    img.format = PNG_FORMAT_RGBA;
    out.width = int(img.width);
    out.height = int(img.height);
    out.rgba.assign(PNG_IMAGE_SIZE(img), 0);
    if (!png_image_finish_read(&img, nullptr, out.rgba.data(), 0, nullptr)) {
        error = img.message;
        png_image_free(&img);
        return false;
    }
    return true;
}

// Binary PPM (P6) with a maximum of 255; comments allowed in the header.
bool readPpm(const std::vector<uint8_t>& bytes, Image& out, std::string& error)
{
    // Starts just past the "P6" that the caller has already matched.
    size_t at = 2;
    // Skips white space and comments, then reads one decimal number, leaving the position on the
    // first byte after it. Digits stop being taken once the value passes kMaxSide, so a long run
    // of them cannot overflow; 20000 is refused this way.
    const auto number = [&](int& v) {
        while (at < bytes.size()) {
            if (bytes[at] == '#') {
                while (at < bytes.size() && bytes[at] != '\n')
                    ++at;
            } else if (std::isspace(bytes[at])) {
                ++at;
            } else {
                break;
            }
        }
        long long n = 0;
        const size_t start = at;
        while (at < bytes.size() && std::isdigit(bytes[at]) && n <= kMaxSide)
            n = n * 10 + (bytes[at++] - '0');
        v = int(n);
        return at > start && n <= kMaxSide;
    };
    int w = 0, h = 0, maxval = 0;
    if (!number(w) || !number(h) || !number(maxval) || w <= 0 || h <= 0 || maxval != 255 || at >= bytes.size()) {
        error = "not a binary PPM with a maximum of 255";
        return false;
    }
    // Only one byte is skipped, because a sample may itself have the value of a white-space
    // character. In "P6\n2 1\n255\n" the position moves from 10 to 11, and 6 sample bytes must
    // follow.
    ++at; // the one white-space character before the samples
    const size_t need = size_t(w) * size_t(h) * 3;
    // The subtraction cannot wrap: the position was below the size before it moved by one.
    if (bytes.size() - at < need) {
        error = "PPM ends before its samples";
        return false;
    }
    out.width = w;
    out.height = h;
    out.rgba.resize(size_t(w) * size_t(h) * 4);
    for (size_t i = 0; i < size_t(w) * size_t(h); ++i) {
        std::memcpy(&out.rgba[4 * i], &bytes[at + 3 * i], 3);
        out.rgba[4 * i + 3] = 255;
    }
    return true;
}

} // namespace

bool readImage(const std::string& path, Image& out, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open the file";
        return false;
    }
    std::vector<uint8_t> head(8);
    in.read(reinterpret_cast<char*>(head.data()), 8);
    // Cut to the bytes that really arrived, so a short file is not judged by the zero padding.
    head.resize(size_t(in.gcount()));
    if (head.size() >= 2 && head[0] == 'P' && head[1] == '6') {
        in.seekg(0);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        return readPpm(bytes, out, error);
    }
    if (head.size() == 8 && png_sig_cmp(head.data(), 0, 8) == 0)
        return readPng(path, out, error);
    error = "neither PNG nor binary PPM";
    return false;
}

// The pixels must hold width x height x 4 bytes; the stride of 0 passed below means rows packed
// without gaps.
bool writePng(const std::string& path, const Image& image, std::string& error)
{
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    img.width = png_uint_32(image.width);
    img.height = png_uint_32(image.height);
    img.format = PNG_FORMAT_RGBA;
    // Written beside the target and renamed: never half a file.
    const std::string tmp = path + ".tmp";
    if (!png_image_write_to_file(&img, tmp.c_str(), 0, image.rgba.data(), 0, nullptr)) {
        error = img.message;
        std::remove(tmp.c_str());
        return false;
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        error = "cannot rename the written file";
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

// The folder must already exist. A picture that fails ends the run early, leaving the earlier
// pictures and a partial list behind.
bool writePictureList(const std::string& out, const std::string& listName, const std::vector<ListedPicture>& pictures,
                      std::string& error)
{
    std::ofstream list(out + "/" + listName);
    for (const ListedPicture& p : pictures) {
        if (!writePng(out + "/" + p.file, p.image, error))
            return false;
        list << p.file << ' ' << p.format << ' ' << p.name << '\n';
    }
    // Closing flushes the buffered lines, so the test after it also catches a failed open or a
    // late write error.
    list.close();
    if (!list) {
        error = out + "/" + listName + " was not written";
        return false;
    }
    return true;
}
