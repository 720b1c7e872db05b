/*
 * Packs the progress into one fixed buffer with a 16-byte header and reads it back. The same swap
 * calls serve both directions, so the field order is written down once, in eLevelList::serialize.
 * Saving runs beginSave, serialize, then endSave, which pads the body and fills in the header;
 * loading runs beginLoad, which checks the header, then serialize and endLoad. The first swap that
 * does not fit sets a lasting failed flag, so callers may make several calls and test it once.
 */
#include "game/SaveGame.h"

#include "core/Logf.h"
#include "game/LevelList.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

// Built byte by byte, so the result depends on neither the host's byte order nor the alignment of
// p. The casts come before the shifts because a byte shifted by 24 as a signed int could overflow.
uint32_t readBig32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

void writeBig32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

void eSaveGame::beginSave()
{
    // The header stays zero until endSave, since the size and the sum are known only once the body
    // is complete.
    std::memset(buffer, 0, headerSize);
    position = headerSize;
    size = E_SAVEGAME_SIZE;
    reading = false;
    failed = false;
}

bool eSaveGame::swap(void* p, int n)
{
    // While writing the limit is the buffer (size holds its capacity), while
    // reading the record's own length.
    if (failed)
        return false;
    // Compared as a difference because position + n could overflow for a large n. Nothing is
    // copied or advanced when the test fails.
    if (n < 0 || n > size - position) {
        if (!failed) {
            if (reading)
                warningf("the save record ends at %i bytes, inside its fields.", size);
            else
                warningf("the save record is full: %i more bytes do not fit its %i.", n, size);
        }
        failed = true;
        return false;
    }
    if (reading)
        std::memcpy(p, buffer + position, size_t(n));
    else
        std::memcpy(buffer + position, p, size_t(n));
    position += n;
    return true;
}

bool eSaveGame::swap4(void* p)
{
    // Goes through a uint32_t with memcpy so that ints and floats alike travel as their raw 32
    // bits, highest byte first. If a read fails, the caller's value is left unchanged.
    uint32_t v;
    uint8_t bytes[4];
    if (reading) {
        if (!swap(bytes, 4))
            return false;
        v = readBig32(bytes);
        std::memcpy(p, &v, 4);
        return true;
    }
    std::memcpy(&v, p, 4);
    writeBig32(bytes, v);
    return swap(bytes, 4);
}

uint32_t eSaveGame::wordSum(int n) const
{
    uint32_t sum = 0;
    // Starts behind the header, which holds the sum itself. For n = 24 it adds the words at 16 and
    // 20, wrapping at 32 bits.
    for (int i = headerSize; i + 4 <= n; i += 4)
        sum += readBig32(buffer + i);
    return sum;
}

void eSaveGame::endSave()
{
    // The capacity is a multiple of 4, so the padding always fits.
    while (position % 4 != 0)
        buffer[position++] = 0;
    std::memcpy(buffer, magic, sizeof magic);
    writeBig32(buffer + 8, uint32_t(position));
    // Taken after the padding, so that it covers the same bytes refusal will sum over the full
    // length.
    writeBig32(buffer + 12, wordSum(position));
}

const char* eSaveGame::refusal(int n) const
{
    // Comes first because the later checks read the 16 header bytes and sum n bytes of the buffer.
    // A null result means the record is accepted.
    if (n < headerSize || n > E_SAVEGAME_SIZE)
        return "its length lies outside 16 to 2560 bytes";
    if (std::memcmp(buffer, magic, sizeof magic) != 0)
        return "its magic is not \"pim2.v4\\n\"";
    if (n % 4 != 0)
        return "its length is not a multiple of 4";
    if (readBig32(buffer + 8) != uint32_t(n))
        return "the size in its header differs from its length";
    if (readBig32(buffer + 12) != wordSum(n))
        return "its word sum does not match the header's";
    return nullptr;
}

bool eSaveGame::beginLoad(int n)
{
    if (refusal(n)) {
        dprintf("WARNING: invalid savegame.");
        // Nothing is left to read, should the body be read all the same.
        position = size = headerSize;
        reading = true;
        failed = true;
        return false;
    }
    position = headerSize;
    size = n;
    reading = true;
    failed = false;
    return true;
}

int eSaveGame::endLoad()
{
    // The position is rounded up to a multiple of 4 to allow for the padding: a body ending at
    // 2521 counts as 2524, so a complete record gives 0.
    const int extra = size - ((position + 3) & ~3);
    if (extra != 0)
        dprintf("WARNING: eSaveGame::endLoad(): Extra data present (%i bytes).", extra);
    return extra;
}

// ---- the level list's body ----------------------------------------------------

namespace {

// 16 + 156 + 81 × 29 rounded up is 2,524; a 30th level would not fit.
constexpr int E_MAX_SAVED_LEVELS = 29;

// What the body holds of one level.
struct LevelProgress {
    // Swapped field by field, so padding in this struct does not reach the record. A level takes 1
    // + 4 + 64 + 12 = 81 bytes there.
    uint8_t accessible;
    int32_t trackedCount;
    uint32_t goneSet[E_GONE_SET_WORDS];
    int32_t collected[E_MAX_ITEMS_TO_COLLECT];
};

// What the body holds of the list. A load reads into this copy and commits
// it only when every check passed, so a failed load changes nothing.
struct Progress {
    int32_t lastLevel;
    float playTime;
    float persistentFloats[E_MAX_PERSISTENT_FLOATS];
    int32_t itemTotals[E_MAX_ITEMS_TO_COLLECT];
    std::vector<LevelProgress> levels;
};

} // namespace

bool eLevelList::serialize(eSaveGame& record)
{
    const bool reading = record.isReading();
    const int count = levels.length();
    if (!reading && count > E_MAX_SAVED_LEVELS) {
        warningf("%i levels do not fit the save record, which holds %i.", count, E_MAX_SAVED_LEVELS);
        return false;
    }

    // Filled from the current state for loading too. A record with fewer levels or item types then
    // leaves the others at the values they have now.
    Progress p;
    p.lastLevel = lastLevel;
    p.playTime = playTime;
    std::memcpy(p.persistentFloats, persistentFloats, sizeof p.persistentFloats);
    std::memcpy(p.itemTotals, numItems, sizeof p.itemTotals);
    p.levels.resize(size_t(count));
    for (int i = 0; i < count; ++i) {
        const eLevelDesc& desc = *levels[i];
        LevelProgress& l = p.levels[size_t(i)];
        l.accessible = desc.accessible ? 1 : 0;
        l.trackedCount = desc.trackedCount;
        std::memcpy(l.goneSet, desc.goneSet, sizeof l.goneSet);
        std::memcpy(l.collected, desc.collectedItems, sizeof l.collected);
    }

    // The results of these calls are not tested one by one; a failure sticks in the record and is
    // picked up by hasFailed before anything is committed.
    int32_t stored = count;
    record.swap4(&stored);
    record.swap4(&p.lastLevel);
    record.swap4(&p.playTime);
    // A negative count would read no entries and take the rest as read.
    if (reading && stored < 0) {
        warningf("the save record's level count %i is negative.", stored);
        return false;
    }
    // Only as many entries are read as there are levels to hold them; the remaining ones stay
    // unread in the record.
    if (reading && stored > count) {
        std::printf("WARNING: number of levels changed.\n");
        stored = count;
    }
    int32_t itemCount = E_MAX_ITEMS_TO_COLLECT;
    record.swap4(&itemCount);
    // Together with the test for a negative count, this keeps the loops over itemTotals and
    // collected inside their arrays.
    if (reading && itemCount > E_MAX_ITEMS_TO_COLLECT) {
        dprintf("itemCount (%i) > E_MAX_ITEMS_TO_COLLECT (%i).", itemCount, E_MAX_ITEMS_TO_COLLECT);
        return false;
    }
    if (reading && itemCount < 0) {
        warningf("the save record's item type count %i is negative.", itemCount);
        return false;
    }
    for (float& f : p.persistentFloats)
        record.swap4(&f);
    for (int t = 0; t < itemCount; ++t)
        record.swap4(&p.itemTotals[t]);
    for (int i = 0; i < stored && !record.hasFailed(); ++i) {
        LevelProgress& l = p.levels[size_t(i)];
        record.swap(&l.accessible, 1);
        record.swap4(&l.trackedCount);
        // The gone set has a bit for at most 512 actors, so a larger count could not belong to it.
        if (l.trackedCount < 0 || l.trackedCount > E_MAX_ACTORS_PER_LEVEL) {
            dprintf("%s: too many/too few actors: %i.", *levels[i]->name, l.trackedCount);
            return false;
        }
        for (uint32_t& w : l.goneSet)
            record.swap4(&w);
        // Types the record does not hold count as none collected, instead of keeping what the
        // snapshot had.
        if (reading)
            std::memset(l.collected, 0, sizeof l.collected);
        for (int t = 0; t < itemCount; ++t)
            record.swap4(&l.collected[t]);
    }
    if (record.hasFailed())
        return false;
    if (!reading)
        return true;

    // Values the rest of the game indexes with or computes from.
    if (p.lastLevel < -1 || p.lastLevel >= count) {
        warningf("the save record's last level %i is not one of the %i levels.", p.lastLevel, count);
        return false;
    }
    // A NaN or infinity would survive every later gameTick, since adding to it does not bring it
    // back.
    if (!std::isfinite(p.playTime)) {
        warningf("the save record's play time is not a finite number.");
        return false;
    }
    for (int id = 0; id < E_MAX_PERSISTENT_FLOATS; ++id)
        if (!std::isfinite(p.persistentFloats[id])) {
            warningf("the save record's persistent float %i is not a finite number.", id);
            return false;
        }

    // No session is synced into the loaded progress.
    trackedActors.create(0, 0);
    itemActors.create(0, 0);
    // With -1 here, syncSession and endSession return at once and cannot write over the loaded
    // entries.
    currentLevel = -1;
    lastLevel = p.lastLevel;
    playTime = p.playTime;
    std::memcpy(persistentFloats, p.persistentFloats, sizeof p.persistentFloats);
    std::memcpy(numItems, p.itemTotals, sizeof p.itemTotals);
    for (int i = 0; i < count; ++i) {
        eLevelDesc& desc = *levels[i];
        const LevelProgress& l = p.levels[size_t(i)];
        desc.accessible = l.accessible != 0;
        desc.trackedCount = l.trackedCount;
        std::memcpy(desc.goneSet, l.goneSet, sizeof l.goneSet);
        std::memcpy(desc.collectedItems, l.collected, sizeof l.collected);
    }
    return true;
}
