// Writing movies for the stand-in's movie player (the file layout is in
// sdk/thp/thpFile.h): pictures compressed with TurboJPEG, audio tracks of
// 16-bit samples cut into each frame's share. Used by movietool, the tests
// and the fuzz seeds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct MovieSource {
    uint32_t width = 0, height = 0;
    uint32_t frameRateMilli = 30000;            // frames per 1,000 seconds
    int quality = 85;                           // JPEG quality, 1 to 100
    std::vector<std::vector<uint8_t>> frames;   // each width x height x 4 bytes (r, g, b, a)
    uint32_t sampleRate = 0, channels = 0;      // with tracks
    std::vector<std::vector<int16_t>> tracks;   // channels interleaved; shorter ones end in silence
};

// Samples per channel in frames 0 to frame - 1: frame's share of the movie's
// audio runs from here to the next frame's value.
uint32_t movieSamplesBefore(uint64_t frame, uint32_t sampleRate, uint32_t frameRateMilli);

// False with a reason when the source does not make a movie.
bool writeMovie(const MovieSource& source, std::vector<uint8_t>& out, std::string& error);

// A RIFF WAVE file of 16-bit PCM.
bool readWav(const std::string& path, uint32_t& sampleRate, uint32_t& channels, std::vector<int16_t>& samples,
             std::string& error);
bool writeWav(const std::string& path, uint32_t sampleRate, uint32_t channels, const std::vector<int16_t>& samples,
              std::string& error);

// Fixtures for tests: frame k of a flat colour (flatMovieColour), every
// sample of track t (t + 1) * 1000 + its channel.
MovieSource flatMovie(uint32_t width, uint32_t height, uint32_t frames, uint32_t tracks = 0,
                      uint32_t sampleRate = 8000, uint32_t channels = 1);
void flatMovieColour(uint32_t frame, uint8_t rgb[3]);
// The movie's bytes (the source must make a movie).
std::vector<uint8_t> movieBytes(const MovieSource& source);
