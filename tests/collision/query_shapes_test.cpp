// The four query shapes: which test each runs for each shape node, actor
// shape and mesh (told apart by the point each test reports), the
// "heroResponse" gate, the results and hit policies, the world bounds and the
// sphere's own localisation and pre-step.
#include "collision/ALBox.h"
#include "collision/QueryShapes.h"
#include "collision/ShapeNodes.h"
#include "contactLog.h"
#include "core/mathsTestUtil.h"
#include "scene/testScene.h"
#include "script/Actor.h"
#include "script/collision.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using contactlog::Contact;
using contactlog::listMesh;
using contactlog::Logged;
using contactlog::P;

namespace {

const eQuat kNoTurn(0, 0, 0, 1);

enum Kind { SPHERE, CYLINDER, OCYLINDER, BOX };
enum Target { SPH_NODE, CYL_NODE, SPH_CHECKER, CYL_CHECKER, MESH };

// The four queries about the origin: a sphere of radius 1, upright and
// oriented cylinders of radius 1 from z -1 to 1, and the box -1..1.
std::unique_ptr<eIsectAction> makeQuery(Kind kind, std::vector<Contact>*& log)
{
    switch (kind) {
    case SPHERE: {
        auto* q = new Logged<eSphereIsectAction>;
        q->radius = 1;
        q->centre = P(0, 0, 0);
        q->ownAnswers = true;
        log = &q->got;
        return std::unique_ptr<eIsectAction>(q);
    }
    case CYLINDER: {
        auto* q = new Logged<eCylinderIsectAction>;
        q->radius = 1;
        q->height = 2;
        q->centre = P(0, 0, 0);
        q->ownAnswers = true;
        log = &q->got;
        return std::unique_ptr<eIsectAction>(q);
    }
    case OCYLINDER: {
        auto* q = new Logged<eOCylinderIsectAction>;
        q->radius = 1;
        q->height = 2;
        q->placement = eSRP(kNoTurn, P(0, 0, -1), 1);
        q->ownAnswers = true;
        log = &q->got;
        return std::unique_ptr<eIsectAction>(q);
    }
    case BOX:
    default: {
        auto* q = new Logged<eBoxIsectAction>(eBox3(P(-1, -1, -1), P(1, 1, 1)), P(0, 0, 0), kNoTurn);
        q->ownAnswers = true;
        log = &q->got;
        return std::unique_ptr<eIsectAction>(q);
    }
    }
}

// One target beside the origin under a scene root; returns the node whose
// isect runs the test.
struct Targets {
    eRef<TestScene> scene{new TestScene};

    eTransform* frame(const ePoint3& at)
    {
        auto* t = new eTransform("t", scene);
        t->setWorld(eSRP(kNoTurn, at, 1));
        t->setNoCollisionFlags(0);
        return t;
    }
    Actor* actor(const ePoint3& at)
    {
        auto* a = new Actor("A");
        scene->attachChild(a, -1);
        a->setWorld(eSRP(kNoTurn, at, 1));
        a->setNoCollisionFlags(0);
        a->setCollision(new eActorCollision);
        return a;
    }
    template <class Shape>
    Shape* shape(const ePoint3& at, bool heroResponse)
    {
        Actor* a = actor(at);
        auto* s = new Shape;
        s->begin(a, nullptr);
        s->r = 1;
        if constexpr (requires { s->h; })
            s->h = 2;
        s->active = true;
        s->heroResponse = heroResponse;
        return s;
    }
    // The node to visit, or null when the target is an actor's shape (then
    // checker is set).
    eNode* make(Target target, bool heroResponse, eCollision*& checker)
    {
        checker = nullptr;
        switch (target) {
        case SPH_NODE: {
            auto* s = new eSphNode;
            s->radius = 1;
            s->setNoCollisionFlags(0);
            s->flags |= NODE_BOX_DIRTY;
            frame(P(1.5f, 0, 0))->attachChild(s, -1);
            return s;
        }
        case CYL_NODE: {
            auto* c = new eCylNode;
            c->radius = 1;
            c->height = 2;
            c->setNoCollisionFlags(0);
            c->flags |= NODE_BOX_DIRTY;
            frame(P(1.5f, 0, -1))->attachChild(c, -1);
            return c;
        }
        case SPH_CHECKER:
            checker = shape<eCollisionSphere>(P(1.5f, 0, 0), heroResponse);
            return nullptr;
        case CYL_CHECKER:
            checker = shape<eCollisionCylinder>(P(1.5f, 0, 0), heroResponse);
            return nullptr;
        case MESH:
        default: {
            eRef<eTriMesh> m = listMesh({P(0, 0, 0), P(3, 0, 0), P(0, 3, 0)});
            frame(P(0, 0, 0))->attachChild(m, -1);
            return m;
        }
        }
    }
};

struct Want {
    bool triangleForm;
    ePoint3 point;
};

std::string describe(const std::vector<Contact>& got)
{
    std::string s;
    for (const Contact& c : got)
        s += std::string(c.triangleForm ? " tri(" : " prim(") + std::to_string(c.point.x) + "," +
             std::to_string(c.point.y) + "," + std::to_string(c.point.z) + ")";
    return s;
}

} // namespace

// Which test runs is told by the point it hands to hit: sphere_sphere the
// second sphere's surface, cylinder_sphere and ocylinder_sphere the sphere's
// centre, cylinder_cylinder the first centre (both ways round for a cylinder
// node), and the triangle tests their first contact through the
// four-argument hit: sphere_vertices where the line from the far side enters
// the skinned sphere, cylinder_vertices the corner inside in world space,
// ocylinder_vertices the same corner in the cylinder's frame, box_tri a
// crossing in the box's frame.
TEST(QueryShapes, DispatchMatrix)
{
    const Want q0{false, P(0, 0, 0)}, t15{false, P(1.5f, 0, 0)}, s05{false, P(0.5f, 0, 0)};
    struct Row {
        Kind kind;
        Target target;
        std::vector<Want> want;
    } rows[] = {
        {SPHERE, SPH_NODE, {s05}},
        {SPHERE, CYL_NODE, {q0}},
        {SPHERE, SPH_CHECKER, {s05}},
        {SPHERE, CYL_CHECKER, {q0}},
        {SPHERE, MESH, {{true, P(0.7141778f, 0.7141778f, 0)}}},
        {CYLINDER, SPH_NODE, {t15}},
        {CYLINDER, CYL_NODE, {q0, t15}},
        {CYLINDER, SPH_CHECKER, {t15}},
        {CYLINDER, CYL_CHECKER, {q0}},
        {CYLINDER, MESH, {{true, P(0, 0, 0)}}},
        {OCYLINDER, SPH_NODE, {t15}},
        {OCYLINDER, CYL_NODE, {q0, t15}},
        {OCYLINDER, SPH_CHECKER, {t15}},
        {OCYLINDER, CYL_CHECKER, {}},
        {OCYLINDER, MESH, {{true, P(0, 0, 1)}}},
        {BOX, SPH_NODE, {}},
        {BOX, CYL_NODE, {}},
        {BOX, SPH_CHECKER, {}},
        {BOX, CYL_CHECKER, {}},
        // Stops at the first crossing: the box edge through the triangle.
        {BOX, MESH, {{true, P(1, 1, 0)}}},
    };
    const char* kinds[] = {"sphere", "cylinder", "oriented cylinder", "box"};
    const char* targets[] = {"sphere node", "cylinder node", "sphere checker", "cylinder checker", "mesh"};
    for (const Row& row : rows) {
        const std::string name = std::string(kinds[row.kind]) + " x " + targets[row.target];
        Targets t;
        eCollision* checker;
        eNode* node = t.make(row.target, true, checker);
        std::vector<Contact>* got;
        std::unique_ptr<eIsectAction> q = makeQuery(row.kind, got);
        const int r = node ? node->isect(*q) : checker->isect(*q);
        EXPECT_EQ(r, row.want.empty() ? 0 : 1) << name;
        EXPECT_EQ(q->hitFlag, !row.want.empty()) << name;
        // A cylinder reports every contact of the triangle; the first tells.
        const bool firstOnly = row.target == MESH && (row.kind == CYLINDER || row.kind == OCYLINDER);
        const size_t all = got->size();
        if (firstOnly)
            got->resize(std::min(got->size(), row.want.size()));
        ASSERT_EQ(got->size(), row.want.size()) << name << ":" << describe(*got);
        for (size_t i = 0; i < row.want.size(); ++i) {
            EXPECT_EQ((*got)[i].triangleForm, row.want[i].triangleForm) << name;
            EXPECT_TRUE(pointNear((*got)[i].point, row.want[i].point, 1e-6f)) << name << ":" << describe(*got);
        }
        // The whole scene walk reaches the same test.
        q->clean();
        got->clear();
        q->action(t.scene);
        EXPECT_EQ(got->size(), firstOnly ? all : row.want.size()) << name << " through the scene";
    }
}

// The sphere query tests actors' shapes only when their "heroResponse" is on,
// unless it tests all; the cylinder queries do not look.
TEST(QueryShapes, HeroResponseGate)
{
    struct Row {
        Kind kind;
        Target target;
        bool heroResponse, allCheckers, tested;
    } rows[] = {
        {SPHERE, SPH_CHECKER, false, false, false}, {SPHERE, SPH_CHECKER, false, true, true},
        {SPHERE, SPH_CHECKER, true, false, true},   {SPHERE, CYL_CHECKER, false, false, false},
        {SPHERE, CYL_CHECKER, false, true, true},   {CYLINDER, SPH_CHECKER, false, false, true},
        {CYLINDER, CYL_CHECKER, false, false, true}, {OCYLINDER, SPH_CHECKER, false, false, true},
    };
    for (const Row& row : rows) {
        Targets t;
        eCollision* checker;
        t.make(row.target, row.heroResponse, checker);
        std::vector<Contact>* got;
        std::unique_ptr<eIsectAction> q = makeQuery(row.kind, got);
        if (row.kind == SPHERE)
            static_cast<eSphereIsectAction*>(q.get())->allCheckers = row.allCheckers;
        const unsigned before = eMurokIA_isectSphNode;
        checker->isect(*q);
        EXPECT_EQ(!got->empty(), row.tested) << row.kind << " " << row.target << " " << row.heroResponse << " "
                                             << row.allCheckers;
        if (row.kind == SPHERE && row.target == SPH_CHECKER) {
            EXPECT_EQ(eMurokIA_isectSphNode - before, row.tested ? 1u : 0u);
        }
    }
}

// After a contact a test answers 1 only when the query stops at the first;
// the box's own hit stops box_tri unless continue-after-hit is exactly 1.
TEST(QueryShapes, ResultsAndHitPolicies)
{
    for (Kind kind : {SPHERE, CYLINDER, OCYLINDER}) {
        Targets t;
        eCollision* checker;
        eNode* node = t.make(SPH_NODE, true, checker);
        std::vector<Contact>* got;
        std::unique_ptr<eIsectAction> q = makeQuery(kind, got);
        q->continueAfterHit = 1;
        EXPECT_EQ(node->isect(*q), 0) << kind;
        EXPECT_TRUE(q->hitFlag) << kind;
    }
    struct Row {
        int continueAfterHit;
        size_t contacts;
        int result;
    } rows[] = {{0, 1, 1}, {1, 3, 0}, {2, 1, 1}};
    for (const Row& row : rows) {
        Targets t;
        eCollision* checker;
        eTriMesh* mesh = static_cast<eTriMesh*>(t.make(MESH, true, checker));
        std::vector<Contact>* got;
        std::unique_ptr<eIsectAction> q = makeQuery(BOX, got);
        q->continueAfterHit = row.continueAfterHit;
        EXPECT_EQ(mesh->isect(*q), row.result) << row.continueAfterHit;
        EXPECT_EQ(got->size(), row.contacts) << row.continueAfterHit;
        EXPECT_TRUE(q->hitFlag);
    }
}

TEST(QueryShapes, WorldBounds)
{
    eSphereIsectAction s;
    s.radius = 2;
    s.centre = P(1, 2, 3);
    eBox3 b = s.getBox();
    EXPECT_TRUE(pointNear(b.min, P(-1, 0, 1), 0) && pointNear(b.max, P(3, 4, 5), 0));
    eCylinderIsectAction c;
    c.radius = 1;
    c.height = 4;
    c.centre = P(1, 2, 3);
    b = c.getBox();
    EXPECT_TRUE(pointNear(b.min, P(0, 1, 1), 0) && pointNear(b.max, P(2, 3, 5), 0));
    // Lying along the axis a quarter turn about y gives.
    eOCylinderIsectAction o;
    o.radius = 1;
    o.height = 4;
    const eQuat lying(0, std::sin(0.7853982f), 0, std::cos(0.7853982f));
    o.placement = eSRP(lying, P(10, 0, 0), 1);
    b = o.getBox();
    const ePoint3 tip = P(10, 0, 0) + lying * P(0, 0, 4);
    EXPECT_NEAR(b.max.x - b.min.x, 4, 1e-4f);
    EXPECT_NEAR(b.max.y - b.min.y, 2, 1e-4f);
    EXPECT_NEAR(b.max.z - b.min.z, 2, 1e-4f);
    EXPECT_NEAR(tip.x < 10 ? b.min.x : b.max.x, tip.x, 1e-4f);
    // The box is bounded where it is tested: centred on its position.
    eBoxIsectAction box(eBox3(P(4, 4, 4), P(6, 8, 6)), P(1, 1, 1), kNoTurn);
    b = box.getBox();
    EXPECT_TRUE(pointNear(b.min, P(0, -1, 0), 0) && pointNear(b.max, P(2, 3, 2), 0));
}

// An off-centre box query finds the triangles about its position.
TEST(QueryShapes, OffCentreBoxFindsWhatItTests)
{
    Targets t;
    eCollision* checker;
    t.make(MESH, true, checker);
    Logged<eBoxIsectAction> q(eBox3(P(40, 40, 40), P(42, 42, 42)), P(0, 0, 0), kNoTurn);
    q.ownAnswers = true;
    q.action(t.scene);
    ASSERT_EQ(q.got.size(), 1u);
    EXPECT_TRUE(pointNear(q.got[0].point, P(1, 1, 0), 0));
}

// The sphere carried into a frame: centre by the inverse placement, radius
// by |scale| (a negative scale mirrors the centre, not the radius).
TEST(QueryShapes, SphereLocalisation)
{
    eSphereIsectAction s;
    s.radius = 2;
    s.centre = P(4, 0, 0);
    const eQuat quarterZ(0, 0, std::sin(0.7853982f), std::cos(0.7853982f));
    s.setObjectTransform(eSRP(quarterZ, P(0, 0, 0), -2));
    s.localizeShapeBound();
    // The frame's quarter turn takes +y to +x; halved and mirrored.
    EXPECT_TRUE(pointNear(s.localBox.min, P(-1, -3, -1), 1e-6f));
    EXPECT_TRUE(pointNear(s.localBox.max, P(1, -1, 1), 1e-6f));
    // A flattened frame is met by nothing.
    s.setObjectTransform(eSRP(kNoTurn, P(0, 0, 0), 0));
    s.localizeShapeBound();
    EXPECT_FALSE(s.localBox.isect(eBox3(P(-1e30f, -1e30f, -1e30f), P(1e30f, 1e30f, 1e30f))));
}

// The bound carried into one frame after another: a frame or a shape that
// differs from the previous step's (in either alone, or back to an earlier
// frame) gives its own bound, never the one before.
TEST(QueryShapes, LocalisationFollowsFrameAndShape)
{
    struct Step {
        eSRP frame;
        ePoint3 centre;
        ePoint3 min, max;
    };
    const eSRP world(kNoTurn, P(0, 0, 0), 1);
    const eSRP moved(kNoTurn, P(10, 0, 0), 1);
    const eSRP halved(kNoTurn, P(0, 0, 0), 2);
    const Step steps[] = {
        {world, P(0, 0, 0), P(-1, -1, -1), P(1, 1, 1)},
        {world, P(0, 0, 0), P(-1, -1, -1), P(1, 1, 1)},
        {moved, P(0, 0, 0), P(-11, -1, -1), P(-9, 1, 1)},
        {moved, P(0, 4, 0), P(-11, 3, -1), P(-9, 5, 1)},
        {world, P(0, 4, 0), P(-1, 3, -1), P(1, 5, 1)},
        {halved, P(0, 4, 0), P(-0.5f, 1.5f, -0.5f), P(0.5f, 2.5f, 0.5f)},
        {world, P(0, 0, 0), P(-1, -1, -1), P(1, 1, 1)},
    };
    eCylinderIsectAction c;
    c.radius = 1;
    c.height = 2;
    for (const Step& s : steps) {
        c.setObjectTransform(s.frame);
        c.centre = s.centre;
        c.localizeShapeBound();
        EXPECT_TRUE(pointNear(c.localBox.min, s.min, 1e-6f)) << &s - steps;
        EXPECT_TRUE(pointNear(c.localBox.max, s.max, 1e-6f)) << &s - steps;
    }
}

// The sphere query reaches every enabled sphere node without comparing
// boxes; the cylinder query skips one whose box lies outside its own.
TEST(QueryShapes, SphereNodePreStep)
{
    Targets t;
    auto* far = new eSphNode;
    far->radius = 1;
    far->setNoCollisionFlags(0);
    far->flags |= NODE_BOX_DIRTY;
    t.frame(P(50, 0, 0))->attachChild(far, -1);
    eSphereIsectAction s;
    s.radius = 1;
    const unsigned before = eMurokIA_isectSphNode;
    EXPECT_EQ(far->isect(s), 0);
    EXPECT_EQ(eMurokIA_isectSphNode - before, 1u);
    EXPECT_EQ(s.objectTransform.position.x, 50.0f);
    eCylinderIsectAction c;
    c.radius = 1;
    c.height = 2;
    EXPECT_EQ(far->isect(c), 1) << "skipped by the box pre-test";
    // Disabled: skipped by both.
    far->flags &= ~NODE_ENABLED;
    EXPECT_EQ(far->isect(s), 1);
    EXPECT_EQ(eMurokIA_isectSphNode - before, 1u);
}

// A sphere node's size follows its frame's scale, as its box does.
TEST(QueryShapes, ScaledSphereNode)
{
    Targets t;
    auto* node = new eSphNode;
    node->radius = 1;
    node->setNoCollisionFlags(0);
    node->flags |= NODE_BOX_DIRTY;
    // Apart at radius 1, met at the scaled radius 2.
    eTransform* f = t.frame(P(2.5f, 0, 0));
    f->world.scale = 2;
    eNode_placementChanged();
    f->attachChild(node, -1);
    for (Kind kind : {SPHERE, CYLINDER, OCYLINDER}) {
        std::vector<Contact>* got;
        std::unique_ptr<eIsectAction> q = makeQuery(kind, got);
        node->isect(*q);
        EXPECT_TRUE(q->hitFlag) << kind;
    }
}

// After each shape-node test the notifier's box is touched with the node
// and whether it was hit; actors' shapes are not notified one by one.
TEST(QueryShapes, ShapeNodesNotify)
{
    for (Kind kind : {SPHERE, CYLINDER, OCYLINDER})
        for (Target target : {SPH_NODE, CYL_NODE}) {
            Targets t;
            std::vector<Listener::Got> got;
            Listener* owner = new Listener(&got, "owner");
            new eALBox(owner, eBox3(P(-50, -50, -50), P(50, 50, 50)));
            t.scene->attachChild(owner, -1);
            eCollision* checker;
            eNode* node = t.make(target, true, checker);
            node->setName("n");
            eTransform* frame = node->getParentTransform();
            new eALBox(frame, eBox3(P(-5, -5, -5), P(5, 5, 5)));
            std::vector<Contact>* log;
            std::unique_ptr<eIsectAction> q = makeQuery(kind, log);
            q->setNotifier(owner);
            q->action(frame);
            std::string touches;
            for (const Listener::Got& g : got)
                if (g.name == "touch" || g.name == "untouch")
                    touches += std::string(*g.name) + " " + *g.senderName;
            EXPECT_EQ(touches, "touch n") << kind << " " << target;
        }
}
