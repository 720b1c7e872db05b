// The walk map's debug view: one quad per cell over the cell floors while
// debug key 63 is toggled on, shaded by the cell's value and kind.
#include "ai/enemyMap.h"
#include "core/debugKeys.h"
#include "gx/gx_record.h"
#include "render/DrawContext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> drawn(eNPCMap* map)
{
    eRef<eDrawContext> dc(new eDrawContext);
    GXHostSetRasterize(false);
    GXHostRecord(true);
    map->innerDraw(dc);
    GXHostRecord(false);
    GXHostSetRasterize(true);
    std::vector<std::string> out;
    for (const std::string& l : GXHostCallLog())
        if (l.rfind("GXBegin", 0) == 0 || l.rfind("GXPosition3f32", 0) == 0 || l.rfind("GXColor4u8", 0) == 0)
            out.push_back(l);
    return out;
}

} // namespace

TEST(NPCMapView, QuadsWhileKey63IsOn)
{
    // 3 x 3 cells of 10 units from (0, 0), z from -10 to 10 (middle 0).
    eRef<eNPCMap> map(new eNPCMap);
    map->width = 3;
    map->height = 3;
    map->cellSize = 10.0f;
    map->cells.assign(9, eNPCMapCell());
    map->box = eBox3(ePoint3(0, 0, -10), ePoint3(30, 30, 10));
    map->getCell(0, 0).setCost(15);
    map->getCell(0, 0).setKind(4);
    map->getCell(1, 0).setKind(3);
    map->getCell(1, 0).floorHeight = 1;
    // The second row's first quad: it and its neighbours all unreached.
    for (auto [ix, iy] : {std::pair{0, 1}, std::pair{1, 1}, std::pair{0, 2}, std::pair{1, 2}})
        map->getCell(ix, iy).setKind(5);

    const unsigned char before = egetKeyToggleCount(63);
    esetKeyToggleCount(63, 0);
    EXPECT_TRUE(drawn(map).empty());
    esetKeyToggleCount(63, 1);
    const std::vector<std::string> log = drawn(map);
    esetKeyToggleCount(63, before);

    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0], "GXBegin(128, 0, 12)");
    // Cell (0, 0): a wall with no ground, red on black; cell (1, 0): open
    // ground from level data, green on grey dimmed for the checkerboard
    // (0.475: 121); cell (1, 1), open, dimmed too. Corners at the centres of
    // the cell and its +x, +x+y, +y neighbours, 8 above their floors.
    const std::vector<std::string> want = {
        "GXBegin(128, 0, 12)",
        "GXPosition3f32(5, 5, 8)",      "GXColor4u8(255, 0, 0, 255)",
        "GXPosition3f32(15, 5, 10)",    "GXColor4u8(255, 0, 0, 255)",
        "GXPosition3f32(15, 15, 8)",    "GXColor4u8(255, 0, 0, 255)",
        "GXPosition3f32(5, 15, 8)",     "GXColor4u8(255, 0, 0, 255)",
    };
    ASSERT_GE(log.size(), want.size());
    EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + long(want.size())), want);
    EXPECT_EQ(log[9], "GXPosition3f32(15, 5, 10)");
    EXPECT_EQ(log[10], "GXColor4u8(121, 255, 121, 255)");
    EXPECT_EQ(log.size(), 1u + 3 * 8);
}
