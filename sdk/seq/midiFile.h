// Standard MIDI files as the sequencer plays them: formats 0 and 1, their
// tracks merged into one list of events in time order. Running status,
// tempo meta events and the end of each track are read; system-exclusive
// messages and the other meta events are skipped.
#pragma once
#include "types.h"

#include <string>
#include <vector>

struct MIDIEvent {
    u64 tick;
    u8 status; // a channel message's status byte, or 0xFF for a tempo change
    u8 data1, data2;
    u32 tempo; // microseconds per quarter note, for a tempo change
};

struct MIDISong {
    u16 format = 0;
    // Ticks per quarter note, or (smpte) ticks per second with tempo events
    // ignored.
    u32 division = 0;
    bool smpte = false;
    std::vector<MIDIEvent> events; // in time order; at one tick, in track order
    u64 endTick = 0;               // the latest end of a track
};

// Reads size bytes of a MIDI file. False with the reason in why when the file
// is not one this sequencer plays or anything in it lies past its end.
bool MIDIParse(const u8* data, u32 size, MIDISong& song, std::string& why);
