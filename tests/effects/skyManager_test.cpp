// The sky manager: the sky moved first under the scene, wrapped once in its
// depthless group, its children in descending name order with the sun among
// the layers, pass 2 drawn in pass 1, meshes never culled; following the
// observer after every update (offset, height kept) with the actor's own
// update; no observer; the callback kept once and dropped; the fatal when
// the sky is not directly under the scene.
#include "effects/SkyManager.h"

#include "core/Application.h"
#include "core/messages.h"
#include "render/Observer.h"
#include "render/TriMesh.h"
#include "scene/Transform.h"
#include "script/Actor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using testing::ExitedWithCode;

namespace {

// Hands out whatever camera holds, so a test that sets camera to null makes getObserver return
// null.
struct CameraApp : eApplication {
    eRef<eObserver> camera{new eObserver};
    eObserver* getObserver() override { return camera; }
};

// gtest builds a new fixture for each test, so no test sees another's tree. The app is declared
// first and is therefore built before the scene and its nodes and destroyed after them.
class SkyManagerTest : public testing::Test {
protected:
    CameraApp app;
    eRef<eScene> scene{new eScene};
    eRef<eNode> first{new eNode(eString("ground"), nullptr)};
    eRef<Actor> sky{new Actor(eString("sky"))};

    // The ground goes in before the sky, so the sky starts at index 1 and finding it, or its
    // group, at index 0 proves that begin moved it.
    void SetUp() override
    {
        scene->setAsCurrent();
        scene->lastStep = 1.0f;
        scene->attachChild(first, -1);
        scene->attachChild(sky, -1);
    }
    // Direct children of the sky, named, as plain nodes in the given passes.
    std::vector<eRef<eNode>> children(std::initializer_list<const char*> names, unsigned passes = NODE_PASS1)
    {
        std::vector<eRef<eNode>> made;
        for (const char* n : names) {
            eRef<eNode> c(new eNode(eString(n), nullptr));
            // Swaps the pass bits alone; the other flags the node was built with stay.
            c->flags = (c->flags & ~NODE_PASS_MASK) | passes;
            sky->attachChild(c, -1);
            made.push_back(c);
        }
        return made;
    }
    // Copies the names into std::string, so a list taken before a second begin can be compared
    // with one taken after it.
    std::vector<std::string> order() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < sky->getNumChildren(); ++i)
            out.push_back(*sky->getIthChild(i)->getName());
        return out;
    }
    // Sets the fields before begin, since begin acts on them: altDepthFar decides whether the sky
    // gets a group, follow whether a callback is registered. The returned reference is the one the
    // test holds, and dropping it lets the manager go.
    eRef<eSkyManager> make(float altDepthFar, bool follow = true)
    {
        eRef<eSkyManager> m(new eSkyManager);
        m->setName("sky");
        m->altDepthFar = altDepthFar;
        m->inheritObserverPos = follow;
        m->begin(sky, nullptr);
        return m;
    }
    // Counts the entries instead of stopping at the first, so a double registration would show as
    // 2. The cast gives m the list's pointer type, which is the address the list holds.
    int callbacks(eSkyManager* m) const
    {
        int n = 0;
        for (int i = 0; i < scene->postUpdateCallbacks.count; ++i)
            n += scene->postUpdateCallbacks[i] == static_cast<ePostUpdateCallback*>(m);
        return n;
    }
};

// In the second row the sun is expected back as "niebo_warstwa01 / sun". Under its old name it
// would sort before all the layers, as 's' comes after 'n'; with the layer's name as prefix it is
// just longer than "niebo_warstwa01" and so lands directly before it in descending order.
TEST_F(SkyManagerTest, ChildrenSortDescendingWithTheSunAmongTheLayers)
{
    const struct {
        std::vector<const char*> names;
        std::vector<std::string> sorted;
    } rows[] = {
        {{"c", "a", "b"}, {"c", "b", "a"}},
        {{"niebo_warstwa01", "sun / sun", "niebo_warstwa03", "niebo_warstwa02"},
         {"niebo_warstwa03", "niebo_warstwa02", "niebo_warstwa01 / sun", "niebo_warstwa01"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.names[0]);
        // Empties the sky of the previous row's children; in the first row there are none and the
        // loop does not run.
        while (sky->getNumChildren() > 0)
            sky->detachChild(sky->getIthChild(0));
        for (const char* n : row.names)
            children({n});
        eRef<eSkyManager> m = make(5000.0f);
        EXPECT_EQ(order(), row.sorted);
        m->end(sky, nullptr);
        // Back under the scene for the next row.
        scene->attachChild(sky, -1);
    }
}

// A positive altDepthFar takes the whole path: group, sort, pass change and mesh bounds. The
// children cover pass 2 with another pass, pass 1 alone and pass 2 alone.
TEST_F(SkyManagerTest, DepthlessGroupGoesFirstOnceAndPreparesTheSky)
{
    children({"b", "a"}, NODE_PASS2 | NODE_PASS3);
    children({"opaque"}, NODE_PASS1);
    children({"blended"}, NODE_PASS2);
    eRef<eTriMesh> mesh(new eTriMesh);
    mesh->setName("niebo_warstwa01");
    sky->attachChild(mesh, -1);

    eRef<eSkyManager> m = make(9000.0f);
    // These two are ASSERTs because the casts to eDepthless below are valid only when the parent
    // exists and has that type.
    ASSERT_TRUE(sky->getParent());
    ASSERT_TRUE(sky->getParent()->instanceOf(&eDepthless::_TypeInfo));
    EXPECT_EQ(static_cast<eDepthless*>(sky->getParent())->altDepthFar, 9000.0f);
    EXPECT_EQ(scene->getIthChild(0), static_cast<eNode*>(sky->getParent()));
    EXPECT_EQ(scene->indexOfChild(sky), -1);
    // The group is no transform, so the nearest transform above the sky is still the scene and
    // wrapping does not change what the sky's local position is relative to.
    EXPECT_EQ(sky->getParentTransform(), static_cast<eTransform*>(static_cast<eScene*>(scene)));

    const struct {
        const char* name;
        unsigned passes;
    } rows[] = {{"b", NODE_PASS1 | NODE_PASS3},
                {"a", NODE_PASS1 | NODE_PASS3},
                {"opaque", NODE_PASS1},
                {"blended", NODE_PASS1}};
    // Looked up by name because the sort has changed the indices. Pass 2 turns into pass 1 and
    // pass 3 stays: "b" goes from 2|3 to 1|3, "blended" from 2 to 1.
    for (const auto& row : rows)
        EXPECT_EQ(sky->getChild(eString(row.name))->flags & NODE_PASS_MASK, row.passes) << row.name;

    // The test gives the mesh no geometry, so a bound of 1e9 can only have been set by begin. The
    // static marks go with it, for the box as well as the sphere.
    EXPECT_EQ(mesh->getSphBound().radius, 1e9f);
    EXPECT_TRUE(mesh->isSphBoundStatic());
    EXPECT_TRUE(mesh->flags & NODE_BOX_STATIC);
    EXPECT_EQ(mesh->getBoxBound().min.x, -1e9f);
    EXPECT_EQ(mesh->getBoxBound().max.z, 1e9f);

    // A second begin finds the sky in its group and leaves it as it is.
    eDepthless* group = static_cast<eDepthless*>(sky->getParent());
    const std::vector<std::string> before = order();
    m->end(sky, nullptr);
    m->begin(sky, nullptr);
    // The same pointer means that no second group was wrapped round the first, and the ground
    // still at index 1 means that none was added beside it.
    EXPECT_EQ(static_cast<eNode*>(sky->getParent()), static_cast<eNode*>(group));
    EXPECT_EQ(scene->getIthChild(0), static_cast<eNode*>(group));
    EXPECT_EQ(scene->getIthChild(1), static_cast<eNode*>(first));
    EXPECT_EQ(order(), before);
    m->end(sky, nullptr);
}

// With altDepthFar at -1 there is no group, and the preparation that goes with it is left out too:
// names, order and pass 2 stay as they were.
TEST_F(SkyManagerTest, WithoutADepthDistanceTheSkyOnlyMovesFirst)
{
    children({"a", "sun / sun", "c"}, NODE_PASS2);
    eRef<eSkyManager> m = make(-1.0f);
    // The inner cast takes the Actor out of its reference and the outer one converts it to eNode,
    // so that both sides compare as the same pointer type.
    EXPECT_EQ(scene->getIthChild(0), static_cast<eNode*>(static_cast<Actor*>(sky)));
    EXPECT_EQ(scene->getIthChild(1), static_cast<eNode*>(first));
    EXPECT_EQ(order(), (std::vector<std::string>{"a", "sun / sun", "c"}));
    EXPECT_EQ(sky->getIthChild(0)->flags & NODE_PASS_MASK, unsigned(NODE_PASS2));
    // Begun again after another node went first: first again.
    m->end(sky, nullptr);
    // Puts the ground back at index 0 and the sky behind it, so the next begin has to move the sky
    // again. The fixture's reference keeps the ground alive while it is detached.
    scene->detachChild(first);
    scene->attachChild(first, 0);
    m->begin(sky, nullptr);
    EXPECT_EQ(scene->getIthChild(0), static_cast<eNode*>(static_cast<Actor*>(sky)));
    m->end(sky, nullptr);
}

TEST_F(SkyManagerTest, FollowingTheObserverTakesTheSkyOutOfTheTreeUpdate)
{
    // Set by hand so that the flag being cleared, or left alone by a manager that does not follow,
    // can be seen.
    sky->flags |= NODE_UPDATABLE;
    {
        eRef<eSkyManager> still = make(-1.0f, false);
        EXPECT_TRUE(sky->flags & NODE_UPDATABLE);
        EXPECT_FALSE(still->registered);
        EXPECT_EQ(callbacks(still), 0);
        still->end(sky, nullptr);
    }
    eRef<eSkyManager> m = make(-1.0f);
    // A following manager runs the actor's update itself after placing it, so the sky must leave
    // the normal tree update or it would be updated there as well.
    EXPECT_FALSE(sky->flags & NODE_UPDATABLE);
    EXPECT_FALSE(sky->ctrl);
    EXPECT_TRUE(m->registered);
    m->end(sky, nullptr);
    // Two begins without an end between them must still leave one entry, which the single end
    // below then removes.
    m->begin(sky, nullptr);
    m->begin(sky, nullptr);
    EXPECT_EQ(callbacks(m), 1);
    m->end(sky, nullptr);
    EXPECT_EQ(callbacks(m), 0);
    EXPECT_FALSE(m->registered);

    // A manager that goes without its end leaves no callback behind.
    eSkyManager* raw = nullptr;
    {
        eRef<eSkyManager> gone = make(-1.0f);
        // A raw pointer holds no reference, so the manager goes when the block closes, without end
        // having been called.
        raw = gone;
        EXPECT_EQ(callbacks(raw), 1);
    }
    EXPECT_EQ(callbacks(raw), 0);
}

// The wanted place is camera + offset * direction, with the sky's own z kept when allowZMovement
// is off. In the last row y is -50 + 10 * 0.6 = -44, while z stays 7 instead of becoming 30 + 10 *
// 0.8 = 38.
TEST_F(SkyManagerTest, PostUpdatePlacesTheSkyOnTheObserver)
{
    // NaN times 0 is still NaN, so multiplying by the direction at offset 0 would spoil the
    // position and fail the row.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float offset;
        bool allowZ;
        ePoint3 dir;
        ePoint3 want;
    } rows[] = {
        // Offset 0: the view direction is not read at all.
        {0.0f, true, {nan, nan, nan}, {100.0f, -50.0f, 30.0f}},
        {250.0f, true, {0.0f, 1.0f, 0.0f}, {100.0f, 200.0f, 30.0f}},
        {0.0f, false, {nan, nan, nan}, {100.0f, -50.0f, 7.0f}},
        {10.0f, false, {0.0f, 0.6f, 0.8f}, {100.0f, -44.0f, 7.0f}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.offset);
        SCOPED_TRACE(row.allowZ);
        sky->local.position = ePoint3(1.0f, 2.0f, 7.0f);
        app.camera->local.position = ePoint3(100.0f, -50.0f, 30.0f);
        app.camera->direction = row.dir;
        // Built here and not by make, because offset and allowZMovement must be set before begin.
        // Following and the missing group come from the defaults.
        eRef<eSkyManager> m(new eSkyManager);
        m->offset = row.offset;
        m->allowZMovement = row.allowZ;
        m->begin(sky, nullptr);
        scene->update(1.0f, 1.0f);
        EXPECT_NEAR(sky->local.position.x, row.want.x, 1e-4f);
        EXPECT_NEAR(sky->local.position.y, row.want.y, 1e-4f);
        EXPECT_NEAR(sky->local.position.z, row.want.z, 1e-4f);
        // The actor's own update ran after the placement.
        EXPECT_NEAR(sky->world.position.x, row.want.x, 1e-4f);
        EXPECT_NEAR(sky->world.position.z, row.want.z, 1e-4f);
        m->end(sky, nullptr);
    }
}

TEST_F(SkyManagerTest, NoObserverLeavesTheSkyWhereItIs)
{
    eRef<eSkyManager> m = make(-1.0f);
    sky->local.position = ePoint3(1.0f, 2.0f, 3.0f);
    // Taken away after begin has registered the callback, so the update itself has to cope with a
    // null observer.
    app.camera = nullptr;
    scene->update(1.0f, 1.0f);
    EXPECT_EQ(sky->local.position.x, 1.0f);
    EXPECT_EQ(sky->local.position.z, 3.0f);
    m->end(sky, nullptr);
}

TEST_F(SkyManagerTest, ScriptPropertiesAndDefaults)
{
    struct Props : eEnumMsg {
        std::vector<std::string> names;
        void enumAutoBProp3(const char* n, int, bool def) override { names.push_back(std::string(n) + (def ? "=1" : "=0")); }
        void enumAutoFProp3(const char* n, int, float def) override { names.push_back(n + ("=" + std::to_string(def))); }
    } props;
    // The enumeration is asked of the class, with no object. The names must come in this order,
    // each with its default as text; std::to_string writes six decimals, hence "-1.000000".
    eSkyManager::handler(nullptr, &props);
    EXPECT_EQ(props.names, (std::vector<std::string>{"inheritObserverPos=1", "allowZMovement=1", "offset=0.000000",
                                                     "altDepthFar=-1.000000"}));
    EXPECT_EQ(eSkyManager_ClassID, eSkyManager::_TypeInfo.uid);
    EXPECT_EQ(eSkyManager::_TypeInfo.uid, 0xee223344u);
    EXPECT_EQ(eDepthless::_TypeInfo.uid, 0x443322eeu);
    EXPECT_EQ(eDepthless::_TypeInfo.parent, &eGroup::_TypeInfo);
}

TEST_F(SkyManagerTest, SkyUnderAnotherTransformIsFatal)
{
    eRef<eTransform> holder(new eTransform);
    holder->setName("holder");
    scene->attachChild(holder, -1);
    holder->attachChild(sky, -1);
    // EXPECT_EXIT runs make in a child process, so the exit does not end the test run. It checks
    // both the exit code 1 and the message on stderr, where the pattern is a regular expression
    // and the dot needs its escape.
    EXPECT_EXIT(make(5000.0f), ExitedWithCode(1), "Parent transform must be scene\\.");
}

} // namespace
