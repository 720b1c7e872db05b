// Walk-map records of every version (npcmapFuzzRecord.h): each input must
// load or stop with a fatal message, and the loaded map must then answer
// every query and take every grid operation without touching memory it does
// not own or hanging.
#include "fuzz/npcmapFuzzRecord.h"
#include "fuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// Each input becomes an in-memory archive behind a built header; the map reads its own fields from
// it, then its queries and grid edits run on the result. The first byte's version goes into both
// the header and the order of the children, so the two agree. A fatal error in loading or
// exercising is thrown through the hook set at start-up and ends that input, and the archive's
// objects are freed on either path.
E_REGISTER_CLASS(FuzzNode, 0x7EF00001, eRefCounter, &eObject::handler)

namespace {

void exercise(eNPCMap* map)
{
    const eBox3 b = map->box;
    const ePoint3 mid((b.min.x + b.max.x) / 2, (b.min.y + b.max.y) / 2, 0);
    const ePoint3 points[] = {b.min, b.max, mid, ePoint3(b.max.x, b.min.y, 0), ePoint3(b.min.x, b.max.y, 0)};
    for (const ePoint3& p : points) {
        int ix = 0, iy = 0;
        // Cells are touched only for points the map accepts; the queries below take every point.
        if (map->getMapPos(ix, iy, p)) {
            map->getWorldPos(ix, iy);
            map->getCell(p)->setCost(map->getCell(ix, iy).cost());
            map->getForceFieldVector(p, 3, true);
        }
        map->canEnter(p);
        map->getBoundForceVector(p);
        // All 25 ordered pairs, so each point is also traced to itself.
        for (const ePoint3& q : points)
            map->canTrace(p, q, 12, 1.5f);
    }
    for (int i = 0; i < map->getNumNaviPoints(); ++i)
        map->getNaviPoint(*map->getNaviPoint(i)->getName());
    for (int i = 0; i < map->getGroupManager().getNumActors(); ++i)
        map->getGroupManager().getActor(i);
    map->smooth();
    map->crop();
    map->reset();
    // The size is read after the crop and reset, so the line spans the grid they leave.
    map->traceLine(ePoint3(0, 0, 0), ePoint3(float(map->getWidth()), float(map->getHeight()), 0), 15, 2.0f);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    errorfHook = &fuzzFatal;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // A first byte of 6 gives version 72 and interleaved children; 7 gives 73, with the points
    // first.
    const int version = npcmapfuzz::versionOf(data[0]);
    std::vector<uint8_t> bytes(12);
    const uint32_t header[3] = {0x6E726F76u, uint32_t(version), 4096u};
    std::memcpy(bytes.data(), header, sizeof header);
    bytes.insert(bytes.end(), data + 1, data + size);

    eRef<eNPCMap> map(new eNPCMap);
    map->setName("fuzz");
    npcmapfuzz::addChildren(map, version);
    eRef<Actor> member(new Actor("member"));
    eArchive ar;
    eArchiveMemoryBlock block;
    block.data = bytes.data();
    block.size = unsigned(bytes.size());
    try {
        ar.load(block.name());
        ar.loadBegin(0, eArchive::kCurrentVersion, false);
        // Must precede the record's reading, so that its entries can refer to this actor.
        ar.addRef(static_cast<eSerializable*>(member));
        map->serializeOwnFields(ar);
        exercise(map);
    } catch (const FuzzFatal&) {
    }
    freeLoadedObjects(ar);
    return 0;
}
