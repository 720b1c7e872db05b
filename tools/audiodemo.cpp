// audiodemo OUT: plays the audio stand-in through a scripted five seconds,
// headless and the same every run, into OUT/audiodemo.wav (32 kHz stereo)
// and OUT/voices.txt (what happened, and every 100 ms which voices play at
// which priorities):
//   0.0 s  a two-channel song starts (an organ on channel 0, a plucked bass
//          with a release on channel 1); at its second bar the tempo goes
//          from 120 to 180 beats a minute
//   0.0 s  a looped tone effect (400 Hz, left) at pitch 1; at 1.0 s pitch 1.5
//   1.5 s  the tone stops; one-shot clicks at 1.5, 1.75 and 2.0 s (right)
//   2.5 s  64 effect voices (quiet tones at priority 31) take every voice,
//          the song's among them; at 3.5 s they stop and the song plays on
// Effects are programmed as the game's voices are (priority 31, the blocks
// given with interrupts disabled); the song's bank is written with the
// tools' bank writer.
#include "adpcm/dspAdpcm.h"
#include "ax/am.h"
#include "ax/ax.h"
#include "ax/mix.h"
#include "bank/bankBuild.h"
#include "bank/midiWrite.h"
#include "movie/movieWrite.h"
#include "os/os.h"
#include "seq/seq.h"
#include "vm/vm.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr float kPi = 3.14159265f;

// One sample of each: n samples of a waveform f(i).
template <class F>
std::vector<int16_t> wave(uint32_t n, F f)
{
    std::vector<int16_t> pcm(n);
    for (uint32_t i = 0; i < n; ++i)
        pcm[i] = int16_t(std::lround(f(float(i))));
    return pcm;
}

struct Sample {
    uint32_t address = 0; // auxiliary-RAM byte address
    dspadpcm::Header header;
};

Sample upload(const std::vector<int16_t>& pcm, uint32_t rate, bool looped)
{
    const uint32_t from = 0;
    dspadpcm::Context loop;
    std::vector<uint8_t> frames = dspadpcm::encode(pcm, looped ? &from : nullptr, &loop);
    Sample s;
    s.header = dspadpcm::encodedHeader(uint32_t(pcm.size()), rate, frames, looped, 0, loop);
    s.address = AMPushData(frames.data(), uint32_t(frames.size()));
    return s;
}

// Starts an effect voice as the game's voices start: priority 31, every block
// given with the audio frame held off.
AXVPB* startEffect(const Sample& s, float pitch, int level, int pan)
{
    AXVPB* v = AXAcquireVoice(31, nullptr, 0);
    if (!v)
        return nullptr;
    const dspadpcm::Header& h = s.header;
    const uint32_t base = 2 * s.address;
    const uint32_t loop = h.looped ? base + h.loopStart : 2 * AMGetZeroBuffer() + 2;
    const uint32_t end = base + h.loopEnd, current = base + 2;
    const AXPBADDR addr = {h.looped, AX_PB_FORMAT_ADPCM, uint16_t(loop >> 16), uint16_t(loop),
                           uint16_t(end >> 16), uint16_t(end), uint16_t(current >> 16), uint16_t(current)};
    AXPBADPCM adpcm = {};
    for (int i = 0; i < 16; ++i)
        adpcm.a[i / 2][i % 2] = uint16_t(h.coefs[i]);
    adpcm.pred_scale = h.initial.ps;
    const AXPBADPCMLOOP adpcmLoop = {h.loop.ps, uint16_t(h.loop.yn1), uint16_t(h.loop.yn2)};
    const AXPBSRC src = {};
    const AXPBVE ve = {AX_VE_UNITY, 0};
    const BOOL old = OSDisableInterrupts();
    AXSetVoiceType(v, AX_PB_TYPE_NORMAL);
    AXSetVoiceAddr(v, &addr);
    AXSetVoiceAdpcm(v, &adpcm);
    AXSetVoiceAdpcmLoop(v, &adpcmLoop);
    AXSetVoiceVe(v, &ve);
    AXSetVoiceSrcType(v, AX_SRC_TYPE_4TAP_8K);
    AXSetVoiceSrc(v, &src);
    AXSetVoiceSrcRatio(v, pitch * float(h.rate) / float(AX_SAMPLE_RATE));
    MIXInitChannel(v, 0, level, MIX_SILENCE, MIX_SILENCE, pan, 127, 0);
    AXSetVoiceState(v, AX_PB_STATE_RUN);
    OSRestoreInterrupts(old);
    return v;
}

void stopEffect(AXVPB*& v)
{
    if (!v)
        return;
    AXSetVoiceState(v, AX_PB_STATE_STOP);
    MIXReleaseChannel(v);
    AXFreeVoice(v);
    v = nullptr;
}

// The song: 96 ticks a quarter, four quarters a bar, four bars; channel 0 an
// arpeggio of quarters, channel 1 a half-note bass; 180 beats a minute from
// the second bar.
std::vector<uint8_t> song()
{
    midiwrite::Track conductor, organ, bass;
    conductor.tempo(0, 500000).tempo(4 * 96, 333333).end(12 * 96);
    organ.at(0, {0xC0, 0}).at(0, {0xB0, 7, 110}).at(0, {0xB0, 10, 40});
    const uint8_t arpeggio[] = {60, 64, 67, 72, 62, 65, 69, 74, 64, 67, 71, 76, 60, 64, 67, 72};
    uint32_t gap = 0;
    for (uint8_t key : arpeggio) {
        organ.at(gap, {0x90, key, 100}).at(90, {0x80, key, 0});
        gap = 6;
    }
    organ.end(6);
    bass.at(0, {0xC1, 1}).at(0, {0xB1, 10, 90});
    const uint8_t roots[] = {36, 36, 38, 38, 40, 40, 36, 36};
    gap = 0;
    for (uint8_t key : roots) {
        bass.at(gap, {0x91, key, 120}).at(150, {0x81, key, 0});
        gap = 42;
    }
    bass.end(42);
    return midiwrite::file(1, 96, {conductor, organ, bass});
}

Bank songBank()
{
    Bank b;
    b.programs.resize(2);
    BankZone organ;
    organ.rootKey = 60;
    organ.rate = 32000;
    organ.looped = true;
    organ.loopStart = 0;
    // 261.6 Hz at key 60: 8 periods of 122.3 samples, close enough to loop.
    organ.pcm = wave(978, [](float i) {
        const float p = 2.0f * kPi * i * 8.0f / 978.0f;
        return 5000.0f * (std::sin(p) + 0.5f * std::sin(2.0f * p) + 0.25f * std::sin(4.0f * p));
    });
    organ.file = "organ";
    organ.releaseMs = 80;
    BankZone bass;
    bass.rootKey = 36;
    bass.rate = 16000;
    bass.releaseMs = 200;
    // 65.4 Hz at key 36, decaying over a second.
    bass.pcm = wave(16000, [](float i) {
        const float t = i / 16000.0f;
        return 12000.0f * std::exp(-3.0f * t) * std::sin(2.0f * kPi * 65.4f * t) * (1.0f + 0.3f * std::sin(2.0f * kPi * 130.8f * t));
    });
    bass.file = "bass";
    b.programs[0].zones = {organ};
    b.programs[1].zones = {bass};
    return b;
}

struct Capture {
    std::vector<int16_t> samples;
};

void capture(const s16* stereo, u32 frames, void* context)
{
    auto* c = static_cast<Capture*>(context);
    c->samples.insert(c->samples.end(), stereo, stereo + 2 * frames);
}

void frameCallback()
{
    SEQRunAudioFrame();
    SYNRunAudioFrame();
    MIXUpdateSettings();
}

// Voices in use by priority: released music (1), music (15-16), effects (31).
std::string voiceLine(uint32_t frame)
{
    uint32_t released = 0, music = 0, effects = 0;
    std::string ratios;
    for (u32 i = 0; i < AX_MAX_VOICES; ++i) {
        const AXVPB* v = AXHostVoice(i);
        if (v->priority == AX_PRIORITY_FREE)
            continue;
        if (v->priority == 31)
            ++effects;
        else if (v->priority == 1)
            ++released;
        else
            ++music;
        if (v->priority != 31 || effects <= 2) {
            char buf[48];
            std::snprintf(buf, sizeof buf, " %u:p%u/%s/%.4f", i, v->priority, v->pb.state ? "run" : "stop",
                          double(uint32_t(v->pb.src.ratioHi) << 16 | v->pb.src.ratioLo) / 65536.0);
            ratios += buf;
        }
    }
    char head[96];
    std::snprintf(head, sizeof head, "%6.2f s  music %2u released %2u effects %2u |", double(frame) / 200.0, music,
                  released, effects);
    return head + ratios;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: audiodemo OUT\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(out, ec);

    static u32 arTable[2];
    ARInit(arTable, 2);
    const u32 aram = ARAlloc(0x800000);
    AXInit();
    MIXInit();
    SYNInit();
    SEQInit();
    AMInit(aram, 0x800000);
    MIXSetSoundMode(MIX_SOUND_MODE_STEREO);
    AXRegisterCallback(frameCallback);
    Capture cap;
    AXHostSetOutput(capture, &cap);

    // The song's bank and the song, named for the sequencer as a loader would.
    std::vector<uint8_t> wt, pcm;
    buildBank(songBank(), wt, pcm);
    const u32 bankAddress = AMPushData(pcm.data(), u32(pcm.size()));
    std::vector<uint8_t> mid = song();
    SYNHostSetSource(wt.data(), u32(wt.size()), "music/gcbanks/demo.wt");
    SYNHostSetSource(mid.data(), u32(mid.size()), "music\\demo.mid");
    SEQSEQUENCE sequence{};
    SEQAddSequence(&sequence, mid.data(), wt.data(), bankAddress, AMGetZeroBuffer(), 16, 15, 1);
    SEQSetVolume(&sequence, -60);

    // The effects: 400 Hz (80 samples a period, 8 of them looped) and a click.
    const Sample tone = upload(wave(640, [](float i) { return 9000.0f * std::sin(2.0f * kPi * i / 80.0f); }), 32000, true);
    uint32_t noise = 12345;
    const Sample click = upload(wave(480, [&](float i) {
                                    noise = noise * 214013u + 2531011u;
                                    return float(int(noise >> 16 & 0x7FFF) - 16384) * std::exp(-i / 60.0f);
                                }),
                                32000, false);

    std::string log = "audiodemo: 32 kHz stereo, 160 samples (5 ms) a frame\n";
    auto event = [&](uint32_t frame, const std::string& what) {
        char head[32];
        std::snprintf(head, sizeof head, "%6.2f s  ", double(frame) / 200.0);
        log += head + what + "\n";
    };
    AXVPB* toneVoice = nullptr;
    std::vector<AXVPB*> crowd, clicks;
    const uint32_t total = 1000;
    for (uint32_t frame = 0; frame < total; ++frame) {
        switch (frame) {
        case 0:
            SEQSetState(&sequence, SEQ_STATE_RUNLOOPED);
            event(frame, "song runs");
            toneVoice = startEffect(tone, 1.0f, -80, 16);
            event(frame, "tone at pitch 1");
            break;
        case 200:
            AXSetVoiceSrcRatio(toneVoice, 1.5f);
            event(frame, "tone at pitch 1.5");
            break;
        case 300:
            stopEffect(toneVoice);
            event(frame, "tone stops");
            [[fallthrough]];
        case 350:
        case 400:
            clicks.push_back(startEffect(click, 1.0f, -40, 112));
            event(frame, "click");
            break;
        case 500: {
            const u32 before = SYNHostActiveNotes(SEQHostSynth(&sequence));
            for (int i = 0; i < AX_MAX_VOICES; ++i)
                if (AXVPB* v = startEffect(tone, 0.5f + float(i) / 64.0f, -260, i * 2))
                    crowd.push_back(v);
            event(frame, std::to_string(crowd.size()) + " effect voices at priority 31; song notes " +
                             std::to_string(before) + " -> " +
                             std::to_string(SYNHostActiveNotes(SEQHostSynth(&sequence))));
            break;
        }
        case 700:
            for (AXVPB*& v : crowd)
                stopEffect(v);
            crowd.clear();
            event(frame, "effect voices stop");
            break;
        default: break;
        }
        AXHostRunFrame();
        // A one-shot at its end gives its voice back, as the game's do.
        for (AXVPB*& v : clicks)
            if (v && v->pb.state == AX_PB_STATE_STOP)
                stopEffect(v);
        if (frame % 20 == 19)
            log += voiceLine(frame + 1) + "\n";
    }
    SEQRemoveSequence(&sequence);

    std::string error;
    if (!writeWav((out / "audiodemo.wav").string(), AX_SAMPLE_RATE, 2, cap.samples, error)) {
        std::fprintf(stderr, "audiodemo: %s\n", error.c_str());
        return 1;
    }
    FILE* f = std::fopen((out / "voices.txt").string().c_str(), "w");
    if (!f || std::fputs(log.c_str(), f) < 0 || std::fclose(f) != 0) {
        std::fprintf(stderr, "audiodemo: cannot write %s\n", (out / "voices.txt").string().c_str());
        return 1;
    }
    return 0;
}
