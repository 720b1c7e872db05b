/*
 * Plays one movie inside a single blocking call. playVideo opens the file, gives the player its
 * work buffer and preloads, then playFrames loops over decoding, drawing, presenting and input
 * until the movie ends or something stops it. Cleanup is kept in playVideo, so each early return
 * from playFrames takes the same way out.
 */
#include "platform/THPMain.h"

#include "core/fileio.h"
#include "os/os.h"
#include "platform/demo_mw.h"
#include "platform/fileio_ngc.h"
#include "platform/gcn_reset.h"
#include "platform/gcn_starter.h"
#include "platform/pad_gcn.h"
#include "render/gcn/backend.h"
#include "thp/thp.h"
#include "vi/vi.h"

namespace {

constexpr int kFadeFrames = 20;
constexpr int kStartButton = 9;

void printHeap(const char* tag, const char* path)
{
    const long free = OSCheckHeap(0);
    OSReport("%s playVideo(%s): %6.2f MB (0x%08X B)\n", tag, path, double(free) / (1024.0 * 1024.0), unsigned(free));
}

// Centres a side of the movie in a side of the frame; a movie larger than the
// frame starts at its edge instead of wrapping round to a huge position.
u32 centred(u32 frame, u32 movie)
{
    // A movie 512 wide in a frame 640 wide starts at 64.
    return movie < frame ? (frame - movie) / 2 : 0;
}

// Plays the open movie frame by frame. The caller cleans up.
void playFrames()
{
    THPVideoInfo video{};
    THPAudioInfo audio{};
    THPSimpleGetVideoInfo(&video);
    THPSimpleGetAudioInfo(&audio);
    const u32 x = centred(rmode->fbWidth, video.xSize);
    const u32 y = centred(rmode->efbHeight, video.ySize);

    // A movie without audio tracks plays silent (its track number is not used).
    const s32 track = audio.sndNumTracks ? s32(OSGetTick() % audio.sndNumTracks) : 0;
    const s32 lastFrame = s32(THPSimpleGetTotalFrame()) - 1;
    u32 retrace = VIGetRetraceCount();
    for (int i = 0;; ++i) {
        gleClear3f(0.0f, 0.0f, 0.0f);
        // A drive that wants a retry ends playback; the inner loop first waits until it stops
        // asking for one.
        if (pollDeviceStatus()) {
            while (pollDeviceStatus()) {
            }
            return;
        }
        if (THPSimpleDecode(track) == THP_DECODE_FAILED) {
            OSReport("Failed to decode video data\n");
            return;
        }
        // Frame 0 is drawn at opacity 0, frame 5 at 0.25, and frames from 20 on at 1.
        const float opacity = i < kFadeFrames ? float(i) / float(kFadeFrames) : 1.0f;
        const s32 drawn = THPSimpleDrawCurrentFrame(rmode, x, y, video.xSize, video.ySize, opacity);
        // DEMODoneRenderMW waits for a retrace as well, so each movie frame lasts at least two: at
        // 60 retraces a second, 30 frames at the most.
        while (VIGetRetraceCount() == retrace)
            VIWaitForRetrace();
        DEMODoneRenderMW(false);
        retrace = VIGetRetraceCount();
        if (i == 0)
            THPSimpleAudioStart();
        if (drawn == lastFrame)
            return;
        eInputManager::update();
        if (eInputManager::isDown(kStartButton))
            return;
        egcn_reset::checkRestartDemand();
    }
}

} // namespace

void playVideo(const char* path)
{
    printHeap("E", path);
    eString normalised, name;
    eFS::normalizeFilePath(normalised, name, path, true);
    normalised.replace('\\', '/');

    THPSimpleInit(0);
    GXSetDispCopyGamma(GX_GM_1_0);
    GXSetCullMode(GX_CULL_NONE);
    if (!THPSimpleOpen(*(eFS::getCommonPath() + normalised))) {
        OSReport("THPSimpleOpen fail\n");
    } else {
        // The size needed depends on the movie, so it is asked for only once the file is open.
        void* buffer = OSAllocFromHeap(OSGetCurrentHeap(), THPSimpleCalcNeedMemory());
        if (!buffer) {
            OSReport("Can't allocate the memory\n");
        } else {
            THPSimpleSetBuffer(static_cast<u8*>(buffer));
            if (!THPSimplePreLoad(TRUE))
                OSReport("THPSimplePreLoad fail\n");
            else
                playFrames();
        }
        // Sound and loading are stopped before the buffer is freed, because the player works in it
        // until then. These calls also run when allocation or preloading failed.
        THPSimpleAudioStop();
        THPSimpleLoadStop();
        THPSimpleClose();
        if (buffer)
            OSFreeToHeap(OSGetCurrentHeap(), buffer);
    }
    THPSimpleQuit();
    VIWaitForRetrace();
    drawInit();
    for (int stage = GX_TEVSTAGE0; stage < int(GX_MAX_TEVSTAGE); ++stage) {
        GXSetTevKColorSel(GXTevStageID(stage), GX_TEV_KCSEL_1_4);
        GXSetTevKAlphaSel(GXTevStageID(stage), GX_TEV_KASEL_1);
    }
    printHeap("L", path);
}
