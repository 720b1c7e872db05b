// textdemo OUT: draws every disc error box (kinds 0 to 6) in each of the five
// languages and a paragraph of the font's special cases with the built-in
// font (see demoframe/textFrames.h), and writes them as OUT/<name>.png.
#include "demoframe/textFrames.h"

#include "host/host.h"

#include <cstdio>
#include <filesystem>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: textdemo OUT\n");
        return 1;
    }
    const std::filesystem::path out = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    startTextFrames();
    const std::vector<TextFrame> frames = allTextFrames();
    for (const TextFrame& f : frames)
        if (!hostWritePng((out / (f.name + ".png")).string(), f.width, f.height, f.rgb.data()))
            return 1;
    std::printf("textdemo: %zu pictures in %s\n", frames.size(), out.c_str());
    return 0;
}
