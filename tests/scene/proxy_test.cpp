// The archive cache, proxies and their upload walk: replacement and holding
// by category, action retargeting and name binding, the no-collision pass,
// the proxy record, and the files a level must not be allowed to name.
#include "core/Cloner.h"
#include "core/discFolder.h"
#include "core/messages.h"
#include "scene/Factory.h"
#include "scene/Proxy.h"
#include "scene/Scene.h"
#include "scene/TouchSensor.h"
#include "scene/Zone.h"
#include "scene/actions.h"
#include "scene/sceneActions.h"
#include "script/Actor.h"
#include "script/actorScript.h"
#include "sceneTestUtil.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

const eQuat kIdentity(0, 0, 0, 1);

// ---------------------------------------------------------------------------
// The archive cache

std::vector<std::string> g_loads;

// Names the group after its key, so a result can be matched to the request. The key "missing"
// plays a load that fails.
eRef<eRefCounter> loaderA(const char* name)
{
    g_loads.push_back(std::string("A ") + name);
    if (std::string(name) == "missing")
        return eRef<eRefCounter>();
    return eRef<eRefCounter>(new eGroup(name, nullptr));
}

// Does the same work as loaderA. What matters is that it is another function, because an entry is
// found by name and loader together.
eRef<eRefCounter> loaderB(const char* name)
{
    g_loads.push_back(std::string("B ") + name);
    return eRef<eRefCounter>(new eGroup(name, nullptr));
}

// The cache hands out its own object as long as it alone holds it. Once somebody else does,
// clone() gives a copy while get() goes on sharing. The rows run in order on one cache, so each
// depends on those before it.
TEST(Factory, HandsOutTheCachedObjectWhileNobodyHoldsItAndCopiesOtherwise)
{
    eFactory cache;
    g_loads.clear();
    // Each row runs one request; held results stay held until the row that
    // releases them.
    enum Op { Clone, Get, Release, Purge };
    // Cached means the very object in the entry, Copy a different object, and Null a failed load
    // that leaves no entry. Nothing goes with the rows that make no request.
    enum Want { Cached, Copy, Null, Nothing };
    struct Row {
        Op op;
        const char* key;
        eFactory::Loader loader;
        Want want;
        // The running total of loader calls. The same number as in the row before means that no
        // loader ran.
        int loadsAfter;
    };
    const Row rows[] = {
        {Clone, "rock", loaderA, Cached, 1},  // first user: the cached object itself
        {Clone, "rock", loaderA, Copy, 1},    // held elsewhere: a copy, no load
        {Release, nullptr, nullptr, Nothing, 1},
        {Clone, "rock", loaderA, Cached, 1},  // released: the original again
        {Get, "rock", loaderA, Cached, 1},    // get shares
        {Get, "rock", loaderA, Cached, 1},
        {Clone, "rock", loaderB, Cached, 2},  // another loader: another entry
        {Clone, "Rock", loaderA, Cached, 3},  // names are case-sensitive
        {Get, "missing", loaderA, Null, 4},   // nothing cached for a failed load...
        {Clone, "missing", loaderA, Null, 5}, // ...so the loader is asked again
        {Release, nullptr, nullptr, Nothing, 5},
        {Purge, nullptr, nullptr, Nothing, 5},
        {Clone, "rock", loaderA, Cached, 6},  // after a purge every key loads again
    };
    // These references decide between Cached and Copy: while one to the cached object is kept
    // here, the next clone() must copy.
    std::vector<eRef<eRefCounter>> held;
    std::vector<eRefCounter*> cached(1, nullptr);
    testing::internal::CaptureStdout();
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.key ? r.key : "-") + " row " + std::to_string(&r - rows));
        if (r.op == Release) {
            // Drops the results of all earlier rows at once, which leaves each cached object to
            // the cache alone.
            held.clear();
            continue;
        }
        if (r.op == Purge) {
            cache.purge();
            EXPECT_EQ(cache.count(), 0);
            continue;
        }
        eRef<eRefCounter> got = r.op == Clone ? cache.clone(r.key, r.loader) : cache.get(r.key, r.loader);
        EXPECT_EQ(int(g_loads.size()), r.loadsAfter);
        // Looked up after the request, so a load that failed is seen to have left no entry.
        eFactory::CacheEntry* e = cache.find(r.key, r.loader);
        if (r.want == Null) {
            EXPECT_FALSE(got);
            EXPECT_EQ(e, nullptr);
            continue;
        }
        ASSERT_TRUE(got);
        ASSERT_NE(e, nullptr);
        if (r.want == Cached)
            EXPECT_EQ(static_cast<eRefCounter*>(got), static_cast<eRefCounter*>(e->object));
        else
            EXPECT_NE(static_cast<eRefCounter*>(got), static_cast<eRefCounter*>(e->object));
        EXPECT_STREQ(*static_cast<eNode*>(static_cast<eRefCounter*>(got))->name, r.key);
        held.push_back(got);
    }
    const std::string out = testing::internal::GetCapturedStdout();
    // Two requests for "missing" give two warnings, since a failure is not remembered.
    EXPECT_EQ(out, "WARNING: Cache::add(): null node.\nWARNING: Cache::add(): null node.\n");
    EXPECT_EQ(g_loads, (std::vector<std::string>{"A rock", "B rock", "A Rock", "A missing", "A missing", "A rock"}));
}

TEST(Factory, ACopyTakesTheStateTheHolderLeftAndCountsTheCopies)
{
    eFactory cache;
    eRef<eRefCounter> first = cache.clone("rock", loaderA);
    // The first clone is the cached object itself, so this renames what the cache holds, and the
    // next copy is made from it with the new name.
    static_cast<eNode*>(static_cast<eRefCounter*>(first))->setName("renamed");
    eRef<eRefCounter> second = cache.clone("rock", loaderA);
    EXPECT_STREQ(*static_cast<eNode*>(static_cast<eRefCounter*>(second))->name, "renamed");
    // The count includes the first hand-out, which was no copy: two clone() calls make 2.
    EXPECT_EQ(cache.find("rock", loaderA)->copies, 2);
    // Objects a level still holds outlive the purge.
    cache.purge();
    // The purge dropped the entry's reference, and the test's is the one left.
    EXPECT_EQ(first->getRefCount(), 1);
}

// ---------------------------------------------------------------------------
// Proxies

// Actors are loaded by the test: a script name gives an actor that runs it;
// "none.def" and names of no script give nothing.
std::vector<std::string> g_actorLoads;
// Put into actorScript.load by SetUp, so uploads get actors without reading a script from the
// disc. Each request is logged, including those that give null.
eRef<eRefCounter> testActorLoad(const char* name)
{
    g_actorLoads.push_back(name);
    const std::string n(name);
    if (n == "none.def" || n.find(".def") == std::string::npos)
        return eRef<eRefCounter>();
    Actor* a = new Actor;
    a->setScriptName(name);
    // A name that no proxy has. If it shows up in the tree, the upload failed to pass on the
    // proxy's name.
    a->setName("fromFile");
    return eRef<eRefCounter>(a);
}

eSRP at(float x, float y, float z, float scale = 1.0f)
{
    return eSRP(kIdentity, ePoint3(x, y, z), scale);
}

// The parent owns the proxy and the pointer is a bare one. An upload may replace the proxy and let
// it go, so a test that looks at it afterwards must hold an eRef of its own.
eProxy* proxy(const char* name, eGroup* parent, const char* target, int category, const eSRP& local = at(0, 0, 0))
{
    auto* p = new eProxy(name, parent, target, category);
    p->local = local;
    return p;
}

// Gives each test an empty cache, a disc folder to write into and a replaced actor loader.
// theFactory and actorScript are global, so both are put back in order afterwards.
class ProxyTest : public testing::Test {
protected:
    DiscFolder disc{"proxy"};
    // Copied while the fixture is built, before SetUp changes the services. TearDown restores them
    // from here.
    ActorScriptServices saved = actorScript;

    void SetUp() override
    {
        ensureArena();
        // The cache outlives a test, and an entry left by another one would be handed out without
        // asking the loader.
        theFactory.purge();
        actorScript.load = &testActorLoad;
        // The test's actors name scripts that no disc holds.
        actorScript.reloadScript = nullptr;
        g_actorLoads.clear();
    }
    void TearDown() override
    {
        theFactory.purge();
        actorScript = saved;
    }
    // A scene file of the geometry loader: the root group holds children.
    void geometryFile(const std::string& name, eGroup* root) const
    {
        // Takes over the root: this reference frees it on return unless the caller holds another.
        // The names passed in are those a proxy uses, without the build/gcn/ folder.
        eRef<eGroup> keep(root);
        disc.write("build/gcn/" + name, archiveBytes(root));
    }
    // Unlike geometryFile this does not take the root over, so the callers hold it themselves.
    void particleFile(const std::string& name, eObject* root) const
    {
        disc.write("particle/" + name, archiveBytes(root));
    }
    // A geometry file holding a node and a geometry proxy to target.
    void fileWithProxy(const std::string& name, const char* proxyName, const char* target) const
    {
        auto* file = new eGroup("root", nullptr);
        // The proxy sits inside a group. As the file's one and only object it would stop the
        // upload for being a proxy to a proxy, before the case these files are meant for.
        proxy(proxyName, new eGroup("body", file), target, eProxy::GEOPROXY);
        new eNode("stone", file);
        geometryFile(name, file);
    }
    // A root holding one proxy, uploaded with every category and names bound.
    static void uploadOne(const char* name, const char* target, int category)
    {
        eRef<eGroup> root(new eGroup("root", nullptr));
        proxy(name, root, target, category);
        eProxy::uploadProxies(root, ~0u, true);
    }
};

// Each row uploads one proxy into a fresh tree and checks what became of it: an actor in its
// place, the same proxy holding the loaded object, or the proxy left unloaded.
TEST_F(ProxyTest, EachCategoryIsReplacedHeldOrLeftAsItsRowSays)
{
    {
        auto* effect = new eGroup("spark", nullptr);
        new eNode("flare", effect);
        eRef<eGroup> keep(effect);
        particleFile("spark.ar", effect);
    }
    {
        // Three children are held together in a group named after the file, while the single child
        // of one.ar is held directly under its own name.
        auto* three = new eGroup("root", nullptr);
        new eNode("a", three);
        new eNode("b", three);
        new eNode("c", three);
        geometryFile("objects/three.ar", three);
        auto* one = new eGroup("root", nullptr);
        new eTransform("lone", one);
        geometryFile("objects/one.ar", one);
    }
    enum Result { Replaced, Held, Unchanged };
    struct Row {
        const char* name;
        const char* target;
        int category;
        bool bind;
        // One bit for each category, 1 shifted left by its number. A category whose bit is clear
        // is passed over.
        unsigned mask;
        Result result;
        // Two leading backslashes are taken off, so the guard's target becomes enemies\guard.def.
        // A hero proxy named pim01 gets the check point's name instead, but only when names are
        // bound.
        const char* storedTarget; // the target name afterwards
        const char* objectName;   // the replacement's or held object's name
        const char* loaded;       // what the actor loader was asked for
    };
    const Row rows[] = {
        {"guard", "\\\\enemies\\guard.def", eProxy::ENEMY, true, ~0u, Replaced, "enemies\\guard.def", "guard",
         "enemies\\guard.def"},
        {"fluffy", "fluff.def", eProxy::FLUFF, false, ~0u, Replaced, "fluff.def", "fluffy", "fluff.def"},
        {"what", "what.def", eProxy::UNKNOWN, true, ~0u, Replaced, "what.def", "what", "what.def"},
        {"crate", "crate.def", eProxy::OBJECT, true, ~0u, Replaced, "crate.def", "crate", "crate.def"},
        {"pim01", "hero.def", eProxy::HERO, true, ~0u, Replaced, "powerup/check_point/check_point.def", "pim01",
         "powerup/check_point/check_point.def"},
        {"pim01", "hero.def", eProxy::HERO, false, ~0u, Unchanged, "hero.def", nullptr, ""},
        {"start", "hero.def", eProxy::HERO, true, ~0u, Unchanged, "hero.def", nullptr, ""},
        {"spark", "spark.ar", eProxy::PARTICLE, true, ~0u, Held, "spark.ar", "spark", ""},
        {"rocks", "objects/three.ar", eProxy::GEOPROXY, true, ~0u, Held, "objects/three.ar", "objects/three.ar", ""},
        // A geometry proxy holds even a transform.
        {"lone", "objects/one.ar", eProxy::GEOPROXY, true, ~0u, Held, "objects/one.ar", "lone", ""},
        {"masked", "crate.def", eProxy::OBJECT, true, ~(1u << eProxy::OBJECT), Unchanged, "crate.def", nullptr, ""},
        {"nothing", "crate.def", eProxy::OBJECT, true, 0, Unchanged, "crate.def", nullptr, ""},
        // One backslash alone is not shortened; a loader's null leaves the proxy unloaded.
        {"slash", "\\", eProxy::OBJECT, true, ~0u, Unchanged, "\\", nullptr, "\\"},
        {"none", "none.def", eProxy::ENEMY, true, ~0u, Unchanged, "none.def", nullptr, "none.def"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.name) + " " + std::to_string(r.category));
        // Without this a row could be served from the cache, and the list of actor loads would
        // stay empty.
        theFactory.purge();
        g_actorLoads.clear();
        eRef<eGroup> root(new eGroup("root", nullptr));
        // A sibling in front puts the proxy at index 1, where the replacement must turn up as
        // well.
        new eNode("before", root);
        eProxy* p = proxy(r.name, root, r.target, r.category);
        // A replaced proxy leaves the tree, which held it, and the checks below still read it.
        eRef<eProxy> keep(p);
        testing::internal::CaptureStdout();
        eProxy::uploadProxies(root, r.mask, r.bind);
        testing::internal::GetCapturedStdout();
        EXPECT_STREQ(*p->targetName, r.storedTarget);
        EXPECT_EQ(g_actorLoads.empty() ? std::string() : g_actorLoads[0], r.loaded);
        ASSERT_EQ(root->getNumChildren(), 2);
        eNode* second = root->getIthChild(1);
        switch (r.result) {
        case Replaced: {
            EXPECT_EQ(p->getParent(), nullptr);
            ASSERT_TRUE(second->instanceOf(&Actor::_TypeInfo));
            EXPECT_STREQ(*second->name, r.objectName);
            // The actor was loaded under the name now stored in the proxy, so the shortened or
            // exchanged target is the one that was used.
            EXPECT_STREQ(*static_cast<Actor*>(second)->scriptName, *p->targetName);
            break;
        }
        case Held:
            EXPECT_EQ(second, p);
            EXPECT_TRUE(p->isLoaded());
            ASSERT_EQ(p->getNumChildren(), 1);
            EXPECT_STREQ(*p->getIthChild(0)->name, r.objectName);
            // Loaded: a second upload leaves it as it is.
            eProxy::uploadProxies(root, r.mask, r.bind);
            EXPECT_EQ(p->getNumChildren(), 1);
            break;
        case Unchanged:
            EXPECT_EQ(second, p);
            EXPECT_FALSE(p->isLoaded());
            EXPECT_EQ(p->getNumChildren(), 0);
            break;
        }
    }
}

TEST_F(ProxyTest, TheReplacementKeepsTheProxysPlaceChildrenAndPlacements)
{
    eRef<eGroup> root(new eGroup("root", nullptr));
    auto* holder = new eTransform("holder", root);
    // Sets world and local alike. The scale of 2 and the offset make sure that an actor's world
    // placement cannot equal its local one by chance.
    holder->local = holder->setWorld(at(10, 0, 0, 2.0f));
    // A plain group between the proxy and its nearest transform.
    auto* mid = new eGroup("mid", holder);
    new eNode("first", mid);
    eProxy* p = proxy("guard", mid, "guard.def", eProxy::ENEMY, at(1, 2, 3));
    // Held here: the replaced proxy leaves the tree.
    eRef<eProxy> keep(p);
    new eNode("c1", p);
    new eNode("c2", p);
    new eNode("last", mid);

    eProxy::uploadProxies(root, ~0u, true);
    ASSERT_EQ(mid->getNumChildren(), 3);
    EXPECT_STREQ(*mid->getIthChild(0)->name, "first");
    EXPECT_STREQ(*mid->getIthChild(2)->name, "last");
    eNode* n = mid->getIthChild(1);
    ASSERT_TRUE(n->instanceOf(&Actor::_TypeInfo));
    auto* actor = static_cast<Actor*>(n);
    EXPECT_STREQ(*actor->name, "guard");
    EXPECT_EQ(actor->local, at(1, 2, 3));
    EXPECT_EQ(actor->getInitialSRP(), at(1, 2, 3));
    // Combined with the nearest transform above, holder. The plain group in between has no
    // placement and is skipped.
    EXPECT_EQ(actor->world, at(1, 2, 3) + holder->world);
    EXPECT_NE(actor->world, actor->local);
    ASSERT_EQ(actor->getNumChildren(), 2);
    EXPECT_STREQ(*actor->getIthChild(0)->name, "c1");
    EXPECT_STREQ(*actor->getIthChild(1)->name, "c2");
    // The children were moved to the actor, not copied.
    EXPECT_EQ(p->getNumChildren(), 0);

    // Without a transform above, the world placement is the local one.
    theFactory.purge();
    eRef<eGroup> bare(new eGroup("bare", nullptr));
    proxy("top", bare, "guard.def", eProxy::ENEMY, at(4, 5, 6));
    eProxy::uploadProxies(bare, ~0u, true);
    EXPECT_EQ(static_cast<eTransform*>(bare->getIthChild(0))->world, at(4, 5, 6));
}

TEST_F(ProxyTest, OneFileFeedsManyProxiesTheCachedActorFirstThenCopies)
{
    // A scene rather than a plain group, because the test also checks the actor list that the
    // scene keeps.
    eRef<eScene> scene(new eScene);
    proxy("g1", scene, "guard.def", eProxy::ENEMY, at(1, 0, 0));
    proxy("g2", scene, "guard.def", eProxy::ENEMY, at(2, 0, 0));
    eProxy::uploadProxies(scene, ~0u, true);
    EXPECT_EQ(g_actorLoads.size(), 1u);
    // The entry is filed under loadActor, the function the upload passes to the cache, and not
    // under testActorLoad, which runs behind it.
    eFactory::CacheEntry* e = theFactory.find("guard.def", &loadActor);
    ASSERT_NE(e, nullptr);
    eNode* a1 = scene->getIthChild(0);
    eNode* a2 = scene->getIthChild(1);
    // The first proxy gets the cached actor itself. By then the tree holds it, so the second one
    // gets a copy, and the file is loaded once.
    EXPECT_EQ(a1, static_cast<eRefCounter*>(e->object));
    EXPECT_NE(a2, a1);
    EXPECT_STREQ(*a1->name, "g1");
    EXPECT_STREQ(*a2->name, "g2");
    // Both joined the scene's actor list.
    EXPECT_EQ(scene->actors.count, 2);
    // Already replaced: a second upload changes nothing.
    eProxy::uploadProxies(scene, ~0u, true);
    EXPECT_EQ(scene->getIthChild(0), a1);
    EXPECT_EQ(g_actorLoads.size(), 1u);
}

// A proxy answers the messages it knows. What it does not know goes on to the object it holds, and
// that object's result comes back to the sender.
TEST_F(ProxyTest, AHeldEffectTakesTheMessagesItsProxyDoesNotKnow)
{
    struct Effect : eGroup {
        std::vector<std::string>* got;
        explicit Effect(std::vector<std::string>* g) : got(g) {}
        int vhandler(eMsg* msg) override
        {
            got->push_back(*msg->name);
            // The 7 can only come from the effect, so seeing it at the proxy shows that the result
            // is passed back.
            return msg->name == "burst" ? 7 : eGroup::vhandler(msg);
        }
    };
    std::vector<std::string> got;
    eRef<eGroup> root(new eGroup("root", nullptr));
    eProxy* p = proxy("spark", root, "spark.ar", eProxy::PARTICLE);
    // Attached by hand, so no particle file is read and no upload runs.
    p->attachChild(new Effect(&got), -1);
    p->flags &= ~NODE_VISIBLE;
    eMsg show("show");
    // The proxy handles this one itself: it becomes visible, and the effect's list does not
    // contain "show".
    EXPECT_EQ(p->vhandler(&show), 1);
    EXPECT_TRUE(p->flags & NODE_VISIBLE);
    eMsg burst("burst");
    EXPECT_EQ(p->vhandler(&burst), 7);
    eMsg other("unknownToAll");
    EXPECT_EQ(p->vhandler(&other), -1);
    EXPECT_EQ(got, (std::vector<std::string>{"burst", "unknownToAll"}));
    // Messages that travel upwards go to the parent only.
    eMsg touch("touch");
    p->vhandler(&touch);
    EXPECT_EQ(got.size(), 2u);
}

TEST_F(ProxyTest, AGeometryFileLoadsAsItsChildrenAndLeavesTheCurrentSceneAlone)
{
    {
        eRef<eScene> file(new eScene);
        new eNode("a", file);
        new eNode("b", file);
        geometryFile("objects/pair.ar", file);
    }
    // Made after the file's scene, so it is the current one. The file's root is a scene as well,
    // and loading that must not take its place.
    eRef<eScene> level(new eScene);
    eRef<eRefCounter> got = loadObjectProxy("objects/pair.ar");
    ASSERT_TRUE(got);
    EXPECT_EQ(eScene::current(), level);
    auto* g = static_cast<eGroup*>(static_cast<eRefCounter*>(got));
    EXPECT_STREQ(*g->name, "objects/pair.ar");
    ASSERT_EQ(g->getNumChildren(), 2);
    EXPECT_STREQ(*g->getIthChild(0)->name, "a");
    EXPECT_STREQ(*g->getIthChild(1)->name, "b");

    // A file whose root has no children gives null instead of an empty group.
    geometryFile("objects/empty.ar", new eGroup("root", nullptr));
    EXPECT_FALSE(loadObjectProxy("objects/empty.ar"));
}

TEST_F(ProxyTest, ActionsAimedAtAReplacedProxyFollowItAndNamedTargetsAreBound)
{
    eRef<eScene> scene(new eScene);
    eProxy* p = proxy("door", scene, "door.def", eProxy::OBJECT);
    eRef<eProxy> keepProxy(p);
    new eNode("lamp", scene);
    eRef<eNode> stranger(new eNode("stranger", nullptr));
    // An object that is counted but is no node. Targets may be such objects, so retargeting must
    // not treat each one as a node.
    eRef<eMsg> notANode(new eMsg("x"));
    eRef<eActionTable> table(new eActionTable);
    // Fills the table in a fixed order; the checks below use the index: 0 the proxy, 1 "lamp", 2
    // "Lamp", 3 the stranger, 4 the message.
    auto add = [&](eRefCounter* target, const char* targetName) {
        eAction a(target, "open", nullptr, 0.0f, false);
        a.targetName = targetName;
        table->add(a);
    };
    add(p, "");                // the replaced proxy: its replacement
    add(nullptr, "lamp");      // by name
    add(nullptr, "Lamp");      // names are case-sensitive: not found
    add(stranger, "");         // a node that was not replaced: kept
    add(notANode, "");         // not a node: kept

    struct Case {
        bool bind;
        const char* warnings;
    };
    // Two walks over one scene. The first replaces the door without binding names, so the named
    // targets stay null and nothing is printed. The second binds them, finds "lamp" and warns
    // about "Lamp".
    for (const Case c : {Case{false, ""}, Case{true, "WARNING : node 'Lamp' not found."}}) {
        SCOPED_TRACE(c.bind);
        for (int i = 1; i < 3; ++i)
            table->actions[i].target = nullptr;
        // The walk is driven step by step instead of through uploadProxies, since the test's table
        // belongs to no zone or sensor and must be handed in.
        LoadProxyObjects walk(~0u, c.bind);
        if (!p->getParent()) {
            // Once replaced, the pair is what the first walk recorded.
            walk.originals.add(eRef<eNode>(p));
            // The second walk meets no door proxy any more and would record no pair, so the actor
            // now at index 0 is entered as its replacement.
            walk.replacements.add(eRef<eNode>(scene->getIthChild(0)));
        }
        // Must come before fixZones: in the first round this step replaces the proxy and records
        // the pair that fixZones goes by.
        scene->traverse(walk);
        walk.tables.add(eRemapEventSysTargets::Gathered{eRef<eNode>(scene), table});
        testing::internal::CaptureStdout();
        walk.fixZones(scene);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.warnings);
        eNode* actor = scene->getIthChild(0);
        ASSERT_TRUE(actor->instanceOf(&Actor::_TypeInfo));
        EXPECT_EQ(static_cast<eRefCounter*>(table->actions[0].target), actor);
        EXPECT_EQ(static_cast<eRefCounter*>(table->actions[1].target), c.bind ? scene->getIthChild(1) : nullptr);
        EXPECT_EQ(static_cast<eRefCounter*>(table->actions[2].target), nullptr);
        EXPECT_EQ(static_cast<eRefCounter*>(table->actions[3].target), static_cast<eNode*>(stranger));
        EXPECT_EQ(static_cast<eRefCounter*>(table->actions[4].target), static_cast<eMsg*>(notANode));
    }
}

// Runs the same retargeting through uploadProxies, which has to find the tables by itself: both of
// the zone's lists and the tables of the touch sensor.
TEST_F(ProxyTest, TheUploadRetargetsTheTablesOfZonesAndTouchSensorsItMeets)
{
    eRef<eScene> scene(new eScene);
    eProxy* door = proxy("door", scene, "door.def", eProxy::OBJECT);
    auto* zone = new eBoxZone(eBox3(ePoint3(0, 0, 0), ePoint3(10, 10, 10)));
    scene->attachChild(zone, -1);
    auto* sensor = new eTouchSensor("pad", scene);
    // Lies below the sensor, not the zone that names it, so the name must be looked for in the
    // whole uploaded tree.
    new eNode("bell", sensor);
    eAction toDoor(door, "open", nullptr, 0.0f, false);
    zone->addEnterAction(toDoor);
    eAction toBell(nullptr, "ring", nullptr, 0.0f, false);
    toBell.targetName = "bell";
    zone->addLeaveAction(toBell);
    // The same action is also in the zone's enter list. Both entries must end up at the door's
    // replacement.
    sensor->getTable(3).add(toDoor);
    // Nothing has this name, so the target stays null and the upload prints one warning.
    eAction toNobody(nullptr, "ring", nullptr, 0.0f, false);
    toNobody.targetName = "nobody";
    sensor->getTable(0).add(toNobody);

    testing::internal::CaptureStdout();
    eProxy::uploadProxies(scene, ~0u, true);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "WARNING : node 'nobody' not found.");
    eNode* actor = scene->getIthChild(0);
    ASSERT_TRUE(actor->instanceOf(&Actor::_TypeInfo));
    EXPECT_EQ(static_cast<eRefCounter*>(zone->getEnterActions().actions[0].target), actor);
    EXPECT_EQ(static_cast<eRefCounter*>(zone->getLeaveActions().actions[0].target), sensor->getIthChild(0));
    EXPECT_EQ(static_cast<eRefCounter*>(sensor->getTable(3).actions[0].target), actor);
    EXPECT_EQ(static_cast<eRefCounter*>(sensor->getTable(0).actions[0].target), nullptr);
}

TEST_F(ProxyTest, NoCollisionFlagsSpreadOverWhatLoadedProxiesHoldNestedOnesIncluded)
{
    // The geometry file holds a node and an effect proxy of its own, whose
    // own flags are 0x04; the outer proxy's are 0x03.
    {
        auto* file = new eGroup("root", nullptr);
        auto* rock = new eGroup("rock", file);
        rock->setNoCollisionFlags(0);
        new eNode("pebble", rock);
        // Rock, pebble, spark and flare all start with 0, so the bits found on them at the end
        // came from a proxy above.
        rock->getIthChild(0)->setNoCollisionFlags(0);
        eProxy* inner = proxy("inner", rock, "spark.ar", eProxy::PARTICLE);
        inner->setNoCollisionFlags(0x04);
        geometryFile("objects/rock.ar", file);
        auto* effect = new eGroup("spark", nullptr);
        new eNode("flare", effect);
        eRef<eGroup> keep(effect);
        effect->setNoCollisionFlags(0);
        effect->getIthChild(0)->setNoCollisionFlags(0);
        particleFile("spark.ar", effect);
    }
    eRef<eGroup> root(new eGroup("root", nullptr));
    eProxy* outer = proxy("outer", root, "objects/rock.ar", eProxy::GEOPROXY);
    outer->setNoCollisionFlags(0x03);
    eProxy::uploadProxies(root, ~0u, true);
    // This proxy came out of the geometry file during the upload and was then loaded in the same
    // upload. The pointer used to build the file refers to another object.
    auto* inner = static_cast<eProxy*>(findNode(root, eString("inner")));
    ASSERT_NE(inner, nullptr);
    ASSERT_TRUE(outer->isLoaded());
    ASSERT_TRUE(inner->isLoaded());
    // Before the pass each proxy keeps its own flags in the high byte.
    EXPECT_EQ(outer->noCollisionFlags >> 8, 0x03);
    EXPECT_EQ(inner->noCollisionFlags >> 8, 0x04);

    // The low byte receives the bits gathered on the way down. Below the outer proxy that is 0x03;
    // the inner one adds its own 0x04, so it and all it holds get 0x03 | 0x04 = 0x07.
    setupNoCollisionFlags(root);
    EXPECT_EQ(outer->noCollisionFlags & 0xFF, 0x03);
    EXPECT_EQ(findNode(root, eString("rock"))->noCollisionFlags & 0xFF, 0x03);
    EXPECT_EQ(findNode(root, eString("pebble"))->noCollisionFlags, 0x03);
    EXPECT_EQ(inner->noCollisionFlags & 0xFF, 0x07);
    EXPECT_EQ(findNode(root, eString("spark"))->noCollisionFlags & 0xFF, 0x07);
    EXPECT_EQ(findNode(root, eString("flare"))->noCollisionFlags, 0x07);
    // The root is no proxy: its own mask stays.
    EXPECT_EQ(root->noCollisionFlags >> 8, 0);
}

// A record, a clone and a dump each have to show the target name and the category.
TEST_F(ProxyTest, RecordDumpAndCopyCarryTargetAndCategory)
{
    eRef<eProxy> p(new eProxy("guard", nullptr, "enemies/guard.def", eProxy::ENEMY));
    p->local = p->setWorld(at(1, 2, 3));
    p->setNoCollisionFlags(0x12);
    eRef<eProxy> back = loadRoot<eProxy>(archiveBytes(p));
    EXPECT_STREQ(*back->targetName, "enemies/guard.def");
    EXPECT_EQ(back->category, eProxy::ENEMY);
    EXPECT_EQ(back->local, p->local);
    EXPECT_EQ(back->noCollisionFlags, 0x12);
    // Before version 127 a proxy not loaded collides with everything.
    eRef<eProxy> old = loadRoot<eProxy>(archiveBytes(p, false, 126));
    EXPECT_EQ(old->noCollisionFlags, 0);

    eCloner cloner(eCloner::ShareData);
    eRef<eProxy> copy(static_cast<eProxy*>(cloner.cloneObject(p)));
    EXPECT_STREQ(*copy->targetName, "enemies/guard.def");
    EXPECT_EQ(copy->category, eProxy::ENEMY);

    // 0 and 5 are the particle and geometry categories. 9 belongs to none, and dumping it prints
    // "unknown" instead of stopping as an upload would.
    for (int c : {int(eProxy::PARTICLE), int(eProxy::GEOPROXY), 9}) {
        p->category = c;
        std::ostringstream os;
        p->dump(os, 2);
        // Just the first line is compared. Its two leading spaces come from the indent of 2 passed
        // to dump().
        const std::string first = os.str().substr(0, os.str().find('\n'));
        const char* want = c == 0 ? "  & eProxy: guard, target file: enemies/guard.def  (particle)"
                           : c == 5 ? "  & eProxy: guard, target file: enemies/guard.def  (geoproxy)"
                                    : "  & eProxy: guard, target file: enemies/guard.def  (unknown)";
        EXPECT_EQ(first, want);
    }
}

TEST_F(ProxyTest, WalksCallBeginAndEndOnEveryNode)
{
    // Counts into integers of the test, so two nodes can share one pair of counters.
    struct Counted : eNode {
        int* begins;
        int* ends;
        Counted(eGroup* parent, int* b, int* e) : eNode("n", parent), begins(b), ends(e) {}
        void begin() override { ++*begins; }
        void end() override { ++*ends; }
    };
    int begins = 0, ends = 0;
    eRef<eGroup> root(new eGroup("root", nullptr));
    new Counted(root, &begins, &ends);
    new Counted(new eGroup("g", root), &begins, &ends);
    beginScene(root);
    endScene(root);
    endScene(root);
    EXPECT_EQ(begins, 2);
    // One node sits directly below the root and one inside a group, so a walk reaches two. The
    // second endScene calls end() again: 2 + 2 = 4.
    EXPECT_EQ(ends, 4);
}

// ---------------------------------------------------------------------------
// Fatal paths

using ProxyDeathTest = ProxyTest;

TEST_F(ProxyDeathTest, UnknownCategoriesAndProxiesToProxiesStop)
{
    // EXPECT_EXIT runs its statement in a child process, so the exit does not end the test run.
    // The message is matched as a regular expression, which is why the brackets are escaped.
    EXPECT_EXIT(uploadOne("odd", "odd.def", 7), testing::ExitedWithCode(1), "odd\\[odd.def\\]: unknown proxy category 7");
    EXPECT_EXIT(
        {
            eRef<eGroup> root(new eGroup("root", nullptr));
            auto* unset = new eProxy;
            unset->setName("unset");
            unset->setTargetName("x.def");
            root->attachChild(unset, -1);
            eProxy::uploadProxies(root, ~0u, true);
        },
        testing::ExitedWithCode(1), "unset\\[x.def\\]: unknown proxy category -1");
    EXPECT_EXIT(
        {
            auto* file = new eGroup("root", nullptr);
            new eProxy("lonely", file, "y.def", eProxy::ENEMY);
            geometryFile("objects/proxy.ar", file);
            uploadOne("outer", "objects/proxy.ar", eProxy::GEOPROXY);
        },
        testing::ExitedWithCode(1), "outer: eProxy to eProxy");
}

TEST_F(ProxyDeathTest, TheActorLoaderRunsScriptsAndTakesActorsFromSceneFiles)
{
    // Puts the real services back, because SetUp replaced the loader that this test is about.
    actorScript = saved;
    disc.write("enemies/guard.def", "actor guard { state s {} }");
    // A name that begins with "?" carries the script's source itself and needs no file. In both
    // forms the whole name is kept as the actor's scriptName.
    for (const char* name : {"enemies/guard.def", "?actor inline { state s {} }"}) {
        eRef<eRefCounter> got = loadActor(name);
        ASSERT_TRUE(got && got->instanceOf(&Actor::_TypeInfo)) << name;
        Actor* actor = static_cast<Actor*>(static_cast<eRefCounter*>(got));
        EXPECT_STREQ(*actor->scriptName, name);
        ASSERT_NE(actor->getNamespace(), nullptr) << name;
    }
    auto* file = new eGroup("root", nullptr);
    new eNode("noActor", file);
    geometryFile("objects/empty.ar", file);
    // The scene file can be read but holds a plain node, and the loader exits rather than
    // returning null.
    EXPECT_EXIT(loadActor("objects/empty.ar"), testing::ExitedWithCode(1), "objects/empty.ar: actor not found");
}

TEST_F(ProxyDeathTest, AFileThatHoldsAProxyToItselfStopsInsteadOfLoadingForEver)
{
    // Directly, and through another file (a.ar holds b.ar, which holds a.ar).
    fileWithProxy("objects/loop.ar", "again", "objects/loop.ar");
    fileWithProxy("objects/a.ar", "toB", "objects/b.ar");
    fileWithProxy("objects/b.ar", "toA", "objects/a.ar");
    // The message names the proxy that would open a file already being loaded. For loop.ar that is
    // "again"; for a.ar it is "toA", found inside b.ar, and not the "start" that began it.
    EXPECT_EXIT(uploadOne("start", "objects/loop.ar", eProxy::GEOPROXY), testing::ExitedWithCode(1),
                "again\\[objects/loop.ar\\]: proxy file contains a proxy to itself");
    EXPECT_EXIT(uploadOne("start", "objects/a.ar", eProxy::GEOPROXY), testing::ExitedWithCode(1),
                "toA\\[objects/a.ar\\]: proxy file contains a proxy to itself");
}

// Guards the loop check against going too far: a file may be used many times, as long as it is not
// loaded inside itself.
TEST_F(ProxyTest, TheSameFileTwiceSideBySideIsNoLoop)
{
    auto* rock = new eGroup("root", nullptr);
    new eGroup("stone", rock);
    geometryFile("objects/rock.ar", rock);
    auto* pair = new eGroup("root", nullptr);
    proxy("r1", pair, "objects/rock.ar", eProxy::GEOPROXY);
    proxy("r2", pair, "objects/rock.ar", eProxy::GEOPROXY);
    geometryFile("objects/pair.ar", pair);
    eRef<eGroup> root(new eGroup("root", nullptr));
    proxy("p1", root, "objects/pair.ar", eProxy::GEOPROXY);
    proxy("p2", root, "objects/pair.ar", eProxy::GEOPROXY);
    eProxy::uploadProxies(root, ~0u, true);
    int stones = 0;
    struct Count : eTraverseAction {
        int* n;
        explicit Count(int* c) : n(c) {}
        int action(eNode* node) override
        {
            *n += node->name == "stone";
            // Returning 0 lets the walk go on, so it reaches all the stones.
            return 0;
        }
    } count(&stones);
    root->traverse(count);
    // Two proxies to pair.ar, each with two proxies to rock.ar, each with one stone: 2 * 2 * 1 =
    // 4.
    EXPECT_EQ(stones, 4);
}

// The rule holds for both kinds of slash, for a leading backslash and for each of the three
// categories tried. a/b/../../../x.ar goes down two folders and up three, so it ends one above the
// start although it begins with a harmless folder.
TEST_F(ProxyDeathTest, TargetNamesThatClimbOutOfTheDiscFolderAreRefused)
{
    struct Case {
        const char* target;
        int category;
    };
    for (const Case c : {Case{"..\\..\\secret.ar", eProxy::GEOPROXY}, Case{"../secret.ar", eProxy::PARTICLE},
                         Case{"\\..\\enemies\\x.def", eProxy::ENEMY}, Case{"a/b/../../../x.ar", eProxy::GEOPROXY}}) {
        SCOPED_TRACE(c.target);
        // The brackets may hold any text, since the upload can change the stored target name
        // before it is printed.
        EXPECT_EXIT(uploadOne("sly", c.target, c.category), testing::ExitedWithCode(1),
                    "sly\\[.*\\]: proxy target leaves the disc folder");
    }
}

} // namespace
