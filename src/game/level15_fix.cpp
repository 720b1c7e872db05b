/*
 * Edits animation keys of the current scene in place. fixLevelData trims one rotation track when
 * the level name matches, then sends a CheckTexTransforms visitor over the scene, which negates
 * the U-offset keys of textures named in the table. The visitor's two arrays grow in step and keep
 * a shared transform from being negated twice in one walk. A second walk would start with empty
 * arrays and turn the keys back, so the walk has to run once per loaded scene.
 */
#include "game/level15_fix.h"

#include "render/Bitmap.h"
#include "render/Geometry.h"
#include "render/Material.h"
#include "render/Texture.h"
#include "scene/Ctrl.h"
#include "scene/Scene.h"
#include "scene/Transform.h"

#include <cstdio>
#include <cstring>

namespace {

// Their U offsets scroll the wrong way in the level files.
const char* const kMirroredTextures[] = {
    "levels\\14_kladki\\textures\\lawa_gejzer_02.tga",
    "levels\\13_water\\textures\\lawa.bmp",
    "levels\\12_port\\textures\\tasmociag.bmp",
    "levels\\13_water\\textures\\wiatrak_cien.tga",
};

bool isMirrored(const eString& name)
{
    // A substring test: a stored name may have a longer path in front, but case and backslashes
    // must agree.
    for (const char* t : kMirroredTextures)
        if (std::strstr(*name, t))
            return true;
    return false;
}

} // namespace

int CheckTexTransforms::action(eNode* node)
{
    if (!node->instanceOf(&eGeometry::_TypeInfo))
        return 0;
    eMaterial* material = static_cast<eGeometry*>(node)->getMaterial();
    if (!material)
        return 0;
    for (eTexture* texture : material->textures)
        if (texture)
            find(texture->bitmap, texture->transform);
    return 0;
}

int CheckTexTransforms::find(eBitmap* bitmap, eTexTransform* transform)
{
    if (!transform || !bitmap)
        return -1;
    eFloatCtrl* offset = transform->uOffset;
    if (!offset || !offset->instanceOf(eFloatLeafCtrl::getClassType()))
        return 0;
    eArray<eKey<float>>& keys = static_cast<eFloatLeafCtrl*>(offset)->getKeyArray();
    bool moves = false;
    for (const eKey<float>& k : keys)
        moves = moves || k.value != 0.0f;
    // A constant offset other than 0 still counts as moving, since the values are compared with 0
    // and not with each other.
    if (!moves)
        return -1;
    bool seen = false;
    for (int i = 0; i < transforms.count; ++i) {
        if (transforms[i] != transform)
            continue;
        if (bitmaps[i] == bitmap)
            return i;
        // The transform is known with another bitmap: the new pair is recorded, but a second
        // negation would undo the first.
        seen = true;
    }
    if (!seen && isMirrored(bitmap->name)) {
        std::fprintf(stderr, "HACK: mirroring TexTransform.UOfs of %s\n", *bitmap->name);
        for (eKey<float>& k : keys) {
            // Tangents change sign with the value, or the curve between the keys would bend: 0.25
            // with tangent 0.1 becomes -0.25 with -0.1.
            k.value = -k.value;
            k.inTangent = -k.inTangent;
            k.outTangent = -k.outTangent;
        }
    }
    transforms.add(transform);
    return bitmaps.add(bitmap);
}

void checkTexTransforms(eString)
{
    eScene* scene = eScene::current();
    if (!scene)
        return;
    CheckTexTransforms check;
    scene->traverse(check);
}

void fixRamie01_level15()
{
    eScene* scene = eScene::current();
    if (!scene)
        return;
    eNode* node = scene->findNode(eString("ramie01"));
    if (!node || !node->instanceOf(&eTransform::_TypeInfo))
        return;
    eCtrl<eSRP>* placement = static_cast<eTransform*>(node)->ctrl;
    if (!placement || !placement->instanceOf(&eSRPCombineCtrl::_TypeInfo))
        return;
    eCtrl<eQuat>* rotation = static_cast<eSRPCombineCtrl*>(placement)->getRotCtrl();
    if (!rotation || !rotation->instanceOf(eRotationLeafCtrl::getClassType()))
        return;
    eArray<eKey<eQuat>>& keys = static_cast<eRotationLeafCtrl*>(rotation)->getKeyArray();
    // A track that was already shortened has two keys and is left alone.
    if (keys.count != 3)
        return;
    // The storage stays: the last key is only dropped from the count.
    keys.data[2].~eKey<eQuat>();
    keys.count = 2;
}

void fixLevelData(const eString& levelName)
{
    if (levelName == "15_wyspa")
        fixRamie01_level15();
    checkTexTransforms(levelName);
}
