// moviedemo DISC OUT [MOVIE]: plays a movie of the disc (by default the logo,
// "misc\legal\logo_vorn_ntsc.thp") full screen through the engine's video
// set-up and the console stand-in's movie player, writing every displayed
// frame to OUT/frame_NNNNNN.png, and prints what the audio output was handed.
#include "host/host.h"
#include "platform/THPMain.h"
#include "platform/demo_mw.h"
#include "platform/pad_gcn.h"
#include "render/gcn/backend.h"
#include "thp/thp.h"
#include "vi/vi.h"

#include <cstdio>
#include <filesystem>

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: moviedemo DISC OUT [MOVIE]\n");
        return 1;
    }
    std::error_code ec;
    std::filesystem::remove_all(argv[2], ec);
    std::filesystem::create_directories(argv[2], ec);
    hostConfig().disc = argv[1];
    hostConfig().dumpDir = argv[2];
    DEMOInitCW(nullptr);
    drawInit();
    eInputManager::create();
    const u32 first = VIGetRetraceCount();
    playVideo(argc == 4 ? argv[3] : "misc\\legal\\logo_vorn_ntsc.thp");
    const THPHostAudioLog& audio = THPHostAudio();
    std::printf("moviedemo: %u frames shown into %s; audio started %u time(s), %zu frames of audio, %zu samples\n",
                VIGetRetraceCount() - first, argv[2], audio.starts, audio.frames.size(), audio.samples.size());
    return 0;
}
