// Texture and material combining: after a level is loaded, every geometry of
// a subtree (and of its actors' gadgets) is made to share one object for each
// group of equal bitmaps, textures, material states and materials, so that
// equal images are held and uploaded once. Four passes run in that order;
// each keeps the first object of every group it meets and replaces later
// equal ones by it, so the later passes can compare references by identity.
#pragma once

#include "core/Array.h"
#include "core/String.h"
#include "scene/sceneActions.h"

class eBitmap;
class eMaterial;
class eMaterialState;
class eTexture;

// A walk that hands the material of every geometry to processMtl and puts
// the material it answers on the geometry when that differs.
class eCombineAction : public eTraverseAction2 {
public:
    using eTraverseAction2::action;
    int action(eNode* node) override;
    virtual eMaterial* processMtl(eMaterial* material) = 0;
};

// What each combiner holds: the verbose flag, the number of references it
// replaced, and the objects kept, in the order first met.
template <class T>
class eCombiner : public eCombineAction {
public:
    bool verbose;
    int count = 0;
    eArray<eRef<T>> storage;

    explicit eCombiner(bool verbose) : verbose(verbose) {}
    // The first stored object equal to this one, else the object, stored.
    virtual T* findDuplicate(T* object) = 0;

protected:
    // A reference held by a material: its representative takes its place.
    void replace(eRef<T>& slot)
    {
        if (!slot)
            return;
        T* keep = findDuplicate(slot);
        if (keep != slot) {
            slot = keep;
            ++count;
        }
    }
};

class ImgCombiner : public eCombiner<eBitmap> {
public:
    using eCombiner::eCombiner;
    // Each texture's bitmap becomes its representative; the material stays.
    eMaterial* processMtl(eMaterial* material) override;
    // The bitmap's name is made relative first. Then the first stored bitmap
    // of the same name (ignoring case), or, unless both names are non-empty
    // and equal, of the same size, alpha, palette and pixels; else the
    // bitmap itself, stored.
    eBitmap* findDuplicate(eBitmap* bitmap) override;
};

class TexCombiner : public eCombiner<eTexture> {
public:
    using eCombiner::eCombiner;
    eMaterial* processMtl(eMaterial* material) override;
    // Same clamp flags and bit 2, the very same bitmap and transform.
    eTexture* findDuplicate(eTexture* texture) override;
};

class MaterialStateCombiner : public eCombiner<eMaterialState> {
public:
    using eCombiner::eCombiner;
    eMaterialState* findDuplicate(eMaterialState* state) override;
    eMaterial* processMtl(eMaterial* material) override;
};

class MtlCombiner : public eCombiner<eMaterial> {
public:
    using eCombiner::eCombiner;
    // The material's representative, which the walk puts on the geometry.
    eMaterial* processMtl(eMaterial* material) override;
    eMaterial* findDuplicate(eMaterial* material) override;
};

// Each runs its combiner over root, reports it on the log stream when
// verbose, and returns the number of references replaced.
int runImageCombiner(eNode* root, bool verbose);
int runTextureCombiner(eNode* root, bool verbose);
int runMaterialStateCombiner(eNode* root, bool verbose);
int runMaterialCombiner(eNode* root, bool verbose);
// The four in that order; with verbose, a summary line of the four counts.
void combineTextures(eNode* root, bool verbose);

// The source-tree prefixes that bitmap names are made relative to, tried in
// this order ignoring case, the first match only: the first two are removed,
// the last two replaced by "levels\". Empty ones never match; all four are
// empty until set.
void setBitmapNamePrefixes(const eString& removed1, const eString& removed2, const eString& toLevels1,
                           const eString& toLevels2);
eString makeBitmapNameRelative(const eString& name);
