// movielogo OUT [--frames N] [--word WORD]: draws one of the sample disc's
// logo movies in code (OUT/frame_NNN.png, 320 x 224) and its chime
// (OUT/chime.wav, 8 kHz mono): a ring drawn round in the first half second, a
// disc that warms from blue to orange inside it, and the word (VORN unless
// given; letters of VORN and ZELTO) below, a letter at a time.
#include "image/image.h"
#include "movie/movieWrite.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

constexpr int kWidth = 320, kHeight = 224;
constexpr float kPi = 3.14159265f;
constexpr float kFps = 30.0f;

// Letters on a 5 x 7 grid, a row a string.
struct Letter {
    char name;
    const char* rows[7];
};
const Letter kLetters[] = {
    {'V', {"#...#", "#...#", "#...#", "#...#", ".#.#.", ".#.#.", "..#.."}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'N', {"#...#", "##..#", "#.#.#", "#.#.#", "#.#.#", "#..##", "#...#"}},
    {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
};
constexpr int kMaxLetters = 8;

const Letter* findLetter(char c)
{
    for (const Letter& l : kLetters)
        if (l.name == c)
            return &l;
    return nullptr;
}

// The word's letters, checked by main.
const Letter* g_word[kMaxLetters];
int g_wordLength = 0;

float clamp01(float v)
{
    return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v;
}

// Colour of one point of frame f at time t seconds, as 0..1 floats.
void shade(float x, float y, float t, int lettersShown, float rgb[3])
{
    // Night-blue gradient.
    const float g = y / kHeight;
    rgb[0] = 0.04f + 0.06f * g;
    rgb[1] = 0.06f + 0.08f * g;
    rgb[2] = 0.18f + 0.20f * g;
    const float cx = 160.0f, cy = 92.0f;
    const float dx = x - cx, dy = y - cy, r = std::sqrt(dx * dx + dy * dy);
    // The ring, drawn clockwise from the top over the first half second.
    const float angle = std::atan2(dx, -dy) < 0 ? std::atan2(dx, -dy) + 2 * kPi : std::atan2(dx, -dy);
    if (r >= 46.0f && r <= 56.0f && angle <= 2 * kPi * clamp01(t / 0.5f)) {
        rgb[0] = 0.95f;
        rgb[1] = 0.85f;
        rgb[2] = 0.30f;
    }
    // The disc: blue turning orange, growing in.
    const float warm = clamp01((t - 0.3f) / 0.8f);
    if (r <= 38.0f * clamp01(t / 0.4f)) {
        rgb[0] = 0.20f + 0.75f * warm;
        rgb[1] = 0.35f + 0.15f * warm;
        rgb[2] = 0.85f - 0.70f * warm;
    }
    // The word: cells of 6 pixels, letters 36 pixels apart.
    const int cell = 6, left = 160 - (g_wordLength * 36 - 6) / 2, top = 164;
    const int col = (int)std::floor((x - left) / cell), row = (int)std::floor((y - top) / cell);
    if (row >= 0 && row < 7 && col >= 0 && col < g_wordLength * 6) {
        const int letter = col / 6, c = col % 6;
        if (letter < lettersShown && c < 5 && g_word[letter]->rows[row][c] == '#') {
            rgb[0] = rgb[1] = rgb[2] = 0.95f;
        }
    }
}

bool drawFrame(int f, const std::string& path)
{
    const float t = f / kFps;
    const int lettersShown = (int)std::floor((t - 0.6f) / 0.15f) + 1;
    Image img;
    img.width = kWidth;
    img.height = kHeight;
    img.rgba.resize((size_t)kWidth * kHeight * 4);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // Four samples a pixel, for smooth edges.
            float sum[3] = {0, 0, 0};
            for (int s = 0; s < 4; ++s) {
                float rgb[3];
                shade(x + 0.25f + 0.5f * (s & 1), y + 0.25f + 0.5f * (s >> 1), t, lettersShown, rgb);
                for (int k = 0; k < 3; ++k)
                    sum[k] += rgb[k];
            }
            uint8_t* p = &img.rgba[4 * ((size_t)y * kWidth + x)];
            for (int k = 0; k < 3; ++k)
                p[k] = (uint8_t)std::lround(clamp01(sum[k] / 4.0f) * 255.0f);
            p[3] = 255;
        }
    std::string error;
    if (!writePng(path, img, error)) {
        std::fprintf(stderr, "movielogo: %s\n", error.c_str());
        return false;
    }
    return true;
}

// Two decaying tones from 0.2 s on.
std::vector<int16_t> chime(int frames)
{
    const int rate = 8000;
    std::vector<int16_t> samples((size_t)(frames * rate / kFps));
    for (size_t i = 0; i < samples.size(); ++i) {
        const float t = (float)i / rate - 0.2f;
        if (t < 0)
            continue;
        const float v = std::exp(-3.0f * t) * (0.6f * std::sin(2 * kPi * 660.0f * t) + 0.3f * std::sin(2 * kPi * 990.0f * t));
        samples[i] = (int16_t)std::lround(v * 20000.0f);
    }
    return samples;
}

} // namespace

int main(int argc, char** argv)
{
    int frames = 40;
    const char* word = "VORN";
    for (int i = 2; i < argc; i += 2) {
        if (i + 1 >= argc) {
            std::fprintf(stderr, "movielogo: %s needs a value\n", argv[i]);
            return 1;
        }
        if (std::strcmp(argv[i], "--frames") == 0) {
            frames = std::atoi(argv[i + 1]);
            if (frames < 1 || frames > 1000) {
                std::fprintf(stderr, "movielogo: bad frame count %s\n", argv[i + 1]);
                return 1;
            }
        } else if (std::strcmp(argv[i], "--word") == 0) {
            word = argv[i + 1];
        } else {
            std::fprintf(stderr, "usage: movielogo OUT [--frames N] [--word WORD]\n");
            return 1;
        }
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: movielogo OUT [--frames N] [--word WORD]\n");
        return 1;
    }
    g_wordLength = (int)std::strlen(word);
    if (g_wordLength < 1 || g_wordLength > kMaxLetters) {
        std::fprintf(stderr, "movielogo: the word must have 1 to %d letters, not '%s'\n", kMaxLetters, word);
        return 1;
    }
    for (int i = 0; i < g_wordLength; ++i) {
        g_word[i] = findLetter(word[i]);
        if (!g_word[i]) {
            std::fprintf(stderr, "movielogo: no letter '%c' (VORN and ZELTO have them)\n", word[i]);
            return 1;
        }
    }
    const std::filesystem::path out = argv[1];
    std::error_code ec;
    std::filesystem::remove_all(out, ec);
    std::filesystem::create_directories(out, ec);
    for (int f = 0; f < frames; ++f) {
        char name[32];
        std::snprintf(name, sizeof name, "frame_%03d.png", f);
        if (!drawFrame(f, (out / name).string()))
            return 1;
    }
    std::string error;
    if (!writeWav((out / "chime.wav").string(), 8000, 1, chime(frames), error)) {
        std::fprintf(stderr, "movielogo: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
