#include "eightCases.h"

#include "dvd/dvd.h"
#include "gx/gx.h"
#include "gx/gx_record.h"
#include "platform/demo_mw.h"
#include "platform/gcn_starter.h"
#include "render/DrawContext.h"
#include "render/FogEnv.h"
#include "render/Material.h"
#include "render/Observer.h"
#include "render/gcn/backend.h"
#include "render/gcn/gl.h"

namespace {

constexpr int kQuads = 0x80;

eMaterial* material(std::initializer_list<eBitmap*> bitmaps, unsigned flags)
{
    auto* m = new eMaterial(static_cast<eTexture*>(nullptr));
    for (eBitmap* b : bitmaps)
        m->textures.add(eRef<eTexture>(new eTexture(b)));
    m->flags = uint8_t(flags);
    return m;
}

// A textured square of side 2 × half in the x-z plane, in the space of the
// stack's top: its front faces -y (the viewer), or +y when turned, which is
// how the far side of a solid looks once a negative scale has reflected it
// towards the viewer.
void square(float half, bool turned)
{
    const float corners[4][4] = {{-half, half, 0, 0}, {half, half, 1, 0}, {half, -half, 1, 1}, {-half, -half, 0, 1}};
    glBegin(kQuads);
    glColor4ub(255, 255, 255, 255);
    for (int i = 0; i < 4; ++i) {
        const auto& v = corners[turned ? i : 3 - i];
        glTexCoord2f(v[2], v[3]);
        glVertex3f(v[0], 0, v[1]);
    }
    glEnd();
}

} // namespace

void startDemoFrame(float r, float g, float b)
{
    DEMOInitCW(nullptr);
    drawInit();
    gleClear3f(r, g, b);
}

DemoFrame captureDemoFrame()
{
    DemoFrame frame;
    frame.calls = GXHostCallLog();
    GXHostRecord(false);
    frame.rgb.resize(size_t(DemoFrame::kWidth) * DemoFrame::kHeight * 3);
    GXHostReadEfb(0, 0, DemoFrame::kWidth, DemoFrame::kHeight, frame.rgb.data());
    return frame;
}

DemoFrame drawEightCases(const std::string& disc)
{
    DVDHostSetRoot(disc);
    eRef<eBitmap> brick = eBitmap::load("levels/demo/brick.tga");
    eRef<eBitmap> sign = eBitmap::load("levels/demo/sign.bmp");
    eRef<eBitmap> glow = eBitmap::load("particle/glow.tga");
    eRef<eBitmap> sky = eBitmap::load("misc/loading/sky.bmp");

    const unsigned blend = eMaterial::TM_BLEND << 1, additive = eMaterial::TM_ADDITIVE << 1;
    struct Case {
        eRef<eMaterial> material;
        ePoint3 at;
        float scale;
        bool fog;
        float opacity;
    };
    // Two rows of four, seen from 400 units away.
    const Case cases[] = {
        {material({brick}, 0), {-180, 0, 60}, 1, false, 1},                                // opaque
        {material({sign}, blend | eMaterial::ALPHA_TEST), {-60, 0, 60}, 1, false, 1},     // drawn opaque, alpha tested
        {material({glow}, additive), {60, 0, 60}, 1, true, 1},                           // additive under fog
        {material({brick, glow}, 0), {180, 0, 60}, 1, false, 1},                         // pass 1 blended over pass 0
        {material({sign}, eMaterial::ALPHA_TEST), {-180, 0, -60}, -1, false, 1},           // mirrored: the arrow turns
        {material({sky}, 0), {-60, 0, -60}, 1, false, 1},                                // palette texture
        {material({brick}, blend), {60, 0, -60}, 1, false, 0.5f},                       // opacity 0.5
        {material({sign}, eMaterial::TWO_SIDED | blend), {180, 0, -60}, 1, true, 1},     // blended under fog
    };

    eRef<eFogEnv> fog(new eFogEnv);
    fog->colour = ePoint3(0.55f, 0.6f, 0.7f);
    fog->start = 380;
    fog->end = 480;

    eRef<eObserver> observer(new eObserver("Observer", ePoint3(0, -400, 0), 0, 0));
    eRef<eDrawContext> dc(new eDrawContext);
    GXHostRecord(true);
    dc->beginFrame(observer);
    for (const Case& c : cases) {
        eRef<eTransform> t(new eTransform("case", nullptr));
        t->local = eSRP(eQuat(0, 0, 0, 1), c.at, c.scale);
        t->setWorld(t->local);
        eTransform* saved;
        dc->pushTransform(saved);
        dc->currentTransform = t;
        dc->matrixStack.push();
        dc->matrixStack.mult(t->world);
        dc->syncTransform();
        dc->setFogEnv(c.fog ? static_cast<eFogEnv*>(fog) : nullptr);
        ets_setOpacity(c.opacity, dc);
        for (int pass = 0; pass < c.material->textures.count; ++pass) {
            dc->setMaterial(c.material, pass);
            square(50, c.scale < 0);
        }
        ets_setOpacity(1, dc);
        dc->matrixStack.pop();
        dc->popTransform(saved);
    }
    dc->setFogEnv(nullptr);

    // The overlay: the sign in the top left corner of the screen.
    dc->beginOrtho2D(0, float(DemoFrame::kWidth), float(DemoFrame::kHeight), 0);
    dc->setMaterial(cases[7].material, 0);
    glBegin(kQuads);
    glColor4ub(255, 255, 255, 255);
    const float box[4][4] = {{16, 16, 0, 0}, {80, 16, 1, 0}, {80, 80, 1, 1}, {16, 80, 0, 1}};
    for (const auto& v : box) {
        glTexCoord2f(v[2], v[3]);
        glVertex3f(v[0], v[1], 0);
    }
    glEnd();
    dc->endOrtho2D();
    dc->endFrame();

    return captureDemoFrame();
}
