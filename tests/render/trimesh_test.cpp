// Triangle meshes: the record (a shared set, the "invisible" rule), clone
// rules, culling and drawing with passes, colours and statistics, the
// modifier around drawing, baking the placement, and the sphere of the box.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "../archiveBytes.h"
#include "backendFixture.h"
#include "core/Cloner.h"
#include "render/Bitmap.h"
#include "render/Material.h"
#include "render/Modifier.h"
#include "render/TriMesh.h"
#include "render/gcn/gl.h"
#include "scene/Transform.h"

using fixture::ArchiveWriter;

namespace {

// What drawing did, in order.
std::vector<std::string> events;

// A set that records each pass it draws, with a point in the current colour.
class PassSet : public eGeoSet {
public:
    // Writing the clip state next to the pass lets the culling test see what held during the draw.
    // The point sends the current colour, so the call log gets one GXColor4u8 for each pass.
    void draw(eDrawContext* dc, int pass) override
    {
        events.push_back("draw " + std::to_string(pass) + " clip " + std::to_string(dc->clipState));
        glBegin(GX_POINTS);
        glVertex3f(0, 0, 0);
        glEnd();
    }
};

class LogModifier : public eModifier {
public:
    void evalState(eGeoSet*) override { events.push_back("eval"); }
    void postDraw(eGeoSet*) override { events.push_back("post"); }
    eObject* clone(eCloner&) override { return new LogModifier; }
};

// Three vertices along x from 0: one triangle, or indexed two (both faces).
template <class Set = eGeoSet>
eRef<Set> triangleSet(int texSets = 1, bool indexed = false)
{
    eRef<Set> s = new Set;
    s->beginEdit(eGeoSet::POSITIONS | eGeoSet::NORMALS | eGeoSet::TEXCOORDS);
    s->setNumTexCoordArrays(texSets);
    s->setVertexCount(3);
    for (int i = 0; i < 3; ++i) {
        // The corners are (0, 0, 0), (1, 0, 0) and (2, 1, 0), so the set's box runs from 0 to 2 in
        // x and from 0 to 1 in y; the culling and sphere tests count on these numbers.
        s->positions[0]->data[i] = ePoint3(float(i), float(i == 2), 0);
        s->normals[0]->data[i] = ePoint3(0, 0, 1);
    }
    if (indexed) {
        s->setTriangleCount(2);
        // The second triangle has the same corners in reverse order and so faces the other way: 2
        // triangles, 6 indices and 3 vertices, the unit of the drawing statistics.
        const unsigned short both[] = {0, 1, 2, 2, 1, 0};
        std::copy(both, both + 6, s->indices->data);
    }
    s->endEdit();
    return s;
}

eRef<eTriMesh> meshOf(eGeoSet* set, eMaterial* material = nullptr)
{
    // This unit box does not match triangleSet, whose x runs to 2. A test that needs the set's own
    // box has to mark this one dirty first.
    eRef<eTriMesh> m = new eTriMesh(eString("m"), nullptr, material, eBox3(ePoint3(0, 0, 0), ePoint3(1, 1, 1)));
    m->geoSet = set;
    return m;
}

// ---- the record

// The node and geometry parts of a record (version 137): no parent, no box,
// the given flags and no-collision mask, no material, an empty local box.
void nodePart(ArchiveWriter& w, uint32_t flags, uint16_t mask)
{
    w.string("n");
    w.null().u32(0xFFFFFF).null().u32(flags);
    for (float f : {0.f, 0.f, 0.f, -1.f})
        w.f32(f);
    w.null().u16(mask);
}

TEST(TriMeshRecord, MeshesShareTheirSet)
{
    ArchiveWriter w(137);
    w.newObject(0x8111); // a group of two meshes
    nodePart(w, 0x249D, 0xFF);
    w.u32(2);
    int set = -1;
    for (int k = 0; k < 2; ++k) {
        w.newObject(0x3005);
        nodePart(w, 0x249D, 0x0003);
        w.null(); // material
        for (float f : {1.f, 1.f, 1.f, 0.f, 0.f, 0.f})
            w.f32(f);
        w.u32(k ? 7 : 1); // version word: read and ignored
        // The second mesh stores only a reference to the id that newObject gave the set in the
        // first round; the set's body is written once.
        if (k) {
            w.ref(set);
            continue;
        }
        set = w.newObject(0x3004);
        w.u32(eGeoSet::POSITIONS).i32(3).null();
        w.u32(0).u32(0xeeeeeedf);
        w.addRef();
        w.i32(3);
        // Each point takes four floats, so point 2 starts at value 8 and its y is 9, the number
        // checked below.
        for (int i = 0; i < 12; ++i)
            w.f32(float(i));
        w.u32(1).i32(0).u32(1).null().null().null(); // normals, tex sets, colours, strips, tree, modifier
    }
    eRef<eGroup> g = dynamic_cast<eGroup*>(loadBytes(w.bytes()));
    ASSERT_TRUE(g);
    ASSERT_EQ(g->children.count, 2);
    auto* a = dynamic_cast<eTriMesh*>(static_cast<eNode*>(g->children[0]));
    auto* b = dynamic_cast<eTriMesh*>(static_cast<eNode*>(g->children[1]));
    ASSERT_TRUE(a && b && a->geoSet);
    EXPECT_EQ(a->geoSet, b->geoSet);
    EXPECT_EQ(a->geoSet->positions[0]->data[2].y, 9.0f);
    EXPECT_EQ(b->noCollisionFlags, 0x0003);
    EXPECT_EQ(b->flags & (unsigned(NODE_VISIBLE) | NODE_NEVER_DRAWN), NODE_VISIBLE);
}

TEST(TriMeshRecord, InvisibleBitmapsHideTheMesh)
{
    // The rule as the cases show it: the name of the first texture's bitmap contains "invisible",
    // in lower case, at the start or further in. "visible" alone is not enough, and a texture
    // without a bitmap does not hide the mesh.
    const struct {
        std::vector<const char*> bitmaps; // null: a texture without bitmap
        bool hidden;
    } cases[] = {
        {{"wall_invisible.tga"}, true},
        {{"invisible"}, true},
        {{"invisible_x", "stone"}, true},
        {{"stone", "invisible"}, false}, // only the first texture counts
        {{"Invisible.tga"}, false},
        {{"visible"}, false},
        {{nullptr}, false},
        {{}, false},
    };
    for (const auto& c : cases) {
        eRef<eMaterial> material = new eMaterial;
        for (const char* name : c.bitmaps) {
            eRef<eBitmap> bitmap;
            if (name) {
                bitmap = new eBitmap(8, 4, eBitmap::RGBA8);
                bitmap->name = name;
            }
            material->textures.add(eRef<eTexture>(new eTexture(bitmap)));
        }
        eRef<eTriMesh> saved = meshOf(nullptr, material);
        eRef<eTriMesh> m = dynamic_cast<eTriMesh*>(loadBytes(saveBytes(saved)));
        ASSERT_TRUE(m);
        const unsigned want = c.hidden ? unsigned(NODE_NEVER_DRAWN) : unsigned(NODE_VISIBLE);
        EXPECT_EQ(m->flags & (unsigned(NODE_VISIBLE) | NODE_NEVER_DRAWN), want) << (c.bitmaps.empty() ? "" : c.bitmaps[0]);
    }
}

// ---- construction and cloning

TEST(TriMesh, CollidesWithEverythingAndClonesByModifier)
{
    EXPECT_EQ(eTriMesh().noCollisionFlags, 0);
    eRef<eTriMesh> boxed = meshOf(nullptr);
    EXPECT_EQ(boxed->noCollisionFlags, 0);
    EXPECT_TRUE(boxed->getALBox());

    eRef<eGeoSet> still = triangleSet();
    eRef<eTriMesh> a = meshOf(still);
    eCloner c1(eCloner::ShareData);
    eRef<eTriMesh> copy = dynamic_cast<eTriMesh*>(c1.cloneObject(a));
    EXPECT_EQ(copy->geoSet, still);

    // With a modifier the clone needs its own positions, normals and modifier, while texture
    // coordinates, colours and tree stay shared. Colours and tree are added here because
    // triangleSet makes none.
    eRef<eGeoSet> moving = triangleSet();
    moving->colors = new eGeoArray<eRGBAColor>(3);
    moving->abTree = new eGeoArray<eABB>(1);
    moving->setModifier(new LogModifier);
    eRef<eTriMesh> b = meshOf(moving);
    eCloner c2(eCloner::ShareData);
    eRef<eTriMesh> own = dynamic_cast<eTriMesh*>(c2.cloneObject(b));
    eGeoSet* s = own->geoSet;
    ASSERT_NE(s, moving);
    EXPECT_NE(s->positions[0], moving->positions[0]);
    EXPECT_NE(s->normals[0], moving->normals[0]);
    EXPECT_EQ(s->positions[0]->data[2].x, 2.0f);
    EXPECT_NE(s->modifier, moving->modifier);
    EXPECT_EQ(s->texCoords[0], moving->texCoords[0]);
    EXPECT_EQ(s->colors, moving->colors);
    EXPECT_EQ(s->abTree, moving->abTree);
}

TEST(TriMesh, DumpShowsSetAndMaterialUnderKey65)
{
    eRef<eTriMesh> m = meshOf(triangleSet());
    const std::string head = "  + TriMesh" + std::string(*m->eNode::toString()) + "\n";
    std::ostringstream off, on, set;
    m->dump(off, 2);
    EXPECT_EQ(off.str(), head);
    // The toggle count is global state; it goes back to 0 right after the dump so that later tests
    // print the short form.
    esetKeyToggleCount(65, 1);
    m->dump(on, 2);
    esetKeyToggleCount(65, 0);
    m->geoSet->dump(set, 3);
    EXPECT_EQ(on.str(), head + set.str() + "    NULL material \n");
}

// ---- drawing

class TriMeshDraw : public BackendTest {
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        events.clear();
    }
};

TEST_F(TriMeshDraw, PassesColoursAndStatistics)
{
    eRef<eMaterialState> state = new eMaterialState;
    // Colours are cut off, not rounded: 0.5 * 255 = 127.5 gives 127 and 0.25 * 255 = 63.75 gives
    // 63.
    state->emissive = ePoint4(0.5f, 0.25f, 1.0f, 1.0f);
    // These cases draw one pass for each texture, but a single pass without texture coordinates or
    // without a material; a material without textures draws nothing. The statistics add up over
    // the passes: two passes of 2 triangles, 6 indices and 3 vertices give 4, 0, 12, 6. A blended
    // material counts its triangles in the second number.
    const struct {
        const char* name;
        int textures; // -1: no material
        unsigned materialFlags;
        bool withState;
        int texSets;
        bool colours;
        unsigned nodeFlags;
        std::vector<std::string> draws;
        const char* colour; // of every pass
        std::vector<int> stats; // opaque, blended, indices, vertices
    } cases[] = {
        {"two textures", 2, 0, true, 1, false, 0, {"draw 0", "draw 1"}, "GXColor4u8(127, 63, 255, 255)", {4, 0, 12, 6}},
        {"no texture coordinates", 2, 0, true, 0, false, 0, {"draw 0"}, "GXColor4u8(127, 63, 255, 255)", {2, 0, 6, 3}},
        {"no material", -1, 0, false, 1, false, 0, {"draw 0"}, "GXColor4u8(17, 34, 51, 255)", {2, 0, 6, 3}},
        {"no lighting state", 1, 0, false, 1, false, 0, {"draw 0"}, "GXColor4u8(0, 0, 0, 255)", {2, 0, 6, 3}},
        {"blended", 1, eMaterial::TM_MASK & 2, true, 1, false, 0, {"draw 0"}, "GXColor4u8(127, 63, 255, 255)", {0, 2, 6, 3}},
        {"vertex colours", 1, 0, true, 1, true, 0, {"draw 0"}, "GXColor4u8(9, 9, 9, 9)", {2, 0, 6, 3}},
        {"instanced", 1, 0, true, 1, false, NODE_NO_MESH_COLOUR, {"draw 0"}, "GXColor4u8(9, 9, 9, 9)", {2, 0, 6, 3}},
        {"untextured material", 0, 0, true, 1, false, 0, {}, "", {0, 0, 0, 0}},
        {"never drawn", 1, 0, true, 1, false, NODE_NEVER_DRAWN, {}, "", {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        fresh();
        events.clear();
        eRef<PassSet> set = triangleSet<PassSet>(c.texSets, true);
        if (c.colours)
            set->setColorArray(new eGeoArray<eRGBAColor>(3));
        eRef<eMaterial> material;
        if (c.textures >= 0) {
            material = makeMaterial(c.materialFlags, std::vector<eBitmap*>(size_t(c.textures), nullptr),
                                    c.withState ? static_cast<eMaterialState*>(state) : nullptr);
        }
        eRef<eTriMesh> m = meshOf(set, material);
        // The low byte is red: 0x11, 0x22, 0x33 come out as 17, 34, 51, and the alpha byte 0 is
        // replaced by 255.
        m->colour = 0x00332211;
        m->flags |= c.nodeFlags;
        // A marker colour: 9, 9, 9, 9 in the log means that the mesh set no colour of its own. The
        // calls() after it empties the log.
        glColor4ub(9, 9, 9, 9);
        calls();
        m->drawGeoSets(dc.get());
        std::vector<std::string> draws;
        for (const std::string& e : events)
            draws.push_back(e.substr(0, e.find(" clip")));
        EXPECT_EQ(draws, c.draws) << c.name;
        EXPECT_EQ(calls({"GXColor4u8"}), std::vector<std::string>(c.draws.size(), c.colour)) << c.name;
        EXPECT_EQ(std::vector<int>(dc->frameStats, dc->frameStats + 4), c.stats) << c.name;
    }
}

TEST_F(TriMeshDraw, ModifierRunsAroundThePasses)
{
    eRef<PassSet> set = triangleSet<PassSet>(1);
    set->setModifier(new LogModifier);
    eRef<eTriMesh> m = meshOf(set, makeMaterial(0, {nullptr, nullptr}));
    m->drawGeoSets(dc.get());
    // The modifier runs once for the whole mesh, not once per pass. 192 is 0xC0, the same clip
    // state for both passes.
    EXPECT_EQ(events, (std::vector<std::string>{"eval", "draw 0 clip 192", "draw 1 clip 192", "post"}));
}

// A draw context whose box culling answers what the test says.
class CullContext : public eDrawContext {
public:
    unsigned answer = 0;
    std::vector<eBox3> asked;
    unsigned vfBoxCull(const eBox3& box) override
    {
        asked.push_back(box);
        return answer;
    }
};

TEST_F(TriMeshDraw, CullingByTheLocalBox)
{
    // Bit 0x40 stands for inside and 0x80 for crossing. With 0x40 alone the box is not asked
    // about; the answer 0 in that row would hide the mesh if it were. With 0x80 set the box is
    // asked about, and the answer must hold 0x40 or 0x80 for a draw, which then sees the answer as
    // its clip state.
    const struct {
        unsigned clip, answer;
        bool asked;
        std::vector<std::string> draws;
        int visible;
    } cases[] = {
        {0x40, 0, false, {"draw 0 clip 64"}, 1},    // inside a subtree known inside
        {0xC0, 0, true, {}, 0},                     // outside
        {0xC0, 0x80, true, {"draw 0 clip 128"}, 1}, // crossing
        {0x80, 0x40, true, {"draw 0 clip 64"}, 1},
        {0xC0, 0x20, true, {}, 0}, // neither inside nor crossing
    };
    for (const auto& c : cases) {
        events.clear();
        // The old context is destroyed before the new one is made, so the two do not exist side by
        // side. dc then owns the new one; cull is only a view of it.
        dc.reset();
        auto* cull = new CullContext;
        dc.reset(cull);
        cull->observer = observer;
        cull->answer = c.answer;
        cull->clipState = c.clip;
        eRef<eTriMesh> m = meshOf(triangleSet<PassSet>(0));
        m->dirtyBoxBound();
        m->innerDraw(cull);
        EXPECT_EQ(events, c.draws) << c.clip << " " << c.answer;
        EXPECT_EQ(cull->visibleObjects, c.visible);
        // The draw ran with the answer as clip state; afterwards the value from before must be
        // back.
        EXPECT_EQ(cull->clipState, c.clip);
        ASSERT_EQ(cull->asked.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            // The dirty box was brought up to date first.
            EXPECT_EQ(cull->asked[0].min.x, 0.0f);
            EXPECT_EQ(cull->asked[0].max.x, 2.0f);
            EXPECT_FALSE(m->isBoxBoundDirty());
        }
    }
}

// ---- baking the placement

TEST(TriMesh, ResetXformLeavesOtherHoldersAlone)
{
    eRef<eTransform> t = new eTransform;
    t->setWorld(eSRP(eQuat(0, 0, 0, 1), ePoint3(5, 0, 0), 1.0f));
    eRef<eGeoSet> shared = triangleSet(1, true);
    eRef<eTriMesh> a = meshOf(shared), b = meshOf(shared);
    t->attachChild(a, -1);
    a->setBoxBound(eBox3(ePoint3(0, 0, 0), ePoint3(2, 1, 0)));
    // Cleared by hand, so that finding it set afterwards proves resetXform did it.
    a->flags &= ~NODE_WORLD_CHANGED;
    a->resetXform();
    // b still holds the shared set, so a must take a copy before moving vertices: a's corner 0
    // goes to 0 + 5 = 5, b's stays at 0.
    ASSERT_NE(a->geoSet, shared);
    EXPECT_EQ(b->geoSet, shared);
    EXPECT_EQ(shared->positions[0]->data[0].x, 0.0f);
    EXPECT_EQ(a->geoSet->positions[0]->data[0].x, 5.0f);
    EXPECT_TRUE(a->flags & NODE_WORLD_CHANGED);
    EXPECT_TRUE(a->isBoxBoundDirty());

    // A set held by this mesh alone is changed in place.
    eGeoSet* own = a->geoSet;
    // own has to be a plain pointer: a counted reference would be a second holder and force a
    // copy. The parent still stands at 5, so the same move is applied again: 5 + 5 = 10.
    a->resetXform();
    EXPECT_EQ(a->geoSet, own);
    EXPECT_EQ(own->positions[0]->data[0].x, 10.0f);
}

TEST(TriMesh, ResetXformRebuildsTheTree)
{
    eRef<eTransform> t = new eTransform;
    t->setWorld(eSRP(eQuat(0, 0, 0, 1), ePoint3(0, 0, 7), 1.0f));
    eRef<eGeoSet> set = new eGeoSet;
    set->beginEdit(eGeoSet::POSITIONS);
    set->setVertexCount(6);
    for (int i = 0; i < 6; ++i)
        set->positions[0]->data[i] = ePoint3(float(i), float(i % 2), 0);
    set->endEdit();
    set->buildAB();
    ASSERT_TRUE(set->abTree);
    eRef<eTriMesh> m = meshOf(set);
    t->attachChild(m, -1);
    m->resetXform();
    ASSERT_TRUE(m->geoSet->abTree);
    // The flat set moves from z 0 to 7 and its box reaches 2 to either side, 5 to 9. A tree left
    // from before the move would still lie around 0.
    EXPECT_EQ(m->geoSet->abTree->data[0].min.z, 5.0f);
    EXPECT_EQ(m->geoSet->abTree->data[0].max.z, 9.0f);
}

TEST(TriMesh, SphereOfTheBox)
{
    eRef<eTriMesh> m = meshOf(nullptr);
    // The minimum x 1 lies above the maximum 0, so the box is empty and the sphere gets radius -1.
    m->setBoxBound(eBox3(ePoint3(1, 0, 0), ePoint3(0, 1, 1)));
    m->recomputeSphBound();
    EXPECT_EQ(m->sphBound.radius, -1.0f);
    m->geoSet = triangleSet();
    // Without this the inverted box would stay in use. The set's box has half sizes 1, 0.5 and 0,
    // so the centre is (1, 0.5) and the radius the root of 1 + 0.25.
    m->dirtyBoxBound();
    m->recomputeSphBound();
    EXPECT_EQ(m->sphBound.centre.x, 1.0f);
    EXPECT_EQ(m->sphBound.centre.y, 0.5f);
    EXPECT_FLOAT_EQ(m->sphBound.radius, std::sqrt(1.25f));
}

} // namespace
