// The follow camera's first-person view, driven by logical button 5: its
// clock in and out, the actor hidden and shown again facing the view, the
// two events, what keeps it from starting, ending at once on a cut, the
// zoom, and the look-at step that moves the observer into the look-at point.
#include "followRig.h"
#include "game/camera/SecondCameraTarget.h"
#include "platform/pad_gcn.h"

#include <cmath>
#include <string>

using namespace followrig;

namespace {

// Plays logical button 5 into the static pad state and steps svUpdate by hand, so the view's clock
// can be stopped at an exact value and compared with the actor, the fov and the events at that
// moment. Calls within a test build on each other, because the clock, the enable flag and the fov
// live on in follow and camera from one table row to the next. The events gathered are handed over
// by heard() and then forgotten, so a test calls it to drop earlier ones before a comparison. The
// zoom and look-at tests first bring the clock to its full length, then call their own step
// directly.
class FollowSubjectiveTest : public FollowHeroTest {
protected:
    void SetUp() override
    {
        FollowHeroTest::SetUp();
        EXPECT_EQ(hero->h.send("enableSubjectiveView"), 1);
        // Drops anything heard while enabling, so the first comparison sees only the view's own
        // events.
        hero->h.heard();
        // With a time step of 1, one svUpdate moves the clock by one unit and step counts read as
        // times.
        follow->_dt = 1.0f;
    }
    void TearDown() override
    {
        // The pad is static and outlives the fixture, so a button left held would reach the next
        // test.
        hold(false);
        FollowHeroTest::TearDown();
    }
    static void hold(bool down)
    {
        eInputManager::_activePad = 0;
        // Wiping the whole status also clears the sticks and the other buttons, leaving button 5
        // as the only input.
        eInputManager::Pad[0] = PADStatus{};
        eInputManager::Pad[0].button = down ? eInputManager::buttonBit(5) : 0;
    }
    // n steps of the clock with the button held or not.
    void steps(int n, bool down)
    {
        hold(down);
        for (int i = 0; i < n; ++i)
            follow->svUpdate(true);
    }
    bool actorShown() const { return (hero->h.actor->flags & NODE_VISIBLE) != 0; }
};

} // namespace

TEST_F(FollowSubjectiveTest, HoldingAndReleasingRunTheClockThroughTheTogglePoints)
{
    // Each row: steps taken with the button held or released, then the
    // state reached.
    const struct {
        const char* what;
        int n;
        bool down;
        float time;
        bool shown, binoculars;
        const char* events;
    } rows[] = {
        {"the press starts it", 1, true, 1, true, false, "beginSubjectiveView"},
        {"still shown at 15", 14, true, 15, true, false, ""},
        {"hidden past 15", 1, true, 16, false, true, ""},
        {"held at the full length", 20, true, 30, false, true, ""},
        {"out: the binoculars stay at 20", 10, false, 20, false, true, ""},
        {"and go below it", 1, false, 19, false, false, ""},
        {"the actor stays hidden at 3", 16, false, 3, false, false, ""},
        {"and comes back below it", 1, false, 2, true, false, ""},
        {"the end", 2, false, 0, true, false, "endSubjectiveView"},
        {"stays off", 3, false, 0, true, false, ""},
    };
    // The rows are one continuous run, so their order matters: 1 + 14 + 1 gives 16, 20 more stop
    // at 30 instead of 36, and 10 and 1 released steps give 20 and 19. The toggle points depend on
    // the direction: the actor hides past 15 on the way in but returns only below 3 on the way
    // out.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        steps(row.n, row.down);
        EXPECT_EQ(follow->_svTime, row.time);
        EXPECT_EQ(actorShown(), row.shown);
        EXPECT_EQ(follow->_actorShown, row.shown);
        EXPECT_EQ(follow->_binocularsShown, row.binoculars);
        EXPECT_EQ(hero->h.heard(), row.events);
    }
    // The ratio runs against the clock: 1 with the view off, 0 at the full length.
    EXPECT_EQ(follow->_svRatio, 1.0f);
}

TEST_F(FollowSubjectiveTest, AShortPressSendsBothEventsButNeverHides)
{
    // Ten steps stay short of the hiding point past 15, and ten released ones bring the clock back
    // to 0.
    steps(10, true);
    EXPECT_TRUE(follow->isInSubjectiveView());
    steps(10, false);
    EXPECT_EQ(hero->h.heard(), "beginSubjectiveView endSubjectiveView");
    EXPECT_TRUE(actorShown());
    EXPECT_FALSE(follow->_binocularsShown);
    EXPECT_FALSE(follow->isInSubjectiveView());
    // A press while leaving reverses it without a second begin.
    steps(5, true);
    // 5 - 2 + 1 = 4: the clock never gets back to 0, so no end is sent and the new press is no new
    // beginning.
    steps(2, false);
    steps(1, true);
    EXPECT_EQ(follow->_svTime, 4.0f);
    EXPECT_EQ(hero->h.heard(), "beginSubjectiveView");
}

TEST_F(FollowSubjectiveTest, TheActorComesBackFacingTheViewUnlessItIsVertical)
{
    const struct {
        const char* what;
        ePoint3 view;
        bool turned;
    } rows[] = {
        {"looking along +x", ePoint3(1, 0, 0), true},
        {"looking along +y, a little down", ePoint3(0, 1, -0.5f), true},
        {"straight down", ePoint3(0, 0, -1), false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // A heading of 30 degrees matches none of the views, so an actor that was not turned
        // cannot pass by chance.
        hero->place(ePoint3(0, 0, 0), units(30.0f));
        const eQuat before = hero->h.actor->world.rotation;
        steps(30, true);
        // The view must be set before the way out, since the actor takes its heading from it when
        // it reappears below 3.
        camera->setDir(row.view.normalize());
        steps(30, false);
        ASSERT_TRUE(actorShown());
        // The actor faces its -y.
        const ePoint3 facing = hero->h.actor->world.rotation * ePoint3(0, -1, 0);
        ePoint3 want = row.view;
        // Only the heading counts: (0, 1, -0.5) flattens to (0, 1, 0). Straight down flattens to
        // zero and has no heading, so that row expects the old rotation instead.
        want.z = 0;
        want = want.normalize();
        if (!row.turned)
            want = before * ePoint3(0, -1, 0);
        expectNear(facing, want, 1e-3f);
        expectNear(hero->h.actor->local.rotation * ePoint3(0, -1, 0), want, 1e-3f);
    }
}

TEST_F(FollowSubjectiveTest, ASecondTargetALevelCameraOrTheLockKeepItFromStarting)
{
    const struct {
        const char* what;
        bool enabled, secondTarget, levelCamera;
    } rows[] = {
        {"not enabled", false, false, false},
        {"a second target turns the view", true, true, false},
        {"a level camera is the newest view", true, false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        follow->_svEnabled = row.enabled;
        follow->_secondTargetActive = row.secondTarget;
        eRef<eCamera> level = camrig::levelCamera("level", ePoint3(500, 0, 100));
        if (row.levelCamera)
            camera->cutTo(level, PATH_SEARCH_NONE);
        steps(5, true);
        EXPECT_EQ(follow->_svTime, 0.0f);
        EXPECT_EQ(hero->h.heard(), "");
        if (row.levelCamera) {
            // (Cutting to a level camera ends a running view at once.)
            camera->cutTo(nullptr, PATH_SEARCH_NONE);
            continue;
        }
        // Once on, the same condition makes it leave.
        follow->_svEnabled = true;
        // Lifts the row's condition so the clock can reach 5, then puts it back. With the button
        // still held, the next step counts down to 4.
        follow->_secondTargetActive = false;
        steps(5, true);
        follow->_svEnabled = row.enabled;
        follow->_secondTargetActive = row.secondTarget;
        steps(1, true);
        EXPECT_EQ(follow->_svTime, 4.0f);
        follow->_svEnabled = true;
        follow->_secondTargetActive = false;
        // Ten released steps more than cover the remaining 4, and dropping the events lets the
        // next row start from 0 with nothing pending.
        steps(10, false);
        hero->h.heard();
    }
}

TEST_F(FollowSubjectiveTest, ACutEndsItAtOnceAndARestartLocksIt)
{
    steps(30, true);
    ASSERT_FALSE(actorShown());
    // A value away from the default, so that the check after the cut shows the fov being put back.
    camera->fov = 20.0f;
    hero->h.heard();
    follow->cut();
    EXPECT_EQ(follow->_svTime, 0.0f);
    EXPECT_EQ(follow->_svRatio, 1.0f);
    EXPECT_TRUE(actorShown());
    EXPECT_FALSE(follow->_binocularsShown);
    EXPECT_EQ(camera->fov, follow->_defaultFov);
    EXPECT_EQ(hero->h.heard(), "endSubjectiveView");
    // Another camera taking the view ends it too.
    steps(20, true);
    // Drops the begin of this second run, leaving only the end to compare.
    hero->h.heard();
    follow->notifyCutToOtherCamera(nullptr);
    EXPECT_EQ(follow->_svTime, 0.0f);
    EXPECT_EQ(hero->h.heard(), "endSubjectiveView");
    // After a restart the mode must be enabled again.
    follow->restart();
    steps(5, true);
    EXPECT_EQ(follow->_svTime, 0.0f);
}

TEST_F(FollowSubjectiveTest, TheZoomNarrowsAndWidensOnlyInTheFullViewWithin5To75)
{
    follow->_defaultFov = 60.0f;
    steps(30, true);
    ASSERT_EQ(follow->_svRatio, 0.0f);
    EXPECT_EQ(follow->_svFov, 60.0f) << "starts from the default";
    const struct {
        float third;
        int times;
        float fov;
    } rows[] = {{10, 2, 50}, {10, 20, 5}, {-40, 10, 75}, {4, 1, 73}};
    // Each call takes half of third off the fov: 60 - 2 x 5 = 50, then 20 calls stop at 5, ten
    // calls of +20 stop at 75, and 75 - 2 = 73.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.fov);
        camera->steering[2] = row.third;
        for (int i = 0; i < row.times; ++i)
            follow->updateSubjectiveFov();
        EXPECT_EQ(follow->_svFov, row.fov);
        EXPECT_EQ(camera->fov, row.fov);
    }
    // During the way out the view blends back to the default.
    camera->steering[2] = 0;
    steps(15, false);
    follow->updateSubjectiveFov();
    EXPECT_EQ(follow->_svFov, 73.0f);
    // A ratio of 0 gives the zoomed 73 and a ratio of 1 the default 60, so the fov moves without a
    // jump while _svFov itself stays at 73.
    EXPECT_NEAR(camera->fov, follow->_svRatio * (60.0f - 73.0f) + 73.0f, 1e-4f);
    EXPECT_GT(follow->_svRatio, 0.0f);
}

TEST_F(FollowSubjectiveTest, InTheFullViewTheObserverStandsInTheLookAtPointAtTheSubjectivePitch)
{
    steps(30, true);
    follow->_svPitch = 200.0f; // 45 degrees up
    follow->setEye(ePoint3(0, 280, 180));
    // Set beforehand so that the last check proves applyLookAtPoint clears it.
    follow->_updated = true;
    const ePoint3 point(0, 0, 120);
    follow->applyLookAtPoint(camera, point);
    expectNear(camera->local.position, point, 1e-3f);
    // The direction has unit length, so asin of its z is the pitch. The line from the old eye to
    // the point falls by about 12 degrees, so 45 up can only come from _svPitch.
    EXPECT_NEAR(std::asin(camera->direction.z), 3.14159265f / 4, 1e-3f);
    EXPECT_FALSE(follow->_updated);
}
