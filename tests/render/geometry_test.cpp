// Geometry nodes and edge lists: material and draw pass with the lock, the
// lazy local box, the world box handed to the broad phase, and the records
// with their version switches.
#include "archiveBytes.h"
#include "collision/ALBox.h"
#include "core/Archive.h"
#include "core/Cloner.h"
#include "fixture/fixture.h"
#include "render/GeoEdge.h"
#include "render/Geometry.h"
#include "render/Material.h"
#include "scene/Transform.h"

#include <gtest/gtest.h>

#include <cmath>

using fixture::ArchiveWriter;
using fixture::Bytes;
using testing::ExitedWithCode;

namespace {

// A geometry whose data has the box (0, 0, 0)-(1, 2, 3).
class BoxGeo : public eGeometry {
public:
    int recomputed = 0;
    using eGeometry::eGeometry;
    void recomputeBoxBound() override
    {
        ++recomputed;
        // The override sets the box and leaves the dirty flag alone; the tests expect the caller
        // in eGeometry to clear it.
        boxBound = eBox3(ePoint3(0, 0, 0), ePoint3(1, 2, 3));
    }
};

// A detached broad-phase box that remembers what it was given.
class RecordingBox : public eALBox {
public:
    int sets = 0;
    eBox3 last{};
    void set(const ePoint3& lo, const ePoint3& hi) override
    {
        ++sets;
        last = eBox3(lo, hi);
    }
};

void expectBox(const eBox3& b, ePoint3 lo, ePoint3 hi, const char* what = "")
{
    EXPECT_EQ(b.min.x, lo.x) << what;
    EXPECT_EQ(b.min.y, lo.y) << what;
    EXPECT_EQ(b.min.z, lo.z) << what;
    EXPECT_EQ(b.max.x, hi.x) << what;
    EXPECT_EQ(b.max.y, hi.y) << what;
    EXPECT_EQ(b.max.z, hi.z) << what;
}

// The material comes back as a raw pointer with no eRef on it, so the caller must take one.
eMaterial* materialWithFlags(uint8_t flags)
{
    auto* m = new eMaterial;
    m->flags = flags;
    return m;
}

// An eGeoEdge record: the node part (box (1, 2, 3)-(4, 5, 6) below version
// 130), no material, the version's geometry part, then edges.
Bytes edgeRecord(int version, uint32_t flags, const std::function<void(ArchiveWriter&)>& droppedRef,
                 const std::function<void(ArchiveWriter&)>& edges)
{
    ArchiveWriter w(version);
    w.newObject(0x34567fe);
    writeNodePart(w, version, "ledge", flags, {1.f, 2.f, 3.f, 4.f, 5.f, 6.f});
    w.null(); // material
    // droppedRef is called just below version 130, so a newer record may pass {}; calling an empty
    // std::function would throw. The floats 7 to 12 differ from the node part's 1 to 6, so a test
    // can tell which box was loaded.
    if (version < 130)
        droppedRef(w);
    else
        for (float f : {7.f, 8.f, 9.f, 10.f, 11.f, 12.f})
            w.f32(f);
    edges(w);
    return w.bytes();
}

// An array body without a tag: a count, then four floats per point. It can thus follow an object
// tag or stand inline.
void twoPoints(ArchiveWriter& w)
{
    w.i32(2);
    for (float f : {1.f, 2.f, 3.f, 0.f, 4.f, 5.f, 6.f, 0.f})
        w.f32(f);
}

} // namespace

TEST(Geometry, MaterialDecidesThePassUnlessLocked)
{
    // Flag bits 2 and 4, alone or together, move the geometry to pass 2. No material, or one with
    // neither bit, means pass 1.
    const struct {
        int flags; // -1: no material
        unsigned pass;
    } cases[] = {
        {-1, NODE_PASS1}, {0, NODE_PASS1}, {eMaterial::TWO_SIDED | eMaterial::ALPHA_TEST, NODE_PASS1},
        {2, NODE_PASS2},  {4, NODE_PASS2}, {6, NODE_PASS2},
    };
    for (const auto& c : cases) {
        eRef<eMaterial> m(c.flags < 0 ? nullptr : materialWithFlags(uint8_t(c.flags)));
        eRef<eGeometry> g(new eGeometry("g", nullptr, m));
        EXPECT_EQ(g->getMaterial(), m.operator->()) << c.flags;
        EXPECT_EQ(g->flags & NODE_PASS_MASK, c.pass) << c.flags;

        // Locked: material and pass stay whatever the new material.
        g->flags |= NODE_MATERIAL_LOCK;
        // The new material would call for the opposite pass, so ignoring the lock would show in
        // both checks.
        eRef<eMaterial> other(materialWithFlags(c.pass == NODE_PASS1 ? 2 : 0));
        g->setMaterial(other);
        EXPECT_EQ(g->getMaterial(), m.operator->()) << c.flags;
        EXPECT_EQ(g->flags & NODE_PASS_MASK, c.pass) << c.flags;
    }
}

TEST(Geometry, LocalBoxIsRecomputedOnlyWhenDirty)
{
    eRef<BoxGeo> g(new BoxGeo("g", nullptr, nullptr));
    ASSERT_TRUE(g->isBoxBoundDirty()); // a new node starts dirty

    // Joined with the local box (0, 0, 0)-(1, 2, 3) this gives (-1, 0, 0)-(1, 2, 5). The second
    // call finds the local box clean and must not recompute it.
    eBox3 parent(ePoint3(-1, 0, 0), ePoint3(0, 0, 5));
    g->extendParentBoxBound(parent);
    g->extendParentBoxBound(parent);
    EXPECT_EQ(g->recomputed, 1);
    EXPECT_FALSE(g->isBoxBoundDirty());
    expectBox(parent, {-1, 0, 0}, {1, 2, 5});

    // Dirtying also dirties the sphere; a static box is never dirtied.
    g->setSphBound(eSphere(ePoint3(0, 0, 0), 1));
    g->dirtyBoxBound();
    EXPECT_TRUE(g->isBoxBoundDirty());
    EXPECT_TRUE(g->isSphBoundDirty());
    g->setBoxBound(eBox3(ePoint3(5, 5, 5), ePoint3(6, 6, 6)));
    EXPECT_FALSE(g->isBoxBoundDirty());
    g->setBoxBoundStatic(true);
    g->dirtyBoxBound();
    EXPECT_FALSE(g->isBoxBoundDirty());
    g->extendParentBoxBound(parent);
    EXPECT_EQ(g->recomputed, 1);
}

// The local box goes to the broad phase through the parent transform's
// world placement (scale 2, then (10, 20, 30)) after the box was recomputed.
TEST(Geometry, WorldBoxReachesTheBroadPhase)
{
    // update pushes the box when the node collides, has a box, and either moved now or still
    // carries NODE_WORLD_CHANGED. Without collision the flag stays set, so the move is not
    // forgotten; without a box it is cleared all the same. restart pushes even for a node that
    // does not collide.
    const struct {
        const char* what;
        bool collide, box, worldChanged, moved, restart;
        bool pushed, worldChangedAfter;
    } cases[] = {
        {"moved", true, true, false, true, false, true, false},
        {"world changed earlier", true, true, true, false, false, true, false},
        {"still", true, true, false, false, false, false, false},
        {"not colliding", false, true, false, true, false, false, true},
        {"no box", true, false, false, true, false, false, false},
        {"restart", false, true, false, false, true, true, false},
        {"restart without box", true, false, false, false, true, false, false},
    };
    for (const auto& c : cases) {
        eRef<eTransform> t(new eTransform("t", nullptr));
        // There is no rotation, so the corner (1, 2, 3) becomes (2, 4, 6) + (10, 20, 30) = (12,
        // 24, 36).
        t->setWorld(eSRP(eQuat(0, 0, 0, 1), ePoint3(10, 20, 30), 2.0f));
        auto* g = new BoxGeo("g", t, nullptr);
        g->setNoCollisionFlags(c.collide ? 0 : 0x00FF);
        eRef<RecordingBox> box(new RecordingBox);
        if (c.box)
            g->setALBox(box);
        // The flag is written either way, so that the state of a new node does not decide the
        // case.
        if (c.worldChanged)
            g->flags |= NODE_WORLD_CHANGED;
        else
            g->flags &= ~NODE_WORLD_CHANGED;
        if (c.restart)
            g->restart(nullptr);
        else
            g->update(nullptr, 0.0f, 0.0f, nullptr, c.moved);
        EXPECT_EQ(box->sets, c.pushed ? 1 : 0) << c.what;
        EXPECT_EQ((g->flags & NODE_WORLD_CHANGED) != 0, c.worldChangedAfter) << c.what;
        if (c.pushed) {
            expectBox(box->last, {10, 20, 30}, {12, 24, 36}, c.what);
            EXPECT_FALSE(g->isBoxBoundDirty()) << c.what;
        }
        // box is declared after t and so is released before it; detaching it first keeps g from
        // still referring to it while t goes.
        g->setALBox(nullptr);
    }
}

TEST(Geometry, SavedEmptyBoxIsTheCanonicalOne)
{
    eRef<eGeoEdge> e(new eGeoEdge);
    // Min exceeds max on x alone, which is enough to make the box empty.
    e->setBoxBound(eBox3(ePoint3(1, 7, 7), ePoint3(0, 9, 9)));
    eRef<eGeoEdge> back(static_cast<eGeoEdge*>(loadBytes(saveBytes(e))));
    expectBox(back->getBoxBound(), {1, 1, 1}, {0, 0, 0});
    // The original changes too: saving normalises the box in the node itself, not just in the
    // record.
    expectBox(e->getBoxBound(), {1, 1, 1}, {0, 0, 0});
}

TEST(Geometry, RecordVersions)
{
    // 137: the box follows the material.
    {
        // With the dirty bit cleared the getter returns the stored box; a dirty one would be
        // recomputed from the edges, which are null here.
        const Bytes b = edgeRecord(137, 0x249D & ~NODE_BOX_DIRTY, {}, [](ArchiveWriter& w) { w.null(); });
        eRef<eGeoEdge> e(static_cast<eGeoEdge*>(loadBytes(b)));
        expectBox(e->getBoxBound(), {7, 8, 9}, {10, 11, 12});
        EXPECT_FALSE(e->edges);
        EXPECT_EQ(saveBytes(e), b);
    }
    // 129: the box comes from the node record; the extra reference is read
    // and held, so the edges may refer to the same object.
    {
        // The first callback stores the object number and the second uses it, which works because
        // edgeRecord calls them in that order.
        int dropped = -1;
        const Bytes b = edgeRecord(
            129, 0x249D & ~NODE_BOX_DIRTY,
            [&](ArchiveWriter& w) {
                dropped = w.newObject(0xeeeeeee3);
                twoPoints(w);
            },
            [&](ArchiveWriter& w) { w.ref(dropped); });
        eRef<eGeoEdge> e(static_cast<eGeoEdge*>(loadBytes(b)));
        expectBox(e->getBoxBound(), {1, 2, 3}, {4, 5, 6});
        EXPECT_FALSE(e->isBoxBoundDirty());
        ASSERT_TRUE(e->edges);
        EXPECT_EQ(e->edges->count, 2);
    }
    // 106: edges as an object; 105: the array body inline, without a tag.
    for (int version : {106, 105}) {
        const Bytes b = edgeRecord(version, 0x249D, [](ArchiveWriter& w) { w.null(); },
                                   [&](ArchiveWriter& w) {
                                       if (version >= 106)
                                           w.newObject(0xeeeeeee3);
                                       twoPoints(w);
                                   });
        eRef<eGeoEdge> e(static_cast<eGeoEdge*>(loadBytes(b)));
        ASSERT_TRUE(e->edges) << version;
        ASSERT_EQ(e->edges->count, 2) << version;
        // 6 is the third float of the second point; reading a tag where there is none, or missing
        // one, would shift the floats.
        EXPECT_EQ(e->edges->data[1].z, 6.0f) << version;
    }
}

TEST(GeoEdge, BoxAndSphereOfThePoints)
{
    eRef<eGeoEdge> e(static_cast<eGeoEdge*>(eGeoEdge::newObject()));
    EXPECT_EQ(e->flags & NODE_PASS_MASK, NODE_PASS3);
    EXPECT_EQ(e->getSphBound().radius, -1.0f);
    // A fresh edge list has empty bounds: a radius of -1 and a box whose min lies above its max.
    EXPECT_FALSE(e->getBoxBound().min.x <= e->getBoxBound().max.x);

    e->edges = new eGeoArray<ePoint4>(4);
    // The fourth component, 9, must not enter the box or the sphere.
    const ePoint4 pts[] = {{0, 0, 0, 9}, {2, 0, 0, 9}, {0, 1, 4, 9}, {1, 1, 1, 9}};
    for (int i = 0; i < 4; ++i)
        e->edges->data[i] = pts[i];
    // edges was assigned directly, which tells the node nothing, so the bounds must be marked
    // dirty by hand.
    e->dirtyBoxBound();
    // The sphere is asked for first, so its getter must bring the box up to date by itself. Its
    // centre is the box centre (1, 0.5, 2), and the farthest points lie at squared distance 1 +
    // 0.25 + 4 = 5.25.
    const eSphere& s = e->getSphBound();
    expectBox(e->getBoxBound(), {0, 0, 0}, {2, 1, 4});
    EXPECT_EQ(s.centre.x, 1.0f);
    EXPECT_EQ(s.centre.y, 0.5f);
    EXPECT_EQ(s.centre.z, 2.0f);
    EXPECT_FLOAT_EQ(s.radius, std::sqrt(5.25f));
}

TEST(GeoEdge, CloneSharesEdgesAndMaterial)
{
    eRef<eMaterial> m(materialWithFlags(2));
    eRef<eGeoEdge> e(new eGeoEdge);
    e->setMaterial(m);
    e->edges = new eGeoArray<ePoint4>(2);
    e->setBoxBound(eBox3(ePoint3(1, 2, 3), ePoint3(4, 5, 6)));
    // Even CopyAll leaves edges and material shared, while the box values are carried over to the
    // copy.
    eCloner cloner(eCloner::CopyAll);
    eRef<eGeoEdge> copy(cloner.clone(e));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->edges.operator->(), e->edges.operator->());
    EXPECT_EQ(copy->getMaterial(), m.operator->());
    // The three holders are m, e and copy.
    EXPECT_EQ(m->getRefCount(), 3);
    expectBox(copy->getBoxBound(), {1, 2, 3}, {4, 5, 6});
}
