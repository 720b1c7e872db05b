// The head-up display's six bitmap archives on a test's own disc: each icon a
// checkerboard of its own colour, so a picture shows which icon is where.
#pragma once

#include "core/Archive.h"
#include "render/Bitmap.h"

#include <cstdint>

inline const char* const kHudBitmaps[6] = {"medal", "bumerang", "krysztaly", "skarb", "gwiazdka", "zegar"};

// The archive of one icon as the display reads it ("/misc/<name>.ar").
inline bool saveHudBitmap(const char* name, uint32_t colour)
{
    eRef<eBitmap> bitmap(new eCheckerboard(16, 16, 4, 4, eBitmap::RGBA8, colour, 0xFF202020u));
    return eArchive::save(*(eString("misc/") + name + ".ar"), bitmap, eArchive::kCurrentVersion, false) != 0;
}

inline bool saveHudBitmaps()
{
    // ABGR words: gold, light blue, violet, brown, yellow, red.
    const uint32_t colours[6] = {0xFF20C0FFu, 0xFFFFC080u, 0xFFFF40C0u, 0xFF204080u, 0xFF40FFFFu, 0xFF2020E0u};
    for (int i = 0; i < 6; ++i)
        if (!saveHudBitmap(kHudBitmaps[i], colours[i]))
            return false;
    return true;
}
