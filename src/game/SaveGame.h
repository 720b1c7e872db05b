// The save data record: a 16-byte header (magic, size, word sum) and the level
// list's progress body, held in one buffer with the cursor that writes or
// reads it. The level list fills or reads the body through swap, one routine
// for both directions.
//
// The record is stored in the console's big-endian order. This host is
// little-endian, so multi-byte values go through swap4, which converts them;
// swap itself copies bytes as they are.
#pragma once

#include <cstdint>

class eSaveGame {
public:
    static constexpr int E_SAVEGAME_SIZE = 2560;
    static constexpr int headerSize = 16;
    static constexpr char magic[8] = {'p', 'i', 'm', '2', '.', 'v', '4', '\n'};

    // Clears the header and starts writing behind it.
    void beginSave();
    // Pads the body to a multiple of 4 and writes the header.
    void endSave();
    // Checks the `size` bytes the buffer holds; true when the record is
    // accepted, reading then starts behind the header.
    bool beginLoad(int size);
    // Reports bytes the body's reading did not take; answers their number.
    int endLoad();

    // Copies n bytes to the buffer (writing) or from it (reading) and moves
    // the cursor. Bytes beyond the buffer while writing, or beyond the
    // record while reading, are refused with a warning: nothing is copied,
    // the record is marked failed, and every later swap until the next begin
    // is refused too, so no field lands out of place.
    bool swap(void* p, int n);
    // A 4-byte value (int32, uint32 or float) in big-endian order.
    bool swap4(void* p);

    // Why a record of `size` bytes in the buffer is refused; null when it
    // is accepted.
    const char* refusal(int size) const;
    // The sum of the big-endian words from the end of the header to `size`.
    uint32_t wordSum(int size) const;

    // The length of the written record.
    int dataSize() const { return position; }
    bool isReading() const { return reading; }
    // A swap was refused since the last begin.
    bool hasFailed() const { return failed; }

    int32_t size = E_SAVEGAME_SIZE;
    int32_t position = headerSize;
    bool reading = false;
    uint8_t buffer[E_SAVEGAME_SIZE] = {};

private:
    bool failed = false;
};

uint32_t readBig32(const uint8_t* p);
void writeBig32(uint8_t* p, uint32_t v);
