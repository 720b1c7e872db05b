// movietool: makes and checks the movies the console stand-in plays.
//   movietool build [--fps F] [--quality Q] [--wav FILE]... OUT FRAME...
//     FRAME: PNG (or binary PPM) pictures in order, or one folder whose .png
//     files are taken in name order; every --wav adds an audio track.
//   movietool info FILE
//     prints the header, then decodes every frame; status 1 when one fails.
#include "image/image.h"
#include "movie/movieWrite.h"
#include "thp/thpFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Returns the exit status 1, so that a caller can print the usage and leave in one statement.
int usage()
{
    std::fprintf(stderr, "usage: movietool build [--fps F] [--quality Q] [--wav FILE]... OUT FRAME...\n"
                         "       movietool info FILE\n");
    return 1;
}

// Prints the reason and returns 1 for the caller to pass on; main hands that value back as the
// exit status.
int failed(const std::string& why)
{
    std::fprintf(stderr, "movietool: %s\n", why.c_str());
    return 1;
}

// A folder is expanded only when it is the sole argument; otherwise the arguments are taken as
// file paths in the order given. An empty result means a folder without .png files, which build
// reports.
std::vector<std::string> framePaths(char** first, char** last)
{
    std::vector<std::string> paths;
    std::error_code ec;
    if (last - first == 1 && fs::is_directory(*first, ec)) {
        // With the error code overload, a folder that cannot be opened gives an empty loop instead
        // of an exception.
        for (const auto& e : fs::directory_iterator(*first, ec))
            if (e.is_regular_file() && e.path().extension() == ".png")
                paths.push_back(e.path().string());
        // Directory order is unspecified, so the names are sorted as plain strings: frame_10.png
        // comes before frame_2.png, while frame_002.png comes before frame_010.png. Numbers need
        // leading zeros to play in order.
        std::sort(paths.begin(), paths.end());
        return paths;
    }
    return std::vector<std::string>(first, last);
}

// Gets the arguments after the word "build". Pictures and sound are gathered into one MovieSource,
// which writeMovie turns into bytes; the first error ends the run with status 1.
int build(int argc, char** argv)
{
    MovieSource src;
    std::vector<std::string> wavs;
    int i = 0;
    // Options come first, each with a value, hence the step of two. The first argument without a
    // leading "--" ends them and is OUT.
    for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; i += 2) {
        if (i + 1 >= argc)
            return usage();
        const std::string flag = argv[i];
        const char* value = argv[i + 1];
        char* end = nullptr;
        if (flag == "--fps") {
            const double fps = std::strtod(value, &end);
            // The negated range test also turns away NaN, for which both comparisons are false.
            // The lower limit is the smallest rate that still gives 1 in thousandths.
            if (*end || !(fps >= 0.001 && fps <= 1000.0))
                return failed(std::string("bad frame rate ") + value);
            // The rate is kept in thousandths of a frame per second: 29.97 becomes 29970. Rounding
            // matters because the product may fall just below the whole number.
            src.frameRateMilli = (uint32_t)std::lround(fps * 1000.0);
        } else if (flag == "--quality") {
            src.quality = (int)std::strtol(value, &end, 10);
            if (*end)
                return failed(std::string("bad quality ") + value);
        } else if (flag == "--wav") {
            wavs.push_back(value);
        } else {
            return usage();
        }
    }
    // OUT and at least one picture or folder must remain.
    if (argc - i < 2)
        return usage();
    const std::string out = argv[i];
    const std::vector<std::string> frames = framePaths(argv + i + 1, argv + argc);
    if (frames.empty())
        return failed("no frames");
    for (const std::string& path : frames) {
        Image img;
        std::string error;
        if (!readImage(path, img, error))
            return failed(path + ": " + error);
        // The first picture sets the movie's size, and the later ones must match it exactly, since
        // nothing is scaled here.
        if (src.frames.empty()) {
            src.width = (uint32_t)img.width;
            src.height = (uint32_t)img.height;
        } else if ((uint32_t)img.width != src.width || (uint32_t)img.height != src.height) {
            return failed(path + ": not the size of the first frame");
        }
        src.frames.push_back(std::move(img.rgba));
    }
    for (const std::string& path : wavs) {
        uint32_t rate = 0, channels = 0;
        std::vector<int16_t> samples;
        std::string error;
        if (!readWav(path, rate, channels, samples, error))
            return failed(error);
        // The movie has a single rate and channel count for its audio, so the first track fixes
        // both and the others are compared with it.
        if (!src.tracks.empty() && (rate != src.sampleRate || channels != src.channels))
            return failed(path + ": every audio track must have the first one's rate and channels");
        src.sampleRate = rate;
        src.channels = channels;
        src.tracks.push_back(std::move(samples));
    }
    // The movie is built in memory before OUT is opened, so a failure up to here leaves an
    // existing file untouched.
    std::vector<uint8_t> bytes;
    std::string error;
    if (!writeMovie(src, bytes, error))
        return failed(error);
    std::ofstream file(out, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
    // Flushing brings out errors on bytes still in the buffer; a failed open also shows here, as
    // the stream stays in its failed state.
    if (!file.flush())
        return failed("cannot write " + out);
    std::printf("movietool: %s: %zu frames of %u x %u, %zu audio track(s), %zu bytes\n", out.c_str(),
                src.frames.size(), src.width, src.height, src.tracks.size(), bytes.size());
    return 0;
}

int info(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return failed(std::string("cannot read ") + path);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), {});
    // Checked before the size is narrowed to 32 bits below.
    if (file.size() > 0x7FFFFFFF)
        return failed(std::string(path) + ": larger than 2 GB");
    const uint32_t size = (uint32_t)file.size();
    THPMovieHeader h{};
    std::vector<THPFrameEntry> table;
    // The parser returns null on success or else the reason, as do the frame calls in the loop.
    if (const char* why = THPParseMovie(file.data(), size, h, table))
        return failed(std::string(path) + ": " + why);
    std::printf("%s: movie version %u, %u bytes\n", path, h.version, size);
    std::printf("picture %u x %u\n", h.width, h.height);
    std::printf("frames %u at %.3f per second\n", h.frameCount, h.frameRateMilli / 1000.0);
    if (h.audioTracks)
        std::printf("audio %u track(s) of %u channel(s) at %u Hz\n", h.audioTracks, h.audioChannels, h.sampleRate);
    else
        std::printf("audio none\n");
    std::printf("largest frame %u bytes\n", h.maxFrameSize);
    void* decoder = THPNewJpegDecoder();
    // Four bytes a pixel, reused by each frame: the pixels are thrown away, as only the success of
    // decoding counts.
    std::vector<uint8_t> rgba((size_t)h.width * h.height * 4);
    for (uint32_t i = 0; i < h.frameCount; ++i) {
        THPFrameRecord r{};
        const char* why = THPParseFrameRecord(h, file.data() + table[i].offset, table[i].size, r);
        // Decoding runs only on a record that parsed, so the message tells of the first step that
        // failed.
        if (!why)
            why = THPDecodeJpeg(decoder, r.jpeg, r.jpegSize, h.width, h.height, rgba.data());
        if (why) {
            // The decoder must be freed on this early exit as well as after the loop.
            THPFreeJpegDecoder(decoder);
            return failed(std::string(path) + ": frame " + std::to_string(i) + ": " + why);
        }
    }
    THPFreeJpegDecoder(decoder);
    std::printf("all %u frames decode\n", h.frameCount);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "build") == 0)
        return build(argc - 2, argv + 2);
    if (argc == 3 && std::strcmp(argv[1], "info") == 0)
        return info(argv[2]);
    return usage();
}
