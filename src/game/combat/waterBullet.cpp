#include "game/combat/waterBullet.h"

#include "core/messages.h"
#include "game/combat/flyingEgg.h"
#include "scene/BezierSpline.h"
#include "script/Actor.h"

E_REGISTER_CLASS(eWaterBullet, 0x3ac45edf, Gadget, &eWaterBullet::handler)

static GadgetMembers waterBulletMembers(
    &eWaterBullet::_TypeInfo,
    {gadgetMember<&eWaterBullet::initialVelocity>(eWaterBullet::INITIAL_VELOCITY_KEY),
     gadgetMember<&eWaterBullet::endVelocity>(eWaterBullet::END_VELOCITY_KEY),
     gadgetMember<&eWaterBullet::liveTime>(eWaterBullet::LIVE_TIME_KEY),
     gadgetMember<&eWaterBullet::autoTargeting>(eWaterBullet::AUTO_TARGETING_KEY),
     gadgetMember<&eWaterBullet::autoTargetingAtStart>(eWaterBullet::AUTO_TARGETING_AT_START_KEY),
     gadgetMember<&eWaterBullet::align>(eWaterBullet::ALIGN_KEY),
     gadgetMember<&eWaterBullet::radius>(eWaterBullet::RADIUS_KEY),
     gadgetMember<&eWaterBullet::splineName>(eWaterBullet::SPLINE_NAME_KEY),
     gadgetMember<&eWaterBullet::splineMode>(eWaterBullet::SPLINE_MODE_KEY),
     gadgetMember<&eWaterBullet::zOffset>(eWaterBullet::Z_OFFSET_KEY),
     gadgetMember<&eWaterBullet::enableRotation>(eWaterBullet::ENABLE_ROTATION_KEY)});

eWaterBullet::eWaterBullet() = default;
eWaterBullet::~eWaterBullet() = default;

void eWaterBullet::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
}

void eWaterBullet::update(eAnimate*) {}

void eWaterBullet::restart()
{
    started = false;
}

ePoint3 eWaterBullet::collisionCheck(ePoint3, ePoint3 move)
{
    return move;
}

eQuat eWaterBullet::computeRotation(const ePoint3&)
{
    return eQuat(0.0f, 0.0f, 0.0f, 1.0f);
}

void eWaterBullet::sendDieNotify(const eString& event)
{
    if (owner) {
        eMsg msg(event);
        send(owner, &msg);
    }
    started = false;
}

int eWaterBullet::sweepSteps(float, float)
{
    return 1;
}

int eBulletSphereIsectAction::processMesh(eTriMesh* mesh)
{
    return eSphereIsectAction::processMesh(mesh);
}

int eBulletSphereIsectAction::isectMesh(eTriMesh* mesh)
{
    return eSphereIsectAction::isectMesh(mesh);
}

int eBulletSphereIsectAction::isectCylNode(eCylNode* node)
{
    return eSphereIsectAction::isectCylNode(node);
}

int eBulletSphereIsectAction::isectActor(Actor* actor)
{
    return eSphereIsectAction::isectActor(actor);
}

int eWaterBullet::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumMsg("start", nullptr);
            e->enumMsg("die", nullptr);
            for (const char* name : {"finished", "actorContact", "anyContact"})
                e->enumEvent(name, nullptr);
            e->enumAutoFProp3("initialVelocity", INITIAL_VELOCITY_KEY, 100.0f);
            e->enumAutoFProp3("endVelocity", END_VELOCITY_KEY, 0.0f);
            e->enumAutoFProp3("liveTime", LIVE_TIME_KEY, 50.0f);
            e->enumAutoBProp3("autoTargeting", AUTO_TARGETING_KEY, false);
            e->enumAutoBProp3("autoTargetingAtStart", AUTO_TARGETING_AT_START_KEY, false);
            e->enumAutoBProp3("align", ALIGN_KEY, true);
            e->enumAutoFProp3("radius", RADIUS_KEY, 40.0f);
            e->enumAutoSProp3("splineName", SPLINE_NAME_KEY, "Circle01");
            e->enumAutoBProp3("splineMode", SPLINE_MODE_KEY, false);
            e->enumAutoFProp3("zOffset", Z_OFFSET_KEY, 0.0f);
            e->enumAutoBProp3("enableRotation", ENABLE_ROTATION_KEY, false);
        }
        return eObject::handler(self, msg);
    }
    return eObject::handler(self, msg);
}
