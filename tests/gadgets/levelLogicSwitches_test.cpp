// The level's switches: showing and hiding by the entered state, collision
// on and off, named nodes switched off and on; the light blinker's colours;
// the frame notifier's events and the shared-scene frame query.
#include "core/messages.h"
#include "effects/emiter.h"
#include "gadgets/AnimNotyfier.h"
#include "gadgets/eCollisionCtrl.h"
#include "gadgets/eDisableGeo.h"
#include "gadgets/eLightBlinker.h"
#include "gadgets/visibilityCtrl.h"
#include "render/Environment.h"
#include "render/GeoSet.h"
#include "render/TriMesh.h"
#include "scene/Animate.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "script/Actor.h"
#include "script/Namespace.h"
#include "script/Property.h"
#include "script/State.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using testing::ExitedWithCode;

static bool operator==(const ePoint3& a, const ePoint3& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
static bool operator==(const ePoint4& a, const ePoint4& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

namespace {

// Remembers the name of every message sent to it.
class EventActor : public Actor {
public:
    std::vector<std::string> heard;
    explicit EventActor(const char* name) : Actor(eString(name)) {}
    int vhandler(eMsg* msg) override
    {
        heard.push_back(*msg->name);
        return Actor::vhandler(msg);
    }
    int count(const char* event) const { return int(std::count(heard.begin(), heard.end(), event)); }
};

eTriMesh* mesh(const char* name, eGroup* parent, bool boxTree)
{
    auto* m = new eTriMesh(eString(name), parent, nullptr, eBox3(ePoint3(-1, -1, -1), ePoint3(1, 1, 1)));
    eRef<eGeoSet> set(new eGeoSet);
    if (boxTree)
        set->abTree = new eGeoArray<eABB>(1);
    m->setGeoSet(set);
    return m;
}

State* stateShowing(const char* name, State* owner, const char* show)
{
    State* s = new State(eString(name), owner);
    if (show)
        s->addStringProp(eString("visibility"), new StringProperty(eString("show"), eString(show)));
    return s;
}

// A door: two meshes (the second with a box tree) below a group, and a
// paused emitter named "KillParticle", its parent's only child, both off.
struct Door {
    eRef<eScene> scene{new eScene};
    eRef<EventActor> actor{new EventActor("door")};
    eTriMesh* plain;
    eTriMesh* solid;
    eGroup* puffHolder;
    eParticleEmiter* puff;
    Door()
    {
        scene->attachChild(actor, -1);
        auto* frame = new eGroup(eString("frame"), actor);
        plain = mesh("plain", frame, false);
        solid = mesh("solid", frame, true);
        puffHolder = new eGroup(eString("puffHolder"), actor);
        puff = new eParticleEmiter;
        puff->setName("KillParticle");
        puffHolder->attachChild(puff, -1);
        puff->setPaused(true);
        puff->flags &= ~NODE_ENABLED;
        puffHolder->flags &= ~NODE_ENABLED;
    }
    ~Door() { scene->discard(); }
    template <class G>
    eRef<G> begin()
    {
        eRef<G> g(new G);
        g->setName("g");
        g->begin(actor, nullptr);
        return g;
    }
};

bool visible(eNode* n)
{
    return n->flags & NODE_VISIBLE;
}
bool enabled(eNode* n)
{
    return n->flags & NODE_ENABLED;
}

TEST(LevelLogicVisibility, TheEnteredStatesInheritedShowOrHidesByDefault)
{
    eRef<State> open(stateShowing("Open", nullptr, "true"));
    eRef<State> inner(stateShowing("Inner", open, nullptr));
    eRef<State> closed(stateShowing("Closed", nullptr, "false"));
    eRef<State> bare(stateShowing("Bare", nullptr, nullptr));
    const struct {
        State* entered;
        bool shown;
    } cases[] = {
        {inner, true},   // the enclosing state's value
        {closed, false}, // said
        {open, true},
        {bare, false}, // nothing anywhere above: hidden and passable
    };
    Door d;
    eRef<eVisibilityCtrl> v = d.begin<eVisibilityCtrl>();
    for (const auto& c : cases) {
        SCOPED_TRACE(*c.entered->getName());
        d.plain->setNoCollisionFlags(0x10);
        v->enter(c.entered);
        EXPECT_EQ(visible(d.plain), c.shown);
        EXPECT_EQ(visible(d.solid), c.shown);
        EXPECT_EQ(d.actor->noCollisionFlags, c.shown ? 0 : 0xFF);
        // Other nodes keep their flags; the meshes keep their masks.
        EXPECT_TRUE(visible(d.puffHolder));
        EXPECT_EQ(d.plain->noCollisionFlags, 0x10);
    }
    v->restart();
    EXPECT_TRUE(visible(d.plain) && visible(d.solid));
    EXPECT_EQ(d.actor->noCollisionFlags, 0);
}

TEST(LevelLogicVisibility, KillParticleIsUnpausedShowingOrHiding)
{
    for (const char* show : {"1", "0"}) {
        SCOPED_TRACE(show);
        Door d;
        eRef<State> s(stateShowing("S", nullptr, show));
        ASSERT_FALSE(enabled(d.puff));
        ASSERT_FALSE(enabled(d.puffHolder));
        d.begin<eVisibilityCtrl>()->enter(s);
        EXPECT_FALSE(d.puff->isPaused());
        EXPECT_TRUE(enabled(d.puff));
        EXPECT_TRUE(enabled(d.puffHolder));
    }
    // A node of that name that is no emitter is left alone.
    Door d;
    d.puff->setName("puff");
    auto* other = new eTransform(eString("KillParticle"), d.actor);
    other->flags &= ~NODE_ENABLED;
    eRef<State> s(stateShowing("S", nullptr, "1"));
    d.begin<eVisibilityCtrl>()->enter(s);
    EXPECT_FALSE(enabled(other));
    EXPECT_TRUE(d.puff->isPaused());
}

TEST(LevelLogicCollision, OnlyMeshesWithABoxTreeAreMadeSolid)
{
    Door d;
    eRef<eCollisionCtrl> c = d.begin<eCollisionCtrl>();
    d.plain->setNoCollisionFlags(0x20);
    d.solid->setNoCollisionFlags(0x20);
    const struct {
        const char* msg;
        unsigned plain, solid;
    } steps[] = {
        {"enableCollision", 0x20, 0},     // the plain mesh cannot be tested: left alone
        {"disableCollision", 0xFF, 0xFF}, // both off
        {"enableCollision", 0xFF, 0},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.msg);
        eMsg msg(s.msg);
        EXPECT_EQ(eCollisionCtrl::handler(c, &msg), 1);
        EXPECT_EQ(d.plain->noCollisionFlags, s.plain);
        EXPECT_EQ(d.solid->noCollisionFlags, s.solid);
    }
    d.solid->setNoCollisionFlags(0xFF);
    c->restart();
    EXPECT_EQ(d.solid->noCollisionFlags, 0);
    EXPECT_EQ(d.plain->noCollisionFlags, 0xFF);
}

int sendName(eDisableGeo* g, const char* msgName, const char* node)
{
    eRefMsg msg(eString(msgName), new eString2(eString(node)));
    return eDisableGeo::handler(g, &msg);
}

TEST(LevelLogicDisableGeo, TheFirstMatchInPreOrderIsSwitched)
{
    Door d;
    // "lid" under the frame comes before the actor's own later "lid".
    auto* frame = static_cast<eGroup*>(d.actor->findNode(eString("frame")));
    auto* first = new eTransform(eString("lid"), frame);
    auto* second = new eTransform(eString("lid"), d.actor);
    eRef<eDisableGeo> g = d.begin<eDisableGeo>();
    // Every message goes on routing.
    EXPECT_EQ(sendName(g, "disableNode", "lid"), -1);
    EXPECT_FALSE(enabled(first));
    EXPECT_TRUE(enabled(second));
    EXPECT_EQ(sendName(g, "enableNode", "lid"), -1);
    EXPECT_TRUE(enabled(first));

    testing::internal::CaptureStdout();
    EXPECT_EQ(sendName(g, "disableNode", "hinge"), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Not such node hinge Actor: door\n");
    // Without a name nothing happens.
    eMsg bare("disableNode");
    EXPECT_EQ(eDisableGeo::handler(g, &bare), -1);
    EXPECT_TRUE(enabled(first));

    // The actor itself, through its own routing: its script hears it first.
    d.actor->heard.clear();
    eMsg me("disableMe");
    EXPECT_EQ(eDisableGeo::handler(g, &me), -1);
    EXPECT_FALSE(enabled(d.actor));
    eMsg back("enableMe");
    EXPECT_EQ(eDisableGeo::handler(g, &back), -1);
    EXPECT_TRUE(enabled(d.actor));
    EXPECT_EQ(d.actor->heard, (std::vector<std::string>{"disable", "enable"}));
}

TEST(LevelLogicDisableGeo, ANodeEnabledAgainIsPlacedInTheSameFrame)
{
    Door d;
    d.actor->local.position = ePoint3(100, 0, 0);
    d.actor->setWorld(d.actor->local);
    auto* lid = new eTransform(eString("lid"), d.actor);
    eRef<eDisableGeo> g = d.begin<eDisableGeo>();
    sendName(g, "disableNode", "lid");
    lid->local.position = ePoint3(0, 0, 5); // moved while off
    sendName(g, "enableNode", "lid");
    EXPECT_EQ(lid->getWorldSRP().position, ePoint3(100, 0, 5));
}

// ---- the light blinker

// An actor holding a light scope with two lights, and another scope with one
// light nested in it; the scene clock is driven by hand.
struct Lamp {
    eRef<eScene> scene{new eScene};
    eRef<Actor> actor{new Actor(eString("lamp"))};
    eRef<eOmniLight> a{new eOmniLight}, b{new eOmniLight}, c{new eOmniLight};
    eRef<eLightBlinker> blinker{new eLightBlinker};
    Lamp()
    {
        scene->attachChild(actor, -1);
        auto* outer = new eEnvironment(eString("outer"));
        actor->attachChild(outer, -1);
        auto* inner = new eEnvironment(eString("inner"));
        outer->attachChild(inner, -1);
        outer->lights.add(eRef<eLight>(a));
        outer->lights.add(eRef<eLight>(b));
        inner->lights.add(eRef<eLight>(c));
        a->diffuse = ePoint4(0.8f, 0.6f, 0.4f, 0.5f);
        a->ambient = ePoint4(0.2f, 0.3f, 0.1f, 0.0f);
        b->diffuse = ePoint4(1.0f, 1.0f, 1.0f, 1.0f);
        c->diffuse = ePoint4(0.5f, 0.5f, 0.5f, 0.5f);
        scene->clock = 0.0f;
        scene->lastStep = 1.0f;
        blinker->setName("blinker");
        blinker->begin(actor, nullptr);
        blinker->restart();
    }
    ~Lamp()
    {
        blinker = nullptr;
        scene->discard();
    }
    void frames(int n)
    {
        for (int i = 0; i < n; ++i) {
            scene->clock += scene->lastStep;
            blinker->update(actor);
        }
    }
    int send(const char* name, eRefCounter* param)
    {
        eRefMsg msg(eString(name), param);
        return eLightBlinker::handler(blinker, &msg);
    }
};

TEST(LevelLogicBlinker, LightsOfNestedScopesShowTheirColoursWithAlphaOne)
{
    Lamp l;
    ASSERT_EQ(l.blinker->lights.count, 3);
    l.frames(1);
    EXPECT_EQ(l.a->diffuse, ePoint4(0.8f, 0.6f, 0.4f, 1.0f));
    EXPECT_EQ(l.a->ambient, ePoint4(0.2f, 0.3f, 0.1f, 1.0f));
    EXPECT_EQ(l.c->diffuse, ePoint4(0.5f, 0.5f, 0.5f, 1.0f));
}

TEST(LevelLogicBlinker, BlinkScalesRedOnlyWithARisingRate)
{
    Lamp l;
    EXPECT_EQ(l.send("blink", new eFloat(60.0f)), 1);
    float lowest = 1.0f;
    for (int f = 1; f <= 60; ++f) {
        l.frames(1);
        const float factor = l.blinker->blinkFactor;
        lowest = std::min(lowest, factor);
        // The rate grows by periodSpeed per unit: 1 + f.
        EXPECT_EQ(l.blinker->blinkRate, 1.0f + float(f)) << f;
        EXPECT_EQ(factor, std::sin(2.0f * 3.1415927f * (1.0f + float(f)) * float(f) / 30.0f)) << f;
        EXPECT_EQ(l.a->diffuse.x, factor * 0.8f) << f;
        EXPECT_EQ(l.a->ambient.x, factor * 0.2f) << f;
        EXPECT_EQ(l.a->diffuse.y, 0.6f);
        EXPECT_EQ(l.a->diffuse.z, 0.4f);
        EXPECT_EQ(l.a->diffuse.w, 1.0f);
    }
    EXPECT_LT(lowest, 0.0f); // negative red reaches the light; the light load clamps it
    l.frames(1);
    EXPECT_EQ(l.blinker->blinkFactor, 1.0f);
    EXPECT_EQ(l.a->diffuse.x, 0.8f);
    // No blink for a duration of 0 or less.
    l.send("blink", new eFloat(0.0f));
    l.frames(1);
    EXPECT_EQ(l.blinker->blinkFactor, 1.0f);
}

TEST(LevelLogicBlinker, GreenBlendsEasedAndRestoreInitialJumpsBack)
{
    Lamp l;
    EXPECT_EQ(l.send("blendG", new eFloatPair(0.0f, 30.0f)), 1);
    std::vector<float> g;
    for (int f = 1; f <= 30; ++f) {
        l.frames(1);
        g.push_back(l.b->diffuse.y);
        EXPECT_EQ(l.b->diffuse.y, l.b->ambient.y);
        EXPECT_EQ(l.b->diffuse.x, 1.0f); // red and blue stay
        EXPECT_EQ(l.b->diffuse.z, 1.0f);
    }
    // Eased at both ends: small steps first and last, larger in the middle.
    const float firstStep = 1.0f - g[0];
    const float middleStep = g[13] - g[14];
    const float lastStep = g[28] - g[29];
    EXPECT_LT(firstStep, middleStep / 2);
    EXPECT_LT(lastStep, middleStep / 2);
    EXPECT_EQ(g[29], 0.0f);
    EXPECT_EQ(l.send("restoreInitial", new eFloat(0.0f)), 1);
    l.frames(1);
    EXPECT_EQ(l.b->diffuse, ePoint4(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(l.a->ambient, ePoint4(0.2f, 0.3f, 0.1f, 1.0f));
}

TEST(LevelLogicBlinker, ALightGoneFromTheActorIsPassedOver)
{
    Lamp l;
    auto* outer = static_cast<eEnvironment*>(l.actor->findNode(eString("outer")));
    outer->lights.data[1] = nullptr;
    l.b = nullptr;
    l.frames(1);
    EXPECT_EQ(l.a->diffuse.w, 1.0f);
}

// ---- the frame notifier

struct Walker {
    eRef<EventActor> actor{new EventActor("walker")};
    eRef<eAnimNotyfier> n{new eAnimNotyfier};
    explicit Walker(int frameA, int frameB = -1)
    {
        actor->addTrack(new eTrack(eString("walk"), 0.0f, 50.0f, LOOP_REPEAT));
        actor->play(0, 0.0f, 0.0f);
        n->setName("notifier");
        n->frameA = frameA;
        n->frameB = frameB;
        n->begin(actor, nullptr);
        n->enter(nullptr);
    }
    // One update with the animation at that time.
    void at(float t)
    {
        actor->headState()->time = t;
        n->update(actor);
    }
};

TEST(LevelLogicNotifier, AFrameFiresOnceWhenPassedInclusively)
{
    // One frame per update, from half a frame in: only the update from 9.5 to
    // 10.5 passes frame 10, and 12 with it is B's.
    Walker w(10, 12);
    std::vector<float> whenA, whenB;
    for (float t = 0.5f; t < 20.0f; t += 1.0f) {
        const int a = w.actor->count("notifyFrameA"), b = w.actor->count("notifyFrameB");
        w.at(t);
        if (w.actor->count("notifyFrameA") > a)
            whenA.push_back(t);
        if (w.actor->count("notifyFrameB") > b)
            whenB.push_back(t);
    }
    EXPECT_EQ(whenA, std::vector<float>{10.5f});
    EXPECT_EQ(whenB, std::vector<float>{12.5f});
    // Both bounds count: reaching the frame exactly fires.
    Walker exact(10);
    exact.at(9.0f);
    EXPECT_EQ(exact.actor->count("notifyFrameA"), 0);
    exact.at(10.0f);
    EXPECT_EQ(exact.actor->count("notifyFrameA"), 1);
    // Moving on from it, the frame is not told twice.
    exact.at(10.5f);
    EXPECT_EQ(exact.actor->count("notifyFrameA"), 1);
    // Standing exactly on the frame, it fires every update.
    Walker still(10);
    still.at(10.0f);
    still.at(10.0f);
    EXPECT_EQ(still.actor->count("notifyFrameA"), 2);
}

TEST(LevelLogicNotifier, FrameZeroFiresOnEntryAndAWrapIsSilent)
{
    Walker w(0);
    w.at(0.5f);
    EXPECT_EQ(w.actor->count("notifyFrameA"), 1);
    // frameB 48 and a step from 47.5 past the end to 1.5: nothing for that loop.
    Walker loop(-1, 48);
    loop.at(47.5f);
    loop.at(51.5f);
    EXPECT_EQ(loop.actor->count("notifyFrameB"), 0);
    EXPECT_EQ(loop.n->lastFrame, 1.5f);
    // Both -1: never.
    Walker none(-1, -1);
    for (float t = 0.0f; t < 100.0f; t += 0.5f)
        none.at(t);
    EXPECT_TRUE(none.actor->heard.empty());
}

TEST(LevelLogicNotifier, NothingHappensWithoutAPlayingAnimation)
{
    eRef<EventActor> actor(new EventActor("still"));
    eRef<eAnimNotyfier> n(new eAnimNotyfier);
    n->frameA = 0;
    n->begin(actor, nullptr);
    n->enter(nullptr);
    n->update(actor);
    n->update(nullptr);
    EXPECT_TRUE(actor->heard.empty());
    eRef<eAskXRefAboutFrame> ask(new eAskXRefAboutFrame);
    testing::internal::CaptureStdout();
    EXPECT_EQ(ask->getStatus(eString("inRange"), nullptr), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// An actor whose script root has the misc properties given (null: absent).
void beginAsk(const char* xref, const char* meshName)
{
    eRef<eScene> scene(new eScene);
    eRef<Namespace> ns(new Namespace);
    ns->setName("Bell");
    if (xref)
        ns->addStringProp(eString("misc"), new StringProperty(eString("xref"), eString(xref)));
    if (meshName)
        ns->addStringProp(eString("misc"), new StringProperty(eString("mesh"), eString(meshName)));
    eRef<Actor> actor(new Actor(eString("bell")));
    actor->setNamespace(ns);
    eRef<eAskXRefAboutFrame> ask(new eAskXRefAboutFrame);
    ask->setName("ask");
    ask->begin(actor, nullptr);
}

TEST(LevelLogicNotifierDeathTest, TheFrameQueryNeedsALoadedSharedScene)
{
    EXPECT_EXIT(beginAsk(nullptr, "bell"), ExitedWithCode(1), "must be misc.xref.");
    EXPECT_EXIT(beginAsk("false", "bell"), ExitedWithCode(1), "must be misc.xref.");
    EXPECT_EXIT(beginAsk("true", nullptr), ExitedWithCode(1), "no misc.mesh.");
    EXPECT_EXIT(beginAsk("true", "bell"), ExitedWithCode(1), "xrefTarget not found.");
}

} // namespace
