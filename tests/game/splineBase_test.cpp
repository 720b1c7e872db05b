// The path mover base: the path lookup ('#' groups climbed, the search
// root's name as the path's prefix, or the path-constraint controller) and
// its fatal texts, the knot passed between two parameters, the end, the
// 16-bit yaw recipe, and what the base answers while it has no path.
#include "gadgets/SplineBase.h"

#include "core/messages.h"
#include "scene/PathConstrainCtrl.h"
#include "splineMoverRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using splinerig::Mover;
using splinerig::straightPath;
using testing::ExitedWithCode;

namespace {

int status(eSplineBase* g, const char* name, const char* knot = nullptr)
{
    eRef<eString2> arg(knot ? new eString2(eString(knot)) : nullptr);
    return g->getStatus(eString(name), arg);
}

// A path of five knots k0 .. k4 along x.
eBezierSplineNode* namedPath()
{
    eBezierSplineNode* p = straightPath("path", ePoint3(0, 0, 0), ePoint3(400, 0, 0), 5);
    for (int i = 0; i < 5; ++i)
        p->getPath()->knots.data[i].name = eString("k") + eString(std::to_string(i).c_str());
    return p;
}

// An actor named owner under the chain of group names (outermost first),
// with a path of that name hung where the table says; begins a base on it.
struct Lookup {
    eRef<eGroup> top;
    eRef<Actor> actor{new Actor("owner")};
    eRef<eSplineBase> base{new eSplineBase};

    Lookup(std::initializer_list<const char*> groups, const char* pathName, int pathDepth)
    {
        eGroup* g = nullptr;
        int depth = 0;
        for (const char* name : groups) {
            auto* next = new eGroup(name, g);
            if (!g)
                top = next;
            g = next;
            if (pathName && ++depth == pathDepth) {
                // Under a wrapper of its own, so the search goes deep.
                auto* holder = new eGroup("holder", g);
                holder->attachChild(straightPath(pathName, ePoint3(0, 0, 0), ePoint3(0, 100, 0)), -1);
            }
        }
        if (g)
            g->attachChild(actor, -1);
    }
    eBezierSplineNode* begin()
    {
        base->begin(actor, nullptr);
        return base->spline;
    }
};

} // namespace

// The search root is the first parent not named '#...'; the path is the
// first node below it whose name begins with the root's. A lookup that finds
// nothing (no parent included, or a climb past the top) is fatal.
TEST(SplineMoverBase, LookupTable)
{
    const struct {
        const char* name;
        std::initializer_list<const char*> groups;
        const char* path;
        int depth;
        bool found;
    } cases[] = {
        {"boat_path below the grandparent", {"boat", "#wrap"}, "boat_path", 1, true},
        {"two '#' groups climbed", {"boat", "#a", "#b"}, "boat_path", 1, true},
        {"a name equal to the root's", {"boat", "#wrap"}, "boat", 1, true},
        {"the parent itself is the root", {"lane"}, "lane_1", 1, true},
        {"path_boat is no match", {"boat", "#wrap"}, "path_boat", 1, false},
        {"a path beside the '#' group only", {"boat", "#wrap"}, "#wrap_path", 2, false},
        {"no parent", {}, nullptr, 0, false},
        {"the climb reaches the top", {"#a", "#b"}, "#a_path", 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.found) {
            EXPECT_EXIT(Lookup(c.groups, c.path, c.depth).begin(), ExitedWithCode(1),
                        "Cannot find spline attached to actor 'owner'");
            continue;
        }
        Lookup l(c.groups, c.path, c.depth);
        eBezierSplineNode* s = l.begin();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->getName(), eString(c.path));
        // Placed at the path's start, turned along +y: half a turn less a unit.
        EXPECT_EQ(l.actor->local.position.y, 0.0f);
        EXPECT_EQ(l.actor->local.rotation.z, std::sin(16383 * 9.58738e-5f));
    }
}

TEST(SplineMoverBase, TakeSplineFromCtrlFollowsThePlacementControllersPath)
{
    // The property is read per gadget: "<gadget name>.takeSplineFromCtrl".
    const auto fromCtrl = [](bool withConstrain, bool withPath) {
        Mover m(&eSplineBase::_TypeInfo, ePoint3(0, 0, 0), ePoint3(100, 0, 0),
                [&](herotest::ScriptedHero& h, int) {
                    h.setString("mover", "takeSplineFromCtrl", "1");
                    eRef<eBezierSplineNode> own(straightPath("own", ePoint3(0, 0, 7), ePoint3(0, 50, 7)));
                    ePathConstrainCtrl* constrain =
                        withConstrain ? new ePathConstrainCtrl(withPath ? static_cast<eBezierSplineNode*>(own) : nullptr, nullptr) : nullptr;
                    h.actor->ctrl = new eSRPCombineCtrl(constrain, nullptr, nullptr);
                });
        return m.get<eSplineBase>()->spline->getName();
    };
    EXPECT_EQ(fromCtrl(true, true), eString("own"));
    EXPECT_EXIT(fromCtrl(false, true), ExitedWithCode(1), "Cannot find pathConstrainCtrl attached to actor 'owner'");
    EXPECT_EXIT(fromCtrl(true, false), ExitedWithCode(1), "Cannot find pathConstrainCtrl attached to actor 'owner'");
}

TEST(SplineMoverBase, IsAtNaviReportsTheKnotOfTheSegmentReached)
{
    eRef<eSplineBase> g(new eSplineBase);
    g->spline = namedPath();
    const struct {
        float prevT, t;
        const char* knot;
        bool is;
    } cases[] = {
        {0.30f, 0.40f, "", true},    // segment 1 both times
        {0.30f, 0.40f, "k1", false}, //
        {0.45f, 0.55f, "k2", true},  // into segment 2
        {0.55f, 0.45f, "k2", true},  // and back
        {0.45f, 0.55f, "k1", false}, //
        {0.0f, 0.0f, "k0", true},    // at the start
        {1.0f, 1.0f, "k4", false},   // at the end nothing is crossed
        {1.0f, 1.0f, "", true},      //
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.prevT << " -> " << c.t << " '" << c.knot << "'");
        g->prevT = c.prevT;
        g->t = c.t;
        EXPECT_EQ(status(g, "isAtNavi", c.knot) != 0, c.is);
    }
}

TEST(SplineMoverBase, SetAtEndIsTheEndAtOnceAndIsAtEndIsExact)
{
    Mover m(&eSplineBase::_TypeInfo, ePoint3(0, 0, 0), ePoint3(100, 0, 0));
    eSplineBase* g = m.get<eSplineBase>();
    EXPECT_EQ(status(g, "isAtEnd"), 0);
    g->t = 0.9999999f;
    EXPECT_EQ(status(g, "isAtEnd"), 0);
    EXPECT_EQ(m.tell("setAtEnd"), 1);
    EXPECT_NE(status(g, "isAtEnd"), 0);
    EXPECT_EQ(g->prevT, 1.0f);
    EXPECT_EQ(m.at().x, 100.0f);
    g->update(nullptr);
    g->restart();
    EXPECT_EQ(g->t, 0.0f);
    EXPECT_EQ(m.at().x, 100.0f) << "restart does not move the actor";
    EXPECT_EXIT(status(g, "isNowhere"), ExitedWithCode(1), "Undefined status isNowhere");
}

// With "useDefaultSpline" off the actor stays where it was until the first
// "setSpline"; meanwhile the base answers false and the origin.
TEST(SplineMoverBase, WithoutAPathTheActorStaysAndTheAnswersAreEmpty)
{
    Mover m(&eSplineBase::_TypeInfo, ePoint3(0, 0, 0), ePoint3(100, 0, 0),
            [](herotest::ScriptedHero& h, int i) { h.setProp(i, "useDefaultSpline", false); });
    eSplineBase* g = m.get<eSplineBase>();
    m.h.actor->local.position = ePoint3(5, 6, 7);
    EXPECT_EQ(static_cast<eBezierSplineNode*>(g->spline), nullptr);
    EXPECT_EQ(m.tell("setAtEnd"), 1);
    EXPECT_EQ(m.at().x, 5.0f);
    EXPECT_EQ(status(g, "isAtNavi", ""), 0);
    EXPECT_EQ(g->getPosOnSpline().x, 0.0f);

    eRef<eBezierSplineNode> path(straightPath("other", ePoint3(10, 20, 30), ePoint3(10, 120, 30)));
    eRefMsg set("setSpline", path);
    EXPECT_EQ(g->vhandler(&set), 1);
    EXPECT_EQ(g->t, 0.0f);
    EXPECT_EQ(m.at().y, 20.0f);
    EXPECT_EQ(m.at().z, 30.0f);
    EXPECT_EQ(g->getPosOnSpline().x, 10.0f);
    EXPECT_NE(status(g, "isAtNavi", ""), 0);
}

// 3.14159 is a little short of pi: 32,767 units, half of it 16,383 after the
// low bit goes; extreme angles wrap by the turn instead of overflowing.
TEST(SplineMoverBase, YawRecipeTruncatesToSixteenBitAngles)
{
    EXPECT_EQ(eSplineBase::toAngle16(3.14159f), 32767);
    EXPECT_EQ(eSplineBase::toAngle16(-3.14159f), -32767);
    const eQuat half = eSplineBase::yawRotation(3.14159f);
    EXPECT_EQ(half.z, std::sin(16383 * 9.58738e-5f));
    EXPECT_EQ(half.w, std::cos(16383 * 9.58738e-5f));
    EXPECT_EQ(half.x, 0.0f);
    EXPECT_EQ(eSplineBase::toAngle16(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(eSplineBase::toAngle16(1e30f), int(std::fmod(1e30f * 10430.378f, 65536.0f)));
    EXPECT_LT(std::abs(eSplineBase::toAngle16(-1e30f)), 65536);
    EXPECT_EQ(eSplineBase::toAngle16(-std::numeric_limits<float>::infinity()), 0);
    // A horizontal direction gets no pitch.
    const eQuat r = eSplineBase::pitchRotation(half, std::atan2(-1.0f, 0.0f));
    EXPECT_EQ(r.z, half.z);
    EXPECT_EQ(r.w, half.w);
}
