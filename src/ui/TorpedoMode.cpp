/*
 * Draws one image over the finished scene, mirrored into four quarters, as a full-screen mask that
 * can narrow vertically. The messages "activateTM" and "passivateTM" switch it on and off, while
 * begin loads the image into the material that postDraw later binds. The mask's edges come from
 * visibleHeight, which mixes two blendable values with a sine driven by runningTime. The option
 * "-notm" sets a static flag that overrides the messages. Shared strip helpers at the top send the
 * vertices, also for drawSprite2D.
 */
#include "ui/TorpedoMode.h"

#include "core/messages.h"
#include "render/Bitmap.h"
#include "render/DrawContext.h"
#include "render/Texture.h"
#include "render/gcn/gl.h"
#include "scene/Factory.h"
#include "scene/Scene.h"

#include <cmath>

E_REGISTER_CLASS(eTorpedoMode, 0x7074ed01, eFSOp, &eTorpedoMode::handler)

static GadgetMembers torpedoModeMembers(&eTorpedoMode::_TypeInfo,
                                        {gadgetMember<&eTorpedoMode::bitmapName>(eTorpedoMode::BITMAP_NAME)});
static eFloatValueMembers<&eTorpedoMode::yScale> torpedoYScaleMembers(&eTorpedoMode::_TypeInfo,
                                                                      eTorpedoMode::Y_SCALE);
static eFloatValueMembers<&eTorpedoMode::oscilation> torpedoOscilationMembers(&eTorpedoMode::_TypeInfo,
                                                                              eTorpedoMode::OSCILATION);

bool eTorpedoMode::_NoTM = false;

namespace {

// The factory stores plain counted objects, so the bitmap is handed over as its base type; begin
// tests the type again before it casts back.
eRef<eRefCounter> loadBitmap(const char* name)
{
    eRef<eBitmap> bitmap = eBitmap::load(name);
    return eRef<eRefCounter>(static_cast<eBitmap*>(bitmap));
}

// One triangle strip of four vertices at depth 0, each corner (x, y) with
// its texture coordinates (s, t).
void strip(const float (&xy)[4][2], const float (&st)[4][2])
{
    glBegin(0x98);
    for (int corner = 0; corner < 4; ++corner) {
        glTexCoord2f(st[corner][0], st[corner][1]);
        glVertex3f(xy[corner][0], xy[corner][1], 0.0f);
    }
    glEnd();
}

// A quarter of the mask over four corners given in the order that takes
// texture coordinates (0, 0), (1, 0), (0, 1), (1, 1).
void quarter(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3)
{
    static const float st[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};
    strip({{x0, y0}, {x1, y1}, {x2, y2}, {x3, y3}}, st);
}

// A full-width band from y0 to y1 in the colour of the mask's outer texel.
void band(float y0, float y1)
{
    static const float st[4][2] = {{0.1f, 0.1f}, {0.1f, 0.1f}, {0.1f, 0.1f}, {0.1f, 0.1f}};
    strip({{0.0f, y0}, {1.0f, y0}, {0.0f, y1}, {1.0f, y1}}, st);
}

} // namespace

eTorpedoMode::eTorpedoMode()
{
    name = "torpedoMode";
    yScale.set(1.0f);
    oscilation.set(0.0f);
    // Held by value: the draw context's counted reference to the bound
    // material must never delete it.
    material.mkRef();
}

eTorpedoMode::~eTorpedoMode() = default;

void eTorpedoMode::begin(Actor* actor, State* state)
{
    if (beginCount == 0) {
        eFSOp::begin(actor, state);
        eRef<eRefCounter> loaded = theFactory.get(bitmapName, &loadBitmap);
        if (!loaded || !loaded->instanceOf(&eBitmap::_TypeInfo))
            error("%s: not a bitmap.", *bitmapName);
        auto* bitmap = static_cast<eBitmap*>(static_cast<eRefCounter*>(loaded));
        bitmap->convertTo(eBitmap::PAL8_RGBA8);
        auto* texture = new eTexture(bitmap);
        // The quarters use texture coordinates of exactly 0 and 1. With a repeating texture,
        // filtering there could mix in the opposite edge of the image and show a seam.
        texture->flags |= eTexture::CLAMP_S | eTexture::CLAMP_T;
        material.textures.add(eRef<eTexture>(texture));
        // Mirroring reverses the winding of some quarters, so culling one side would drop part of
        // the mask.
        material.flags = static_cast<uint8_t>(material.flags | eMaterial::TWO_SIDED | (eMaterial::TM_BLEND << 1));
    }
    beginCount += 1;
}

void eTorpedoMode::end(Actor* actor, State* state)
{
    beginCount -= 1;
    if (beginCount == 0)
        eFSOp::end(actor, state);
}

void eTorpedoMode::restart()
{
    // runningTime is left as it is, because "activateTM" sets it to zero before the mask is drawn
    // again.
    active = false;
    yScale.restart(eScene::current());
    oscilation.restart(eScene::current());
}

// The sine only opens the mask further, in the part that yScale leaves free. With yScale 0.5 and
// oscilation 0.4, phase -0.5 gives 0.5 and phase 0.5 gives 0.5 + 1 * 0.4 * 0.5 = 0.7. With yScale
// 1 the last factor is 0 and the height stays 1.
float eTorpedoMode::visibleHeight(float osc) const
{
    const float y = yScale.computeValue();
    const float o = oscilation.computeValue();
    return y + (0.5f + osc) * o * (1.0f - y);
}

void eTorpedoMode::postDraw(eDrawContext* dc)
{
    if (_NoTM || !active || !dc)
        return;
    const eScene* scene = eScene::current();
    // Time advances only on passes that get this far, so a passive mask does not move on in its
    // phase.
    runningTime += scene ? scene->lastStep : 0.0f;
    // A full swing takes 10 units of running time, and the factor 0.5 keeps the phase inside the
    // range visibleHeight expects.
    const float osc = 0.5f * std::sin(3.1415927f * runningTime / 5.0f);
    const float h = visibleHeight(osc);

    dc->setMaterial(&material, 0);
    dc->beginOrtho2D(0.0f, 1.0f, 0.0f, 1.0f);
    glColor3f(color.x, color.y, color.z);
    // The image is one quarter of the mask, (0, 0) at the screen's edge and
    // (1, 1) at its centre, mirrored into the four quarters.
    const float a = 0.5f * (1.0f - h);
    // The visible part is centred on the screen: a height of 0.5 gives a = 0.25 and b = 0.75.
    const float b = 0.5f * (1.0f + h);
    quarter(0.0f, a, 0.5f, a, 0.0f, 0.5f, 0.5f, 0.5f);
    quarter(0.0f, b, 0.5f, b, 0.0f, 0.5f, 0.5f, 0.5f);
    quarter(1.0f, a, 0.5f, a, 1.0f, 0.5f, 0.5f, 0.5f);
    quarter(1.0f, b, 0.5f, b, 1.0f, 0.5f, 0.5f, 0.5f);
    // At a yScale of exactly 1 the quarters reach both screen edges and the bands would have no
    // height. At other values they cover what the squeezed image leaves open.
    if (yScale.computeValue() != 1.0f) {
        band(0.0f, a);
        band(b, 1.0f);
    }
    dc->endOrtho2D();
}

int eTorpedoMode::handler(eObject* self, eMsg* msg)
{
    auto* tm = static_cast<eTorpedoMode*>(self);
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumAutoSProp3("bitmapName", BITMAP_NAME, "misc/torpeda_mode.tga");
            e->enumMsg("activateTM", nullptr);
            e->enumMsg("passivateTM", nullptr);
        }
    } else if (msg->name == "parseOption") {
        // The flag is static, so this works without an object. Other options fall through to the
        // handlers below.
        const eString* option = optionOf(msg);
        if (option && *option == "-notm") {
            _NoTM = true;
            return 1;
        }
    } else if (tm && (msg->name == "activateTM" || msg->name == "passivateTM")) {
        tm->active = msg->name == "activateTM";
        // The phase starts at 0, the middle of the swing, and a repeated "activateTM" starts it
        // there again.
        tm->runningTime = 0.0f;
        return 1;
    }
    // A message may come without an object; the value handlers then get null in place of the
    // member.
    if (eFloatValue::handler(tm ? &tm->yScale : nullptr, Y_SCALE, "yScale", msg, 1.0f) == 1)
        return 1;
    if (eFloatValue::handler(tm ? &tm->oscilation : nullptr, OSCILATION, "oscilation", msg, 0.0f) == 1)
        return 1;
    return eFSOp::handler(self, msg);
}

void drawSprite2D(float x, float y, float w, float h, float s0, float t0, float s1, float t1)
{
    strip({{x, y}, {x + w, y}, {x, y + h}, {x + w, y + h}}, {{s0, t0}, {s1, t0}, {s0, t1}, {s1, t1}});
}
