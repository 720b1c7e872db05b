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
#include "core/debugKeys.h"
#include "core/messages.h"
#include "listNavi.h"
#include "patroller.h"
#include "scene/Pivot.h"
#include "scene/testScene.h"
#include "script/Actor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using testing::ExitedWithCode;

// The debug line hook of the whole test binary: counts the lines drawn.
int gleLineCalls = 0;
void gleLine(const ePoint3&, const ePoint3&)
{
    ++gleLineCalls;
}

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

// Updates until the goal is reached (at most limit); the number taken, or -1.
template <class W>
int walkUntilReached(Field<W>& f, float step, int limit)
{
    for (int i = 1; i <= limit; ++i) {
        f.step(step);
        settle(f.actor);
        if (f.reached())
            return i;
    }
    return -1;
}

TEST(Walk, LegHandedOverWhenTheNextIsReady)
{
    Field<eWalk> f({"............", "............", "............"});
    f.finder->turningRadius = 30.0f;
    f.point("a", Field<eWalk>::cell(5, 1));
    f.point("b", Field<eWalk>::cell(10, 1));
    f.point("c", Field<eWalk>::cell(5, 2));
    f.pace(8.0f);
    place(f.actor, Field<eWalk>::cell(0, 1));

    // The first update finds the first leg, starts the following one and
    // walks; the following leg is found while walking.
    f.step();
    settle(f.actor);
    EXPECT_TRUE(f.walker->walking);
    EXPECT_TRUE(f.walker->searching);
    EXPECT_EQ(f.navi->asked, 2);
    EXPECT_NE(raw(f.walker->path), nullptr);
    EXPECT_NE(raw(f.walker->rawPath), nullptr);
    EXPECT_GT(f.walker->pathDistance, 0.0f);
    for (int i = 0; i < 3; ++i) {
        f.step();
        settle(f.actor);
    }
    EXPECT_NE(raw(f.walker->nextPath), nullptr);
    EXPECT_FALSE(f.walker->searching);

    const int asked = f.navi->asked;
    eNPCPath* next = f.walker->nextPath;
    ASSERT_GT(walkUntilReached(f, 1.0f, 100), 0);
    // Arrival: the next leg at once, and the one after asked for in the
    // same update.
    EXPECT_EQ(raw(f.walker->path), next);
    EXPECT_EQ(raw(f.walker->nextPath), nullptr);
    EXPECT_TRUE(f.walker->walking);
    EXPECT_TRUE(f.walker->searching);
    EXPECT_EQ(f.navi->asked, asked + 1);
    EXPECT_LT(flat(f.at(), Field<eWalk>::cell(5, 1)), 9.0f);
    // "goalReached" lasts one update, and the walker does not stop.
    const ePoint3 there = f.at();
    f.step();
    settle(f.actor);
    EXPECT_FALSE(f.reached());
    EXPECT_GT(flat(f.at(), there), 4.0f);
    EXPECT_TRUE(f.walker->walking);
}

TEST(Walk, LegNotReadyOnArrivalStartsAgainFromHere)
{
    // A short first leg, then a long way round the wall: one expansion an
    // update (step 0.04) cannot find it before the walker arrives.
    Field<eWalk> f({"....#.........",
                    "....#.........",
                    "....#.........",
                    "..............",
                    "..............",});
    f.finder->turningRadius = 30.0f;
    f.point("a", Field<eWalk>::cell(1, 0));
    f.point("b", Field<eWalk>::cell(13, 0));
    f.point("c", Field<eWalk>::cell(0, 2));
    f.pace(8.0f);
    int updates = 0;
    while (!f.walker->walking && updates < 200) {
        f.step(0.04f);
        settle(f.actor);
        ++updates;
    }
    ASSERT_TRUE(f.walker->walking);
    EXPECT_EQ(f.navi->asked, 2);
    ASSERT_GT(walkUntilReached(f, 0.04f, 100), 0);
    EXPECT_EQ(raw(f.walker->nextPath), nullptr);
    EXPECT_EQ(raw(f.walker->path), nullptr);
    EXPECT_FALSE(f.walker->walking) << "stops";
    EXPECT_TRUE(f.walker->searching);
    EXPECT_EQ(f.navi->asked, 3) << "a fresh target; b is dropped";
    // The fresh search starts where the walker stands and leads to c.
    const ePoint3 here = f.at();
    updates = 0;
    while (!f.walker->walking && updates < 400) {
        f.step(0.04f);
        settle(f.actor);
        ++updates;
    }
    ASSERT_TRUE(f.walker->walking);
    EXPECT_LT(flat(f.walker->path->getEndPoint(), Field<eWalk>::cell(0, 2)), 1.0f);
    ePoint3 first;
    f.walker->path->getPos(0.0f, first);
    EXPECT_LT(flat(first, here), 1.0f);
}

TEST(Walk, UnreachableTargetsAreReplacedEveryUpdate)
{
    Field<eWalk> f({"......#", "......#", "......#"});
    f.point("wall1", Field<eWalk>::cell(6, 0));
    f.point("wall2", Field<eWalk>::cell(6, 2));
    f.point("off", ePoint3(-500, 30, 0));
    f.pace(8.0f);
    const ePoint3 start = f.at();
    for (int i = 1; i <= 5; ++i) {
        f.step();
        // The first target and its replacement, then one more each update.
        EXPECT_EQ(f.navi->asked, i + 1);
        EXPECT_FALSE(f.walker->walking);
        EXPECT_FALSE(f.reached());
    }
    EXPECT_EQ(f.at().x, start.x);
    EXPECT_EQ(f.at().y, start.y);
}

TEST(Walk, DebugKeyDrawsPathsAndReportsFailures)
{
    Field<eWalk> f({"......#", "......#", "......#"});
    f.point("a", Field<eWalk>::cell(4, 2));
    f.point("wall", Field<eWalk>::cell(6, 1));
    f.pace(8.0f);
    const unsigned char was = egetKeyToggleCount(eWalk::kDebugKey);
    for (unsigned char toggle : {0, 1}) {
        esetKeyToggleCount(eWalk::kDebugKey, toggle);
        f.walker->enter(nullptr);
        f.navi->asked = 0;
        gleLineCalls = 0;
        testing::internal::CaptureStdout();
        f.step();
        const std::string out = testing::internal::GetCapturedStdout();
        // The first leg is found and walked; the following one cannot be.
        ASSERT_TRUE(f.walker->walking);
        EXPECT_EQ(gleLineCalls > 0, toggle == 1);
        testing::internal::CaptureStdout();
        f.step();
        f.step();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), toggle ? "Path not fuond \nPath not fuond \n" : "");
        EXPECT_EQ(out, "");
    }
    esetKeyToggleCount(eWalk::kDebugKey, was);
}

TEST(Walk, SharpTurnsSlowTheAnimation)
{
    Field<eWalk> f({"......", "......", "......", "......"});
    f.finder->turningRadius = 200.0f;
    // Behind the walker, which faces -y: the leg starts with a tight arc.
    f.point("behind", Field<eWalk>::cell(0, 3));
    f.point("back", Field<eWalk>::cell(0, 0));
    f.pace(8.0f);
    f.walker->turningSlowdown = 0.5f;
    f.step();
    EXPECT_NE(raw(f.walker->path), nullptr);
    EXPECT_EQ(f.actor->computeRate(), f.walker->turnSlowdown);
    for (int i = 0; i < 5; ++i)
        f.step();
    EXPECT_LT(f.actor->computeRate(), 1.0f);
    f.walker->leave(nullptr);
    EXPECT_EQ(f.actor->computeRate(), 1.0f);
}

// The names a handler publishes, the automatic float properties marked.
class Published : public eEnumMsg {
public:
    std::vector<std::string> names;
    void enumName(const char* n) override { names.push_back(n); }
    void enumStatus(const char* n, const eTypeInfo*) override { names.push_back(n); }
    void enumAutoFProp3(const char* n, int, float def) override
    {
        names.push_back(std::string(n) + "=" + std::to_string(int(def)));
    }
};

TEST(Walk, ClassesAndVocabularies)
{
    EXPECT_EQ(eWalk::_TypeInfo.parent, &ePathCtrl::_TypeInfo);
    EXPECT_EQ(eWalkWPF::_TypeInfo.parent, &eWalk::_TypeInfo);
    EXPECT_EQ(eFlyWalkWPF::_TypeInfo.parent, &eWalk::_TypeInfo);
    EXPECT_EQ(eWalk::_TypeInfo.handler, ePathCtrl::_TypeInfo.handler);
    EXPECT_EQ(eFlyWalkWPF::_TypeInfo.handler, ePathCtrl::_TypeInfo.handler);
    Published base, wpf;
    ePathCtrl::_TypeInfo.handler(nullptr, &base);
    eWalkWPF::_TypeInfo.handler(nullptr, &wpf);
    ASSERT_FALSE(wpf.names.empty());
    EXPECT_EQ(wpf.names[0], "speed=-1") << "listed first";
    EXPECT_EQ(std::vector<std::string>(wpf.names.begin() + 1, wpf.names.end()), base.names);
    for (const eTypeInfo* t : {&eWalk::_TypeInfo, &eWalkWPF::_TypeInfo, &eFlyWalkWPF::_TypeInfo}) {
        eRef<eWalk> w(static_cast<eWalk*>(t->newObject()));
        ASSERT_NE(raw(w), nullptr);
        EXPECT_STREQ(w->getGadgetName(), "ePathCtrl");
        EXPECT_EQ(w->speedFactor, 1.0f);
        EXPECT_FALSE(w->searching || w->walking || w->entered);
    }
}

TEST(Walk, OwnRecordIsNotTheArchivedOne)
{
    eRef<eWalk> w(new eWalk);
    w->pathDistance = 12.5f;
    w->searching = true;
    w->rawPath = new eNPCPath;
    w->turnSlowdown = 0.75f;
    // The archive keeps the base's record only.
    eRef<eWalk> back = loadAs<eWalk>(saveBytes(w));
    ASSERT_NE(raw(back), nullptr);
    EXPECT_EQ(back->pathDistance, 0.0f);
    EXPECT_FALSE(back->searching);
    EXPECT_EQ(raw(back->rawPath), nullptr);
    EXPECT_EQ(back->turnSlowdown, 0.75f);
}

TEST(Walk, ScriptedWalkerFindsItsCompanions)
{
    Field<eWalk> f({"..........", "..........", ".........."});
    f.map->detachChild(f.actor);
    for (const char* name : {"pt2", "pt1"}) {
        auto* p = new eNaviPoint(eString(name), nullptr);
        place(p, Field<eWalk>::cell(name[2] == '1' ? 8 : 2, 2));
        f.map->attachChild(p, -1);
    }
    eRef<Actor> a = beginPatroller(f.map, Field<eWalk>::cell(5, 1),
                                   "        gadget eWalk ctrl\n"
                                   "        prop ctrl.useGravity = false\n");
    ASSERT_NE(raw(a), nullptr);
    auto* w = static_cast<eWalk*>(a->findGadget(&eWalk::_TypeInfo));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(static_cast<Gadget*>(raw(w->naviCtrl)), a->findGadget(&eRndNavi::_TypeInfo));
    EXPECT_EQ(static_cast<Gadget*>(raw(w->pathFinder)), a->findGadget(&ePathFinder::_TypeInfo));
    EXPECT_TRUE(w->entered);
    EXPECT_EQ(a->flags & PIVOT_CTRL_APPLIED, 0u) << "set by default, cleared by entry";
    eRef<ConstSRPCtrl> pace(new ConstSRPCtrl(eSRP(eQuat(0, 0, 0, 1), ePoint3(0, -6, 0), 1.0f)));
    a->ctrl = raw(pace);
    a->flags |= PIVOT_CTRL_MOTION;
    const ePoint3 start = a->getLocalSRP().position;
    for (int i = 0; i < 10; ++i) {
        a->lastStep = 1.0f;
        w->update(a);
        settle(a);
    }
    EXPECT_TRUE(w->walking);
    EXPECT_GT(flat(a->getLocalSRP().position, start), 30.0f);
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
