// Binding textures: the bind counter, wrap modes, palette textures with their
// two palettes, procedural bitmaps, the texture matrix, and materials
// uploading and unloading their textures.
#include "backendFixture.h"
#include "gx/gx_state.h"
#include "render/Material.h"

namespace {

// Records the times it is evaluated at and whether its bitmap was uploaded then.
class CountingEvaluator : public eBitmapEvaluator {
public:
    eBitmap* bitmap = nullptr;
    std::vector<float> times;
    std::vector<bool> uploaded;
    void init(eBitmap* b) override { bitmap = b; }
    void eval(float t) override
    {
        times.push_back(t);
        // Reads the state at the moment of the call, so the list shows whether eval ran before or
        // after the upload.
        uploaded.push_back(bitmap->isUploaded());
    }
};

} // namespace

TEST_F(BackendTest, FirstBindCountsTwoTextureBinds)
{
    eRef<eTexture> t(new eTexture(solidBitmap({1, 2, 3, 4})));
    // The counter is global, so it starts from zero here: the first apply uploads and adds two,
    // the second finds the bitmap uploaded and adds one, giving 2 and then 3.
    eDrawContext_numTextureBinds = 0;
    t->apply(dc.get());
    EXPECT_TRUE(t->bitmap->isUploaded());
    EXPECT_EQ(eDrawContext_numTextureBinds, 2);
    t->apply(dc.get());
    EXPECT_EQ(eDrawContext_numTextureBinds, 3);
}

TEST_F(BackendTest, WrapModesFollowTheTextureFlags)
{
    // Bit 0 clamps s and bit 1 clamps t; bit 2 is set in all four cases. Flags 5 = 4 + 1 thus
    // clamp s and repeat t.
    const struct {
        int flags;
        u32 s, t;
    } cases[] = {
        {4, GX_REPEAT, GX_REPEAT}, {5, GX_CLAMP, GX_REPEAT}, {6, GX_REPEAT, GX_CLAMP}, {7, GX_CLAMP, GX_CLAMP},
    };
    eRef<eBitmap> paletteRef = solidBitmap({1, 2, 3, 4}, true), directRef = solidBitmap({1, 2, 3, 4});
    eBitmap* const palette = paletteRef;
    for (const auto& c : cases)
        for (eBitmap* b : {static_cast<eBitmap*>(directRef), palette}) {
            SCOPED_TRACE(testing::Message() << c.flags << (b == palette ? " palette" : ""));
            eRef<eTexture> t(new eTexture(b));
            t->flags = c.flags;
            t->apply(dc.get());
            const GXState& g = GXHostSnapshot();
            // A palette bitmap is bound to two maps that are sampled together, so both must wrap
            // alike.
            for (int map = 0; map < (b == palette ? 2 : 1); ++map)
                EXPECT_EQ((std::array<u32, 2>{g.texMap[map].wrapS, g.texMap[map].wrapT}),
                          (std::array<u32, 2>{c.s, c.t}));
        }
}

TEST_F(BackendTest, PaletteTexturesLoadTwoMapsAndTwoPalettes)
{
    eRef<eTexture> palette(new eTexture(solidBitmap({200, 100, 40, 30}, true)));
    eRef<eTexture> direct(new eTexture(solidBitmap({1, 2, 3, 4})));
    palette->apply(dc.get());
    const GXState& g = GXHostSnapshot();
    EXPECT_TRUE(_tlut32);
    // Map 0 looks up palette 0 and map 1 palette 1. Entry 1 then holds 100 * 256 + 200 = 25800 in
    // the first and 30 * 256 + 40 = 7720 in the second.
    EXPECT_EQ((std::array<u32, 2>{g.texMap[0].tlut, g.texMap[1].tlut}), (std::array<u32, 2>{0, 1}));
    // Green and red in palette 0, alpha and blue in palette 1.
    EXPECT_EQ((std::array<int, 2>{g.tlut[0][1], g.tlut[1][1]}), (std::array<int, 2>{100 * 256 + 200, 30 * 256 + 40}));
    // The switch back to a direct texture has to clear the palette mode; g refers to the live
    // state, so the format read below is the new one.
    direct->apply(dc.get());
    EXPECT_FALSE(_tlut32);
    EXPECT_EQ(g.texMap[0].format, GX_TF_RGBA8);
}

TEST_F(BackendTest, EvaluatorRunsOncePerDistinctTime)
{
    eRef<eBitmap> b = solidBitmap({1, 2, 3, 4});
    eRef<CountingEvaluator> e(new CountingEvaluator);
    e->init(b);
    b->evaluator = e.operator CountingEvaluator*();
    // Two textures share one bitmap, so the six applies that follow, at two distinct times, must
    // cause two evaluations.
    eRef<eTexture> t1(new eTexture(b)), t2(new eTexture(b));
    for (float time : {1.0f, 1.0f, 2.0f}) {
        dc->time = time;
        t1->apply(dc.get());
        t2->apply(dc.get());
    }
    EXPECT_EQ(e->times, (std::vector<float>{1.0f, 2.0f}));
    // The first evaluation fills the bitmap before its upload.
    EXPECT_EQ(e->uploaded, (std::vector<bool>{false, true}));
}

TEST_F(BackendTest, BindingLoadsTheTextureTransform)
{
    eRef<eTexture> t(new eTexture(solidBitmap({1, 2, 3, 4})));
    t->transform = new eTexTransform;
    t->transform->uScale = new LinearCtrl(2, 0);
    t->apply(dc.get());
    EXPECT_EQ(static_cast<eTexTransform*>(dc->texTransform), t->transform);
    EXPECT_EQ(GXHostSnapshot().xfMem[GX_TEXMTX0][0], 2.0f);
    // A texture without a bitmap binds nothing.
    calls();
    eRef<eTexture> empty(new eTexture);
    empty->apply(dc.get());
    EXPECT_TRUE(calls().empty());
}

TEST_F(BackendTest, MaterialsUploadAndUnloadTheirTextures)
{
    eRef<eBitmap> a = solidBitmap({1, 2, 3, 4}), b = solidBitmap({5, 6, 7, 8}, true);
    eRef<eMaterial> bound = makeMaterial(0, {a});
    // The null bitmap sits in the middle: upload and unload must pass over it and still reach a,
    // which bound shares.
    eRef<eMaterial> loading = makeMaterial(0, {b, nullptr, a});
    dc->setMaterial(bound, 0);
    loading->upload();
    EXPECT_TRUE(a->isUploaded());
    EXPECT_TRUE(b->isUploaded());
    // The upload took texture map 0 from the bound material: it binds again.
    calls();
    dc->setMaterial(bound, 0);
    EXPECT_EQ(calls({"GXLoadTexObj"}).size(), 1u);
    EXPECT_EQ(GXHostSnapshot().texMap[0].image, a->pixels);
    // Unloading takes no account of other holders: a goes too, although bound still refers to it
    // and is the material set last.
    loading->unload();
    EXPECT_FALSE(a->isUploaded());
    EXPECT_FALSE(b->isUploaded());
}
