// The water surface: which meshes get waves (water bit, material, existing
// modifier, a second call), the noise's period and tables (the C library's
// generator left alone), the frames following the world placement, the
// blend looping from frame 15 to frame 0 without a seam, positions along
// the base normals, and the colours: grey levels without colours of the
// mesh's own, scaled colours keeping their alpha, channels held within a
// byte on steep waves.
#include "effects/WaterTexGen.h"
#include "effects/noise.h"

#include "meshbuild/meshBuild.h"
#include "render/DrawContext.h"
#include "render/Morpher.h"
#include "render/TriMesh.h"
#include "scene/Transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace {

// The first two values have the bit 0x10000000 in common and kGround lacks it. The lowest bit is
// set in all three, so it cannot be what separates water from ground.
constexpr uint32_t kKillWater = 0x30000009, kGiraffeWater = 0x10000001, kGround = 0x20000003;

// Builds a square floor of 1000 units with the given cells per side; 4 cells give 25 vertices and
// 1 cell gives 4. The parent owns the mesh, so the returned pointer is good as long as the parent
// lives.
eTriMesh* waterMesh(eGroup* parent, const char* name, uint32_t surface, int cells = 4, bool withMaterial = true)
{
    auto* mesh = new eTriMesh;
    mesh->setName(name);
    mesh->setGeoSet(meshbuild::floor(1000.0f, 1000.0f, cells));
    if (withMaterial) {
        // A new material per mesh, so that one mesh's surface type cannot affect another's.
        eRef<eMaterial> m(new eMaterial);
        m->physicProp.surfaceType = surface;
        mesh->material = m;
    }
    parent->attachChild(mesh, -1);
    return mesh;
}

eWaterTexGen* waves(eTriMesh* mesh)
{
    // Null stands for both cases: no modifier at all, or one of another kind such as the morpher.
    eModifier* m = mesh->getGeoSet()->modifier;
    return m && m->instanceOf(&eWaterTexGen::_TypeInfo) ? static_cast<eWaterTexGen*>(m) : nullptr;
}

TEST(WaterAttach, GivesWavesOnlyToWaterMeshesWithoutAModifierAndOnce)
{
    eRef<eTransform> root(new eTransform(eString("level"), nullptr));
    eTriMesh* pool = waterMesh(root, "pool", kKillWater);
    eTriMesh* neck = waterMesh(root, "neck", kGiraffeWater);
    eTriMesh* ground = waterMesh(root, "ground", kGround);
    eTriMesh* bare = waterMesh(root, "bare", kKillWater, 4, false);
    eTriMesh* morphing = waterMesh(root, "morphing", kKillWater);
    eRef<eModifier> morph(new eMorpherMod);
    // Set before the attach call, so that the call meets an occupied modifier slot, which it has
    // to leave alone.
    morphing->getGeoSet()->setModifier(morph);
    // A water mesh deeper in the tree is found too.
    eRef<eGroup> inner(new eGroup(eString("inner"), nullptr));
    root->attachChild(inner, -1);
    eTriMesh* deep = waterMesh(inner, "deep", kKillWater);

    attachWaterModifiers(root);
    struct Case {
        eTriMesh* mesh;
        bool waves;
    } cases[] = {{pool, true}, {neck, true}, {ground, false}, {bare, false}, {morphing, false}, {deep, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(*c.mesh->getName());
        EXPECT_EQ(waves(c.mesh) != nullptr, c.waves);
    }
    EXPECT_EQ(morphing->getGeoSet()->modifier, morph);

    eModifier* first = pool->getGeoSet()->modifier;
    // The second call must keep the very same object; a replacement would take the already
    // displaced surface as its base. A null root is accepted and does nothing.
    attachWaterModifiers(root);
    attachWaterModifiers(nullptr);
    EXPECT_EQ(pool->getGeoSet()->modifier, first);
    EXPECT_EQ(ground->getGeoSet()->modifier, nullptr);
}

TEST(WaterNoise, RepeatsEveryFourUnitsOnEachAxis)
{
    // The negative x checks that the lattice index is rounded down below zero and not towards it.
    for (float x : {0.1f, 1.37f, 2.9f, -0.6f})
        for (float z : {0.0f, 0.25f, 3.75f}) {
            const float at[3] = {x, 0.7f * x, z};
            const float v = noise3(at);
            for (int axis = 0; axis < 3; ++axis) {
                float moved[3] = {at[0], at[1], at[2]};
                moved[axis] += 4.0f;
                // Adding 4 costs a float some of its low bits, so the values are close but need
                // not be equal.
                EXPECT_NEAR(noise3(moved), v, 1e-4f) << x << " " << z << " axis " << axis;
            }
        }
    // Not flat: the field has waves to show.
    float low = 1.0f, high = -1.0f;
    // The offsets 0.13 and 0.29 keep the samples off the whole-number points, where gradient noise
    // is zero and would look flat.
    for (float x = 0.13f; x < 4.0f; x += 0.5f)
        for (float y = 0.29f; y < 4.0f; y += 0.5f) {
            const float p[3] = {x, y, 0.1f};
            low = std::fmin(low, noise3(p));
            high = std::fmax(high, noise3(p));
        }
    EXPECT_GT(high - low, 0.3f);
}

TEST(WaterNoise, TablesComeFromTheirOwnGeneratorAndLeaveRandAlone)
{
    std::srand(3);
    // Records what rand gives first after seed 3. The seed is then set again and the tables
    // filled; had filling used rand or srand, the next value would differ.
    const int first = std::rand();
    std::srand(3);
    noise_detail::Tables t{}, again{};
    noise_detail::fillTables(t);
    EXPECT_EQ(std::rand(), first);

    noise_detail::fillTables(again);
    for (int i = 0; i < noise_detail::kTableSize; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(t.p[i], again.p[i]);
        // A permutation of the lattice, then its copies.
        EXPECT_EQ(t.p[i], t.p[i % 4]);
        EXPECT_GE(t.p[i], 0);
        EXPECT_LT(t.p[i], 4);
        const float* g = t.g3[i];
        const float len = std::sqrt(g[0] * g[0] + g[1] * g[1] + g[2] * g[2]);
        // Gradients have unit length. A zero vector is accepted because it has no direction to
        // scale.
        EXPECT_TRUE(len == 0.0f || std::fabs(len - 1.0f) < 1e-5f) << len;
        EXPECT_EQ(g[0], t.g3[i % 4][0]);
    }
    int seen = 0;
    // Sets one bit per value found: 2, 0, 3, 1 would give 4 + 1 + 8 + 2 = 15. Together with the
    // range check, 0xF proves that each of 0 to 3 occurs once.
    for (int i = 0; i < 4; ++i)
        seen |= 1 << t.p[i];
    EXPECT_EQ(seen, 0xF);
}

class WaterBlend : public testing::Test {
protected:
    eRef<eTransform> root{new eTransform(eString("level"), nullptr)};
    // Built by a member initialiser that uses root, so root has to stay declared above it.
    eTriMesh* mesh = waterMesh(root, "pool", kKillWater, 8);

    void SetUp() override { attachWaterModifiers(root); }
    eGeoSet* set() { return mesh->getGeoSet(); }
    eWaterTexGen* gen() { return waves(mesh); }
};

TEST_F(WaterBlend, LoopsFromFrameFifteenBackToFrameZeroWithoutASeam)
{
    eWaterTexGen* w = gen();
    ASSERT_NE(w, nullptr);
    const int n = set()->vertexCount;
    // One frame per 8 time units: at 120 frame 15 alone, at 128 frame 0
    // alone, and just before 128 the blend from 15 has nearly reached 0.
    struct Case {
        float time;
        int frame;
    } exact[] = {{0.0f, 0}, {8.0f, 1}, {120.0f, 15}, {128.0f, 0}, {136.0f, 1}};
    for (const Case& c : exact) {
        // Time divided by 8 picks the frame, and the whole loop lasts 16 * 8 = 128. Time 136 is
        // step 17, which wraps round to frame 1.
        w->evalAt(c.time);
        for (int v = 0; v < n; ++v) {
            const ePoint4& f = w->frames[c.frame]->data[v];
            const ePoint3& got = set()->normals[0]->data[v];
            // The y component is compared because the drawn normal mixes x and z with each other
            // and leaves y as the frame has it. The frame's w is the wave height.
            ASSERT_FLOAT_EQ(got.y, f.y) << c.time << " vertex " << v;
            ASSERT_NEAR(set()->positions[0]->data[v].z, w->basePositions->data[v].z + f.w, 1e-3f);
        }
    }
    // 127.999 / 8 = 15.999875, so frame 0 already has all but 0.000125 of the weight. A loop that
    // did not wrap would show here as a jump.
    w->evalAt(127.999f);
    for (int v = 0; v < n; ++v) {
        EXPECT_NEAR(set()->positions[0]->data[v].z, w->basePositions->data[v].z + w->frames[0]->data[v].w, 0.01f);
    }

    // Frame 16 would be frame 0 again: the noise's period along the time axis.
    for (int v = 0; v < n; ++v) {
        const ePoint3& q = w->basePositions->data[v];
        // The noise repeats every 4, so the scale of 0.001 makes the waves repeat every 4000 world
        // units. The third coordinate, 4.0, is where frame 16 falls when 16 frames span one
        // period.
        const float x = 0.001f * q.x, y = 0.001f * q.y;
        const float now[3] = {x, y, 4.0f};
        EXPECT_NEAR(500.0f * noise3(now) / 6.0f, w->frames[0]->data[v].w, 1e-3f);
    }
}

TEST_F(WaterBlend, FollowsTheDrawTimeAndMovesAlongTheBaseNormals)
{
    eWaterTexGen* w = gen();
    ASSERT_NE(w, nullptr);
    eDrawContext dc;
    // The current context is global. It is saved and put back after the call, since dc is a local
    // and the pointer to it would otherwise outlive the test.
    eDrawContext* before = eDrawContext::_Current;
    eDrawContext::_Current = &dc;
    dc.time = 12.0f; // halfway from frame 1 to frame 2
    // Goes through the modifier's general entry, which takes the time from the current context: 12
    // / 8 = 1.5, half of frame 1 and half of frame 2.
    mesh->getGeoSet()->modifier->evalState(nullptr);
    eDrawContext::_Current = before;
    for (int v = 0; v < set()->vertexCount; ++v) {
        const ePoint4& a = w->frames[1]->data[v];
        const ePoint4& b = w->frames[2]->data[v];
        const float h = 0.5f * (a.w + b.w);
        const ePoint3 nx(0.5f * (a.x + b.x), 0.5f * (a.y + b.y), 0.5f * (a.z + b.z));
        const ePoint3 expected = w->basePositions->data[v] + w->baseNormals->data[v] * h;
        const ePoint3& p = set()->positions[0]->data[v];
        EXPECT_NEAR(p.x, expected.x, 1e-3f);
        EXPECT_NEAR(p.z, expected.z, 1e-3f);
        const ePoint3& got = set()->normals[0]->data[v];
        // The drawn normal is tilted by mixing x and z and is not scaled back to unit length: (0,
        // 0, 1) becomes (0.4, 0, 0.6).
        EXPECT_NEAR(got.x, 0.6f * nx.x + 0.4f * nx.z, 1e-5f);
        EXPECT_NEAR(got.z, 0.4f * nx.x + 0.6f * nx.z, 1e-5f);
    }
}

TEST(WaterFrames, FollowTheWorldPlacementWithTheNoisesPeriod)
{
    // 4,000 world units are one period of the noise; 1,000 are not.
    eRef<eTransform> root(new eTransform(eString("level"), nullptr));
    eTriMesh* home = waterMesh(root, "home", kKillWater);
    float heights[3][25];
    const float shifts[] = {0.0f, 4000.0f, 1000.0f};
    for (int s = 0; s < 3; ++s) {
        eRef<eTransform> at(new eTransform(eString("at"), nullptr));
        root->attachChild(at, -1);
        // The y shifts are 0, -4000 and -8000, whole periods, so only the x shift can change the
        // heights.
        const eSRP p(eQuat(0, 0, 0, 1), ePoint3(shifts[s], -4000.0f * s, 0.0f), 1.0f);
        at->setLocalSRP(p);
        // The world placement is set by hand next to the local one, before the modifiers are
        // attached, because the frames are computed from it at that point.
        at->setWorld(p);
        eTriMesh* m = waterMesh(at, "moved", kKillWater);
        attachWaterModifiers(at);
        ASSERT_NE(waves(m), nullptr);
        for (int v = 0; v < 25; ++v)
            heights[s][v] = waves(m)->frames[3]->data[v].w;
    }
    (void)home;
    float apart = 0.0f;
    for (int v = 0; v < 25; ++v) {
        // Heights are the noise times 500 / 6, about 83, so this tolerance allows roughly 0.0001
        // in the noise itself.
        EXPECT_NEAR(heights[1][v], heights[0][v], 1e-2f) << v;
        apart = std::fmax(apart, std::fabs(heights[2][v] - heights[0][v]));
    }
    // A shift of 1000 is one lattice step, a quarter of the period. Single vertices may still
    // agree, so just the largest difference is tested.
    EXPECT_GT(apart, 0.1f);
}

TEST(WaterColours, GreyWithoutColoursScaledWithThemAndHeldWithinAByte)
{
    eRef<eTransform> root(new eTransform(eString("level"), nullptr));
    eTriMesh* grey = waterMesh(root, "grey", kKillWater, 1);
    // Removed before attaching, so that this mesh takes the grey path while the other keeps
    // colours of its own.
    grey->getGeoSet()->setColorArray(nullptr);
    eTriMesh* tinted = waterMesh(root, "tinted", kKillWater, 1);
    eGeoArray<eRGBAColor>* own = tinted->getGeoSet()->colors;
    // The alpha differs from vertex to vertex, so a lost or mixed-up alpha shows.
    for (int v = 0; v < 4; ++v)
        own->data[v] = eRGBAColor{200, 100, 50, static_cast<unsigned char>(10 + v)};
    attachWaterModifiers(root);

    // Frames made by hand: tilted x (0.6 nx + 0.4 nz) of 0.3, 0.8, -0.6 and
    // -0.2 give shade factors 0.7, 1.2 (a bright crest), -0.2 and 0.2.
    const float tilt[4] = {0.3f, 0.8f, -0.6f, -0.2f};
    for (eTriMesh* m : {grey, tinted}) {
        eWaterTexGen* w = waves(m);
        ASSERT_NE(w, nullptr);
        // The frames are all filled alike, so the blend cannot alter the values. With z at 0,
        // dividing by 0.6 makes the tilted x come out as exactly the tilt wanted.
        for (int k = 0; k < eWaterTexGen::kFrames; ++k)
            for (int v = 0; v < 4; ++v)
                w->frames[k]->data[v] = ePoint4(tilt[v] / 0.6f, 0.0f, 0.0f, 0.0f);
        w->evalAt(0.0f);
    }
    struct Expect {
        unsigned char r, g, b, a;
    };
    // The shade is 0.4 plus the tilt. Grey is 255 times the shade: 0.7 gives 178.5, 1.2 gives 306
    // and is held at 255, and -0.2 is held at 0.
    const Expect greyWant[4] = {{178, 178, 178, 255}, {255, 255, 255, 255}, {0, 0, 0, 255}, {51, 51, 51, 255}};
    // Vertex 1 with shade 1.2 gives 240, 120 and 60, all within a byte, so a bright crest may
    // exceed the mesh's own colour.
    const Expect tintWant[4] = {{140, 70, 35, 10}, {240, 120, 60, 11}, {0, 0, 0, 12}, {40, 20, 10, 13}};
    for (int v = 0; v < 4; ++v) {
        SCOPED_TRACE(v);
        const eRGBAColor g = grey->getGeoSet()->colors->data[v];
        const eRGBAColor t = tinted->getGeoSet()->colors->data[v];
        // The tolerance of 1 leaves open whether 178.5 is cut or rounded.
        EXPECT_NEAR(g.r, greyWant[v].r, 1);
        EXPECT_EQ(g.r, g.g);
        EXPECT_EQ(g.g, g.b);
        EXPECT_EQ(g.a, 255);
        EXPECT_NEAR(t.r, tintWant[v].r, 1);
        EXPECT_NEAR(t.g, tintWant[v].g, 1);
        EXPECT_NEAR(t.b, tintWant[v].b, 1);
        EXPECT_EQ(t.a, tintWant[v].a);
    }
    // The mesh's own colours are kept as the base, not rewritten.
    EXPECT_EQ(waves(tinted)->baseColors->data[1].r, 200);
    // Two separate arrays are needed: if the shaded colours were written over the base, the next
    // evaluation would scale them a second time, 200 to 240 and then to 288.
    EXPECT_NE(static_cast<eGeoArray<eRGBAColor>*>(tinted->getGeoSet()->colors),
              static_cast<eGeoArray<eRGBAColor>*>(waves(tinted)->baseColors));
}

TEST(WaterSetUp, GivesASetWithoutNormalsUpwardBaseNormals)
{
    eRef<eTransform> root(new eTransform(eString("level"), nullptr));
    eTriMesh* flat = waterMesh(root, "flat", kKillWater, 1);
    // Taken away before the attach call, which then has to supply both the base normals and an
    // array for the drawn ones.
    flat->getGeoSet()->setNormalArray(nullptr);
    attachWaterModifiers(root);
    eWaterTexGen* w = waves(flat);
    ASSERT_NE(w, nullptr);
    ASSERT_NE(static_cast<e3fXArray*>(flat->getGeoSet()->normals[0]), nullptr);
    // 40 / 8 = 5, so frame 5 stands alone and its heights can be compared without blending.
    w->evalAt(40.0f);
    for (int v = 0; v < 4; ++v) {
        const ePoint3& n = w->baseNormals->data[v];
        EXPECT_EQ(n.x, 0.0f);
        EXPECT_EQ(n.z, 1.0f);
        // Drawing rewrote the set's normals, not the kept ones.
        EXPECT_NEAR(flat->getGeoSet()->positions[0]->data[v].z, w->frames[5]->data[v].w, 1e-3f);
    }
    EXPECT_TRUE(flat->getGeoSet()->flags & eGeoSet::MODIFIED);
}

} // namespace
