/*
 * Plays one movie at a time from the disc. Asynchronous reads fill a ring of slots ahead of play;
 * a successful decode turns the oldest slot into a texture and its sound into the output stream,
 * then issues the next read, and drawing shows the latest texture. The calls build on one another:
 * init, open, ask for the memory, set the buffer, preload, then decode and draw. nextRead and
 * nextDecode run on across loops, and each modulo THP_READ_BUFFERS names its slot. The audio log
 * and the last error are kept apart from the player, so they outlive a movie.
 */
#include "thp/thp.h"

#include <cstring>
#include <deque>

#include "ax/ai.h"
#include "dvd/dvd.h"
#include "mtx/mtx.h"
#include "os/os.h"
#include "vi/vi.h"

namespace {

// Rounds up to a multiple of 32, the unit of disc reads: 33 becomes 64. The 64-bit input keeps the
// added 31 from wrapping.
u32 align32(u64 n)
{
    return (u32)((n + 31) & ~(u64)31);
}

// A slot goes from empty to reading when its read is issued, to ready or failed when that ends,
// and back to empty once its frame is decoded.
enum SlotState { SLOT_EMPTY, SLOT_READING, SLOT_READY, SLOT_FAILED };

struct Slot {
    SlotState state = SLOT_EMPTY;
    u32 frame = 0;
};

struct Player {
    bool initialised = false;
    bool open = false;
    bool preloaded = false;
    bool loop = false;
    DVDFileInfo file{};
    THPMovieHeader header{};
    std::vector<THPFrameEntry> table;
    void* jpeg = nullptr;

    // Parts of the caller's buffer: the texture, the decoded rows, the read slots.
    u8* buffer = nullptr;
    u8* texture = nullptr;
    u8* rows = nullptr;
    u8* slotData[THP_READ_BUFFERS] = {};
    u32 slotBytes = 0;
    Slot slots[THP_READ_BUFFERS];
    // Slots whose reads are queued, in issue order (the disc completes in that order).
    std::deque<u32> inFlight;

    u64 nextRead = 0;    // frames issued so far, counting every loop
    // Never more than THP_READ_BUFFERS behind nextRead, so a new read cannot land in a slot that
    // still waits to be decoded.
    u64 nextDecode = 0;
    s32 current = -1;    // the frame in the texture
    GXTexObj texObj{};
};

Player g_thp;
THPHostAudioLog g_audio;
const char* g_error = "";

// Only the pointer is kept, so the text must outlive the call, as a string literal does.
BOOL fail(const char* why)
{
    g_error = why;
    return FALSE;
}

// The result does not say which slot it belongs to; the front of the queue does, which is why the
// queue must match the order of issue.
void readDone(s32 result, DVDFileInfo*)
{
    if (g_thp.inFlight.empty())
        return;
    Slot& s = g_thp.slots[g_thp.inFlight.front()];
    g_thp.inFlight.pop_front();
    s.state = result < 0 ? SLOT_FAILED : SLOT_READY;
}

// Issues the read of the next frame in sequence into its slot; false past
// the end of a movie that does not loop.
bool issueNextRead()
{
    const u32 count = g_thp.header.frameCount;
    if (!g_thp.loop && g_thp.nextRead >= count)
        return false;
    // The slot follows the running count and the frame follows the movie: in a looping movie of 10
    // frames, nextRead 12 fetches frame 2 into slot 12 modulo THP_READ_BUFFERS.
    const u32 index = (u32)(g_thp.nextRead % THP_READ_BUFFERS);
    const u32 frame = (u32)(g_thp.nextRead % count);
    const THPFrameEntry& e = g_thp.table[frame];
    Slot& s = g_thp.slots[index];
    s.frame = frame;
    s.state = SLOT_READING;
    // Queued before the read is issued, so that readDone finds the slot however soon it runs.
    g_thp.inFlight.push_back(index);
    ++g_thp.nextRead;
    DVDReadAsyncPrio(&g_thp.file, g_thp.slotData[index], (s32)align32(e.size), (s32)e.offset, &readDone, 2);
    return true;
}

// The disc completes queued reads when polled; a waiting decode polls it.
void waitForReads()
{
    // Drains the whole queue, not just the slot a decode is waiting for.
    while (!g_thp.inFlight.empty())
        DVDHostPoll();
}

bool readWhole(void* dst, u32 length, u32 offset)
{
    // Static because the callback captures nothing and needs a fixed place to write to. 0 means
    // pending, so any success is stored as 1.
    static s32 result;
    result = 0;
    DVDReadAsyncPrio(&g_thp.file, dst, (s32)length, (s32)offset, [](s32 r, DVDFileInfo*) { result = r < 0 ? r : 1; },
                     2);
    while (result == 0)
        DVDHostPoll();
    return result > 0;
}

// Queued reads must have ended or been cancelled first, since clearing the queue cuts them off
// from their slots.
void resetReading()
{
    g_thp.preloaded = false;
    g_thp.inFlight.clear();
    for (Slot& s : g_thp.slots)
        s = Slot{};
    g_thp.nextRead = g_thp.nextDecode = 0;
    g_thp.current = -1;
}

// Where the three parts of the buffer start, for a buffer at base; the bytes
// they take together.
u64 layout(u8* base)
{
    // A null base only measures and leaves the part pointers null, so the buffer is set after the
    // size has been asked for. Each part is rounded up to 32 bytes, which keeps the next one
    // aligned.
    const THPMovieHeader& h = g_thp.header;
    u64 at = 0;
    g_thp.texture = base;
    at += align32(THPTextureSize(h.width, h.height));
    g_thp.rows = base ? base + at : nullptr;
    at += align32((u64)h.width * h.height * 4);
    g_thp.slotBytes = align32(h.maxFrameSize);
    for (u32 i = 0; i < THP_READ_BUFFERS; ++i) {
        g_thp.slotData[i] = base ? base + at : nullptr;
        at += g_thp.slotBytes;
    }
    return at;
}

void recordAudio(const THPFrameRecord& r, s32 track)
{
    const THPMovieHeader& h = g_thp.header;
    const u32 values = r.samples * h.audioChannels;
    // The tracks lie one after another in 16-bit values: with 100 samples in 2 channels, track 1
    // starts 400 bytes in.
    const u8* p = r.audio + (size_t)track * values * 2;
    g_audio.frames.push_back({(u32)g_thp.current, track, r.samples});
    // An index, not a pointer, because the vector may move as it grows.
    const size_t first = g_audio.samples.size();
    for (u32 i = 0; i < values; ++i) {
        s16 v;
        std::memcpy(&v, p + 2 * i, 2);
        g_audio.samples.push_back(v);
    }
    // The output plays it once THPSimpleAudioStart has been called.
    AIHostStreamPush(g_audio.samples.data() + first, r.samples, h.audioChannels, h.sampleRate);
}

} // namespace

BOOL THPSimpleInit(s32)
{
    if (g_thp.initialised)
        return fail("already running");
    g_thp = Player{};
    g_thp.jpeg = THPNewJpegDecoder();
    if (!g_thp.jpeg)
        return fail("no JPEG decoder");
    // Set only once the decoder exists, so a failed start can be tried again.
    g_thp.initialised = true;
    g_error = "";
    return TRUE;
}

void THPSimpleQuit(void)
{
    if (!g_thp.initialised)
        return;
    // Ends the reads and closes the file while the player still knows them; with no movie open it
    // does nothing but set the error.
    THPSimpleClose();
    THPFreeJpegDecoder(g_thp.jpeg);
    g_thp = Player{};
}

BOOL THPSimpleOpen(const char* fileName)
{
    if (!g_thp.initialised)
        return fail("not running");
    if (g_thp.open)
        return fail("a movie is already open");
    if (!DVDOpen(fileName, &g_thp.file))
        return fail("no such file on the disc");
    const u32 size = g_thp.file.length;
    const char* why = nullptr;
    // Aligned because the disc writes straight into it.
    alignas(32) u8 head[THP_MOVIE_HEADER_SIZE];
    if (size < THP_MOVIE_HEADER_SIZE)
        why = "shorter than its header";
    else if (!readWhole(head, THP_MOVIE_HEADER_SIZE, 0))
        why = "the header could not be read";
    else
        why = THPParseHeader(head, THP_MOVIE_HEADER_SIZE, size, g_thp.header);
    if (!why) {
        // The checks above bound the table by the file's size.
        const u32 n = align32((u64)g_thp.header.frameCount * 8);
        void* raw = OSAlloc(n);
        if (!raw)
            why = "no memory for the frame table";
        else if (!readWhole(raw, n, g_thp.header.tableOffset))
            why = "the frame table could not be read";
        else
            why = THPParseFrameTable(g_thp.header, static_cast<u8*>(raw), n, size, g_thp.table);
        OSFree(raw);
    }
    // 0xFFFFFFE0 is the largest multiple of 32 that fits 32 bits, so THPSimpleCalcNeedMemory can
    // cast the size without loss.
    if (!why && layout(nullptr) > 0xFFFFFFE0u)
        why = "the movie needs more memory than can be asked for";
    // Every failure after DVDOpen passes through here, so the file is closed again.
    if (why) {
        DVDClose(&g_thp.file);
        g_thp.table.clear();
        return fail(why);
    }
    g_thp.open = true;
    g_thp.buffer = nullptr;
    resetReading();
    return TRUE;
}

BOOL THPSimpleClose(void)
{
    if (!g_thp.open)
        return fail("no movie open");
    // Before DVDClose, because queued reads still use the file.
    THPSimpleLoadStop();
    DVDClose(&g_thp.file);
    g_thp.open = false;
    g_thp.buffer = nullptr;
    g_thp.table.clear();
    g_audio.playing = false;
    AIHostStreamStop();
    return TRUE;
}

BOOL THPSimpleGetVideoInfo(THPVideoInfo* info)
{
    if (!g_thp.open || !info)
        return fail("no movie open");
    *info = {g_thp.header.width, g_thp.header.height, 0};
    return TRUE;
}

BOOL THPSimpleGetAudioInfo(THPAudioInfo* info)
{
    if (!g_thp.open || !info)
        return fail("no movie open");
    const THPMovieHeader& h = g_thp.header;
    // The frame rate is in thousandths: 300 frames at 29970 with 32000 Hz give 320320 samples. The
    // product needs 64 bits, and the result is capped at the 32-bit maximum.
    const u64 samples = (u64)h.frameCount * h.sampleRate * 1000 / h.frameRateMilli;
    *info = {h.audioChannels, h.sampleRate, samples > 0xFFFFFFFFu ? 0xFFFFFFFFu : (u32)samples, h.audioTracks};
    return TRUE;
}

u32 THPSimpleGetTotalFrame(void)
{
    return g_thp.open ? g_thp.header.frameCount : 0;
}

u32 THPSimpleCalcNeedMemory(void)
{
    return g_thp.open ? (u32)layout(nullptr) : 0;
}

BOOL THPSimpleSetBuffer(u8* buffer)
{
    if (!g_thp.open)
        return fail("no movie open");
    if (!buffer || ((uintptr_t)buffer & 31))
        return fail("the buffer must be 32-byte aligned");
    // The filled slots lie in the old buffer, so the movie has to be preloaded again after a
    // change.
    if (g_thp.preloaded)
        THPSimpleLoadStop();
    g_thp.buffer = buffer;
    layout(buffer);
    return TRUE;
}

BOOL THPSimplePreLoad(BOOL loop)
{
    if (!g_thp.open || !g_thp.buffer)
        return fail("no movie open or no buffer");
    THPSimpleLoadStop();
    g_thp.loop = loop != FALSE;
    // The condition does the work; a movie that does not loop and has fewer frames than slots ends
    // it early.
    for (u32 i = 0; i < THP_READ_BUFFERS && issueNextRead(); ++i) {
    }
    waitForReads();
    for (const Slot& s : g_thp.slots)
        if (s.state == SLOT_FAILED)
            return fail("a frame could not be read");
    g_thp.preloaded = true;
    return TRUE;
}

void THPSimpleLoadStop(void)
{
    // Cancelled reads report back through readDone and leave their slots.
    while (!g_thp.inFlight.empty()) {
        const size_t before = g_thp.inFlight.size();
        DVDCancel(&g_thp.file.cb);
        // Taken off by hand when the cancel reported nothing, so the loop is sure to end.
        if (g_thp.inFlight.size() == before)
            g_thp.inFlight.pop_front();
    }
    resetReading();
}

s32 THPSimpleDecode(s32 audioTrack)
{
    if (!g_thp.preloaded) {
        g_error = "not preloaded";
        return THP_DECODE_FAILED;
    }
    const THPMovieHeader& h = g_thp.header;
    if (!g_thp.loop && g_thp.nextDecode >= h.frameCount)
        return THP_DECODE_END;
    const u32 index = (u32)(g_thp.nextDecode % THP_READ_BUFFERS);
    Slot& s = g_thp.slots[index];
    if (s.state == SLOT_READING)
        waitForReads();
    const char* why = s.state == SLOT_READY ? nullptr : "a frame could not be read";
    THPFrameRecord r{};
    if (!why)
        why = THPParseFrameRecord(h, g_thp.slotData[index], g_thp.table[s.frame].size, r);
    // A movie without sound accepts any track number.
    if (!why && h.audioTracks > 0 && (audioTrack < 0 || (u32)audioTrack >= h.audioTracks))
        why = "no such audio track";
    if (!why)
        why = THPDecodeJpeg(g_thp.jpeg, r.jpeg, r.jpegSize, h.width, h.height, g_thp.rows);
    // nextDecode and the slot stay as they were, so the next call meets the same frame again,
    // while the texture keeps the last good picture.
    if (why) {
        g_error = why;
        return THP_DECODE_FAILED;
    }
    THPTileRGBA8(g_thp.rows, h.width, h.height, g_thp.texture);
    // The graphics chip reads main memory, not the processor's cache.
    DCFlushRange(g_thp.texture, THPTextureSize(h.width, h.height));
    // Set before recordAudio, which logs it as the sound's frame.
    g_thp.current = (s32)s.frame;
    if (h.audioTracks > 0)
        recordAudio(r, audioTrack);
    ++g_thp.nextDecode;
    // Only now may the slot be read into again: the frame record points into it until the picture
    // is decoded and the sound copied.
    s.state = SLOT_EMPTY;
    issueNextRead();
    return THP_DECODE_OK;
}

s32 THPSimpleDrawCurrentFrame(const GXRenderModeObj* rmode, u32 x, u32 y, u32 polygonW, u32 polygonH, f32 alpha)
{
    if (!g_thp.open || g_thp.current < 0 || !rmode)
        return -1;
    const THPMovieHeader& h = g_thp.header;
    Mtx44 proj;
    // Top 0 and bottom efbHeight make x and y pixels from the upper left corner, with y downwards.
    C_MTXOrtho(proj, 0.0f, (f32)rmode->efbHeight, 0.0f, (f32)rmode->fbWidth, 0.0f, 1.0f);
    GXSetProjection(proj, GX_ORTHOGRAPHIC);
    Mtx identity;
    PSMTXIdentity(identity);
    GXLoadPosMtxImm(identity, GX_PNMTX0);
    GXSetCurrentMtx(GX_PNMTX0);
    GXSetViewport(0.0f, 0.0f, (f32)rmode->fbWidth, (f32)rmode->efbHeight, 0.0f, 1.0f);
    GXSetScissor(0, 0, rmode->fbWidth, rmode->efbHeight);
    // No depth or alpha test, so the picture covers what was drawn before. The state set here
    // stays in force, and later drawing has to set its own.
    GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
    GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
    GXSetFog(GX_FOG_NONE, 0.0f, 0.0f, 0.0f, 0.0f, GXColor{0, 0, 0, 0});
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
    GXSetColorUpdate(GX_TRUE);

    GXSetNumChans(0);
    GXSetNumTexGens(1);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    GXInitTexObj(&g_thp.texObj, g_thp.texture, (u16)h.width, (u16)h.height, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP,
                 GX_FALSE);
    GXInitTexObjLOD(&g_thp.texObj, GX_NEAR, GX_NEAR, 0.0f, 0.0f, 0.0f, GX_FALSE, GX_FALSE, GX_ANISO_1);
    GXLoadTexObj(&g_thp.texObj, GX_TEXMAP0);

    // One stage: the picture's colour, the opacity as a konstant alpha.
    const f32 a = alpha < 0.0f ? 0.0f : alpha > 1.0f ? 1.0f : alpha;
    // Adding 0.5 rounds to the nearest step: an opacity of 0.5 becomes 128.
    GXSetTevKColor(GX_KCOLOR0, GXColor{255, 255, 255, (u8)(a * 255.0f + 0.5f)});
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
    GXSetTevSwapMode(GX_TEVSTAGE0, GX_TEV_SWAP0, GX_TEV_SWAP0);
    GXSetTevSwapModeTable(GX_TEV_SWAP0, GX_CH_RED, GX_CH_GREEN, GX_CH_BLUE, GX_CH_ALPHA);
    GXSetTevKColorSel(GX_TEVSTAGE0, GX_TEV_KCSEL_K0);
    GXSetTevKAlphaSel(GX_TEVSTAGE0, GX_TEV_KASEL_K0_A);
    // With the first three inputs zero, the stage passes the fourth through: colour from the
    // texture, alpha from the constant, so the picture's own alpha is ignored.
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST);
    GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);

    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT7, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT7, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
    const f32 x0 = (f32)x, y0 = (f32)y, x1 = (f32)x + (f32)polygonW, y1 = (f32)y + (f32)polygonH;
    GXBegin(GX_QUADS, GX_VTXFMT7, 4);
    GXPosition3f32(x0, y0, 0.0f);
    GXTexCoord2f32(0.0f, 0.0f);
    GXPosition3f32(x1, y0, 0.0f);
    GXTexCoord2f32(1.0f, 0.0f);
    GXPosition3f32(x1, y1, 0.0f);
    GXTexCoord2f32(1.0f, 1.0f);
    GXPosition3f32(x0, y1, 0.0f);
    GXTexCoord2f32(0.0f, 1.0f);
    GXEnd();
    return g_thp.current;
}

void THPSimpleAudioStart(void)
{
    // A repeated start is ignored, so starts counts only real ones.
    if (!g_thp.open || g_audio.playing)
        return;
    g_audio.playing = true;
    AIHostStreamStart();
    ++g_audio.starts;
    g_audio.startRetrace = VIGetRetraceCount();
}

void THPSimpleAudioStop(void)
{
    if (!g_audio.playing)
        return;
    g_audio.playing = false;
    AIHostStreamStop();
    ++g_audio.stops;
}

const THPHostAudioLog& THPHostAudio(void)
{
    return g_audio;
}

void THPHostResetAudio(void)
{
    g_audio = THPHostAudioLog{};
}

// Keeps the latest failure even after later calls succeed; only a successful THPSimpleInit clears
// it.
const char* THPHostLastError(void)
{
    return g_error;
}
