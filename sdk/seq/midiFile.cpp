/*
 * Turns the bytes of a MIDI file into one time-ordered event list for the sequencer. MIDIParse
 * checks the header, walks the chunks and hands each track to a TrackReader, which adds up delta
 * times into absolute ticks and keeps only channel messages and tempo changes. The tracks' lists
 * are then merged by a sort. Lengths are compared with the bytes remaining before anything is read
 * or skipped, and the first error ends the parse with its reason in why.
 */
#include "seq/midiFile.h"

#include <algorithm>
#include <cstring>

namespace {

// Does no bounds check: the caller must know that four bytes are there.
u32 be32(const u8* p)
{
    return u32(p[0]) << 24 | u32(p[1]) << 16 | u32(p[2]) << 8 | p[3];
}

// Returns false so that a caller can set the reason and leave in one statement.
bool fail(std::string& why, std::string text)
{
    why = std::move(text);
    return false;
}

// Bytes of data a channel message's status takes.
u32 dataBytes(u8 status)
{
    const u8 kind = status & 0xF0;
    return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
}

// Walks one track's bytes: p is the next unread byte, end is one past the last. MIDIParse fills
// the fields by position, so their order matters.
struct TrackReader {
    const u8* p;
    const u8* end;
    u32 track;
    std::string& why;

    std::string where() const { return "track " + std::to_string(track); }

    // A variable-length number: at most four bytes, all inside the track.
    bool number(u32& v)
    {
        v = 0;
        for (int i = 0; i < 4; ++i) {
            if (p >= end)
                return fail(why, "a variable-length number runs past the end of " + where());
            const u8 b = *p++;
            // Seven bits a byte, highest first, with the top bit set on all but the last: 0x81
            // 0x48 gives 1 * 128 + 72 = 200.
            v = v << 7 | (b & 0x7F);
            if (!(b & 0x80))
                return true;
        }
        return fail(why, "a variable-length number in " + where() + " is longer than four bytes");
    }

    bool read(std::vector<MIDIEvent>& out, u64& endTick)
    {
        u64 tick = 0;
        // The last channel status, or 0 when there is none to reuse.
        u8 running = 0;
        while (p < end) {
            u32 delta;
            if (!number(delta))
                return false;
            tick += delta;
            if (p >= end)
                return fail(why, "an event runs past the end of " + where());
            // Only looked at so far. A byte below 0x80 is already the first data byte under
            // running status, so p must stay on it.
            u8 status = *p;
            if (status & 0x80)
                ++p;
            else if (!running)
                return fail(why, "running status in " + where() + " with no status before it");
            else
                status = running;
            if (status == 0xFF) {
                if (p >= end)
                    return fail(why, "a meta event runs past the end of " + where());
                const u8 type = *p++;
                u32 len;
                if (!number(len))
                    return false;
                // Compares with the bytes left instead of forming p + len, which could point far
                // outside the data.
                if (len > u32(end - p))
                    return fail(why, "a meta event runs past the end of " + where());
                if (type == 0x51) {
                    if (len != 3)
                        return fail(why, "a tempo event in " + where() + " is not three bytes");
                    // Three bytes, highest first: 07 A1 20 is 500000 microseconds a quarter note,
                    // or 120 beats a minute.
                    const u32 tempo = u32(p[0]) << 16 | u32(p[1]) << 8 | p[2];
                    // The sequencer divides by the tempo when it works out its tick.
                    if (tempo == 0)
                        return fail(why, "a tempo of 0 in " + where());
                    out.push_back({tick, 0xFF, 0, 0, tempo});
                }
                p += len;
                // End of track: its delta time is already in tick, so silence before it counts
                // toward the length. Bytes left in the chunk are ignored, and a track without this
                // event ends at its last byte.
                if (type == 0x2F)
                    break;
                // Meta and system-exclusive events cancel running status.
                running = 0;
            } else if (status == 0xF0 || status == 0xF7) {
                u32 len;
                if (!number(len))
                    return false;
                if (len > u32(end - p))
                    return fail(why, "a system-exclusive message runs past the end of " + where());
                p += len;
                running = 0;
            } else if (status >= 0xF0) {
                return fail(why, "status byte " + std::to_string(status) + " in " + where() +
                                     " is not one a MIDI file holds");
            } else {
                const u32 n = dataBytes(status);
                if (n > u32(end - p))
                    return fail(why, "a channel message runs past the end of " + where());
                const u8 d1 = p[0] & 0x7F, d2 = n > 1 ? p[1] & 0x7F : 0;
                if ((p[0] | (n > 1 ? p[1] : 0)) & 0x80)
                    return fail(why, "a channel message in " + where() + " has a status byte for data");
                p += n;
                running = status;
                out.push_back({tick, status, d1, d2, 0});
            }
        }
        // Shared by all tracks of the song, so the longest one decides where it ends.
        endTick = std::max(endTick, tick);
        return true;
    }
};

} // namespace

bool MIDIParse(const u8* data, u32 size, MIDISong& song, std::string& why)
{
    // Drops any earlier song first. After a failure the header fields may be filled in, but events
    // is still empty, as it is written last.
    song = MIDISong{};
    // 14 bytes are the chunk's 8-byte head and the 6 header bytes read below; this also keeps size
    // - 8 from wrapping.
    if (!data || size < 14 || std::memcmp(data, "MThd", 4) != 0)
        return fail(why, "not a MIDI file (no \"MThd\" chunk at its start)");
    const u32 headerLen = be32(data + 4);
    if (headerLen < 6 || headerLen > size - 8)
        return fail(why, "the header chunk runs past the end of the file");
    song.format = u16(data[8] << 8 | data[9]);
    const u32 tracks = u32(data[10] << 8 | data[11]);
    const u16 division = u16(data[12] << 8 | data[13]);
    if (song.format > 1)
        return fail(why, "format " + std::to_string(song.format) + " is not played (only 0 and 1)");
    if (tracks < 1 || (song.format == 0 && tracks != 1))
        return fail(why, "format " + std::to_string(song.format) + " with " + std::to_string(tracks) + " tracks");
    // With the top bit set, the high byte is a negative frame rate and the low byte the ticks per
    // frame: 0xE728 is -25 and 40, so 1000 ticks a second.
    if (division & 0x8000) {
        const int fps = -int(s8(division >> 8));
        const u32 perFrame = division & 0xFF;
        if (fps <= 0 || perFrame == 0)
            return fail(why, "a time division of 0 ticks");
        song.smpte = true;
        song.division = u32(fps) * perFrame;
    } else {
        if (division == 0)
            return fail(why, "a time division of 0 ticks");
        song.division = division;
    }

    // Tracks in file order; chunks of other kinds are skipped.
    std::vector<std::vector<MIDIEvent>> perTrack;
    // 64 bits wide, so adding a chunk length can't wrap. A header longer than 6 bytes is stepped
    // over by its stated length.
    u64 at = 8 + u64(headerLen);
    while (perTrack.size() < tracks) {
        if (at + 8 > size)
            return fail(why, "track " + std::to_string(perTrack.size()) + " is missing: the file ends first");
        const u32 len = be32(data + at + 4);
        // The check above guarantees at + 8 <= size, so this subtraction can't go below zero.
        if (len > size - at - 8)
            return fail(why, "a chunk runs past the end of the file");
        if (std::memcmp(data + at, "MTrk", 4) == 0) {
            // Added before reading, so that size() - 1 is this track's number for the messages and
            // back() its list.
            perTrack.emplace_back();
            TrackReader r{data + at + 8, data + at + 8 + len, u32(perTrack.size() - 1), why};
            if (!r.read(perTrack.back(), song.endTick))
                return false;
        }
        at += 8 + u64(len);
    }
    // Merged in time order; at one tick the earlier track first, and within
    // a track the file's order.
    struct Keyed {
        u64 tick;
        u32 track, index;
    };
    std::vector<Keyed> order;
    for (u32 t = 0; t < perTrack.size(); ++t)
        for (u32 i = 0; i < perTrack[t].size(); ++i)
            order.push_back({perTrack[t][i].tick, t, i});
    // std::sort does not keep equal elements in order, so track and index settle each tie. A tempo
    // change in track 0 thus comes before a note of track 1 at the same tick.
    std::sort(order.begin(), order.end(), [](const Keyed& a, const Keyed& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.track != b.track ? a.track < b.track : a.index < b.index;
    });
    song.events.reserve(order.size());
    for (const Keyed& k : order)
        song.events.push_back(perTrack[k.track][k.index]);
    return true;
}
