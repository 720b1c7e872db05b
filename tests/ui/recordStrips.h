// The triangle strips the immediate layer sends while a draw runs, read back
// from the GX call log: each strip's vertices with their positions, texture
// coordinates and colours.
#pragma once

#include "gx/gx_record.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

struct StripVertex {
    float x, y, z, s, t;
    int rgba[4];
};
using Strip = std::vector<StripVertex>;

inline std::vector<Strip> recordStrips(const std::function<void()>& draw)
{
    GXHostSetRasterize(false);
    GXHostRecord(true);
    draw();
    GXHostRecord(false);
    GXHostSetRasterize(true);
    std::vector<Strip> prims;
    for (const std::string& l : GXHostCallLog()) {
        int type = 0;
        StripVertex v{};
        if (std::sscanf(l.c_str(), "GXBegin(%d", &type) == 1) {
            EXPECT_EQ(type, 0x98);
            prims.emplace_back();
        } else if (std::sscanf(l.c_str(), "GXPosition3f32(%f, %f, %f)", &v.x, &v.y, &v.z) == 3) {
            prims.back().push_back(v);
        } else if (l.rfind("GXColor4u8(", 0) == 0) {
            int* c = prims.back().back().rgba;
            std::sscanf(l.c_str(), "GXColor4u8(%d, %d, %d, %d)", &c[0], &c[1], &c[2], &c[3]);
        } else if (l.rfind("GXTexCoord2f32(", 0) == 0) {
            std::sscanf(l.c_str(), "GXTexCoord2f32(%f, %f)", &prims.back().back().s, &prims.back().back().t);
        }
    }
    return prims;
}
