// The audio output: the WAV file of --wav, SDL2's audio device in a window,
// and the streamed track (the movie's sound) joined to the frames.
#include "ax/ai.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "ax/axInternal.h"
#include "host/host.h"

namespace {

struct Wav {
    FILE* file = nullptr;
    std::string path;
    u64 frames = 0;
};

// The streamed track at 32 kHz, and what its resampler carries between pushes.
struct Stream {
    bool playing = false;
    std::deque<s16> pairs; // left, right
    u32 rate = 0, channels = 0;
    u64 phase = 0;         // in 1/32000 of an input sample
    s16 previous[2] = {0, 0};
};

// The track waits at most two seconds; older samples make way.
constexpr size_t kStreamMax = 2 * 2 * AX_SAMPLE_RATE;

struct AIState {
    bool init = false;
    Wav wav;
    Stream stream;
    SDL_AudioDeviceID device = 0;
    bool threaded = false;
    // The device's share of the frame run last that it has not taken yet.
    s16 pending[2 * AX_FRAME_SAMPLES];
    u32 pendingAt = AX_FRAME_SAMPLES;
    bool exitHooked = false;
};
AIState& g_ai = *new AIState;

void putLE(u8* at, u32 v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        at[i] = u8(v >> (8 * i));
}

void writeWavHeader(Wav& w)
{
    const u64 data = w.frames * AX_FRAME_SAMPLES * 4;
    const u32 dataBytes = data > 0xFFFFFFFFull - 36 ? 0xFFFFFFFFu - 36 : u32(data);
    u8 h[44];
    std::memcpy(h, "RIFF", 4);
    putLE(h + 4, 36 + dataBytes, 4);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    putLE(h + 16, 16, 4);
    putLE(h + 20, 1, 2); // PCM
    putLE(h + 22, 2, 2);
    putLE(h + 24, AX_SAMPLE_RATE, 4);
    putLE(h + 28, AX_SAMPLE_RATE * 4, 4);
    putLE(h + 32, 4, 2);
    putLE(h + 34, 16, 2);
    std::memcpy(h + 36, "data", 4);
    putLE(h + 40, dataBytes, 4);
    std::fseek(w.file, 0, SEEK_SET);
    std::fwrite(h, 1, sizeof h, w.file);
    std::fseek(w.file, 0, SEEK_END);
}

void closeWav()
{
    Wav& w = g_ai.wav;
    if (!w.file)
        return;
    writeWavHeader(w);
    if (std::fclose(w.file) != 0)
        std::fprintf(stderr, "pim2: cannot write the sound into '%s'\n", w.path.c_str());
    w.file = nullptr;
}

void stopAtExit()
{
    AIHostStop();
}

void deviceCallback(void*, Uint8* stream, int bytes)
{
    AIHostPull(reinterpret_cast<s16*>(stream), u32(bytes) / 4);
}

void openDevice()
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::printf("WARNING: no audio device (%s); the sound is not heard\n", SDL_GetError());
        return;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = AX_SAMPLE_RATE;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 512;
    want.callback = deviceCallback;
    g_ai.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!g_ai.device) {
        std::printf("WARNING: no audio device (%s); the sound is not heard\n", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    g_ai.threaded = true;
    SDL_PauseAudioDevice(g_ai.device, 0);
}

} // namespace

void AIInit(u8*)
{
    g_ai.init = true;
}

BOOL AICheckInit(void)
{
    return g_ai.init;
}

u32 AIGetDSPSampleRate(void)
{
    return AI_SAMPLERATE_32KHZ;
}

void AIHostStart(void)
{
    const HostConfig& c = hostConfig();
    if (!g_ai.exitHooked) {
        g_ai.exitHooked = true;
        hostAtExit(stopAtExit);
        std::atexit(stopAtExit);
    }
    if (!c.wavFile.empty() && !g_ai.wav.file) {
        HostErrnoKeeper keepErrno;
        g_ai.wav.file = std::fopen(c.wavFile.c_str(), "wb");
        if (!g_ai.wav.file) {
            std::fprintf(stderr, "pim2: cannot write the sound into '%s'\n", c.wavFile.c_str());
            hostExit(1);
        }
        g_ai.wav.path = c.wavFile;
        g_ai.wav.frames = 0;
        writeWavHeader(g_ai.wav);
    }
    axHostStartClock();
    // A window on the virtual clock keeps the sound on it too, as headless.
    if (c.window && !c.virtualClock && !g_ai.device)
        openDevice();
}

void AIHostStop(void)
{
    // A fatal error on the device's own thread: it cannot wait for itself.
    if (OSHostInInterrupt()) {
        closeWav();
        return;
    }
    if (g_ai.device) {
        // The device's thread may be waiting for the interrupts; the program
        // is ending or the output stopping, so they come back on.
        OSEnableInterrupts();
        // Waits for a callback under way.
        SDL_CloseAudioDevice(g_ai.device);
        g_ai.device = 0;
        g_ai.threaded = false;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    AXExclusive x;
    closeWav();
}

BOOL AIHostThreaded(void)
{
    return g_ai.threaded;
}

void aiHostFrameDone(const s16* stereo)
{
    Wav& w = g_ai.wav;
    if (!w.file)
        return;
    std::fwrite(stereo, sizeof(s16), 2 * AX_FRAME_SAMPLES, w.file);
    ++w.frames;
}

void AIHostPull(s16* out, u32 frames)
{
    while (frames > 0) {
        if (g_ai.pendingAt == AX_FRAME_SAMPLES) {
            AXHostRunFrame();
            std::memcpy(g_ai.pending, axHostLastFrame(), sizeof g_ai.pending);
            g_ai.pendingAt = 0;
        }
        const u32 n = std::min(frames, AX_FRAME_SAMPLES - g_ai.pendingAt);
        std::memcpy(out, g_ai.pending + 2 * g_ai.pendingAt, n * 4);
        g_ai.pendingAt += n;
        out += 2 * n;
        frames -= n;
    }
}

void AIHostStreamStart(void)
{
    AXExclusive x;
    g_ai.stream.playing = true;
}

void AIHostStreamStop(void)
{
    AXExclusive x;
    g_ai.stream = Stream{};
}

void AIHostStreamPush(const s16* samples, u32 count, u32 channels, u32 rate)
{
    if (!samples || channels < 1 || channels > 2 || rate == 0 || rate > 192000)
        return;
    AXExclusive x;
    Stream& s = g_ai.stream;
    if (s.rate != rate || s.channels != channels) {
        s.rate = rate;
        s.channels = channels;
        s.phase = 0;
        s.previous[0] = s.previous[1] = 0;
    }
    // Linear steps between the input samples, rate / 32000 of a sample apart.
    for (u32 i = 0; i < count; ++i) {
        const s16 now[2] = {samples[i * channels], samples[i * channels + channels - 1]};
        for (; s.phase < AX_SAMPLE_RATE; s.phase += rate)
            for (int c = 0; c < 2; ++c) {
                const s32 d = s32(now[c]) - s.previous[c];
                s.pairs.push_back(s16(s.previous[c] + d * s32(s.phase) / s32(AX_SAMPLE_RATE)));
            }
        s.phase -= AX_SAMPLE_RATE;
        s.previous[0] = now[0];
        s.previous[1] = now[1];
    }
    while (s.pairs.size() > kStreamMax)
        s.pairs.pop_front();
}

void aiHostMixStream(f32* left, f32* right)
{
    Stream& s = g_ai.stream;
    if (!s.playing)
        return;
    for (u32 k = 0; k < AX_FRAME_SAMPLES && s.pairs.size() >= 2; ++k) {
        left[k] += s.pairs.front();
        s.pairs.pop_front();
        right[k] += s.pairs.front();
        s.pairs.pop_front();
    }
}
