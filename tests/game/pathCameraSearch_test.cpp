// The path camera's searches on a straight path along x, 1,000 long, where
// the parameter is x / 1000: the distance it keeps in its two modes, the
// placement after a cut by search type (two solutions, two close ones
// between samples, none), which candidate replaces the kept root, the
// refused nesting, the frame's budget-bounded step (at W, no budget, held
// at the end or run past it, too far and too near), the eye modes with the
// side limits, the path direction, a path without knots and the quick save.
#include "archiveBytes.h"
#include "cameraRig.h"
#include "core/messages.h"
#include "game/camera/PathCameraCtrl.h"
#include "straightPath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

using camrig::expectNear;

namespace {

// A camera target standing where the test puts it.
class PlacedTarget : public eCameraTarget {
public:
    ePoint3 at{0.0f, 0.0f, 0.0f};
    ePoint3 getTargetPos() override { return at; }
};

struct Rig {
    eRef<eCamera> camera{new eCamera(eString("cam"))};
    eRef<ePathCamCtrl> ctrl;
    eRef<PlacedTarget> target{new PlacedTarget};
    eObserver view{"Observer", ePoint3(0, 0, 0), 0, 0};

    explicit Rig(float W = 500.0f, const ePoint3& end = ePoint3(1000, 0, 0))
    {
        ensureEngine();
        ctrl = new ePathCamCtrl(camera);
        camera->attachCtrl(ctrl);
        ctrl->path = straightPath(ePoint3(0, 0, 0), end);
        ctrl->distanceMode = 1;
        camera->optimalDistance = W;
        ctrl->setCameraTarget(target);
    }
};

} // namespace

// Straight and along the path, with and without height, on a path that
// climbs: target (300, 400, 600) against the path point (200, 0, 100).
TEST(PathCamSearch, TargetDistance)
{
    const struct {
        int mode;
        bool height;
        float expected;
    } kCases[] = {
        {1, true, std::sqrt(420000.0f)},
        {1, false, std::sqrt(170000.0f)},
        {0, false, 100.0f},
        {0, true, 350000.0f / std::sqrt(1250000.0f)},
        {2, true, 350000.0f / std::sqrt(1250000.0f)},
    };
    Rig rig(500.0f, ePoint3(1000, 0, 500));
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.height);
        rig.ctrl->distanceMode = c.mode;
        rig.ctrl->distanceWithHeight = c.height;
        EXPECT_NEAR(rig.ctrl->targetDistance(ePoint3(300, 400, 600), ePoint3(200, 0, 100), 0.2f), c.expected,
                    1e-3f);
    }
}

// The first placement after a cut, by search type. With the target at
// (500, 300) and W 500 the path meets W at 0.1 and 0.9; with the target at
// (430, 100) and W 110 it dips below W only between two samples (0.384 and
// 0.476), which the refinement round the slope change finds.
TEST(PathCamSearch, FirstPlacementBySearchType)
{
    const ePoint3 kWide(500, 300, 0), kNarrow(430, 100, 0);
    const float kNarrowLo = 0.43f - std::sqrt(110.0f * 110.0f - 100.0f * 100.0f) / 1000.0f;
    const float kNarrowHi = 0.43f + std::sqrt(110.0f * 110.0f - 100.0f * 100.0f) / 1000.0f;
    const struct {
        const char* name;
        ePoint3 target;
        float W;
        ePathSearchType type;
        ePoint3 eye;
        float expected;
    } kCases[] = {
        {"forward", kWide, 500.0f, PATH_SEARCH_FWD, ePoint3(950, 0, 0), 0.1f},
        {"backward", kWide, 500.0f, PATH_SEARCH_BKW, ePoint3(0, 0, 0), 0.9f},
        {"both ways, eye near the end", kWide, 500.0f, PATH_SEARCH_BIDIR, ePoint3(950, 0, 0), 0.9f},
        {"both ways, eye near the start", kWide, 500.0f, PATH_SEARCH_BIDIR, ePoint3(0, 0, 0), 0.1f},
        {"close pair, forward", kNarrow, 110.0f, PATH_SEARCH_FWD, ePoint3(0, 0, 0), kNarrowLo},
        {"close pair, backward", kNarrow, 110.0f, PATH_SEARCH_BKW, ePoint3(0, 0, 0), kNarrowHi},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Rig rig(c.W);
        rig.target->at = c.target;
        rig.view.local.position = c.eye;
        testing::internal::CaptureStdout();
        rig.ctrl->reset2(&rig.view, c.type);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_NEAR(rig.ctrl->parameter, c.expected, 1e-4f);
        EXPECT_EQ(rig.ctrl->searchType, c.type);
        expectNear(rig.view.local.position, ePoint3(1000.0f * c.expected, 0, 0), 0.1f);
        EXPECT_EQ(ePathCamCtrl::_RecursionDepth, 0);
    }
}

// Nowhere at W: the warning and the path's start.
TEST(PathCamSearch, NoSolutionWarnsAndStartsAtZero)
{
    Rig rig(500.0f);
    rig.target->at = ePoint3(500, 800, 0);
    rig.ctrl->parameter = 0.6f;
    testing::internal::CaptureStdout();
    rig.ctrl->reset2(&rig.view, PATH_SEARCH_BIDIR);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "WARNING: ePathCameraCtrl::findFirstOptimal(): no solution, using time = 0.\n");
    EXPECT_EQ(rig.ctrl->parameter, 0.0f);
}

// A negative candidate never; the first one always; then by search type,
// an equal value never.
TEST(PathCamSearch, AcceptBetterRoot)
{
    const struct {
        ePathSearchType type;
        float root, rootDist, candidate;
        bool accepted;
    } kCases[] = {
        {PATH_SEARCH_FWD, -1.0f, -1.0f, -0.5f, false}, {PATH_SEARCH_FWD, -1.0f, -1.0f, 0.7f, true},
        {PATH_SEARCH_FWD, 0.5f, 0.0f, 0.4f, true},     {PATH_SEARCH_FWD, 0.5f, 0.0f, 0.5f, false},
        {PATH_SEARCH_FWD, 0.5f, 0.0f, 0.6f, false},    {PATH_SEARCH_BKW, 0.5f, 0.0f, 0.6f, true},
        {PATH_SEARCH_BKW, 0.5f, 0.0f, 0.5f, false},    {PATH_SEARCH_BKW, 0.5f, 0.0f, 0.4f, false},
        {PATH_SEARCH_BIDIR, 0.5f, 300.0f, 0.2f, true}, {PATH_SEARCH_BIDIR, 0.5f, 200.0f, 0.2f, false},
        {PATH_SEARCH_BIDIR, 0.5f, 100.0f, 0.2f, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.root << " " << c.rootDist << " " << c.candidate);
        Rig rig;
        rig.ctrl->searchType = c.type;
        // The candidate 0.2 lies 200 from this eye.
        rig.view.local.position = ePoint3(0, 0, 0);
        float root = c.root, rootDist = c.rootDist;
        EXPECT_EQ(rig.ctrl->acceptBetterRoot(&rig.view, root, rootDist, c.candidate), c.accepted);
        EXPECT_EQ(root, c.accepted ? c.candidate : c.root);
        if (c.accepted) {
            EXPECT_NEAR(rootDist, 1000.0f * c.candidate, 1e-3f);
        }
    }
}

// Past four nested calls a call is refused: no candidate (-1, never 0, which
// would be taken for a root at the path's start), the counter untouched and
// the line once a run.
TEST(PathCamSearch, RefusedNestingGivesNoCandidate)
{
    Rig rig;
    rig.target->at = ePoint3(0, 500, 0); // W at parameter 0 exactly
    ePathCamCtrl::_RecursionDepth = 4;
    // Not yet said in this run, whatever ran before; put back afterwards.
    const bool warnedBefore = std::exchange(ePathCamCtrl::_RecursionWarned, false);
    testing::internal::CaptureStdout();
    EXPECT_EQ(rig.ctrl->findFirstOptimalInRange(&rig.view, 0.0f, 1.0f, 0.125f), -1.0f);
    EXPECT_EQ(rig.ctrl->findFirstOptimalInRange(&rig.view, 0.0f, 1.0f, 0.125f), -1.0f);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "ePathCamCtrl::findFirstOptimalInRange(): possible inf recursion. (0, 1)\n");
    EXPECT_EQ(ePathCamCtrl::_RecursionDepth, 4);
    ePathCamCtrl::_RecursionDepth = 0;
    ePathCamCtrl::_RecursionWarned = warnedBefore;
}

// The frame's step: the parameter moves by at most dt x path speed of path
// length towards where the target stands at W, stays where it is at W or
// without a budget, and stops at the end unless the path may run on.
TEST(PathCamSearch, FrameStep)
{
    const struct {
        const char* name;
        float parameter;
        ePoint3 target;
        float W, dt;
        bool extendAfterEnd;
        float expected, tolerance;
    } kCases[] = {
        {"at W", 0.5f, ePoint3(500, 600, 0), 600.0f, 1.0f, false, 0.5f, 0.0f},
        {"no budget", 0.3f, ePoint3(1000, 0, 0), 100.0f, 0.0f, false, 0.3f, 0.0f},
        {"too far, budget short of W", 0.0f, ePoint3(1000, 0, 0), 600.0f, 1.0f, false, 0.2f, 0.002f},
        {"too far, W within the budget", 0.0f, ePoint3(1000, 0, 0), 600.0f, 5.0f, false, 0.4f, 1e-4f},
        {"too far, held at the end", 0.95f, ePoint3(2000, 0, 0), 600.0f, 1.0f, false, 1.0f, 2e-6f},
        {"too far, run past the end", 0.95f, ePoint3(2000, 0, 0), 600.0f, 1.0f, true, 1.15f, 0.002f},
        {"too near, the start behind", 0.05f, ePoint3(60, 0, 0), 100.0f, 1.0f, false, 0.16f, 1e-4f},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Rig rig(c.W);
        rig.camera->pathSpeed = 200.0f;
        rig.target->at = c.target;
        rig.ctrl->parameter = c.parameter;
        rig.ctrl->extendAfterEnd = c.extendAfterEnd;
        testing::internal::CaptureStdout();
        rig.ctrl->eval(&rig.view, c.dt, 0.0f);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        if (c.tolerance == 0.0f)
            EXPECT_EQ(rig.ctrl->parameter, c.expected);
        else
            EXPECT_NEAR(rig.ctrl->parameter, c.expected, c.tolerance);
        expectNear(rig.view.local.position, ePoint3(1000.0f * rig.ctrl->parameter, 0, 0), 0.01f);
    }
}

// A target that walks on past the end: frame after frame the eye comes to
// rest at the end and stays there.
TEST(PathCamSearch, EyeRestsAtTheEnd)
{
    Rig rig(300.0f);
    rig.ctrl->parameter = 0.5f;
    for (int frame = 0; frame < 40; ++frame) {
        rig.target->at = ePoint3(800.0f + 25.0f * float(frame), 0, 0);
        rig.ctrl->eval(&rig.view, 1.0f, 0.0f);
        ASSERT_LE(rig.ctrl->parameter, 1.0f);
    }
    EXPECT_NEAR(rig.ctrl->parameter, 1.0f, 2e-6f);
}

// The eye at parameter 0.5, the point (500, 0, 0), with the target at
// (520, 300, 40): across the path the target lies -300 along (0, -1, 0).
TEST(PathCamSearch, EyeModesAndSideLimits)
{
    const struct {
        int mode;
        float lo, hi;
        ePoint3 eye;
    } kCases[] = {
        {0, -9999.0f, 9999.0f, ePoint3(500, 0, 0)},   {1, -9999.0f, 9999.0f, ePoint3(500, 0, 220)},
        {2, -9999.0f, 9999.0f, ePoint3(500, 300, 220)}, {3, -9999.0f, 9999.0f, ePoint3(500, 300, 0)},
        {2, -50.0f, 80.0f, ePoint3(500, 50, 220)},     {3, 100.0f, 200.0f, ePoint3(500, -100, 0)},
        {3, -400.0f, -350.0f, ePoint3(500, 350, 0)},   {7, -50.0f, 80.0f, ePoint3(500, 50, 220)},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.lo << " " << c.hi);
        Rig rig;
        rig.target->at = ePoint3(520, 300, 40);
        rig.ctrl->parameter = 0.5f;
        rig.ctrl->eyeMode = c.mode;
        eRefMsg msg("setSideMoveLimits", new eFloatPair(c.lo, c.hi));
        EXPECT_EQ(rig.camera->vhandler(&msg), 1);
        rig.ctrl->updateEyeOnPath(&rig.view);
        expectNear(rig.view.local.position, c.eye, 1e-3f);
    }
}

// The path's unit direction at the parameter; zero without a path. A path
// without knots is no path: the eye stands at the camera and no search runs.
TEST(PathCamSearch, DirectionAndAPathWithoutKnots)
{
    Rig rig(500.0f, ePoint3(0, 300, 400));
    rig.ctrl->parameter = 0.5f;
    expectNear(rig.ctrl->getCurrentDir(), ePoint3(0, 0.6f, 0.8f), 1e-6f);

    auto* empty = new eBezierSplineNode;
    empty->addSpline(new eSpline3D);
    rig.ctrl->path = empty;
    EXPECT_EQ(rig.ctrl->getCurrentDir(), ePoint3(0, 0, 0));
    rig.camera->local = rig.camera->setWorld(eSRP(eQuat(0, 0, 0, 1), ePoint3(7, 8, 9), 1.0f));
    rig.ctrl->reset2(&rig.view, PATH_SEARCH_FWD);
    EXPECT_EQ(rig.ctrl->parameter, 0.0f);
    rig.ctrl->eval(&rig.view, 1.0f, 0.0f);
    EXPECT_EQ(rig.view.local.position, ePoint3(7, 8, 9));
}

// The quick save carries the parameter alone, as one float; the camera
// target stays the one the game camera handed over. A saved parameter that
// is no number is refused.
TEST(PathCamSearch, QuickSaveCarriesTheParameterOnly)
{
    const struct {
        float saved, loaded;
        bool warned;
    } kCases[] = {{0.625f, 0.625f, false}, {NAN, 0.0f, true}, {INFINITY, 0.0f, true}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.saved);
        Rig saved, loaded;
        saved.ctrl->parameter = c.saved;
        loaded.ctrl->parameter = 0.5f;
        eArchive out;
        out.saveBegin(eArchive::kCurrentVersion, true);
        saved.ctrl->swapState(out);
        out.saveClose();
        // One float after the header.
        float word;
        std::memcpy(&word, out.buffer + out.fill - 4, 4);
        EXPECT_EQ(std::memcmp(&word, &c.saved, 4), 0);
        const fixture::Bytes bytes(out.buffer, out.buffer + out.fill);

        eArchiveMemoryBlock block = blockOf(bytes);
        eArchive in;
        in.load(block.name());
        in.loadBegin(eArchive::kOldestVersion, eArchive::kCurrentVersion, true);
        testing::internal::CaptureStdout();
        loaded.ctrl->swapState(in);
        const std::string said = testing::internal::GetCapturedStdout();
        in.loadClose();
        EXPECT_EQ(loaded.ctrl->parameter, c.loaded);
        EXPECT_EQ(said.find("WARNING: ePathCamCtrl: the saved parameter") != std::string::npos, c.warned);
        EXPECT_EQ(loaded.ctrl->cameraTarget.get(), static_cast<eCameraTarget*>(loaded.target));
    }
}
