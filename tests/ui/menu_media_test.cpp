// The menu's compiled images: the file name an image path gives, the
// "-menuserialize" run that quantises a source picture into a material and
// saves it where a normal run reads it, the fatal error for a file that holds
// something else, and the media a menu loads (in a hub also the level panel's
// pictures).
#include "ui/menu.h"

#include "core/Archive.h"
#include "core/MiscINI.h"
#include "core/discFolder.h"
#include "core/theLang.h"
#include "game/LevelList.h"
#include "menuImages.h"
#include "menuPad.h"
#include "render/Bitmap.h"
#include "render/Material.h"
#include "render/Texture.h"
#include "scene/Factory.h"
#include "sound/SoundDevice.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// A file's name on the disc: the disc layer lower-cases it.
std::string discName(std::string name)
{
    for (char& c : name)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

// The archive cache keeps what a test read from its temporary disc: empty
// while the test runs and after it, so no test is handed another's images.
struct ArchiveCacheScope {
    ArchiveCacheScope() { theFactory.purge(); }
    ~ArchiveCacheScope() { theFactory.purge(); }
    ArchiveCacheScope(const ArchiveCacheScope&) = delete;
    ArchiveCacheScope& operator=(const ArchiveCacheScope&) = delete;
};

} // namespace

TEST(MenuImages, PathBecomesAFileName)
{
    struct Case {
        const char* path;
        const char* name;
    };
    const Case cases[] = {
        {"projekt/selectBar.tga", "projekt_selectBar_tga"},
        {"levels/level3.bmp", "levels_level3_bmp"},
        {"a\\b/c.d.e", "a_b_c_d_e"},
        {"plain", "plain"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(*convertPathToName(c.path), c.name) << c.path;
}

// With the option each image is rebuilt from its source picture (the
// compiled texture the bitmap loader reads for "menu/" + path) and saved;
// without it the same file is read back, once for every asker.
TEST(MenuImages, RecompiledImageIsWhatANormalRunReads)
{
    struct Case {
        const char* path;
        eBitmap::BitmapFormat source;
        uint32_t colour;
        eBitmap::BitmapFormat stored;
    };
    DiscFolder disc("menuimages");
    ArchiveCacheScope cache;
    const Case cases[] = {
        {"levels/level3.bmp", eBitmap::RGBX8, 0xFF4080C0u, eBitmap::PAL8_RGBX8},
        {"projekt/recompiledAlpha.tga", eBitmap::RGBA8, 0x804080C0u, eBitmap::PAL8_RGBA8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        eRef<eBitmap> picture(new eCheckerboard(8, 8, 4, 4, c.source, c.colour, 0xFF000000u));
        const eString source = eString("menu/") + c.path;
        ASSERT_TRUE(eArchive::save(*compiledTextureName(*source), picture, eArchive::kCurrentVersion, false));

        eMenu::_RecompileMedia = true;
        testing::internal::CaptureStderr();
        eRef<eMaterial> built = eMenu::createMenuMaterial(c.path);
        const std::string said = testing::internal::GetCapturedStderr();
        eMenu::_RecompileMedia = false;
        const std::string file = "menu/compiled/" + std::string(*convertPathToName(c.path)) + ".em";
        EXPECT_NE(said.find("saving " + file), std::string::npos) << said;

        ASSERT_NE(built.operator eMaterial*(), nullptr);
        EXPECT_EQ(built->flags & 7, eMaterial::TWO_SIDED | (eMaterial::TM_BLEND << 1)) << "two-sided and blended";
        ASSERT_EQ(built->textures.count, 1);
        EXPECT_EQ(built->textures[0]->flags & 3, eTexture::CLAMP_S | eTexture::CLAMP_T);
        EXPECT_EQ(built->textures[0]->bitmap->format, c.stored);
        ASSERT_NE(built->state.operator eMaterialState*(), nullptr);
        const ePoint4& e = built->state->emissive;
        EXPECT_TRUE(e.x == 1.0f && e.y == 1.0f && e.z == 1.0f && e.w == 1.0f) << "lighting never darkens it";

        const std::vector<unsigned char> bytes = disc.read(discName(file));
        ASSERT_GE(bytes.size(), 8u);
        EXPECT_EQ(bytes[4] | bytes[5] << 8 | bytes[6] << 16 | bytes[7] << 24, 137) << "the archive's version";

        eRef<eMaterial> read = eMenu::createMenuMaterial(c.path);
        ASSERT_NE(read.operator eMaterial*(), nullptr);
        EXPECT_NE(read.operator eMaterial*(), built.operator eMaterial*()) << "read from the file, not rebuilt";
        ASSERT_EQ(read->textures.count, 1);
        EXPECT_EQ(read->textures[0]->bitmap->format, c.stored);
        EXPECT_EQ(read->flags & 7, built->flags & 7);
        EXPECT_EQ(eMenu::createMenuMaterial(c.path).operator eMaterial*(), read.operator eMaterial*())
            << "the archive cache hands out one material";
    }
}

TEST(MenuImages, AFileHoldingNoMaterialIsFatal)
{
    DiscFolder disc("menuimages");
    eRef<eBitmap> bitmap(new eCheckerboard(8, 8, 4, 4, eBitmap::RGBA8, 0xFFFFFFFFu, 0xFF000000u));
    ASSERT_TRUE(eArchive::save("menu/compiled/projekt_notAMaterial_tga.em", bitmap, eArchive::kCurrentVersion,
                               false));
    EXPECT_EXIT(eMenu::createMenuMaterial("projekt/notAMaterial.tga"), testing::ExitedWithCode(1),
                "menu/compiled/projekt_notAMaterial_tga.em: the root object is eBitmap, not a material");
}

// A menu with media holds the eight menu materials in their order and, in a
// hub, one picture per panel level (21 when the hub is level 1, else 9), the
// tile and the lock, and offers the accept item on the panel.
TEST(MenuImages, MenuLoadsItsMediaAndAHubItsPanel)
{
    addCapitalTags();
    DiscFolder disc("menuimages");
    ArchiveCacheScope cache;
    ASSERT_TRUE(saveMenuImages(true));
    struct Case {
        const char* name;
        const char* isHub; // null: the level does not say
        int hubLevel;
        int pictures;
    };
    const Case cases[] = {
        {"not a hub", nullptr, 1, 0},
        {"isHub false", "false", 1, 0},
        {"hub at level 1", "true", 1, 21},
        {"hub at level 2", "true", 2, 9},
    };
    const int oldHub = theGame.hubLevel;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        theMiscINI.free();
        if (c.isHub) {
            eMiscINIEntry entry;
            entry.key = "isHub";
            entry.value = c.isHub;
            theMiscINI.add(entry);
        }
        theGame.hubLevel = c.hubLevel;
        testing::internal::CaptureStdout();
        eRef<eMenu> menu = new eMenu(nullptr, false, true);
        const std::string said = testing::internal::GetCapturedStdout();

        ASSERT_EQ(menu->menuMaterials.count, 8);
        const eRef<eMaterial> selectBar = eMenu::createMenuMaterial("projekt/selectBar.tga");
        const eRef<eMaterial> cloud2 = eMenu::createMenuMaterial("projekt/cloud_02.tga");
        EXPECT_EQ(menu->getMenuMaterial(eMenu::SELECT_BAR), selectBar.operator eMaterial*());
        EXPECT_EQ(menu->getMenuMaterial(eMenu::CLOUD_2), cloud2.operator eMaterial*());
        EXPECT_EQ(menu->getMenuMaterial(8), nullptr);
        EXPECT_EQ(menu->blackMaterial.flags & 7, eMaterial::TWO_SIDED | (eMaterial::TM_BLEND << 1));
        ASSERT_EQ(menu->blackMaterial.textures.count, 1);
        EXPECT_EQ(menu->blackMaterial.textures[0]->bitmap->format, eBitmap::RGBX8);
        for (eSample* sample : menu->samples)
            EXPECT_NE(sample, nullptr);

        EXPECT_EQ(menu->hubMedia, c.pictures != 0);
        EXPECT_EQ(menu->levelPictures.count, c.pictures);
        EXPECT_EQ(menu->tileMaterial.operator eMaterial*() != nullptr, c.pictures != 0);
        EXPECT_EQ(menu->lockMaterial.operator eMaterial*() != nullptr, c.pictures != 0);
        EXPECT_EQ(menu->levelPanel.items.count, c.pictures ? 1 : 0);
        EXPECT_EQ(said.find("Loading hub media") != std::string::npos, c.pictures != 0) << said;
        if (c.pictures) {
            EXPECT_EQ(menu->levelPanel.items[0], &menu->acceptItem);
            EXPECT_EQ(menu->levelPanel.verticalOffset, 300.0f);
            EXPECT_EQ(menu->levelPictures[2].operator eMaterial*(),
                      eMenu::createMenuMaterial("levels/level3.bmp").operator eMaterial*());
        }
    }
    theMiscINI.free();
    theGame.hubLevel = oldHub;
    eSoundDevice::removeSmpls();
}
