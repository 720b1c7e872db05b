#include "game/hero/history.h"

#include "collision/ALBox.h"
#include "collision/CollisionMgr.h"
#include "core/messages.h"
#include "core/random.h"
#include "game/camera/CameraTarget.h"
#include "game/hero/checkers.h"
#include "render/Geometry.h"
#include "render/Material.h"
#include "scene/Animate.h"
#include "scene/Scene.h"
#include "script/Actor.h"
#include "script/State.h"
#include "sound/SndEmiter.h"
#include "sound/SoundDevice.h"

#include <cmath>

E_REGISTER_CLASS(eHistory, 0x2dfc4, Gadget, &eHistory::handler)

static GadgetMembers historyMembers(
    &eHistory::_TypeInfo,
    {gadgetMember<&eHistory::landingSoundID>(eHistory::LANDING_SOUND_ID),
     gadgetMember<&eHistory::waterPointName>(eHistory::WATER_POINT_NAME),
     gadgetMember<&eHistory::detectWaterStart>(eHistory::DETECT_WATER_START),
     gadgetMember<&eHistory::detectWaterEnd>(eHistory::DETECT_WATER_END),
     gadgetMember<&eHistory::ceilingHeight>(eHistory::CEILING_HEIGHT),
     gadgetMember<&eHistory::heroHeight>(eHistory::HERO_HEIGHT),
     gadgetMember<&eHistory::maxSlopeTime>(eHistory::MAX_SLOPE_TIME),
     gadgetMember<&eHistory::skipWater>(eHistory::SKIP_WATER),
     gadgetMember<&eHistory::skipHurtObject>(eHistory::SKIP_HURT_OBJECT),
     gadgetMember<&eHistory::putOnTracePointEnabled>(eHistory::PUT_ON_TRACE_POINT_ENABLED),
     gadgetMember<&eHistory::lowerConeH>(eHistory::LOWER_CONE_H),
     gadgetMember<&eHistory::cyliderH>(eHistory::CYLIDER_H),
     gadgetMember<&eHistory::upperConeH>(eHistory::UPPER_CONE_H),
     gadgetMember<&eHistory::traceH>(eHistory::TRACE_H),
     gadgetMember<&eHistory::shapeR>(eHistory::SHAPE_R)});

namespace {

// The surface types by the suffix of their events and statuses, in the
// order the events are sent.
const struct Surface {
    const char* ground;
    const char* ceil;
    int type;
} kSurfaces[] = {
    {"ground_normal", "ceil_normal", 0},
    {"ground_ice", "ceil_ice", 1},
    {"ground_climb", "ceil_climb", 2},
    {"ground_ear", "ceil_ear", 3},
    {"ground_swampFloor", "ceil_swampFloor", 0x40000004},
    {"ground_swampWall", "ceil_swampWall", 0x40000005},
    {"ground_hurtGround", "ceil_hurtGround", 0x20000006},
    {"ground_hurtObject", "ceil_hurtObject", 0x20000007},
    {"ground_swampRamp", "ceil_swampRamp", 0x40000008},
    {"ground_killWater", "ceil_killWater", 0x30000009},
    {"ground_giraffeWater", "ceil_giraffeWater", 0x1000000a},
    {"ground_iceJump", "ceil_iceJump", 0xb},
    {"ground_swampSlow", "ceil_swampSlow", 0x4000000c},
    {"ground_hurtLava", "ceil_hurtLava", 0x2000000d},
    {"ground_killObject", "ceil_killObject", 0x2000000e},
    {"ground_destroyable", "ceil_destroyable", int(SURFACE_DESTROYABLE)},
};
const char* const kGroundNone = "ground_noGround";
const char* const kCeilNone = "ceil_noGround";

const int kNormal = 0;
const int kWater = int(SURFACE_WATER);
const int kHurting = int(SURFACE_HURTING);

// A found type (not "none" or "slope") of a hurting kind.
bool isHurting(int type)
{
    return type != eHistory::TYPE_NONE && type != eHistory::TYPE_SLOPE && (type & kHurting);
}

float sceneStep()
{
    eScene* scene = eScene::current();
    return scene ? scene->getAnimate()->lastStep : 0.0f;
}

} // namespace

eHistory::eHistory() = default;
eHistory::~eHistory() = default;

// ---- begin, update, restart

void eHistory::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    groundMaterial = nullptr;
    waterPoint = nullptr;
    if (waterPointName.length() > 0) {
        eNode* found = actor ? actor->findNode(waterPointName) : nullptr;
        if (!found || !found->instanceOf(&eTransform::_TypeInfo))
            error(" no water top xform named : '%s'", *waterPointName);
        waterPoint = found;
    }
    cameraTarget = actor ? static_cast<eCameraTarget*>(actor->findGadget(&eCameraTarget::_TypeInfo)) : nullptr;
    soundEmitter = actor ? static_cast<eSndEmiter*>(actor->findNode(&eSndEmiter::_TypeInfo)) : nullptr;
    if (soundEmitter) {
        // Loaded now, so that the first landing does not wait for the disc.
        const struct {
            eString* name;
            const char* prop;
        } sounds[] = {{&landingSounds[0], "sound.landingSound0"},
                      {&landingSounds[1], "sound.landingSound1"},
                      {&intoWaterFallingSound, "sound.intoWaterFallingSound"}};
        for (const auto& s : sounds) {
            if (s.name->length() == 0 && state)
                *s.name = state->getStringProp(s.prop, "");
            if (s.name->length() > 0)
                createSmpl(*s.name, false, false);
        }
    }
    slopeTime = 2.0f * maxSlopeTime;
    slopeAgainst = false;
    platformVelocity = ePoint3(0.0f, 0.0f, 0.0f);
    // The hero's box becomes an entry point of the broad phase when the
    // level's entries are set up; the answer needs nothing from here.
    requestEntryPoint(this, actor);
}

void eHistory::update(eAnimate* animation)
{
    // 1. The platform's velocity, or the last one dying away in the air. A
    // zero scene step (a paused scene) tells nothing new: the velocity stays.
    if (eGeometry* ground = geoParent) {
        const float step = sceneStep();
        eTransform* t = ground->getParentTransform();
        if (!t)
            platformVelocity = ePoint3(0.0f, 0.0f, 0.0f);
        else if (step != 0.0f)
            platformVelocity = (t->world.position - t->previousWorld.position) / step;
    } else {
        const float step = animation ? animation->lastStep : 0.0f;
        platformVelocity = platformVelocity * std::exp(-0.02f * step);
    }
    // 2. Wall events fire again at every update while the contact lasts.
    const unsigned walls = 0x100 | ENV_HURT_OBJECT | ENV_HURT_LAVA | ENV_KILL_OBJECT;
    prevFlags &= ~walls;
    flags &= ~walls;
    // 3, 4. So do the ground events of hurting surfaces; killing water only
    // when water is not ground to the hero.
    if (isHurting(prevGroundType) && (!(prevGroundType & kWater) || skipWater))
        prevGroundType = kNormal;
    if (isHurting(groundType)) {
        if (groundType & kWater) {
            if (skipWater)
                groundType = kNormal;
        } else {
            prevGroundType = kNormal;
        }
    }
    // 5. The slide's countdown.
    if (slopeTime <= maxSlopeTime) {
        slopeTime -= sceneStep();
        if (slopeTime < 0.0f)
            slopeTime = -1.0f;
    }
}

void eHistory::restart()
{
    platformVelocity = ePoint3(0.0f, 0.0f, 0.0f);
    slopeAgainst = hold = acuteEdge = false;
    prevFlags = flags = 0;
    geoParent = nullptr;
    prevGeoParent = nullptr;
    parentActor = nullptr;
    prevParentActor = nullptr;
    velocity = ePoint3(0.0f, 0.0f, 0.0f);
    groundType = prevGroundType = kNormal;
    putOnTracePointEnabled = true;
}

// ---- what the modes write

void eHistory::setGroundType(int type)
{
    groundType = type == int(SURFACE_DESTROYABLE) ? kNormal : type;
}

const ePhysicProp* eHistory::getGroundProp() const
{
    return groundMaterial ? &groundMaterial->physicProp : nullptr;
}

void eHistory::setParent(eGeometry* geometry)
{
    geoParent = geometry;
    if (!geometry) {
        parentActor = nullptr;
        return;
    }
    for (eNode* n = geometry->getParent(); n; n = n->getParent())
        if (n->instanceOf(&Actor::_TypeInfo)) {
            parentActor = static_cast<Actor*>(n);
            return;
        }
}

void eHistory::setPrevParent(eGeometry* geometry)
{
    prevGeoParent = geometry;
    prevParentActor = parentActor.get();
}

void eHistory::setCameraPivotPoint(const ePoint3& p)
{
    cameraPivot = p;
    pivotCeiling = p + ePoint3(0.0f, 0.0f, 10000.0f);
}

void eHistory::setWaterPoint(const ePoint3& p)
{
    auto* t = static_cast<eTransform*>(waterPoint.get());
    if (!t || !owner)
        return;
    t->local.position = p / owner->world.scale;
    t->dirtySphBound();
    t->flags |= 0x1;
}

void eHistory::beginSlopeGround()
{
    slopeTime = maxSlopeTime;
}

void eHistory::endSlopeGround()
{
    slopeTime = 2.0f * maxSlopeTime;
}

// ---- the vertical check

void eHistory::checkVerticalBounding(int& ceilingType, ePoint3& ceilingPoint, ePoint3& ceilingNormal, int& groundKind,
                                     ePoint3& groundPoint, ePoint3& groundNormal, const ePoint3& pos, Actor* skip)
{
    eHeroVerticalTrace trace;
    trace.start = ePoint3(pos.x, pos.y, pos.z + 600.0f);
    trace.end = ePoint3(pos.x, pos.y, pos.z - 2500.0f);
    trace.ceilingThreshold = trace.groundThreshold = pos.z + ceilingHeight;
    trace.setNoCollideMask(32);
    trace.skipWater = skipWater;
    trace.skipHurting = false;
    trace.excludedNode = skip;
    if (eALBox* box = owner ? owner->getALBox() : nullptr)
        trace.iterateColliders(box);
    ceilingType = trace.ceilingType;
    ceilingPoint = trace.ceilingPoint;
    ceilingNormal = trace.ceilingNormal;
    groundKind = trace.groundType;
    groundPoint = trace.groundPoint;
    groundNormal = trace.groundNormal;
}

void eHistory::putMeOnTracePoint()
{
    if (!putOnTracePointEnabled || !owner)
        return;
    const ePoint3 pos = owner->local.position;
    // The box goes along first, so that the trace sees the colliders around
    // the new place.
    if (eALBox* box = owner->getALBox()) {
        const ePoint3 centre = (box->getMin() + box->getMax()) * 0.5f;
        if ((centre - pos).length() > 1.0f)
            box->setPos(pos);
    }
    int ceilingType, groundKind;
    ePoint3 ceilingPoint, ceilingNormal, groundPoint, groundNormal;
    checkVerticalBounding(ceilingType, ceilingPoint, ceilingNormal, groundKind, groundPoint, groundNormal, pos,
                          nullptr);
    if (groundKind == TYPE_NONE)
        return;
    velocity = ePoint3(0.0f, 0.0f, 0.0f);
    owner->local.position = groundPoint;
    owner->world.position = groundPoint;
    eNode_placementChanged();
    owner->dirtySphBound();
}

// ---- events

void eHistory::event(const char* name)
{
    if (!owner)
        return;
    eMsg msg(name);
    send(owner, &msg);
}

void eHistory::emitLandingSound(const eString& name)
{
    eSndEmiter* emitter = soundEmitter;
    if (!emitter || !(std::fabs(velocity.z) >= 0.01f) || name.length() == 0)
        return;
    // A harder landing is louder; the pitch varies by 10 %.
    const float t = std::fmin(std::fmax(-velocity.z / 35.0f, 0.0f), 1.0f);
    const float r = eRnd::draw();
    emitter->play(createSmpl(name, false, false), 0.3f + 0.7f * t, 0.9f + 0.2f * r, 0.0f);
}

void eHistory::sendEnviromentEvents()
{
    const ePhysicProp* ground = getGroundProp();
    if (eSndEmiter* emitter = soundEmitter; emitter && ground && groundType >= 0)
        emitter->setMaterialType(ground->soundMaterial);
    // Only two landing sounds exist: other numbers mean none.
    if (groundType == kNormal && (prevGroundType == TYPE_NONE || prevGroundType == TYPE_SLOPE) &&
        landingSoundID >= 0 && landingSoundID <= 1)
        emitLandingSound(landingSounds[landingSoundID]);

    for (const Surface& s : kSurfaces)
        if (groundType == s.type && prevGroundType != s.type)
            event(s.ground);
    if (groundType == TYPE_NONE && prevGroundType != TYPE_NONE)
        event(kGroundNone);
    for (const Surface& s : kSurfaces)
        if (ceilType == s.type && prevCeilType != s.type)
            event(s.ceil);
    if (ceilType == TYPE_NONE && prevCeilType != TYPE_NONE)
        event(kCeilNone);

    // Flag events in their order: a bit newly raised, or newly gone.
    static const struct {
        unsigned bit;
        bool raised;
        const char* name;
    } flagEvents[] = {
        {ENV_KILL_OBJECT, true, "wall_killObject"},
        {ENV_HURT_LAVA, true, "wall_hurtLava"},
        {ENV_HURT_OBJECT, true, "wall_hurtObject"},
        {ENV_UNDER_GIRAFFE_WATER, true, "intoGiraffeWaterFall"},
        {ENV_UNDER_GIRAFFE_WATER, false, "outofGiraffeWater"},
        {ENV_UNDER_KILL_WATER, true, "intoKillingWaterFall"},
        {ENV_PRECIPICE, true, "intoPrecipiceFall"},
        {ENV_IN_WATER, true, "intoWaterFall"},
        {ENV_IN_WATER, false, "outofWaterFall"},
    };
    for (const auto& f : flagEvents) {
        const bool now = flags & f.bit, before = prevFlags & f.bit;
        if (now == before || now != f.raised)
            continue;
        if (f.bit == ENV_IN_WATER && f.raised)
            emitLandingSound(intoWaterFallingSound);
        event(f.name);
    }

    prevGroundType = groundType;
    prevCeilType = ceilType;
    prevFlags = flags;
    flags = 0;
}

// ---- script interface

int eHistory::getStatus(const eString& statusName, eObject* argument)
{
    for (const Surface& s : kSurfaces) {
        if (statusName == s.ground)
            return prevGroundType == s.type;
        if (statusName == s.ceil)
            return prevCeilType == s.type;
    }
    if (statusName == kGroundNone)
        return prevGroundType == TYPE_NONE;
    if (statusName == kCeilNone)
        return prevCeilType == TYPE_NONE;
    if (statusName == "isUnderKillWater")
        return (prevFlags & ENV_UNDER_KILL_WATER) != 0;
    if (statusName == "isUnderGiraffeWater")
        return (prevFlags & ENV_UNDER_GIRAFFE_WATER) != 0;
    if (statusName == "edge")
        return (prevFlags & ENV_EDGE) != 0;
    if (statusName == "isLinked")
        return 0;
    return Gadget::getStatus(statusName, argument);
}

int eHistory::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumEvent(kGroundNone, nullptr);
            for (const Surface& s : kSurfaces)
                e->enumEvent(s.ground, nullptr);
            for (const Surface& s : kSurfaces)
                e->enumEvent(s.ceil, nullptr);
            for (const Surface& s : kSurfaces)
                e->enumStatus(s.ground, nullptr);
            e->enumStatus(kGroundNone, nullptr);
            for (const Surface& s : kSurfaces)
                e->enumStatus(s.ceil, nullptr);
            for (const char* n : {"isUnderKillWater", "isUnderGiraffeWater", "edge", "isLinked"})
                e->enumStatus(n, nullptr);
            for (const char* n : {"intoGiraffeWaterFall", "outofGiraffeWater", "intoKillingWaterFall", "intoWaterFall",
                                  "outofWaterFall", "intoPrecipiceFall", "wall_hurtLava", "wall_hurtObject",
                                  "wall_killObject", "forceStandbyState"})
                e->enumEvent(n, nullptr);
            e->enumMsg("disablePuttingOnTracePoint", nullptr);
            for (const char* n : {"sound.landingSound0", "sound.landingSound1", "sound.intoWaterFallingSound"})
                e->enumProperty(n, &eString2::_TypeInfo, false);
            e->enumAutoIProp3("landingSoundID", LANDING_SOUND_ID, -1);
            e->enumAutoSProp3("waterPointName", WATER_POINT_NAME, "");
            e->enumAutoFProp3("detectWaterStart", DETECT_WATER_START, 0.0f);
            e->enumAutoFProp3("detectWaterEnd", DETECT_WATER_END, 110.0f);
            e->enumAutoFProp3("ceilingHeight", CEILING_HEIGHT, 70.0f);
            e->enumAutoFProp3("heroHeight", HERO_HEIGHT, 115.0f);
            e->enumAutoFProp3("maxSlopeTime", MAX_SLOPE_TIME, 30.0f);
            e->enumAutoBProp3("skipWater", SKIP_WATER, true);
            e->enumAutoBProp3("skipHurtObject", SKIP_HURT_OBJECT, false);
            e->enumAutoBProp3("putOnTracePointEnabled", PUT_ON_TRACE_POINT_ENABLED, true);
            e->enumAutoFProp3("lowerConeH", LOWER_CONE_H, 25.0f);
            e->enumAutoFProp3("cyliderH", CYLIDER_H, 55.0f);
            e->enumAutoFProp3("upperConeH", UPPER_CONE_H, 20.0f);
            e->enumAutoFProp3("traceH", TRACE_H, 15.0f);
            e->enumAutoFProp3("shapeR", SHAPE_R, 30.0f);
        }
        return Gadget::_TypeInfo.handler(self, msg);
    }
    auto* h = static_cast<eHistory*>(self);
    if (h && msg->name == "disablePuttingOnTracePoint") {
        h->putOnTracePointEnabled = false;
        return 1;
    }
    // The hero's "setPos" reaches the history before the pivot: the hero
    // moves, then its physics puts it onto the ground there.
    if (h && msg->name == "setPos") {
        eRefCounter* p = msg->instanceOf(&eRefMsg::_TypeInfo) ? static_cast<eRefMsg*>(msg)->param : nullptr;
        if (p && p->instanceOf(&eTransform::_TypeInfo) && h->owner) {
            const eSRP& to = static_cast<eTransform*>(p)->world;
            Actor* hero = h->owner;
            hero->local.position = hero->world.position = to.position;
            hero->local.rotation = hero->world.rotation = to.rotation;
            eNode_placementChanged();
            hero->dirtySphBound();
            h->event("put_me_on_trace_point");
            h->event("forceStandbyState");
        }
        return 1;
    }
    return Gadget::_TypeInfo.handler(self, msg);
}
