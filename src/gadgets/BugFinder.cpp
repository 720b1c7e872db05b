#include "gadgets/BugFinder.h"

#include "core/Application.h"
#include "core/messages.h"
#include "game/camera/PathCameraCtrl.h"
#include "render/Observer.h"
#include "scene/Scene.h"
#include "scene/Zone.h"
#include "scene/actions.h"
#include "script/Actor.h"

#include <cmath>

E_REGISTER_CLASS(ePlayerStart, 0xfde33390, Gadget, &ePlayerStart::handler)
E_REGISTER_CLASS(ePim3L01BoxZoneCameraInstaller, 0xfde33391, Gadget, &ePim3L01BoxZoneCameraInstaller::handler)

static GadgetMembers playerStartMembers(&ePlayerStart::_TypeInfo,
                                        {
                                            gadgetMember<&ePlayerStart::posX>(ePlayerStart::POS_X_KEY),
                                            gadgetMember<&ePlayerStart::posY>(ePlayerStart::POS_Y_KEY),
                                            gadgetMember<&ePlayerStart::posZ>(ePlayerStart::POS_Z_KEY),
                                            gadgetMember<&ePlayerStart::yaw>(ePlayerStart::YAW_KEY),
                                        });

static GadgetMembers installerMembers(&ePim3L01BoxZoneCameraInstaller::_TypeInfo,
                                      {
                                          gadgetMember<&ePim3L01BoxZoneCameraInstaller::z>(
                                              ePim3L01BoxZoneCameraInstaller::Z_KEY),
                                          gadgetMember<&ePim3L01BoxZoneCameraInstaller::name>(
                                              ePim3L01BoxZoneCameraInstaller::NAME_KEY),
                                      });

namespace {

// Degrees to angle units, truncated; a yaw too large for the units keeps its
// place in the turn.
int yawUnits(float degrees)
{
    float units = degrees * 182.04445f;
    if (!std::isfinite(units))
        return 0;
    if (std::fabs(units) >= 2147483648.0f)
        units = std::fmod(units, 65536.0f);
    return int(units);
}

} // namespace

ePlayerStart::ePlayerStart() = default;
ePlayerStart::~ePlayerStart() = default;

void ePlayerStart::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    eRef<eProxy> proxy(new eProxy);
    proxy->setName(getName());
    proxy->category = eProxy::HERO;
    proxy->local.position = ePoint3(posX, posY, posZ);
    proxy->dirtySphBound();
    proxy->local.rotation = eQuat(ePoint3(0.0f, 0.0f, 1.0f), yawUnits(yaw), true);
    proxy->dirtySphBound();
    // Valid before the next scene update: the hero may be placed at once.
    proxy->setWorld(proxy->local);
    marker = proxy;
    if (eScene* scene = eScene::current())
        scene->attachChild(proxy, -1);
    info("creating.");
}

void ePlayerStart::end(Actor* actor, State* state)
{
    if (eProxy* m = marker)
        m->detach();
    marker = nullptr;
    Gadget::end(actor, state);
}

int ePlayerStart::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum")
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumAutoFProp3("pos.x", POS_X_KEY, 0.0f);
            e->enumAutoFProp3("pos.y", POS_Y_KEY, 0.0f);
            e->enumAutoFProp3("pos.z", POS_Z_KEY, 0.0f);
            e->enumAutoFProp3("yaw", YAW_KEY, 0.0f);
        }
    return Gadget::_TypeInfo.handler(self, msg);
}

ePim3L01BoxZoneCameraInstaller::ePim3L01BoxZoneCameraInstaller() = default;
ePim3L01BoxZoneCameraInstaller::~ePim3L01BoxZoneCameraInstaller() = default;

void ePim3L01BoxZoneCameraInstaller::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    setup(*name);
}

void ePim3L01BoxZoneCameraInstaller::setup(const char* zoneName)
{
    eScene* scene = eScene::current();
    eNode* found = scene && zoneName ? scene->findNode(eString(zoneName)) : nullptr;
    if (!found || !found->instanceOf(&eZone::_TypeInfo))
        return;
    auto* zone = static_cast<eZone*>(found);
    eNode* hero = eApplication::_Current ? eApplication::_Current->getHero() : nullptr;
    if (!hero)
        return;
    if (zone->instanceOf(&eBoxZone::_TypeInfo)) {
        eBox3& box = static_cast<eBoxZone*>(zone)->box;
        box.min.x -= 200.0f;
        box.max.x += 200.0f;
        box.max.y += 300.0f;
        // The broad-phase box follows the zone's box at the next update.
        zone->flags |= NODE_WORLD_CHANGED;
    }
    eActionTable& enter = zone->getEnterActions();
    if (enter.actions.count > 0) {
        eRefCounter* target = enter.actions[0].target;
        if (target && target->instanceOf(&eObserver::_TypeInfo)) {
            eCameraCtrl* ctrl = static_cast<eObserver*>(target)->getCtrl();
            if (ctrl && ctrl->instanceOf(&ePathCamCtrl::_TypeInfo))
                static_cast<ePathCamCtrl*>(ctrl)->detachAtEnd = false;
        }
    }
    eRef<eFloatPair> rise(new eFloatPair(z, 30.0f));
    eAction onEnter(hero, eString("offsetZ.blend"), rise, 0.0f, false);
    zone->addEnterAction(onEnter);
    eRef<eFloatPair> fall(new eFloatPair(0.0f, 30.0f));
    eAction onLeave(hero, eString("offsetZ.blend"), fall, 0.0f, false);
    zone->addLeaveAction(onLeave);
}

int ePim3L01BoxZoneCameraInstaller::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum")
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumAutoFProp3("z", Z_KEY, 256.0f);
            e->enumAutoSProp3("name", NAME_KEY, "BoxZone02");
        }
    return Gadget::_TypeInfo.handler(self, msg);
}
