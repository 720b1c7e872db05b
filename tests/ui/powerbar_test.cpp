// The power bar: its value rules and event, the quads its modifiers build
// (from the shown value before each step), where it is placed, how it hides,
// shows and slides, and what stops it at begin.
#include "ui/ePowerBar.h"

#include "hudScene.h"
#include "render/GeoSet.h"
#include "render/TriMesh.h"
#include "ui/UI.h"

#include <gtest/gtest.h>

#include <functional>

using testing::ExitedWithCode;

namespace {

class PowerBarTest : public testing::Test {
protected:
    // Built anew for each test, so a test may take the scene apart without restoring it.
    HudScene h;

    // A bar named "bar" of the scene's actor, begun and entered after
    // configure has set its properties.
    eRef<ePowerBar> makeBar(const std::function<void(ePowerBar&)>& configure = {})
    {
        eRef<ePowerBar> bar(new ePowerBar);
        bar->setName("bar");
        // Properties have to be set before begin, which checks them, places the quads and decides
        // whether the bar gets a transform of its own.
        if (configure)
            configure(*bar);
        bar->begin(h.actor, nullptr);
        bar->enter(nullptr);
        return bar;
    }
    static int send(ePowerBar* bar, const char* name, float v)
    {
        // The handler's answer is passed on; the tests expect 1 for a message the bar knows.
        eRefMsg msg(name, new eFloat(v));
        return ePowerBar::handler(bar, &msg);
    }
    static int send(ePowerBar* bar, const char* name)
    {
        eMsg msg(name);
        return ePowerBar::handler(bar, &msg);
    }
    // The quad's corner i after one evaluation by its modifier.
    static ePoint3 corner(eTriMesh* mesh, int i) { return mesh->geoSet->positions[0]->data[i]; }
    static ePoint2 uv(eTriMesh* mesh, int i) { return mesh->geoSet->texCoords[0]->data[i]; }
    // Stands for one drawn frame: the modifier builds the quad from the shown value and then moves
    // that value a step, so the corners read afterwards belong to the value before the step.
    static void draw(eTriMesh* mesh) { mesh->geoSet->modifier->evalState(mesh->geoSet); }
    // Both flags are needed; a node with just one of them counts as hidden.
    static bool shown(eTriMesh* mesh) { return (mesh->flags & (NODE_VISIBLE | NODE_ENABLED)) == (NODE_VISIBLE | NODE_ENABLED); }
};

TEST_F(PowerBarTest, ValuesClampAndEveryDecreaseEndingAtZeroRaisesTheEvent)
{
    eRef<ePowerBar> bar = makeBar();
    h.actor->lastStep = 2.0f;
    // The rows build on each other: value is the state left for the next row and events is the
    // running total. With the actor's step at 2, decValueT 10 takes 20, so 30 becomes 10 and the
    // next one stops at 0 with an event. Reaching 0 by incValue with a negative amount, or by
    // setValue -3, raises none.
    const struct {
        const char* message;
        float v;
        float value;
        int events;
    } steps[] = {
        {"setValue", 150.0f, 100.0f, 0},
        {"setValue", 10.0f, 10.0f, 0},
        {"incValue", -20.0f, 0.0f, 0}, // not a decrease: no event
        {"setValue", 5.0f, 5.0f, 0},
        {"decValue", 8.0f, 0.0f, 1},
        {"decValue", 1.0f, 0.0f, 2}, // at 0 already: raised again
        {"incValue", 30.0f, 30.0f, 2},
        {"decValueT", 10.0f, 10.0f, 2}, // times the actor's step 2
        {"decValueT", 10.0f, 0.0f, 3},
        {"incValueT", 60.0f, 100.0f, 3},
        {"setValue", -3.0f, 0.0f, 3},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(std::string(s.message) + " " + std::to_string(s.v));
        EXPECT_EQ(send(bar, s.message, s.v), 1);
        EXPECT_EQ(bar->getValue(), s.value);
        EXPECT_EQ(h.actor->count("decreasedToZero"), s.events) << testing::PrintToString(h.actor->heard);
    }
    // The frame and the icon keep values of their own.
    EXPECT_EQ(bar->frameModifier->value, 100.0f);
}

TEST_F(PowerBarTest, TheBarQuadIsBuiltFromTheShownValueBeforeItsStep)
{
    for (bool mirror : {false, true}) {
        SCOPED_TRACE(mirror ? "mirror" : "no mirror");
        eRef<ePowerBar> bar = makeBar([&](ePowerBar& b) {
            b.mirror = mirror;
            b.center = false;
            b.screenOffsetX = 10.0f;
            b.screenOffsetY = 20.0f;
        });
        // Brings both the value and the shown value to 100. The setValue that follows changes the
        // value alone, so the shown one starts its way down from full.
        send(bar, "attachPimEnergy");
        send(bar, "setValue", 0.0f);
        draw(bar->barMesh);
        // Still full, and the shown value has taken one step of 3.
        const float left = mirror ? 58.0f + 256.0f : 10.0f;
        // Without mirror the bar runs from the offset 10 to 266. With mirror it starts at 314 and
        // ends at 58, so the edge that retreats is on the other side.
        const float right = mirror ? 58.0f : 266.0f;
        EXPECT_EQ(corner(bar->barMesh, 0).x, left);
        EXPECT_EQ(bar->barModifier->shown, 97.0f);
        draw(bar->barMesh);
        // The second drawing uses a shown value of 97, so 3 of 100 are empty: 7.68 of the 256
        // pixels. The moving edge is then at 17.68, or at 306.32 with mirror, and the texture is
        // cut by the same share, 0.03, so the picture is not squeezed.
        const float empty = 256.0f * 3.0f / 100.0f;
        const ePoint3 expected[4] = {
            ePoint3(mirror ? left - empty : left + empty, 20.0f, 0.0f), ePoint3(right, 20.0f, 0.0f),
            ePoint3(mirror ? left - empty : left + empty, 84.0f, 0.0f), ePoint3(right, 84.0f, 0.0f)};
        const ePoint2 coords[4] = {ePoint2(0.03f, 0.0f), ePoint2(1.0f, 0.0f), ePoint2(0.03f, 1.0f),
                                   ePoint2(1.0f, 1.0f)};
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            EXPECT_FLOAT_EQ(corner(bar->barMesh, i).x, expected[i].x);
            EXPECT_EQ(corner(bar->barMesh, i).y, expected[i].y);
            EXPECT_FLOAT_EQ(uv(bar->barMesh, i).x, coords[i].x);
            EXPECT_EQ(uv(bar->barMesh, i).y, coords[i].y);
            EXPECT_EQ(bar->barMesh->geoSet->colors->data[i].a, 255);
        }
        EXPECT_EQ(bar->barModifier->shown, 94.0f);
        // The frame fills at once; the icon sits 16 left of the origin with
        // mirror (texture flipped), 256 right of it without.
        draw(bar->frameMesh);
        EXPECT_EQ(bar->frameModifier->shown, 100.0f);
        draw(bar->iconMesh);
        // The icon is 64 wide and touches the bar's fixed end: from -6 to 58 with mirror, from 266
        // to 330 without.
        EXPECT_EQ(corner(bar->iconMesh, 0).x, mirror ? -6.0f : 266.0f);
        EXPECT_EQ(corner(bar->iconMesh, 3).x, mirror ? 58.0f : 330.0f);
        EXPECT_EQ(corner(bar->iconMesh, 3).y, 84.0f);
        EXPECT_EQ(uv(bar->iconMesh, 0).x, mirror ? 1.0f : 0.0f);
    }
}

TEST_F(PowerBarTest, AttachPimEnergyFillsAtOnce)
{
    eRef<ePowerBar> bar = makeBar();
    EXPECT_EQ(send(bar, "attachPimEnergy"), 1);
    EXPECT_EQ(bar->getValue(), 100.0f);
    // Read without drawing first: the message itself sets the shown value, where setValue leaves
    // it to the frames that follow.
    EXPECT_EQ(bar->barModifier->shown, 100.0f);
    // The gradual run otherwise: 3 a scene unit.
    eRef<ePowerBar> other = makeBar();
    send(other, "setValue", 100.0f);
    // A new bar shows 0, so the first drawing brings it to 3, and with the step set to 50 the next
    // one brings it to 53.
    draw(other->barMesh);
    EXPECT_EQ(other->barModifier->shown, 3.0f);
    send(other, "setPerFramInterpolationStep", 50.0f);
    draw(other->barMesh);
    EXPECT_EQ(other->barModifier->shown, 53.0f);
}

TEST_F(PowerBarTest, TheOriginFollowsOffsetCentreAndEnergyPlace)
{
    // Centring fits 640 less 266 times the scale, halved: 187 at scale 1 and 253.5 at scale 0.5. A
    // hero energy bar ignores both centring and scale for its origin, which is 0, -20 relative to
    // the energy place.
    const struct {
        bool center, heroEnergy;
        float scale, x, y;
    } cases[] = {
        {false, false, 1.0f, 80.0f, 350.0f},
        {true, false, 1.0f, 187.0f, 350.0f},
        {true, false, 0.5f, 253.5f, 350.0f},
        {true, true, 1.0f, 0.0f, -20.0f},
        {false, true, 2.0f, 0.0f, -20.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.center << c.heroEnergy << c.scale);
        eRef<ePowerBar> bar = makeBar([&](ePowerBar& b) {
            b.center = c.center;
            b.isHeroEnergy = c.heroEnergy;
            b.scale = c.scale;
        });
        // The three quads share one origin and scale, so a modifier left out would tear the bar
        // apart.
        for (ePowerBarModyfier* m : {bar->barModifier.operator ePowerBarModyfier*(),
                                     bar->frameModifier.operator ePowerBarModyfier*(),
                                     static_cast<ePowerBarModyfier*>(bar->iconModifier)}) {
            EXPECT_EQ(m->x, c.x);
            EXPECT_EQ(m->y, c.y);
            EXPECT_EQ(m->scale, c.scale);
        }
        // The parent decides what the origin is measured from: the energy place for a hero energy
        // bar, the overlay otherwise.
        EXPECT_EQ(bar->barMesh->getParent(), c.heroEnergy ? static_cast<eGroup*>(h.energyPlace) : h.overlay.operator eOrtho2D*());
    }
}

TEST_F(PowerBarTest, HideIsImmediateWithoutOwnTransformAndAfterTheSlideWithOne)
{
    eRef<ePowerBar> still = makeBar();
    EXPECT_FALSE(shown(still->barMesh)); // hidden until shown
    send(still, "showBar");
    EXPECT_TRUE(shown(still->barMesh) && shown(still->frameMesh) && shown(still->iconMesh));
    send(still, "hideBar");
    EXPECT_FALSE(shown(still->barMesh) || shown(still->frameMesh) || shown(still->iconMesh));

    eRef<ePowerBar> sliding = makeBar([](ePowerBar& b) {
        // Makes begin create a transform between the overlay and the quads, named after the bar.
        // The slide moves this node, not the quads.
        b.allowXformCreation = true;
        b.maxAnimTime = 10.0f;
    });
    eTransform* own = sliding->ownTransform;
    ASSERT_NE(own, nullptr);
    EXPECT_STREQ(*own->getName(), "xform_bar");
    EXPECT_EQ(own->getParent(), h.overlay.operator eOrtho2D*());
    EXPECT_EQ(sliding->barMesh->getParent(), own);
    EXPECT_EQ(own->local.position.y, -100.0f);
    // One unit a step over a time of 10 moves the bar 10 an update: from -100 to -50 after five
    // updates and to 0 after ten.
    h.actor->lastStep = 1.0f;
    send(sliding, "showBar");
    for (int i = 0; i < 5; ++i)
        sliding->update(h.actor);
    EXPECT_FLOAT_EQ(own->local.position.y, -50.0f);
    // A restart would throw the bar back to -100 and the next update would give -90; the slide
    // goes on to -40 instead.
    send(sliding, "showBar"); // does not restart a slide in
    sliding->update(h.actor);
    EXPECT_FLOAT_EQ(own->local.position.y, -40.0f);
    for (int i = 0; i < 4; ++i)
        sliding->update(h.actor);
    EXPECT_EQ(own->local.position.y, 0.0f);

    send(sliding, "hideBar");
    for (int i = 0; i < 10; ++i)
        sliding->update(h.actor);
    EXPECT_EQ(own->local.position.y, -100.0f);
    EXPECT_TRUE(shown(sliding->barMesh)); // until the time has passed
    // Ten updates bring the bar back to -100, but the quads stay visible until an eleventh passes
    // the time. Then the transform is disabled along with them.
    sliding->update(h.actor);
    EXPECT_FALSE(shown(sliding->barMesh));
    EXPECT_FALSE(own->flags & NODE_ENABLED);

    // Clears the restart flag as well as the two visible ones, so a scene restart does not bring
    // the quads back, and leaves the transform at its hidden position with no slide running.
    sliding->restart();
    EXPECT_EQ(sliding->barMesh->flags & (NODE_VISIBLE | NODE_ENABLED | NODE_RESTART_ENABLED), 0u);
    EXPECT_EQ(own->local.position.y, -100.0f);
    EXPECT_EQ(sliding->animMode, 0);
}

TEST_F(PowerBarTest, StatusesCompareTheValue)
{
    eRef<ePowerBar> bar = makeBar();
    send(bar, "setValue", 50.0f);
    // With the value at 50, each comparison is asked once where it holds and once where it just
    // fails; the rows at 50 itself separate gt from ge and lt from le.
    const struct {
        const char* name;
        float x;
        bool answer;
    } cases[] = {
        {"eq", 50.0f, true}, {"eq", 49.0f, false}, {"gt", 49.0f, true}, {"gt", 50.0f, false},
        {"ge", 50.0f, true}, {"ge", 51.0f, false}, {"lt", 51.0f, true}, {"lt", 50.0f, false},
        {"le", 50.0f, true}, {"le", 49.0f, false},
    };
    for (const auto& c : cases) {
        eRef<eFloat> x(new eFloat(c.x));
        EXPECT_EQ(bar->getStatus(eString(c.name), x) != 0, c.answer) << c.name << " " << c.x;
    }
    // An unknown name ends the program, so a misspelt status in a script is not taken for a false
    // answer.
    EXPECT_EXIT(bar->getStatus(eString("ne"), nullptr), ExitedWithCode(1), "Undefined status ne");
}

TEST_F(PowerBarTest, EndTakesTheQuadsAndTheOwnTransformOut)
{
    eRef<ePowerBar> bar = makeBar([](ePowerBar& b) { b.allowXformCreation = true; });
    // Counted after begin. The quads hang below the bar's own transform, so ending the bar takes
    // one child from the overlay, not three.
    const int children = h.overlay->getNumChildren();
    bar->end(h.actor, nullptr);
    EXPECT_EQ(h.overlay->getNumChildren(), children - 1);
    EXPECT_EQ(bar->barMesh, nullptr);
    EXPECT_EQ(bar->ownTransform, nullptr);
}

// The display it points to may go first (its actor freed): the display
// messages then reach nothing.
TEST_F(PowerBarTest, TheDisplayCanGoFirst)
{
    // The fixture's display is taken out first, so that the bar finds the one in the actor loaded
    // here, which the test can free.
    h.scene->detachChild(h.uiNode);
    eRef<Actor> ui = Actor::load("?actor UserInterfaceGadget {\n    gadget eUI ui\n}\n");
    ui->setName("UserInterfaceGadget");
    h.scene->attachChild(ui, -1);
    eRef<ePowerBar> bar = makeBar();
    ASSERT_NE(static_cast<eUI*>(bar->display), nullptr);
    h.scene->detachChild(ui);
    // Detaching gave up the scene's reference and this gives up the test's. The bar's own pointer
    // must not keep the display alive; it turns null instead.
    ui = nullptr;
    EXPECT_EQ(static_cast<eUI*>(bar->display), nullptr);
    EXPECT_EQ(send(bar, "attachToUI"), 1);
    EXPECT_EQ(send(bar, "detachFromUI"), 1);
    // The value is filled even with no display to attach to.
    EXPECT_EQ(send(bar, "attachPimEnergy"), 1);
    EXPECT_EQ(bar->getValue(), 100.0f);
}

TEST_F(PowerBarTest, WhatBeginRefuses)
{
    // The slide time has to be above zero, and zero itself is refused. Each refusal exits in a
    // child process, so the scene here stays intact for the next one.
    EXPECT_EXIT(makeBar([](ePowerBar& b) { b.maxAnimTime = 0.0f; }), ExitedWithCode(1), "maxAnimTime 0");
    EXPECT_EXIT(makeBar([](ePowerBar& b) { b.maxAnimTime = -5.0f; }), ExitedWithCode(1), "maxAnimTime -5");
    EXPECT_EXIT(makeBar([](ePowerBar& b) { b.iconName = "nothing.tga"; }), ExitedWithCode(1),
                "cannot open bitmap misc//powerbars//nothing.tga");
    // From here on the scene loses one part after another and nothing is put back. The later bars
    // are not hero energy bars, so the missing energy place does not stop them.
    h.overlay->detachChild(h.energyPlace);
    EXPECT_EXIT(makeBar([](ePowerBar& b) { b.isHeroEnergy = true; }), ExitedWithCode(1),
                "EnergyIconXForm transform nto found in actor barActor");
    h.scene->detachChild(h.uiNode);
    EXPECT_EXIT(makeBar(), ExitedWithCode(1), "Not ui found");
    // The display is still missing at this point, yet the expected message names the overlay:
    // begin looks for the overlay before it looks for the display.
    h.scene->detachChild(h.overlay);
    EXPECT_EXIT(makeBar(), ExitedWithCode(1), "Cannot find ortho node in actor barActor");
}

} // namespace
