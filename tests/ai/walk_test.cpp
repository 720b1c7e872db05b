// The walkers: eWalk's legs planned over frames and handed over on arrival
// (the following leg ready, not ready, or never found), its animation rate,
// its fatal texts and its own record; eWalkWPF's straight steps at a set
// speed or by the root motion with the body turning at its rate; and
// eFlyWalkWPF's speed factor, turn limit and climb.
#include "ai/walk.h"

#include "ai/enemyMap.h"
#include "ai/naviCtrl.h"
#include "ai/naviPoint.h"
#include "ai/npcPath.h"
#include "ai/pathFinder.h"
#include "archiveBytes.h"
#include "core/messages.h"
#include "scene/Pivot.h"
#include "scene/testScene.h"
#include "script/Actor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using testing::ExitedWithCode;

static bool operator==(const eQuat& a, const eQuat& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

namespace {

template <class T>
T* raw(const eRef<T>& r)
{
    return r;
}

eQuat yaw(int units)
{
    return eQuat(ePoint3(0, 0, 1), units, true);
}

void place(eTransform* t, const ePoint3& p, const eQuat& r = eQuat(0, 0, 0, 1))
{
    const eSRP at(r, p, 1.0f);
    t->setLocalSRP(at);
    t->setWorld(at);
}

// Hands out its points in turn, the last one again and again, and counts
// the calls.
class ListNavi : public eNaviCtrl {
public:
    std::vector<eNaviPoint*> points;
    int asked = 0;
    eNaviPoint* generateTarget() override
    {
        eNaviPoint* p = points.empty() ? nullptr : points[std::min(size_t(asked), points.size() - 1)];
        ++asked;
        return p;
    }
};

// A walk map of free cells of 60 from the origin, floor at 0, '#' a wall;
// its path finder, a chooser handing out named points, and a walker of class
// W begun on an actor with a root motion of `pace` units a tick along its
// forward axis.
template <class W>
struct Field {
    eRef<eNPCMap> map{new eNPCMap};
    eRef<ePathFinder> finder{new ePathFinder};
    eRef<Actor> actor{new Actor("walker")};
    eRef<ListNavi> navi{new ListNavi};
    eRef<W> walker{new W};
    eRef<ConstSRPCtrl> motion;
    std::vector<eRef<eNaviPoint>> points;

    explicit Field(const std::vector<std::string>& rows, bool search = true)
    {
        map->setName("field");
        map->width = int(rows[0].size());
        map->height = int(rows.size());
        map->cellSize = 60.0f;
        map->cells.assign(size_t(map->width) * size_t(map->height), eNPCMapCell());
        map->box = eBox3(ePoint3(0, 0, -100), ePoint3(60.0f * float(map->width), 60.0f * float(map->height), 100));
        for (int iy = 0; iy < map->height; ++iy)
            for (int ix = 0; ix < map->width; ++ix)
                map->getCell(ix, iy).setCost(rows[size_t(iy)][size_t(ix)] == '#' ? 15 : 0);
        finder->setMap(map, search);
        map->attachChild(actor, -1);
        place(actor, cell(0, 0));
        walker->setName("ctrl");
        walker->begin(actor, nullptr);
        walker->pathFinder = finder;
        walker->naviCtrl = raw(navi);
        walker->useGravity = false;
        walker->enter(nullptr);
        pace(0.0f);
    }
    ~Field() { walker->end(actor, nullptr); }

    static ePoint3 cell(int ix, int iy, float z = 0.0f)
    {
        return ePoint3(60.0f * float(ix) + 30.0f, 60.0f * float(iy) + 30.0f, z);
    }
    eNaviPoint* point(const char* name, const ePoint3& at, const eQuat& r = eQuat(0, 0, 0, 1))
    {
        eRef<eNaviPoint> p(new eNaviPoint(eString(name), nullptr));
        place(p, at, r);
        points.push_back(p);
        navi->points.push_back(p);
        return p;
    }
    // Root motion of d units a tick, forward.
    void pace(float d)
    {
        motion = new ConstSRPCtrl(eSRP(eQuat(0, 0, 0, 1), ePoint3(0, -d, 0), 1.0f));
        actor->ctrl = raw(motion);
        actor->flags |= PIVOT_CTRL_MOTION;
    }
    void step(float s = 1.0f)
    {
        actor->lastStep = s;
        walker->update(actor);
    }
    ePoint3 at() const { return actor->getLocalSRP().position; }
    bool reached() { return walker->getStatus(eString("goalReached"), nullptr) != 0; }
};

float flat(const ePoint3& a, const ePoint3& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
}

// The yaw of the actor's world rotation, in units.
int yawOf(const Actor* a)
{
    const eQuat& q = a->getWorldSRP().rotation;
    return int16_t(std::lround(2.0 * std::atan2(double(q.z), double(q.w)) * 32768.0 / M_PI));
}

// The local placement becomes the world one, as the scene's update would.
void settle(Actor* a)
{
    a->setWorld(a->getLocalSRP());
}

TEST(WalkWPF, StepsStraightAtTheTargetWhileTheBodyTurns)
{
    Field<eWalkWPF> f({"..........", ".........."});
    // Due +x of the actor, which faces -y: the body turns a quarter.
    f.point("east", Field<eWalkWPF>::cell(9, 0));
    f.walker->speed = 5.0f;
    f.walker->maxTurnAngle = 10.0f;
    const ePoint3 start = f.at();
    f.step();
    EXPECT_NEAR(f.at().x - start.x, 5.0f, 1e-3f);
    EXPECT_NEAR(f.at().y - start.y, 0.0f, 1e-3f);
    settle(f.actor);
    // At most 10 degrees a tick: int(182.04445 × 10) units.
    // Turning toward +x is a negative yaw.
    EXPECT_NEAR(yawOf(f.actor), -1820, 2);
    f.step(2.0f);
    settle(f.actor);
    EXPECT_NEAR(yawOf(f.actor), -1820 - 3640, 2);
    EXPECT_NEAR(f.at().x - start.x, 10.0f, 1e-3f) << "speed is a update's, whatever the step";
    EXPECT_EQ(f.navi->asked, 1);
}

TEST(WalkWPF, RootMotionOrNothing)
{
    Field<eWalkWPF> f({"..........", ".........."});
    f.point("east", Field<eWalkWPF>::cell(9, 0));
    const ePoint3 start = f.at();
    const eQuat r = f.actor->getLocalSRP().rotation;
    f.step();
    EXPECT_EQ(f.at().x, start.x) << "no root motion: no move";
    EXPECT_EQ(f.actor->getLocalSRP().rotation, r) << "... and no turn";
    f.pace(7.0f);
    f.step();
    EXPECT_NEAR(f.at().x - start.x, 7.0f, 1e-3f);
}

TEST(WalkWPF, ArrivesWithinAStepWhateverTheHeight)
{
    Field<eWalkWPF> f({"..........", ".........."});
    // 20 east and far above; facing 90 degrees.
    f.point("up", f.at() + ePoint3(20, 0, 500), yaw(16384));
    f.point("back", Field<eWalkWPF>::cell(0, 1));
    f.navi->keepDirection = true;
    f.walker->speed = 8.0f;
    std::vector<bool> reached;
    for (int i = 0; i < 4; ++i) {
        f.step();
        settle(f.actor);
        reached.push_back(f.reached());
    }
    // 20, 12, 4: the third step arrives; the next update takes a new target.
    EXPECT_EQ(reached, (std::vector<bool>{false, false, true, false}));
    EXPECT_EQ(f.navi->asked, 2);
    EXPECT_NEAR(f.at().z, 0.0f, 1e-3f);
}

TEST(WalkWPF, KeepDirectionSnapsOnArrival)
{
    for (bool keep : {false, true}) {
        Field<eWalkWPF> f({"..........", ".........."});
        f.point("near", f.at() + ePoint3(4, 0, 0), yaw(12345));
        f.navi->keepDirection = keep;
        f.walker->speed = 8.0f;
        f.step();
        ASSERT_TRUE(f.reached());
        EXPECT_EQ(f.actor->getLocalSRP().rotation == yaw(12345), keep);
    }
}

TEST(FlyWalkWPF, SlowsInTurnsAndTurnsSharperWhenSlow)
{
    Field<eFlyWalkWPF> f({"..........", ".........."});
    // Behind the flyer: every update turns by the full limit.
    f.point("behind", f.at() + ePoint3(0, 400, 0));
    f.pace(10.0f);
    f.walker->maxTurnAngle = 4.0f;
    f.walker->turningSlowdown = 0.8f;
    const int base = int(182.04444885253906f * 4.0f);
    std::vector<float> factors;
    int before = 0;
    for (int i = 0; i < 6; ++i) {
        const float factor = f.walker->speedFactor;
        f.step();
        settle(f.actor);
        const int now = yawOf(f.actor);
        const int turned = std::abs(int16_t(now - before));
        EXPECT_NEAR(turned, int(float(base) * (2.0f - factor)), 2) << "update " << i;
        before = now;
        factors.push_back(f.walker->speedFactor);
    }
    for (size_t i = 0; i < factors.size(); ++i)
        EXPECT_NEAR(factors[i], std::max(0.8f, 1.0f - 0.05f * float(i + 1)), 1e-5f);

    // Flying straight it regains speed.
    Field<eFlyWalkWPF> g({"..........", ".........."});
    g.point("ahead", g.at() + ePoint3(0, -4000, 0));
    g.pace(10.0f);
    g.walker->speedFactor = 0.9f;
    g.walker->turningSlowdown = 0.5f;
    g.step(2.0f);
    EXPECT_NEAR(g.walker->speedFactor, 1.0f, 1e-6f);
}

TEST(FlyWalkWPF, ClimbsInProportionAndTurnsWithoutRootMotion)
{
    Field<eFlyWalkWPF> f({"..........", ".........."});
    // 100 ahead and 50 up: half a unit up per unit forward.
    f.point("ahead", f.at() + ePoint3(0, -100, 50));
    f.pace(10.0f);
    f.step();
    EXPECT_NEAR(f.at().y, 30.0f - 10.0f, 1e-3f);
    EXPECT_NEAR(f.at().z, 5.0f, 1e-3f);

    // Overhead, less than a unit away horizontally: its height at once.
    Field<eFlyWalkWPF> g({"..........", ".........."});
    g.point("over", g.at() + ePoint3(0.5f, 0, 40));
    g.step();
    EXPECT_NEAR(g.at().z, 40.0f, 1e-3f);

    // No root motion: it does not move, but it turns.
    Field<eFlyWalkWPF> h({"..........", ".........."});
    h.point("east", Field<eFlyWalkWPF>::cell(9, 0));
    h.walker->maxTurnAngle = 10.0f;
    const ePoint3 start = h.at();
    h.step();
    settle(h.actor);
    EXPECT_EQ(h.at().x, start.x);
    EXPECT_NEAR(yawOf(h.actor), -1820, 2);
}

TEST(Walk, LeavingRestoresTheAnimationRate)
{
    Field<eWalk> f({"..........", ".........."});
    f.actor->setRate(0.5f, 0.0f);
    f.walker->leave(nullptr);
    EXPECT_EQ(f.actor->computeRate(), 1.0f);
}

TEST(Walk, EnterHandsPlacementToTheWalker)
{
    Field<eWalk> f({".."});
    f.actor->flags |= PIVOT_CTRL_APPLIED;
    f.walker->searching = f.walker->walking = true;
    f.walker->pathDistance = 3.0f;
    f.walker->speedFactor = 0.5f;
    f.walker->enter(nullptr);
    EXPECT_EQ(f.actor->flags & PIVOT_CTRL_APPLIED, 0u);
    EXPECT_FALSE(f.walker->searching);
    EXPECT_FALSE(f.walker->walking);
    EXPECT_TRUE(f.walker->entered);
    EXPECT_EQ(f.walker->pathDistance, 0.0f);
    EXPECT_EQ(f.walker->speedFactor, 1.0f);
}

TEST(WalkDeathTest, FatalWithoutAPointOrASearch)
{
    EXPECT_EXIT(
        {
            Field<eWalk> f({"....", "...."});
            f.step();
        },
        ExitedWithCode(1), "Cant find navi point for WalkCtrl!!!!! walker");
    EXPECT_EXIT(
        {
            Field<eWalkWPF> f({"....", "...."});
            f.walker->naviCtrl = nullptr;
            f.step();
        },
        ExitedWithCode(1), "Cant find navi point for WalkCtrl!!!!! walker");
    EXPECT_EXIT(
        {
            Field<eWalk> f({"....", "...."}, false);
            f.point("p", Field<eWalk>::cell(3, 1));
            f.step();
        },
        ExitedWithCode(1), "pf.useAStar");
}

} // namespace
