// eTexture: a bitmap with its sampling settings and an optional animated
// texture-coordinate transform. eBitmapEvaluator is the interface of
// procedural bitmap sources.
#pragma once

#include "render/Bitmap.h"
#include "scene/Ctrl.h"

class eDrawContext;

class eBitmapEvaluator : public eRefCounter {
    E_TYPE(eBitmapEvaluator)
public:
    // Time of the last evaluation; the first bind always evaluates.
    float lastTime = -18.0f;

    virtual void init(eBitmap* bitmap) = 0;
    virtual void eval(float time) = 0;
    virtual bool isStateless() { return false; }
};

class eTexTransform : public eRefCounter {
    E_TYPE(eTexTransform)
public:
    // Null for a constant: scale 1, offset 0.
    eRef<eFloatCtrl> uScale, vScale, uOffset, vOffset;

    float getUScale(float t);
    float getVScale(float t);
    float getUOffset(float t);
    float getVOffset(float t);

    void serialize(eArchive& ar) override;
};

class eTexture : public eRefCounter {
    E_TYPE(eTexture)
public:
    enum : int32_t {
        CLAMP_S = 1, // clear: repeat
        CLAMP_T = 2,
    };
    static int _InstanceCount;

    int32_t flags = 4;
    eRef<eTexTransform> transform;
    eRef<eBitmap> bitmap;
    float value = 0.0f; // archived, read by no drawing code

    eTexture();
    explicit eTexture(eBitmap* bitmap);
    eTexture(eTexture& source, eCloner& cloner);
    ~eTexture() override;

    // Binds the texture as texture map 0 (and 1 with its palettes), uploading
    // its bitmap first when needed, and loads its texture transform. A texture
    // without a bitmap binds nothing.
    void apply(eDrawContext* dc);
    void unload();
    eString toString() const;

    void serialize(eArchive& ar) override;
    eObject* clone(eCloner& cloner) override;
};

extern unsigned eTexture_ClassID;
extern unsigned eTexTransform_ClassID;
extern unsigned eBitmapEvaluator_ClassID;
