// External references: the lighting scope and its manager, one target per
// file however many proxies ask, the cleaning of a target file, the queue of
// placements across the draw passes and the once-per-frame update that stops
// while the level is paused, the bone limit, the records, and a proxy that
// outlives its manager.
#include "core/Cloner.h"
#include "core/discFolder.h"
#include "render/Billboard.h"
#include "render/DrawContext.h"
#include "render/Environment.h"
#include "render/GeoSet.h"
#include "render/Light.h"
#include "render/PhyTriMesh.h"
#include "render/TriMesh.h"
#include "scene/Factory.h"
#include "scene/Proxy.h"
#include "scene/Scene.h"
#include "scene/XRef.h"
#include "scene/sceneActions.h"
#include "script/Actor.h"
#include "sceneTestUtil.h"
#include "sound/SndEmiter.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

const eQuat kIdentity(0, 0, 0, 1);

// Counts its updates and, per pass, its draws with the placement's world x.
class Probe : public eNode {
public:
    // Running total over all frames; it is not reset between them, unlike drawnAt.
    int updates = 0;
    // Index 0 holds the draws of pass 1 and of passes without pass bits, index 1 those of pass 2.
    std::vector<float> drawnAt[2];

    // Takes part in both passes and skips culling, so a missing draw can only mean that the
    // manager did not ask for one.
    explicit Probe(const char* n) : eNode(n, nullptr) { flags |= NODE_NO_VFC | NODE_PASS1 | NODE_PASS2; }
    void update(eAnimate* a, float dt, float t, const eSRP* pw, bool moved) override
    {
        ++updates;
        eNode::update(a, dt, t, pw, moved);
    }
    void innerDraw(eDrawContext* dc) override
    {
        // Element 12 of the matrix is the x of its translation, which place() sets. Without a
        // current matrix -1 is noted, a value that no placement in these tests uses.
        drawnAt[(dc->drawMask & NODE_PASS2) ? 1 : 0].push_back(_currentWorldMatrix ? _currentWorldMatrix->m[12] : -1.0f);
    }
};

class XRefTest : public ::testing::Test {
protected:
    eRef<eScene> level;

    void SetUp() override
    {
        ensureArena();
        // The archive cache outlives a single test. A scene left in it under the same file name
        // would be found in place of the one this test sets up.
        theFactory.purge();
        // A new scene makes itself the current one, and the manager is looked up in the current
        // scene, so this must be the last scene made before the test body starts.
        level = new eScene;
    }
    void TearDown() override
    {
        // The level goes first, and with it the manager and its targets; then the cache lets go of
        // the scenes those targets showed.
        level = nullptr;
        theFactory.purge();
    }

    // A scene in the archive cache under name, as its file's load leaves it;
    // the level stays current.
    eScene* cachedScene(const char* name)
    {
        eRef<eScene> s(new eScene);
        // The entry is stored under the name together with the loader, so a request for this file
        // finds the scene and never goes to the disc.
        theFactory.add(name, s, &loadArchive);
        // Making the scene above took the current place from the level. Without this line the
        // manager would be created in the file's scene.
        level->setAsCurrent();
        // The local reference ends here; the caller's plain pointer stays valid because the cache
        // holds the scene until the next purge.
        return s;
    }

    eTransform* place(const char* name, float x)
    {
        auto* t = new eTransform(name, level);
        // setWorld returns the placement it was given, so local and world agree at once and no
        // update of the level is needed before drawing.
        t->local = t->setWorld(eSRP(kIdentity, ePoint3(x, 0, 0), 1.0f));
        return t;
    }

    // A proxy of the file under a new transform of the level at x.
    eXRefProxy* showAt(const char* file, const char* where, float x)
    {
        // The reference keeps the new proxy alive until the transform has taken it as a child.
        // After that the transform owns it and a plain pointer is enough for the test.
        eRef<eXRefProxy> p = eXRefManager::factoryXRefScene(file);
        place(where, x)->attachChild(p, -1);
        return p;
    }
};

// One pass of a frame over the proxies and the manager.
void drawPass(eDrawContext& dc, unsigned passBit, std::initializer_list<eXRefProxy*> proxies, eXRefManager* manager)
{
    // The draw mask is the one thing that tells the manager which pass is running, and so whether
    // the queues must be kept or emptied.
    dc.drawMask = NODE_VISIBLE | NODE_ENABLED | passBit;
    if (passBit == NODE_PASS1)
        for (eXRefProxy* p : proxies)
            p->innerDraw(&dc);
    // The manager must come after the proxies, since it draws the placements they have just
    // queued. In pass 2 the proxies are not asked again and it draws the same queue once more.
    manager->innerDraw(&dc);
}

// Builds a controller with two tracks, the given one and an empty one. The cleaning is expected to
// put the first track in its place.
eSRPMultiCtrl* twoTrackPlacement(eCtrl<eSRP>* first)
{
    auto* multi = new eSRPMultiCtrl;
    multi->addTrack(first);
    multi->addTrack(new eSRPCombineCtrl(nullptr, nullptr, nullptr));
    return multi;
}

} // namespace

TEST_F(XRefTest, LightScopeHoldsThreeLightsAndComesWithTheManager)
{
    // The scope is made on its own, without a parent, so this part of the test does not touch the
    // level.
    eRef<eEnvironment> scope = eXRefManager::createLightScope();
    EXPECT_EQ(scope->name, "$XRefEnv");
    EXPECT_EQ(scope->getParent(), nullptr);
    ASSERT_EQ(scope->lights.count, 3);
    const struct {
        const char* name;
        ePoint4 diffuse;
        ePoint3 direction;
    } want[] = {{"worldspace light #1", ePoint4(0.7f, 0.7f, 0.7f, 1.0f), ePoint3(1.0f, 0.0f, 0.3f)},
                {"worldspace light #2", ePoint4(0.2f, 0.2f, 0.5f, 1.0f), ePoint3(0.0f, -1.0f, 0.3f)},
                {"eyespace light", ePoint4(0.6f, 0.6f, 0.4f, 1.0f), ePoint3(0.0f, -1.0f, 0.2f)}};
    for (int i = 0; i < 3; ++i) {
        // The inner cast turns the list's reference into a plain pointer, the outer one goes down
        // to the derived class. The type check on the next line must pass before the derived
        // fields are read.
        auto* light = static_cast<eDirectionalLight*>(static_cast<eLight*>(scope->lights[i]));
        ASSERT_TRUE(light->instanceOf(&eDirectionalLight::_TypeInfo));
        EXPECT_EQ(light->name, want[i].name);
        EXPECT_EQ(light->diffuse.y, want[i].diffuse.y);
        EXPECT_EQ(light->diffuse.z, want[i].diffuse.z);
        EXPECT_EQ(light->ambient.x, 0.0f);
        EXPECT_EQ(light->ambient.w, 1.0f);
        EXPECT_EQ(light->direction.y, want[i].direction.y);
        EXPECT_EQ(light->direction.z, want[i].direction.z);
    }
    // Two lights hang directly below the scope. The third hangs below the billboard, which is the
    // third child, and is still entry 2 of the scope's light list.
    ASSERT_EQ(scope->getNumChildren(), 3);
    auto* board = static_cast<eBillboard*>(scope->getIthChild(2));
    EXPECT_EQ(board->name, "fullbillboard");
    EXPECT_EQ(board->fullBillboard, 1);
    EXPECT_EQ(board->getIthChild(0), static_cast<eNode*>(static_cast<eLight*>(scope->lights[2])));

    // The first call creates the scope and the manager in the current scene, the second must find
    // them again instead of adding another pair.
    eXRefManager* manager = eXRefManager::getXRefManager();
    EXPECT_EQ(eXRefManager::getXRefManager(), manager);
    eNode* env = level->getIthChild(level->getNumChildren() - 1);
    EXPECT_EQ(env->name, "$XRefEnv");
    EXPECT_EQ(manager->getParent(), env);
    EXPECT_EQ(manager->name, "$XRefManager");
    // The manager takes part in every pass, because the queued placements are drawn in more than
    // one of them.
    EXPECT_EQ(manager->flags & NODE_PASS_MASK, NODE_PASS_MASK);
    // The level's update passes the manager by. The targets are animated while the manager draws,
    // and not before.
    EXPECT_FALSE(manager->flags & NODE_UPDATABLE);
    // The huge bound belongs to a node whose targets may be shown anywhere in the level, so the
    // manager itself must not be culled.
    EXPECT_EQ(manager->getSphBound().radius, 1.0e9f);
    EXPECT_EQ(manager->vfCull(), 192u);
}

TEST_F(XRefTest, NodesOfTheWrongClassUnderTheReservedNamesAreFatal)
{
    // Each death test runs its statement in a child process, so the group added here is not in the
    // level when the second case starts.
    EXPECT_EXIT(
        {
            new eGroup("$XRefEnv", level);
            eXRefManager::getXRefManager();
        },
        testing::ExitedWithCode(1), "getXRefManager\\(\\): Scene Root::\\$XRefEnv: invalid node type");
    // Here the scope has the right class and the node below it has the wrong one, so the search
    // gets one step further before it stops.
    EXPECT_EXIT(
        {
            eRef<eEnvironment> scope = eXRefManager::createLightScope();
            level->attachChild(scope, -1);
            new eNode("$XRefManager", scope);
            eXRefManager::getXRefManager();
        },
        testing::ExitedWithCode(1), "Scene Root::\\$XRefEnv::\\$XRefManager: invalid node type");
}

TEST_F(XRefTest, AFileIsLoadedOnceIntoOneTargetForAllItsProxies)
{
    DiscFolder disc("xref");
    {
        // The inner block releases the file's scene once its bytes are written, so the first proxy
        // has to read them from the disc.
        eRef<eScene> file(new eScene);
        new eNode("thing", file);
        disc.write("objects/mill.ar", archiveBytes(file));
    }
    // Making the file's scene above had made it the current one.
    level->setAsCurrent();
    eXRefProxy* first = showAt("objects/mill.ar", "here", 10);
    // Gone from the disc: the second and third proxies must not read it.
    std::filesystem::remove(disc.root / "output/objects/mill.ar");
    eXRefProxy* second = showAt("objects/mill.ar", "there", 20);
    eXRefProxy* third = showAt("objects/mill.ar", "yonder", 30);
    // Loading a file brings another scene to life in the middle of the level; the level must be
    // current again afterwards.
    EXPECT_EQ(eScene::current(), static_cast<eScene*>(level));

    eXRefManager* manager = eXRefManager::getXRefManager();
    // Three requests for one name share a target. The name is compared with regard to case, so
    // "objects/Mill.ar" finds nothing.
    ASSERT_EQ(manager->targets.count, 1);
    eXRefTarget* target = manager->targets[0];
    EXPECT_EQ(manager->findTarget("objects/mill.ar"), target);
    EXPECT_EQ(manager->findTarget("objects/Mill.ar"), nullptr);
    for (eXRefProxy* p : {first, second, third}) {
        EXPECT_EQ(static_cast<eXRefTarget*>(p->target), target);
        // A proxy only queues its placement, which is needed once a frame, so pass 1 is its single
        // pass. It has nothing to update, and its bound does not change.
        EXPECT_EQ(p->flags & NODE_PASS_MASK, NODE_PASS1);
        EXPECT_FALSE(p->flags & NODE_UPDATABLE);
        EXPECT_TRUE(p->isSphBoundStatic());
    }
    // The loaded root is renamed after its file, so messages and dumps show where a node came
    // from.
    EXPECT_EQ(target->root->name, "$root of objects/mill.ar");
    EXPECT_NE(target->root->getChild("thing"), nullptr);
    EXPECT_EQ(theFactory.count(), 1);
}

TEST_F(XRefTest, ATargetFileIsCleanedOfLightingEmittersCollisionAndTrackBlending)
{
    eScene* file = cachedScene("lit.ar");
    auto* holder = new eGroup("holder", file);
    // This transform is the sole child of its holder. Once it is taken out as the sun's target,
    // the holder is empty and goes too.
    auto* aim = new eTransform("aim", holder);
    auto* lit = new eEnvironment("lit");
    file->attachChild(lit, -1);
    auto* spinner = new eTransform("spinner", lit);
    auto* first = new eSRPCombineCtrl(nullptr, nullptr, nullptr);
    // Two tracks stand for blended placements; the cleaning must leave the first track alone as
    // the controller.
    spinner->ctrl = twoTrackPlacement(first);
    auto* sun = new eDirectionalLight("sun", lit);
    eRef<eLight> keptSun(sun); // looked at after it has left the scene
    // Taking the sun's target out moves this one into the place the walk
    // has just passed: a second walk must still find it.
    auto* lamp2 = new eOmniLight;
    lit->attachChild(lamp2, -1);
    auto* blinker = new eGroup("blinker", lit);
    auto* fade = new eFloatMultiCtrl;
    auto* firstFade = new eFloatLeafCtrl;
    fade->addTrack(firstFade);
    blinker->visCtrl = fade;
    auto* emitter = new eSndEmiterAmb;
    emitter->setName("hum");
    blinker->attachChild(emitter, -1);
    // The light's target is removed together with the light, so a node that merely served as an
    // aim does not stay behind in the file.
    sun->target = aim;
    auto* lamp = new eOmniLight;
    lamp->setName("lamp");
    file->attachChild(lamp, -1);
    // Cleared beforehand, so that the bits found set at the end can only come from the cleaning.
    file->setNoCollisionFlags(0);
    spinner->setNoCollisionFlags(0);

    testing::internal::CaptureStdout();
    eXRefManager::factoryXRefScene("lit.ar");
    const std::string out = testing::internal::GetCapturedStdout();
    // The order of the lines shows the order of the work. The warning still names the root "Scene
    // Root", so emitters are handled before the renaming; the environment goes next, and the sun's
    // target and its empty holder follow.
    EXPECT_EQ(out, "WARNING: eXRefManager::factory( lit.ar ): sound emiter present,Scene Root::lit::blinker::hum\n"
                   "ta_killing $root of lit.ar::lit from lit.ar\n"
                   "detaching $root of lit.ar::holder::aim\n"
                   "detaching $root of lit.ar::holder\n");

    // The environment's children took its place; every light and the empty
    // chain the sun aimed at are gone.
    std::vector<std::string> names;
    for (int i = 0; i < file->getNumChildren(); ++i)
        names.push_back(*file->getIthChild(i)->name);
    // The file started as holder, lit, lamp. The holder and the lamp are gone, and the
    // environment's remaining children now stand directly below the root, in their old order.
    EXPECT_EQ(names, (std::vector<std::string>{"spinner", "blinker"}));
    // The emitter was the blinker's child. It is removed after the warning, while the group that
    // held it stays.
    EXPECT_EQ(blinker->getNumChildren(), 0);
    // The kept light no longer refers to the transform that was taken out of the file.
    EXPECT_EQ(static_cast<eTransform*>(sun->target), nullptr);
    // Both kinds of blending, of placements and of visibility, shrink to their first track.
    EXPECT_EQ(static_cast<eCtrl<eSRP>*>(spinner->ctrl), first);
    EXPECT_EQ(static_cast<eCtrl<float>*>(blinker->visCtrl), firstFade);
    EXPECT_EQ(file->noCollisionFlags & 0xFF, 0xFF);
    EXPECT_EQ(spinner->noCollisionFlags & 0xFF, 0xFF);
}

TEST_F(XRefTest, AFileOfOneActorKeepsItWithoutItsScript)
{
    eScene* file = cachedScene("critter.ar");
    auto* actor = new Actor("critter");
    // With a script name set, the check below shows that the cleaning empties it.
    actor->setScriptName("critters/fish.def");
    file->attachChild(actor, -1);
    eXRefManager::factoryXRefScene("critter.ar");
    // The actor itself must survive as the file's child; just its script is dropped, so the shown
    // copy does not act.
    EXPECT_EQ(file->getIthChild(0), static_cast<eNode*>(actor));
    EXPECT_EQ(actor->scriptName, "");
}

TEST_F(XRefTest, PlacementsQueuedInPassOneAreDrawnInBothPassesThenCleared)
{
    auto* probe = new Probe("probe");
    cachedScene("mill.ar")->attachChild(probe, -1);
    auto* idleProbe = new Probe("idle");
    cachedScene("unused.ar")->attachChild(idleProbe, -1);
    eXRefProxy* a = showAt("mill.ar", "a", 10);
    eXRefProxy* b = showAt("mill.ar", "b", 20);
    // The returned proxy is dropped at once. The manager keeps the target all the same, so this
    // one exists without ever being shown.
    eXRefManager::factoryXRefScene("unused.ar");
    eXRefManager* manager = eXRefManager::getXRefManager();
    // Targets are listed in the order in which their files were first asked for.
    eXRefTarget* target = manager->targets[0];
    eXRefTarget* unused = manager->targets[1];
    eDrawContext dc;

    // One row per frame: the level's clock, the probe's updates so far, and the number of the
    // frame that last animated the target. In the paused frame 2 the clock stays at 1, so the
    // stamp stays 1; in frame 3 it jumps to 3.
    struct Frame {
        float clock;
        int updates;
        int stamp;
    } frames[] = {
        {1, 1, 1}, // the first frame animates
        {1, 1, 1}, // paused: drawn, not animated
        {2, 2, 3}, // moving again: once per frame however many placements
        {3, 3, 4},
    };
    int frameNo = 0;
    for (const Frame& f : frames) {
        SCOPED_TRACE(frameNo);
        dc.frameCounter = ++frameNo;
        level->clock = f.clock;
        probe->drawnAt[0].clear();
        probe->drawnAt[1].clear();
        drawPass(dc, NODE_PASS1, {a, b}, manager);
        // The queue must still be full after pass 1, because pass 2 draws from it without asking
        // the proxies again.
        EXPECT_EQ(target->placements.count, 4);
        EXPECT_EQ(target->idleCount, 0);
        drawPass(dc, NODE_PASS2, {a, b}, manager);
        EXPECT_EQ(target->placements.count, 0);
        // Each pass draws the placements once and in the order in which the proxies queued them, a
        // at 10 and then b at 20.
        EXPECT_EQ(probe->drawnAt[0], (std::vector<float>{10, 20}));
        EXPECT_EQ(probe->drawnAt[1], (std::vector<float>{10, 20}));
        EXPECT_EQ(probe->updates, f.updates);
        // The stamp follows the frame counter, not the number of updates: after frame 3 there have
        // been two updates and the stamp is 3.
        EXPECT_EQ(target->frameStamp, f.stamp);
    }
    // Drawing sets the world matrix and makes the target's scene current; both must be back as
    // they were when the frame is over.
    EXPECT_EQ(_currentWorldMatrix, nullptr);
    EXPECT_EQ(eScene::current(), static_cast<eScene*>(level));
    // Never queued: never drawn nor animated, idle in every pass.
    EXPECT_EQ(unused->idleCount, 8);
    EXPECT_EQ(idleProbe->updates, 0);
    EXPECT_TRUE(idleProbe->drawnAt[0].empty() && idleProbe->drawnAt[1].empty());

    // Restart: a new first frame.
    manager->restart(level);
    // A stamp of -1 matches no frame, so the next draw animates again even if the clock has not
    // moved.
    EXPECT_EQ(target->frameStamp, -1);
    EXPECT_EQ(unused->idleCount, 0);
}

TEST_F(XRefTest, OnePassFramesEmptyTheQueuesToo)
{
    cachedScene("mill.ar")->attachChild(new Probe("probe"), -1);
    eXRefProxy* a = showAt("mill.ar", "a", 10);
    eXRefManager* manager = eXRefManager::getXRefManager();
    eDrawContext dc;
    // Debug toggle 34 draws one pass without pass bits: it is the frame's last.
    dc.drawMask = NODE_VISIBLE | NODE_ENABLED;
    for (int frame = 1; frame <= 3; ++frame) {
        dc.frameCounter = frame;
        a->innerDraw(&dc);
        manager->innerDraw(&dc);
        // Without a second pass to empty it, the queue would grow with each frame, so a pass
        // without pass bits must clear it at once.
        EXPECT_EQ(manager->targets[0]->placements.count, 0);
    }
}

TEST_F(XRefTest, SkinnedMeshesOfUpTo38BonesAreAccepted)
{
    auto skinned = [this](const char* file, int bones) {
        eScene* s = cachedScene(file);
        auto* hip = new eTransform("hip", s);
        auto* mesh = new eTriMesh;
        s->attachChild(mesh, -1);
        mesh->setGeoSet(new eGeoSet);
        auto* skin = new ePhyTriMesh;
        // The bones belong to the skin modifier of the mesh's geometry, which is where the search
        // for the largest count has to look.
        mesh->geoSet->setModifier(skin);
        eMatrix4 offset = eSRP(kIdentity, ePoint3(0, 0, 0), 1.0f).toMatrix4();
        // The same node is added again and again. The limit goes by the number of entries, not by
        // the number of different nodes, so one transform is enough.
        for (int i = 0; i < bones; ++i)
            skin->addBone(hip, offset);
        eXRefManager::factoryXRefScene(file);
    };
    skinned("puppet.ar", 38);
    eXRefManager* manager = eXRefManager::getXRefManager();
    // The limit is checked in begin() and not when the file is asked for, so the test has to call
    // it.
    manager->begin();
    EXPECT_EQ(manager->targets[0]->boneCount, 38);
    EXPECT_EQ(manager->targets[0]->frameStamp, -1);
    // The level itself holds no skinned mesh; the puppet belongs to its target's scene and is not
    // counted here.
    EXPECT_EQ(findMaxBonesInSkinning(level), 0);
    // One bone more than the 38 accepted above. The second file exists in the child process alone.
    EXPECT_EXIT(
        {
            skinned("giant.ar", 39);
            manager->begin();
        },
        testing::ExitedWithCode(1), "giant.ar: too many matrices for xref scene.");
}

TEST_F(XRefTest, BeginFogsTheScopeLikeTheLevel)
{
    auto* global = new eEnvironment("global_env");
    level->attachChild(global, -1);
    global->fog = new eFogEnv;
    // The fog object and its flag are set separately; hasFog() is asked on the scope further down.
    global->flags |= eEnvironment::HAS_FOG;
    cachedScene("mill.ar");
    eXRefManager::factoryXRefScene("mill.ar");
    auto* scope = static_cast<eEnvironment*>(level->getChild("$XRefEnv"));
    EXPECT_FALSE(scope->hasFog());
    // The scope is created without fog and takes it over from the level's environment at the start
    // of a draw, so later changes of the level's fog can reach it.
    eXRefManager::getXRefManager()->begin();
    EXPECT_TRUE(scope->hasFog());
    // The fog is shared, not copied: both environments refer to the same object.
    EXPECT_EQ(static_cast<eFogEnv*>(scope->fog), static_cast<eFogEnv*>(global->fog));
    EXPECT_EQ(eScene::current(), static_cast<eScene*>(level));
}

TEST_F(XRefTest, RecordsKeepTargetsSharedAndTheLevelCurrent)
{
    cachedScene("mill.ar")->attachChild(new eNode("sail", nullptr), -1);
    showAt("mill.ar", "a", 10);
    showAt("mill.ar", "b", 20);
    // A value that no fresh target has, so the check after loading shows that the stamp is not
    // carried over.
    eXRefManager::getXRefManager()->targets[0]->frameStamp = 5;
    const fixture::Bytes bytes = archiveBytes(level);
    // Writing goes through the target's scene as well and must leave the level current.
    EXPECT_EQ(eScene::current(), static_cast<eScene*>(level));

    eRef<eScene> back = loadRoot<eScene>(bytes);
    // The target's scene, read inside the level, does not stay current.
    EXPECT_EQ(eScene::current(), static_cast<eScene*>(back));
    // The manager is found by its name, so its class is checked before any of its fields are used.
    auto* manager = static_cast<eXRefManager*>(findNode(back, eString("$XRefManager")));
    ASSERT_TRUE(manager && manager->instanceOf(&eXRefManager::_TypeInfo));
    ASSERT_EQ(manager->targets.count, 1);
    eXRefTarget* target = manager->targets[0];
    EXPECT_EQ(target->name, "mill.ar");
    EXPECT_EQ(target->frameStamp, -1);
    // The target's scene is part of the level's record: the node comes back although it was never
    // in a file on the disc.
    EXPECT_NE(target->root->getChild("sail"), nullptr);
    for (const char* where : {"a", "b"}) {
        auto* proxy = static_cast<eXRefProxy*>(static_cast<eGroup*>(back->getChild(where))->getIthChild(0));
        ASSERT_TRUE(proxy->instanceOf(&eXRefProxy::_TypeInfo));
        // Both proxies point to the one loaded target again; the record does not turn a shared
        // target into two.
        EXPECT_EQ(static_cast<eXRefTarget*>(proxy->target), target);
    }

    std::ostringstream text;
    back->getChild("a")->dump(text, 0);
    EXPECT_NE(text.str().find("& eXRefProxy, target: mill.ar\n"), std::string::npos) << text.str();
    std::ostringstream managerText;
    manager->dump(managerText, 2);
    EXPECT_NE(managerText.str().find(" ----------------- \nXRefTarget: mill.ar\n"), std::string::npos)
        << managerText.str();
}

TEST_F(XRefTest, AProxyThatOutlivesItsManagerIsBrokenNotDangling)
{
    cachedScene("mill.ar")->attachChild(new Probe("probe"), -1);
    // This proxy is never placed in the level, so nothing but the test's reference keeps it alive.
    eRef<eXRefProxy> kept = eXRefManager::factoryXRefScene("mill.ar");
    eCloner cloner(eCloner::ShareData);
    eRef<eXRefProxy> copy(static_cast<eXRefProxy*>(cloner.cloneObject(kept)));
    // A cloned proxy shows the same target as its source; the target is not cloned with it.
    EXPECT_EQ(static_cast<eXRefTarget*>(copy->target), static_cast<eXRefTarget*>(kept->target));
    level = nullptr; // the manager, its targets and the scene go
    theFactory.purge();
    for (eXRefProxy* p : {static_cast<eXRefProxy*>(kept), static_cast<eXRefProxy*>(copy)}) {
        // A proxy does not keep its target alive. When the target goes, the reference in the
        // source and the one in the copy both become null.
        EXPECT_EQ(static_cast<eXRefTarget*>(p->target), nullptr);
        eDrawContext dc;
        // Drawing without a target must do nothing. The call also needs no manager, since there is
        // none left.
        p->innerDraw(&dc);
        std::ostringstream text;
        p->dump(text, 0);
        EXPECT_EQ(text.str().rfind("& eXRefProxy, target: <broken>\n", 0), 0u) << text.str();
    }
}
