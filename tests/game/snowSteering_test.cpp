// The snow camera's relative steering under a game camera: the heading it
// takes from a leading path camera's direction.
#include "followRig.h"
#include "game/camera/PathCameraCtrl.h"
#include "game/camera/SnowCameraCtrl.h"
#include "straightPath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// Relative steering with a path camera leading: the view keeps its pitch
// and its heading turns from due north (the rider seen from the south) by
// pathDirAmount towards the reverse of the path's direction (east): not at
// all, by weighing the view's horizontal share (s, not 1) against the
// path's unit direction equally, or wholly (west). Without a path camera
// leading, or with steering off, the view is the target's own.
class SnowSteeringTest : public followrig::FollowCameraTest {
protected:
    std::unique_ptr<followrig::CameraActor> rider;
    eRef<eGroup> level{new eGroup("level", nullptr)};
    eCamera* pathCamera = nullptr;

    void SetUp() override
    {
        FollowCameraTest::SetUp();
        rider = std::make_unique<followrig::CameraActor>("rider", &eSnowCameraCtrl::_TypeInfo, app.getScene(),
                                                         ePoint3(0, 0, 0));
        eBezierSplineNode* path = straightPath(ePoint3(0, 0, 0), ePoint3(100, 0, 0));
        level->attachChild(path, -1);
        pathCamera = new eCamera(eString("pathCamera"));
        level->attachChild(pathCamera, -1);
        auto* ctrl = new ePathCamCtrl(pathCamera);
        ctrl->path = path;
        pathCamera->attachCtrl(ctrl);
        rider->get<eSnowCameraCtrl>()->resetTarget(camera);
    }
    void TearDown() override
    {
        rider.reset();
        FollowCameraTest::TearDown();
    }
    // The view the target gives the game camera from 300 south of the rider
    // and 200 up.
    ePoint3 view()
    {
        camera->local.position = ePoint3(0, -300, 200);
        rider->get<eSnowCameraCtrl>()->applyLookAtTarget(camera, 0.0f);
        return camera->direction;
    }
};

TEST_F(SnowSteeringTest, HeadingTurnsTowardsTheReversedPathDirection)
{
    eSnowCameraCtrl* c = rider->get<eSnowCameraCtrl>();
    camera->cutTo(pathCamera, PATH_SEARCH_NONE);
    ASSERT_EQ(camera->getSlaveCamera(), pathCamera);
    const ePoint3 own = view();
    ASSERT_EQ(own.x, 0.0f);
    ASSERT_GT(own.y, 0.0f);
    const float s = std::sqrt(1 - own.z * own.z);
    const float across = 1 / std::sqrt(1 + s * s);
    const struct Case {
        float amount;
        ePoint3 expected;
    } cases[] = {
        {0.0f, ePoint3(0, s, own.z)},
        {0.5f, ePoint3(-across * s, across * s * s, own.z)},
        {1.0f, ePoint3(-s, 0, own.z)},
    };
    c->_relativeSteering = true;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.amount);
        c->pathDirAmount = k.amount;
        camrig::expectNear(view(), k.expected, 1e-5f);
    }
    c->_relativeSteering = false;
    EXPECT_EQ(view(), own);
}

TEST_F(SnowSteeringTest, WithoutAPathCameraLeadingOnlyTheAimChanges)
{
    eSnowCameraCtrl* c = rider->get<eSnowCameraCtrl>();
    ASSERT_EQ(camera->getSlaveCamera(), nullptr);
    const ePoint3 own = view();
    c->_relativeSteering = true;
    EXPECT_EQ(view(), own);
}

} // namespace
