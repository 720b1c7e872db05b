/*
 * Loads a saved record into an eSaveGame and prints its fields in the order they are stored. Each
 * read moves the record's single position forward, so the order of the reads is itself the format
 * and none can be skipped or moved. It returns 1 when the record is refused or ends too early.
 */
#include "recordDump.h"

#include "game/SaveGame.h"

#include <cstdio>
#include <cstring>

namespace {

int32_t readInt(eSaveGame& record)
{
    int32_t v = 0;
    record.swap4(&v);
    return v;
}

float readFloat(eSaveGame& record)
{
    float v = 0;
    record.swap4(&v);
    return v;
}

} // namespace

int dumpRecord(const char* program, const char* what, const uint8_t* bytes, size_t length)
{
    // Static, so the buffer is shared between calls and they must not overlap.
    static eSaveGame record;
    // This has to precede the copy, which would otherwise run past the buffer.
    if (length > sizeof record.buffer) {
        std::fprintf(stderr, "%s: %s is refused: it is longer than the record's 2560 bytes\n", program, what);
        return 1;
    }
    std::memcpy(record.buffer, bytes, length);
    const int size = int(length);
    if (const char* why = record.refusal(size)) {
        std::fprintf(stderr, "%s: %s is refused: %s\n", program, what, why);
        return 1;
    }
    record.beginLoad(size);

    std::printf("record: %i bytes, magic \"pim2.v4\\n\", size %u, word sum 0x%08x\n", size,
                readBig32(record.buffer + 8), readBig32(record.buffer + 12));
    const int levels = readInt(record);
    std::printf("level count: %i\n", levels);
    std::printf("last level: %i\n", readInt(record));
    std::printf("play time: %g s\n", double(readFloat(record)));
    const int items = readInt(record);
    std::printf("item type count: %i\n", items);
    // items sets how many integers are read below, so the dump stops here.
    if (items > 3) {
        std::printf("the load fails: more than 3 item types\n");
        return 1;
    }
    for (int i = 0; i < 32; ++i)
        std::printf("persistent float %i: %g\n", i, double(readFloat(record)));
    for (int t = 0; t < items; ++t)
        std::printf("item total %i: %i\n", t, readInt(record));
    // A level count too large for the record ends when a read fails.
    for (int l = 0; l < levels && !record.hasFailed(); ++l) {
        uint8_t accessible = 0;
        record.swap(&accessible, 1);
        const int tracked = readInt(record);
        std::printf("level %i: accessible %u, tracked count %i", l, accessible, tracked);
        uint32_t gone[16] = {};
        for (uint32_t& w : gone)
            record.swap4(&w);
        std::printf(", gone");
        bool any = false;
        for (int b = 0; b < 512; ++b)
            if (gone[b / 32] & 1u << (b % 32)) {
                std::printf(" %i", b);
                any = true;
            }
        if (!any)
            std::printf(" none");
        std::printf(", collected");
        for (int t = 0; t < items; ++t)
            std::printf(" %i", readInt(record));
        std::printf("\n");
        if (tracked < 0 || tracked > 512)
            std::printf("the load fails: the tracked count lies outside 0 to 512\n");
    }
    // Also catches a failure in the fields before the levels.
    if (record.hasFailed()) {
        std::printf("the load fails: the record ends inside its fields\n");
        return 1;
    }
    // Rounds up to a multiple of 4. With two item types a level takes 77 bytes, so the fields can
    // end unaligned: 1001 becomes 1004, with 3 bytes of padding.
    const int end = (record.position + 3) & ~3;
    std::printf("padding: %i bytes\n", end - record.position);
    if (end != size)
        std::printf("extra data: %i bytes\n", size - end);
    return 0;
}
