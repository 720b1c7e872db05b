// The movie file the stand-in's movie player reads, and the writers and
// checkers of movies share. Little-endian throughout:
//
//   header, 64 bytes
//     0  "PMOV"
//     4  version (1)
//     8  width, 12 height            1 to 1024 pixels each
//     16 frame count                 at least 1
//     20 frame rate                  frames per 1,000 seconds, not 0
//     24 audio track count           0 to 16
//     28 audio channels              1 or 2 with tracks, 0 without
//     32 sample rate                 1 to 192,000 Hz with tracks, 0 without
//     36 frame table offset          a multiple of 32, at or after the header
//     40 largest frame record size   equal to the largest size in the table
//     44 20 bytes of zero
//   frame table: per frame { offset (a multiple of 32), size (at least 8) }
//   frame record: JPEG size, samples per channel, the JPEG bytes, then each
//     track's samples (16-bit signed, channels interleaved); nothing more.
//
// Every check reads only the bytes it is given: a short or corrupt file is
// refused with a reason, never read past.
#pragma once
#include <vector>

#include "types.h"

#define THP_MOVIE_HEADER_SIZE 64u
#define THP_MOVIE_VERSION 1u
#define THP_MOVIE_MAX_SIDE 1024u
#define THP_MOVIE_MAX_TRACKS 16u
#define THP_MOVIE_MAX_RATE 192000u

struct THPMovieHeader {
    u32 version;
    u32 width, height;
    u32 frameCount;
    u32 frameRateMilli;
    u32 audioTracks, audioChannels, sampleRate;
    u32 tableOffset;
    u32 maxFrameSize;
};

struct THPFrameEntry {
    u32 offset, size;
};

// One frame record, pointing into the bytes it was parsed from.
struct THPFrameRecord {
    const u8* jpeg;
    u32 jpegSize;
    u32 samples;        // per channel, the same in every track
    const u8* audio;    // track 0; track t starts t * samples * channels * 2 bytes on
};

// Each returns null when the bytes are sound, else why they are not.
// header: the first THP_MOVIE_HEADER_SIZE bytes (n may be less: refused).
const char* THPParseHeader(const u8* bytes, u32 n, u32 fileSize, THPMovieHeader& out);
// table: the frame count's entries at the header's table offset (n bytes
// available there); every record must lie inside the file, after the table.
const char* THPParseFrameTable(const THPMovieHeader& h, const u8* bytes, u32 n, u32 fileSize,
                               std::vector<THPFrameEntry>& out);
const char* THPParseFrameRecord(const THPMovieHeader& h, const u8* bytes, u32 size, THPFrameRecord& out);
// A whole movie in memory: header and table.
const char* THPParseMovie(const u8* file, u32 size, THPMovieHeader& h, std::vector<THPFrameEntry>& table);

// JPEG decoding through TurboJPEG into width x height rows of r, g, b, a
// (alpha 255). The picture must have exactly that size. decoder is a
// TurboJPEG decompressor, made by THPNewJpegDecoder; a failure replaces it
// by a fresh one, as one that stopped inside a bad header can refuse the
// next good picture.
void* THPNewJpegDecoder();
void THPFreeJpegDecoder(void* decoder);
const char* THPDecodeJpeg(void*& decoder, const u8* jpeg, u32 n, u32 width, u32 height, u8* rgba);

// Bytes of a width x height RGBA8 texture in the graphics processor's tiles,
// and the conversion of r, g, b, a rows into it.
u32 THPTextureSize(u32 width, u32 height);
void THPTileRGBA8(const u8* rgba, u32 width, u32 height, u8* tiled);
