/*
 * Merges equal bitmaps, textures, material states and materials under a node, so that its geometry
 * shares one object where it held several equal ones. Four walks do this in turn, each with a
 * combiner of its own. A walk hands each geometry's material to processMtl, and findDuplicate
 * settles which object stays by searching the combiner's storage of objects kept so far. Later
 * walks build on earlier ones, since textures are compared by bitmap pointer and materials by
 * texture pointer. The name prefixes are shared by all walks and have to be set before the first
 * one to affect it.
 */
#include "scene/combineTextures.h"

#include "core/Logf.h"
#include "render/Bitmap.h"
#include "render/Geometry.h"
#include "render/Material.h"
#include "render/Texture.h"

#include <cstring>
#include <ostream>
#include <strings.h>

namespace {

// Empty until set: no studio paths are built in.
eString namePrefixes[4];

// Empty names match nothing, not even each other, so two unnamed bitmaps are judged by their
// contents.
bool sameName(const eString& a, const eString& b)
{
    return a.length() && b.length() && strcasecmp(*a, *b) == 0;
}

// A shared name is enough: bitmaps of one name, case ignored, merge even when their sizes or
// pixels differ. Contents decide only when the names differ or one is empty.
bool equalBitmaps(const eBitmap* stored, const eBitmap* bitmap)
{
    if (sameName(stored->name, bitmap->name))
        return true;
    // A bitmap without a width or height can merge by name only.
    if (!stored->width || !stored->height || !bitmap->width || !bitmap->height)
        return false;
    if (stored->width != bitmap->width || stored->height != bitmap->height ||
        stored->hasAlpha() != bitmap->hasAlpha())
        return false;
    // Two palettes must agree in all kPaletteSize bytes. A missing one rules the merge out, even
    // when both are missing.
    if (stored->hasPalette() && bitmap->hasPalette() &&
        (!stored->palette || !bitmap->palette ||
         std::memcmp(stored->palette, bitmap->palette, eBitmap::kPaletteSize) != 0))
        return false;
    // Pixels are compared only between buffers of one layout and size: the
    // same width and height can hold images of different byte sizes.
    const unsigned size = bitmap->getImageSize();
    if (stored->format != bitmap->format || stored->getImageSize() != size)
        return false;
    // Empty images merge here, before the pixel test, which would refuse them if they had no
    // buffers.
    if (size == 0)
        return true;
    return stored->pixels && bitmap->pixels && std::memcmp(stored->pixels, bitmap->pixels, size) == 0;
}

// Only the low three flag bits count: flags 5 and 13 differ by 8, and 8 & 7 is 0, so they match; 5
// and 4 differ by 1 and do not. Textures whose bitmaps are equal but separate objects stay apart.
bool equalTextures(const eTexture* stored, const eTexture* texture)
{
    return ((stored->flags ^ texture->flags) & 7) == 0 && stored->bitmap == texture->bitmap &&
           stored->transform == texture->transform;
}

bool equalMaterials(const eMaterial* stored, const eMaterial* material)
{
    if ((stored->flags ^ material->flags) & eMaterial::ALPHA_TEST)
        return false;
    // The test above leaves either both materials with ALPHA_TEST or neither, so one side is
    // enough to ask. Without it, differing alphaRef values do not prevent a merge.
    if ((stored->flags & eMaterial::ALPHA_TEST) && stored->alphaRef != material->alphaRef)
        return false;
    if ((stored->flags ^ material->flags) & (eMaterial::TM_MASK | eMaterial::TWO_SIDED))
        return false;
    if (stored->textures.count != material->textures.count)
        return false;
    if (stored->state && (!material->state || !stored->state->equals(material->state)))
        return false;
    if (!ePhysicProp_equals(stored->physicProp, material->physicProp))
        return false;
    // Compared slot by slot and by pointer: the same textures in another order make a different
    // material.
    for (int i = 0; i < stored->textures.count; ++i)
        if (stored->textures[i] != material->textures[i])
            return false;
    return true;
}

// The first stored object that equal accepts (the object itself always is),
// else the object, appended to the storage. With verbose, a merge is
// reported as kind, both descriptions and addresses; a new object as adding,
// its description and what more(object) adds.
template <class T, class Equal, class Describe, class More>
T* representative(eCombiner<T>& c, T* object, Equal equal, const char* kind, const char* adding,
                  Describe describe, More more)
{
    // The first match wins, so the order of the walk decides which of several equal objects
    // survives.
    for (int i = 0; i < c.storage.count; ++i) {
        T* stored = c.storage[i];
        if (stored == object)
            return stored;
        if (equal(stored, object)) {
            if (c.verbose)
                logStream() << kind << describe(object) << "[" << static_cast<const void*>(object) << "] "
                            << " equals " << describe(stored) << "[" << static_cast<const void*>(stored) << "] "
                            << '\n';
            return stored;
        }
    }
    // The counted reference keeps the object alive for later comparisons, even if no geometry uses
    // it any more.
    c.storage.add(eRef<T>(object));
    if (c.verbose)
        logStream() << adding << describe(object) << more(object) << '\n';
    return object;
}

template <class T, class Equal, class Describe>
T* representative(eCombiner<T>& c, T* object, Equal equal, const char* kind, const char* adding,
                  Describe describe)
{
    return representative(c, object, equal, kind, adding, describe, [](const T*) { return ""; });
}

// The report of a finished walk: the count, a rule, then each kept object.
template <class T, class Describe>
int report(eCombiner<T>& c, const char* what, Describe describe)
{
    if (c.verbose) {
        std::ostream& log = logStream();
        log << c.count << what << '\n';
        log << "----------------------------------------------------------------\n";
        for (int i = 0; i < c.storage.count; ++i)
            log << "[" << static_cast<const void*>(c.storage[i]) << "] -- <" << describe(static_cast<T*>(c.storage[i])) << ">\n";
    }
    const int n = c.count;
    c.storage.create(0, 0);
    return n;
}

eString bitmapName(const eBitmap* b)
{
    return b->name;
}

eString textureText(const eTexture* t)
{
    return t->toString();
}

eString stateText(const eMaterialState* s)
{
    return s->toString();
}

eString materialName(const eMaterial* m)
{
    return m->name;
}

template <class Combiner, class Describe>
int run(eNode* root, bool verbose, const char* what, Describe describe)
{
    Combiner c(verbose);
    if (root)
        root->traverse(c);
    return report(c, what, describe);
}

} // namespace

// Each call sets all four slots; an empty string turns its slot off.
void setBitmapNamePrefixes(const eString& removed1, const eString& removed2, const eString& toLevels1,
                           const eString& toLevels2)
{
    namePrefixes[0] = removed1;
    namePrefixes[1] = removed2;
    namePrefixes[2] = toLevels1;
    namePrefixes[3] = toLevels2;
}

eString makeBitmapNameRelative(const eString& name)
{
    if (!name.length())
        return name;
    // The first matching slot ends the search and only one prefix is taken off. If one prefix
    // begins another, the longer one needs the earlier slot to have any effect.
    for (int i = 0; i < 4; ++i) {
        const eString& prefix = namePrefixes[i];
        const int n = prefix.length();
        if (!n || n > name.length() || strncasecmp(*name, *prefix, size_t(n)) != 0)
            continue;
        const eString rest = name.mid(n, name.length() - n);
        // With "d:\art\" (7 characters), "D:\Art\cave\wall.tga" leaves "cave\wall.tga"; slots 0
        // and 1 return that, slots 2 and 3 "levels\cave\wall.tga".
        return i < 2 ? rest : "levels\\" + rest;
    }
    return name;
}

int eCombineAction::action(eNode* node)
{
    eTraverseAction2::action(node);
    if (!node->instanceOf(&eGeometry::_TypeInfo))
        return 0;
    eGeometry* geometry = static_cast<eGeometry*>(node);
    if (eMaterial* m = geometry->getMaterial()) {
        // Only the material walk can get another material back; the other three change the
        // material in place and return it.
        eMaterial* use = processMtl(m);
        if (use != m)
            geometry->setMaterial(use);
    }
    return 0;
}

eBitmap* ImgCombiner::findDuplicate(eBitmap* bitmap)
{
    // Renamed before the search, so names that differ only in a listed prefix match. The bitmap
    // keeps the new name whether or not it merges.
    bitmap->name = makeBitmapNameRelative(bitmap->name);
    return representative(*this, bitmap, equalBitmaps, " bitmap ", "adding bitmap to storage: ", bitmapName,
                          [](const eBitmap* b) { return " -- size " + eString(int(b->computeSize())); });
}

eMaterial* ImgCombiner::processMtl(eMaterial* material)
{
    for (int i = 0; i < material->textures.count; ++i)
        if (eTexture* t = material->textures[i])
            replace(t->bitmap);
    return material;
}

eTexture* TexCombiner::findDuplicate(eTexture* texture)
{
    return representative(*this, texture, equalTextures, " texture ", "adding tex to storage: ", textureText);
}

eMaterial* TexCombiner::processMtl(eMaterial* material)
{
    for (int i = 0; i < material->textures.count; ++i)
        replace(material->textures[i]);
    return material;
}

eMaterialState* MaterialStateCombiner::findDuplicate(eMaterialState* state)
{
    return representative(
        *this, state, [](const eMaterialState* a, const eMaterialState* b) { return a->equals(b); }, " ms ",
        "adding ms to storage: ", stateText);
}

eMaterial* MaterialStateCombiner::processMtl(eMaterial* material)
{
    replace(material->state);
    return material;
}

eMaterial* MtlCombiner::findDuplicate(eMaterial* material)
{
    return representative(*this, material, equalMaterials, " material ", "adding mtl to storage: ", materialName);
}

eMaterial* MtlCombiner::processMtl(eMaterial* material)
{
    // The reference to change belongs to the geometry, so the merge is counted here and action()
    // does the swap. Each swap counts: three geometries sharing one duplicate add 3.
    eMaterial* keep = findDuplicate(material);
    if (keep != material)
        ++count;
    return keep;
}

int runImageCombiner(eNode* root, bool verbose)
{
    return run<ImgCombiner>(root, verbose, "   bitmaps combined", bitmapName);
}

int runTextureCombiner(eNode* root, bool verbose)
{
    return run<TexCombiner>(root, verbose, "   textures combined", textureText);
}

int runMaterialStateCombiner(eNode* root, bool verbose)
{
    return run<MaterialStateCombiner>(root, verbose, "   material states combined", stateText);
}

int runMaterialCombiner(eNode* root, bool verbose)
{
    return run<MtlCombiner>(root, verbose, "   materials combined", materialName);
}

void combineTextures(eNode* root, bool verbose)
{
    if (verbose)
        logStream() << "combine: ";
    // Bitmaps must come before textures and textures before materials; otherwise equal textures or
    // materials would still hold different pointers and stay separate.
    const int bitmaps = runImageCombiner(root, verbose);
    const int textures = runTextureCombiner(root, verbose);
    const int states = runMaterialStateCombiner(root, verbose);
    const int materials = runMaterialCombiner(root, verbose);
    if (verbose)
        logStream() << bitmaps << " bitmaps / " << textures << " textures / " << states << " material states / "
                    << materials << " materials combined..." << '\n';
}
