// The data fixes at the end of a level load: four textures' U offsets
// mirrored once per transform, and the third rotation key of "ramie01"
// dropped in "15_wyspa" only.
#include "game/level15_fix.h"
#include "render/Bitmap.h"
#include "render/Geometry.h"
#include "render/Material.h"
#include "render/Texture.h"
#include "scene/Scene.h"
#include "scene/Transform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const char* const kLava = "levels\\13_water\\textures\\lawa.bmp";

// A U offset through the values given, each with tangents 1 and 2.
eTexTransform* scrolling(std::vector<float> values)
{
    auto* t = new eTexTransform;
    auto* u = new eFloatLeafCtrl;
    for (size_t i = 0; i < values.size(); ++i)
        u->addKey(eKey<float>(float(i), values[i], 1.0f, 2.0f));
    t->uOffset = u;
    return t;
}

eBitmap* bitmap(const std::string& name)
{
    auto* b = new eBitmap;
    b->name = name.c_str();
    return b;
}

// A mesh whose material has one texture of that bitmap and transform.
void mesh(eGroup* parent, eBitmap* b, eTexTransform* t)
{
    auto* texture = new eTexture(b);
    texture->transform = t;
    new eGeometry("mesh", parent, new eMaterial(texture));
}

std::vector<float> values(eTexTransform* t)
{
    std::vector<float> v;
    for (const auto& k : static_cast<eFloatLeafCtrl*>(static_cast<eFloatCtrl*>(t->uOffset))->getKeyArray()) {
        v.push_back(k.value);
        v.push_back(k.inTangent);
        v.push_back(k.outTangent);
    }
    return v;
}

std::string check()
{
    testing::internal::CaptureStderr();
    checkTexTransforms("any");
    return testing::internal::GetCapturedStderr();
}

TEST(CheckTexTransforms, MirrorsAListedTextureOnceHoweverOftenItIsMet)
{
    eRef<eScene> scene(new eScene);
    eRef<eTexTransform> t(scrolling({0.0f, 0.5f}));
    // The bitmap's name holds the listed one after a path of its own.
    eRef<eBitmap> lava(bitmap("d:\\pim\\levels\\13_water\\textures\\lawa.bmp"));
    mesh(scene, lava, t);
    mesh(scene, lava, t);
    EXPECT_EQ(check(),
        "HACK: mirroring TexTransform.UOfs of "
        "d:\\pim\\levels\\13_water\\textures\\lawa.bmp\n");
    EXPECT_EQ(values(t), (std::vector<float> {-0.0f, -1, -2, -0.5f, -1, -2}));
    // Times stay.
    EXPECT_EQ(static_cast<eFloatLeafCtrl*>(static_cast<eFloatCtrl*>(t->uOffset))->getKeyArray()[1].time, 1.0f);
}

TEST(CheckTexTransforms, LeavesAloneWhatDoesNotQualify)
{
    const struct {
        const char* what;
        std::vector<float> keys;
        std::vector<const char*> bitmaps; // met in this order with the same transform
    } rows[] = {
        {"an unlisted texture", {0.0f, 0.5f}, {"levels\\13_water\\textures\\woda.bmp"}},
        {"an offset whose keys are all 0", {0.0f, 0.0f}, {kLava}},
        {"no keys", {}, {kLava}},
        {"first met with an unlisted bitmap", {0.0f, 0.5f}, {"levels\\demo\\grass.tga", kLava}},
        {"a listed name with forward slashes", {0.0f, 0.5f}, {"levels/13_water/textures/lawa.bmp"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        eRef<eScene> scene(new eScene);
        eRef<eTexTransform> t(scrolling(row.keys));
        const std::vector<float> before = values(t);
        for (const char* name : row.bitmaps)
            mesh(scene, bitmap(name), t);
        EXPECT_EQ(check(), "");
        EXPECT_EQ(values(t), before);
    }
}

// "ramie01" with a rotation of n keys under a combined placement.
eRotationLeafCtrl* ramie(eScene* scene, int n)
{
    auto* rotation = new eRotationLeafCtrl;
    for (int i = 0; i < n; ++i)
        rotation->addKey(eKey<eQuat>(float(i), eQuat(0, 0, 0, 1), eQuat(0, 0, 0, 1), eQuat(0, 0, 0, 1)));
    auto* t = new eTransform("ramie01", scene);
    t->ctrl = new eSRPCombineCtrl(nullptr, rotation, nullptr);
    return rotation;
}

TEST(LevelFix, DropsTheThirdKeyOfRamie01InLevel15Only)
{
    const struct {
        const char* level;
        int keys, after;
    } rows[] = {
        {"15_wyspa", 3, 2},
        {"15_wyspa", 2, 2},
        {"15_wyspa", 4, 4},
        {"14_kladki", 3, 3},
        {"15_wyspa2", 3, 3},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.level) + " with " + std::to_string(row.keys) + " keys");
        eRef<eScene> scene(new eScene);
        eRotationLeafCtrl* rotation = ramie(scene, row.keys);
        const void* storage = rotation->getKeyArray().data;
        fixLevelData(row.level);
        EXPECT_EQ(rotation->getKeyArray().count, row.after);
        EXPECT_EQ(rotation->getKeyArray().data, storage);
    }
}

TEST(LevelFix, PassesOverOtherShapesOfRamie01)
{
    eRef<eScene> scene(new eScene);
    // A plain group of that name comes first in pre-order.
    new eGroup("ramie01", scene);
    eRotationLeafCtrl* rotation = ramie(scene, 3);
    fixRamie01_level15();
    EXPECT_EQ(rotation->getKeyArray().count, 3);
}

} // namespace
