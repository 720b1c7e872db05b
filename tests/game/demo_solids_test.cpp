// The sample level's solids stand where something is drawn. The level is
// loaded from the built disc with the load's passes (the occluder copies
// become instanced groups too), and box queries are run as the movement
// modes run theirs: over the colliders the broad phase lists for a box, here
// every node whose box overlaps it. An instanced group's children are met
// once, in the group's own space, which for the rock field is the origin,
// where the field draws no rock: the field's cube may never be met, and what
// is met there is the ordinary rock drawn at the origin.
#include "collision/ALBox.h"
#include "collision/QueryShapes.h"
#include "core/Application.h"
#include "core/Archive.h"
#include "dvd/dvd.h"
#include "core/theLang.h"
#include "emptiedScope.h"
#include "engineReady.h"
#include "game/pim2occluders.h"
#include "game/pim2vs.h"
#include "levelLoad.h"
#include "render/Geometry.h"
#include "render/MultiTransform.h"
#include "scene/Proxy.h"
#include "scene/Scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// Every node of the subtree that has a box in the broad phase.
class FindBoxed : public eTraverseAction {
public:
    std::vector<eNode*> found;
    int action(eNode* node) override
    {
        if (node->getALBox())
            found.push_back(node);
        return 0;
    }
};

// A sphere query that names every geometry it meets; a triangle with a
// corner inside the sphere is met.
class NamingSphere : public eSphereIsectAction {
public:
    std::vector<std::string> met;
    using eSphereIsectAction::hit;
    int hit(const ePoint3& point, eGeometry* geometry, int triangle, ePlane& plane) override
    {
        met.push_back(geometry ? std::string(*geometry->getName()) : std::string("?"));
        return eSphereIsectAction::hit(point, geometry, triangle, plane);
    }
};

bool overlaps(const eBox3& a, const eBox3& b)
{
    return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y && a.min.z < b.max.z &&
           b.min.z < a.max.z;
}

class DemoLevelSolids : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ensureEngine();
        app = new eApplication;
        DVDHostSetRoot(PIM2_BINARY_DIR "/disc");
        // The disc's own texts, whatever earlier tests left in the table.
        texts = std::make_unique<EmptiedScope<ePair<eString, eStringW>>>(theLang.table.pairs);
        theLang.load();
        vmbeginLoad();
        eObject* loaded =
            eArchive::load("levels/demo/demo.ar", eArchive::kOldestVersion, eArchive::kCurrentVersion, false);
        ASSERT_TRUE(loaded && loaded->instanceOf(&eScene::_TypeInfo));
        scene = static_cast<eScene*>(loaded);
        eProxy::uploadProxies(scene, 0xFFFFFFFF, true);
        setupNoCollisionFlags(scene);
        hangUserInterface(scene);
        testing::internal::CaptureStdout();
        createVS(scene);
        convertProxiesToPX_OCC(scene);
        testing::internal::GetCapturedStdout();
        beginScene(scene);
        scene->restart(scene);
        vmendLoad();
        scene->traverse(boxed);
    }

    static void TearDownTestSuite()
    {
        boxed.found.clear();
        scene = nullptr;
        delete app;
        app = nullptr;
        texts.reset();
    }

    // The geometries a sphere of this radius about `at` meets, the colliders
    // being the nodes whose broad-phase boxes overlap its box.
    static std::vector<std::string> meet(const ePoint3& at, float radius)
    {
        NamingSphere q;
        q.centre = at;
        q.radius = radius;
        q.allCheckers = true;
        q.continueAfterHit = 1;
        eRef<eALBox> probe(new eALBox);
        for (eNode* n : boxed.found)
            if (overlaps(eBox3(*n->getALBox()), q.getBox()))
                probe->colliders.add(n);
        q.iterateColliders(probe);
        return q.met;
    }

    static eApplication* app;
    static eRef<eScene> scene;
    static FindBoxed boxed;
    static std::unique_ptr<EmptiedScope<ePair<eString, eStringW>>> texts;
};

eApplication* DemoLevelSolids::app = nullptr;
eRef<eScene> DemoLevelSolids::scene;
FindBoxed DemoLevelSolids::boxed;
std::unique_ptr<EmptiedScope<ePair<eString, eStringW>>> DemoLevelSolids::texts;

// The rock drawn by the start, the field's cube as an ordinary mesh.
TEST_F(DemoLevelSolids, AtTheOriginOnlyTheRockDrawnThereIsMet)
{
    ASSERT_NE(scene, nullptr);
    eNode* rock = scene->findNode(eString("originRock"));
    ASSERT_NE(rock, nullptr) << "no rock drawn at the origin";
    EXPECT_TRUE(rock->flags & NODE_VISIBLE);
    // Round the 16-unit cube (its corners 13.9 from the centre), clear of
    // the terrain below.
    const std::vector<std::string> met = meet(ePoint3(0, 0, 0), 14.0f);
    ASSERT_FALSE(met.empty()) << "originRock not met at the origin";
    for (const std::string& name : met)
        EXPECT_EQ(name, "originRock");
}

TEST_F(DemoLevelSolids, TheFieldsCubeIsMetNowhere)
{
    ASSERT_NE(scene, nullptr);
    auto* field = dynamic_cast<eMultiTransform*>(scene->findNode(eString("rockField")));
    ASSERT_NE(field, nullptr);
    ASSERT_EQ(field->matrices.count, 30);
    std::vector<ePoint3> centres{ePoint3(0, 0, 0)};
    for (int i = 0; i < field->matrices.count; ++i) {
        const eMatrix4& m = field->matrices[i];
        centres.push_back(ePoint3(m.m[12], m.m[13], m.m[14]));
    }
    for (const ePoint3& centre : centres)
        for (const std::string& name : meet(centre, 14.0f))
            EXPECT_NE(name, "rock") << "at (" << centre.x << ", " << centre.y << ", " << centre.z << ")";
}

} // namespace
