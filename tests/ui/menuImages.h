// The menu's compiled images on a test's own disc, saved through the engine's
// own archive writer: each a material on a small checkerboard.
#pragma once

#include "core/Archive.h"
#include "render/Bitmap.h"
#include "render/Material.h"
#include "ui/menu.h"

#include <cstdint>
#include <cstdio>

// What every menu with media loads.
inline const char* const kMenuImages[7] = {"projekt/selectBar.tga",  "projekt/separationBar.tga",
                                           "projekt/separationBarV.tga", "projekt/gradient.tga",
                                           "projekt/background.tga", "projekt/cloud_01.tga",
                                           "projekt/cloud_02.tga"};

// The compiled file of one image, as createMenuMaterial reads it.
inline bool saveMenuImage(const eString& path, uint32_t colour)
{
    eRef<eBitmap> bitmap(new eCheckerboard(8, 8, 4, 4, eBitmap::RGBA8, colour, 0xFF202020u));
    eRef<eMaterial> material(new eMaterial(static_cast<eBitmap*>(bitmap)));
    const eString file = eString("menu/compiled/") + convertPathToName(path) + ".em";
    return eArchive::save(*file, material, eArchive::kCurrentVersion, false) != 0;
}

// The seven images of every menu; with hub, also the 21 level pictures, the
// panel's tile and the lock.
inline bool saveMenuImages(bool hub)
{
    for (const char* image : kMenuImages)
        if (!saveMenuImage(image, 0xFFC0C0C0u))
            return false;
    if (!hub)
        return true;
    for (int i = 1; i <= eMenu::HUB1_PICTURES; i++) {
        char path[32];
        std::snprintf(path, sizeof path, "levels/level%d.bmp", i);
        if (!saveMenuImage(path, 0xFF000000u | unsigned(i * 10)))
            return false;
    }
    return saveMenuImage("projekt/lata.tga", 0xFF808080u) && saveMenuImage("levels/lock.tga", 0xFF0000FFu);
}
