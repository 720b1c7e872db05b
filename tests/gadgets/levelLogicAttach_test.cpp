// Level logic that hangs nodes on actors: a scene node moved under an actor
// (scale cancelling the actor's, gone at end), a mesh shown 2.5 times its
// size without collision, an unnamed transform, archives that do not load,
// paths linking nothing under a lenient linker; the effects' shared
// environment, their flags and their playing; the power-up carrier's
// reattach mode (the merged group, its box), detach and restart, and what
// it answers with no item.
#include "gadgets/addNode.h"
#include "gadgets/eAddFX.h"
#include "gadgets/eAddPowerUp.h"

#include "../scene/sceneTestUtil.h"
#include "collision/ALBox.h"
#include "core/Application.h"
#include "core/discFolder.h"
#include "core/messages.h"
#include "render/Environment.h"
#include "render/Observer.h"
#include "scene/Factory.h"
#include "scene/Pivot.h"
#include "scene/Proxy.h"
#include "scene/Scene.h"
#include "script/Actor.h"
#include "script/NodeRef.h"
#include "script/Property.h"
#include "script/State.h"
#include "script/actorScript.h"
#include "script/scriptOfClass.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testing::ExitedWithCode;

// The comparison is exact, with no tolerance, so expected positions must be values that float
// arithmetic reaches exactly. It stands outside the unnamed namespace because gtest's templates
// find it through the argument's own namespace, and that lookup would not enter an unnamed one.
static bool operator==(const ePoint3& a, const ePoint3& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
// gtest picks this up for its failure messages; without it a mismatch would print as raw bytes.
static std::ostream& operator<<(std::ostream& os, const ePoint3& p)
{
    return os << "(" << p.x << ", " << p.y << ", " << p.z << ")";
}

namespace {

// The identity rotation, with w last.
const eQuat kNoTurn(0, 0, 0, 1);

// The parent's child list keeps the actor alive, so the returned pointer is good while the actor
// stays attached. The index -1 appends, which the child orders checked below rely on.
Actor* actorUnder(eGroup* parent, const char* name)
{
    auto* a = new Actor(name);
    giveScriptOfClass(a, {"prad"});
    parent->attachChild(a, -1);
    return a;
}

// Sets local and world to the same placement, because no scene update runs here to derive one from
// the other. The two agree only where the parent stands at the origin, unturned and at scale 1.
void placeAt(eTransform* t, const ePoint3& p, float scale = 1.0f)
{
    t->setLocalSRP(eSRP(kNoTurn, p, scale));
    t->setWorld(eSRP(kNoTurn, p, scale));
}

// Names come in child order, so comparing the whole list also checks where a node was inserted.
std::vector<std::string> childNames(const eGroup* g)
{
    std::vector<std::string> names;
    for (int i = 0; i < g->getNumChildren(); ++i)
        names.push_back(*g->getIthChild(i)->name);
    return names;
}

// Nodes of a subtree that still own a collision box.
struct Boxed : eTraverseAction {
    std::vector<std::string> names;
    int action(eNode* node) override
    {
        if (node->getALBox())
            names.push_back(*node->name);
        return 0;
    }
};

class LevelLogicAttach : public testing::Test {
protected:
    DiscFolder disc{"levellogic"};
    eRef<eScene> scene = new eScene;
    eRef<State> state = new State;

    void SetUp() override
    {
        ensureArena();
        // The factory is global and caches by file name. Purging before and after keeps an entry
        // such as "puff.ar" from reaching another test.
        theFactory.purge();
        scene->setAsCurrent();
    }
    void TearDown() override { theFactory.purge(); }
    // Properties are filed under the gadget's name, so the first argument must match the name
    // given with setName, and both must be in place before begin reads them.
    void prop(const char* gadget, const char* key, const char* value)
    {
        state->addStringProp(gadget, new StringProperty(key, value));
    }
};

// The three parts share one actor and count its children: the socket is child 0, the mesh's
// transform child 1, the unnamed transform child 2. Reordering the parts breaks the indices.
TEST_F(LevelLogicAttach, AddNodeMovesLoadsOrMakesTheNodeAndRemovesItAtEnd)
{
    // A transform elsewhere in the scene moves under the actor, at its origin,
    // its scale cancelling the actor's.
    auto* holder = new eGroup("holder", scene);
    auto* lamp = new eTransform("lamp", holder);
    eRef<eTransform> held(lamp); // the gadget's end lets it go
    placeAt(lamp, ePoint3(4, 5, 6), 3.0f);
    // Cleared so that the check after begin shows the gadget setting it.
    lamp->flags &= ~NODE_UPDATABLE;
    Actor* actor = actorUnder(scene, "post");
    placeAt(actor, ePoint3(1, 0, 0), 2.0f);
    auto* socket = new eGroup("socket", actor);
    prop("add", "sceneNodeName", "/holder/lamp");
    prop("add", "nodeName", "socket");
    eRef<eAddNode> add = new eAddNode;
    add->setName("add");
    add->begin(actor, state);
    EXPECT_EQ(lamp->getParent(), socket);
    EXPECT_EQ(holder->getNumChildren(), 0);
    EXPECT_EQ(lamp->getLocalSRP().position, ePoint3(0, 0, 0));
    // 1 / 2 from the actor's scale. The lamp's own 3 is dropped rather than multiplied in, which
    // would give 1.5.
    EXPECT_EQ(lamp->getLocalSRP().scale, 0.5f);
    EXPECT_TRUE(lamp->flags & NODE_UPDATABLE);
    add->end(actor, state);
    // The lamp is taken out of the socket but does not go back to its old holder.
    EXPECT_EQ(lamp->getParent(), nullptr);
    EXPECT_EQ(socket->getNumChildren(), 0);
    // The cast turns the reference holder into a plain pointer that gtest can compare with
    // nullptr.
    EXPECT_EQ(static_cast<eNode*>(add->node), nullptr);

    // A mesh file: under a new transform at 2.5 times its size, colliding
    // with nothing.
    {
        // The inner scope drops this tree once it is saved, so the bell found later has to come
        // from the archive's bytes.
        eRef<eGroup> file(new eGroup("file", nullptr));
        auto* mesh = new eNode("bell", file);
        // Saved with no collision bits switched off, so a bell that does not collide after begin
        // is the gadget's doing and not the file's.
        mesh->setNoCollisionFlags(0);
        disc.write("build/gcn/bell.ar", archiveBytes(file));
    }
    eRef<State> meshState = new State;
    meshState->addStringProp("mesh", new StringProperty("arName", "bell.ar"));
    eRef<eAddNode> mesh = new eAddNode;
    mesh->setName("mesh");
    mesh->type = eAddNode::TRIMESH;
    mesh->begin(actor, meshState);
    ASSERT_EQ(actor->getNumChildren(), 2);
    auto* t = dynamic_cast<eTransform*>(actor->getIthChild(1));
    ASSERT_NE(t, nullptr);
    // The full 2.5, although the actor's scale is 2: unlike the moved lamp, the mesh does not have
    // the actor's scale cancelled, which would give 1.25.
    EXPECT_EQ(t->getLocalSRP().scale, 2.5f);
    ASSERT_EQ(t->getNumChildren(), 1);
    // The bell hangs directly under the transform; the archive's root group "file" is not carried
    // over.
    eNode* bell = t->getIthChild(0);
    EXPECT_EQ(bell->name, "bell");
    EXPECT_FALSE(bell->isCollide());
    EXPECT_FALSE(t->isCollide());

    // A transform of no name.
    eRef<eAddNode> empty = new eAddNode;
    empty->setName("empty");
    empty->type = eAddNode::TRANSFORM;
    // A plain transform needs no properties, so begin works with a null state.
    empty->begin(actor, nullptr);
    ASSERT_EQ(actor->getNumChildren(), 3);
    EXPECT_TRUE(actor->getIthChild(2)->instanceOf(&eTransform::_TypeInfo));
    EXPECT_EQ(actor->getIthChild(2)->name, "");
}

TEST_F(LevelLogicAttach, APathLinkingNothingUnderALenientLinkerLeavesTheGadgetsIdle)
{
    // The link mode is static and outlives the test, so the old value is put back on the last
    // line. Keep to EXPECT checks in between: a failing ASSERT would return early and leave the
    // lenient mode on for later tests.
    const int mode = NodeRefLinker::_LinkMode;
    NodeRefLinker::_LinkMode = 2;
    Actor* actor = actorUnder(scene, "post");
    prop("add", "sceneNodeName", "/nowhere");
    eRef<eAddNode> add = new eAddNode;
    add->setName("add");
    add->begin(actor, state);
    EXPECT_EQ(static_cast<eNode*>(add->node), nullptr);
    EXPECT_EQ(actor->getNumChildren(), 0);
    add->end(actor, state);

    eRef<eAddFX> fx = new eAddFX;
    fx->setName("fx");
    // This archive is neither cached nor on the disc in this test, yet begin does not end in a
    // load error, since the root path links nothing.
    fx->fxArName = "puff.ar";
    fx->rootName = "/nowhere";
    fx->begin(actor, nullptr);
    EXPECT_EQ(static_cast<ePivot*>(fx->fx), nullptr);
    // With no effect held, playing must do nothing, and the two messages below still count as
    // handled and return 1.
    fx->attachAndPlayAt(eSRP(kNoTurn, ePoint3(1, 2, 3), 1.0f));
    eMsg play("attachAndPlay"), restart("restartTarget");
    EXPECT_EQ(fx->vhandler(&play), 1);
    EXPECT_EQ(fx->vhandler(&restart), 1);
    fx->restart();
    fx->end(actor, nullptr);
    NodeRefLinker::_LinkMode = mode;
}

using LevelLogicAttachDeathTest = LevelLogicAttach;

// Each EXPECT_EXIT runs its block in a child process, so the actors and properties made there
// never reach the next row. Files and cache entries shared by the rows are therefore made outside
// the blocks.
TEST_F(LevelLogicAttachDeathTest, ArchivesThatDoNotLoadAreGadgetErrorsNamingTheFile)
{
    // Files that are there but give nothing to attach: a scene of no nodes,
    // an effect archive holding a number.
    {
        eRef<eGroup> empty(new eGroup("empty", nullptr));
        disc.write("build/gcn/empty.ar", archiveBytes(empty));
        eRef<eFloat> number(new eFloat(1.0f));
        disc.write("particle/plain", archiveBytes(number));
    }
    // A particle's name is looked up under "particle/", and its error shows that path, while a
    // mesh's error shows the bare name. Type 7 is none of the gadget's types, so it fails before
    // the file matters.
    const struct {
        int type;
        const char* file;
        const char* text;
    } rows[] = {
        {eAddNode::TRIMESH, "empty.ar", "cannot load 'empty.ar'"},
        {eAddNode::PARTICLE, "plain", "cannot load 'particle/plain'"},
        {7, "gone", "arName or type not initialized correctly."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EXIT(
            {
                Actor* actor = actorUnder(scene, "post");
                prop("add", "arName", row.file);
                eRef<eAddNode> add = new eAddNode;
                add->setName("add");
                add->type = row.type;
                add->begin(actor, state);
            },
            ExitedWithCode(1), row.text);
    }
    // The name is looked for on an actor that has no children, so the missing node itself is the
    // error.
    EXPECT_EXIT(
        {
            Actor* actor = actorUnder(scene, "post");
            prop("add", "nodeName", "missing");
            eRef<eAddNode> add = new eAddNode;
            add->setName("add");
            add->begin(actor, state);
        },
        ExitedWithCode(1), "Not such node 'missing' referenced from eAddNode.");
    // Put straight into the cache, so this one needs no file on the disc. It loads well but holds
    // no pivot, which is a different error from a failed load.
    theFactory.add("flat.ar", new eGroup("flat", nullptr), &loadObjectProxy);
    const struct {
        const char* file;
        const char* text;
    } effects[] = {
        {"empty.ar", "cannot load 'empty.ar'"},
        {"flat.ar", "there must be ePivot inside 'flat.ar'"},
        {"", " 'fxArName' must be initialized"},
    };
    for (const auto& row : effects) {
        SCOPED_TRACE(row.text);
        EXPECT_EXIT(
            {
                Actor* actor = actorUnder(scene, "post");
                eRef<eAddFX> fx = new eAddFX;
                fx->setName("fx");
                fx->fxArName = row.file;
                fx->begin(actor, nullptr);
            },
            ExitedWithCode(1), row.text);
    }
}

// A puff: a pivot with one track, holding a box.
eRef<ePivot> puff()
{
    eRef<ePivot> p(new ePivot("puff", nullptr));
    p->tracks.add(eRef<eTrack>(new eTrack("puff", 0.0f, 30.0f, LOOP_SINGLE)));
    // The box attaches itself to the pivot in its constructor. It is there so that begin has a box
    // to remove.
    new eALBox(p, eBox3(ePoint3(-1, -1, -1), ePoint3(1, 1, 1)));
    return p;
}

TEST_F(LevelLogicAttach, EffectsShareOneEnvironmentHangDisabledAndPlayFromTheStart)
{
    // Both gadgets draw on this one cached archive, yet each must end up with its own copy of the
    // pivot.
    theFactory.add("puff.ar", puff(), &loadObjectProxy);
    Actor* first = actorUnder(scene, "first");
    Actor* second = actorUnder(scene, "second");
    eRef<eAddFX> a = new eAddFX, b = new eAddFX;
    a->setName("fx");
    b->setName("fx");
    a->fxArName = b->fxArName = "puff.ar";
    a->begin(first, nullptr);
    b->begin(second, nullptr);
    // One shared environment, made once, holding both effects.
    ASSERT_EQ(scene->getNumChildren(), 3);
    // Child 2, after the two actors; a second environment would have made four children.
    auto* env = dynamic_cast<eEnvironment*>(scene->getIthChild(2));
    ASSERT_NE(env, nullptr);
    EXPECT_EQ(env->name, "eAddFX_ROOT_GROUP_NAME");
    EXPECT_EQ(childNames(env), (std::vector<std::string>{"puff", "puff"}));
    ePivot* fx = a->fx;
    ASSERT_NE(fx, nullptr);
    EXPECT_NE(fx, static_cast<ePivot*>(b->fx));
    EXPECT_EQ(fx->getParent(), env);
    // Disabled, still and without a box; applied as a delta and updatable.
    EXPECT_EQ(fx->flags & (NODE_ENABLED | NODE_RESTART_ENABLED), 0u);
    EXPECT_TRUE(fx->flags & PIVOT_CTRL_MOTION);
    EXPECT_TRUE(fx->flags & NODE_UPDATABLE);
    EXPECT_TRUE(fx->paused);
    EXPECT_EQ(fx->getALBox(), nullptr);

    // Played at a placement it stands there at once; twice, from the start.
    const eSRP at(kNoTurn, ePoint3(1, 2, 3), 2.0f);
    a->attachAndPlayAt(at);
    EXPECT_TRUE(fx->flags & NODE_ENABLED);
    EXPECT_FALSE(fx->paused);
    EXPECT_EQ(fx->getLocalSRP().position, at.position);
    EXPECT_EQ(fx->getWorldSRP().position, at.position);
    // Moves the track 5 units into its 30, so the time of 0 checked below proves that playing
    // rewinds. The qualified call runs eAnimate's own update without virtual dispatch.
    fx->eAnimate::update(5.0f, 0.0f, nullptr);
    eMsg play("attachAndPlay");
    EXPECT_EQ(a->vhandler(&play), 1);
    // Stops the test here if nothing is playing, since the next line reads through the pointer.
    ASSERT_NE(fx->states.head, nullptr);
    EXPECT_EQ(fx->states.head->value->time, 0.0f);
    // The message carries no placement, so the effect stays at the one from the call before.
    EXPECT_EQ(fx->getWorldSRP().position, at.position);

    // Without applyPlaySRP it plays where it last was.
    a->applyPlaySRP = false;
    a->attachAndPlayAt(eSRP(kNoTurn, ePoint3(9, 9, 9), 1.0f));
    EXPECT_EQ(fx->getLocalSRP().position, at.position);

    // "restartTarget" disables and pauses it again; so does the level restart.
    eMsg restart("restartTarget");
    EXPECT_EQ(a->vhandler(&restart), 1);
    EXPECT_FALSE(fx->flags & NODE_ENABLED);
    EXPECT_TRUE(fx->paused);
    // Played again first, so that the level restart has an enabled effect to switch off.
    a->attachAndPlayAt(at);
    a->restart();
    EXPECT_EQ(fx->flags & (NODE_ENABLED | NODE_RESTART_ENABLED), 0u);

    // At end the effect leaves the scene; the gadget still holds it.
    a->end(first, nullptr);
    EXPECT_EQ(fx->getParent(), nullptr);
    // Unlike eAddNode, which lets its node go at end.
    EXPECT_EQ(static_cast<ePivot*>(a->fx), fx);
}

// Creating this object is all a test does to give the gadget a camera, so it must exist before the
// update that reads the camera and outlive it.
struct CameraApp : eApplication {
    eRef<eObserver> camera{new eObserver};
    eObserver* getObserver() override { return camera; }
};

// A level group holding a node, the chest (with a box and a placeholder
// "slot"), and another node; the heart item, with its own box, cached.
class LevelLogicPowerUp : public LevelLogicAttach {
protected:
    eGroup* level = nullptr;
    Actor* chest = nullptr;
    eTransform* slot = nullptr;

    void SetUp() override
    {
        // The base comes first: it purges the factory, which would drop the heart cached below,
        // and makes the scene current.
        LevelLogicAttach::SetUp();
        level = new eGroup("level", scene);
        new eNode("before", level);
        chest = actorUnder(level, "chest");
        placeAt(chest, ePoint3(0, 0, 0));
        new eALBox(chest, eBox3(ePoint3(-1, -1, -1), ePoint3(1, 1, 1)));
        slot = new eTransform("slot", chest);
        placeAt(slot, ePoint3(0, 0, 2));
        auto* lid = new eNode("lid", chest);
        new eALBox(lid, eBox3(ePoint3(-1, -1, 1), ePoint3(1, 1, 1.5f)));
        new eNode("after", level);
        theFactory.add("heart.def", heart(), &loadActor);
    }
    static eRef<Actor> heart()
    {
        eRef<Actor> h(new Actor("heart"));
        giveScriptOfClass(h, {"powerUp"});
        // The box is 1.5 high around z = 2.25 in the item's own space. Once the item is at the
        // slot, the box reaches 0.75 to either side of z = 2, so from 1.25 to 2.75.
        new eALBox(h, eBox3(ePoint3(-0.5f, -0.5f, 1.5f), ePoint3(0.5f, 0.5f, 3)));
        return h;
    }
    // A null node leaves nodeName unset. Carriers in one test need different names, because their
    // properties share one state.
    eRef<eAddPowerUp> carrier(const char* name, const char* node, bool reattach)
    {
        prop(name, "powerUpName", "heart.def");
        if (node)
            prop(name, "nodeName", node);
        eRef<eAddPowerUp> g = new eAddPowerUp;
        g->setName(name);
        g->reattachToParentSpace = reattach;
        return g;
    }
};

TEST_F(LevelLogicPowerUp, ReattachMergesTheBoxesIntoAGroupAfterTheActor)
{
    // Taking the chest's own box away is what selects merging; the lid's box below it remains to
    // be merged.
    chest->setALBox(nullptr);
    eRef<eAddPowerUp> g = carrier("pu", "slot", true);
    g->begin(chest, state);
    // The group takes the chest's place between its neighbours, and the chest moves inside it.
    EXPECT_EQ(childNames(level), (std::vector<std::string>{"before", "#albox of chest", "after"}));
    auto* group = static_cast<eGroup*>(level->getIthChild(1));
    EXPECT_EQ(childNames(group), (std::vector<std::string>{"targetPowerUp", "chest"}));
    EXPECT_EQ(group->getIthChild(0), static_cast<eNode*>(static_cast<Actor*>(g->powerUp)));
    // The placeholder left the scene; the item stands where it stood.
    EXPECT_EQ(slot->getParent(), nullptr);
    EXPECT_EQ(g->powerUp->getWorldSRP().position, ePoint3(0, 0, 2));
    // One box covering both (the item's box moved with it to the slot:
    // 1.25 to 2.75 high); nothing inside keeps its own.
    ASSERT_NE(group->getALBox(), nullptr);
    // A copy, to be compared with the group's box after the second carrier has joined.
    const eBox3 box(*group->getALBox());
    // The lid gives the sides, ±1 against the item's ±0.5, and the bottom, 1 against 1.25. The
    // item gives the top, 2.75 against the lid's 1.5.
    EXPECT_EQ(box.min, ePoint3(-1, -1, 1));
    EXPECT_EQ(box.max, ePoint3(1, 1, 2.75f));
    Boxed boxed;
    group->traverse(boxed);
    EXPECT_EQ(boxed.names, std::vector<std::string>{"#albox of chest"});

    // A second carrier joins the group first without growing its box.
    placeAt(slot, ePoint3(0, 0, 2));
    auto* slot2 = new eTransform("slot2", chest);
    // Far outside the merged box, so any growth would show in its corners.
    placeAt(slot2, ePoint3(5, 5, 5));
    eRef<eAddPowerUp> second = carrier("pu2", "slot2", true);
    second->begin(chest, state);
    EXPECT_EQ(childNames(level), (std::vector<std::string>{"before", "#albox of chest", "after"}));
    EXPECT_EQ(childNames(group), (std::vector<std::string>{"targetPowerUp", "targetPowerUp", "chest"}));
    EXPECT_EQ(group->getIthChild(0), static_cast<eNode*>(static_cast<Actor*>(second->powerUp)));
    const eBox3 same(*group->getALBox());
    EXPECT_EQ(same.min, box.min);
    EXPECT_EQ(same.max, box.max);
    // The second item loses its box even though that box was not merged.
    EXPECT_EQ(second->powerUp->getALBox(), nullptr);
}

// The chest keeps the box from SetUp, so no group is made and the item becomes the chest's next
// sibling.
TEST_F(LevelLogicPowerUp, ReattachBesideAnActorWithItsOwnBoxMergesNothing)
{
    eRef<eAddPowerUp> g = carrier("pu", "slot", true);
    g->begin(chest, state);
    EXPECT_EQ(childNames(level), (std::vector<std::string>{"before", "chest", "targetPowerUp", "after"}));
    EXPECT_NE(chest->getALBox(), nullptr);
}

TEST_F(LevelLogicPowerUp, BillboardingTurnsTheItemAndWithoutAScaleTrackKeepsItsScale)
{
    CameraApp app;
    chest->setALBox(nullptr);
    eRef<eAddPowerUp> g = carrier("pu", "slot", true);
    g->begin(chest, state);
    Actor* item = g->powerUp;
    eSRP l = item->getLocalSRP();
    // Set after begin to a value the gadget would not come to by itself, so that an update which
    // rewrites the scale is noticed.
    l.scale = 1.75f;
    item->setLocalSRP(l);
    app.camera->local.rotation = eQuat(ePoint3(0, 0, 1), 0x2000, false);
    eMsg on("enableBillboarding");
    EXPECT_EQ(g->vhandler(&on), 1);
    g->update(nullptr);
    EXPECT_EQ(item->getLocalSRP().scale, 1.75f);
    const eQuat q = app.camera->getZBindBillboardRot();
    // The world rotation is compared, because the item must match the camera's billboard turn
    // whatever its parents add.
    EXPECT_EQ(item->getWorldSRP().rotation.z, q.z);
    EXPECT_EQ(item->getWorldSRP().rotation.w, q.w);
    // The level restart turns billboarding off.
    g->restart();
    EXPECT_FALSE(g->billboarding);
}

TEST_F(LevelLogicPowerUp, DetachThenRestartPutsTheItemBackUnderItsNode)
{
    // The item's local scale becomes 1 / 2 = 0.5, cancelling this.
    placeAt(chest, ePoint3(0, 0, 0), 2.0f);
    eRef<eAddPowerUp> g = carrier("pu", "slot", false);
    g->begin(chest, state);
    Actor* item = g->powerUp;
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->getParent(), slot);
    EXPECT_EQ(item->name, "targetPowerUp");
    EXPECT_TRUE(item->flags & PIVOT_SRP_INHERIT);
    eMsg detach("detach");
    EXPECT_EQ(g->vhandler(&detach), 1);
    // "detach" ends the inherited placement and sets the scale back to 1, but leaves the item
    // under its node. Removing it is done by hand below.
    EXPECT_FALSE(item->flags & PIVOT_SRP_INHERIT);
    EXPECT_EQ(item->getLocalSRP().scale, 1.0f);
    item->detach();
    g->restart();
    EXPECT_EQ(item->getParent(), slot);
    EXPECT_TRUE(item->flags & PIVOT_SRP_INHERIT);
    EXPECT_EQ(item->getLocalSRP().scale, 0.5f);
    EXPECT_EQ(item->getLocalSRP().position, ePoint3(0, 0, 0));

    // Shown while its flags say so.
    EXPECT_TRUE(g->getStatus("isTargetVisible", nullptr));
    // Clearing this one flag is enough to make the answer false.
    item->flags &= ~NODE_VISIBLE;
    EXPECT_FALSE(g->getStatus("isTargetVisible", nullptr));

    g->end(chest, state);
    EXPECT_EQ(item->getParent(), nullptr);
    EXPECT_EQ(static_cast<Actor*>(g->powerUp), nullptr);
}

TEST_F(LevelLogicPowerUp, WithNoItemForwardIsNotHandledAndTheItemIsNotVisible)
{
    eRef<eAddPowerUp> g = new eAddPowerUp;
    g->setName("none");
    // Captures g by reference, so after g is reassigned at the end the same questions go to the
    // other gadget.
    auto ask = [&] {
        eRef<eRefMsg> forward(new eRefMsg("forward", new eString2("open")));
        EXPECT_EQ(g->vhandler(forward), -1);
        EXPECT_FALSE(g->getStatus("isTargetVisible", nullptr));
    };
    // Before begin, after a begin without powerUpName, after end.
    ask();
    testing::internal::CaptureStdout();
    // No property is filed under "none", so begin prints its complaint and returns, where eAddNode
    // would end the program. The output has no line break between the message and the actor's
    // name.
    g->begin(chest, state);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "b: nodeName or powerUpName not initialized correctlyActor: chest\n");
    ask();
    // Without a nodeName the item is still carried, so the -1 below comes from the item itself and
    // not from its absence.
    eRef<eAddPowerUp> carried = carrier("pu", nullptr, false);
    carried->begin(chest, state);
    eRef<eRefMsg> forward(new eRefMsg("forward", new eString2("open")));
    EXPECT_EQ(carried->vhandler(forward), -1); // the item's script does not handle it
    carried->end(chest, state);
    g = carried;
    ask();
}

} // namespace
