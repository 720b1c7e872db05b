#include "seq/seq.h"

#include "ax/ax.h"
#include "os/os.h"
#include "seq/midiFile.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <vector>

namespace {

// Microseconds of one audio frame, and the fixed point of elapsed time.
constexpr u64 kFrameMicros = u64(AX_FRAME_SAMPLES) * 1000000u / AX_SAMPLE_RATE;
constexpr u64 kTimeOne = 1u << 16;
// A quarter note until the file says otherwise: 120 beats a minute.
constexpr u32 kDefaultTempo = 500000;

f32 g_masterTempo = 1.0f;

std::vector<std::string>* g_trace = nullptr;
u32 g_traced = 0; // sequences added while traced

void trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
void trace(const char* format, ...)
{
    if (!g_trace)
        return;
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    g_trace->push_back(line);
}

} // namespace

// The position is kept as a tick where the tempo last changed plus the time
// since (in 1/65536 microseconds), so that every tempo and factor gives
// exactly the ticks its time makes, without a rounded step adding up.
struct SEQHostSequence {
    MIDISong song;
    SYNSYNTH synth{};
    u32 state = SEQ_STATE_STOP;
    s32 volume = 0;
    size_t next = 0;   // the first event not played yet
    u64 baseTick = 0;  // tick at the last tempo change (or the start)
    u64 elapsed = 0;   // time since then
    u32 tempo = kDefaultTempo;
    SEQSEQUENCE* owner = nullptr;
    u32 traceNumber = 0;

    u64 tick() const
    {
        // Ticks per microsecond: division / tempo (per quarter), or division
        // / 1,000,000 for a time code division.
        const u64 perQuarter = song.smpte ? 1000000u : tempo;
        return baseTick + elapsed * song.division / (u64(perQuarter) * kTimeOne);
    }

    void rewind()
    {
        next = 0;
        baseTick = 0;
        elapsed = 0;
        tempo = kDefaultTempo;
    }

    // A tempo change at tick t (reached already): the time past t runs on at
    // the new tempo.
    void changeTempo(u64 t, u32 newTempo)
    {
        if (song.smpte)
            return;
        const u64 spent = (t - baseTick) * u64(tempo) * kTimeOne / song.division;
        elapsed = elapsed > spent ? elapsed - spent : 0;
        baseTick = t;
        tempo = newTempo;
    }

    void frame()
    {
        const u64 now = tick();
        while (next < song.events.size() && song.events[next].tick <= now) {
            const MIDIEvent& e = song.events[next++];
            if (e.status == 0xFF) {
                changeTempo(e.tick, e.tempo);
            } else {
                const u8 msg[3] = {e.status, e.data1, e.data2};
                SYNMidiInput(&synth, msg);
            }
        }
        const f32 factor = g_masterTempo > 0.0f ? g_masterTempo : 0.0f;
        elapsed += u64(std::lround(double(kFrameMicros * kTimeOne) * double(factor)));
        // The song's length played: the next frame starts it again.
        if (tick() >= song.endTick) {
            SYNAllNotesOff(&synth);
            rewind();
        }
    }
};

namespace {

std::vector<SEQHostSequence*>& sequences()
{
    static std::vector<SEQHostSequence*> s;
    return s;
}

// Changes made from the game's thread hold the audio frame off.
struct FrameHeldOff {
    BOOL old = OSDisableInterrupts();
    ~FrameHeldOff() { OSRestoreInterrupts(old); }
};

} // namespace

void SEQInit(void)
{
    g_masterTempo = 1.0f;
}

void SEQQuit(void)
{
    FrameHeldOff held;
    for (SEQHostSequence* s : sequences()) {
        SYNQuitSynth(&s->synth);
        s->owner->host = nullptr;
        delete s;
    }
    sequences().clear();
}

void SEQAddSequence(SEQSEQUENCE* sequence, u8* midiStream, u8* wavetable, u32 aramBase, u32 zeroBase,
                    u32 priorityVoiceAlloc, u32 priorityNoteOn, u32 priorityNoteRelease)
{
    u32 size = 0;
    std::string name, why;
    if (!SYNHostSourceOf(midiStream, &size, &name))
        OSPanic(__FILE__, __LINE__, "SEQAddSequence(): the MIDI data at %p was not named with its size",
                static_cast<void*>(midiStream));
    auto* s = new SEQHostSequence;
    if (!MIDIParse(midiStream, size, s->song, why)) {
        delete s;
        OSPanic(__FILE__, __LINE__, "'%s': %s", name.c_str(), why.c_str());
    }
    SYNInitSynth(&s->synth, wavetable, aramBase, zeroBase, priorityVoiceAlloc, priorityNoteOn,
                 priorityNoteRelease);
    s->owner = sequence;
    if (g_trace) {
        s->traceNumber = ++g_traced;
        trace("SEQAddSequence #%u %s %u %u %u", s->traceNumber, name.c_str(), priorityVoiceAlloc, priorityNoteOn,
              priorityNoteRelease);
    }
    FrameHeldOff held;
    sequence->host = s;
    sequences().push_back(s);
}

void SEQRemoveSequence(SEQSEQUENCE* sequence)
{
    if (!sequence || !sequence->host)
        return;
    SEQHostSequence* s = sequence->host;
    trace("SEQRemoveSequence #%u", s->traceNumber);
    {
        FrameHeldOff held;
        auto& all = sequences();
        all.erase(std::remove(all.begin(), all.end(), s), all.end());
        sequence->host = nullptr;
    }
    SYNQuitSynth(&s->synth);
    delete s;
}

void SEQSetState(SEQSEQUENCE* sequence, u32 state)
{
    if (state != SEQ_STATE_STOP && state != SEQ_STATE_RUNLOOPED && state != SEQ_STATE_PAUSE)
        OSPanic(__FILE__, __LINE__, "SEQSetState(): state %u is not 0, 2 or 3", state);
    if (!sequence || !sequence->host)
        return;
    trace("SEQSetState #%u %u", sequence->host->traceNumber, state);
    FrameHeldOff held;
    SEQHostSequence& s = *sequence->host;
    if (state != SEQ_STATE_RUNLOOPED)
        SYNAllNotesOff(&s.synth);
    if (state == SEQ_STATE_STOP)
        s.rewind();
    s.state = state;
}

u32 SEQGetState(SEQSEQUENCE* sequence)
{
    return sequence && sequence->host ? sequence->host->state : SEQ_STATE_STOP;
}

void SEQSetVolume(SEQSEQUENCE* sequence, s32 dB)
{
    if (!sequence || !sequence->host)
        return;
    trace("SEQSetVolume #%u %d", sequence->host->traceNumber, int(dB));
    sequence->host->volume = dB;
    SYNSetMasterVolume(&sequence->host->synth, dB);
}

s32 SEQGetVolume(SEQSEQUENCE* sequence)
{
    return sequence && sequence->host ? sequence->host->volume : 0;
}

void setMasterTempo(f32 factor)
{
    trace("setMasterTempo %g", double(factor));
    FrameHeldOff held;
    g_masterTempo = std::isfinite(factor) ? factor : 0.0f;
}

void SEQRunAudioFrame(void)
{
    for (SEQHostSequence* s : sequences())
        if (s->state == SEQ_STATE_RUNLOOPED)
            s->frame();
}

u64 SEQHostGetTick(SEQSEQUENCE* sequence)
{
    return sequence && sequence->host ? sequence->host->tick() : 0;
}

SYNSYNTH* SEQHostSynth(SEQSEQUENCE* sequence)
{
    return sequence && sequence->host ? &sequence->host->synth : nullptr;
}

void SEQHostTraceCalls(std::vector<std::string>* log)
{
    g_trace = log;
    g_traced = 0;
}
