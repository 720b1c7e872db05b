// The console half of the draw context: the fixed state, the ambient and
// fast state, opacity, material binding, lighting states, fog, the texture,
// position and normal matrices, the 2D mode, and the colour conversions.
#include "archiveBytes.h"
#include "backendFixture.h"
#include "fixture/fixture.h"
#include "gx/gx_state.h"
#include "render/FogEnv.h"
#include "render/Material.h"
#include "render/gcn/colors.h"

#include <cmath>
#include <cstring>
#include <limits>

using testing::ExitedWithCode;

namespace {

// Writes a colour the way the call log prints one, so colours compare as text and a failure shows
// all four channels. The longest result, "(255,255,255,255)", has 17 characters and fits the
// buffer.
std::string colourText(GXColor c)
{
    char b[32];
    std::snprintf(b, sizeof b, "(%u,%u,%u,%u)", c.r, c.g, c.b, c.a);
    return b;
}

// Takes the sixteen elements in storage order, which is column by column: the translation sits in
// elements 12 to 14, as the 5, 6, 7 of the matrix cases show. The list length is not checked, so
// more than sixteen values would write past the matrix.
eMatrix4 matrixOf(std::initializer_list<float> m)
{
    eMatrix4 out;
    std::copy(m.begin(), m.end(), out.m);
    return out;
}

} // namespace

// The set-up alone must have left the identity map in slot 7; the test loads nothing itself. Each
// texel holds its own coordinates scaled from 0..127 to 0..255 with integer division, so column 64
// must read 255 * 64 / 127 = 128.
TEST_F(BackendTest, IdentityTextureMapsCoordinatesBackToBytes)
{
    const GXState& g = GXHostSnapshot();
    ASSERT_TRUE(g.texMapLoaded[7]);
    const GXTexObj& t = g.texMap[7];
    EXPECT_EQ(t.format, GX_TF_IA8);
    EXPECT_EQ((std::array<u32, 2>{t.wrapS, t.wrapT}), (std::array<u32, 2>{GX_CLAMP, GX_CLAMP}));
    std::vector<u32> rgba(128 * 128);
    ASSERT_TRUE(GXHostDecodeTexObj(&t, nullptr, rgba.data()));
    // Mismatches are counted and checked once, so a broken map gives one failure rather than up to
    // 16384.
    int wrong = 0;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            const u32 v = rgba[y * 128 + x];
            // The lowest byte carries the column and the top byte the row; the two middle bytes
            // are not checked.
            wrong += (v & 0xff) != u32(255 * x / 127) || v >> 24 != u32(255 * y / 127);
        }
    EXPECT_EQ(wrong, 0);
}

TEST_F(BackendTest, AmbientSumsTheActiveLightsAndDecidesTheFastState)
{
    struct Case {
        const char* what;
        ePoint4 global;
        int lights; // _numActiveA3DLights
        bool lit;
        float opacity;
        GXColor sum;        // _GlobalAmbAsCXColor
        const char* reg2;   // the TEV register 2 writes, or none
        u8 stages;          // 3: a fast programme, 4: programme C
    } cases[] = {
        {"black", {0, 0, 0, 0}, 0, true, 1.0f, {0, 0, 0, 0}, nullptr, 3},
        {"global only", {0.2f, 0.4f, 0.6f, 1}, 0, true, 1.0f, {51, 102, 153, 255}, "(51,102,153,255)", 4},
        {"two lights, red clamped", {0.5f, 0, 0, 0}, 2, true, 1.0f, {255, 127, 0, 127}, "(255,127,0,255)", 4},
        // The counter also counts skipped lights; alpha is not clamped (9.5 → low byte of 2422).
        {"counter beyond the table", {0.5f, 0, 0, 0}, 5, true, 1.0f, {255, 255, 255, 118}, "(255,255,255,255)", 4},
        {"unlit", {0.2f, 0.4f, 0.6f, 1}, 0, false, 1.0f, {51, 102, 153, 255}, nullptr, 3},
        {"half opacity", {0, 0, 0, 0}, 0, true, 0.5f, {0, 0, 0, 0}, "(0,0,0,127)", 4},
        {"half opacity unlit", {0.2f, 0.4f, 0.6f, 1}, 0, false, 0.5f, {51, 102, 153, 255}, "(0,0,0,127)", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts anew, since opacity and the fast flag are globals that would carry
        // over. The light table must be filled after this call, because it zeroes the table.
        fresh();
        _AmbLightTable[0] = ePoint4(0.25f, 0, 0, 0);
        _AmbLightTable[1] = ePoint4(0.5f, 0.5f, 0, 0.5f);
        // An entry this large makes it plain whether it was added: the two-light case must not
        // include it, the case with a count of 5 must.
        _AmbLightTable[2] = ePoint4(9, 9, 9, 9);
        _numActiveA3DLights = c.lights;
        eRef<eMaterialState> state(new eMaterialState);
        state->setA3DEnabled(c.lit);
        dc->setMaterialState(state);
        dc->setGlobalAmbient(c.global);
        // Full opacity is the start value, so those cases test what the ambient alone decides.
        if (c.opacity != 1.0f)
            ets_setOpacity(c.opacity, dc.get());
        EXPECT_EQ(colourText(_GlobalAmbAsCXColor), colourText(c.sum));
        std::vector<std::string> writes;
        // The prefix is 17 characters long; dropping one more at the end removes the call's
        // closing parenthesis and leaves just the colour text. Register 2 has the number 3 in the
        // call because the numbering starts with the previous-stage register.
        for (const std::string& call : calls({"GXSetTevColor(3, "}))
            writes.push_back(call.substr(17, call.size() - 18));
        EXPECT_EQ(writes, c.reg2 ? std::vector<std::string>{c.reg2} : std::vector<std::string>{});
        EXPECT_EQ(_fast, c.reg2 == nullptr);
        EXPECT_EQ(GXHostSnapshot().numTevStages, c.stages);
    }
}

// Opacity is limited to 0..1 before it is scaled, so 1.5 gives 255 and not a wrapped byte, and NaN
// gives 0. The alpha handed to the occlusion colour is ignored: 99 goes in, and the current
// opacity, 255, comes out.
TEST_F(BackendTest, OpacityIsClampedAndTheOcclusionColourFollowsIt)
{
    ets_setOccMode(true);
    ets_setOccColor({10, 20, 30, 99});
    EXPECT_EQ(colourText(_occColor), "(10,20,30,255)");
    const struct {
        float opacity;
        u8 byte;
    } cases[] = {{0.5f, 127}, {1.5f, 255}, {-1.0f, 0}, {std::numeric_limits<float>::quiet_NaN(), 0}, {1.0f, 255}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.opacity);
        ets_setOpacity(c.opacity, dc.get());
        EXPECT_EQ(_opacityAsByte, c.byte);
        // The register is read back from the graphics state, which shows that a change of opacity
        // alone re-sends the occlusion colour with the new alpha.
        const GXColorS10 r = GXHostSnapshot().tevReg[GX_TEVREG0];
        EXPECT_EQ((std::array<int, 4>{r.r, r.g, r.b, r.a}), (std::array<int, 4>{10, 20, 30, c.byte}));
    }
    // Without occlusion register 0 is left alone.
    ets_setOccMode(false);
    // Empties the log of the writes made by the loop above.
    calls();
    // The loop ended at 1.0, so this is a real change, and the missing write cannot come from a
    // shortcut for equal values.
    ets_setOpacity(0.5f, dc.get());
    EXPECT_TRUE(calls({"GXSetTevColor(1, "}).empty());
}

// The steps form one chain: the calls expected of each depend on the state the previous one left,
// so inserting or reordering a step changes its neighbours' lists. By the flags, 1 is two-sided, 2
// blended, 4 additive and 8 alpha tested. Fog is sent again with every change of blend mode,
// because additive surfaces need it black.
TEST_F(BackendTest, MaterialSequenceSetsPixelStateOnlyOnChanges)
{
    eRef<eBitmap> bitmap = solidBitmap({255, 255, 255, 255});
    // The names index the material array below and must keep its order. None lies one past the end
    // and is never used as an index.
    enum { O, BT, T, B, D, O2, S, U, None };
    eRef<eMaterial> m[] = {
        makeMaterial(0, {bitmap}),         makeMaterial(2 | 8, {bitmap}), makeMaterial(8, {bitmap}),
        makeMaterial(2, {bitmap}),         makeMaterial(4, {bitmap}),     makeMaterial(8, {bitmap, bitmap}),
        makeMaterial(1, {bitmap}),         makeMaterial(0, {}),
    };
    eRef<eFogEnv> fog(new eFogEnv);
    fog->colour = ePoint3(1.0f, 0.5f, 0.25f);
    fog->start = 10;
    fog->end = 100;
    dc->setFogEnv(fog);
    // Start and end come from the fog, 2 and 500 from the observer's planes. The colour is cut to
    // whole bytes: 0.5 * 255 = 127.5 gives 127 and 0.25 * 255 gives 63.
    const std::string fogOn = "GXSetFog(2, 10, 100, 2, 500, (255,127,63,255))";
    const std::string fogBlack = "GXSetFog(2, 10, 100, 2, 500, (0,0,0,0))";
    const std::string testOn = "GXSetAlphaCompare(4, 128, 0, 7, 0)", testOnZ = "GXSetZCompLoc(0)";
    const std::string testOff = "GXSetAlphaCompare(7, 0, 0, 7, 0)", testOffZ = "GXSetZCompLoc(1)";
    // Leaving the opaque state sends this mode and the depth change first, then the blend mode
    // proper; going from blended to additive sends only the latter.
    const std::string fromOpaque = "GXSetBlendMode(1, 1, 0, 0)", noDepthWrite = "GXSetZMode(1, 3, 0)";
    const std::string depthWrite = "GXSetZMode(1, 3, 1)", opaque = "GXSetBlendMode(0, 0, 0, 3)";
    const std::string blend = "GXSetBlendMode(1, 4, 5, 3)", add = "GXSetBlendMode(1, 4, 1, 3)";
    struct Step {
        const char* what;
        int material, pass;
        std::vector<std::string> sent;
        bool zWrite, textured;
    } steps[] = {
        {"opaque", O, 0, {}, true, true},
        {"the same again", O, 0, {}, true, true},
        {"blend with alpha test is opaque with the test", BT, 0, {testOn, testOnZ}, true, true},
        {"alpha test re-sent for a reference other than the context's", T, 0, {testOn, testOnZ}, true, true},
        {"blend", B, 0, {testOff, testOffZ, fromOpaque, noDepthWrite, blend, fogOn}, false, true},
        {"additive gets black fog", D, 0, {add, fogBlack}, false, true},
        {"blend restores the fog colour", B, 0, {blend, fogOn}, false, true},
        {"opaque two-texture, alpha tested", O2, 0, {testOn, testOnZ, depthWrite, opaque, fogOn}, true, true},
        {"its second pass is blended, untested", O2, 1, {testOff, testOffZ, fromOpaque, noDepthWrite, blend, fogOn},
         false, true},
        {"two-sided", S, 0, {"GXSetCullMode(0)", depthWrite, opaque, fogOn}, true, true},
        {"one-sided again", O, 0, {"GXSetCullMode(1)"}, true, true},
        {"a pass beyond the textures", O, 3, {fromOpaque, noDepthWrite, blend, fogOn}, false, false},
        {"no material", None, 0, {depthWrite, opaque, fogOn}, true, false},
        {"no textures", U, 0, {}, true, false},
        {"texturing back on", O, 0, {}, true, true},
    };
    // Drops what binding the fog recorded, so the first step starts with an empty log.
    calls();
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        dc->setMaterial(s.material == None ? nullptr : m[s.material].operator eMaterial*(), s.pass);
        EXPECT_EQ(calls({"GXSetCullMode", "GXSetAlphaCompare", "GXSetZCompLoc", "GXSetZMode", "GXSetBlendMode",
                         "GXSetFog"}),
                  s.sent);
        EXPECT_EQ(dc->zWrite, s.zWrite);
        EXPECT_EQ(_tme, s.textured);
    }
    // Each of the fifteen steps is a request, but only the second repeats both material and pass.
    // A new pass of the same material counts as a change.
    EXPECT_EQ(dc->materialRequests, 15);
    EXPECT_EQ(dc->materialChanges, 14);
}

// A material kept inside another object (as a full-screen pass keeps its
// own) may die while it is the bound one: the context then forgets it and
// binds the next material afresh, never touching the dead one.
TEST_F(BackendTest, AMaterialThatDiesWhileBoundIsForgotten)
{
    struct Pass {
        eMaterial material;
        // The extra reference keeps the count above zero when the context lets go; otherwise it
        // would try to delete a member that was never allocated on its own.
        Pass() { material.mkRef(); } // its owner's, never deleted by a count
    };
    auto* pass = new Pass;
    pass->material.textures.add(eRef<eTexture>(new eTexture(solidBitmap({1, 2, 3, 4}))));
    dc->setMaterial(&pass->material, 0);
    EXPECT_EQ(static_cast<eMaterial*>(dc->boundMaterial), &pass->material);
    // Destroying the owner destroys the bound material without any call to the context, yet the
    // context's pointer must read null afterwards.
    delete pass;
    EXPECT_EQ(static_cast<eMaterial*>(dc->boundMaterial), nullptr);
    eRef<eMaterial> next = makeMaterial(0, {solidBitmap({5, 6, 7, 8})});
    dc->setMaterial(next, 0);
    EXPECT_EQ(static_cast<eMaterial*>(dc->boundMaterial), next.operator eMaterial*());
    // The first binding and the one after the death count; forgetting the dead material is not a
    // change.
    EXPECT_EQ(dc->materialChanges, 2);
}

// The key must be looked at on every request, before or apart from the shortcut for an unchanged
// material. The second request is such a repeat, as the change count of 1 shows, and still
// switches texturing off.
TEST_F(BackendTest, DebugKey65DrawsUntexturedEvenWhenNothingChanges)
{
    eRef<eMaterial> m = makeMaterial(0, {solidBitmap({1, 2, 3, 4})});
    dc->setMaterial(m, 0);
    EXPECT_TRUE(_tme);
    esetKeyToggleCount(65, 1);
    dc->setMaterial(m, 0);
    EXPECT_FALSE(_tme);
    EXPECT_EQ(dc->materialChanges, 1);
}

// Passes that have nothing to bind draw untextured instead of binding a
// texture without a bitmap.
TEST_F(BackendTest, PassesWithoutABitmapDrawUntextured)
{
    eRef<eMaterial> m = makeMaterial(0, {nullptr, solidBitmap({1, 2, 3, 4}), nullptr});
    // Slot 2 now has a texture without a bitmap, while slot 0 has no texture at all; both must
    // lead to untextured drawing.
    m->textures[2] = new eTexture;
    for (int pass : {0, 1, 2}) {
        SCOPED_TRACE(pass);
        dc->setMaterial(m, pass);
        EXPECT_EQ(_tme, pass == 1);
        EXPECT_EQ(calls({"GXLoadTexObj"}).size(), pass == 1 ? 2u : 0u);
    }
}

// A negative scale reverses the winding of the triangles, so the cull mode must flip from 1 to 2
// to keep the same faces visible. The material can override this with 0, but the mode chosen by
// the transform is remembered for the next one-sided material.
TEST_F(BackendTest, MirroredTransformsCullBackFacesUnlessTwoSided)
{
    eRef<eBitmap> bitmap = solidBitmap({1, 2, 3, 4});
    eRef<eMaterial> oneSided = makeMaterial(0, {bitmap}), twoSided = makeMaterial(1, {bitmap});
    eRef<eTransform> mirrored(new eTransform), plain(new eTransform);
    mirrored->world.scale = -1.0f;
    // The scale was written straight into the world placement, so the change is announced by hand.
    eNode_placementChanged();
    dc->setMaterial(oneSided, 0);
    struct Step {
        const char* what;
        eMaterial* bind;
        eTransform* current;
        std::vector<std::string> cull;
        // A running total, not a count per step. It stays at 3 when the one-sided material
        // returns, because the same transform is still loaded and only the cull mode is sent.
        // Syncing to no transform counts as a load too.
        int loads;
    } steps[] = {
        {"mirrored", nullptr, mirrored, {"GXSetCullMode(2)"}, 1},
        {"loaded already", nullptr, mirrored, {}, 1},
        {"plain", nullptr, plain, {"GXSetCullMode(1)"}, 2},
        {"two-sided overrides", twoSided, mirrored, {"GXSetCullMode(0)"}, 3},
        {"one-sided gets the stored mode", oneSided, mirrored, {"GXSetCullMode(2)"}, 3},
        {"no transform", nullptr, nullptr, {"GXSetCullMode(1)"}, 4},
    };
    calls();
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // A null entry means that the material of the previous step stays bound.
        if (s.bind)
            dc->setMaterial(s.bind, 0);
        dc->currentTransform = s.current;
        dc->syncTransform();
        EXPECT_EQ(calls({"GXSetCullMode"}), s.cull);
        EXPECT_EQ(dc->matrixLoads, s.loads);
        EXPECT_EQ(static_cast<eTransform*>(dc->loadedTransform), s.current);
    }
}

// Normals take the inverse transpose of the upper 3 x 3 part, so they stay perpendicular to
// sheared or unevenly scaled surfaces: scales 2, 4 and 0.5 become 0.5, 0.25 and 2, and the shear
// of 2 moves across the diagonal as -2. A singular matrix has no inverse, hence the identity.
TEST_F(BackendTest, PositionAndNormalMatricesFromTheStackTop)
{
    struct Case {
        const char* what;
        eMatrix4 top;
        const char* position;
        const char* normal;
    } cases[] = {
        {"sheared and moved", matrixOf({1, 0, 0, 0, 2, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1}),
         "GXLoadPosMtxImm(1, 2, 0, 5, 0, 1, 0, 6, 0, 0, 1, 7, 0)", "GXLoadNrmMtxImm(1, 0, 0, -2, 1, 0, 0, 0, 1, 0)"},
        {"scaled", matrixOf({2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1}),
         "GXLoadPosMtxImm(2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0.5, 0, 0)",
         "GXLoadNrmMtxImm(0.5, 0, 0, 0, 0.25, 0, 0, 0, 2, 0)"},
        {"singular: identity normals", matrixOf({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 6, 7, 1}),
         "GXLoadPosMtxImm(0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0, 7, 0)", "GXLoadNrmMtxImm(1, 0, 0, 0, 1, 0, 0, 0, 1, 0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dc->matrixStack.load(c.top, 1.0f);
        applyModelviewTop(dc.get());
        // The whole log is compared, so any further call, or the two in the other order, fails.
        EXPECT_EQ(calls(), (std::vector<std::string>{c.position, c.normal}));
    }
}

TEST_F(BackendTest, Ortho2DAndBackToThePerspective)
{
    // The 2D mode goes back to this global projection at its end, so it must hold something
    // recognisable first.
    C_MTXPerspective(_Projection, 60, 4.0f / 3, 2, 500);
    eRef<eTransform> t(new eTransform);
    dc->currentTransform = t;
    // Loads a transform so that the check for null at the end means something.
    dc->syncTransform();
    dc->beginOrtho2D(0, 640, 480, 0);
    // A reference to the live state, not a copy: the checks after the 2D mode ends read the new
    // values through it.
    const GXState& g = GXHostSnapshot();
    EXPECT_EQ(g.projType, GX_ORTHOGRAPHIC);
    // Left and right to -1 and 1, bottom and top likewise, z -1..1 onto depth.
    auto x = [&](float v) { return g.projection[0][0] * v + g.projection[0][3]; };
    auto y = [&](float v) { return g.projection[1][1] * v + g.projection[1][3]; };
    auto z = [&](float v) { return g.projection[2][2] * v + g.projection[2][3]; };
    // Depth runs from -1 to 0 on this hardware, not from -1 to 1: z = 1 lands on -1 and z = -1 on
    // 0.
    const float got[6] = {x(0), x(640), y(480), y(0), z(1), z(-1)}, want[6] = {-1, 1, -1, 1, -1, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(got[i], want[i], 1e-6f) << i;
    Mtx identity;
    PSMTXIdentity(identity);
    EXPECT_EQ(std::memcmp(g.xfMem[0], identity, sizeof identity), 0);
    dc->endOrtho2D();
    EXPECT_EQ(g.projType, GX_PERSPECTIVE);
    EXPECT_EQ(std::memcmp(g.projection, _Projection, sizeof(Mtx44)), 0);
    // The 2D mode overwrote the position matrix with the identity, so the transform must be
    // forgotten; otherwise the next sync would take it as loaded and draw with the wrong matrix.
    EXPECT_EQ(static_cast<eTransform*>(dc->loadedTransform), nullptr);
}

TEST_F(BackendTest, TextureMatrixScalesAboutTheCentreAndShiftsByFractionalOffsets)
{
    eRef<eTexTransform> tt(new eTexTransform);
    tt->uScale = new LinearCtrl(2, 0);
    tt->vScale = new LinearCtrl(0.5f, 0);
    tt->uOffset = new LinearCtrl(0, 0.75f); // 2.25 at time 3: 0.25
    tt->vOffset = new LinearCtrl(-0.25f, 0); // 0.75
    dc->time = 3;
    calls();
    dc->setTexTransform(tt);
    const std::string loaded = "GXLoadTexMtxImm(2, 0, 0, 0.25, 0, 0.5, 0, -1, 0, 0, 1, -0.5, 30, 1)";
    EXPECT_EQ(calls(), std::vector<std::string>{loaded});
    const Mtx last = {{2, 0, 0, 0.25f}, {0, 0.5f, 0, -1}, {0, 0, 1, -0.5f}};
    EXPECT_EQ(std::memcmp(__LastTexTransform, last, sizeof(Mtx)), 0);
    // At time 4 the u offset would be 3.0, fraction 0 instead of 0.25. The empty log therefore
    // shows that binding the same texture transform again does not evaluate its controllers anew.
    dc->time = 4;
    dc->setTexTransform(tt);
    EXPECT_TRUE(calls().empty());
    dc->setTexTransform(nullptr);
    EXPECT_EQ(calls(), std::vector<std::string>{"GXLoadTexMtxImm(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 30, 1)"});
    // Unbinding loads the identity but leaves the remembered matrix as it was.
    EXPECT_EQ(std::memcmp(__LastTexTransform, last, sizeof(Mtx)), 0);
}

TEST_F(BackendTest, FogBindsOnceAndAdditiveSurfacesGetBlackFog)
{
    eRef<eFogEnv> a(new eFogEnv), b(new eFogEnv);
    a->colour = ePoint3(1.0f, 0.5f, 0.25f);
    a->start = 10;
    a->end = 100;
    b->colour = ePoint3(0, 0, 1);
    calls();
    dc->setFogEnv(a);
    dc->setFogEnv(a);
    EXPECT_EQ(calls({"GXSetFog"}), std::vector<std::string>{"GXSetFog(2, 10, 100, 2, 500, (255,127,63,255))"});
    // From here an additive material is bound, and the fog that follows must adapt to it.
    dc->setMaterial(makeMaterial(4, {}), 0);
    calls();
    dc->setFogEnv(b);
    EXPECT_EQ(calls({"GXSetFog"}), std::vector<std::string>{"GXSetFog(2, -1, -1, 2, 500, (0,0,0,0))"});
    // The fog's true colour is stored although black was sent, so a later blended surface can have
    // it back.
    EXPECT_EQ(colourText(_fogColor), "(0,0,255,255)");
    dc->setFogEnv(nullptr);
    EXPECT_EQ(calls({"GXSetFog"}), std::vector<std::string>{"GXSetFog(0, 0, 1, 0.1, 1, (0,0,0,0))"});
}

TEST_F(BackendTest, FogOutsideAFrameIsFatal)
{
    eRef<eFogEnv> fog(new eFogEnv);
    dc->observer = nullptr;
    // The fog call needs the observer's near and far planes. The exit happens in a child process,
    // so this test process lives on.
    EXPECT_EXIT(dc->setFogEnv(fog), ExitedWithCode(1), "fog is bound outside a frame");
}

// At most three infinite lights are switched, bits 0 to 2, even with a count of 5. The light with
// a range, bit 3, stays on throughout: 0x08 becomes 0x0F when lit and falls back when unlit. A
// different state object with the same setting sends nothing.
TEST_F(BackendTest, LightingStateSwitchesTheInfiniteLights)
{
    _numActiveA3DLights = 5; // two of them skipped
    _LightMask = 0x08;       // a light with a range
    eRef<eMaterialState> lit(new eMaterialState), litToo(new eMaterialState), unlit(new eMaterialState);
    unlit->setA3DEnabled(false);
    struct Step {
        eMaterialState* state;
        unsigned mask;
        size_t channelCalls;
    } steps[] = {{lit, 0x0F, 6}, {litToo, 0x0F, 0}, {unlit, 0x08, 6}, {nullptr, 0x08, 0}, {lit, 0x0F, 6}};
    calls();
    for (const Step& s : steps) {
        SCOPED_TRACE(&s - steps);
        dc->setMaterialState(s.state);
        EXPECT_EQ(calls({"GXSetChanCtrl"}).size(), s.channelCalls);
        EXPECT_EQ(_LightMask, s.mask);
        for (GXChannelID c : {GX_COLOR0, GX_COLOR1}) {
            const GXChanCtrl& ch = GXHostSnapshot().chan[c];
            // The channels stay enabled when unlit too; only the light mask differs.
            EXPECT_EQ((std::array<u32, 6>{ch.enable, ch.ambSrc, ch.matSrc, ch.lightMask, ch.diffFn, ch.attnFn}),
                      (std::array<u32, 6>{1, GX_SRC_VTX, GX_SRC_REG, s.mask, GX_DF_CLAMP, GX_AF_SPOT}));
        }
    }
    // Masks already in (or not in) the set change nothing.
    GXEnableLight(0x08);
    // The last step left the mask at 0x0F, so 0x08 is already in it and 0x10 is not.
    GXDisableLight(0x10);
    EXPECT_TRUE(calls({"GXSetChanCtrl"}).empty());
}

TEST(Colours, FloatsBecomeTheLowByteOfTheIntegerPart)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const struct {
        float v;
        int byte;
    } cases[] = {{0, 0},     {1, 255},   {0.5f, 127}, {2.0f, 254}, {1.5f, 126}, {-0.5f, 129},
                 {nan, 0},   {1e10f, 255}, {-1e10f, 0}, {inf, 255}, {-inf, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(toGXByte(c.v), c.byte) << c.v;
    // A colour of three floats gets full alpha.
    EXPECT_EQ(colourText(toGXColor(ePoint3(2.0f, 0.5f, 0))), "(254,127,0,255)");
    EXPECT_EQ(colourText(toGXColor(ePoint4(2.0f, 0.5f, 0, 0.2f))), "(254,127,0,51)");
    // This variant limits each channel to 0..1 first, so 2.0 gives 255 where the plain conversion
    // gives 254.
    EXPECT_EQ(colourText(toGXColor01(ePoint4(2.0f, -1, 0.5f, nan))), "(255,0,127,0)");
}

// Records before version 119 have no factor field and load as 1; the 0.7 of the last case is never
// written.
TEST(FogEnv, RecordClampsTheFactorFromVersion119)
{
    const struct {
        int version;
        float stored, factor;
    } cases[] = {{119, 1.5f, 1.0f}, {119, -0.5f, 0.0f}, {137, 0.25f, 0.25f}, {118, 0.7f, 1.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        fixture::ArchiveWriter w(c.version);
        w.newObject(0x3f800002);
        w.f32(0.1f).f32(0.2f).f32(0.3f).f32(5).f32(50);
        if (c.version >= 119)
            w.f32(c.stored);
        const fixture::Bytes bytes = w.bytes();
        eObject* o = loadBytes(bytes);
        // Must stop the test on a wrong type, since the cast below does not check it.
        ASSERT_EQ(o->getType(), &eFogEnv::_TypeInfo);
        eRef<eFogEnv> fog(static_cast<eFogEnv*>(o));
        const eFogEnv& f = *fog;
        EXPECT_EQ((std::array<float, 6>{f.colour.x, f.colour.y, f.colour.z, f.start, f.end, f.factor}),
                  (std::array<float, 6>{0.1f, 0.2f, 0.3f, 5, 50, c.factor}));
        // Saving uses the version 137 layout, so only that record can come back byte for byte; its
        // factor lies within 0..1 and is not altered by the clamp.
        if (c.version == 137) {
            EXPECT_EQ(saveBytes(fog), bytes);
        }
    }
}
