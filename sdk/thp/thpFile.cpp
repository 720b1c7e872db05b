/*
 * Checks a movie's bytes and turns its pictures into textures. The header check comes first,
 * because the table and record checks build on its counts, offsets and limits; THPParseMovie
 * chains header and table for a movie held in memory. Each check answers null or a fixed reason
 * text, and its outputs count only after null. The rest decodes a record's JPEG into RGBA rows and
 * rearranges such rows into tiles; the one thing carried between calls is the caller's decoder
 * handle.
 */
#include "thp/thpFile.h"

#include <turbojpeg.h>

#include <cstring>

namespace {

// Copies the bytes because p need not be aligned for a u32. The value comes out in host order, so
// the host must be little-endian like the file.
u32 rd32(const u8* p)
{
    u32 v;
    std::memcpy(&v, p, 4);
    return v;
}

} // namespace

const char* THPParseHeader(const u8* b, u32 n, u32 fileSize, THPMovieHeader& h)
{
    if (n < THP_MOVIE_HEADER_SIZE || fileSize < THP_MOVIE_HEADER_SIZE)
        return "shorter than its header";
    if (std::memcmp(b, "PMOV", 4) != 0)
        return "not a movie (no PMOV mark)";
    u32 f[10];
    for (int i = 0; i < 10; ++i)
        f[i] = rd32(b + 4 + 4 * i);
    h = {f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9]};
    // The mark and ten fields fill 4 + 10 * 4 = 44 bytes, so the padding starts there.
    for (u32 i = 44; i < THP_MOVIE_HEADER_SIZE; ++i)
        if (b[i])
            return "header padding is not zero";
    if (h.version != THP_MOVIE_VERSION)
        return "unknown version";
    if (h.width < 1 || h.width > THP_MOVIE_MAX_SIDE || h.height < 1 || h.height > THP_MOVIE_MAX_SIDE)
        return "picture size out of range";
    if (h.frameCount < 1)
        return "no frames";
    if (h.frameRateMilli == 0)
        return "frame rate 0";
    if (h.audioTracks > THP_MOVIE_MAX_TRACKS)
        return "too many audio tracks";
    if (h.audioTracks == 0 ? h.audioChannels != 0 || h.sampleRate != 0
                           : h.audioChannels < 1 || h.audioChannels > 2 || h.sampleRate < 1 ||
                                 h.sampleRate > THP_MOVIE_MAX_RATE)
        return "audio format out of range";
    if (h.tableOffset < THP_MOVIE_HEADER_SIZE || h.tableOffset % 32)
        return "frame table misplaced";
    // Summed in 64 bits: a count of 0x20000000 times 8 would wrap to 0 in 32 bits and pass.
    if ((u64)h.tableOffset + (u64)h.frameCount * 8 > fileSize)
        return "frame table runs past the end of the file";
    if (h.maxFrameSize < 8 || h.maxFrameSize > fileSize)
        return "largest frame size out of range";
    return nullptr;
}

const char* THPParseFrameTable(const THPMovieHeader& h, const u8* b, u32 n, u32 fileSize,
                               std::vector<THPFrameEntry>& out)
{
    // Tested before the resize, so a false frame count cannot make out larger than the bytes
    // given.
    if ((u64)h.frameCount * 8 > n)
        return "frame table cut short";
    const u64 tableEnd = (u64)h.tableOffset + (u64)h.frameCount * 8;
    u32 largest = 0;
    out.resize(h.frameCount);
    for (u32 i = 0; i < h.frameCount; ++i) {
        THPFrameEntry& e = out[i];
        e.offset = rd32(b + 8 * i);
        e.size = rd32(b + 8 * i + 4);
        if (e.offset % 32 || e.offset < tableEnd || e.size < 8 || (u64)e.offset + e.size > fileSize)
            return "a frame lies outside the file";
        if (e.size > largest)
            largest = e.size;
    }
    // Equality rather than an upper limit: a buffer sized from maxFrameSize then holds the largest
    // record exactly.
    if (largest != h.maxFrameSize)
        return "largest frame size does not match the table";
    return nullptr;
}

const char* THPParseFrameRecord(const THPMovieHeader& h, const u8* b, u32 size, THPFrameRecord& out)
{
    if (size < 8)
        return "frame record cut short";
    out.jpegSize = rd32(b);
    out.samples = rd32(b + 4);
    out.jpeg = b + 8;
    // A JPEG size beyond the record would give a pointer past its bytes, so audio falls back to
    // the data's start; the checks below then refuse the record.
    out.audio = b + 8 + (out.jpegSize <= size - 8 ? out.jpegSize : 0);
    // For 100 stereo samples in 2 tracks this is 100 * 2 * 2 * 2 = 800 bytes; with a 1,000-byte
    // JPEG the record must be 8 + 1,000 + 800 = 1,808 bytes.
    const u64 audioBytes = (u64)out.samples * h.audioChannels * 2 * h.audioTracks;
    if (h.audioTracks == 0 && out.samples != 0)
        return "audio in a movie without tracks";
    if (8 + (u64)out.jpegSize + audioBytes != size)
        return "frame record sizes do not add up";
    if (out.jpegSize == 0)
        return "frame without a picture";
    return nullptr;
}

const char* THPParseMovie(const u8* file, u32 size, THPMovieHeader& h, std::vector<THPFrameEntry>& table)
{
    if (const char* why = THPParseHeader(file, size, size, h))
        return why;
    // The subtraction cannot wrap, as the header check has already placed the table inside the
    // file.
    return THPParseFrameTable(h, file + h.tableOffset, size - h.tableOffset, size, table);
}

void* THPNewJpegDecoder()
{
    return tjInitDecompress();
}

void THPFreeJpegDecoder(void* decoder)
{
    if (decoder)
        tjDestroy(decoder);
}

namespace {

const char* decodeJpeg(void* decoder, const u8* jpeg, u32 n, u32 width, u32 height, u8* rgba)
{
    int w = 0, h = 0, subsamp = 0, colorspace = 0;
    if (tjDecompressHeader3(decoder, jpeg, n, &w, &h, &subsamp, &colorspace) != 0)
        return "bad JPEG header";
    // Must precede the decoding, which writes w x h pixels into a buffer the caller sized for
    // width x height.
    if ((u32)w != width || (u32)h != height)
        return "JPEG size differs from the movie's";
    // A warning (corrupt or short data) counts as a failure: the picture is not whole.
    if (tjDecompress2(decoder, jpeg, n, rgba, w, w * 4, h, TJPF_RGBA, TJFLAG_STOPONWARNING) != 0)
        return "bad JPEG data";
    return nullptr;
}

} // namespace

const char* THPDecodeJpeg(void*& decoder, const u8* jpeg, u32 n, u32 width, u32 height, u8* rgba)
{
    if (!decoder)
        return "no JPEG decoder";
    const char* why = decodeJpeg(decoder, jpeg, n, width, height, rgba);
    if (why) {
        tjDestroy(decoder);
        // The handle is the caller's own, passed by reference. Should this return null, the next
        // call reports the missing decoder.
        decoder = tjInitDecompress();
    }
    return why;
}

u32 THPTextureSize(u32 width, u32 height)
{
    // Sides round up to whole tiles: 5 x 4 pixels take 2 * 1 tiles, 128 bytes.
    return ((width + 3) / 4) * ((height + 3) / 4) * 64;
}

// 4 x 4 tiles of 64 bytes: alpha and red of the 16 texels, then green and blue.
void THPTileRGBA8(const u8* rgba, u32 width, u32 height, u8* tiled)
{
    const u32 tilesX = (width + 3) / 4, tilesY = (height + 3) / 4;
    u8* t = tiled;
    for (u32 ty = 0; ty < tilesY; ++ty)
        for (u32 tx = 0; tx < tilesX; ++tx, t += 64)
            for (u32 i = 0; i < 16; ++i) {
                // Texel i = 6 is column 2, row 1 of its tile; its alpha and red go to bytes 12 and
                // 13, its green and blue to 44 and 45.
                const u32 x = tx * 4 + i % 4, y = ty * 4 + i / 4;
                const u8 zero[4] = {0, 0, 0, 0};
                // Texels of an edge tile that lie outside the picture become transparent black
                // instead of being read from rgba.
                const u8* p = x < width && y < height ? rgba + 4 * ((size_t)y * width + x) : zero;
                t[2 * i] = p[3];
                t[2 * i + 1] = p[0];
                t[32 + 2 * i] = p[1];
                t[32 + 2 * i + 1] = p[2];
            }
}
