// The path camera controller: its level record (in the
// file's order, and older files without the tail), its copy, where it puts
// the view with and without a path, a look-at target or a camera target,
// when a blend along it may end, its message and refused calls, and how the
// game camera hands it the camera target when it shows its camera.
#include "cameraRig.h"
#include "core/Archive.h"
#include "core/Cloner.h"
#include "core/messages.h"
#include "game/camera/PathCameraCtrl.h"
#include "straightPath.h"
#include "scene/Ctrl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using camrig::StubFollow;
using testing::ExitedWithCode;

namespace {

const ePoint3 kCameraAt(260, 300, 90), kView(-0.8f, -0.1f, -0.59f);
// The path runs straight along x, 100 long, in a frame lifted by kPathFrame.
const ePoint3 kPathFrame(0, 1000, 0);

ePoint3 pathPoint(float t)
{
    return kPathFrame + ePoint3(100.0f * t, 0, 0);
}

void expectNear(const ePoint3& got, const ePoint3& want, float tolerance)
{
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

eBezierSplineNode* straightPath()
{
    eBezierSplineNode* path = straightPath(ePoint3(0, 0, 0), ePoint3(100, 0, 0));
    path->setName("path");
    return path;
}

// A level with the path (in its frame) and a camera at kCameraAt looking
// along kView whose path controller has every setting away from its default.
struct Level {
    eRef<eGroup> root{new eGroup("level", nullptr)};
    eCamera* camera = nullptr;
    eBezierSplineNode* path = nullptr;
    ePathCamCtrl* ctrl = nullptr;

    Level()
    {
        ensureEngine();
        auto* frame = new eTransform("pathFrame", root);
        frame->local = frame->setWorld(eSRP(eQuat(0, 0, 0, 1), kPathFrame, 1.0f));
        path = straightPath();
        frame->attachChild(path, -1);
        camera = new eCamera(eString("cam"));
        root->attachChild(camera, -1);
        camera->setDir(kView);
        camera->local = camera->setWorld(eSRP(camera->local.rotation, kCameraAt, 1.0f));
        ctrl = new ePathCamCtrl(camera);
        camera->attachCtrl(ctrl);
        ctrl->path = path;
        ctrl->storedPosition = ePoint3(1, 2, 3);
        ctrl->distanceMode = 1;
        ctrl->distanceWithHeight = true;
        ctrl->detachAtEnd = false;
        ctrl->extendBeforeStart = true;
        ctrl->extendAfterEnd = true;
        ctrl->eyeMode = 2;
        ctrl->heightOffset = 55.0f;
        ctrl->sideLimitMin = -5.0f;
        ctrl->sideLimitMax = 7.0f;
        ctrl->parameter = 0.25f;
        ctrl->searchType = PATH_SEARCH_BKW;
    }
};

ePathCamCtrl* ctrlIn(eGroup* level)
{
    auto* camera = static_cast<eCamera*>(level->findNode(eString("cam")));
    return camera ? asPathCamCtrl(camera->cameraCtrl) : nullptr;
}

std::vector<unsigned char> saved(eGroup* level, int version)
{
    eArchive out;
    out.saveBegin(version, false);
    eObject* root = level;
    out.serializeObject(root);
    out.saveClose();
    return std::vector<unsigned char>(out.buffer, out.buffer + out.fill);
}

eRef<eGroup> loaded(const std::vector<unsigned char>& bytes)
{
    eArchiveMemoryBlock block;
    block.data = bytes.data();
    block.size = unsigned(bytes.size());
    eObject* o = eArchive::load(block.name(), eArchive::kOldestVersion, eArchive::kCurrentVersion, false);
    EXPECT_TRUE(o && o->instanceOf(&eGroup::_TypeInfo));
    return eRef<eGroup>(static_cast<eGroup*>(o));
}

// Reads the words of a record in order.
struct RecordReader {
    const std::vector<unsigned char>& bytes;
    size_t at;
    unsigned word()
    {
        unsigned w = 0;
        std::memcpy(&w, bytes.data() + at, 4);
        at += 4;
        return w;
    }
    float real()
    {
        float f;
        std::memcpy(&f, bytes.data() + at, 4);
        at += 4;
        return f;
    }
    unsigned byte() { return bytes[at++]; }
};

} // namespace

// Saved and read back, in the current version and in the last one without
// the tail: the record holds its fields in the file's order, the tail only
// from version 124 on (older files get 180 and both extensions off), and
// neither the side limits, the camera target nor the search type.
TEST(PathCamCtrl, RecordRoundTrip)
{
    const struct {
        int version;
        bool tail;
        float heightOffset;
        bool extended;
    } kCases[] = {
        {eArchive::kCurrentVersion, true, 55.0f, true},
        {124, true, 55.0f, true},
        {123, false, 180.0f, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.version);
        Level level;
        eRef<StubFollow> target(new StubFollow);
        level.ctrl->setCameraTarget(target);
        const std::vector<unsigned char> bytes = saved(level.root, c.version);

        // The record: after the class id, in this order.
        const unsigned char id[4] = {0x71, 0x56, 0x45, 0x12};
        auto found = std::search(bytes.begin(), bytes.end(), id, id + 4);
        ASSERT_NE(found, bytes.end());
        RecordReader r{bytes, size_t(found - bytes.begin()) + 4};
        EXPECT_GE(r.word(), 2u); // the camera, met before
        EXPECT_EQ(r.word(), 1u); // the dropped reference: null
        EXPECT_EQ(r.real(), 0.25f);
        EXPECT_EQ(r.word(), 2u);  // eye mode
        EXPECT_GE(r.word(), 2u);  // the path, met before
        EXPECT_EQ(r.word(), 1u);  // distance mode
        EXPECT_EQ(r.byte(), 1u);  // distance with height
        EXPECT_EQ(r.byte(), 0u);  // detach at end
        EXPECT_EQ(r.real(), 1.0f);
        EXPECT_EQ(r.real(), 2.0f);
        EXPECT_EQ(r.real(), 3.0f);
        if (c.tail) {
            EXPECT_EQ(r.real(), 55.0f);
            EXPECT_EQ(r.byte(), 1u);
            EXPECT_EQ(r.byte(), 1u);
        }

        eRef<eGroup> back = loaded(bytes);
        ePathCamCtrl* ctrl = ctrlIn(back);
        ASSERT_NE(ctrl, nullptr);
        EXPECT_EQ(ctrl->camera.get(), back->findNode(eString("cam")));
        EXPECT_EQ(static_cast<eNode*>(ctrl->path), back->findNode(eString("path")));
        EXPECT_EQ(ctrl->parameter, 0.25f);
        EXPECT_EQ(ctrl->eyeMode, 2);
        EXPECT_EQ(ctrl->distanceMode, 1);
        EXPECT_TRUE(ctrl->distanceWithHeight);
        EXPECT_FALSE(ctrl->detachAtEnd);
        EXPECT_EQ(ctrl->storedPosition, ePoint3(1, 2, 3));
        EXPECT_EQ(ctrl->heightOffset, c.heightOffset);
        EXPECT_EQ(ctrl->extendBeforeStart, c.extended);
        EXPECT_EQ(ctrl->extendAfterEnd, c.extended);
        EXPECT_EQ(ctrl->sideLimitMin, -9999.0f);
        EXPECT_EQ(ctrl->sideLimitMax, 9999.0f);
        EXPECT_EQ(ctrl->cameraTarget.get(), nullptr);
        EXPECT_EQ(ctrl->searchType, PATH_SEARCH_NONE);
    }
}

// A level saved with the reference `at` bytes into the path controller's
// record pointing at some other earlier object, the level's root.
static std::vector<unsigned char> withRootAt(size_t at)
{
    Level level;
    std::vector<unsigned char> bytes = saved(level.root, eArchive::kCurrentVersion);
    const unsigned char id[4] = {0x71, 0x56, 0x45, 0x12};
    auto found = std::search(bytes.begin(), bytes.end(), id, id + 4);
    EXPECT_NE(found, bytes.end());
    const unsigned root = 2; // the object numbered 0
    if (found != bytes.end())
        std::memcpy(&*(found + 4 + at), &root, 4);
    return bytes;
}

// A record whose camera is some other earlier object (here the level's
// root) is refused rather than taken for a camera.
TEST(PathCamCtrl, ACameraOfAnotherClassIsFatal)
{
    const std::vector<unsigned char> bytes = withRootAt(0);
    EXPECT_EXIT(loaded(bytes), ExitedWithCode(1), "ePathCamCtrl: the camera is a eGroup, not an eCamera");
}

// So is a path that is some other earlier object.
TEST(PathCamCtrl, APathOfAnotherClassIsFatal)
{
    // After the camera, the dropped reference, the parameter and the eye mode.
    const std::vector<unsigned char> bytes = withRootAt(16);
    EXPECT_EXIT(loaded(bytes), ExitedWithCode(1), "archive object of class eGroup where eBezierSplineNode is expected");
}

// A copy keeps every setting, names the copies of its camera and path, and
// starts without a camera target at the path's start.
TEST(PathCamCtrl, CloneStartsAfresh)
{
    Level level;
    eRef<StubFollow> target(new StubFollow);
    level.ctrl->setCameraTarget(target);
    eCloner cloner(eCloner::ShareData);
    eRef<eGroup> copy(static_cast<eGroup*>(cloner.cloneObject(level.root)));
    ePathCamCtrl* ctrl = ctrlIn(copy);
    ASSERT_NE(ctrl, nullptr);
    ASSERT_NE(ctrl, level.ctrl);
    EXPECT_EQ(ctrl->camera.get(), copy->findNode(eString("cam")));
    EXPECT_EQ(static_cast<eNode*>(ctrl->path), copy->findNode(eString("path")));
    EXPECT_NE(static_cast<eBezierSplineNode*>(ctrl->path), level.path);
    EXPECT_EQ(ctrl->cameraTarget.get(), nullptr);
    EXPECT_EQ(ctrl->parameter, 0.0f);
    EXPECT_EQ(ctrl->storedPosition, ePoint3(1, 2, 3));
    EXPECT_EQ(ctrl->distanceMode, 1);
    EXPECT_TRUE(ctrl->distanceWithHeight);
    EXPECT_FALSE(ctrl->detachAtEnd);
    EXPECT_TRUE(ctrl->extendBeforeStart);
    EXPECT_TRUE(ctrl->extendAfterEnd);
    EXPECT_EQ(ctrl->eyeMode, 2);
    EXPECT_EQ(ctrl->heightOffset, 55.0f);
    EXPECT_EQ(ctrl->sideLimitMin, -5.0f);
    EXPECT_EQ(ctrl->sideLimitMax, 7.0f);
}

// Where eval puts the view: without a path at the camera, looking at its
// look-at target or else along its view; without a camera target on the
// path by time with the camera's view at that time; with both (and no
// travel budget) at the path point of the parameter, the direction left to
// the game camera.
TEST(PathCamCtrl, EvalPlacesTheView)
{
    const ePoint3 kLookAt(100, 200, 0);
    const ePoint3 kUntouched(0, 1, 0);
    const struct {
        const char* name;
        bool path, target;
        const ePoint3* lookAt; // where the camera's look-at target stands, if it has one
        float t;
        ePoint3 eye, direction;
    } kCases[] = {
        {"no path", false, false, nullptr, 0.0f, kCameraAt, kView.normalize()},
        {"no path, a look-at target", false, false, &kLookAt, 0.0f, kCameraAt, (kLookAt - kCameraAt).normalize()},
        {"no path, looking at itself", false, false, &kCameraAt, 0.0f, kCameraAt, kUntouched},
        {"no path, a camera target", false, true, nullptr, 0.0f, kCameraAt, kView.normalize()},
        {"a path by time", true, false, nullptr, 0.75f, pathPoint(0.75f), kView.normalize() * 600.0f},
        // The camera's own view is not defined with a look-at target.
        {"a path by time, a look-at target", true, false, &kLookAt, 0.75f, pathPoint(0.75f),
         (kLookAt - pathPoint(0.75f)).normalize()},
        {"a path and a camera target, no travel", true, true, nullptr, 0.75f, pathPoint(0.25f), kUntouched},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Level level;
        level.ctrl->eyeMode = 0;
        eRef<StubFollow> target(new StubFollow);
        if (c.lookAt) {
            auto* lookAt = new eTransform("lookAt", level.root);
            lookAt->local = lookAt->setWorld(eSRP(eQuat(0, 0, 0, 1), *c.lookAt, 1.0f));
            level.camera->lookAtTarget = lookAt;
        }
        if (!c.path)
            level.ctrl->path = nullptr;
        if (c.target)
            level.ctrl->setCameraTarget(target);
        eObserver view("Observer", ePoint3(0, 0, 0), 0, 0);
        view.direction = kUntouched;
        level.ctrl->eval(&view, 0.0f, c.t);
        expectNear(view.local.position, c.eye, 1e-3f);
        // The camera's rotation holds its view to about 1e-4.
        expectNear(view.direction, c.direction, 1e-3f * std::max(1.0f, c.direction.length()));
    }
}

// A blend along the path may end only past 0.99, with detach at end set and
// a placement controller on the camera.
TEST(PathCamCtrl, CanDetach)
{
    const struct {
        bool placed, detachAtEnd;
        float parameter;
        bool expected;
    } kCases[] = {
        {true, true, 0.99f, false},  {true, true, 0.9901f, true}, {true, true, 1.5f, true},
        {false, true, 1.0f, false},  {true, false, 1.0f, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.placed << c.detachAtEnd << " " << c.parameter);
        Level level;
        if (c.placed)
            level.camera->ctrl = new eSRPCombineCtrl(nullptr, nullptr, nullptr);
        level.ctrl->detachAtEnd = c.detachAtEnd;
        level.ctrl->parameter = c.parameter;
        EXPECT_EQ(level.ctrl->canDetach(), c.expected);
    }
}

// reset2 does nothing without a camera target; otherwise the parameter
// goes to the path's start (the target, at the origin, is nowhere at the
// optimal distance), the search type is kept only when a path and a type
// are given, and the eye goes to the path.
TEST(PathCamCtrl, Reset2)
{
    const ePoint3 kFar(-1, -1, -1);
    const struct {
        const char* name;
        bool target, path;
        int type; // -1: reset
        float parameter;
        ePathSearchType searchType;
        ePoint3 eye;
    } kCases[] = {
        {"no camera target", false, true, PATH_SEARCH_FWD, 0.25f, PATH_SEARCH_BKW, kFar},
        {"no path", true, false, PATH_SEARCH_FWD, 0.0f, PATH_SEARCH_BKW, kFar},
        {"type none", true, true, PATH_SEARCH_NONE, 0.0f, PATH_SEARCH_BKW, pathPoint(0.0f)},
        {"reset", true, true, -1, 0.0f, PATH_SEARCH_BKW, pathPoint(0.0f)},
        {"forward", true, true, PATH_SEARCH_FWD, 0.0f, PATH_SEARCH_FWD, pathPoint(0.0f)},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Level level;
        level.ctrl->eyeMode = 0;
        eRef<StubFollow> target(new StubFollow);
        if (c.target)
            level.ctrl->setCameraTarget(target);
        if (!c.path)
            level.ctrl->path = nullptr;
        eObserver view("Observer", kFar, 0, 0);
        if (c.type < 0)
            level.ctrl->reset(&view);
        else
            level.ctrl->reset2(&view, ePathSearchType(c.type));
        EXPECT_EQ(level.ctrl->parameter, c.parameter);
        EXPECT_EQ(level.ctrl->searchType, c.searchType);
        expectNear(view.local.position, c.eye, 1e-3f);
    }
}

// "setSideMoveLimits" reaches the controller through its camera and sets
// both limits; a parameter of another kind changes nothing; the controller
// answers no other message.
TEST(PathCamCtrl, SideMoveLimits)
{
    Level level;
    eRefMsg limits("setSideMoveLimits", new eFloatPair(-30.0f, 40.0f));
    EXPECT_EQ(level.camera->vhandler(&limits), 1);
    EXPECT_EQ(level.ctrl->sideLimitMin, -30.0f);
    EXPECT_EQ(level.ctrl->sideLimitMax, 40.0f);

    eRefMsg wrong("setSideMoveLimits", new eFloat(3.0f));
    testing::internal::CaptureStdout();
    EXPECT_EQ(level.ctrl->vhandler(&wrong), 1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("WARNING: setSideMoveLimits"), std::string::npos);
    EXPECT_EQ(level.ctrl->sideLimitMin, -30.0f);
    EXPECT_EQ(level.ctrl->sideLimitMax, 40.0f);

    eMsg other("cut_to_camera");
    EXPECT_EQ(level.ctrl->vhandler(&other), -1);
}

// A path camera takes no look-at target from its camera.
TEST(PathCamCtrl, SetTargetIsFatal)
{
    Level level;
    EXPECT_EXIT(level.camera->setLookAtTarget(nullptr), ExitedWithCode(1), "< NOT implemented!!! >");
}

// The game camera hands its camera target (after a pending follow
// controller change) to a path camera it cuts or blends to, which places
// its parameter by the request's search type; while the path camera is
// shown, a new follow controller's target reaches it too; and a path camera
// entry that carries the target and can detach blends back to the follow
// controller.
TEST(PathCamCtrl, GameCameraHandsOverTheTarget)
{
    camrig::ShakeDisc disc;
    eRef<eGameCamera> cam(new eGameCamera(eString("camera")));
    eRef<StubFollow> follow(new StubFollow), next(new StubFollow);
    cam->setFollowCtrl(follow, true);
    cam->checkFollowCtrlChange();

    Level level;
    level.ctrl->eyeMode = 0;
    level.camera->followsTarget = true;
    level.ctrl->searchType = PATH_SEARCH_NONE;
    level.ctrl->detachAtEnd = true;
    level.ctrl->parameter = 0.5f;
    // A change scheduled before the cut is applied first.
    cam->setFollowCtrl(next, false);
    eRefMsg cut("cut_to_camera_fwd_search", level.camera);
    EXPECT_EQ(cam->vhandler(&cut), 1);
    EXPECT_EQ(cam->getFollowCtrl(), static_cast<StubFollow*>(next));
    EXPECT_EQ(level.ctrl->cameraTarget.get(), static_cast<StubFollow*>(next));
    EXPECT_EQ(level.ctrl->parameter, 0.0f);
    EXPECT_EQ(level.ctrl->searchType, PATH_SEARCH_FWD);
    EXPECT_EQ(cam->local.position, pathPoint(0.0f));

    cam->setFollowCtrl(follow, false);
    cam->checkFollowCtrlChange();
    EXPECT_EQ(level.ctrl->cameraTarget.get(), static_cast<StubFollow*>(follow));

    // Near the path's end with a placement controller: one frame and the
    // view blends back; an entry without the target stays.
    for (bool follows : {true, false}) {
        SCOPED_TRACE(follows);
        level.camera->followsTarget = follows;
        level.camera->ctrl = new eSRPCombineCtrl(nullptr, nullptr, nullptr);
        // No travel: the eye stays at the end, far from the target.
        level.camera->pathSpeed = 0.0f;
        cam->cutTo(level.camera, PATH_SEARCH_NONE);
        level.ctrl->parameter = 1.0f;
        cam->evalFrame(0.5f, 0.0f);
        ASSERT_EQ(cam->blendCount, follows ? 2 : 1);
        EXPECT_EQ(static_cast<eCamera*>(cam->newestEntry()->slaveCamera), follows ? nullptr : level.camera);
    }

    // A blend hands the target over too.
    eRef<eCamera> other(new eCamera(eString("other")));
    auto* otherCtrl = new ePathCamCtrl(other);
    other->attachCtrl(otherCtrl);
    otherCtrl->parameter = 0.5f;
    cam->blendTo(other, PATH_SEARCH_BKW);
    EXPECT_EQ(otherCtrl->cameraTarget.get(), static_cast<StubFollow*>(follow));
    EXPECT_EQ(otherCtrl->parameter, 0.0f);
}
