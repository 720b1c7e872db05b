// MIDI files as the sequencer reads them: formats 0 and 1 merged in time
// order, running status, tempo events; anything past the end of the file or
// of a track refused with its reason.
#include "bank/midiWrite.h"
#include "seq/midiFile.h"

#include <gtest/gtest.h>

namespace {

using midiwrite::Track;

// A refusal is recorded through EXPECT_TRUE, which does not stop the test, so the song comes back
// however the parser left it. Callers that index its events assert their number first.
MIDISong parse(const std::vector<uint8_t>& bytes)
{
    MIDISong song;
    std::string why;
    EXPECT_TRUE(MIDIParse(bytes.data(), uint32_t(bytes.size()), song, why)) << why;
    return song;
}

// Each number given to at() or end() is a delta from the track's previous event, while the parsed
// ticks count from the song's start: b's note off is at 10 + 86 = 96.
TEST(AudioMidi, FormatOneTracksMergeInTimeOrder)
{
    Track conductor, a, b;
    conductor.tempo(0, 400000).tempo(96, 250000).end();
    a.at(0, {0x90, 60, 100}).at(48, {0x80, 60, 0}).end(200);
    b.at(10, {0x91, 64, 90}).at(86, {0x81, 64, 0}).end();
    const MIDISong song = parse(midiwrite::file(1, 96, {conductor, a, b}));
    EXPECT_EQ(song.division, 96u);
    // The song ends with its longest track: a's last note is at 48 and its end 200 ticks later,
    // well past b's end at 96.
    EXPECT_EQ(song.endTick, 248u);
    struct Want {
        uint64_t tick;
        uint8_t status;
        uint32_t tempo;
    };
    // Two events on one tick keep the order of their tracks, so the conductor's tempo comes before
    // a's note at tick 0 and before b's note off at 96. Track ends give no event, and a channel
    // message has tempo 0.
    const Want want[] = {{0, 0xFF, 400000}, {0, 0x90, 0}, {10, 0x91, 0},
                         {48, 0x80, 0},     {96, 0xFF, 250000}, {96, 0x81, 0}};
    ASSERT_EQ(song.events.size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) {
        EXPECT_EQ(song.events[i].tick, want[i].tick) << i;
        EXPECT_EQ(song.events[i].status, want[i].status) << i;
        EXPECT_EQ(song.events[i].tempo, want[i].tempo) << i;
    }
}

TEST(AudioMidi, RunningStatusRepeatsTheLastChannelStatus)
{
    Track t;
    // A note on, two more by running status (one with a two-byte delta), a
    // program change and its running data byte; sysex and a text event between.
    t.at(0, {0x92, 60, 100}).at(0, {62, 100}).at(200, {64, 0}).at(0, {0xF0, 0x02, 0x01, 0xF7});
    t.at(0, {0xC3, 5}).at(1, {6}).at(0, {0xFF, 0x01, 0x02, 'h', 'i'}).end();
    const MIDISong song = parse(midiwrite::file(0, 480, {t}));
    // Three notes and two program changes; the sysex and the text event are skipped and leave no
    // entry.
    ASSERT_EQ(song.events.size(), 5u);
    EXPECT_EQ(song.events[1].status, 0x92);
    EXPECT_EQ(song.events[1].data1, 62);
    EXPECT_EQ(song.events[2].tick, 200u);
    EXPECT_EQ(song.events[2].data1, 64);
    EXPECT_EQ(song.events[4].status, 0xC3);
    EXPECT_EQ(song.events[4].data1, 6);
    // Skipped events still count in the timing: 200 from the third note, 0 for the sysex and the
    // first program change, then 1.
    EXPECT_EQ(song.events[4].tick, 201u);
}

TEST(AudioMidi, BrokenFilesAreRefusedWithTheirReason)
{
    Track good;
    good.at(0, {0x90, 60, 100}).at(96, {0x80, 60, 0}).end();
    const std::vector<uint8_t> file = midiwrite::file(0, 96, {good});
    // Takes the track's bytes raw, without at() or end(), so they can break off anywhere and no
    // end event is added.
    auto withTrack = [](std::vector<uint8_t> track) {
        Track t;
        t.bytes = std::move(track);
        return midiwrite::file(0, 96, {t});
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* why;
    };
    // Byte 21 is the low byte of the track's big-endian length: 14 bytes of file header, then four
    // of chunk name and four of length.
    std::vector<uint8_t> longChunk = file;
    longChunk[21] = uint8_t(longChunk[21] + 1); // the track's length one byte more than the file has
    std::vector<uint8_t> twoTracks = midiwrite::file(1, 96, {good});
    // Byte 11 is the low byte of the header's track count. Tracks are numbered from 0, so the
    // absent second one is reported as track 1.
    twoTracks[11] = 2;
    std::vector<uint8_t> format2 = midiwrite::file(2, 96, {good});
    // Each case breaks one thing, so the reason can only come from that. In 0x81, 0x80 both bytes
    // have the high bit set, so the number is still unfinished when the track ends.
    const Case cases[] = {
        {"empty", {}, "not a MIDI file"},
        {"cut in the header", std::vector<uint8_t>(file.begin(), file.begin() + 12), "not a MIDI file"},
        {"track chunk past the end", longChunk, "a chunk runs past the end of the file"},
        {"fewer tracks than said", twoTracks, "track 1 is missing"},
        {"cut in the track", std::vector<uint8_t>(file.begin(), file.end() - 2), "a chunk runs past the end"},
        {"number past the track", withTrack({0x81, 0x80}), "a variable-length number runs past the end of track 0"},
        {"five-byte number", withTrack({0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 1, 1}), "longer than four bytes"},
        {"running status first", withTrack({0x00, 60, 100}), "running status in track 0 with no status"},
        {"running status past the track", withTrack({0x00, 0x90, 60, 100, 0x00, 61}),
         "a channel message runs past the end of track 0"},
        {"note past the track", withTrack({0x00, 0x90, 60}), "a channel message runs past the end"},
        {"meta past the track", withTrack({0x00, 0xFF, 0x01, 0x09, 'x'}), "a meta event runs past the end"},
        {"sysex past the track", withTrack({0x00, 0xF0, 0x05, 0x01}), "system-exclusive message runs past"},
        {"short tempo", withTrack({0x00, 0xFF, 0x51, 0x02, 1, 2}), "tempo event in track 0 is not three bytes"},
        {"tempo 0", withTrack({0x00, 0xFF, 0x51, 0x03, 0, 0, 0}), "a tempo of 0"},
        {"system common", withTrack({0x00, 0xF2, 1, 1}), "is not one a MIDI file holds"},
        {"format 2", format2, "format 2 is not played"},
    };
    for (const Case& c : cases) {
        MIDISong song;
        std::string why;
        EXPECT_FALSE(MIDIParse(c.bytes.data(), uint32_t(c.bytes.size()), song, why)) << c.name;
        // A substring is enough, so a case may leave out the track's number or the end of the
        // message.
        EXPECT_NE(why.find(c.why), std::string::npos) << c.name << ": " << why;
    }
}

} // namespace
