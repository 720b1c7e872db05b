// The torpedo overlay: the height of its mask, the pass registration shared
// by copies of an actor, the four mirrored quarters and the bands on screen,
// "-notm" and the script messages.
#include "ui/TorpedoMode.h"

#include "../scene/sceneTestUtil.h"
#include "classRecord.h"
#include "core/Application.h"
#include "core/Cloner.h"
#include "core/discFolder.h"
#include "core/messages.h"
#include "platform/demo_mw.h"
#include "platform/gcn_starter.h"
#include "render/Bitmap.h"
#include "render/DrawContext.h"
#include "render/Texture.h"
#include "render/gcn/backend.h"
#include "scene/Factory.h"
#include "scene/Scene.h"
#include "vi/vi.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

int send(eTorpedoMode& tm, eMsg* msg)
{
    eRef<eMsg> held = msg;
    return tm.vhandler(msg);
}

// 8 x 8: a red 3 x 3 corner at (0, 0), the texel the bands take; a green
// corner at (1, 1), the screen's centre; blue between.
eBitmap* quarterMask()
{
    auto* b = new eBitmap(8, 8, eBitmap::RGBA8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            unsigned char* p = b->pixels + (y * 8 + x) * 4;
            const bool red = x < 3 && y < 3, green = x > 4 && y > 4;
            p[0] = red ? 255 : 0;
            p[1] = green ? 255 : 0;
            p[2] = red || green ? 0 : 255;
            p[3] = 255;
        }
    return b;
}

class TorpedoTest : public ::testing::Test {
protected:
    void TearDown() override { eTorpedoMode::_NoTM = false; }
};

} // namespace

TEST(TorpedoModeRecord, RegisteredUnderItsIdAndParent)
{
    expectClassRecord({"eTorpedoMode", 0x7074ed01, "eFSOp"});
    eTorpedoMode tm;
    EXPECT_EQ(tm.bitmapName, eString("misc/torpeda_mode.tga"));
    EXPECT_EQ(tm.yScale.computeValue(), 1.0f);
    EXPECT_EQ(tm.oscilation.computeValue(), 0.0f);
}

// h = y + (0.5 + osc) × o × (1 − y).
TEST_F(TorpedoTest, VisibleHeightTable)
{
    const struct {
        float yScale, amount, osc, h;
    } rows[] = {
        {1.0f, 0.0f, 0.0f, 1.0f},  {1.0f, 1.0f, 0.5f, 1.0f},   {1.0f, 1.0f, -0.5f, 1.0f},
        {0.5f, 0.0f, 0.3f, 0.5f},  {0.5f, 1.0f, -0.5f, 0.5f},  {0.5f, 1.0f, 0.5f, 1.0f},
        {0.5f, 1.0f, 0.0f, 0.75f}, {0.0f, 0.5f, 0.5f, 0.5f},   {0.2f, 0.5f, 0.0f, 0.4f},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.yScale << " " << r.amount << " " << r.osc);
        eTorpedoMode tm;
        tm.yScale.set(r.yScale);
        tm.oscilation.set(r.amount);
        EXPECT_FLOAT_EQ(tm.visibleHeight(r.osc), r.h);
    }
}

TEST_F(TorpedoTest, CopiesShareOneOverlayRegisteredFromTheFirstBeginToTheLastEnd)
{
    ensureArena();
    DiscFolder disc("torpedo");
    {
        eRef<eBitmap> mask = quarterMask();
        disc.write("build/gcn/tex/misc/torpeda_mode_tga.eb", archiveBytes(mask));
    }
    theFactory.purge();
    eApplication app;
    eRef<eTorpedoMode> tm = new eTorpedoMode;
    eCloner cloner(eCloner::ShareData);
    EXPECT_EQ(tm->clone(cloner), static_cast<eObject*>(tm));

    tm->begin(nullptr, nullptr);
    tm->begin(nullptr, nullptr);
    EXPECT_EQ(tm->beginCount, 2);
    EXPECT_EQ(app.postDrawCallbackCount(), 1);
    ASSERT_EQ(tm->material.textures.count, 1);
    EXPECT_EQ(tm->material.textures[0]->bitmap->format, eBitmap::PAL8_RGBA8);
    EXPECT_TRUE(tm->material.flags & eMaterial::TWO_SIDED);
    EXPECT_EQ(tm->material.transparencyMode(), eMaterial::TM_BLEND);
    tm->end(nullptr, nullptr);
    EXPECT_EQ(app.postDrawCallbackCount(), 1);
    tm->end(nullptr, nullptr);
    EXPECT_EQ(app.postDrawCallbackCount(), 0);
    // The texture was added once.
    EXPECT_EQ(tm->material.textures.count, 1);
    theFactory.purge();
}

TEST_F(TorpedoTest, MessagesSwitchItAndRestartTheSineOptionNoTMIsClaimed)
{
    eTorpedoMode tm;
    tm.runningTime = 4.0f;
    EXPECT_EQ(send(tm, new eMsg("activateTM")), 1);
    EXPECT_TRUE(tm.active);
    EXPECT_EQ(tm.runningTime, 0.0f);
    tm.runningTime = 4.0f;
    EXPECT_EQ(send(tm, new eMsg("passivateTM")), 1);
    EXPECT_FALSE(tm.active);
    EXPECT_EQ(tm.runningTime, 0.0f);
    EXPECT_EQ(send(tm, new eRefMsg("yScale.set", new eFloat(0.25f))), 1);
    EXPECT_EQ(tm.yScale.computeValue(), 0.25f);
    EXPECT_EQ(send(tm, new eRefMsg("oscilation.set", new eFloat(0.75f))), 1);
    EXPECT_EQ(tm.oscilation.computeValue(), 0.75f);
    // The pass's own vocabulary stays.
    EXPECT_EQ(send(tm, new eRefMsg("alpha.set", new eFloat(0.5f))), 1);
    send(tm, new eRefMsg("setColor", new eFloatTriple(0.0f, 0.5f, 1.0f)));
    EXPECT_EQ(tm.color.y, 0.5f);
    tm.active = true;
    tm.restart();
    EXPECT_FALSE(tm.active);

    eRef<eRefMsg> option = new eRefMsg("parseOption", new eString2("-notm"));
    EXPECT_EQ(eTorpedoMode::_TypeInfo.handler(nullptr, option), 1);
    EXPECT_TRUE(eTorpedoMode::_NoTM);
}

// Squeezed to half the height: the mirrored quarters fill the middle half of
// the screen, the corner texel (red) at its four outer corners and the
// centre texel (green) in the middle; the bands above and below take the
// corner texel. With "-notm" or
// while inactive nothing is drawn.
TEST_F(TorpedoTest, QuartersAndBandsOnScreen)
{
    DEMOInitCW(nullptr);
    drawInit();
    eRef<eScene> scene = new eScene;
    scene->update(1.0f, 0.0f);
    eRef<eDrawContext> dc = new eDrawContext;
    eTorpedoMode tm;
    auto* texture = new eTexture(quarterMask());
    texture->flags |= eTexture::CLAMP_S | eTexture::CLAMP_T;
    tm.material.textures.add(eRef<eTexture>(texture));
    tm.material.flags = eMaterial::TWO_SIDED;
    tm.yScale.set(0.5f);

    struct Case {
        const char* name;
        bool active, noTM;
    };
    for (const Case c : {Case{"drawn", true, false}, Case{"inactive", false, false}, Case{"-notm", true, true}}) {
        SCOPED_TRACE(c.name);
        tm.active = c.active;
        eTorpedoMode::_NoTM = c.noTM;
        tm.runningTime = 0.0f;
        gleClear3f(0.0f, 0.0f, 0.0f);
        tm.postDraw(dc);
        gleFlip();
        std::vector<u8> rgb;
        u32 w = 0, h = 0;
        ASSERT_TRUE(VIHostCapture(rgb, w, h));
        // The colour at a point of the screen, each channel rounded to a
        // multiple of 16 (the stand-in's texture and colour precision).
        const auto at = [&](float fx, float fy) {
            const u8* p = &rgb[(size_t(fy * float(h)) * w + size_t(fx * float(w))) * 3];
            const auto q = [](u8 c) { return unsigned(c + 8) / 16 * 16 > 255 ? 255u : unsigned(c + 8) / 16 * 16; };
            return (q(p[0]) << 16) | (q(p[1]) << 8) | q(p[2]);
        };
        if (!c.active || c.noTM) {
            EXPECT_EQ(at(0.5f, 0.1f) | at(0.5f, 0.5f) | at(0.5f, 0.9f), 0u);
            EXPECT_EQ(tm.runningTime, 0.0f);
            continue;
        }
        EXPECT_EQ(tm.runningTime, 1.0f);
        for (float fy : {0.05f, 0.2f, 0.8f, 0.95f})
            for (float fx : {0.1f, 0.5f, 0.9f})
                EXPECT_EQ(at(fx, fy), 0xff0000u) << fx << ", " << fy;
        EXPECT_EQ(at(0.5f, 0.5f), 0x00ff00u);
        // Mirrored: the outer corners of the mask take the corner texel, the
        // middles of its side edges the blue between.
        for (float fx : {0.01f, 0.99f}) {
            for (float fy : {0.26f, 0.74f})
                EXPECT_EQ(at(fx, fy), 0xff0000u) << fx << ", " << fy;
            EXPECT_EQ(at(fx, 0.5f), 0x0000ffu) << fx;
        }
    }
}
