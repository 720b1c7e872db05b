// The camera target over small floors built in code: what the floor search
// finds and through which box, how a height step eases away, slopes that are
// walkable and ones that are not, lava and the precipice limit, water above
// the actor, the fixed pivot, exact sub-step ends, the view it gives an
// observer (sphere bound, sample averaging, the eased look-at height) and
// the fatal texts without a broad-phase box.
#include "game/camera/CameraTarget.h"

#include "game/hero/extraAlbox.h"
#include "physicsRig.h"
#include "probeScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using probescene::P;

namespace {

constexpr float kPi = 3.14159265f;

// A hero with a small box of its own (200 × 200 × 400), by default also the
// extra tall box, and a camera target; floors are added before start.
struct TargetRig : physicstest::PhysicsRig {
    int extra = -1, target = -1;

    explicit TargetRig(bool withExtraBox = true, bool withOwnBox = true) : PhysicsRig(withOwnBox, false, false)
    {
        if (withExtraBox)
            extra = h.declare(h.ns, &eExtraAlbox::_TypeInfo, "extra");
        target = h.declare(h.ns, &eCameraTarget::_TypeInfo, "target");
    }
    eCameraTarget* t() { return h.gadget<eCameraTarget>(target); }

    // A square floor of this surface type, 400 wide, centred on (x, y, z).
    void floorAt(float x, float y, float z, uint32_t type = 0, float half = 200)
    {
        eTransform* at = probescene::transform(scene, eSRP(eQuat(0, 0, 0, 1), P(x, y, z), 1));
        probescene::boxAround(probescene::floorAt(at, 0, probescene::material(type), half));
    }
    // The plane z = z0 + slope (x - x0), 400 wide round x0 and y = 0.
    void rampAt(float x0, float z0, float slope)
    {
        const float a = x0 - 200, b = x0 + 200, za = z0 - 200 * slope, zb = z0 + 200 * slope;
        probescene::boxAround(probescene::mesh(
            scene, tracescene::geoSet({P(a, -200, za), P(b, -200, zb), P(b, 200, zb), P(a, -200, za),
                                       P(b, 200, zb), P(a, 200, za)}),
            probescene::material(0)));
    }
    void start() { h.start(); }
    // Puts the hero there and lets the tall box follow.
    void place(const ePoint3& p)
    {
        h.actor->local.position = p;
        h.actor->setWorld(h.actor->local);
        if (extra >= 0)
            h.gadget<eExtraAlbox>(extra)->update(nullptr);
    }
    // One frame of dt in n sub-steps, as the game camera drives it.
    void frame(float dt = 1.0f, int n = 1)
    {
        t()->preUpdate();
        for (int i = 1; i <= n; i++)
            t()->preEval(dt / float(n), float(i) / float(n));
        t()->postUpdate();
    }
    // The hero stands at p and the target starts over there.
    void startAt(const ePoint3& p)
    {
        start();
        place(p);
        t()->resetTarget(nullptr);
    }
};

// The floor search reaches 600 above and 5,000 below the hero; 50 above him
// separates floors from ceilings; the tall box reaches far below, the hero's
// own one does not.
TEST(CameraTargetFloor, ReachAndThresholdsOfTheSearch)
{
    struct Case {
        const char* what;
        bool extraBox;
        float surface;  // height of the one surface, relative to the hero
        bool found;
        float traceZ;   // the trace point's height when found
        float ceilingZ; // the ceiling point's height
    };
    const Case cases[] = {
        {"floor 4,990 below", true, -4990, true, -4990, 600},
        {"floor 5,010 below", true, -5010, false, 0, 600},
        {"floor 40 above", true, 40, true, 40, 600},
        {"ceiling 60 above", true, 60, false, 0, 60},
        {"ceiling 590 above", true, 590, false, 0, 590},
        {"ceiling 610 above", true, 610, false, 0, 600},
        {"floor 3,000 below, own box only", false, -3000, false, 0, 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TargetRig r(c.extraBox);
        r.floorAt(0, 0, 1000 + c.surface);
        r.start();
        r.place(P(5, 7, 1000));
        r.t()->tracePoint = P(0, 0, 1000);
        EXPECT_EQ(r.t()->findFloor(), c.found);
        EXPECT_EQ(r.t()->tracePoint.x, 5.0f);
        EXPECT_EQ(r.t()->tracePoint.y, 7.0f);
        EXPECT_NEAR(r.t()->tracePoint.z, 1000 + c.traceZ, 1e-3f);
        EXPECT_EQ(r.t()->floorSurface, c.found ? 0 : -1);
        EXPECT_TRUE(r.t()->ceilingValid);
        EXPECT_NEAR(r.t()->ceilingPoint.z, 1000 + c.ceilingZ, 1e-3f);
    }
}

// When the extra box goes with its gadget's end, the search falls back on
// the hero's own box instead of the one let go.
TEST(CameraTargetFloor, TheHerosOwnBoxWhenTheExtraOneGoes)
{
    TargetRig r;
    r.floorAt(0, 0, -50);
    r.startAt(P(0, 0, 0));
    EXPECT_NE(r.t()->getBox(), r.h.actor->getALBox());
    const int boxes = eALBox::_InstanceCount;
    r.h.gadget<eExtraAlbox>(r.extra)->end(r.h.actor, r.h.ns);
    r.t()->tracePoint = P(0, 0, 0);
    EXPECT_TRUE(r.t()->findFloor());
    EXPECT_NEAR(r.t()->tracePoint.z, -50.0f, 1e-4f);
    EXPECT_EQ(r.t()->getBox(), r.h.actor->getALBox());
    EXPECT_EQ(eALBox::_InstanceCount, boxes - 1);
}

// A water surface above the hero is what the view follows; the floor below
// stays solid ground for the fall.
TEST(CameraTargetFloor, UnderWaterTheTraceIsTheSurfaceAbove)
{
    for (bool water : {false, true}) {
        SCOPED_TRACE(water ? "under water" : "dry");
        TargetRig r;
        r.floorAt(0, 0, -50);
        if (water)
            r.floorAt(0, 0, 100, physicstest::kGiraffeWater);
        r.start();
        r.place(P(0, 0, 0));
        EXPECT_TRUE(r.t()->findFloor());
        EXPECT_NEAR(r.t()->tracePoint.z, water ? 100.0f : -50.0f, 1e-4f);
        EXPECT_TRUE(r.t()->floorSolid);
        EXPECT_NEAR(r.t()->ceilingPoint.z, 600.0f, 1e-4f);
    }
}

// A step of 100 up starts an ease of 5 ln 101 ≈ 23.1 units: the visible
// target does not jump, climbs steadily and arrives after 24 units.
TEST(CameraTargetHeight, AStepOf100EasesAwayOverAbout23Units)
{
    TargetRig r;
    r.floorAt(0, 0, 0);
    r.floorAt(1000, 0, 100);
    r.startAt(P(0, 0, 0));
    r.frame();
    EXPECT_EQ(r.t()->getTargetPos().z, 0.0f);

    r.place(P(1000, 0, 100));
    r.frame();
    EXPECT_NEAR(r.t()->offsetDuration, 5.0f * std::log(101.0f), 1e-4f);
    EXPECT_NEAR(r.t()->offsetDuration, 23.1f, 0.05f);
    EXPECT_NEAR(r.t()->getTargetPos().z, 0.0f, 1e-4f);
    float last = r.t()->getTargetPos().z;
    for (int i = 1; i <= 23; i++) {
        r.frame();
        const float z = r.t()->getTargetPos().z;
        EXPECT_GT(z, last) << "unit " << i;
        EXPECT_LT(z, 100.0f) << "unit " << i;
        last = z;
    }
    r.frame();
    EXPECT_EQ(r.t()->getTargetPos().z, 100.0f);
    EXPECT_LE(r.t()->offsetDuration, 0.0f);
}

// Small steps: one under slopeEpsilon × dt is taken at once; one between
// that and maxZVelocity × dt starts an ease only when none runs (a running
// ease is kept and the target moves at once); a larger one always restarts
// the ease.
TEST(CameraTargetHeight, SmallStepsWithAndWithoutARunningEase)
{
    struct Case {
        const char* what;
        float step;
        bool easing; // an ease of an earlier step of 100 runs
        bool restarts;
    };
    const Case cases[] = {
        {"0.5, no ease", 0.5f, false, false},
        {"2, no ease", 2, false, true},
        {"2, easing", 2, true, false},
        {"5, easing", 5, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TargetRig r;
        const float base = c.easing ? 100.0f : 0.0f;
        r.floorAt(0, 0, 0);
        r.floorAt(1000, 0, 100);
        r.floorAt(2000, 0, base + c.step);
        r.startAt(P(0, 0, 0));
        r.frame();
        if (c.easing) {
            r.place(P(1000, 0, 100));
            r.frame();
            r.frame();
        }
        ASSERT_EQ(r.t()->offsetDuration > 0, c.easing);
        const float total = r.t()->offsetTotal;

        r.place(P(2000, 0, base + c.step));
        r.frame();
        EXPECT_EQ(r.t()->prevTargetPos.z, base + c.step);
        if (c.restarts) {
            EXPECT_EQ(r.t()->offsetElapsed, 0.0f);
            EXPECT_NE(r.t()->offsetTotal, total);
        } else {
            EXPECT_EQ(r.t()->offsetTotal, total);
            EXPECT_EQ(r.t()->offsetDuration > 0, c.easing);
        }
    }
}

// On a walkable slope (floor normal z at least 0.766) the target climbs and
// descends with the hero without lagging behind; on a steeper one every
// step is eased.
TEST(CameraTargetHeight, SlopeCorrectionOnlyOnWalkableSlopes)
{
    struct Case {
        float normalZ;
        float dx; // the hero's walk per unit, up the slope when positive
        bool eases;
    };
    const Case cases[] = {{0.77f, 2, false}, {0.77f, -2, false}, {0.76f, 2, true}, {0.76f, -2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "normal z " << c.normalZ << ", walk " << c.dx);
        const float slope = std::sqrt(1.0f / (c.normalZ * c.normalZ) - 1.0f);
        TargetRig r;
        r.rampAt(0, 0, slope);
        r.startAt(P(0, 0, 0));
        r.frame();
        EXPECT_NEAR(r.t()->floorNormal.z, c.normalZ, 1e-5f);
        bool eased = false;
        for (int i = 1; i <= 5; i++) {
            const float x = c.dx * float(i);
            r.place(P(x, 0, slope * x));
            r.frame();
            eased = eased || r.t()->offsetDuration > 0;
        }
        EXPECT_EQ(eased, c.eases);
    }
}

// Over lava the target neither settles on the floor from above the hero's
// reach nor is held within 400 of him; over other floors both hold. A
// falling target stops at the floor.
TEST(CameraTargetHeight, LavaAndThePrecipiceLimit)
{
    struct Case {
        const char* what;
        uint32_t floor;
        float heroZ;   // the hero's height above the floor
        float targetZ; // where the target was
        float expectZ; // where it is after one unit
    };
    const Case cases[] = {
        {"standing, normal floor", 0, 0, 100, 0},
        {"standing, lava", uint32_t(physicstest::kHurtLava), 0, 100, 99},
        {"falling far, normal floor", 0, 100, 2000, 500},
        {"falling far, lava", uint32_t(physicstest::kHurtLava), 100, 2000, 1999},
        {"sunk in lava, the fall stops at its surface", uint32_t(physicstest::kHurtLava), -30, 0.5f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TargetRig r;
        r.floorAt(0, 0, 0, c.floor);
        r.startAt(P(0, 0, c.heroZ));
        r.t()->prevTargetPos.z = c.targetZ;
        r.frame();
        EXPECT_EQ(r.t()->prevTargetPos.z, c.expectZ);
    }
}

// The fixed pivot keeps the trace point's height while the search still
// follows the hero across; released, the floor counts again.
TEST(CameraTargetHeight, FixedPivotKeepsItsHeight)
{
    TargetRig r;
    r.floorAt(0, 0, 0);
    r.startAt(P(0, 0, 200));
    r.t()->enableAndSetFixedPivotPt(P(0, 0, 300));
    r.place(P(50, 0, 200));
    r.frame(1.0f, 3);
    EXPECT_EQ(r.t()->tracePoint, P(50, 0, 300));
    EXPECT_EQ(r.t()->prevTargetPos.z, 300.0f);
    r.t()->disableFixedPivotPt();
    r.frame();
    physicstest::expectNear(r.t()->tracePoint, P(50, 0, 0));
}

// Leaving the trace point for the hero himself (100 above the floor) eases
// the gap away instead of jumping; with the mode kept, the flag is ignored.
TEST(CameraTargetHeight, ModeChangeEasesTheGap)
{
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "mode kept" : "mode free");
        TargetRig r;
        r.floorAt(0, 0, 0);
        r.startAt(P(0, 0, 100));
        r.frame();
        ASSERT_EQ(r.t()->getTargetPos().z, 0.0f);
        r.t()->keepTracePointMode = keep;
        r.t()->useTracePoint = false;
        r.frame();
        EXPECT_EQ(r.t()->isTracePointUsed(), keep);
        EXPECT_EQ(r.t()->prevTargetPos.z, keep ? 0.0f : 100.0f);
        EXPECT_EQ(r.t()->getTargetPos().z, 0.0f);
        EXPECT_EQ(r.t()->offsetDuration > 0, !keep);
    }
}

// A platform's lift reported during the frame reaches the target in even
// shares over the sub-steps, once (seen on a fixed pivot, which keeps it).
TEST(CameraTargetHeight, ReportedLiftSpreadsOverTheSubSteps)
{
    TargetRig r;
    r.floorAt(0, 0, 0);
    r.startAt(P(0, 0, 200));
    r.t()->enableAndSetFixedPivotPt(P(0, 0, 300));
    r.t()->preUpdate();
    r.t()->notifyChange(P(0, 0, 170), P(0, 0, 200));
    for (int i = 1; i <= 3; i++) {
        r.t()->preEval(1.0f / 3, float(i) / 3);
        EXPECT_NEAR(r.t()->tracePoint.z, 300.0f + 10.0f * float(i), 1e-4f) << "sub-step " << i;
    }
    r.t()->postUpdate();
    r.frame();
    EXPECT_NEAR(r.t()->tracePoint.z, 330.0f, 1e-4f);
}

// Sub-steps interpolate the hero and the trace point; the last one lands
// exactly on the frame's values (1.48 + (-13.06 - 1.48) × 1 is not -13.06
// in floats).
TEST(CameraTargetHeight, SubStepsEndExactlyOnTheFrame)
{
    TargetRig r;
    r.floorAt(0, 0, 0);
    r.startAt(P(1.48f, 0, 0));
    r.frame();
    r.place(P(-13.06f, 0, 0));
    eCameraTarget* t = r.t();
    t->preUpdate();
    t->preEval(0.5f, 0.5f);
    EXPECT_NEAR(t->actorPos.x, (1.48f - 13.06f) / 2, 1e-5f);
    EXPECT_NEAR(t->tracePoint.x, (1.48f - 13.06f) / 2, 1e-5f);
    t->preEval(0.5f, 1.0f);
    EXPECT_EQ(t->actorPos, P(-13.06f, 0, 0));
    EXPECT_EQ(t->tracePoint, t->frameTracePoint);
    EXPECT_EQ(t->prevTargetPos.x, -13.06f);
}

// A target whose views are averaged, as the follow controller's are.
class AveragingTarget : public eCameraTarget {
public:
    bool wasUpdated() override { return true; }
};

struct ViewRig {
    eRef<eObserver> observer{new eObserver};
    eRef<eCameraTarget> target;
    explicit ViewRig(eCameraTarget* t) : target(t) { observer->fov = 60.0f; }
    void look(const ePoint3& eye, const ePoint3& at)
    {
        observer->local.position = eye;
        target->applyLookAtPoint(observer, at);
    }
    float pitch() const { return std::asin(observer->direction.z); }
};

// The views the observer gets: the newest alone for a base target (every
// sample then equals it), the mean of the newest numFilterSamples for an
// averaging one, with 0 or less acting as 1 and more than 8 as 8.
TEST(CameraTargetView, SamplesAveraged)
{
    struct Case {
        bool averaging;
        int samples;
        int calls;
        float expectEyeZ; // eye heights are 10, 20, 30 ... by call
    };
    const Case cases[] = {
        {false, 8, 5, 50}, {true, 3, 5, 40}, {true, 8, 5, 30}, {true, 0, 5, 50}, {true, -2, 5, 50}, {true, 20, 12, 85},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.averaging ? "averaging, " : "base, ") << c.samples << " samples, "
                                        << c.calls << " calls");
        ViewRig v(c.averaging ? new AveragingTarget : new eCameraTarget);
        v.target->sphBoundOn = false;
        v.target->numFilterSamples = c.samples;
        for (int i = 1; i <= c.calls; i++)
            v.look(P(0, -300, 10.0f * float(i)), P(0, 0, 100));
        EXPECT_NEAR(v.observer->local.position.z, c.expectEyeZ, 1e-3f);
        EXPECT_NEAR(v.observer->local.position.x, 0.0f, 1e-3f);
        EXPECT_NEAR(v.observer->local.position.y, -300.0f, 1e-3f);
        if (!c.averaging) {
            for (const eCameraTarget::Sample& s : v.target->samples)
                EXPECT_EQ(s.eye, v.target->samples[0].eye);
        }
    }
}

// A sample count outside 1 to 8 from the script is named when the target
// starts.
TEST(CameraTargetView, SampleCountOutOfRangeWarns)
{
    struct Case {
        int samples;
        const char* line;
    };
    const Case cases[] = {
        {0, "WARNING: camera target of hero: numFilterSamples 0 acts as 1\n"},
        {9, "WARNING: camera target of hero: numFilterSamples 9 acts as 8\n"},
        {8, ""},
    };
    for (const Case& c : cases) {
        TargetRig r;
        r.h.setProp(r.target, "numFilterSamples", c.samples);
        testing::internal::CaptureStdout();
        r.start();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
        EXPECT_EQ(r.t()->getNumFilterSamples(), c.samples == 0 ? 1 : 8);
    }
}

// The pitch moves just enough to bring the sphere round the hero to the
// view's edge; inside the view, or with the bound off, it stays.
TEST(CameraTargetView, SphereBoundKeepsTheHeroInView)
{
    struct Case {
        const char* what;
        float heroZ;
        bool on;
        int edge; // -1 bottom edge touches the sphere, 1 top, 0 pitch untouched
    };
    const Case cases[] = {
        {"far below", -400, true, -1},
        {"far above", 400, true, 1},
        {"in view", -70, true, 0},
        {"far below, bound off", -400, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ViewRig v(new eCameraTarget);
        v.target->actorPos = P(0, 300, c.heroZ);
        if (!c.on) {
            eMsg off("disableSphBound");
            EXPECT_EQ(eCameraTarget::handler(v.target, &off), 1);
        }
        v.look(P(0, 0, 0), P(0, 1000, 0));
        const ePoint3 centre = P(0, 300, c.heroZ + 70);
        const float sphPitch = std::atan2(centre.z, 300.0f);
        const float half = std::atan2(80.0f, centre.length());
        const float view = 30.0f * kPi / 180.0f;
        if (c.edge < 0)
            EXPECT_NEAR(v.pitch() - view, sphPitch - half, 1e-4f);
        else if (c.edge > 0)
            EXPECT_NEAR(v.pitch() + view, sphPitch + half, 1e-4f);
        else
            EXPECT_NEAR(v.pitch(), 0.0f, 1e-6f);
    }
}

// Straight up there is no heading: a warning line, and the view still
// stands where it was, looking up.
TEST(CameraTargetView, NoHeadingWarnsAndLooksAlongX)
{
    ViewRig v(new eCameraTarget);
    v.target->sphBoundOn = false;
    testing::internal::CaptureStdout();
    v.look(P(0, 0, 0), P(0, 0, 100));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "WARNING: assert fail cmaDir2D.isNormalized()\n");
    EXPECT_NEAR(v.pitch(), kPi / 2, 1e-3f);
    EXPECT_EQ(v.observer->local.position, P(0, 0, 0));
}

// The eased heights from scripts: "offsetH" raises the target point,
// "offsetZ" only the look-at point of the view.
TEST(CameraTargetView, OffsetValuesFromMessages)
{
    ViewRig v(new eCameraTarget);
    v.target->sphBoundOn = false;
    v.target->prevTargetPos = P(0, 0, 10);
    eRefMsg h("offsetH.set", new eFloat(30.0f));
    eRefMsg z("offsetZ.set", new eFloat(25.0f));
    EXPECT_EQ(eCameraTarget::handler(v.target, &h), 1);
    EXPECT_EQ(v.target->getTargetPos(), P(0, 0, 40));
    EXPECT_EQ(v.target->getLookAtPt(), P(0, 0, 160));
    EXPECT_EQ(eCameraTarget::handler(v.target, &z), 1);
    EXPECT_EQ(v.target->getTargetPos(), P(0, 0, 40));
    v.look(P(0, -300, 0), P(0, 0, 100));
    EXPECT_EQ(v.target->samples[0].lookAt, P(0, 0, 125));
}

// A target whose own reset is a subclass's: resetTarget runs the base step
// (a follow controller's reset calls resetTarget, so a virtual call would
// never end).
class OwnReset : public eCameraTarget {
public:
    int resets = 0;
    eRef<eTransform> node{new eTransform};
    OwnReset() { box = new eALBox(node, eBox3(P(-1, -1, -1), P(1, 1, 1))); }
    void reset(eObserver* observer) override
    {
        if (++resets == 1)
            resetTarget(observer);
    }
};

TEST(CameraTargetHeight, FullResetRunsTheBaseReset)
{
    eRef<OwnReset> t(new OwnReset);
    t->fixedPivot = true;
    t->sampleCount = 5;
    t->resetTarget(nullptr);
    EXPECT_EQ(t->resets, 0);
    EXPECT_FALSE(t->fixedPivot);
    EXPECT_EQ(t->sampleCount, 0);
    t->reset(nullptr);
    EXPECT_EQ(t->resets, 1);
}

TEST(CameraTargetDeath, NoBroadPhaseBox)
{
    EXPECT_EXIT(
        {
            TargetRig r(false, false);
            r.start();
        },
        testing::ExitedWithCode(1), "no ALBox. use /prop misc.sphere.radius = 1/ to create it...");
    EXPECT_EXIT(
        {
            eRef<eCameraTarget> t(new eCameraTarget);
            t->resetTarget(nullptr);
        },
        testing::ExitedWithCode(1), "ALBox required.");
}

} // namespace
