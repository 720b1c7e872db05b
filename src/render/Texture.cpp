/*
 * Binds a bitmap and its coordinate transform for drawing, and archives, clones and describes the
 * texture that pairs them. The hardware texture objects belong to the bitmap, not to the texture,
 * so textures sharing a bitmap also share its wrap modes; apply therefore writes them again on
 * every bind. Its order is fixed: upload if needed, wrap modes, evaluation of a procedural bitmap,
 * load, transform.
 */
#include "render/Texture.h"

#include "core/Archive.h"
#include "core/Cloner.h"
#include "core/Logf.h"
#include "render/DrawContext.h"
#include "render/gcn/backend.h"

#include <cstdint>

E_REGISTER_CLASS(eTexture, 0x1002, eRefCounter, &eObject::handler)
E_REGISTER_CLASS(eTexTransform, 0x1004, eRefCounter, &eObject::handler)
E_REGISTER_ABSTRACT(eBitmapEvaluator, 0x13a6ee01, eRefCounter, &eObject::handler)

int eTexture::_InstanceCount = 0;

// ---- eTexTransform

namespace {
float valueOr(const eRef<eFloatCtrl>& ctrl, float t, float constant)
{
    return ctrl ? ctrl->getValue(t) : constant;
}
} // namespace

float eTexTransform::getUScale(float t)
{
    return valueOr(uScale, t, 1.0f);
}

float eTexTransform::getVScale(float t)
{
    return valueOr(vScale, t, 1.0f);
}

float eTexTransform::getUOffset(float t)
{
    return valueOr(uOffset, t, 0.0f);
}

float eTexTransform::getVOffset(float t)
{
    return valueOr(vOffset, t, 0.0f);
}

void eTexTransform::serialize(eArchive& ar)
{
    ar << uScale << vScale << uOffset << vOffset;
}

// ---- eTexture

eTexture::eTexture()
{
    ++_InstanceCount;
}

eTexture::eTexture(eBitmap* b) : bitmap(b)
{
    ++_InstanceCount;
}

eTexture::eTexture(eTexture& source, eCloner& cloner)
    : eRefCounter(source, cloner), flags(source.flags), transform(source.transform), value(source.value)
{
    ++_InstanceCount;
    // The transform above stays shared in both cases, so the copy and its source follow the same
    // animation; only the bitmap depends on shareData.
    if (cloner.shareData)
        bitmap = source.bitmap;
    else
        bitmap = cloner.clone(source.bitmap);
}

eTexture::~eTexture()
{
    --_InstanceCount;
}

eObject* eTexture::clone(eCloner& cloner)
{
    return new eTexture(*this, cloner);
}

namespace {

// A procedural bitmap is evaluated once per distinct draw-context time.
void evaluateWhenDue(eBitmap& bitmap, float time)
{
    eBitmapEvaluator* e = bitmap.evaluator;
    if (!e || e->lastTime == time)
        return;
    // Stored before eval runs, so a bind of the same bitmap at this time from inside eval returns
    // early.
    e->lastTime = time;
    e->eval(time);
}

void prepare(eBitmap& bitmap, float time)
{
    ++eDrawContext_numTextureBinds;
    // Evaluating first means that the evaluator of a bitmap not yet uploaded has run by the time
    // upload is called.
    evaluateWhenDue(bitmap, time);
    if (!bitmap.isUploaded())
        bitmap.upload();
}

void loadObjects(eBitmapConsole& con)
{
    if (con.tables) {
        GXLoadTexObj(&con.tex[0], GX_TEXMAP0);
        GXLoadTexObj(&con.tex[1], GX_TEXMAP1);
        GXLoadTlut(&con.tlut[0], GX_TLUT0);
        GXLoadTlut(&con.tlut[1], GX_TLUT1);
        ets_setTlut32Mode(true);
    } else {
        GXLoadTexObj(&con.tex[0], GX_TEXMAP0);
        ets_setTlut32Mode(false);
    }
}

} // namespace

void eTexture::apply(eDrawContext* dc)
{
    if (!dc)
        errorf("texture bound without a draw context");
    // Returns before setTexTransform as well, so the transform of the previous bind stays in
    // force.
    if (!bitmap)
        return;
    // The objects must exist before their wrap modes are set.
    if (!bitmap->isUploaded()) {
        prepare(*bitmap, dc->time);
        loadObjects(*bitmap->texObjects);
    }
    eBitmapConsole& con = *bitmap->texObjects;
    const GXTexWrapMode s = (flags & CLAMP_S) ? GX_CLAMP : GX_REPEAT;
    const GXTexWrapMode t = (flags & CLAMP_T) ? GX_CLAMP : GX_REPEAT;
    // This changes only the object in memory; the hardware takes the new modes from the load
    // below.
    GXInitTexObjWrapMode(&con.tex[0], s, t);
    if (con.tables)
        GXInitTexObjWrapMode(&con.tex[1], s, t);
    prepare(*bitmap, dc->time);
    loadObjects(*bitmap->texObjects);
    dc->setTexTransform(transform);
}

void eTexture::unload()
{
    // Acts on the bitmap itself, so other textures sharing it are affected too; the next apply
    // uploads it again.
    if (bitmap)
        bitmap->unload();
}

eString eTexture::toString() const
{
    eString s;
    s.printf("0x%08X ", unsigned(uintptr_t(this)));
    s += bitmap ? bitmap->toString() : eString("<no bitmap>");
    s += (flags & CLAMP_S) ? " CLAMP" : " REPEAT";
    s += " / ";
    s += (flags & CLAMP_T) ? " CLAMP" : " REPEAT";
    return s;
}

void eTexture::serialize(eArchive& ar)
{
    ar << bitmap;
    if (ar.version() >= 88) {
        ar.swap4(&flags);
    } else {
        // Older records keep a repeat word per axis.
        int32_t uRepeat = (flags & CLAMP_S) ? 0 : 1;
        int32_t vRepeat = (flags & CLAMP_T) ? 0 : 1;
        ar.swap4(&uRepeat);
        ar.swap4(&vRepeat);
        // Example: words 0 and 1 clamp S and repeat T, giving 4 | 1 = 5. When saving, flags stay
        // as they are.
        if (ar.isLoading())
            flags = 4 | (uRepeat == 0 ? CLAMP_S : 0) | (vRepeat == 0 ? CLAMP_T : 0);
    }
    ar << transform;
    if (ar.version() >= 109)
        ar.swap4(&value);
    else if (ar.isLoading())
        value = 0.0f;
}
