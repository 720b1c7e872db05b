// Fuzz target: any bytes as a MIDI file through the sequencer's reader. Every
// input must be read or refused with a reason, never crash or read past the
// bytes; a file read must give events in time order, none past its end, with
// channel messages the synthesizer takes.
#include "seq/midiFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0xFFFFFFFFu)
        return 0;
    MIDISong song;
    std::string why;
    if (!MIDIParse(data, u32(size), song, why)) {
        if (why.empty())
            std::abort();
        return 0;
    }
    if (song.division == 0 || song.format > 1)
        std::abort();
    u64 last = 0;
    for (const MIDIEvent& e : song.events) {
        if (e.tick < last || e.tick > song.endTick)
            std::abort();
        last = e.tick;
        const bool tempo = e.status == 0xFF && e.tempo != 0;
        const bool channel = e.status >= 0x80 && e.status < 0xF0 && e.data1 < 0x80 && e.data2 < 0x80;
        if (!tempo && !channel)
            std::abort();
    }
    return 0;
}
