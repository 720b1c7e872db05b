/*
 * Packs pictures and 16-bit audio into one in-memory movie, and reads and writes the WAVE files
 * such audio comes from. writeMovie checks its source first, then compresses each picture and
 * stores it with that frame's slice of every track, so playing frame by frame keeps sound and
 * picture together. The slices are cut by movieSamplesBefore, which the fixture builder also uses
 * to size its tracks. The put and get helpers serve both formats and leave bounds to their
 * callers.
 */
#include "movie/movieWrite.h"

#include <turbojpeg.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "thp/thpFile.h"

namespace {

// The four bytes must already exist, since nothing here grows the buffer. They are copied in the
// machine's own byte order, and memcpy lets the offset be unaligned.
void put32(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    std::memcpy(out.data() + at, &v, 4);
}

uint32_t get32(const std::vector<uint8_t>& b, size_t at)
{
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

uint16_t get16(const std::vector<uint8_t>& b, size_t at)
{
    uint16_t v;
    std::memcpy(&v, b.data() + at, 2);
    return v;
}

// Returns the reason for refusal, or null when the source is usable. Channels and sample rate are
// checked only when there are tracks, so a silent movie may leave both at 0.
const char* checkSource(const MovieSource& s)
{
    if (s.width < 1 || s.width > THP_MOVIE_MAX_SIDE || s.height < 1 || s.height > THP_MOVIE_MAX_SIDE)
        return "the picture must be 1 to 1024 pixels wide and high";
    if (s.frames.empty())
        return "a movie needs at least one frame";
    for (const std::vector<uint8_t>& f : s.frames)
        if (f.size() != (size_t)s.width * s.height * 4)
            return "every frame must have the movie's size";
    if (s.frameRateMilli == 0)
        return "the frame rate must not be 0";
    if (s.quality < 1 || s.quality > 100)
        return "the JPEG quality must be 1 to 100";
    if (s.tracks.size() > THP_MOVIE_MAX_TRACKS)
        return "at most 16 audio tracks";
    if (!s.tracks.empty() &&
        (s.channels < 1 || s.channels > 2 || s.sampleRate < 1 || s.sampleRate > THP_MOVIE_MAX_RATE))
        return "audio must have 1 or 2 channels at 1 to 192000 Hz";
    return nullptr;
}

} // namespace

// Rounding down the running total, not each frame's share, keeps the sound from drifting. At 8000
// Hz and 30000 the totals are 0, 266, 533 and 800, so the shares are 266, 267 and 267. The 64-bit
// frame keeps the product from overflowing 32 bits.
uint32_t movieSamplesBefore(uint64_t frame, uint32_t sampleRate, uint32_t frameRateMilli)
{
    return (uint32_t)(frame * sampleRate * 1000 / frameRateMilli);
}

// A source that fails the check leaves the output untouched; a later failure leaves a partial
// movie in it.
bool writeMovie(const MovieSource& s, std::vector<uint8_t>& out, std::string& error)
{
    if (const char* why = checkSource(s)) {
        error = why;
        return false;
    }
    const uint32_t n = (uint32_t)s.frames.size();
    const uint32_t tracks = (uint32_t)s.tracks.size();
    const uint32_t channels = tracks ? s.channels : 0, rate = tracks ? s.sampleRate : 0;
    tjhandle tj = tjInitCompress();
    if (!tj) {
        error = "no JPEG encoder";
        return false;
    }
    // Room for the header and an eight-byte table entry per frame is reserved now, because offsets
    // and sizes are known only once each frame is packed.
    out.assign(THP_MOVIE_HEADER_SIZE + (size_t)n * 8, 0);
    uint32_t largest = 0;
    bool ok = true;
    for (uint32_t i = 0; i < n && ok; ++i) {
        unsigned char* jpeg = nullptr;
        unsigned long jpegSize = 0;
        // Starting from a null pointer makes TurboJPEG allocate the picture itself, so it has to
        // be released with tjFree.
        if (tjCompress2(tj, s.frames[i].data(), (int)s.width, (int)s.width * 4, (int)s.height, TJPF_RGBA, &jpeg,
                        &jpegSize, TJSAMP_420, s.quality, 0) != 0) {
            error = std::string("JPEG encoding failed: ") + tjGetErrorStr2(tj);
            ok = false;
            break;
        }
        // Each frame starts on a multiple of 32: an end at 100 moves to 128. The padding belongs
        // to no frame's size.
        out.resize((out.size() + 31) & ~size_t(31), 0);
        const size_t at = out.size();
        const uint32_t s0 = tracks ? movieSamplesBefore(i, rate, s.frameRateMilli) : 0;
        const uint32_t s1 = tracks ? movieSamplesBefore(i + 1, rate, s.frameRateMilli) : 0;
        const size_t values = (size_t)(s1 - s0) * channels;
        // Eight bytes for the two lengths, then the picture, then two bytes per value for each
        // track.
        const size_t size = 8 + jpegSize + values * 2 * tracks;
        out.resize(at + size, 0);
        put32(out, at, (uint32_t)jpegSize);
        put32(out, at + 4, s1 - s0);
        std::memcpy(out.data() + at + 8, jpeg, jpegSize);
        tjFree(jpeg);
        uint8_t* audio = out.data() + at + 8 + jpegSize;
        for (const std::vector<int16_t>& t : s.tracks) {
            for (size_t k = 0; k < values; ++k) {
                const size_t from = (size_t)s0 * channels + k;
                // A track that ends early is filled with silence, so every track has the same
                // length in every frame.
                const int16_t v = from < t.size() ? t[from] : 0;
                std::memcpy(audio + 2 * k, &v, 2);
            }
            audio += values * 2;
        }
        // Checked before the table entry is written, so stored offsets and sizes fit in a signed
        // 32-bit number.
        if (out.size() > 0x7FFFFFFF) {
            error = "the movie would be larger than 2 GB";
            ok = false;
            break;
        }
        put32(out, THP_MOVIE_HEADER_SIZE + 8 * (size_t)i, (uint32_t)at);
        put32(out, THP_MOVIE_HEADER_SIZE + 8 * (size_t)i + 4, (uint32_t)size);
        if (size > largest)
            largest = (uint32_t)size;
    }
    tjDestroy(tj);
    if (!ok)
        return false;
    std::memcpy(out.data(), "PMOV", 4);
    const uint32_t fields[10] = {THP_MOVIE_VERSION, s.width, s.height, n, s.frameRateMilli, tracks, channels, rate,
                                 THP_MOVIE_HEADER_SIZE, largest};
    for (int i = 0; i < 10; ++i)
        put32(out, 4 + 4 * (size_t)i, fields[i]);
    return true;
}

// Takes the first data chunk and ignores what follows. The rate and channel outputs may already be
// set when a later chunk makes it fail.
bool readWav(const std::string& path, uint32_t& sampleRate, uint32_t& channels, std::vector<int16_t>& samples,
             std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), {});
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0) {
        error = path + " is not a WAVE file";
        return false;
    }
    bool haveFormat = false;
    size_t at = 12;
    while (at + 8 <= b.size()) {
        const uint32_t size = get32(b, at + 4);
        const size_t body = at + 8;
        // The loop condition guarantees that body is within the file, so this subtraction cannot
        // wrap.
        if (size > b.size() - body) {
            error = path + ": a chunk runs past the end of the file";
            return false;
        }
        if (std::memcmp(b.data() + at, "fmt ", 4) == 0) {
            if (size < 16 || get16(b, body) != 1 || get16(b, body + 14) != 16) {
                error = path + ": only 16-bit PCM is supported";
                return false;
            }
            channels = get16(b, body + 2);
            sampleRate = get32(b, body + 4);
            haveFormat = true;
        } else if (std::memcmp(b.data() + at, "data", 4) == 0) {
            if (!haveFormat || channels == 0) {
                error = path + ": the data comes before its format";
                return false;
            }
            // A trailing partial frame is dropped: 7 bytes of stereo give one frame, two samples.
            const size_t frames = size / (2 * (size_t)channels);
            samples.resize(frames * channels);
            if (!samples.empty())
                std::memcpy(samples.data(), b.data() + body, samples.size() * 2);
            return true;
        }
        // Chunks are padded to an even length that their size leaves out, so a 5-byte chunk
        // advances by 6.
        at = body + size + (size & 1);
    }
    error = path + ": no audio data";
    return false;
}

bool writeWav(const std::string& path, uint32_t sampleRate, uint32_t channels, const std::vector<int16_t>& samples,
              std::string& error)
{
    const uint32_t dataBytes = (uint32_t)(samples.size() * 2);
    std::vector<uint8_t> b(44, 0);
    std::memcpy(b.data(), "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes, hence 36 of the 44 header bytes plus the
    // samples.
    put32(b, 4, 36 + dataBytes);
    std::memcpy(b.data() + 8, "WAVEfmt ", 8);
    put32(b, 16, 16);
    const uint16_t format[2] = {1, (uint16_t)channels};
    std::memcpy(b.data() + 20, format, 4);
    put32(b, 24, sampleRate);
    put32(b, 28, sampleRate * channels * 2);
    const uint16_t block[2] = {(uint16_t)(channels * 2), 16};
    std::memcpy(b.data() + 32, block, 4);
    std::memcpy(b.data() + 36, "data", 4);
    put32(b, 40, dataBytes);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(b.data()), (std::streamsize)b.size());
    out.write(reinterpret_cast<const char*>(samples.data()), (std::streamsize)dataBytes);
    // A failed open or write leaves the stream in a failed state, so this one test covers them
    // all.
    if (!out.flush()) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

// The cycles of 4, 5 and 7 make the colours repeat only after 140 frames, so a misplaced frame
// shows. Every channel stays between 40 and 200.
void flatMovieColour(uint32_t frame, uint8_t rgb[3])
{
    rgb[0] = (uint8_t)(40 + 50 * (frame % 4));
    rgb[1] = (uint8_t)(200 - 30 * (frame % 5));
    rgb[2] = (uint8_t)(60 + 20 * (frame % 7));
}

MovieSource flatMovie(uint32_t width, uint32_t height, uint32_t frames, uint32_t tracks, uint32_t sampleRate,
                      uint32_t channels)
{
    MovieSource s;
    s.width = width;
    s.height = height;
    for (uint32_t k = 0; k < frames; ++k) {
        uint8_t rgb[3];
        flatMovieColour(k, rgb);
        std::vector<uint8_t>& f = s.frames.emplace_back((size_t)width * height * 4);
        for (size_t i = 0; i < f.size(); i += 4) {
            std::memcpy(&f[i], rgb, 3);
            f[i + 3] = 255;
        }
    }
    if (tracks) {
        s.sampleRate = sampleRate;
        s.channels = channels;
        // Exactly what writeMovie will read at the default frame rate, so no silence is added.
        const size_t values = (size_t)movieSamplesBefore(frames, sampleRate, s.frameRateMilli) * channels;
        for (uint32_t t = 0; t < tracks; ++t) {
            std::vector<int16_t>& track = s.tracks.emplace_back(values);
            for (size_t i = 0; i < values; ++i)
                track[i] = (int16_t)((t + 1) * 1000 + i % channels);
        }
    }
    return s;
}

// An empty result means the source was refused or could not be encoded; the reason is dropped.
std::vector<uint8_t> movieBytes(const MovieSource& source)
{
    std::vector<uint8_t> out;
    std::string error;
    if (!writeMovie(source, out, error))
        out.clear();
    return out;
}
