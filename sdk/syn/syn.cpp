/*
 * Turns MIDI channel messages into AX voices and keeps, for each synth, a list of the notes
 * holding them. SYNMidiInput sorts the messages; noteOn sets up a voice from the zone that
 * matches, noteOff starts a release, and SYNRunAudioFrame fades it frame by frame until the voice
 * is freed. A note whose voice pointer is null is dead: several paths only clear the pointer, and
 * sweep erases the entry later. The synths share one list, which the callback for stolen voices
 * searches. A wavetable's size has to be registered before SYNInitSynth is given its address.
 */
#include "syn/syn.h"

#include "ax/am.h"
#include "ax/mix.h"
#include "os/os.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace {

struct Source {
    u32 size;
    std::string name;
};

// Built at the first call, so it can be used whatever the order in which static objects are set
// up.
std::map<const void*, Source>& sources()
{
    static std::map<const void*, Source> s;
    return s;
}

// zone points into the owning synth's wavetable, which stays unchanged after SYNInitSynth. The
// release counters are in audio frames: the whole fade and what is left of it.
struct Note {
    AXVPB* voice = nullptr;
    const SYNZone* zone = nullptr;
    u8 channel = 0, key = 0, velocity = 0;
    bool released = false;
    u32 releaseFrames = 0, releaseLeft = 0;
};

struct Channel {
    u8 program = 0;
    u8 volume = 100;
    u8 pan = 64;
};

// Tenths of a decibel of a MIDI value 0..127 read as an amplitude squared
// (velocity, volume): 127 is 0 dB, 0 silent.
int midiLevel(u8 v)
{
    // The logarithm of 0 is minus infinity, which has no int value.
    if (v == 0)
        return MIX_SILENCE;
    // A squared amplitude is 40 * log10 in decibels, hence 400 in tenths: 64 gives -119 (-11.9
    // dB), and the default volume of 100 gives -41.
    return int(400.0f * std::log10(float(v) / 127.0f));
}

} // namespace

struct SYNHostSynth {
    SYNWavetable wt;
    u32 aramBase = 0, zeroBase = 0;
    u32 prioAlloc = 0, prioNoteOn = 0, prioRelease = 0;
    s32 masterVolume = 0;
    Channel channels[SYN_CHANNELS];
    std::vector<Note> notes; // sounding, in the order they started
    SYNSYNTH* owner = nullptr;
};

namespace {

std::vector<SYNHostSynth*>& synths()
{
    static std::vector<SYNHostSynth*> s;
    return s;
}

// Adding decibels multiplies the two amplitudes. The sum is held at the mixer's floor, which two
// quiet values could pass.
int inputLevel(const SYNHostSynth& s, const Note& n)
{
    return std::max(midiLevel(n.velocity) + midiLevel(s.channels[n.channel].volume), MIX_SILENCE);
}

// The fader of a note: the synth's master level, less the fade of a release.
int faderLevel(const SYNHostSynth& s, const Note& n)
{
    if (!n.released || n.releaseFrames == 0)
        return s.masterVolume;
    if (n.releaseLeft == 0)
        return MIX_SILENCE;
    // 200 * log10 makes the amplitude fall in a straight line: with half the frames left the fader
    // is 60 tenths (6 dB) below the master level.
    const float left = float(n.releaseLeft) / float(n.releaseFrames);
    return std::max(s.masterVolume + int(200.0f * std::log10(left)), MIX_SILENCE);
}

// The mixer channel is detached while the voice is still held. Clearing the pointer makes a second
// call harmless and marks the note for sweep.
void freeVoice(Note& n)
{
    if (!n.voice)
        return;
    AXSetVoiceState(n.voice, AX_PB_STATE_STOP);
    MIXReleaseChannel(n.voice);
    AXFreeVoice(n.voice);
    n.voice = nullptr;
}

// A voice taken away by a higher priority: the note no longer sounds.
void dropped(void* vpb)
{
    // Entries are only marked here, not erased, so a loop over the notes that is under way keeps
    // valid iterators.
    for (SYNHostSynth* s : synths())
        for (Note& n : s->notes)
            if (n.voice == vpb)
                n.voice = nullptr;
}

// Keeps the order of the remaining notes, which SYNHostNoteVoice counts by. It moves entries, so
// it must not run inside a loop over the notes.
void sweep(SYNHostSynth& s)
{
    s.notes.erase(std::remove_if(s.notes.begin(), s.notes.end(), [](const Note& n) { return !n.voice; }),
                  s.notes.end());
}

void release(SYNHostSynth& s, Note& n)
{
    // A second release must not start the fade again.
    if (n.released || !n.voice)
        return;
    n.released = true;
    // Rounded up to whole audio frames: at 5 ms a frame, 12 ms become 3 frames. Only a release
    // time of 0 gives 0.
    n.releaseFrames = (n.zone->releaseMs * AX_SAMPLE_RATE / 1000 + AX_FRAME_SAMPLES - 1) / AX_FRAME_SAMPLES;
    n.releaseLeft = n.releaseFrames;
    if (n.releaseFrames == 0) {
        freeVoice(n);
        return;
    }
    AXSetVoicePriority(n.voice, s.prioRelease);
}

void noteOff(SYNHostSynth& s, u8 channel, u8 key)
{
    for (Note& n : s.notes)
        if (n.channel == channel && n.key == key && !n.released)
            release(s, n);
    sweep(s);
}

void noteOn(SYNHostSynth& s, u8 channel, u8 key, u8 velocity)
{
    // Striking a key again releases its earlier note, which may fade on beside the new one and
    // still counts towards SYN_MAX_NOTES.
    noteOff(s, channel, key);
    const SYNZone* z = SYNFindZone(s.wt, s.channels[channel].program, key);
    if (!z || s.notes.size() >= SYN_MAX_NOTES)
        return;
    AXVPB* v = AXAcquireVoice(s.prioAlloc, dropped, 0);
    if (!v)
        return;
    Note n;
    n.voice = v;
    n.zone = z;
    n.channel = channel;
    n.key = key;
    n.velocity = velocity;

    // Voice addresses count nibbles, so byte addresses are doubled; the zone's end and loopStart
    // are nibbles already. Byte 0x1008 becomes 0x2010, and play starts at 0x2012, past the frame's
    // two header nibbles.
    const u32 base = 2 * (s.aramBase + z->offset);
    const u32 loop = z->looped ? base + z->loopStart : 2 * s.zeroBase + 2;
    const u32 end = base + z->end, current = base + 2;
    const AXPBADDR addr = {u16(z->looped ? AX_PB_LOOP_ON : AX_PB_LOOP_OFF), AX_PB_FORMAT_ADPCM,
                           u16(loop >> 16), u16(loop), u16(end >> 16), u16(end), u16(current >> 16),
                           u16(current)};
    AXPBADPCM adpcm = {};
    // The sixteen coefficients form eight pairs: coefs[5] goes to a[2][1].
    for (int i = 0; i < 16; ++i)
        adpcm.a[i / 2][i % 2] = u16(z->coefs[i]);
    adpcm.gain = z->gain;
    adpcm.pred_scale = z->predScale;
    adpcm.yn1 = u16(z->yn1);
    adpcm.yn2 = u16(z->yn2);
    const AXPBADPCMLOOP adpcmLoop = {z->loopPredScale, u16(z->loopYn1), u16(z->loopYn2)};
    const AXPBSRC src = {};
    const AXPBVE ve = {AX_VE_UNITY, 0};
    // Resampled from the root key, in equal-tempered semitones.
    const float ratio = float(z->rate) / float(AX_SAMPLE_RATE) *
                        std::exp2(float(int(key) - int(z->rootKey)) / 12.0f);
    AXSetVoiceType(v, AX_PB_TYPE_NORMAL);
    AXSetVoiceAddr(v, &addr);
    AXSetVoiceAdpcm(v, &adpcm);
    AXSetVoiceAdpcmLoop(v, &adpcmLoop);
    AXSetVoiceVe(v, &ve);
    AXSetVoiceSrcType(v, AX_SRC_TYPE_4TAP_8K);
    AXSetVoiceSrc(v, &src);
    // The source block set above has a ratio field of its own, so the ratio must follow it.
    AXSetVoiceSrcRatio(v, ratio);
    MIXInitChannel(v, 0, inputLevel(s, n), MIX_SILENCE, MIX_SILENCE, s.channels[channel].pan, 127,
                   faderLevel(s, n));
    // The allocation priority decided which voices this note could displace; from here the note-on
    // priority decides what can displace it.
    AXSetVoicePriority(v, s.prioNoteOn);
    AXSetVoiceState(v, AX_PB_STATE_RUN);
    s.notes.push_back(n);
}

void control(SYNHostSynth& s, u8 channel, u8 number, u8 value)
{
    Channel& c = s.channels[channel];
    if (number == 7) {
        // Stored before the loop, because inputLevel reads the channel's volume. Fading notes
        // follow the change too.
        c.volume = value;
        for (Note& n : s.notes)
            if (n.channel == channel && n.voice)
                MIXSetInput(n.voice, inputLevel(s, n));
    } else if (number == 10) {
        c.pan = value;
        for (Note& n : s.notes)
            if (n.channel == channel && n.voice)
                MIXSetPan(n.voice, value);
    } else if (number == 123) {
        for (Note& n : s.notes)
            if (n.channel == channel)
                release(s, n);
        sweep(s);
    }
}

// Counts to the end of everything handed out, so it is an upper bound on the bank's own data. An
// address outside the block gives 0, which refuses a wavetable that declares samples.
u32 uploadedBytesAt(u32 aramBase)
{
    // The manager hands its block out upwards from the silence at its start.
    const u64 first = u64(AMGetZeroBuffer()) + AM_ZERO_BUFFER_SIZE, end = u64(AMGetZeroBuffer()) + AMHostUsed();
    if (AMGetZeroBuffer() == 0 || aramBase < first || aramBase >= end)
        return 0;
    return u32(end - aramBase);
}

} // namespace

void SYNInit(void) {}

void SYNQuit(void)
{
    const BOOL old = OSDisableInterrupts();
    for (SYNHostSynth* s : synths()) {
        for (Note& n : s->notes)
            freeVoice(n);
        // Clears the caller's handle, so later calls with it return early. The SYNSYNTH must
        // therefore stay in place for as long as its synth exists.
        s->owner->host = nullptr;
        delete s;
    }
    synths().clear();
    OSRestoreInterrupts(old);
    sources().clear();
}

void SYNHostSetSource(const void* data, u32 size, const char* name)
{
    sources()[data] = Source{size, name ? name : ""};
}

bool SYNHostSourceOf(const void* data, u32* size, std::string* name)
{
    const auto it = sources().find(data);
    if (it == sources().end())
        return false;
    if (size)
        *size = it->second.size;
    if (name)
        *name = it->second.name;
    return true;
}

void SYNInitSynth(SYNSYNTH* synth, u8* wavetable, u32 aramBase, u32 zeroBase, u32 priorityVoiceAlloc,
                  u32 priorityNoteOn, u32 priorityNoteRelease)
{
    u32 size = 0;
    std::string name;
    if (!SYNHostSourceOf(wavetable, &size, &name))
        OSPanic(__FILE__, __LINE__, "SYNInitSynth(): the wavetable at %p was not named with its size", wavetable);
    auto* s = new SYNHostSynth;
    std::string why;
    if (!SYNParseWavetable(wavetable, size, uploadedBytesAt(aramBase), s->wt, why))
        OSPanic(__FILE__, __LINE__, "'%s': %s", name.c_str(), why.c_str());
    s->aramBase = aramBase;
    s->zeroBase = zeroBase;
    s->prioAlloc = priorityVoiceAlloc;
    s->prioNoteOn = priorityNoteOn;
    s->prioRelease = priorityNoteRelease;
    s->owner = synth;
    // The synth is published only when complete, with interrupts off, so the audio frame cannot
    // meet a half-built one.
    const BOOL old = OSDisableInterrupts();
    synth->host = s;
    synths().push_back(s);
    OSRestoreInterrupts(old);
}

void SYNQuitSynth(SYNSYNTH* synth)
{
    if (!synth || !synth->host)
        return;
    const BOOL old = OSDisableInterrupts();
    SYNHostSynth* s = synth->host;
    for (Note& n : s->notes)
        freeVoice(n);
    auto& all = synths();
    all.erase(std::remove(all.begin(), all.end(), s), all.end());
    synth->host = nullptr;
    OSRestoreInterrupts(old);
    // Off the list by now, so neither the audio frame nor dropped can reach it.
    delete s;
}

void SYNMidiInput(SYNSYNTH* synth, const u8* input)
{
    if (!synth || !synth->host)
        return;
    SYNHostSynth& s = *synth->host;
    // Removes notes whose voices were stolen, so that noteOn's limit counts only notes that still
    // hold one.
    sweep(s);
    const u8 channel = input[0] & 15, d1 = input[1] & 0x7F, d2 = input[2] & 0x7F;
    switch (input[0] & 0xF0) {
    case 0x80: noteOff(s, channel, d1); break;
    case 0x90:
        // In MIDI a note-on with velocity 0 is a note-off.
        if (d2 == 0)
            noteOff(s, channel, d1);
        else
            noteOn(s, channel, d1, d2);
        break;
    case 0xB0: control(s, channel, d1, d2); break;
    // Only later notes use the new program; sounding ones keep their zone.
    case 0xC0: s.channels[channel].program = d1; break;
    default: break;
    }
}

void SYNSetMasterVolume(SYNSYNTH* synth, s32 dB)
{
    if (!synth || !synth->host)
        return;
    const BOOL old = OSDisableInterrupts();
    synth->host->masterVolume = std::clamp(dB, s32(MIX_SILENCE), s32(0));
    // Going through faderLevel keeps a fading note at its point in the fade, relative to the new
    // level.
    for (Note& n : synth->host->notes)
        if (n.voice)
            MIXSetFader(n.voice, faderLevel(*synth->host, n));
    OSRestoreInterrupts(old);
}

s32 SYNGetMasterVolume(SYNSYNTH* synth)
{
    return synth && synth->host ? synth->host->masterVolume : 0;
}

void SYNAllNotesOff(SYNSYNTH* synth)
{
    if (!synth || !synth->host)
        return;
    const BOOL old = OSDisableInterrupts();
    for (Note& n : synth->host->notes)
        release(*synth->host, n);
    sweep(*synth->host);
    OSRestoreInterrupts(old);
}

void SYNRunAudioFrame(void)
{
    for (SYNHostSynth* s : synths()) {
        for (Note& n : s->notes) {
            if (!n.voice)
                continue;
            if (n.voice->pb.state != AX_PB_STATE_RUN) {
                // A one-shot at its end.
                freeVoice(n);
            } else if (n.released) {
                // A release of 3 frames sets the fader 35, then 95 tenths below the master level,
                // and frees the voice on the third frame.
                if (n.releaseLeft > 0)
                    --n.releaseLeft;
                if (n.releaseLeft == 0)
                    freeVoice(n);
                else
                    MIXSetFader(n.voice, faderLevel(*s, n));
            }
        }
        sweep(*s);
    }
}

u32 SYNHostActiveNotes(const SYNSYNTH* synth)
{
    if (!synth || !synth->host)
        return 0;
    u32 n = 0;
    for (const Note& note : synth->host->notes)
        n += note.voice != nullptr;
    return n;
}

AXVPB* SYNHostNoteVoice(const SYNSYNTH* synth, u32 i, u8* channel, u8* key)
{
    if (!synth || !synth->host)
        return nullptr;
    for (const Note& n : synth->host->notes) {
        if (!n.voice)
            continue;
        // Only notes that hold a voice count down i, so the index matches SYNHostActiveNotes.
        if (i-- == 0) {
            if (channel)
                *channel = n.channel;
            if (key)
                *key = n.key;
            return n.voice;
        }
    }
    return nullptr;
}
