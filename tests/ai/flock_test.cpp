// The flocks: eFlock's eased heading, its move and arrival at navigation
// points, its facing and its leader; eFlockEx's push from the leader, its
// slowdown in the force field and its navigation point checks; eFlockAway's
// flight, its one-point test and its immediate facing; their records.
#include "ai/eFlockAway.h"
#include "ai/flock.h"
#include "ai/flockEx.h"
#include "ai/naviCtrl.h"
#include "ai/naviPoint.h"
#include "archiveBytes.h"
#include "enemyYard.h"
#include "listNavi.h"
#include "patroller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using testing::ExitedWithCode;
using namespace yard;

namespace {

// Compares exactly, component by component, so an expected rotation has to be built with the same
// arithmetic as the controller's. A quaternion and its negation are the same turn but count as
// different here.
bool same(const eQuat& a, const eQuat& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

// Ten by ten free cells, so the map spans 600 units each way. Tests that need walls copy these
// rows and write '#' into the copy; the second index runs east, so rows[4][5] is the cell just
// east of the start, x from 300 to 360.
const std::vector<std::string> kOpen = {
    "..........", "..........", "..........", "..........", "..........",
    "..........", "..........", "..........", "..........", "..........",
};
// The centre of cell (4, 4) of a map of 60-unit cells.
const ePoint3 kMiddle(270.0f, 270.0f, 0.0f);

// A flock member of class F in the middle of the open map, facing -y, the
// hero at `hero`, entered again so that it follows the hero.
template <class F>
struct Member : Yard<F> {
    // The hero is placed only after the base is built, and the leader and the heading are taken at
    // enter. A test that wants other values for these must set them after this constructor, or the
    // enter here overwrites them.
    explicit Member(const ePoint3& heroAt, const std::vector<std::string>& rows = kOpen)
        : Yard<F>(rows, {4, 4})
    {
        this->hero(heroAt);
        this->ctrl->enter(nullptr);
    }
    // Forward is -y in the actor's own space. The distance is the one before scaling: by default a
    // unit step covers 0.8 of it, so pace(10) moves the actor 8.
    void pace(float d) { this->rootMotion(eSRP(eQuat(0, 0, 0, 1), ePoint3(0, -d, 0), 1.0f)); }
    // Only the pull toward (or away from) the target steers.
    void targetOnly()
    {
        // targetForce is left as it is, so a test may still set it to 0 or below. With the map's
        // three pulls weighted 0, walls and neighbours no longer bend the heading and it can be
        // worked out by hand.
        this->ctrl->separation = 0.0f;
        this->ctrl->forceField = 0.0f;
        this->ctrl->boundForceField = 0.0f;
    }
    // The point hangs under the map, where the lookups by name find it. The map is also what keeps
    // it alive: the pointer returned here is good only while the point stays attached.
    eNaviPoint* point(const char* name, const ePoint3& at, const eQuat& r = eQuat(0, 0, 0, 1))
    {
        auto* p = new eNaviPoint(eString(name), nullptr);
        place(p, at, r);
        this->m.map->attachChild(p, -1);
        return p;
    }
};

// A zero vector comes back unchanged instead of being divided by its length, which would give NaN.
ePoint3 unit(const ePoint3& v)
{
    const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return l == 0.0f ? v : ePoint3(v.x / l, v.y / l, v.z / l);
}

// The steering sum of a plain flock member from the map's own pulls.
ePoint3 expectedSum(const eFlock& f, eNPCMap* map, Actor* a, const ePoint3& d, int radius)
{
    // Only the horizontal length counts. For an offset of (0, 0, 80) it is 0, so u keeps x and y
    // at 0 and the target adds nothing; the height is dropped in the result. The pulls are read
    // where the actor stands now, so this must be called before the step that moves it.
    const float l = std::sqrt(d.x * d.x + d.y * d.y);
    const ePoint3 u = l == 0.0f ? d : ePoint3(d.x / l, d.y / l, 0.0f);
    const ePoint3 at = a->getWorldSRP().position;
    const ePoint3 s = map->getSeparationVector(a, nullptr, f.neighbourhood);
    const ePoint3 ff = map->getForceFieldVector(at, radius, true);
    const ePoint3 b = map->getBoundForceVector(at);
    return ePoint3(f.targetForce * u.x + f.separation * s.x + f.forceField * ff.x + f.boundForceField * b.x,
                   f.targetForce * u.y + f.separation * s.y + f.forceField * ff.y + f.boundForceField * b.y, 0.0f);
}

// ---- eFlock

TEST(Flock, HeadingEasesTowardTheSteeringSum)
{
    struct Case {
        const char* what;
        ePoint3 heroOffset;
        float interpolation, step;
    } cases[] = {
        {"interpolation 0 keeps the facing taken at enter", {300, 0, 0}, 0.0f, 1.0f},
        {"interpolation 1 at step 1 is the sum's direction", {300, 0, 0}, 1.0f, 1.0f},
        {"half of it at step 2: the sum counts twice", {0, 200, 0}, 0.5f, 2.0f},
        {"the hero straight above: no target pull", {0, 0, 80}, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Member<eFlock> f(kMiddle + c.heroOffset);
        f.ctrl->forcesInterpolation = c.interpolation;
        // Both the old heading and the sum are taken before the step, which overwrites the heading
        // and may move the actor.
        const ePoint3 h0 = f.ctrl->heading;
        EXPECT_EQ(h0.y, -1.0f) << "the facing at enter";
        const ePoint3 g = expectedSum(*f.ctrl, f.m.map, f.actor, c.heroOffset, 3);
        f.step(c.step);
        // The step length scales only the new sum, not the share of the old heading. At
        // interpolation 0.5 and step 2, k is 1: half of the old heading plus the whole sum, then
        // brought to length 1.
        const float k = c.interpolation * c.step;
        const ePoint3 want = unit(ePoint3((1.0f - c.interpolation) * h0.x + k * g.x,
                                          (1.0f - c.interpolation) * h0.y + k * g.y,
                                          (1.0f - c.interpolation) * h0.z));
        EXPECT_NEAR(f.ctrl->heading.x, want.x, 1e-6f);
        EXPECT_NEAR(f.ctrl->heading.y, want.y, 1e-6f);
        // Without a target pull the sum can be very short or zero, and normalising it must still
        // leave finite numbers.
        EXPECT_TRUE(std::isfinite(f.ctrl->heading.x) && std::isfinite(f.ctrl->heading.y));
    }
}

// With the dummy's scaling the factor is 0.8 whatever the actor's own scale, so 10 becomes 8 at
// scale 1 and at scale 2. With disableDummyScaling the actor's world scale takes its place, and 10
// becomes 20.
TEST(Flock, MovesByTheRootMotionScaledByTheDummyOrTheActor)
{
    struct Case {
        bool disableDummyScaling;
        float scale, covered;
    } cases[] = {
        {false, 1.0f, 0.8f * 10.0f},
        {false, 2.0f, 0.8f * 10.0f},
        {true, 2.0f, 2.0f * 10.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        Member<eFlock> f(kMiddle + ePoint3(400, 0, 0));
        f.targetOnly();
        f.ctrl->forcesInterpolation = 1.0f;
        f.ctrl->disableDummyScaling = c.disableDummyScaling;
        f.pace(10.0f);
        eSRP w = f.actor->getWorldSRP();
        w.scale = c.scale;
        f.actor->setWorld(w);
        f.step();
        EXPECT_NEAR(f.at().x - kMiddle.x, c.covered, 1e-4f);
        EXPECT_NEAR(f.at().y, kMiddle.y, 1e-4f);
    }
}

TEST(Flock, ArrivesWithinTwentyOfItsPointWhenTheMoveIsTaken)
{
    struct Case {
        float distance, pace;
        bool wall, arrives;
    } cases[] = {
        {19.9f, 5.0f, false, true},
        {20.0f, 5.0f, false, false},
        // A move onto the wall east is refused: no move, no arrival.
        {19.9f, 50.0f, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        std::vector<std::string> rows = kOpen;
        if (c.wall)
            rows[4][5] = '#';
        // The hero stands north while the points lie east and west, so a move along x shows that
        // the point steers and not the hero.
        Member<eFlock> f(kMiddle + ePoint3(0, 300, 0), rows);
        eRef<ListNavi> navi(new ListNavi);
        f.ctrl->useNaviPoints = true;
        f.ctrl->naviCtrl = static_cast<ListNavi*>(navi);
        f.ctrl->forcesInterpolation = 1.0f;
        f.targetOnly();
        f.pace(c.pace);
        const eQuat facing = yaw(12000);
        // The list hands out its points in this order, and asked counts the requests. The two
        // facings differ, so the rotation tells which point the flock has taken.
        navi->points = {f.point("near", kMiddle + ePoint3(c.distance, 0, 0), facing),
                        f.point("far", kMiddle + ePoint3(-200, 0, 0), yaw(-5000))};
        f.step();
        EXPECT_EQ(f.status("goalReached"), c.arrives);
        if (c.arrives) {
            // Exact equality holds because the position is copied from the point; the 4 units of
            // root motion alone would end at x 274.
            EXPECT_EQ(f.at().x, kMiddle.x + c.distance) << "snapped onto the point";
            EXPECT_EQ(f.at().y, kMiddle.y);
            EXPECT_TRUE(same(f.actor->getLocalSRP().rotation, facing));
            // The next point, and from now on its rotation at every update.
            f.step();
            EXPECT_EQ(navi->asked, 2);
            EXPECT_TRUE(same(f.actor->getLocalSRP().rotation, yaw(-5000)));
            // Arriving switches the facing over to the rotation of the current point. Enter
            // switches it back to turning by the heading, so the rotation must now move away from
            // the second point's.
            f.ctrl->enter(nullptr);
            f.step();
            EXPECT_FALSE(same(f.actor->getLocalSRP().rotation, yaw(-5000))) << "until the next enter";
        } else if (c.wall) {
            // The point is within 19.9, yet a refused move counts for nothing: the actor is
            // neither moved nor snapped.
            EXPECT_EQ(f.at().x, kMiddle.x);
        } else {
            EXPECT_NEAR(f.at().x, kMiddle.x + 0.8f * c.pace, 1e-4f);
        }
    }
}

TEST(Flock, TurnsBySlerpTowardTheHeading)
{
    for (float weight : {0.0f, 0.5f, 1.0f}) {
        SCOPED_TRACE(weight);
        Member<eFlock> f(kMiddle + ePoint3(300, 120, 0));
        f.ctrl->forcesInterpolation = 1.0f;
        f.ctrl->rotationInterpolation = weight;
        const eQuat before = f.actor->getWorldSRP().rotation;
        f.step();
        // The turn uses the heading as already eased in the same update, so it is read after the
        // step and not before.
        const ePoint3 h = f.ctrl->heading;
        // The factor is 65536 / (2 pi), which turns radians into units of 65536 a turn. The added
        // pi is there because the model faces -y: heading +y gives atan2 0 and so a half turn, and
        // heading +x gives pi / 2 + pi, about 49152 or three quarters of a turn. The cast cuts off
        // the fraction, and it must be repeated exactly for the comparison to hold.
        const eQuat r(ePoint3(0, 0, 1), int(10430.378f * (3.14159f + std::atan2(h.x, h.y))), false);
        eQuat want;
        want.slerp(before, r, weight);
        EXPECT_TRUE(same(f.actor->getLocalSRP().rotation, want));
        // The forward axis then points along the heading.
        if (weight == 1.0f) {
            const ePoint3 fwd = r * ePoint3(0, -1, 0);
            EXPECT_NEAR(fwd.x, h.x, 1e-3f);
            EXPECT_NEAR(fwd.y, h.y, 1e-3f);
        }
    }
}

// The leader has three sources to keep apart: enter puts the hero there, setLeader replaces him
// until the next enter, and the death of the leader leaves null. With null the flock neither moves
// nor turns.
TEST(Flock, TheHeroLeadsFromEveryEnter)
{
    Member<eFlock> f(kMiddle + ePoint3(300, 0, 0));
    eRef<Actor> other(new Actor("other"));
    place(other, kMiddle + ePoint3(-300, 0, 0));
    eRefMsg lead(eString("setLeader"), static_cast<Actor*>(other));
    EXPECT_EQ(f.actor->send(f.ctrl, &lead), 1);
    EXPECT_EQ(f.ctrl->leader.get(), static_cast<Actor*>(other));
    // Anything but an actor is not a leader.
    eRef<eString2> text(new eString2(eString("hero")));
    // A reference of the wrong type leaves the earlier leader in place; it does not clear it.
    eRefMsg wrong(eString("setLeader"), static_cast<eString2*>(text));
    f.actor->send(f.ctrl, &wrong);
    EXPECT_EQ(f.ctrl->leader.get(), static_cast<Actor*>(other));
    f.ctrl->enter(nullptr);
    EXPECT_EQ(f.ctrl->leader.get(), static_cast<eTransform*>(f.app.hero));

    // A leader that dies stops the flock; so does a game without a hero.
    f.actor->send(f.ctrl, &lead);
    // The message holds a reference of its own, so both it and the local one have to go before the
    // actor dies. The flock's leader does not keep the actor alive and reads null afterwards.
    lead.param = nullptr;
    other = nullptr;
    EXPECT_EQ(f.ctrl->leader.get(), nullptr);
    // Without root motion the actor would stand still in any case, and the checks below would
    // prove nothing.
    f.pace(10.0f);
    const eQuat r = f.actor->getLocalSRP().rotation;
    f.step();
    EXPECT_EQ(f.at().x, kMiddle.x);
    EXPECT_TRUE(same(f.actor->getLocalSRP().rotation, r));
    f.app.hero = nullptr;
    f.ctrl->enter(nullptr);
    f.step();
    EXPECT_EQ(f.at().x, kMiddle.x);
    EXPECT_TRUE(same(f.actor->getLocalSRP().rotation, r));
}

TEST(Flock, BeginHandsTheRootMotionToTheFlock)
{
    Member<eFlock> f(kMiddle);
    // Set by hand, so that a clear flag afterwards can only be the work of begin.
    f.actor->flags |= PIVOT_CTRL_APPLIED;
    f.ctrl->begin(f.actor, nullptr);
    EXPECT_EQ(f.actor->flags & PIVOT_CTRL_APPLIED, 0u);
    // The plain flock answers with the path controller's name, whereas eFlockAway answers with its
    // own.
    EXPECT_STREQ(f.ctrl->getGadgetName(), "ePathCtrl");
    EXPECT_EQ(f.ctrl->getMaxDeltaTime(), 30.0f);
}

TEST(Flock, RecordIsThePathControllersAndTheLeader)
{
    eRef<Actor> leader(new Actor("leader"));
    eRef<eFlock> f(new eFlock);
    // The separation and the heading below are given values other than the defaults. They come
    // back as 4 and 0, so after loading they depend on the script and on enter.
    f->leader = static_cast<Actor*>(leader);
    f->separation = 9.0f;
    f->heading = ePoint3(1, 0, 0);
    const fixture::Bytes bytes = saveBytes(f);
    eRef<eFlock> back = loadAs<eFlock>(bytes);
    ASSERT_NE(static_cast<eFlock*>(back), nullptr);
    ASSERT_NE(back->leader.get(), nullptr);
    // The loaded leader belongs to no scene here: the test holds it.
    eRef<Actor> loadedLeader(back->leader.get());
    EXPECT_EQ(loadedLeader->getName(), eString("leader"));
    EXPECT_EQ(back->separation, 4.0f) << "properties are not archived";
    EXPECT_EQ(back->heading.x, 0.0f);

    // The other flocks keep the same record.
    f->leader = nullptr;
    const size_t plain = saveBytes(f).size();
    eRef<eFlockEx> ex(new eFlockEx);
    eRef<eFlockAway> away(new eFlockAway);
    EXPECT_EQ(saveBytes(ex).size(), plain);
    EXPECT_EQ(saveBytes(away).size(), plain);
}

TEST(Flock, ScriptSetsItsPropertiesAndFindsItsCompanions)
{
    AsciiMap m = makeMap(kOpen);
    eRef<Actor> other(new Actor("other"));
    // The other actor has to hang under the map before the patroller begins, since the script
    // reaches it as a sibling through "../other".
    m.map->attachChild(other, -1);
    eRef<Actor> a = beginPatroller(m.map, kMiddle,
                                   "        gadget eFlockEx ctrl\n"
                                   "        node Actor leader (\"../other\")\n"
                                   "        prop ctrl.separation = 1\n"
                                   "        prop ctrl.useNaviPoints = true\n"
                                   "        prop ctrl.forceSpeed = 6\n"
                                   "        enter ctrl.setLeader(leader)\n");
    ASSERT_NE(static_cast<Actor*>(a), nullptr);
    auto* f = static_cast<eFlockEx*>(a->findGadget(&eFlockEx::_TypeInfo));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->separation, 1.0f);
    EXPECT_EQ(f->forceSpeed, 6.0f);
    // The script does not name forceField, so it keeps its default next to the properties that
    // were set.
    EXPECT_EQ(f->forceField, 512.0f);
    // Both sides are brought to Gadget pointers, so the comparison is about the same object and
    // not only the same type.
    EXPECT_EQ(static_cast<Gadget*>(static_cast<ePathFinder*>(f->pathFinder)), a->findGadget(&ePathFinder::_TypeInfo));
    EXPECT_EQ(static_cast<Gadget*>(static_cast<eNaviCtrl*>(f->naviCtrl)), a->findGadget(&eRndNavi::_TypeInfo));
    EXPECT_EQ(a->flags & PIVOT_CTRL_APPLIED, 0u);
    // The script names the leader after the flock's own enter.
    EXPECT_EQ(f->leader.get(), static_cast<Actor*>(other));
}

TEST(FlockDeathTest, NaviPointsWithoutAPointAreFatal)
{
    // The statement runs in a child process, so the member is built inside it and the exit does
    // not end the test run. The message closes with the actor's name.
    EXPECT_EXIT(
        {
            Member<eFlock> f(kMiddle);
            f.ctrl->useNaviPoints = true;
            f.step();
        },
        ExitedWithCode(1), "Cant find navi point for WalkCtrl!!!!! enemy");
}

// ---- eFlockEx

TEST(FlockExtended, NegativeTargetForcePushesAwayByTheInverseDistance)
{
    // A negative force is multiplied by 1000 over the distance: at 10 that is -4 x 100 = -400.
    // Below 1 the offset is not normalised, so 0.5 gives -4 x 10000 x 0.5 = -20000. A positive
    // force ignores the distance and stays 4.
    struct Case {
        float targetForce, distance, term;
    } cases[] = {
        // 4 x 1000 / 10, away from the leader.
        {-4.0f, 10.0f, -400.0f},
        // Closer than 1: 1000 / 0.1 times the offset.
        {-4.0f, 0.5f, -4.0f * 10000.0f * 0.5f},
        {4.0f, 10.0f, 4.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        Member<eFlockEx> f(kMiddle + ePoint3(c.distance, 0, 0));
        f.targetOnly();
        f.ctrl->targetForce = c.targetForce;
        // The heading is normalised, so the size of the term shows only against something known.
        // At 0.5 the old facing and the term enter with equal shares; at 1 the facing would drop
        // out and just the direction would be left.
        f.ctrl->forcesInterpolation = 0.5f;
        f.step();
        // Half the facing (0, -1) and half the term: their ratio is the term.
        EXPECT_NEAR(f.ctrl->heading.x / -f.ctrl->heading.y, c.term, std::fabs(c.term) * 1e-5f);
    }
}

TEST(FlockExtended, SlowsInTheForceFieldAndRecovers)
{
    // Walls two cells east of the actor.
    std::vector<std::string> rows = kOpen;
    // Column 6 covers x from 360 to 420, while the actor stands at 270 in column 4.
    for (auto& r : rows)
        r[6] = '#';
    Member<eFlockEx> f(kMiddle + ePoint3(0, 200, 0), rows);
    // Speed 0 pins the actor, so the field it feels is the same in each step by the wall. The
    // default of -1 would leave the move to the root motion.
    f.ctrl->forceSpeed = 0.0f;
    // The extended flock looks 4 cells around for the force field, where the plain one above looks
    // 3, so the radius here must match.
    const ePoint3 ff = f.m.map->getForceFieldVector(kMiddle, 4, true);
    const float field = std::sqrt(ff.x * ff.x + ff.y * ff.y);
    // The slowdown by the wall means nothing unless the field is clearly felt at this spot.
    ASSERT_GT(field, 0.01f);
    f.step();
    // The slowdown loses the field's strength times the step, starting from 1. The step of 100
    // that follows would take it far below 0, and it stops at 0.5.
    EXPECT_FLOAT_EQ(f.ctrl->slowdown, 1.0f - field);
    f.step(100.0f);
    EXPECT_EQ(f.ctrl->slowdown, 0.5f) << "the floor";
    EXPECT_EQ(f.at().x, kMiddle.x) << "speed 0 stays put";

    // Kept across entries; open ground brings back 0.01 a unit of step.
    place(f.actor, ePoint3(90, 90, 0));
    f.ctrl->enter(nullptr);
    EXPECT_EQ(f.ctrl->slowdown, 0.5f);
    f.ctrl->forceSpeed = 10.0f;
    // Interpolation 0 keeps the heading along -y, so the whole move shows in y. The slowdown
    // recovers before the move is made: 0.5 + 2 x 0.01 = 0.52, and 10 x 2 x 0.52 = 10.4 units are
    // covered.
    f.ctrl->forcesInterpolation = 0.0f;
    f.step(2.0f);
    EXPECT_FLOAT_EQ(f.ctrl->slowdown, 0.52f);
    EXPECT_NEAR(f.at().y, 90.0f - 10.0f * 2.0f * 0.52f, 1e-4f) << "the fixed speed, slowed";
    f.step(100.0f);
    // A step of 100 would add a whole 1 to 0.52; the value is capped at 1.
    EXPECT_EQ(f.ctrl->slowdown, 1.0f);
    // Begin starts afresh; disableSlowdown holds it at 1 by the wall.
    f.ctrl->slowdown = 0.7f;
    f.ctrl->begin(f.actor, nullptr);
    EXPECT_EQ(f.ctrl->slowdown, 1.0f);
    // After a begin the fixture's own path finder is put back by hand, because the steps and the
    // point checks reach the map through it.
    f.ctrl->pathFinder = f.finder;
    place(f.actor, kMiddle);
    f.ctrl->forceSpeed = 0.0f;
    f.ctrl->slowdown = 0.7f;
    f.ctrl->disableSlowdown = true;
    f.step();
    EXPECT_EQ(f.ctrl->slowdown, 1.0f);
}

TEST(FlockExtended, RootMotionIsSlowedOnlyWithTheDummyScale)
{
    // With the dummy's scale the move is 10 x 0.8 x 0.51 = 4.08, the 0.51 being the 0.5 set here
    // plus one unit of recovery. With disableDummyScaling the actor's scale of 1 is used and the
    // slowdown is left out, so the full 10 are covered.
    for (bool dummy : {true, false}) {
        Member<eFlockEx> f(kMiddle + ePoint3(0, -300, 0));
        place(f.actor, ePoint3(90, 270, 0));
        f.ctrl->forcesInterpolation = 0.0f;
        f.ctrl->disableDummyScaling = !dummy;
        f.ctrl->slowdown = 0.5f;
        f.ctrl->disableSlowdown = false;
        f.pace(10.0f);
        f.step();
        // Open ground: 0.01 back.
        const float covered = dummy ? 10.0f * 0.8f * 0.51f : 10.0f;
        EXPECT_NEAR(270.0f - f.at().y, covered, 1e-4f) << dummy;
    }
}

TEST(FlockExtended, SideWaveAndForcedPointSteer)
{
    // The wave at t = 45: sin 90 degrees, the side to the right of the way
    // to the leader (north): +x.
    {
        Member<eFlockEx> f(kMiddle + ePoint3(0, 300, 0));
        f.targetOnly();
        f.ctrl->targetForce = 0.0f;
        f.ctrl->forcesInterpolation = 1.0f;
        // The target force is 0, so the wave is the only thing that steers. Its strength of 3 does
        // not show in the heading, which is normalised to 1.
        f.ctrl->sinPathModyfierForce = 3.0f;
        f.actor->clock = 45.0f;
        f.step();
        EXPECT_NEAR(f.ctrl->heading.x, 1.0f, 1e-6f);
        EXPECT_NEAR(f.ctrl->heading.y, 0.0f, 1e-6f);
    }
    // The forced point pulls; the next enter forgets it.
    {
        Member<eFlockEx> f(kMiddle + ePoint3(300, 0, 0));
        eNaviPoint* north = f.point("north", kMiddle + ePoint3(0, 250, 0));
        f.targetOnly();
        f.ctrl->targetForce = 0.0f;
        f.ctrl->forcesInterpolation = 1.0f;
        f.ctrl->naviPointForce = 2.0f;
        // The message carries the name of the point and not the point itself; the flock looks it
        // up on its map when the message arrives.
        eRef<eString2> name(new eString2(eString("north")));
        eRefMsg force(eString("setForceNaviPoint"), static_cast<eString2*>(name));
        EXPECT_EQ(f.actor->send(f.ctrl, &force), 1);
        f.step();
        EXPECT_NEAR(f.ctrl->heading.y, 1.0f, 1e-6f);
        f.ctrl->enter(nullptr);
        EXPECT_EQ(f.ctrl->forcedNaviPoint.get(), nullptr);
        // A point removed with its scene pulls no more.
        f.actor->send(f.ctrl, &force);
        // The map held the last reference, so detaching the point destroys it and the flock's
        // pointer turns null by itself.
        f.m.map->detachChild(north);
        EXPECT_EQ(f.ctrl->forcedNaviPoint.get(), nullptr);
        // Now nothing pulls at all, and interpolation 1 drops the old heading too. The sum is
        // zero, and x must come out as 0 and not as NaN.
        f.step();
        EXPECT_NEAR(f.ctrl->heading.x, 0.0f, 1e-6f);
    }
}

TEST(FlockExtended, IsNearNaviSnapsOntoThePoint)
{
    // The offset (30, 40) is 50 away on the ground, inside the default neighbourhood of 64. At
    // exactly 64 the point is no longer near.
    struct Case {
        ePoint3 offset;
        bool setPos, near;
    } cases[] = {
        {{30, 40, 10}, true, true},
        {{30, 40, 10}, false, true},
        {{0, 64, 0}, true, false},
    };
    for (const Case& c : cases) {
        Member<eFlockEx> f(kMiddle);
        f.point("p1", kMiddle + c.offset);
        f.ctrl->enableSetPosDuringNaviCheck = c.setPos;
        eRef<eString2> name(new eString2(eString("p1")));
        // Asking for this status can move the actor: when the point is near and
        // enableSetPosDuringNaviCheck is on, the question itself puts the actor on the point's x
        // and y.
        EXPECT_EQ(f.ctrl->getStatus(eString("isNearNavi"), name), int(c.near));
        const bool moved = c.near && c.setPos;
        EXPECT_EQ(f.at().x, moved ? kMiddle.x + c.offset.x : kMiddle.x);
        EXPECT_EQ(f.at().y, moved ? kMiddle.y + c.offset.y : kMiddle.y);
        EXPECT_EQ(f.at().z, kMiddle.z) << "the height is kept";
    }
}

TEST(FlockExtended, NaviNeigbourhoodIsSetAfterBegin)
{
    Member<eFlockEx> f(kMiddle);
    f.point("p1", kMiddle + ePoint3(100, 0, 0));
    eRef<eString2> name(new eString2(eString("p1")));
    // The point is 100 away, outside the default of 64 and just inside 101.
    eFloatMsg wider(eString("naviNeigbourhood"), 101.0f);
    EXPECT_EQ(f.actor->send(f.ctrl, &wider), 1);
    EXPECT_EQ(f.ctrl->getStatus(eString("isNearNavi"), name), 1);
    // The check above has snapped the actor onto the point, so it goes back to its start;
    // otherwise the last check would find the point near at any radius.
    place(f.actor, kMiddle);
    f.actor->send(f.ctrl, &wider);
    f.ctrl->begin(f.actor, nullptr);
    f.ctrl->pathFinder = f.finder;
    EXPECT_EQ(f.ctrl->naviNeigbourhood, 64.0f);
    EXPECT_EQ(f.ctrl->getStatus(eString("isNearNavi"), name), 0);
}

TEST(FlockExtendedDeathTest, UnknownPointIsFatalToForceButNotNearby)
{
    Member<eFlockEx> f(kMiddle);
    // This point lies right under the actor, so the 0 below shows that the name decides and not
    // just any point close by.
    f.point("p1", kMiddle);
    eRef<eString2> name(new eString2(eString("nowhere")));
    EXPECT_EQ(f.ctrl->getStatus(eString("isNearNavi"), name), 0);
    eRefMsg force(eString("setForceNaviPoint"), static_cast<eString2*>(name));
    EXPECT_EXIT(f.actor->send(f.ctrl, &force), ExitedWithCode(1),
                "Navi point nowhere in actor enemy in gadget eFlockEx not found !");
    // Without a map: false, and the same error.
    f.finder->setMap(nullptr, false);
    EXPECT_EQ(f.ctrl->getStatus(eString("isNearNavi"), name), 0);
    EXPECT_EXIT(f.actor->send(f.ctrl, &force), ExitedWithCode(1), "Navi point nowhere in actor enemy");
}

TEST(FlockExtended, VocabularyComesBeforeTheFlocks)
{
    Member<eFlockEx> f(kMiddle);
    const std::vector<std::string> v = f.vocabulary();
    // The length is checked first because the range below would otherwise run past the end. The
    // extended flock's seven entries come first, and the plain flock's follow from setLeader on,
    // in a fixed order and with their defaults.
    ASSERT_GE(v.size(), 19u);
    const std::vector<std::string> head(v.begin(), v.begin() + 19);
    EXPECT_EQ(head, (std::vector<std::string>{
                        "status isNearNavi number", "message naviNeigbourhood", "message setForceNaviPoint",
                        "float sinPathModyfierForce 0.000000", "float forceSpeed -1.000000",
                        "float naviPointForce 0.000000", "bool enableSetPosDuringNaviCheck true",
                        "message setLeader", "float neighbourhood 256.000000", "float separation 4.000000",
                        "float forceField 512.000000", "float boundForceField 128.000000",
                        "float targetForce 4.000000", "float forcesInterpolation 0.050000",
                        "bool useNaviPoints false", "float rotationInterpolation 0.500000",
                        "bool disableSlowdown false", "bool disableDummyScaling false", "name ctrl"}));
}

// ---- eFlockAway

TEST(FlockAway, FleesAndFacesItsHeadingAtOnce)
{
    Member<eFlockAway> f(kMiddle + ePoint3(-200, 0, 0));
    f.targetOnly();
    f.ctrl->forcesInterpolation = 1.0f;
    // Weight 0 would leave the plain flock's facing as it was. Here the actor still takes the full
    // turn, so the weight plays no part in this flock.
    f.ctrl->rotationInterpolation = 0.0f;
    f.pace(10.0f);
    f.step();
    EXPECT_NEAR(f.ctrl->heading.x, 1.0f, 1e-6f) << "away from the hero";
    EXPECT_NEAR(f.at().x, kMiddle.x + 8.0f, 1e-4f);
    const ePoint3 h = f.ctrl->heading;
    // Written with more digits of pi than the plain flock's turn above. The cast cuts off the
    // fraction, so the two spellings can differ by one unit, which the exact comparison would
    // notice.
    const eQuat r(ePoint3(0, 0, 1), int(10430.378f * (3.1415927f + std::atan2(h.x, h.y))), false);
    EXPECT_TRUE(same(f.actor->getLocalSRP().rotation, r));
    EXPECT_STREQ(f.ctrl->getGadgetName(), "eFlockAway");
    EXPECT_EQ(f.ctrl->getMaxDeltaTime(), 30.0f);
}

TEST(FlockAway, TestsOnlyWhereTheMoveEnds)
{
    // A wall cell between the start and the end of a 100-unit move east.
    std::vector<std::string> rows = kOpen;
    rows[4][5] = '#';
    Member<eFlockAway> away(kMiddle + ePoint3(-200, 0, 0), rows);
    Member<eFlock> follow(kMiddle + ePoint3(400, 0, 0), rows);
    away.targetOnly();
    away.ctrl->forcesInterpolation = 1.0f;
    follow.targetOnly();
    follow.ctrl->forcesInterpolation = 1.0f;
    // 125 x 0.8 = 100, from x 270 to 370: past the wall cell of 300 to 360 and into the free cell
    // behind it. Both flocks head east, one away from a hero in the west and the other toward a
    // hero in the east.
    away.pace(125.0f);
    follow.pace(125.0f);
    away.step();
    follow.step();
    EXPECT_NEAR(away.at().x, kMiddle.x + 100.0f, 1e-3f) << "jumps the wall";
    EXPECT_EQ(follow.at().x, kMiddle.x) << "the sampled move stops at it";
    // Onto the wall: refused, but it still turns.
    Member<eFlockAway> blocked(kMiddle + ePoint3(-200, 0, 0), rows);
    blocked.targetOnly();
    blocked.ctrl->forcesInterpolation = 1.0f;
    // 60 x 0.8 = 48 ends at x 318, inside the wall cell.
    blocked.pace(60.0f);
    blocked.step();
    EXPECT_EQ(blocked.at().x, kMiddle.x);
    // East is a quarter turn from -y, 16384 of the 65536 units, and negative in this direction.
    // The margin of 2 takes up the fraction that the cast cuts off.
    EXPECT_NEAR(blocked.yawNow(), -16384, 2);
}

} // namespace
