// Walk-map records written by the engine's own save path.
//   npcmaptool seeds DIR   the walk-map fuzz target's seeds: one map with
//                          costs, kinds, heights, a member and counted points,
//                          saved at each version where the record changes
#include "ai/enemyMap.h"
#include "core/Archive.h"
#include "fuzz/npcmapFuzzRecord.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

int writeSeed(const std::string& dir, int version)
{
    eRef<eNPCMap> map(new eNPCMap);
    map->setName("seed");
    npcmapfuzz::addChildren(map, version);
    map->naviPointCount = version >= 73 ? 2 : 0;
    eRef<Actor> member(new Actor("member"));
    map->width = 5;
    map->height = 4;
    map->cells.assign(20, eNPCMapCell());
    for (int i = 0; i < 20; ++i) {
        eNPCMapCell& c = map->cells[size_t(i)];
        c.setCost(i % 7 == 0 ? 15 : i % 4);
        c.setKind(i % 5 == 0 ? 4 : 0);
        c.setVisited(i == 7 || i == 12);
        c.floorHeight = int16_t(i * 3 - 20);
    }
    map->box = eBox3(ePoint3(-150, -120, -64), ePoint3(150, 120, 64));
    map->cellShape[0] = 24;
    map->cellShape[1] = 80;
    map->intList = {1, 2};
    map->mapStartPoint = ePoint3(10, 10, 0);
    map->generated = true;
    map->getGroupManager().registerActor(member);

    eArchive ar;
    ar.saveBegin(version, false);
    ar.addRef(static_cast<eSerializable*>(member));
    map->serializeOwnFields(ar);
    ar.saveClose();
    const std::string path = dir + "/v" + std::to_string(version) + ".bin";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "npcmaptool: cannot write %s\n", path.c_str());
        return 1;
    }
    const unsigned char first = static_cast<unsigned char>(version - npcmapfuzz::kFirstVersion);
    std::fputc(first, f);
    // The archive's 12-byte header is the target's to make.
    std::fwrite(ar.buffer + 12, 1, ar.fill - 12, f);
    return std::fclose(f) == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 || std::strcmp(argv[1], "seeds") != 0) {
        std::fprintf(stderr, "usage: npcmaptool seeds DIR\n");
        return 1;
    }
    int status = 0;
    for (int version : {66, 67, 72, 73, 75, 92, 93, eArchive::kCurrentVersion})
        status |= writeSeed(argv[2], version);
    return status;
}
