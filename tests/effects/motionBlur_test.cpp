// The motion-blur trail: numSteps 2 (one copy on the previous update's
// placement at half the master alpha), the trail spaced one scene update
// apart, resets when the actor is hidden or the master alpha falls to 0,
// "clear", useScale's fourth roots, the copies' own blended materials, a
// geometry wrapped in "#omb_dummy_root" and put back, an environment's
// children blurred, end restoring the tree, no trail for numSteps 1, the
// fatal texts, and a gadget dropped without its end leaving the scene's list.
#include "effects/OMB.h"

#include "core/messages.h"
#include "meshbuild/meshBuild.h"
#include "render/Environment.h"
#include "render/TriMesh.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "script/Actor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using testing::ExitedWithCode;

namespace {

// Hangs a named one-segment floor with a material of its own under parent. The mode is shifted
// left by one to leave bit 0 free. The result is a raw pointer, good only while something else
// holds the mesh.
eTriMesh* mesh(eGroup* parent, const char* name, int mode = eMaterial::TM_OPAQUE, bool alphaTest = false)
{
    auto* m = new eTriMesh;
    m->setName(name);
    m->setGeoSet(meshbuild::floor(10.0f, 10.0f, 1));
    eRef<eMaterial> material(new eMaterial);
    material->flags = static_cast<uint8_t>((mode << 1) | (alphaTest ? eMaterial::ALPHA_TEST : 0));
    m->setMaterial(material);
    parent->attachChild(m, -1);
    return m;
}

// Lists the child names in order, which is how the tests read the trail's layout. Each child must
// have a name, because getName's result is dereferenced unchecked.
std::vector<std::string> names(eGroup* g)
{
    std::vector<std::string> out;
    for (int i = 0; i < g->getNumChildren(); ++i)
        out.push_back(*g->getIthChild(i)->getName());
    return out;
}

// Collects the child pointers in order, so comparing two lists checks identity: another node with
// the same name in the same place would still fail. The pointers hold no reference.
std::vector<eNode*> children(eGroup* g)
{
    std::vector<eNode*> out;
    for (int i = 0; i < g->getNumChildren(); ++i)
        out.push_back(g->getIthChild(i));
    return out;
}

// A fresh scene with one actor for each test. make starts a gadget on that actor and stepTo runs
// scene updates, through which the gadget's post-update call moves the trail.
class MotionBlur : public testing::Test {
protected:
    eRef<eScene> scene{new eScene};
    eRef<Actor> actor{new Actor(eString("spinner"))};
    float clock = 0.0f;

    void SetUp() override
    {
        scene->setAsCurrent();
        scene->attachChild(actor, -1);
    }
    // currentScene is static and would outlast the scene, which goes with the fixture's members
    // after this call.
    void TearDown() override { eScene::currentScene = nullptr; }

    // The settings go in before begin, because begin builds the trail from them; a later change to
    // numSteps has no effect on a running trail. The returned reference keeps the gadget alive.
    eRef<eOMB> make(int steps, const char* rootNode = "", bool useScale = false)
    {
        eRef<eOMB> omb(new eOMB);
        omb->setName("blur");
        omb->numSteps = steps;
        omb->rootNode = rootNode;
        omb->useScale = useScale;
        omb->begin(actor, nullptr);
        return omb;
    }
    // One scene update with the actor at x.
    void stepTo(float x)
    {
        actor->setLocalSRP(eSRP(eQuat(0, 0, 0, 1), ePoint3(x, 0, 0), 1.0f));
        // The absolute time moves on by the same 1.0 that update gets as its step, so the two
        // arguments agree.
        clock += 1.0f;
        scene->update(1.0f, clock);
    }
    // Child 0 of root is "#original", so copy i sits at index i and counting starts at 1. It needs
    // a running trail, since root is null before begin and after end.
    eTransform* copy(eOMB* omb, int i) { return static_cast<eTransform*>(omb->root->getIthChild(i)); }
    bool shown(eOMB* omb, int i) { return (copy(omb, i)->flags & NODE_VISIBLE) != 0; }
    // Counts how often the gadget stands in the scene's list: 1 while a trail runs, 0 otherwise.
    // The cast makes both sides pointers to the callback base, which is what the list holds.
    int callbacks(eOMB* omb)
    {
        int n = 0;
        for (int i = 0; i < scene->postUpdateCallbacks.count; ++i)
            n += scene->postUpdateCallbacks[i] == static_cast<ePostUpdateCallback*>(omb);
        return n;
    }
};

TEST_F(MotionBlur, TwoStepsShowOneCopyOnThePreviousUpdateAtHalfAlpha)
{
    mesh(actor, "body");
    eRef<eOMB> omb = make(2);
    // The actor's own child has moved below "#original", and numSteps - 1 copies stand beside it.
    // This is an assertion because copy indexes these children below.
    ASSERT_EQ(names(actor), (std::vector<std::string>{"#original", "#copy#1"}));
    EXPECT_FALSE(shown(omb, 1));
    EXPECT_EQ(callbacks(omb), 1);
    omb->masterAlpha.set(0.8f);

    stepTo(10.0f);
    EXPECT_FALSE(shown(omb, 1)); // nothing recorded before this update
    // The moves are 15, 20 and 25 long, all different, so a copy placed by the wrong update could
    // not pass by chance.
    for (float x : {25.0f, 45.0f, 70.0f}) {
        // Must be read before stepTo, which moves the actor on. For the step from 10 to 25 the
        // copy's local x is 10 - 25 = -15.
        const float previous = actor->getWorldSRP().position.x;
        stepTo(x);
        SCOPED_TRACE(x);
        EXPECT_TRUE(shown(omb, 1));
        // In the actor's frame: where the subtree stood one update before.
        EXPECT_FLOAT_EQ(copy(omb, 1)->getLocalSRP().position.x, previous - x);
        // Copy 1 of 2 steps gets 1/2 of the master alpha: 0.5 x 0.8 = 0.4.
        EXPECT_FLOAT_EQ(copy(omb, 1)->alpha, 0.4f);
        EXPECT_EQ(omb->filled, 1);
    }
}

TEST_F(MotionBlur, CopiesAreOneSceneUpdateApartAndFadeToTheOldest)
{
    mesh(actor, "body");
    eRef<eOMB> omb = make(5);
    // Two updates in one displayed frame count as two steps of the trail.
    const float xs[] = {0.0f, 10.0f, 30.0f, 60.0f, 100.0f, 150.0f};
    // Six updates for four places: the placement at 0 has dropped out by the end and 10 is the
    // oldest one left.
    for (float x : xs)
        stepTo(x);
    ASSERT_EQ(omb->filled, 4);
    // Copy i stands filled - i + 1 updates back: copy 4 at 100, copy 1 at 10.
    const float at[] = {0.0f, 10.0f, 30.0f, 60.0f, 100.0f};
    // Entry 0 of the array is only padding, so that the index matches the copy's number.
    for (int i = 1; i <= 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(shown(omb, i));
        // The copies are placed relative to the actor, now at 150, so adding 150 gives the scene
        // position: copy 1 stands at -140 locally, which is 10.
        EXPECT_FLOAT_EQ(copy(omb, i)->getLocalSRP().position.x + 150.0f, at[i]);
        // The newest copy is the strongest: 4/5 for copy 4 down to 1/5 for copy 1.
        EXPECT_FLOAT_EQ(copy(omb, i)->alpha, i / 5.0f);
    }
}

TEST_F(MotionBlur, HiddenActorOrNoAlphaEmptiesTheTrailWhichRegrowsFromNothing)
{
    mesh(actor, "body");
    eRef<eOMB> omb = make(4);
    struct Case {
        const char* what;
        // The lambdas capture nothing, so they fit plain function pointers and receive the actor
        // and gadget as arguments.
        void (*off)(Actor*, eOMB*);
        void (*on)(Actor*, eOMB*);
    } cases[] = {
        {"hidden", [](Actor* a, eOMB*) { a->flags &= ~NODE_VISIBLE; }, [](Actor* a, eOMB*) { a->flags |= NODE_VISIBLE; }},
        {"disabled", [](Actor* a, eOMB*) { a->flags &= ~NODE_ENABLED; }, [](Actor* a, eOMB*) { a->flags |= NODE_ENABLED; }},
        {"alpha 0", [](Actor*, eOMB* o) { o->masterAlpha.set(0.0f); }, [](Actor*, eOMB* o) { o->masterAlpha.set(1.0f); }},
        {"alpha below 0", [](Actor*, eOMB* o) { o->masterAlpha.set(-0.5f); },
         [](Actor*, eOMB* o) { o->masterAlpha.set(1.0f); }},
    };
    // x lives outside the loop, so the actor keeps moving from case to case and never returns to a
    // recorded place.
    float x = 0.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Four updates are enough to fill the three places, whatever the case before left in them.
        for (int k = 0; k < 4; ++k)
            stepTo(x += 10.0f);
        ASSERT_EQ(omb->filled, 3);
        c.off(actor, omb);
        // The reset is looked for after an update, since the gadget notices a hidden actor or a
        // lost alpha there and not when the value is set.
        stepTo(x += 10.0f);
        EXPECT_EQ(omb->filled, 0);
        EXPECT_EQ(omb->head, 0);
        for (int i = 1; i <= 3; ++i)
            EXPECT_FALSE(shown(omb, i));
        c.on(actor, omb);
        stepTo(x += 10.0f);
        // The first update after the pause records a placement but shows nothing; the second has
        // an older one to show, and then only copy 1 appears.
        EXPECT_EQ(omb->filled, 1);
        EXPECT_FALSE(shown(omb, 1)); // nothing older than this update yet
        stepTo(x += 10.0f);
        EXPECT_TRUE(shown(omb, 1));
        EXPECT_FALSE(shown(omb, 2));
    }

    // Copy 1 is showing at this point, so "clear" has something to remove. It works at once,
    // without a scene update in between.
    eRef<eMsg> clear(new eMsg("clear"));
    EXPECT_EQ(omb->vhandler(clear), 1);
    EXPECT_EQ(omb->filled, 0);
    for (int i = 1; i <= 3; ++i)
        EXPECT_FALSE(shown(omb, i));
}

TEST_F(MotionBlur, UseScaleShrinksThreeCopiesByFourthRoots)
{
    mesh(actor, "body");
    eRef<eOMB> omb = make(4, "", true);
    for (float x : {0.0f, 10.0f, 20.0f, 30.0f, 40.0f})
        stepTo(x);
    ASSERT_EQ(omb->filled, 3);
    // For 4 steps the scales are the fourth roots of 1/4, 1/2 and 3/4, about 0.707, 0.841 and
    // 0.931, so the oldest copy is the smallest.
    for (int i = 1; i <= 3; ++i)
        EXPECT_NEAR(copy(omb, i)->getLocalSRP().scale, std::pow(i / 4.0f, 0.25f), 1e-6f) << i;
}

TEST_F(MotionBlur, CopiesFadeThroughBlendedMaterialsOfTheirOwn)
{
    eTriMesh* opaque = mesh(actor, "opaque", eMaterial::TM_OPAQUE, true);
    eTriMesh* additive = mesh(actor, "additive", eMaterial::TM_ADDITIVE);
    // Taken before begin, so that the copies' materials and the original's can be compared with it
    // afterwards.
    eMaterial* before = opaque->getMaterial();
    eRef<eOMB> omb = make(3);
    for (int i = 1; i <= 2; ++i) {
        SCOPED_TRACE(i);
        eGroup* c = copy(omb, i);
        ASSERT_EQ(names(c), (std::vector<std::string>{"opaque", "additive"}));
        auto* o = static_cast<eTriMesh*>(c->getIthChild(0));
        auto* a = static_cast<eTriMesh*>(c->getIthChild(1));
        EXPECT_NE(o->getMaterial(), before);
        // An opaque material has to become a blended one without alpha test to fade, while an
        // additive one keeps its mode.
        EXPECT_EQ(o->getMaterial()->transparencyMode(), eMaterial::TM_BLEND);
        EXPECT_FALSE(o->getMaterial()->flags & eMaterial::ALPHA_TEST);
        EXPECT_EQ(a->getMaterial()->transparencyMode(), eMaterial::TM_ADDITIVE);
    }
    // The original keeps its own.
    EXPECT_EQ(opaque->getMaterial(), before);
    // The same pointer is not enough: the material's contents must be unchanged too, or the
    // original would fade with its copies.
    EXPECT_EQ(before->transparencyMode(), eMaterial::TM_OPAQUE);
    EXPECT_TRUE(before->flags & eMaterial::ALPHA_TEST);
    (void)additive;
}

TEST_F(MotionBlur, EndPutsTheTreeBackAsItWas)
{
    struct Case {
        const char* rootNode;
        bool environment;
    } cases[] = {{"", false}, {"", true}, {"arm", false}, {"blade", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rootNode) + (c.environment ? " environment" : ""));
        // Each case gets a new actor, which is detached again at the end of the loop, so no case
        // inherits another's tree.
        actor = new Actor(eString("spinner"));
        scene->attachChild(actor, -1);
        eGroup* top = actor;
        eRef<eEnvironment> env;
        if (c.environment) {
            env = new eEnvironment;
            env->setName("light");
            actor->attachChild(env, -1);
            // With an environment as the actor's only child, the trail is built among the
            // environment's children, so top is where the checks look.
            top = env;
        }
        mesh(top, "hull");
        eRef<eTransform> arm(new eTransform(eString("arm"), nullptr));
        top->attachChild(arm, -1);
        mesh(arm, "blade");
        mesh(arm, "tip");
        // Taken before begin; these lists are what end must restore, pointer for pointer and in
        // the same order.
        const std::vector<eNode*> topBefore = children(top), armBefore = children(arm);
        const std::vector<eNode*> actorBefore = children(actor);

        eRef<eOMB> omb = make(3, c.rootNode);
        const std::vector<std::string> trail = {"#original", "#copy#1", "#copy#2"};
        if (std::string(c.rootNode) == "blade") {
            // A geometry is wrapped where it stood.
            ASSERT_EQ(names(arm), (std::vector<std::string>{"#omb_dummy_root", "tip"}));
            EXPECT_EQ(names(static_cast<eGroup*>(arm->getIthChild(0))), trail);
        } else if (std::string(c.rootNode) == "arm") {
            EXPECT_EQ(names(arm), trail);
        } else {
            EXPECT_EQ(names(top), trail);
            if (c.environment) {
                EXPECT_EQ(children(actor), actorBefore); // the environment stays
            }
        }
        stepTo(5.0f);
        // A script setting the count while the trail runs changes nothing.
        omb->numSteps = 7;
        stepTo(9.0f);
        omb->end(actor, nullptr);
        EXPECT_EQ(children(actor), actorBefore);
        EXPECT_EQ(children(top), topBefore);
        // For "blade" this also shows that the wrapper is gone and the geometry is back at its old
        // index.
        EXPECT_EQ(children(arm), armBefore);
        EXPECT_EQ(callbacks(omb), 0);
        EXPECT_FALSE(omb->root);
        omb->postUpdate(); // inactive: nothing
        scene->detachChild(actor);
    }
}

TEST_F(MotionBlur, OneStepOrLessMakesNoTrail)
{
    mesh(actor, "body");
    // A count of 1 leaves no room for a copy, and 0 and negative counts are treated the same way:
    // the tree stays untouched and no callback is registered.
    for (int steps : {1, 0, -3}) {
        eRef<eOMB> omb = make(steps);
        EXPECT_FALSE(omb->root);
        EXPECT_EQ(names(actor), (std::vector<std::string>{"body"}));
        EXPECT_EQ(callbacks(omb), 0);
        // end has to cope with a gadget whose begin built nothing.
        omb->end(actor, nullptr);
    }
}

TEST_F(MotionBlur, DroppedWithoutItsEndLeavesTheScenesList)
{
    mesh(actor, "body");
    {
        // The only reference goes at the closing brace, so the gadget is destroyed while its trail
        // is still running.
        eRef<eOMB> omb = make(3);
        EXPECT_EQ(scene->postUpdateCallbacks.count, 1);
    }
    EXPECT_EQ(scene->postUpdateCallbacks.count, 0);
    // An entry left in the list would make this update call into a destroyed gadget.
    stepTo(1.0f);
}

TEST_F(MotionBlur, BadSettingsAreFatal)
{
    mesh(actor, "body");
    // Each fatal case runs in a child process, so the actor's tree here is not changed by it. 21
    // is the first count above the limit.
    EXPECT_EXIT(make(21), ExitedWithCode(1), "_numSteps out of range \\[1\\.\\.20\\]");
    EXPECT_EXIT(make(3, "wing"), ExitedWithCode(1), "wing not found\\.");
}

TEST(MotionBlurVocabulary, IsTheScriptsNames)
{
    struct Names : eEnumMsg {
        std::vector<std::string> seen;
        void enumMsg(const char* name, const eTypeInfo*) override { seen.push_back(name); }
        void enumAutoBProp3(const char* name, int, bool) override { seen.push_back(name); }
        void enumAutoFProp3(const char* name, int, float) override { seen.push_back(name); }
        void enumAutoIProp3(const char* name, int, int def) override
        {
            // Only ints record their default, which is why numSteps alone appears with a value
            // below.
            seen.push_back(std::string(name) + "=" + std::to_string(def));
        }
        void enumAutoSProp3(const char* name, int, const char*) override { seen.push_back(name); }
    };
    eRef<Names> e(new Names);
    e->name = "enum";
    eOMB::handler(nullptr, e);
    // Guards the range of four taken next, which would run past the end of a shorter list, and
    // leaves room for a masterAlpha entry.
    ASSERT_GE(e->seen.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(e->seen.begin(), e->seen.begin() + 4),
              (std::vector<std::string>{"numSteps=10", "useScale", "rootNode", "clear"}));
    bool alpha = false;
    for (const std::string& s : e->seen)
        alpha = alpha || s.rfind("masterAlpha", 0) == 0;
    EXPECT_TRUE(alpha);
}

} // namespace
