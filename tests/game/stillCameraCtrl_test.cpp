// The level cameras' still controller: evaluated on an observer, it stands
// the observer where its own camera stands, looking along that camera's
// view. The camera it names must be the right one after the level record is
// read back and after a clone (not the camera it was copied from), and a
// camera that has gone leaves the observer where it was.
#include "core/Archive.h"
#include "core/Cloner.h"
#include "engineReady.h"
#include "game/camera/StillCameraCtrl.h"
#include "game/camera/camera.h"
#include "scene/Group.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const ePoint3 kAt(260, 300, 90), kView(-0.8f, -0.1f, -0.59f);

eStillCameraCtrl* ctrlOf(eCamera* c)
{
    return dynamic_cast<eStillCameraCtrl*>(static_cast<eCameraCtrl*>(c->cameraCtrl));
}

// A group holding one level camera at kAt, looking along kView, with its
// still controller.
eRef<eGroup> levelWithCamera()
{
    eRef<eGroup> level(new eGroup("level", nullptr));
    auto* camera = new eCamera(eString("still"));
    level->attachChild(camera, -1);
    camera->local = camera->setWorld(eSRP(eQuat(0, 0, 0, 1), kAt, 1.0f));
    camera->setDir(kView);
    camera->attachCtrl(new eStillCameraCtrl(camera));
    return level;
}

eRef<eGroup> readBack(eGroup* level)
{
    eArchive out;
    out.saveBegin(eArchive::kCurrentVersion, false);
    eObject* root = level;
    out.serializeObject(root);
    out.saveClose();
    const std::vector<unsigned char> bytes(out.buffer, out.buffer + out.fill);
    eArchiveMemoryBlock block;
    block.data = bytes.data();
    block.size = unsigned(bytes.size());
    eObject* loaded = eArchive::load(block.name(), eArchive::kOldestVersion, eArchive::kCurrentVersion, false);
    EXPECT_TRUE(loaded && loaded->instanceOf(&eGroup::_TypeInfo));
    return eRef<eGroup>(static_cast<eGroup*>(loaded));
}

eRef<eGroup> cloneOf(eGroup* level)
{
    eCloner cloner(eCloner::ShareData);
    eObject* copy = cloner.cloneObject(level);
    EXPECT_TRUE(copy && copy->instanceOf(&eGroup::_TypeInfo));
    return eRef<eGroup>(static_cast<eGroup*>(copy));
}

TEST(StillCameraCtrl, StandsTheViewWhereItsOwnCameraStands)
{
    ensureEngine();
    const struct {
        const char* name;
        eRef<eGroup> (*from)(eGroup*);
    } kCases[] = {
        {"as built", nullptr},
        {"read back from its record", &readBack},
        {"cloned", &cloneOf},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        eRef<eGroup> original = levelWithCamera();
        eRef<eGroup> level = c.from ? c.from(original) : original;
        auto* camera = static_cast<eCamera*>(level->findNode(eString("still")));
        ASSERT_TRUE(camera && camera->instanceOf(&eCamera::_TypeInfo));
        eStillCameraCtrl* ctrl = ctrlOf(camera);
        ASSERT_NE(ctrl, nullptr);
        EXPECT_EQ(ctrl->camera.get(), camera);
        // The camera it was made from moves away: the view keeps to its own.
        if (level != original) {
            auto* source = static_cast<eCamera*>(original->findNode(eString("still")));
            source->local = source->setWorld(eSRP(eQuat(0, 0, 0, 1), ePoint3(-1000, 0, 0), 1.0f));
            source->setDir(ePoint3(0, 0, 1));
        }

        eObserver view("Observer", ePoint3(0, 0, 0), 0, 0);
        ctrl->eval(&view, 0.5f, 0.0f);
        EXPECT_EQ(view.local.position.x, kAt.x);
        EXPECT_EQ(view.local.position.y, kAt.y);
        EXPECT_EQ(view.local.position.z, kAt.z);
        EXPECT_NEAR(view.direction.x, camera->direction.x, 1e-6f);
        EXPECT_NEAR(view.direction.y, camera->direction.y, 1e-6f);
        EXPECT_NEAR(view.direction.z, camera->direction.z, 1e-6f);
    }
}

TEST(StillCameraCtrl, AGoneCameraLeavesTheViewBe)
{
    ensureEngine();
    eRef<eCameraCtrl> ctrl;
    {
        eRef<eGroup> level = levelWithCamera();
        ctrl = static_cast<eCamera*>(level->findNode(eString("still")))->cameraCtrl;
    }
    ASSERT_EQ(static_cast<eStillCameraCtrl*>(static_cast<eCameraCtrl*>(ctrl))->camera.get(), nullptr);
    eObserver view("Observer", ePoint3(5, 6, 7), 0, 0);
    const ePoint3 direction = view.direction;
    ctrl->eval(&view, 0.5f, 0.0f);
    EXPECT_EQ(view.local.position.x, 5.0f);
    EXPECT_EQ(view.local.position.y, 6.0f);
    EXPECT_EQ(view.local.position.z, 7.0f);
    EXPECT_EQ(view.direction.x, direction.x);
    EXPECT_EQ(view.direction.y, direction.y);
    EXPECT_EQ(view.direction.z, direction.z);
}

} // namespace
