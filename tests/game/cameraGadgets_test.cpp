// The small camera gadgets beside the shaker: the spline-hint follow camera
// (the plain follow camera until a mover is named, the mover's point after,
// forgotten at restart or when the mover goes, a wrong parameter refused)
// and the field-of-view gadget (its value, 75 by default, set on the game
// camera at restart and every frame).
#include "core/messages.h"
#include "followRig.h"
#include "game/camera/GCamera.h"

#include <gtest/gtest.h>

using followrig::CameraActor;
using followrig::FollowCameraTest;
using testing::ExitedWithCode;

namespace {

// A mover on a straight path from (0, 0, 0) to (1000, 0, 0) at t.
eRef<eSplineBase> mover(float t)
{
    eRef<eSplineBase> s(new eSplineBase);
    auto* path = new eBezierSplineNode;
    auto* spline = new eSpline3D;
    spline->addKnot(ePoint3(0, 0, 0), ePoint3(0, 0, 0), ePoint3(1000.0f / 3.0f, 0, 0));
    spline->addKnot(ePoint3(1000, 0, 0), ePoint3(2000.0f / 3.0f, 0, 0), ePoint3(1000, 0, 0));
    path->addSpline(spline);
    s->spline = path;
    s->t = t;
    return s;
}

int setSplineBase(Gadget* camera, eRefCounter* param)
{
    eRefMsg msg("setSplineBase", param);
    return camera->vhandler(&msg);
}

class CameraGadgets : public FollowCameraTest {
protected:
    // The eye after frames of an actor walking along y, followed by a
    // camera of the given class.
    std::vector<ePoint3> walk(const eTypeInfo* type)
    {
        CameraActor actor("walker", type, app.getScene(), ePoint3(0, 0, 0));
        actor.h.send("makeCurrent");
        std::vector<ePoint3> eyes;
        for (int i = 0; i < 20; ++i) {
            actor.place(ePoint3(0, 30.0f * float(i), 0), 0);
            frame();
            eyes.push_back(camera->local.position);
        }
        camera->setALBox(nullptr);
        return eyes;
    }
};

} // namespace

TEST_F(CameraGadgets, SplineHintWithoutAMoverIsThePlainFollowCamera)
{
    const std::vector<ePoint3> plain = walk(&eFollowCameraCtrl::_TypeInfo);
    camera = new eGameCamera(eString("camera"));
    app.setObserver(camera);
    const std::vector<ePoint3> hinted = walk(&eSplineHintFollowCameraCtrl::_TypeInfo);
    ASSERT_EQ(plain.size(), hinted.size());
    EXPECT_GT((plain.back() - plain.front()).length(), 100.0f);
    for (size_t i = 0; i < plain.size(); ++i)
        EXPECT_EQ(hinted[i], plain[i]) << "frame " << i;
}

TEST_F(CameraGadgets, SplineHintFollowsTheMoverUntilRestartOrItGoes)
{
    CameraActor actor("rider", &eSplineHintFollowCameraCtrl::_TypeInfo, app.getScene(), ePoint3(0, 500, 0));
    auto* hint = actor.get<eSplineHintFollowCameraCtrl>();
    const ePoint3 own = hint->getTargetPos();

    eRef<eSplineBase> s = mover(0.25f);
    EXPECT_EQ(setSplineBase(hint, s), 1);
    camrig::expectNear(hint->getTargetPos(), ePoint3(250, 0, 0), 1e-3f);
    s->t = 0.5f;
    camrig::expectNear(hint->getTargetPos(), ePoint3(500, 0, 0), 1e-3f);

    hint->restart();
    EXPECT_EQ(hint->splineBase.get(), nullptr);

    EXPECT_EQ(setSplineBase(hint, s), 1);
    s = nullptr; // the mover goes
    EXPECT_EQ(hint->getTargetPos(), own);
}

TEST_F(CameraGadgets, SplineHintRefusesAnotherClass)
{
    CameraActor actor("rider", &eSplineHintFollowCameraCtrl::_TypeInfo, app.getScene(), ePoint3(0, 0, 0));
    auto* hint = actor.get<eSplineHintFollowCameraCtrl>();
    EXPECT_EXIT(setSplineBase(hint, new eFloat(1.0f)), ExitedWithCode(1),
                "setSplineBase: the parameter is a eFloat, not an eSplineBase");
    EXPECT_EXIT(setSplineBase(hint, nullptr), ExitedWithCode(1), "setSplineBase: the parameter is a null");
}

// 75 until told otherwise; a set value at once; every frame the camera gets
// the value back, whatever else changed it meanwhile.
TEST_F(CameraGadgets, FieldOfViewDrivesTheGameCamera)
{
    eRef<eCameraFOVCtrl> fov(new eCameraFOVCtrl);
    camera->setPersp(40.0f);
    fov->restart();
    EXPECT_EQ(camera->fov, 75.0f);

    eRefMsg set("fov.set", new eFloat(50.0f));
    EXPECT_EQ(fov->vhandler(&set), 1);
    camera->setPersp(90.0f);
    fov->update(nullptr);
    EXPECT_EQ(camera->fov, 50.0f);
    camera->setPersp(90.0f);
    fov->update(nullptr);
    EXPECT_EQ(camera->fov, 50.0f);

    eMsg unknown("shake");
    EXPECT_EQ(fov->vhandler(&unknown), -1);
}
