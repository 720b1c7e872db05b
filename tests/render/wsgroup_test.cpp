// World-space batching: which meshes the building pass moves, where the
// control nodes go, the sort key and order, culling into the buffers, the
// drawing of multi-texture runs, and the buffer limits.
#include "backendFixture.h"
#include "core/debugKeys.h"
#include "render/Environment.h"
#include "render/Light.h"
#include "render/TriMesh.h"
#include "render/WSGroup.h"
#include "scene/Pivot.h"
#include "scene/Scene.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A triangle list of n triangles: its display list, 32 bytes for 1
// triangle, 64 for 3 and 96 for 6, tells the meshes apart in a call log.
eRef<eGeoSet> triangles(int n)
{
    // No vertex is shared, so indices simply count 0 to 3n-1. Vertex i sits at (i % 3, i / 3):
    // vertex 4 is at (1, 1), the middle one of triangle 1. The tests read the recorded calls and
    // not pixels, so only the amount of data matters.
    eRef<eGeoSet> s = new eGeoSet;
    s->beginEdit(eGeoSet::POSITIONS | eGeoSet::NORMALS | eGeoSet::TEXCOORDS | eGeoSet::COLORS);
    s->setVertexCount(3 * n);
    for (int i = 0; i < 3 * n; ++i) {
        s->positions[0]->data[i] = ePoint3(float(i % 3), float(i / 3), 0.0f);
        s->normals[0]->data[i] = ePoint3(0, 0, 1);
        s->texCoords[0]->data[i] = ePoint2(0.5f, 0.5f);
        s->colors->data[i] = {255, 255, 255, 255};
    }
    s->setTriangleCount(n);
    for (int i = 0; i < 3 * n; ++i)
        s->indices->data[i] = (unsigned short)i;
    s->endEdit();
    return s;
}

// A material unlit by the hardware (a3d off) unless said otherwise.
eRef<eMaterial> unlit(unsigned flags = 0, std::vector<eBitmap*> bitmaps = {}, bool a3d = false)
{
    // A state is always passed here, even when a3d is off. A material made without one is a
    // separate case, which WhichMeshesAreBatched builds by calling makeMaterial directly.
    auto* state = new eMaterialState;
    state->a3d = a3d;
    return makeMaterial(flags, bitmaps, state);
}

// Index -1 appends, so children keep the order of the addMesh calls, which the order checks below
// depend on. Without a geometry set the mesh still serves tests that look only at the tree, the
// keys or the buffers. Tests go on using the returned pointer after batching has moved the mesh to
// another parent.
eTriMesh* addMesh(eGroup* parent, const char* name, eMaterial* material, eGeoSet* set = nullptr)
{
    auto* m = new eTriMesh;
    m->setName(name);
    m->setMaterial(material);
    m->geoSet = set;
    parent->attachChild(m, -1);
    return m;
}

// Lists direct children only, in list order and separated by single spaces. A group without
// children gives an empty string.
std::string childNames(const eGroup* g)
{
    std::string s;
    for (int i = 0; i < g->children.count; ++i)
        s += (i ? " " : "") + std::string(*g->children[i]->name);
    return s;
}

// Answers sphere culls by radius from a table (64 when not listed) and box
// culls with one answer, noting the cull state each box test saw.
class TableCullContext : public eDrawContext {
public:
    // Cull answers used here: 0 is outside, 64 wholly inside, 128 crossing, and 192 crossing a
    // guard plane as well. With an empty table every sphere counts as inside.
    std::vector<std::pair<float, unsigned>> sphereByRadius;
    unsigned boxAnswer = 128;
    int sphereTests = 0;
    // Stays 0 if no box test ran. Otherwise it holds the clipState the caller had set by then,
    // which shows whether the sphere's answer was passed on to the box test.
    unsigned clipAtBoxTest = 0;
    unsigned vfSphereCull(const eSphere& s) override
    {
        ++sphereTests;
        // The first matching entry wins. Comparing floats exactly works because the table and the
        // mesh bound are given the same literal, 7.0f.
        for (auto& [radius, answer] : sphereByRadius)
            if (radius == s.radius)
                return answer;
        return 64;
    }
    unsigned vfBoxCull(const eBox3&) override
    {
        clipAtBoxTest = clipState;
        return boxAnswer;
    }
};

// The fill value has no meaning. Callers choose the width so that a texture can be recognised in
// the call log.
eRef<eBitmap> blank(int w, int h)
{
    eRef<eBitmap> b(new eBitmap(w, h, eBitmap::RGBA8));
    std::memset(b->pixels, 200, b->getImageSize());
    return b;
}

// Only the counts are cleared, which is enough because entries past a count are not read. Index 0
// of the mesh buffers belongs to draw pass 1 and index 1 to draw pass 2.
void resetBuffers()
{
    wsBuffers.groupCount = 0;
    wsBuffers.meshCount[0] = wsBuffers.meshCount[1] = 0;
}

// The buffers, the group total and the key toggle are global and outlive a test, so they are reset
// on both sides of each one. Otherwise a test that stops at a failed ASSERT could leave meshes or
// a changed toggle to the next.
class WSGroupTest : public BackendTest {
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        resetBuffers();
        eWSGroup::_TotalCount = 0;
        // Toggle 82 at 0 means batched drawing. At 1 the groups draw their children themselves, as
        // AFrameDrawsEachBatchedMeshOnce shows.
        esetKeyToggleCount(82, 0);
    }
    void TearDown() override
    {
        // The reset comes before the base class tears down, in the reverse order of SetUp.
        resetBuffers();
        eWSGroup::_TotalCount = 0;
        esetKeyToggleCount(82, 0);
        BackendTest::TearDown();
    }
};

} // namespace

TEST_F(WSGroupTest, WhichMeshesAreBatched)
{
    // Most cases differ from the first, batched one in a single respect, so a failure names the
    // rule that broke. The two mesh alphas bracket the threshold: 0.999 still counts as opaque,
    // 0.99 does not.
    enum Parent { PLAIN, TRANSFORM, PIVOT, HALF_ALPHA, VIS_GROUP, ENV_UNDER_SCENE, ENV_DEEP, ENV_DEEP_FOG, SCENE };
    struct Case {
        const char* what;
        Parent parent;
        float alpha;
        bool a3d;
        // When false the material gets no lighting state at all, and a3d is then ignored.
        bool state;
        bool visCtrl;
        // Read only by the environment cases.
        bool omni;
        bool batched;
    } cases[] = {
        {"plain group under the scene", PLAIN, 1.0f, false, true, false, false, true},
        {"under a transform", TRANSFORM, 1.0f, false, true, false, false, false},
        {"under a pivot", PIVOT, 1.0f, false, true, false, false, false},
        {"group alpha 0.5", HALF_ALPHA, 1.0f, false, true, false, false, false},
        {"group with a visibility controller", VIS_GROUP, 1.0f, false, true, false, false, false},
        {"mesh alpha 0.999", PLAIN, 0.999f, false, true, false, false, true},
        {"mesh alpha 0.99", PLAIN, 0.99f, false, true, false, false, false},
        {"hardware-lit state", PLAIN, 1.0f, true, true, false, false, false},
        {"no lighting state", PLAIN, 1.0f, false, false, false, false, false},
        {"mesh with a visibility controller", PLAIN, 1.0f, false, true, true, false, false},
        {"environment under the scene, omni light", ENV_UNDER_SCENE, 1.0f, false, true, false, true, true},
        {"deeper environment, omni light", ENV_DEEP, 1.0f, false, true, false, true, false},
        {"deeper environment, no omni light", ENV_DEEP, 1.0f, false, true, false, false, true},
        {"deeper environment with fog", ENV_DEEP_FOG, 1.0f, false, true, false, false, false},
        {"directly under the scene", SCENE, 1.0f, false, true, false, false, false},
    };
    for (const Case& c : cases) {
        eRef<eScene> scene(new eScene);
        // The SCENE case leaves this as it is, so its mesh hangs directly under the scene.
        eGroup* parent = scene;
        switch (c.parent) {
        case PLAIN:
        case HALF_ALPHA:
        case VIS_GROUP:
            parent = new eGroup("g", scene);
            if (c.parent == HALF_ALPHA)
                parent->alpha = 0.5f;
            if (c.parent == VIS_GROUP)
                parent->visCtrl = new LinearCtrl(1, 0);
            break;
        case TRANSFORM:
            parent = new eTransform("t", scene);
            break;
        case PIVOT:
            parent = new ePivot("p", scene);
            break;
        case ENV_UNDER_SCENE:
        case ENV_DEEP:
        case ENV_DEEP_FOG: {
            // The environment is attached by hand, either to the scene or to a plain group one
            // level down. That depth decides whether an omni light prevents batching.
            auto* env = new eEnvironment("env");
            (c.parent == ENV_UNDER_SCENE ? static_cast<eGroup*>(scene) : new eGroup("g", scene))
                ->attachChild(env, -1);
            if (c.omni)
                env->lights.add(eRef<eLight>(new eOmniLight));
            // Every environment gets an ambient light, so the case without an omni light still has
            // a light and shows that an ambient one does not prevent batching.
            env->lights.add(eRef<eLight>(new eAmbientLight));
            if (c.parent == ENV_DEEP_FOG)
                env->flags |= eEnvironment::HAS_FOG;
            parent = env;
            break;
        }
        case SCENE:
            break;
        }
        eRef<eMaterial> m = c.state ? unlit(0, {}, c.a3d) : makeMaterial(0, {});
        eTriMesh* mesh = addMesh(parent, "mesh", m, triangles(1));
        mesh->alpha = c.alpha;
        if (c.visCtrl)
            mesh->visCtrl = new LinearCtrl(1, 0);
        // Each scene holds one mesh, so the number of groups made is 1 or 0.
        EXPECT_EQ(createWSGroups(scene), c.batched ? 1 : 0) << c.what;
        // The total is not reset between cases. It can be 1 again in a later batched case only
        // because the scene of the earlier one, with its group, is gone by then.
        EXPECT_EQ(eWSGroup::_TotalCount, c.batched ? 1 : 0) << c.what;
        const bool moved = mesh->parent && mesh->parent->getType() == &eWSGroup::_TypeInfo;
        EXPECT_EQ(moved, c.batched) << c.what;
        // Batching also marks the geometry set itself, and a mesh that is left alone must not have
        // its set changed.
        EXPECT_EQ((mesh->geoSet->flags & eGeoSet::COLOR_CLIP) != 0, c.batched) << c.what;
        if (moved) {
            // The new group is put between the mesh and its former parent, so the mesh stays below
            // the same node.
            EXPECT_EQ(mesh->parent->parent, parent) << c.what;
        }
    }
}

TEST_F(WSGroupTest, OneGroupAfterTheOtherChildrenAndNoSecondBatching)
{
    eRef<eScene> scene(new eScene);
    auto* g = new eGroup("g", scene);
    // The two materials differ only in a3d, so "lit" is the one mesh that has to stay behind,
    // between two that move.
    eRef<eMaterial> batched = unlit(), lit = unlit(0, {}, true);
    addMesh(g, "a", batched);
    addMesh(g, "lit", lit);
    addMesh(g, "b", batched);
    new eNode("leaf", g);
    // The blend mode is stored one bit up in the material flags, hence the shift. This mesh draws
    // in pass 2 yet joins the same group as the opaque ones.
    addMesh(g, "c", unlit(eMaterial::TM_BLEND << 1));

    // The traversal is run by hand instead of through createWSGroups so that both counters can be
    // read afterwards.
    eCreateWSGroups create;
    scene->traverse(create);
    EXPECT_EQ(create.groupsMade, 1);
    EXPECT_EQ(create.meshesMoved, 3);
    // Children that stay keep their relative order, and the new group goes behind them.
    EXPECT_EQ(childNames(g), "lit leaf #ws");
    auto* ws = static_cast<eWSGroup*>(static_cast<eNode*>(g->children[2]));
    EXPECT_EQ(childNames(ws), "a b c");
    // The group itself draws in pass 1; its children's passes are kept aside.
    EXPECT_EQ(ws->flags & NODE_PASS_MASK, unsigned(NODE_PASS1));
    // Pass 1 comes from a and b, pass 2 from the blended c.
    EXPECT_EQ(ws->childrenDrawPasses, unsigned(NODE_PASS1 | NODE_PASS2));

    // A second pass leaves batching groups alone.
    EXPECT_EQ(createWSGroups(scene), 0);
    EXPECT_EQ(childNames(ws), "a b c");
}

TEST_F(WSGroupTest, ControlNodePlacement)
{
    struct Case {
        const char* what;
        bool globalEnv;
        int groups;
        // The expected children of the anchor, which is global_env if the scene has one and the
        // scene itself otherwise. The pass-2 control node goes first. The pass-1 node goes just
        // before $ShadowManager, or last if there is none.
        std::string anchorChildren;
    } cases[] = {
        {"scene without global_env", false, 1, "#ctrl2 g $observer #ctrl1"},
        {"global_env with a shadow manager", true, 1, "#ctrl2 lamp #ctrl1 $ShadowManager tail"},
        {"no batching group made", true, 0, "lamp $ShadowManager tail"},
    };
    for (const Case& c : cases) {
        eRef<eScene> scene(new eScene);
        eGroup* anchor = scene;
        if (c.globalEnv) {
            auto* env = new eEnvironment("global_env");
            scene->attachChild(env, -1);
            new eNode("lamp", env);
            new eNode("$ShadowManager", env);
            new eNode("tail", env);
            anchor = env;
        }
        // The group and its mesh sit under the scene even when global_env exists, so the anchor
        // does not depend on where the batched meshes are.
        auto* g = new eGroup("g", scene);
        if (c.groups)
            addMesh(g, "m", unlit());
        new eNode("$observer", scene);
        createWSGroups(scene);
        // The child list is read only after both createWSGroups and postBegin have run.
        eWSGroup::postBegin();
        std::string names;
        for (int i = 0; i < anchor->children.count; ++i) {
            eNode* n = anchor->children[i];
            std::string name = *n->name;
            // Control nodes are recognised by type and named after their pass flag, so the
            // comparison does not depend on their real names.
            if (n->getType() == &eWSGroupCtrl::_TypeInfo) {
                name = n->flags & NODE_PASS1 ? "#ctrl1" : "#ctrl2";
                EXPECT_EQ(n->flags & NODE_UPDATABLE, 0u);
                // The answer is 192 and not 0, so a control node is never taken to be outside the
                // view.
                EXPECT_EQ(n->vfCull(dc.get()), 192u);
            }
            names += (i ? " " : "") + name;
        }
        EXPECT_EQ(names, c.anchorChildren) << c.what;
    }
}

// The key from the bottom up: blend mode and alpha test in bits 0 to 2, the guard plane flag in
// bit 3, the last texture in bits 4 to 16, the one before it in bits 17 to 29, and bit 30 for
// everything but water. With handles 5 for a and 6 for b, the two-texture key is 0x40000000 +
// 0xA0000 + 0x60 = 0x400A0060.
TEST_F(WSGroupTest, SortKeyBits)
{
    eRef<eBitmap> a = solidBitmap({255, 0, 0, 255}), b = solidBitmap({0, 255, 0, 255});
    // The handles exist only after the upload, so it has to come before they are read.
    a->upload();
    b->upload();
    // Each handle is cut to 13 bits so that two fit between bits 4 and 29 without touching bit 30.
    const unsigned ha = a->texObjects->handle & 0x1FFF, hb = b->texObjects->handle & 0x1FFF;
    // If the cut handles were equal, the two-texture case could not tell which texture went into
    // which field.
    ASSERT_NE(ha, hb);
    const unsigned notWater = 0x40000000;
    struct Case {
        const char* what;
        unsigned flags;
        std::vector<eBitmap*> bitmaps;
        bool water;
        int clip;
        unsigned key;
    } cases[] = {
        {"opaque, no texture", 0, {}, false, 0, notWater},
        {"blend", eMaterial::TM_BLEND << 1, {}, false, 0, notWater | 1},
        {"additive, alpha test", (eMaterial::TM_ADDITIVE << 1) | eMaterial::ALPHA_TEST, {}, false, 0, notWater | 6},
        {"crosses a guard plane", 0, {}, false, 1, notWater | 8},
        {"one texture", 0, {a}, false, 0, notWater | ha << 4},
        {"two textures", 0, {a, b}, false, 0, notWater | hb << 4 | ha << 17},
        {"water", 0, {a}, true, 0, ha << 4},
        {"two-sided does not count", eMaterial::TWO_SIDED, {}, false, 0, notWater},
    };
    for (const Case& c : cases) {
        eRef<eMaterial> m = unlit(c.flags, c.bitmaps);
        // This surface type is what marks water. It leaves bit 30 clear, so water sorts ahead of
        // everything else.
        if (c.water)
            m->physicProp.surfaceType = 0x10000000;
        eRef<eTriMesh> mesh(new eTriMesh);
        mesh->setMaterial(m);
        EXPECT_EQ(wsMeshKey(mesh, c.clip), c.key) << c.what;
    }
}

// Keys sort upwards. If the texture's handle were 5, water would have 0x50, plain 0x40000000, the
// opaque meshes 0x40000050 and the blended one 0x40000051, with the alpha-tested one higher still.
// The meshes are added in a mixed order so that insertion order alone cannot pass.
TEST_F(WSGroupTest, SortOrderWaterFirstOpaqueBeforeBlendedTiesByInsertion)
{
    eRef<eBitmap> a = solidBitmap({255, 0, 0, 255});
    a->upload();
    eRef<eScene> scene(new eScene);
    auto* g = new eGroup("g", scene);
    eRef<eMaterial> opaque = unlit(0, {a}), blended = unlit(eMaterial::TM_BLEND << 1, {a}),
                    tested = unlit(eMaterial::ALPHA_TEST, {a}), water = unlit(0, {a}), plain = unlit();
    water->physicProp.surfaceType = 0x10000000;
    addMesh(g, "blended", blended);
    addMesh(g, "opaque1", opaque);
    addMesh(g, "tested", tested);
    addMesh(g, "water", water);
    addMesh(g, "opaque2", opaque);
    addMesh(g, "plain", plain);
    addMesh(g, "opaque3", opaque);
    ASSERT_EQ(createWSGroups(scene), 1);
    auto* ws = static_cast<eWSGroup*>(g->findNode(&eWSGroup::_TypeInfo));
    // Every mesh in one buffer, so the whole order shows.
    for (int i = 0; i < ws->children.count; ++i)
        ws->children[i]->flags = (ws->children[i]->flags & ~NODE_PASS_MASK) | NODE_PASS1;
    ws->innerDraw(dc.get());
    // 64 marks the group as wholly inside, so the sort takes every mesh without a cull test and no
    // key gets the guard plane bit.
    ws->cullState = 64;
    eDrawContext_sortWS(dc.get());
    std::string order;
    for (int i = 0; i < wsBuffers.meshCount[0]; ++i)
        order += (i ? " " : "") + std::string(*wsBuffers.meshes[0][i].mesh->name);
    EXPECT_EQ(order, "water plain opaque1 opaque2 opaque3 blended tested");
    // The sort uses up the registered groups, so each has to register again for the next frame.
    EXPECT_EQ(wsBuffers.groupCount, 0);
    // The key decides first and the insertion number only breaks ties, which keeps opaque1,
    // opaque2 and opaque3 in order.
    EXPECT_EQ(eWSMeshInfo_compare({nullptr, 5, 1}, {nullptr, 5, 2}), -1);
    EXPECT_EQ(eWSMeshInfo_compare({nullptr, 6, 1}, {nullptr, 5, 2}), 1);
    EXPECT_EQ(eWSMeshInfo_compare({nullptr, 5, 2}, {nullptr, 5, 2}), 0);
}

TEST_F(WSGroupTest, CullingIntoTheBuffers)
{
    // Meshes told apart by their sphere radius.
    struct Case {
        const char* what;
        // Columns that should not be consulted hold an answer that would give the wrong result. In
        // the first row sphere and box both say outside, yet the mesh must go in. In the "sphere
        // outside" row the box would let it in, and in the "sphere inside" row it would throw it
        // out.
        unsigned groupCull;
        unsigned sphere;
        unsigned box;
        bool inserted;
        bool clip;
        int sphereTests;
    } cases[] = {
        {"group wholly inside: no test", 64, 0, 0, true, false, 0},
        {"sphere outside", 128, 0, 128, false, false, 1},
        {"sphere inside", 128, 64, 0, true, false, 1},
        {"crossing, box outside", 192, 128, 0, false, false, 1},
        {"crossing, box crossing", 128, 128, 128, true, false, 1},
        {"crossing a guard plane", 192, 192, 192, true, true, 1},
    };
    for (const Case& c : cases) {
        resetBuffers();
        eRef<eScene> scene(new eScene);
        auto* g = new eGroup("g", scene);
        eTriMesh* mesh = addMesh(g, "m", unlit());
        mesh->setSphBound(eSphere{ePoint3(0, 0, 0), 7.0f});
        // The hidden and the disabled mesh must be skipped before any culling. Otherwise the mesh
        // count or the number of sphere tests would be too high.
        addMesh(g, "hidden", unlit())->flags &= ~NODE_VISIBLE;
        addMesh(g, "disabled", unlit())->flags &= ~NODE_ENABLED;
        createWSGroups(scene);
        auto* ws = static_cast<eWSGroup*>(g->findNode(&eWSGroup::_TypeInfo));
        TableCullContext cull;
        cull.sphereByRadius = {{7.0f, c.sphere}};
        cull.boxAnswer = c.box;
        // The group's cull result is in the context only while innerDraw runs. It is overwritten
        // before the sort, so the group has to remember it.
        cull.clipState = c.groupCull;
        ws->innerDraw(&cull);
        // A marker value: the sort changes clipState for its box tests and has to put this back,
        // which the last check of the loop verifies.
        cull.clipState = 0xC0;
        eDrawContext_sortWS(&cull);
        // Stops the test here on a mismatch, since the next check reads the first buffer entry.
        ASSERT_EQ(wsBuffers.meshCount[0], c.inserted ? 1 : 0) << c.what;
        if (c.inserted) {
            EXPECT_EQ((wsBuffers.meshes[0][0].key & 8) != 0, c.clip) << c.what;
        }
        EXPECT_EQ(cull.sphereTests, c.sphereTests) << c.what;
        // Only a sphere that crosses leads to a box test, and that test must see the sphere's
        // answer in clipState, not the group's.
        if (c.sphere == 128 || c.sphere == 192) {
            EXPECT_EQ(cull.clipAtBoxTest, c.sphere) << c.what;
        }
        EXPECT_EQ(cull.clipState, 0xC0u) << c.what;
    }
}

TEST_F(WSGroupTest, MultiTextureRunsDrawPassByPass)
{
    // Textures told apart by their width: 8, 16 and 4 texels.
    eRef<eBitmap> t8 = solidBitmap({255, 0, 0, 255});
    eRef<eBitmap> t16 = blank(16, 4), t4 = blank(4, 4);
    for (eBitmap* b : {static_cast<eBitmap*>(t8), static_cast<eBitmap*>(t16), static_cast<eBitmap*>(t4)})
        b->upload();
    // two and twin hold the same textures but are separate objects, which makes them separate
    // runs.
    eRef<eMaterial> two = unlit(0, {t8, t16}), twin = unlit(0, {t8, t16}), one = unlit(0, {t4});
    eRef<eScene> scene(new eScene);
    auto* g = new eGroup("g", scene);
    eTriMesh* a = addMesh(g, "a", two, triangles(1));
    eTriMesh* b = addMesh(g, "b", two, triangles(3));
    eTriMesh* c = addMesh(g, "c", twin, triangles(6));
    eTriMesh* d = addMesh(g, "d", one, triangles(1));
    createWSGroups(scene);
    // Meshes go straight into the buffer, past culling and sorting, so the flush meets them in the
    // order a, b, c, d.
    for (eTriMesh* m : {a, b, c, d})
        insertMesh(m, 0);
    // The flush draws only what was sorted in the current frame. No sort ran here, so the frame is
    // stamped by hand.
    wsBuffers.sortFrame = dc->frameCounter;
    // Empties the call log, so that what is read below comes from the flush alone.
    calls();
    eDrawContext_flushWS(dc.get(), 0);
    std::vector<std::string> seen;
    for (const std::string& call : calls({"GXLoadTexObj", "GXCallDisplayList", "GXSetNumChans"})) {
        if (call.starts_with("GXLoadTexObj"))
            seen.push_back("tex" + call.substr(std::string("GXLoadTexObj(ptr, ").size(), 2));
        else if (call.starts_with("GXSetNumChans"))
            seen.push_back(call);
        else
            seen.push_back("dl" + call.substr(call.rfind(' ') + 1, 2));
    }
    // The run of a and b binds each pass once; c, with an equal but other
    // material, is a run of its own.
    const std::vector<std::string> want = {
        "GXSetNumChans(2)", "tex8,", "dl32", "dl64", "tex16", "dl32", "dl64", "tex8,", "dl96",
        "tex16", "dl96",    "tex4,", "dl32", "GXSetNumChans(1)"};
    EXPECT_EQ(seen, want);
    // Flushing empties the buffer, so the same meshes cannot be drawn twice.
    EXPECT_EQ(wsBuffers.meshCount[0], 0);
    EXPECT_EQ(dc->scene.get(), static_cast<eScene*>(scene));
}

TEST_F(WSGroupTest, AFrameDrawsEachBatchedMeshOnce)
{
    eRef<eBitmap> t = blank(8, 4);
    eRef<eScene> scene(new eScene);
    auto* g = new eGroup("g", scene);
    // Triangle counts of 1, 3 and 6 give display lists of 32, 64 and 96 bytes, which identify the
    // meshes in the log.
    addMesh(g, "a", unlit(0, {t}), triangles(1));
    addMesh(g, "b", unlit(0, {t}), triangles(3));
    addMesh(g, "glass", unlit(eMaterial::TM_BLEND << 1, {t}), triangles(6));
    ASSERT_EQ(createWSGroups(scene), 1);
    // This test calls neither the sort nor the flush itself. Drawing the scene has to reach both,
    // so the control nodes must be in place first.
    eWSGroup::postBegin();
    for (bool plain : {false, true}) {
        esetKeyToggleCount(82, plain ? 1 : 0);
        // With no table entries every sphere test answers 64, so culling drops nothing.
        TableCullContext cull;
        calls();
        scene->draw(&cull, nullptr);
        std::vector<std::string> lists;
        for (const std::string& call : calls({"GXCallDisplayList"}))
            lists.push_back(call.substr(call.rfind(' ') + 1));
        // Batched: both opaque meshes in the pass-1 flush, the blended one in
        // the pass-2 flush. Toggle 82: the group draws its pass-1 children
        // itself and registers nothing.
        EXPECT_EQ(lists, plain ? std::vector<std::string>({"32)", "64)"})
                               : std::vector<std::string>({"32)", "64)", "96)"}))
            << plain;
        EXPECT_EQ(wsBuffers.groupCount, 0);
    }
}

TEST_F(WSGroupTest, NothingOutlivesItsFrame)
{
    eRef<eScene> scene(new eScene);
    auto* g = new eGroup("g", scene);
    addMesh(g, "glass", unlit(eMaterial::TM_BLEND << 1), triangles(1));
    createWSGroups(scene);
    // This extra reference keeps the group alive after it is detached below, so the test decides
    // when it dies.
    eRef<eWSGroup> ws(static_cast<eWSGroup*>(g->findNode(&eWSGroup::_TypeInfo)));
    ws->cullState = 64;
    // Registered once however often it is drawn before the sort.
    ws->innerDraw(dc.get());
    ws->innerDraw(dc.get());
    EXPECT_EQ(wsBuffers.groupCount, 1);
    eDrawContext_sortWS(dc.get());
    // The blended mesh lands in the pass-2 buffer.
    ASSERT_EQ(wsBuffers.meshCount[1], 1);
    // The pass-2 flush missed its frame: the next frame's flush draws nothing.
    ++dc->frameCounter;
    calls();
    eDrawContext_flushWS(dc.get(), 1);
    EXPECT_TRUE(calls({"GXCallDisplayList"}).empty());
    // The stale entries are dropped as well as skipped, so they cannot turn up in a later frame.
    EXPECT_EQ(wsBuffers.meshCount[1], 0);
    // A group that dies after registering leaves the list.
    ws->innerDraw(dc.get());
    g->detachChild(ws);
    // With the group already detached, this releases the last reference and destroys it while it
    // is still registered.
    ws = nullptr;
    EXPECT_EQ(wsBuffers.groupCount, 0);
}

using WSGroupDeathTest = WSGroupTest;

// Each count is one past its limit: 128 groups, and 2048 meshes for each pass. EXPECT_EXIT runs
// its block in a child process, so the parent's buffers stay as they were. Without an overrun the
// block ends with exit code 0, which fails the test because 1 is expected.
TEST_F(WSGroupDeathTest, BufferLimitsAreFatal)
{
    struct Case {
        const char* message;
        int groups;
        int meshes;
        unsigned pass;
    } cases[] = {
        {"WSGroup buffer overrun.", 129, 0, 0},
        {"WS mesh buffer DP1 overrun.", 0, 2049, NODE_PASS1},
        {"WS mesh buffer DP2 overrun.", 0, 2049, NODE_PASS2},
    };
    for (const Case& c : cases) {
        EXPECT_EXIT(
            {
                std::vector<eRef<eWSGroup>> groups;
                for (int i = 0; i < c.groups; ++i) {
                    // Each group has to be a new one, since registering the same group twice
                    // counts once. The vector keeps them all alive, because a group that dies
                    // leaves the list and the count would never reach 129. A mesh may be inserted
                    // repeatedly, so one is enough for the mesh cases.
                    groups.emplace_back(new eWSGroup);
                    groups.back()->innerDraw(dc.get());
                }
                eRef<eTriMesh> mesh(new eTriMesh);
                mesh->flags = (mesh->flags & ~NODE_PASS_MASK) | c.pass;
                for (int i = 0; i < c.meshes; ++i)
                    insertMesh(mesh, 0);
                std::exit(0);
            },
            ::testing::ExitedWithCode(1), c.message)
            << c.message;
    }
}
