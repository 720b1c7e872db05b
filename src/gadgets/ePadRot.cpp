/*
 * Turns left stick input into two clamped angles and writes them as one extra rotation to the
 * bone's controller. The pad gadget is found in begin, the stick is added up in update, and the
 * controller comes from the eLookAtCtrl base. Messages only change the angles, the speed flag or
 * the sight; the bone itself follows in the next enabled update. The sight node is shared by name,
 * so its visibility is common to the gadgets that hold it.
 */
#include "gadgets/ePadRot.h"

#include "core/Application.h"
#include "core/debugKeys.h"
#include "core/messages.h"
#include "game/hero/padgadget.h"
#include "scene/Transform.h"
#include "script/Actor.h"
#include "script/State.h"
#include "render/Material.h"
#include "render/egeo.h"
#include "scene/Animate.h"
#include "scene/Scene.h"
#include "scene/sceneActions.h"
#include "ui/UI.h"
#include "ui/hudSupport.h"

E_REGISTER_CLASS(ePadRot, 0x3c1a9105, eLookAtCtrl, &ePadRot::handler)

static GadgetMembers padRotMembers(&ePadRot::_TypeInfo,
                                   {
                                       gadgetMember<&ePadRot::minYaw>(ePadRot::MIN_YAW_KEY),
                                       gadgetMember<&ePadRot::maxYaw>(ePadRot::MAX_YAW_KEY),
                                       gadgetMember<&ePadRot::minPitch>(ePadRot::MIN_PITCH_KEY),
                                       gadgetMember<&ePadRot::maxPitch>(ePadRot::MAX_PITCH_KEY),
                                       gadgetMember<&ePadRot::secondAxis>(ePadRot::SECOND_AXIS_KEY),
                                       gadgetMember<&ePadRot::yawStep>(ePadRot::YAW_STEP_KEY),
                                       gadgetMember<&ePadRot::pitchStep>(ePadRot::PITCH_STEP_KEY),
                                       gadgetMember<&ePadRot::allowPadManipulation>(ePadRot::ALLOW_PAD_MANIPULATION_KEY),
                                       gadgetMember<&ePadRot::showSight>(ePadRot::SHOW_SIGHT_KEY),
                                   });

ePadRot::ePadRot() = default;
ePadRot::~ePadRot() = default;

// The base begins first, then the aim starts centred at normal speed. The actor must already carry
// an ePadGadget, otherwise begin ends in an error.
void ePadRot::begin(Actor* actor, State* state)
{
    eLookAtCtrl::begin(actor, state);
    Gadget* pad = actor ? actor->findGadget(&ePadGadget::_TypeInfo) : nullptr;
    if (!pad)
        error(" ePadGadget is nedeed.");
    padGadget = static_cast<ePadGadget*>(pad);
    yaw = pitch = 0.0f;
    speed = false;
    findOrBuildSight();
}

// A transform with the shared name is taken over as it is, shown or hidden. Otherwise a textured
// plane is built under the scene's eOrtho2D node, so a scene without that overlay is an error only
// for the gadget that has to build.
void ePadRot::findOrBuildSight()
{
    eScene* scene = eScene::current();
    eNode* shared = scene ? findNode(scene, eString(kSightRootName)) : nullptr;
    if (shared && shared->instanceOf(&eTransform::_TypeInfo)) {
        sight = static_cast<eTransform*>(shared);
        return;
    }
    eNode* overlay = scene ? findNode(scene, &eOrtho2D::_TypeInfo) : nullptr;
    if (!overlay)
        error("no screen overlay (eOrtho2D) in the scene for the sight of actor %s",
              owner ? *owner->getName() : "");
    if (!hudBitmapExists(kSightBitmap))
        error("cannot open the sight bitmap %s", kSightBitmap);
    eRef<eMaterial> material = hudMaterial(kSightBitmap, true);
    sight = new eTransform;
    sight->setName(eString(kSightRootName));
    eRef<egeo::Plane> plane =
        new egeo::Plane(eString(kSightMeshName), nullptr, material, 32.0f, 32.0f, false, 1, AXIS_Z);
    plane->setALBox(nullptr);
    sight->attachChild(plane, -1);
    sight->local.position = ePoint3(320.0f, 240.0f, 0.0f);
    sight->dirtySphBound();
    static_cast<eGroup*>(overlay)->attachChild(sight, -1);
    // A new sight starts hidden and appears through the "showSight" message.
    sight->flags &= ~NODE_VISIBLE;
    stripify(sight);
    deindexGeometry(sight);
    compileScene(sight);
}

// Does nothing before a sight exists. The flag sits on the shared node, so the change shows for
// other gadgets using the same sight too.
void ePadRot::setSightVisible(bool on)
{
    if (eTransform* s = sight) {
        if (on)
            s->flags |= NODE_VISIBLE;
        else
            s->flags &= ~NODE_VISIBLE;
    }
}

void ePadRot::end(Actor* actor, State* state)
{
    // The controller stays on the bone: a later begin finds it again.
    if (eTransform* s = sight)
        s->detach();
    Gadget::end(actor, state);
}

// While disabled, nothing is written and the controller keeps its last rotation. While enabled,
// the rotation is written even if the pad is not allowed to steer, which is how angles zeroed by a
// message or a restart reach the bone.
void ePadRot::update(eAnimate* animation)
{
    if (!enabled)
        return;
    // Local copies, so that doubling for speed leaves the script's properties unchanged.
    float ys = yawStep, ps = pitchStep;
    if (speed) {
        ys *= 2.0f;
        ps *= 2.0f;
    }
    if (allowPadManipulation)
        if (ePadGadget* pad = padGadget) {
            const ePoint3 stick = pad->getLeftStick();
            const float dt = animation ? animation->lastStep : 0.0f;
            // Full stick with yawStep 10 and a time step of 1 adds 10 degrees, or 20 with speed
            // on. From 40 the latter would reach 60 and is held at the default limit of 45.
            yaw += ys * stick.x * dt;
            // Subtracted, so a positive stick y lowers the pitch.
            pitch -= ps * stick.y * dt;
            yaw = yaw < minYaw ? minYaw : yaw > maxYaw ? maxYaw : yaw;
            pitch = pitch < minPitch ? minPitch : pitch > maxPitch ? maxPitch : pitch;
        }
    // The developer graph shows the aim in the mode key 92 selects.
    if (egetKeyToggleCount(92) % 13 == 2) {
        userPName = "_yaw";
        userPData = yaw;
        userBName = "_pitch";
        userBData = pitch;
    }
    const int second = checkedAxis(secondAxis, "secondAxis");
    // The angles are kept in degrees for the limits and the graph and converted only here.
    const eQuat q1 = axisRotation(axis, degreesToUnits(yaw));
    const eQuat q2 = axisRotation(second, degreesToUnits(pitch));
    // The order of the product matters, since rotations about different axes do not commute.
    // Without a controller the angles still advance.
    if (eExtraRotMultiCtrl* c = controller)
        c->setRot(q2 * q1);
}

// The angles are cleared here, but the bone turns back only with the next enabled update. The
// speed flag keeps its value; begin and "disableSpeed" clear it.
void ePadRot::restart()
{
    eLookAtCtrl::restart();
    yaw = pitch = 0.0f;
    setSightVisible(false);
}

// "enum" adds this class's entries and then falls through to the base handler, so the base sees
// the message too. The cast gives null for a null or foreign self, which also goes to the base.
int ePadRot::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum")
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumAutoFProp3("minYaw", MIN_YAW_KEY, -45.0f);
            e->enumAutoFProp3("maxYaw", MAX_YAW_KEY, 45.0f);
            e->enumAutoFProp3("minPitch", MIN_PITCH_KEY, -15.0f);
            e->enumAutoFProp3("maxPitch", MAX_PITCH_KEY, 15.0f);
            e->enumAutoIProp3("secondAxis", SECOND_AXIS_KEY, 0);
            e->enumAutoFProp3("yawStep", YAW_STEP_KEY, 10.0f);
            e->enumAutoFProp3("pitchStep", PITCH_STEP_KEY, 10.0f);
            e->enumAutoBProp3("allowPadManipulation", ALLOW_PAD_MANIPULATION_KEY, false);
            e->enumAutoBProp3("showSight", SHOW_SIGHT_KEY, false);
            e->enumMsg("setAnglesToZero", nullptr);
            e->enumMsg("showSight", nullptr);
            e->enumMsg("hideSight", nullptr);
            e->enumMsg("enableSpeed", nullptr);
            e->enumMsg("disableSpeed", nullptr);
        }
    auto* aim = dynamic_cast<ePadRot*>(self);
    if (!aim)
        return eLookAtCtrl::handler(self, msg);
    if (msg->name == "setAnglesToZero") {
        aim->yaw = aim->pitch = 0.0f;
        return 1;
    }
    if (msg->name == "showSight" || msg->name == "hideSight") {
        aim->setSightVisible(msg->name == "showSight");
        return 1;
    }
    if (msg->name == "enableSpeed" || msg->name == "disableSpeed") {
        aim->speed = msg->name == "enableSpeed";
        return 1;
    }
    return eLookAtCtrl::handler(self, msg);
}
