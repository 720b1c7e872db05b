/*
 * Turns script messages into a slide of two curtains governed by a single angle. begin builds the
 * curtains under the scene's eOrtho2D node and registers for the post-update callback. The enable
 * and disable methods only set the direction, the node flags and the class-wide count and, except
 * for the hint, message the display; postUpdate then advances the angle and places the curtains.
 * leaveScene and countOut do nothing when there is nothing to undo, so the teardown paths call
 * them without checking first.
 */
#include "ui/CinemaMode.h"

#include "core/Cloner.h"
#include "core/Logf.h"
#include "core/messages.h"
#include "game/camera/Binoculars.h"
#include "render/egeo.h"
#include "scene/sceneActions.h"
#include "ui/UI.h"

#include <cmath>

E_REGISTER_CLASS(eCinemaMode, 0x394321f4, Gadget, &eCinemaMode::handler)

static GadgetMembers cinemaModeMembers(&eCinemaMode::_TypeInfo,
                                       {gadgetMember<&eCinemaMode::inSpeed>(eCinemaMode::IN_SPEED),
                                        gadgetMember<&eCinemaMode::outSpeed>(eCinemaMode::OUT_SPEED),
                                        gadgetMember<&eCinemaMode::curtainUpHeight>(eCinemaMode::CURTAIN_UP_HEIGHT),
                                        gadgetMember<&eCinemaMode::curtainDownHeight>(eCinemaMode::CURTAIN_DOWN_HEIGHT)});

int eCinemaMode::_ActiveCount = 0;

namespace {

// Home heights of the curtains: just outside the top and bottom edges.
constexpr float kUpperHome = -64.0f;
constexpr float kLowerHome = 512.0f;

const eQuat kNoTurn(0, 0, 0, 1);

// A curtain at y: a transform whose scale of -1 turns the black plane
// under it towards the viewer.
eTransform* curtainAt(float y, eNode* plane)
{
    auto* t = new eTransform("", nullptr);
    t->local = t->setWorld(eSRP(kNoTurn, ePoint3(0.0f, y, 0.0f), -1.0f));
    t->attachChild(plane, -1);
    t->compile();
    convertDrawPass1ToDrawPass2(t);
    return t;
}

// Touches y alone, so the scale of -1 set by curtainAt survives; a curtain that was never built is
// skipped.
void setLocalY(eTransform* t, float y)
{
    if (t)
        t->local.position.y = y;
}

} // namespace

eCinemaMode::eCinemaMode() = default;

eCinemaMode::~eCinemaMode()
{
    // Comes first so that the scene does not keep calling a gadget that is being destroyed.
    leaveScene();
    for (eTransform* c : {static_cast<eTransform*>(upperCurtain), static_cast<eTransform*>(lowerCurtain)})
        if (c && c->getParent())
            c->detach();
    upperCurtain = nullptr;
    lowerCurtain = nullptr;
}

void eCinemaMode::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    eScene* scene = eScene::current();
    if (!scene)
        error("eCinemaMode: no current scene.");
    // If no such node is found, hud stays null and tellHud sends nothing.
    hud = scene->findNode(eString("UserInterfaceGadget"));
    auto* overlay = static_cast<eGroup*>(scene->findNode(&eOrtho2D::_TypeInfo));
    if (!overlay)
        error("eOrtho2D required.");

    // Black: a plane of per-vertex colours, every byte zero, no material.
    auto* plane = new egeo::Plane("cinema courtin", nullptr, nullptr, 642.0f, 64.0f, true, 1, AXIS_Z);
    plane->setALBox(nullptr);
    if (eGeoSet* set = plane->getGeoSet())
        if (set->colors)
            for (int v = 0; v < set->colors->count; ++v)
                set->colors->data[v] = eRGBAColor{0, 0, 0, 0};
    // The new plane has no owner until curtainAt attaches it; this reference keeps it alive while
    // it is cloned.
    eRef<eNode> held = plane;
    eCloner cloner(eCloner::CopyAll);
    // Cloned after the colours are zeroed, so that both curtains are black; each transform gets a
    // plane of its own.
    eNode* copy = cloner.clone(static_cast<eNode*>(plane));

    upperCurtain = curtainAt(kUpperHome, plane);
    overlay->attachChild(upperCurtain, 0);
    lowerCurtain = curtainAt(kLowerHome, copy);
    overlay->attachChild(lowerCurtain, 0);
    // Both passes run over the overlay, so they have to follow the attaching of the curtains.
    stripify(overlay);
    deindexGeometry(overlay);

    // Cleared before restart, whose countOut then leaves _ActiveCount alone.
    counted = false;
    restart();
    // Drops an earlier registration first, so that a repeated begin does not leave this gadget
    // registered twice or in a former scene.
    leaveScene();
    scene->addPostUpdateCallback(this);
    registeredIn = scene;
}

void eCinemaMode::leaveScene()
{
    if (eScene* scene = registeredIn)
        scene->removePostUpdateCallback(this);
    registeredIn = nullptr;
}

void eCinemaMode::end(Actor* actor, State* state)
{
    leaveScene();
    // A gadget that ends while its curtains are closed gives its share of the count back here;
    // otherwise isAnyActive would stay true for the others.
    countOut();
    Gadget::end(actor, state);
}

void eCinemaMode::restart()
{
    countOut();
    for (eTransform* c : {static_cast<eTransform*>(upperCurtain), static_cast<eTransform*>(lowerCurtain)})
        if (c)
            c->flags &= ~(NODE_ENABLED | NODE_RESTART_ENABLED);
    slidingIn = slidingOut = false;
    // Together with the cleared flags this opens the curtains at once, without a slide, and the
    // next enable starts from the edges.
    angle = 0.0f;
}

int eCinemaMode::getStatus(const eString& statusName, eObject* argument)
{
    if (statusName == "isAnyActive") {
        // disableCinemaMode lowers the count at once while the curtains are still sliding out;
        // testing the curtains keeps the status true until they are gone. The count in turn covers
        // the other gadgets of this class.
        const bool shown = (upperCurtain && (upperCurtain->flags & NODE_ENABLED)) ||
                           (lowerCurtain && (lowerCurtain->flags & NODE_ENABLED));
        return shown || _ActiveCount != 0;
    }
    return Gadget::getStatus(statusName, argument);
}

void eCinemaMode::postUpdate()
{
    const bool upperOn = upperCurtain && (upperCurtain->flags & NODE_ENABLED);
    const bool lowerOn = lowerCurtain && (lowerCurtain->flags & NODE_ENABLED);
    if (!upperOn && !lowerOn)
        return;
    const eScene* scene = eScene::current();
    const float dt = scene ? scene->lastStep : 0.0f;
    // At the default speed of 3 degrees a unit, closing from 0 to 90 takes 30 scene units.
    if (slidingIn && angle < 90.0f) {
        angle += inSpeed * dt;
    } else if (slidingOut && angle > 0.0f) {
        angle -= outSpeed * dt;
        // The curtains are switched off only when fully open again, so the slide out stays
        // visible; after that the early return above skips the work.
        if (angle <= 0.0f) {
            upperCurtain->flags &= ~NODE_ENABLED;
            lowerCurtain->flags &= ~NODE_ENABLED;
        }
    }
    // A step may overshoot either end: 89 + 3 gives 92 and is brought back to 90.
    angle = std::fmin(std::fmax(angle, 0.0f), 90.0f);
    // The factor converts degrees to radians. The sine makes the curtains start fast and settle
    // slowly: with heights of 60, an angle of 30 puts them at -34 and 482, and 90 puts them at -4
    // and 452.
    const float s = std::sin(angle * 0.017453292f);
    setLocalY(upperCurtain, curtainUpHeight * s + kUpperHome);
    setLocalY(lowerCurtain, kLowerHome - curtainDownHeight * s);
}

void eCinemaMode::enableCinemaMode()
{
    // The angle is left as it is, so enabling during a slide out reverses from the present
    // position.
    slidingIn = true;
    slidingOut = false;
    if (upperCurtain)
        upperCurtain->flags |= NODE_ENABLED;
    if (lowerCurtain)
        lowerCurtain->flags |= NODE_ENABLED;
    countIn();
    // The display's own script turns "uihideUI" into "hideUI".
    tellHud("uihideUI");
    tellHud("disableUI");
}

void eCinemaMode::enableHint()
{
    slidingIn = true;
    slidingOut = false;
    // The upper curtain vanishes at once, even if it was closed. The display gets no message here,
    // but the hint counts as active all the same.
    if (upperCurtain)
        upperCurtain->flags &= ~NODE_ENABLED;
    if (lowerCurtain)
        lowerCurtain->flags |= NODE_ENABLED;
    countIn();
}

void eCinemaMode::disableCinemaMode()
{
    // The curtains stay enabled, since postUpdate needs them on to slide them out.
    slidingOut = true;
    slidingIn = false;
    countOut();
    tellHud("enableUI");
}

void eCinemaMode::countIn()
{
    // Each gadget adds at most one: two enables in a row raise the count by 1, and a single
    // disable takes it back.
    if (counted)
        return;
    _ActiveCount += 1;
    counted = true;
}

void eCinemaMode::countOut()
{
    if (!counted)
        return;
    _ActiveCount -= 1;
    counted = false;
    if (_ActiveCount < 0)
        errorf("Cinema mode _ActiveCount  < 0");
}

void eCinemaMode::tellHud(const char* message)
{
    if (eNode* node = hud) {
        eRef<eMsg> msg = new eMsg(message);
        send(node, msg);
    }
}

int eCinemaMode::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumMsg("enableCinemaMode", nullptr);
            e->enumMsg("disableCinemaMode", nullptr);
            e->enumMsg("enableHint", nullptr);
            e->enumStatus("isAnyActive", nullptr);
            // These defaults repeat the member initialisers in the header, so change them
            // together.
            e->enumAutoFProp3("inSpeed", IN_SPEED, 3.0f);
            e->enumAutoFProp3("outSpeed", OUT_SPEED, 3.0f);
            e->enumAutoFProp3("curtainDownHeight", CURTAIN_DOWN_HEIGHT, 60.0f);
            e->enumAutoFProp3("curtainUpHeight", CURTAIN_UP_HEIGHT, 60.0f);
        }
        return Gadget::_TypeInfo.handler(self, msg);
    }
    auto* cinema = static_cast<eCinemaMode*>(self);
    if (cinema) {
        if (msg->name == "enableCinemaMode") {
            cinema->enableCinemaMode();
            return 1;
        }
        if (msg->name == "disableCinemaMode") {
            cinema->disableCinemaMode();
            return 1;
        }
        if (msg->name == "enableHint") {
            cinema->enableHint();
            return 1;
        }
    }
    // Messages not handled above go on to the base class.
    return Gadget::_TypeInfo.handler(self, msg);
}
