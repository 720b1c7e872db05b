// The hero's collision query outside its cylinder visits: the hull node, the
// material bookkeeping, traced points by height band, contact edges and
// their pool, the merge and sort of closeIsect, the vertical trace of meshes,
// the responses, the test hook, and the attack gadget and neck lift it works
// with.
#include "collision/QueryShapes.h"
#include "game/combat/PowerUp.h"
#include "game/combat/combat.h"
#include "game/hero/history.h"
#include "game/hero/hshape_tri.h"
#include "game/hero/materialService.h"
#include "game/hero/nodes.h"
#include "gadgets/LookAtCtrl.h"
#include "heroHull.h"
#include "heroScript.h"
#include "probeScene.h"
#include "render/Material.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

using herotest::ScriptedHero;
using herotest::defaultHull;
using probescene::P;
using testing::ExitedWithCode;

namespace {

// The low 28 bits of a type word are its surface kind and index the flag table, so kHurtObject is
// kind 7 and kGiraffeWater kind 10. kDestroyable has just the top bit set, which makes it kind 0,
// the same kind as a plain surface.
constexpr uint32_t kHurtObject = 0x20000007, kHurtGround = 0x20000006, kKillWater = 0x30000009,
                   kGiraffeWater = 0x1000000a, kDestroyable = 0x80000000, kKillObject = 0x2000000e;

// A query standing the default hull at the origin, as initialize leaves it.
struct Query {
    eRef<eHShape> hull{defaultHull()};
    eMurokIA q;
    Query()
    {
        // The run is already open when a case starts, so it can feed points and edges without a
        // walk. The edge pools are static: a second Query built in the same test empties them for
        // the first one too, and a case that moves the query must call beginIsect again.
        herotest::bindQuery(q, hull);
        q.beginIsect();
    }
    // Makes the material of this type current, as a visit does.
    void current(uint32_t type)
    {
        mat = probescene::material(type);
        q.materials.setCurrentMaterial(mat);
    }
    // Feeds one traced point straight above or below the hero, with z relative to the query's
    // position. nz tilts the unit normal in the xz plane: 0.5 gives (0.866, 0, 0.5), which is
    // steeper than the 30 degree limit. The plane constant is minus normal times point, so the
    // point lies on its plane.
    void trace(float z, float nz = 1)
    {
        const ePoint3 n = P(std::sqrt(1 - nz * nz), 0, nz);
        q.checkTracedPoint(nullptr, P(0, 0, z), ePlane(n, -(n.z * z)));
    }
    // A reference of the fixture's own, so the current material lives on after current() returns.
    eRef<eMaterial> mat;
};

} // namespace

// ---- the hull node

TEST(HullNode, EditedHullSlicesAndBox)
{
    eRef<eHShape> h(defaultHull());
    EXPECT_EQ(eHShape_ClassID, 0xCCCCC1u);
    EXPECT_EQ(h->flags & NODE_PASS1, unsigned(NODE_PASS1));
    EXPECT_FLOAT_EQ(h->totalH(), 115);
    // Each base is the one before plus that slice's height: 15, 15 + 25 = 40, 40 + 55 = 95, and 95
    // + 20 gives the total of 115. r1 is the radius at the slice's lower end and r2 at its upper
    // end, so neighbouring slices must agree where they meet.
    const float base[3] = {15, 40, 95}, r1[3] = {0, 30, 30}, r2[3] = {30, 30, 0};
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(h->sliceBase[i], base[i]) << i;
        EXPECT_FLOAT_EQ(h->getIthSliceR1(i), r1[i]) << i;
        EXPECT_FLOAT_EQ(h->getIthSliceR2(i), r2[i]) << i;
        const ePoint3 c = h->getIthSliceWorldCenter(i, P(1, 2, 3));
        EXPECT_FLOAT_EQ(c.z, 3 + base[i]);
    }
    // The flag is checked before the bound is read, since reading may refresh it. The bound has a
    // margin of 2: radius 30 gives -32, the bottom 15 gives 13 and the top 115 gives 117.
    EXPECT_TRUE(h->isBoxBoundDirty());
    EXPECT_FLOAT_EQ(h->getBoxBound().min.x, -32);
    EXPECT_FLOAT_EQ(h->getBoxBound().min.z, 13);
    EXPECT_FLOAT_EQ(h->getBoxBound().max.z, 117);

    // A narrower, taller cylinder: the box keeps the widest radius, only the
    // upper cone's base moves.
    h->beginEdit();
    h->setOffset(15, 0);
    h->setRH(0, 10, 25);
    h->setRH(1, 10, 70);
    h->setRH(2, 0, 20);
    h->endEdit();
    // The cylinder's radius is now 10, yet the bound still reaches 30 + 2. In height it follows
    // the edit: 15 + 25 + 70 + 20 = 130, plus the margin of 2.
    EXPECT_FLOAT_EQ(h->getBoxBound().max.x, 32);
    EXPECT_FLOAT_EQ(h->getBoxBound().max.z, 132);
    EXPECT_FLOAT_EQ(h->sliceBase[1], 40);
    EXPECT_FLOAT_EQ(h->sliceBase[2], 110);
}

TEST(HullNode, NoQueryReachesIt)
{
    // Notes every visit a geometry could ask for.
    struct Probe : eIsectAction {
        int visits = 0;
        // A box this large means that a missing visit cannot be explained by the hull lying
        // outside the query.
        eBox3 getBox() override { return eBox3(P(-1e6f, -1e6f, -1e6f), P(1e6f, 1e6f, 1e6f)); }
        int processTri(eTriMesh*, int, int, int) override { return ++visits, 0; }
        int isectNode(eNode*) override { return ++visits, 0; }
        int isectGeo(eGeometry*) override { return ++visits, 0; }
    } probe;
    eRef<eHShape> h(defaultHull());
    // The control: a plain geometry must raise the counter to 1 first. Without it, a probe that
    // never counts would let the hull's check pass for the wrong reason.
    eRef<eGeometry> plain(new eGeometry);
    plain->isect(probe);
    ASSERT_EQ(probe.visits, 1) << "a plain geometry is visited";
    EXPECT_EQ(h->isect(probe), 0);
    EXPECT_EQ(probe.visits, 1);
}

// ---- the material bookkeeping

TEST(MaterialService, KindsByTheirLow28Bits)
{
    eMaterialService s;
    // Two separate bits of the kind's word: no contact check is 0x20000000 and no trace is
    // 0x10000000, together 0x30000000. The touch set below is a low bit, which clearMaterials
    // drops while it leaves these two.
    s.setIfCheckMaterial(1, false);
    s.setIfTraceMaterial(1, false);
    eRef<eMaterial> ice(probescene::material(1));
    s.setCurrentMaterial(ice);
    s.enableCurrMatFlag(1);
    s.clearMaterials();
    EXPECT_EQ(s.flagsOf(1), 0x30000000u) << "exclusions survive, touches do not";

    // The full word and the index address one flag word.
    s.setIfCheckMaterial(int(kHurtObject), false);
    EXPECT_EQ(s.flagsOf(7), 0x20000000u);
    // Allowing the kind again through its index clears the bit that was set through the full word,
    // so the word read back is 0.
    s.setIfCheckMaterial(7, true);
    EXPECT_EQ(s.flagsOf(int(kHurtObject)), 0u);

    // No material is kind 0; a destroyable one marks word 0 too.
    s.setCurrentMaterial(nullptr);
    // With a null material set, the service still answers with a material of type 0, so a caller
    // can read the surface type without a null test.
    EXPECT_EQ(s.getCurrentMaterial()->surfaceType, 0u);
    s.enableCurrMatFlag(1);
    EXPECT_TRUE(s.ifTouchMaterial(0));
    EXPECT_FALSE(s.ifTouchMaterial(15));

    // The service has word 0 touched and kind 7 allowed again, and neither counts as a hurt. The
    // loop below takes a fresh service per kind, so that the second cannot pass on the first one's
    // touch.
    EXPECT_FALSE(s.ifAnyHurtObjectFound());
    for (uint32_t hurt : {kHurtGround, kHurtObject}) {
        eRef<eMaterial> m(probescene::material(hurt));
        eMaterialService t;
        t.setCurrentMaterial(m);
        t.enableCurrMatFlag(1);
        EXPECT_TRUE(t.ifAnyHurtObjectFound()) << std::hex << hurt;
    }
    // Kind 14 injures too by its name here, but it is not among the kinds this question covers;
    // only the touch of kinds 6 and 7 is shown to answer yes.
    eRef<eMaterial> kill(probescene::material(kKillObject));
    eMaterialService t;
    t.setCurrentMaterial(kill);
    t.enableCurrMatFlag(1);
    EXPECT_FALSE(t.ifAnyHurtObjectFound());

}

// A kind beyond the table (from a file or a script) counts as NORMAL, with
// one warning per kind however often it is met.
TEST(MaterialService, KindsBeyondTheTableAreNormal)
{
    eRef<eMaterial> odd(probescene::material(0x0FFFFFFF)), seventeen(probescene::material(17));
    // Each kind is warned about once per process: none told yet, and the
    // kinds told before come back afterwards.
    struct ToldKindsScope {
        // Swapping with an empty set hides the kinds already told, which would otherwise suppress
        // the warnings expected below. The destructor swaps them back even when the test leaves
        // early, so other tests in the process see the set they had.
        std::set<unsigned> before;
        ToldKindsScope() { before.swap(eMaterialService::toldKinds()); }
        ~ToldKindsScope() { before.swap(eMaterialService::toldKinds()); }
    } toldScope;
    eMaterialService t;
    testing::internal::CaptureStdout();
    t.setCurrentMaterial(odd);
    t.enableCurrMatFlag(1);
    t.setIfTraceMaterial(17, false);
    t.setCurrentMaterial(seventeen);
    t.enableCurrMatFlag(1);
    EXPECT_TRUE(t.ifTouchMaterial(0x0FFFFFFF));
    // Both kinds fold onto word 0: the two touches set bit 0 and the exclusion of kind 17 sets
    // 0x10000000, which makes 0x10000001. With 17 kinds the last index is 16, so 17 is the first
    // one outside the table.
    for (int kind = 0; kind < eMaterialService::NumSurfaceTypes; ++kind)
        EXPECT_EQ(t.flagsOf(kind), kind == 0 ? 0x10000001u : 0u) << kind;
    // A second service meets a kind already told. The capture is still running, so a warning kept
    // per service instead of per process would show up as a third line.
    eMaterialService again;
    again.setIfCheckMaterial(0x0FFFFFFF, false);
    EXPECT_EQ(again.flagsOf(0), 0x20000000u);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "WARNING: surface kind 268435455 is not one of the 17 kinds; taken as NORMAL\n"
              "WARNING: surface kind 17 is not one of the 17 kinds; taken as NORMAL\n");
}

// ---- traced points

TEST(HeroQuery, TracedPointsByBand)
{
    struct Case {
        const char* what;
        uint32_t type;
        std::vector<float> heights;
        int ground, middle, ceil; // states
        float at;                 // height of the point the case is about
        bool water;
    };
    // Heights are relative to the hero. In the lists for ground and ceiling the winner stands in
    // the middle, so a rule of first or last point would fail. The water window is 0 to 110:
    // giraffe water at 50 or 20 raises the water hit and fills no band, while at 120 it is sorted
    // like any surface and becomes a ceiling.
    const Case cases[] = {
        {"30 is ground", 0, {30}, 1, 0, 0, 30, false},
        {"60 is ceiling", 0, {60}, 0, 0, 1, 60, false},
        {"between is middle", 0, {45}, 0, 1, 0, 45, false},
        {"the highest ground wins", 0, {-20, 10, -5}, 1, 0, 0, 10, false},
        {"the lowest ceiling wins", 0, {150, 80, 120}, 0, 0, 1, 80, false},
        {"the last middle wins", 0, {50, 40}, 0, 1, 0, 40, false},
        {"water 50 above is no middle", kGiraffeWater, {50}, 0, 0, 0, 50, true},
        {"water 20 above is no ground", kGiraffeWater, {20}, 0, 0, 0, 20, true},
        {"water outside the window", kGiraffeWater, {120}, 0, 0, 1, 120, false},
        {"killing water is ground", kKillWater, {-10}, 1, 0, 0, -10, false},
    };
    for (const Case& c : cases) {
        Query t;
        // Killing water becomes ground only while water is not skipped, so the last case depends
        // on this.
        t.q.skipWater = false;
        t.current(c.type);
        for (float z : c.heights)
            t.trace(z);
        EXPECT_EQ(t.q.groundState, c.ground) << c.what;
        EXPECT_EQ(t.q.middleState, c.middle) << c.what;
        EXPECT_EQ(t.q.ceilState, c.ceil) << c.what;
        EXPECT_EQ(t.q.hitFlag, c.water) << c.what;
        const int slot = c.ground ? eMurokIA::GROUND : c.middle ? eMurokIA::MIDDLE : eMurokIA::CEIL;
        // A case with water alone sets no state, and then no slot was written that could be
        // compared.
        if (c.ground || c.middle || c.ceil) {
            EXPECT_FLOAT_EQ(t.q.tracedPoints[slot].z, c.at) << c.what;
        }
        if (c.water) {
            EXPECT_FLOAT_EQ(t.q.waterPoint.z, c.at) << c.what;
        }
    }
}

TEST(HeroQuery, GroundOwnerTypeAndSlope)
{
    eRef<eGeometry> floor(new eGeometry);
    Query t;
    t.current(0);
    // The normal's z of 0.8 is below cos 30 = 0.866, a slope of about 37 degrees. The point is
    // still taken as ground, but with state 2 instead of 1.
    t.q.checkTracedPoint(floor, P(0, 0, -3), ePlane(P(0.6f, 0, 0.8f), 0));
    EXPECT_EQ(t.q.groundState, 2) << "steeper than 30 degrees";
    EXPECT_EQ(t.q.getGroundOwner(), static_cast<eGeometry*>(floor));

    // At an equal height the later point replaces the ground.
    t.current(kHurtGround);
    t.q.checkTracedPoint(nullptr, P(0, 0, -3), ePlane(P(0, 0, 1), -3));
    EXPECT_EQ(t.q.groundType, int(kHurtGround));
    EXPECT_EQ(t.q.groundState, 1);

    // Killing water is ground without an owner, and none with skip water.
    Query w;
    w.current(kKillWater);
    w.q.skipWater = false;
    w.q.checkTracedPoint(floor, P(0, 0, -3), ePlane(P(0, 0, 1), -3));
    // The geometry was passed in, yet the owner is null: standing on killing water must not tie
    // the hero to the mesh that carries it.
    EXPECT_EQ(w.q.groundType, int(kKillWater));
    EXPECT_EQ(w.q.getGroundOwner(), nullptr);
    Query s;
    s.current(kKillWater);
    s.q.skipWater = true;
    s.trace(-3);
    EXPECT_EQ(s.q.groundState, 0);

    // Destroyable ground and slopes copy the point but say no.
    Query d;
    d.current(kDestroyable);
    d.q.checkTracedPoint(floor, P(0, 0, -7), ePlane(P(0, 0, 1), -7));
    d.q.closeIsect(0);
    ePoint3 at;
    // The point is written even though the answer is false, so a caller has to go by the answer
    // and not by whether its variable changed.
    EXPECT_FALSE(d.q.getGroundPoint(at));
    EXPECT_FLOAT_EQ(at.z, -7);
    d.q.groundType = eMurokIA::TYPE_SLOPE;
    EXPECT_FALSE(d.q.getGroundPoint(at));
    EXPECT_EQ(d.q.getGroundOwner(), static_cast<eGeometry*>(floor));
    // Only the type changes between the two owner checks, so it is the type that decides: a slope
    // still names its owner, while no ground gives null whatever was found before.
    d.q.groundType = eMurokIA::TYPE_NONE;
    EXPECT_EQ(d.q.getGroundOwner(), nullptr);
}

TEST(HeroQuery, CloseIsectMovesTracedPointsToWorld)
{
    Query t;
    t.q.setPosition(P(100, 200, 300));
    // The constructor opened its run at the origin, so the run is opened again after the move. The
    // point is traced at -10 relative to the hero and closeIsect adds the position, 300 - 10 =
    // 290. A ceiling slot moved without a find would read 300 instead of 0.
    t.q.beginIsect();
    t.current(0);
    t.trace(-10);
    t.q.closeIsect(0);
    EXPECT_FLOAT_EQ(t.q.tracedPoints[eMurokIA::GROUND].z, 290);
    EXPECT_FLOAT_EQ(t.q.tracedPoints[eMurokIA::GROUND].x, 100);
    EXPECT_FLOAT_EQ(t.q.tracedPoints[eMurokIA::CEIL].z, 0) << "a point not found stays as it was";
}

// ---- meshes, traced along the vertical segment for now

TEST(HeroQuery, MeshesAreTracedVertically)
{
    struct Case {
        const char* what;
        uint32_t type;
        float z;
        bool excluded, actorsOnly;
        int groundState;
        bool water, touched;
    };
    // The trace reaches from 100 below to 200 above, so -101 is just out of reach. The floor at
    // -12 is traced but not touched, because the hull's bottom is 15 above the position; the water
    // at 50 counts as touched.
    const Case cases[] = {
        {"a floor below", 0, -12, false, false, 1, false, false},
        {"a floor beyond the trace", 0, -101, false, false, 0, false, false},
        {"water at the hip", kGiraffeWater, 50, false, false, 0, true, true},
        {"a floor excluded from both", 0, -12, true, false, 0, false, false},
        {"a level floor while only actors count", 0, -12, false, true, 0, false, false},
    };
    for (const Case& c : cases) {
        eRef<TestScene> scene(new TestScene);
        eRef<eMaterial> m(probescene::material(c.type));
        eTriMesh* floor = probescene::floorAt(scene, c.z, m, 50);
        eRef<eALBox> box(new eALBox);
        // The collider is listed by hand, so the walk needs no broad phase to find the mesh.
        box->colliders.add(floor);
        Query t;
        t.q.continueAfterHit = 1;
        t.q.actorsOnly = c.actorsOnly;
        if (c.excluded) {
            t.q.materials.setIfCheckMaterial(int(c.type), false);
            t.q.materials.setIfTraceMaterial(int(c.type), false);
        }
        // The counter runs on across queries, so the visits are taken as a difference. The floor
        // out of reach still costs a visit and finds nothing; an excluded material or actorsOnly
        // stops the mesh before that.
        const unsigned visits = eMurokIA_isectMesh;
        t.q.beginIsect();
        t.q.iterateColliders(box);
        t.q.closeIsect(0);
        EXPECT_EQ(eMurokIA_isectMesh - visits, c.excluded || c.actorsOnly ? 0u : 1u) << c.what;
        EXPECT_EQ(t.q.groundState, c.groundState) << c.what;
        if (c.groundState) {
            EXPECT_FLOAT_EQ(t.q.tracedPoints[eMurokIA::GROUND].z, c.z) << c.what;
            EXPECT_FLOAT_EQ(t.q.groundNormal.z, 1) << c.what;
            EXPECT_EQ(t.q.getGroundOwner(), static_cast<eGeometry*>(floor)) << c.what;
        }
        EXPECT_EQ(t.q.resultFlag, c.water) << c.what;
        EXPECT_EQ(t.q.materials.ifTouchMaterial(int(c.type)), c.touched) << c.what;
        if (c.water) {
            EXPECT_FLOAT_EQ(t.q.waterPoint.z, c.z) << c.what;
        }
    }
}

// ---- ceiling response

TEST(HeroQuery, CeilingResponse)
{
    struct Case {
        float ceil; // 0: none traced
        float response;
        int type;
    };
    // A hull 115 high.
    const Case cases[] = {{100, -15, 0}, {115, 0, 0}, {120, 0, -1}, {0, 0, -1}};
    for (const Case& c : cases) {
        Query t;
        t.current(0);
        if (c.ceil)
            t.trace(c.ceil, -1);
        t.q.closeIsect(0);
        t.q.computeCeilResponse(P(0, 0, 0));
        EXPECT_FLOAT_EQ(t.q.getCeilResponse().z, c.response) << c.ceil;
        EXPECT_EQ(t.q.getCeilType(), c.type) << c.ceil;
    }
    // A flat middle point more than 60 above the position asked about.
    Query m;
    m.current(0);
    m.trace(50);
    m.q.closeIsect(0);
    // The middle point at 50 lies 70 above the position -20, so it is treated as a ceiling. The
    // second argument is the height to fit: the top is at -20 + 100 = 80, and 50 - 80 = -30.
    m.q.computeCeilResponse(P(0, 0, -20), 100);
    EXPECT_FLOAT_EQ(m.q.getCeilResponse().z, -30);
}

// ---- contact edges

TEST(HeroQuery, CreateEdgeAcrossItsNormal)
{
    Query t;
    // The normal is brought to unit length, (0, -1, 0), and the third argument moves the base
    // against it: y = 20 - (-1) * 5 = 25. It is a distance and not the flags, which createEdge
    // sets itself.
    const eEdge e = t.q.createEdge(P(0, -2, 0), P(10, 20, 30), 5, 7);
    EXPECT_FLOAT_EQ(e.normal.y, -1);
    // Base (10, 25, 30); the segment runs 50 either way across the normal.
    EXPECT_FLOAT_EQ(e.p0.x, -40);
    EXPECT_FLOAT_EQ(e.p1.x, 60);
    EXPECT_FLOAT_EQ(e.p0.y, 25);
    EXPECT_FLOAT_EQ(e.p0.z, 30);
    EXPECT_EQ(e.flags, 5u);
    EXPECT_FLOAT_EQ(e.radius, 7);
    // A zero normal must not be divided by its length. It gives neither a shift of the base nor a
    // direction for the segment, so both stay at the point.
    const eEdge z = t.q.createEdge(P(0, 0, 0), P(1, 2, 3), 5, 7);
    EXPECT_FLOAT_EQ(z.p0.x, 1) << "a zero normal stays zero";
}

TEST(HeroQuery, WhichMaterialsBlock)
{
    struct Case {
        uint32_t type;
        bool skipWater, immortal, responsive;
        bool blocks;
        int hurtMessages;
    };
    const Case cases[] = {
        {0, false, false, true, true, 0},
        {0, false, false, false, false, 0},
        {kGiraffeWater, false, false, true, false, 0},
        {kGiraffeWater, true, false, true, true, 0},
        {kHurtObject, false, false, true, false, 1},
        {kHurtGround, false, false, true, false, 1},
        {kKillWater, true, false, true, true, 1},
    };
    for (const Case& c : cases) {
        ScriptedHero h;
        h.start();
        Query t;
        t.q.setNotifier(h.actor);
        t.q.skipWater = c.skipWater;
        // Set after the constructor's beginIsect, which turns responsive back on; set before it,
        // the second case would block.
        t.q.responsive = c.responsive;
        t.current(c.type);
        eEdge e = t.q.createEdge(P(1, 0, 0), P(-30, 0, 50), 0, 30);
        EXPECT_EQ(t.q.processEdge(e), c.blocks) << std::hex << c.type;
        // Hurt messages are queued and go out in closeIsect, so a handler cannot change the scene
        // or the query while colliders are being walked. Blocking and hurting are independent:
        // hurting ground sends without blocking, killing water with skipWater does both.
        EXPECT_EQ(h.heard(), "") << "nothing is sent during the walk";
        t.q.closeIsect(0);
        EXPECT_EQ(h.heard(), c.hurtMessages ? "decrease_energy_position" : "") << std::hex << c.type;
    }
}

TEST(HeroQuery, ActorPoolHoldsSixteenThenOverruns)
{
    Query t;
    eEdge e = t.q.createEdge(P(1, 0, 0), P(0, 0, 0), 0, 30);
    testing::internal::CaptureStdout();
    for (int i = 0; i < 17; ++i)
        t.q.addEdge(e);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "overrun\n");
    // The seventeenth edge is dropped and the count stays at the pool's size. closeIsect relies on
    // that limit, as 96 wall edges and 16 actor edges exactly fill the merged list of 112.
    EXPECT_EQ(t.q.actorEdgeCount, 16);
}

TEST(HeroQuery, CloseIsectMergesAndSortsFarthestFirst)
{
    Query t;
    // Every pool full: 96 wall edges and 16 actor edges, lines at distances
    // 1 to 112 from the position.
    int d = 0;
    for (int i = 0; i < eMurokIA::WALL_POOL; ++i) {
        // Wall edges are written straight into their slots and lie at x = 1 to 96; the actor edges
        // go through addEdge and lie at y = 97 to 112. With both pools full, the merge has no
        // spare slot.
        eMurokIA::_wallEdge[i] = t.q.createEdge(P(1, 0, 0), P(float(++d), 0, 0), 0, 30);
        eMurokIA::_wallEdge[i].flags = eEdge::ACTIVE | eEdge::LOWER_CONE;
    }
    for (int i = 0; i < eMurokIA::ACTOR_POOL; ++i) {
        eEdge e = t.q.createEdge(P(0, 1, 0), P(0, float(++d), 0), 0, 30);
        t.q.addEdge(e);
    }
    t.q.closeIsect(0);
    ASSERT_EQ(t.q.edgeCount, 112);
    std::set<int> distances;
    for (int i = 0; i < 112; ++i) {
        const eEdge& e = eMurokIA::_wallEdge[i];
        // One end of a line at distance d has the coordinates d and 50 in either order and sign,
        // so the sum of their sizes less 50 gives d back for both directions.
        const float dist = std::fabs(e.p0.x) + std::fabs(e.p0.y) - 50;
        distances.insert(int(std::lround(dist)));
        if (i) {
            EXPECT_EQ(eEdge::compare(eMurokIA::_wallEdge[i - 1], e), -1) << i;
        }
    }
    // As many different distances as edges means that the merge, which writes into the wall pool
    // it also reads, lost none and doubled none.
    EXPECT_EQ(distances.size(), 112u);
    EXPECT_FLOAT_EQ(eMurokIA::_wallEdge[111].p0.x, 1) << "the nearest line comes last";

    // Equal distances compare equal; inactive edges sort after active ones.
    eEdge a = t.q.createEdge(P(1, 0, 0), P(5, 0, 0), 0, 30), b = t.q.createEdge(P(0, 1, 0), P(0, -5, 0), 0, 30);
    EXPECT_EQ(eEdge::compare(a, b), 0);
    // createEdge had made b active, so clearing its flags is what turns the tie into an order.
    // Sorting inactive edges last keeps the used ones together at the front of the list.
    b.flags = 0;
    EXPECT_EQ(eEdge::compare(a, b), -1);
    EXPECT_EQ(eEdge::compare(b, a), 1);

    // The next query starts with empty pools.
    t.q.beginIsect();
    t.q.closeIsect(0);
    EXPECT_EQ(t.q.edgeCount, 0);
}

TEST(HeroQuery, WallResponseStandInPushesOutAlongNormals)
{
    Query t;
    // A wall line 10 from the position, hull radius 30: pushed 20 away.
    eEdge e = t.q.createEdge(P(-1, 0, 0), P(10, 0, 50), 0, 30);
    t.q.addEdge(e);
    t.q.closeIsect(0);
    // The merged edges exist only after closeIsect, so the response is asked for after it. The
    // push is 30 - 10 = 20 along the normal (-1, 0, 0); a single edge gives no acute pair and no
    // lock.
    t.q.computeWallResponse(P(0, 0, 0), P(0, 0, 0));
    EXPECT_FLOAT_EQ(t.q.getResponse().x, -20);
    EXPECT_FLOAT_EQ(t.q.getResponse().y, 0);
    EXPECT_FALSE(t.q.isLocked());
    EXPECT_FALSE(t.q.isAcuteEdgesSet());
}

// ---- the test hook

TEST(HeroQuery, ScriptReplacesWalkAndResponses)
{
    // Each override notes its call, and some write the field that the matching getter reads back,
    // which shows that the query leaves the script's values as they are.
    struct Script : eMurokIAScript {
        std::vector<std::string> calls;
        void collide(eMurokIA& q) override
        {
            calls.push_back("collide");
            q.resultFlag = true;
        }
        void wallResponse(eMurokIA& q) override
        {
            calls.push_back("wall");
            q.wallResponse = P(1, 2, 0);
        }
        void groundResponse(eMurokIA& q) override
        {
            calls.push_back("ground");
            q.groundType = 3;
        }
        void ceilResponse(eMurokIA&) override { calls.push_back("ceil"); }
    } script;
    Query t;
    t.q.script = &script;
    // The box is empty, so the hit reported by iterateColliders can only come from the resultFlag
    // that collide sets.
    eRef<eALBox> box(new eALBox);
    EXPECT_TRUE(t.q.iterateColliders(box));
    t.q.computeWallResponse(P(0, 0, 0), P(0, 0, 0));
    t.q.computeGroundResponse(P(0, 0, 0), 0.0f, 0, 0.1f);
    t.q.computeCeilResponse(P(0, 0, 0));
    // Both forms of the ceiling response lead to the same hook, hence the two entries at the end
    // of the list.
    t.q.computeCeilResponse(P(0, 0, 0), 50);
    EXPECT_EQ(script.calls, (std::vector<std::string>{"collide", "wall", "ground", "ceil", "ceil"}));
    EXPECT_FLOAT_EQ(t.q.getResponse().y, 2);
    EXPECT_EQ(t.q.getGroundType(), 3);
}

TEST(HeroQuery, GroundResponseTakesTheCandidate)
{
    struct Case {
        float z, nz;
        float response;
        int type;
    };
    // Mode 0 puts the hero on steep ground within 15 as well, with type -5.
    const Case cases[] = {{-12, 1, -12, 0}, {5, 1, 5, 0}, {-3, 0.5f, -3, -5}};
    // The response is the candidate's height relative to the position asked about, downwards as
    // well as upwards. A normal z of 0.5 is under the limit of 0.866, which changes the type to -5
    // but not the height.
    for (const Case& c : cases) {
        Query t;
        t.current(0);
        t.trace(c.z, c.nz);
        t.q.closeIsect(0);
        t.q.computeGroundResponse(P(0, 0, 0), 0.0f, 0, 0.1f);
        EXPECT_FLOAT_EQ(t.q.getGroundResponse().z, c.response) << c.z;
        EXPECT_EQ(t.q.getGroundType(), c.type) << c.z;
    }
    Query none;
    none.q.closeIsect(0);
    none.q.computeGroundResponse(P(0, 0, 0), 0.0f, 0, 0.1f);
    EXPECT_EQ(none.q.getGroundType(), -1);
}

// ---- binding to the hero

TEST(HeroQuery, InitializeBindsTheHero)
{
    // Gadgets, property and hull are put in place before start, and initialize then finds them
    // through the actor. The defaults are checked on q before that call.
    ScriptedHero h;
    const int history = h.declare(h.ns, &eHistory::_TypeInfo, "history");
    // The attack gadget needs the hero's power-up manager.
    h.declare(h.ns, &ePowerUpManager::_TypeInfo, "powerUps");
    const int killer = h.declare(h.ns, &eEnemyKiller::_TypeInfo, "killer");
    h.setProp(history, "skipHurtObject", true);
    eRef<eHShape> hull(defaultHull());
    h.actor->attachChild(hull, -1);
    h.start();
    eMurokIA q;
    EXPECT_TRUE(q.traceEnabled && q.contactsEnabled && q.flatEdgesOnly);
    EXPECT_EQ(q.noCollideMask, 32u);
    q.initialize(h.actor);
    EXPECT_EQ(q.hull.get(), static_cast<eHShape*>(hull));
    EXPECT_EQ(static_cast<eEnemyKiller*>(q.enemyKiller), h.gadget<eEnemyKiller>(killer));
    EXPECT_EQ(q.notifier, static_cast<eNode*>(h.actor));
    EXPECT_FLOAT_EQ(q.slopeLimit, 0.8660254f);
    EXPECT_TRUE(q.skipWater);
    // skipHurtObject on the history arrives as both exclusion bits of kind 7, so hurt objects are
    // neither checked for contact nor traced.
    EXPECT_EQ(q.materials.flagsOf(int(kHurtObject)), 0x30000000u);

    // Each run empties the attack gadget's list of actors met.
    q.enemyKiller->addEnemy(h.actor);
    q.setPosition(P(0, 0, 0));
    q.beginIsect();
    EXPECT_EQ(q.enemyKiller->enemies.count, 0);
    // The list's storage is released too, not just its count reset.
    EXPECT_EQ(q.enemyKiller->enemies.data, nullptr);
}

TEST(HeroQueryDeathTest, InitializeNeedsTheHistory)
{
    ScriptedHero h;
    h.start();
    eMurokIA q;
    // initialize ends the whole process with code 1 when the history is absent, so the call has to
    // run in a death test's child process.
    EXPECT_EXIT(q.initialize(h.actor), ExitedWithCode(1), "Need eHistory");
}

// ---- the stand-ins

TEST(EnemyKiller, AttackTypes)
{
    eRef<eEnemyKiller> k(new eEnemyKiller);
    EXPECT_EQ(eEnemyKiller_ClassID, 0x2f553u);
    for (int type = 0; type < 9; ++type) {
        k->attackType = type;
        // Types 0 and 7 are the two that do not count as attacking; of the rest up to 8, only 4 is
        // a jump.
        EXPECT_EQ(k->isAttacking(), type != 0 && type != 7) << type;
        EXPECT_EQ(k->isJumpAttacking(), type == 4) << type;
        EXPECT_FALSE(k->isImmortal());
    }
}

TEST(GiraffeNeck, LiftAboveTheNeck)
{
    eRef<eGiraffeNeck> neck(new eGiraffeNeck);
    EXPECT_EQ(eGiraffeNeck_ClassID, 0x3c1a9212u);
    eRef<eTransform> body(new eTransform("body", nullptr));
    body->setWorld(eSRP(eQuat(0, 0, 0, 1), P(0, 0, 40), 1));
    eRef<eNode> bone(new eNode("Dummy01", body));
    // The bone is assigned directly, so no lookup takes place. It hangs under a transform at
    // height 40, and the lift is the water top less that height: 55 - 40 = 15. A top below the
    // bone gives 0 and not -10, and a false second argument gives 0 at any height tested.
    neck->neckBone = static_cast<eNode*>(bone);
    neck->setWaterTop(55, true);
    EXPECT_FLOAT_EQ(neck->getOffset(), 15);
    neck->setWaterTop(30, true);
    EXPECT_FLOAT_EQ(neck->getOffset(), 0);
    neck->setWaterTop(55, false);
    EXPECT_FLOAT_EQ(neck->getOffset(), 0);
}
