// Texture and material combining: which bitmaps, textures, lighting states
// and materials are merged, the counts of each pass, the bitmap name prefixes,
// and a second run that finds nothing left to merge.
#include "core/Logf.h"
#include "render/Bitmap.h"
#include "render/Material.h"
#include "render/TriMesh.h"
#include "scene/Group.h"
#include "scene/combineTextures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

// An 8 x 4 bitmap of one byte value (palette formats get a palette of it too).
eRef<eBitmap> bitmap(const char* name, unsigned char fill = 7, eBitmap::BitmapFormat format = eBitmap::RGBA8)
{
    eRef<eBitmap> b(new eBitmap(8, 4, format));
    std::memset(b->pixels, fill, b->getImageSize());
    if (b->palette)
        std::memset(b->palette, fill, eBitmap::kPaletteSize);
    b->name = name;
    return b;
}

eRef<eMaterial> material(eBitmap* b, bool state = true, const char* name = "m")
{
    eRef<eMaterial> m(new eMaterial(b));
    m->name = name;
    if (state)
        m->state = new eMaterialState;
    return m;
}

eTriMesh* mesh(eGroup* parent, eMaterial* m)
{
    auto* n = new eTriMesh;
    n->setMaterial(m);
    parent->attachChild(n, -1);
    return n;
}

eMaterial* mtl(eGroup* g, int i)
{
    return static_cast<eTriMesh*>(static_cast<eNode*>(g->children[i]))->material;
}

struct Counts {
    int bitmaps, textures, states, materials;
    bool operator==(const Counts&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Counts& c)
{
    return os << c.bitmaps << "/" << c.textures << "/" << c.states << "/" << c.materials;
}

Counts runAll(eNode* root)
{
    Counts c;
    c.bitmaps = runImageCombiner(root, false);
    c.textures = runTextureCombiner(root, false);
    c.states = runMaterialStateCombiner(root, false);
    c.materials = runMaterialCombiner(root, false);
    return c;
}

} // namespace

TEST(Combine, TwoEqualMaterialsBecomeOne)
{
    for (bool states : {true, false}) {
        eRef<eGroup> root(new eGroup("root", nullptr));
        mesh(root, material(bitmap(""), states));
        mesh(root, material(bitmap(""), states));
        eBitmap* first = mtl(root, 0)->textures[0]->bitmap;
        const int bitmapsBefore = eBitmap::_InstanceCount;
        EXPECT_EQ(runAll(root), (Counts{1, 1, states ? 1 : 0, 1})) << states;
        eMaterial* m = mtl(root, 0);
        EXPECT_EQ(mtl(root, 1), m);
        EXPECT_EQ(m->textures[0]->bitmap, first);
        // The duplicates went with their last references.
        EXPECT_EQ(eBitmap::_InstanceCount, bitmapsBefore - 1);
        // Nothing is left to merge.
        EXPECT_EQ(runAll(root), (Counts{0, 0, 0, 0})) << states;
    }
}

TEST(Combine, WhichBitmapsAreEqual)
{
    struct Case {
        const char* what;
        eRef<eBitmap> stored, other;
        bool merged;
    } cases[] = {
        {"same name, other letter case, other pixels", bitmap("Levels\\Rock.TGA", 1), bitmap("levels\\rock.tga", 2),
         true},
        {"unnamed, equal pixels", bitmap("", 3), bitmap("", 3), true},
        {"other names, equal pixels", bitmap("a.tga", 3), bitmap("b.tga", 3), true},
        {"unnamed, other pixels", bitmap("", 3), bitmap("", 4), false},
        {"other alpha", bitmap("", 3, eBitmap::RGBA8), bitmap("", 3, eBitmap::RGBX8), false},
        {"other palettes", bitmap("", 3, eBitmap::PAL8_RGBA8), bitmap("", 3, eBitmap::PAL8_RGBA8), false},
        // Same size and alpha, one palette: the pixel buffers are 32 and 128
        // bytes, never compared past the smaller one.
        {"same size, other formats", bitmap("", 3, eBitmap::PAL8_RGBA8), bitmap("", 3, eBitmap::RGBA8), false},
        {"same size, other formats, the other way", bitmap("", 3, eBitmap::RGBA8),
         bitmap("", 3, eBitmap::PAL8_RGBA8), false},
    };
    cases[5].other->palette[9] = 1;
    for (Case& c : cases) {
        eRef<eGroup> root(new eGroup("root", nullptr));
        eBitmap* stored = c.stored;
        mesh(root, material(c.stored));
        mesh(root, material(c.other));
        EXPECT_EQ(runImageCombiner(root, false), c.merged ? 1 : 0) << c.what;
        EXPECT_EQ(mtl(root, 1)->textures[0]->bitmap == stored, c.merged) << c.what;
    }
}

TEST(Combine, TexturesAndMaterials)
{
    eRef<eBitmap> shared = bitmap("shared.tga");
    const auto twoMeshes = [&](eMaterial* a, eMaterial* b) {
        eRef<eGroup> root(new eGroup("root", nullptr));
        mesh(root, a);
        mesh(root, b);
        return root;
    };
    {
        // Only the clamp flags differ: two textures stay.
        eRef<eMaterial> a = material(shared), b = material(shared);
        b->textures[0]->flags |= eTexture::CLAMP_S;
        eRef<eGroup> root = twoMeshes(a, b);
        EXPECT_EQ(runAll(root), (Counts{0, 0, 1, 0}));
        EXPECT_NE(mtl(root, 0), mtl(root, 1));
    }
    {
        // Only the names differ: one material.
        eRef<eGroup> root = twoMeshes(material(shared, true, "one"), material(shared, true, "two"));
        EXPECT_EQ(runAll(root), (Counts{0, 1, 1, 1}));
        EXPECT_EQ(mtl(root, 0), mtl(root, 1));
    }
    {
        // The stored twin has no lighting state: merged whatever the other's.
        eRef<eMaterial> lit = material(shared, true);
        lit->state->emissive = ePoint4(1, 0, 0, 1);
        eRef<eGroup> root = twoMeshes(material(shared, false), lit);
        EXPECT_EQ(runAll(root).materials, 1);
        EXPECT_TRUE(mtl(root, 1)->state == nullptr);
        // The other way round the states must agree.
        eRef<eGroup> back = twoMeshes(material(shared, true), material(shared, false));
        EXPECT_EQ(runAll(back).materials, 0);
    }
    {
        // Alpha test on: the reference value must be the same; transparency
        // and sides must agree.
        eRef<eMaterial> a = material(shared), b = material(shared), c = material(shared);
        a->flags = b->flags = eMaterial::ALPHA_TEST;
        b->alphaRef = 0.5f;
        c->flags = eMaterial::TWO_SIDED;
        eRef<eGroup> root(new eGroup("root", nullptr));
        for (eMaterial* m : std::vector<eMaterial*>{a, b, c})
            mesh(root, m);
        EXPECT_EQ(runAll(root).materials, 0);
    }
}

TEST(Combine, BitmapNamePrefixes)
{
    EXPECT_EQ(std::string(*makeBitmapNameRelative("\\\\files\\game\\data\\rock.tga")), "\\\\files\\game\\data\\rock.tga");
    setBitmapNamePrefixes("\\\\files\\game\\data\\", "d:\\game\\data\\", "\\\\files\\art1\\world1\\levels\\",
                          "\\\\files\\art2\\world1\\levels\\");
    const struct {
        const char* name;
        const char* relative;
    } cases[] = {
        {"\\\\files\\game\\data\\textures\\rock.tga", "textures\\rock.tga"},
        {"D:\\Game\\Data\\rock.tga", "rock.tga"},
        {"\\\\FILES\\art1\\world1\\levels\\l1\\rock.tga", "levels\\l1\\rock.tga"},
        {"\\\\files\\art2\\world1\\levels\\rock.tga", "levels\\rock.tga"},
        // The first match only: what is left is not looked at again.
        {"d:\\game\\data\\d:\\game\\data\\x.tga", "d:\\game\\data\\x.tga"},
        {"e:\\game\\data\\rock.tga", "e:\\game\\data\\rock.tga"},
        {"d:\\game", "d:\\game"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string(*makeBitmapNameRelative(c.name)), c.relative) << c.name;

    // The merge renames the bitmaps it meets; prefixed and plain names of one
    // file are then merged.
    eRef<eGroup> root(new eGroup("root", nullptr));
    mesh(root, material(bitmap("d:\\game\\data\\rock.tga", 1)));
    mesh(root, material(bitmap("ROCK.TGA", 2)));
    EXPECT_EQ(runImageCombiner(root, false), 1);
    EXPECT_EQ(std::string(*mtl(root, 1)->textures[0]->bitmap->name), "rock.tga");
    setBitmapNamePrefixes("", "", "", "");
}

TEST(Combine, VerboseReport)
{
    std::stringstream text;
    std::streambuf* before = logStream().rdbuf(text.rdbuf());
    eRef<eGroup> root(new eGroup("root", nullptr));
    mesh(root, material(bitmap("a.tga"), true, "first"));
    mesh(root, material(bitmap("A.tga"), true, "second"));
    combineTextures(root, true);
    logStream().rdbuf(before);
    const std::string log = text.str();
    EXPECT_EQ(log.rfind("combine: ", 0), 0u) << log;
    EXPECT_NE(log.find("adding bitmap to storage: a.tga -- size 128\n"), std::string::npos) << log;
    EXPECT_NE(log.find(" bitmap A.tga["), std::string::npos) << log;
    EXPECT_NE(log.find("1   bitmaps combined\n---"), std::string::npos) << log;
    EXPECT_NE(log.find("] -- <first>\n"), std::string::npos) << log;
    EXPECT_NE(log.find("1 bitmaps / 1 textures / 1 material states / 1 materials combined...\n"), std::string::npos)
        << log;
    // Without verbose nothing is written.
    std::stringstream quiet;
    before = logStream().rdbuf(quiet.rdbuf());
    combineTextures(root, false);
    logStream().rdbuf(before);
    EXPECT_EQ(quiet.str(), "");
}
