// Loading actors by name: scripts compiled once and shared through the
// archive cache, the actor's visual chosen by the script's "misc" settings,
// actors taken from scene files, attaching a script (table sizes, shared
// gadget instances), and names from data that must not lead off the disc or
// name something other than an actor.
#include "archiveBytes.h"
#include "core/discFolder.h"
#include "scene/Factory.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "scene/XRef.h"
#include "scene/sceneTestUtil.h"
#include "script/Actor.h"
#include "script/Namespace.h"
#include "script/Parser.h"
#include "script/actorScript.h"
#include "script/gadgets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testing::ExitedWithCode;

namespace {

const char* const kGuard = "actor guard {\n gadget Float alert\n default state patrol { gadget Key }\n"
                           " state rest { gadget Float pause }\n}\n";

class ActorLoad : public testing::Test {
protected:
    DiscFolder disc{"actor_load"};
    bool noXRefs = Actor::_NoXRefs;

    void SetUp() override
    {
        ensureArena();
        theFactory.purge();
    }
    void TearDown() override
    {
        theFactory.purge();
        Actor::_NoXRefs = noXRefs;
    }
    // A scene file below the build path, saved by the engine.
    void sceneFile(const std::string& name, eRef<eRefCounter> root) const
    {
        disc.write("build/gcn/" + name, saveBytes(root));
    }
    // Compiles the script text and caches it under name with the given
    // "misc" settings, as a script whose properties say so would be cached.
    static Namespace* cacheScript(const char* name, const char* text,
                                  std::initializer_list<std::pair<const char*, const char*>> misc)
    {
        eRef<Namespace> ns = emox_parser::parseActor((std::string("?") + text).c_str());
        for (const auto& [key, value] : misc)
            ns->addStringProp("misc", new StringProperty(key, value));
        theFactory.add(name, ns, &emox_parser::parseActorLoader);
        return ns;
    }
    // A scene whose first pivot is an actor of that name.
    static eRef<eRefCounter> sceneWithActor(const char* actorName)
    {
        eRef<eScene> scene(new eScene);
        new eNode("ground", scene);
        auto* a = new Actor(actorName);
        scene->attachChild(a, -1);
        return eRef<eRefCounter>(static_cast<eScene*>(scene));
    }
};

Gadget* raw(const eRef<Gadget>& g)
{
    return g;
}

TEST_F(ActorLoad, AScriptIsCompiledOnceAndSharedByEveryActorLoadedOrReloadedByItsName)
{
    disc.write("enemies/guard.def", kGuard);
    eRef<Actor> first = Actor::load("enemies/guard.def");
    // The file is gone: only the cache can serve what follows.
    disc.write("enemies/guard.def", "not a script");
    eRef<Actor> second = Actor::load("enemies/guard.def");
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    ASSERT_NE(first->getNamespace(), nullptr);
    EXPECT_EQ(first->getNamespace(), second->getNamespace());

    eRef<Actor> named(new Actor("named"));
    named->setScriptName("enemies/guard.def");
    named->flags |= ACTOR_SCRIPT_BEGUN;
    named->reloadScript();
    EXPECT_EQ(named->getNamespace(), first->getNamespace());
    EXPECT_FALSE(named->flags & ACTOR_SCRIPT_BEGUN);
    // The default hook is the same reload.
    eRef<Actor> hooked(new Actor("hooked"));
    hooked->setScriptName("enemies/guard.def");
    actorScript.reloadScript(hooked);
    EXPECT_EQ(hooked->getNamespace(), first->getNamespace());
    // An actor's begin attaches the script it names and starts it.
    eRef<eScene> level(new eScene);
    eRef<Actor> begun(new Actor("begun"));
    level->attachChild(begun, -1);
    begun->setScriptName("enemies/guard.def");
    begun->begin();
    EXPECT_EQ(begun->getNamespace(), first->getNamespace());
    EXPECT_TRUE(begun->flags & ACTOR_SCRIPT_BEGUN);
    EXPECT_EQ(begun->nodes[0], static_cast<eNode*>(begun));
    begun->end();
    eRef<Actor> unnamed(new Actor("unnamed"));
    unnamed->reloadScript();
    EXPECT_EQ(unnamed->getNamespace(), nullptr);

    // A script without a visual: a bare actor named after the script class,
    // holding the name it was loaded by, with a still "default" track.
    EXPECT_STREQ(*first->name, "guard");
    EXPECT_STREQ(*first->scriptName, "enemies/guard.def");
    EXPECT_EQ(first->getNumChildren(), 0);
    ASSERT_EQ(first->trackCount(), 1);
    EXPECT_STREQ(*first->getTrack(0)->name, "default");
    EXPECT_EQ(first->getTrack(0)->loopType, LOOP_QUARTZ);
    ASSERT_NE(first->headState(), nullptr);
    EXPECT_EQ(first->headState()->aID, 0);
}

TEST_F(ActorLoad, InlineScriptsAreScriptsEvenWithoutTheFileExtension)
{
    const char* text = "?actor inline { state s {} }";
    eRef<Actor> a = Actor::load(text);
    ASSERT_NE(a->getNamespace(), nullptr);
    EXPECT_STREQ(*a->name, "inline");
    EXPECT_EQ(Actor::load(text)->getNamespace(), a->getNamespace());
}

TEST_F(ActorLoad, AttachingAScriptSizesTheTablesAndSharesOnlyTheInstancesOfSelfCopyingClasses)
{
    disc.write("enemies/guard.def", kGuard);
    eRef<Actor> a = Actor::load("enemies/guard.def");
    eRef<Actor> b = Actor::load("enemies/guard.def");
    Namespace* ns = a->getNamespace();
    // The three built-in gadgets, alert, Key and pause; the node "me".
    ASSERT_EQ(a->gadgets.count, ns->getNumGadgets());
    ASSERT_EQ(a->gadgets.count, 6);
    ASSERT_EQ(a->nodes.count, 1);
    EXPECT_EQ(a->nodes[0], nullptr);
    const char* const names[] = {"anim", "timer", "eActorCollision", "alert", "Key", "pause"};
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(a->gadgets[i]) << i;
        EXPECT_STREQ(*a->gadgets[i]->getName(), names[i]);
        // Only Key copies as itself: one instance for every actor.
        EXPECT_EQ(raw(a->gadgets[i]) == raw(b->gadgets[i]), i == 4) << names[i];
    }
    // The state that declares Key keeps the shared instance.
    const GadgetDesc& key = ns->getChild("patrol")->getGadgets()[0];
    EXPECT_EQ(raw(key.sharedInstance), raw(a->gadgets[4]));

    // The same script again changes nothing; no script empties both tables.
    Gadget* alert = a->gadgets[3];
    a->setNamespace(ns);
    EXPECT_EQ(a->gadgets[3], alert);
    eRef<Gadget> shared = a->gadgets[4];
    shared->begin(a, ns);
    a->setNamespace(nullptr);
    EXPECT_EQ(a->gadgets.count, 0);
    EXPECT_EQ(a->nodes.count, 0);
    // The shared instance outlives the actor's use of it: it forgets the actor.
    EXPECT_EQ(shared->getOwner(), nullptr);
    EXPECT_EQ(raw(b->gadgets[4]), raw(shared));
}

TEST_F(ActorLoad, TheScriptsMiscSettingsChooseTheActorsVisual)
{
    // A shared scene file holding the actor to copy, an archive whose root is
    // one, and a scene file whose content a new actor holds.
    sceneFile("crate.ar", sceneWithActor("crateActor"));
    sceneFile("props/barrel.ea", new Actor("barrelActor"));
    eRef<eGroup> flag(new eGroup("root", nullptr));
    new eTransform("cloth", flag);
    sceneFile("flag.ar", static_cast<eGroup*>(flag));

    cacheScript("crate.def", "actor crate { state s {} }", {{"mesh", "crate"}});
    cacheScript("barrel.def", "actor barrel { state s {} }", {{"mesh", "props/barrel"}});
    cacheScript("flag.def", "actor flag { state s {} }", {{"mesh", "flag"}, {"createActor", "true"}});

    eRef<Actor> crate1 = Actor::load("crate.def");
    eRef<Actor> crate2 = Actor::load("crate.def");
    // Copies of the file's actor, named after the script and running it.
    EXPECT_NE(crate1, crate2);
    for (Actor* a : {static_cast<Actor*>(crate1), static_cast<Actor*>(crate2)}) {
        EXPECT_STREQ(*a->name, "crate");
        EXPECT_STREQ(*a->scriptName, "crate.def");
        EXPECT_EQ(a->gadgets.count, 3);
    }
    EXPECT_EQ(crate1->getNamespace(), crate2->getNamespace());

    eRef<Actor> barrel = Actor::load("barrel.def");
    EXPECT_STREQ(*barrel->name, "barrel");
    EXPECT_NE(barrel->getNamespace(), nullptr);

    eRef<Actor> flagActor = Actor::load("flag.def");
    ASSERT_EQ(flagActor->getNumChildren(), 1);
    EXPECT_STREQ(*flagActor->getIthChild(0)->name, "cloth");
    EXPECT_STREQ(*flagActor->name, "flag");
    ASSERT_NE(flagActor->headState(), nullptr);
    EXPECT_EQ(Actor::load("flag.def")->getIthChild(0) == flagActor->getIthChild(0), false);
}

TEST_F(ActorLoad, AnXrefVisualIsDrawnInPlaceUnlessTheOptionForbidsIt)
{
    sceneFile("crate.ar", sceneWithActor("crateActor"));
    eRef<eScene> level(new eScene);
    level->setAsCurrent();
    cacheScript("crate.def", "actor crate { state s {} }", {{"mesh", "crate"}, {"xref", "true"}});

    eRef<Actor> drawn = Actor::load("crate.def");
    EXPECT_STREQ(*drawn->name, "crate");
    ASSERT_EQ(drawn->getNumChildren(), 1);
    EXPECT_TRUE(drawn->getIthChild(0)->instanceOf(&eXRefProxy::_TypeInfo));

    Actor::_NoXRefs = true;
    eRef<Actor> copied = Actor::load("crate.def");
    EXPECT_STREQ(*copied->name, "crate");
    EXPECT_EQ(copied->getNumChildren(), 0);
    EXPECT_NE(copied, drawn);
    level = nullptr;
}

TEST_F(ActorLoad, ASceneFileNameGivesTheActorItHolds)
{
    eRef<eRefCounter> holder = sceneWithActor("fromFile");
    static_cast<eGroup*>(static_cast<eRefCounter*>(holder))->attachChild(new Actor("xref-pivot"), -1);
    sceneFile("objects/two.ar", holder);
    // The pivot named "xref-pivot" wins over the first.
    eRef<Actor> a = Actor::load("objects/two.ar");
    EXPECT_STREQ(*a->name, "xref-pivot");
    EXPECT_EQ(a->getNamespace(), nullptr);
}

using ActorLoadDeathTest = ActorLoad;

TEST_F(ActorLoadDeathTest, WhatIsNotAnActorIsFatal)
{
    eRef<eScene> pivotOnly(new eScene);
    new ePivot("justAPivot", pivotOnly);
    sceneFile("objects/pivot.ar", static_cast<eScene*>(pivotOnly));
    sceneFile("pivot.ar", static_cast<eScene*>(pivotOnly));
    eRef<eScene> nothing(new eScene);
    new eNode("noPivot", nothing);
    sceneFile("objects/none.ar", static_cast<eScene*>(nothing));
    sceneFile("props/node.ea", new eNode("plain", nullptr));
    cacheScript("pivot.def", "actor p { state s {} }", {{"mesh", "pivot"}});
    cacheScript("node.def", "actor n { state s {} }", {{"mesh", "props/node"}});

    struct Case {
        const char* name;
        const char* message;
    } cases[] = {
        {"objects/pivot.ar", "objects/pivot.ar: actor not found"},
        {"objects/none.ar", "objects/none.ar: actor not found"},
        {"pivot.def", "pivot.def / build/gcn/pivot.ar: actor not found"},
        {"node.def", "node.def / build/gcn/props/node.ea: actor not found"},
    };
    for (const Case& c : cases)
        EXPECT_EXIT(Actor::load(c.name), ExitedWithCode(1), c.message) << c.name;
}

TEST_F(ActorLoadDeathTest, NamesFromDataNeverLeaveTheDiscFolder)
{
    disc.write("enemies/escape.def", "#include \"../../outside.def\"\nactor e {}");
    cacheScript("meshy.def", "actor m { state s {} }", {{"mesh", "../m"}});
    struct Case {
        const char* name;
        const char* message;
    } cases[] = {
        {"../guard.def", "'../guard.def': script path leaves the disc folder."},
        {"enemies/../../guard.def", "'enemies/../../guard.def': script path leaves the disc folder."},
        {"/abs/guard.def", "'/abs/guard.def': script path leaves the disc folder."},
        {"\\abs\\guard.def", "'\\\\abs\\\\guard.def': script path leaves the disc folder."},
        {"c:/guard.def", "'c:/guard.def': script path leaves the disc folder."},
        {"enemies/escape.def", "'../../outside.def': script path leaves the disc folder."},
        {"meshy.def", "'../m': path leaves the disc folder."},
        {"../level.ar", "'../level.ar': path leaves the disc folder."},
        {"/level.ar", "'/level.ar': path leaves the disc folder."},
    };
    for (const Case& c : cases)
        EXPECT_EXIT(Actor::load(c.name), ExitedWithCode(1), c.message) << c.name;
    // Reloading a script named by a level is checked alike.
    eRef<Actor> a(new Actor("a"));
    a->setScriptName("..\\x.def");
    EXPECT_EXIT(a->reloadScript(), ExitedWithCode(1), "script path leaves the disc folder");
}

} // namespace
