/*
 * Turns a bone to follow a target transform or, without one, the hero. begin looks up the bones
 * and reads the fixed properties, enter reads the state's two switches, and update works out the
 * turn: it takes the vector from the target point to the reference, derives a heading and an
 * elevation, limits each in channel and passes them to the base's controller, which eases towards
 * them. The channel named pitch carries the heading about z, the one named yaw the elevation.
 * Messages can pause the work, hold back the pitch or change the target.
 */
#include "gadgets/NeckCtrl.h"

#include "core/Application.h"
#include "core/Logf.h"
#include "core/messages.h"
#include "scene/Animate.h"
#include "scene/Transform.h"
#include "script/Actor.h"
#include "script/State.h"

#include <cmath>

E_REGISTER_CLASS(eNeckCtrl, 0x3bb4efbe, eLookAtCtrl, &eNeckCtrl::handler)

namespace {
// A float property written into one coordinate of a point member.
template <ePoint3 eNeckCtrl::*P, float ePoint3::*C>
GadgetMember pointMember(int key)
{
    // The member pointers are template arguments, so the lambda captures nothing. A gadget of
    // another class is refused with false before anything is written.
    return {key, PROP_FLOAT, [](Gadget* gadget, const GadgetMemberValue& value) {
                auto* neck = dynamic_cast<eNeckCtrl*>(gadget);
                if (!neck)
                    return false;
                (neck->*P).*C = value.f;
                return true;
            }};
}
} // namespace

// Each key here must match the one the handler announces for the property of that member; a new
// automatic property needs an entry in both places.
static GadgetMembers neckMembers(
    &eNeckCtrl::_TypeInfo,
    {
        gadgetMember<&eNeckCtrl::pitchMaxAngle>(eNeckCtrl::PITCH_MAX_ANGLE_KEY),
        gadgetMember<&eNeckCtrl::pitchMinAngle>(eNeckCtrl::PITCH_MIN_ANGLE_KEY),
        gadgetMember<&eNeckCtrl::yawMaxAngle>(eNeckCtrl::YAW_MAX_ANGLE_KEY),
        gadgetMember<&eNeckCtrl::yawMinAngle>(eNeckCtrl::YAW_MIN_ANGLE_KEY),
        pointMember<&eNeckCtrl::refOffset, &ePoint3::x>(eNeckCtrl::REF_OFFSET_X_KEY),
        pointMember<&eNeckCtrl::refOffset, &ePoint3::y>(eNeckCtrl::REF_OFFSET_Y_KEY),
        pointMember<&eNeckCtrl::refOffset, &ePoint3::z>(eNeckCtrl::REF_OFFSET_Z_KEY),
        gadgetMember<&eNeckCtrl::referenceBone>(eNeckCtrl::REFERENCE_BONE_KEY),
        pointMember<&eNeckCtrl::localTargetOffset, &ePoint3::x>(eNeckCtrl::LOCAL_TARGET_OFFSET_X_KEY),
        pointMember<&eNeckCtrl::localTargetOffset, &ePoint3::y>(eNeckCtrl::LOCAL_TARGET_OFFSET_Y_KEY),
        pointMember<&eNeckCtrl::localTargetOffset, &ePoint3::z>(eNeckCtrl::LOCAL_TARGET_OFFSET_Z_KEY),
        gadgetMember<&eNeckCtrl::useProceduralAnimation>(eNeckCtrl::USE_PROCEDURAL_ANIMATION_KEY),
        gadgetMember<&eNeckCtrl::proceduralAnimationScale>(eNeckCtrl::PROCEDURAL_ANIMATION_SCALE_KEY),
        gadgetMember<&eNeckCtrl::proceduralAnimationTempo>(eNeckCtrl::PROCEDURAL_ANIMATION_TEMPO_KEY),
        gadgetMember<&eNeckCtrl::targetOffsetApliedOnTargetMove>(eNeckCtrl::TARGET_OFFSET_ON_MOVE_KEY),
    });

eNeckCtrl::eNeckCtrl() = default;
eNeckCtrl::~eNeckCtrl() = default;

namespace {

const eQuat kIdentity(0, 0, 0, 1);
constexpr float kDegreesPerRadian = 57.2957763671875f;
constexpr float kRadiansPerDegree = 0.017453292f;
// The target point counts this much higher for the elevation.
constexpr float kElevationBias = 100.0f;
// A hero moving less than this in a frame stands still for the offset.
constexpr float kStillDistance = 5.0f;

eTransform* heroTransform()
{
    // Null when there is no application, no hero, or a hero that is not a transform; callers have
    // to test for it.
    eNode* hero = eApplication::_Current ? eApplication::_Current->getHero() : nullptr;
    return hero && hero->instanceOf(&eTransform::_TypeInfo) ? static_cast<eTransform*>(hero) : nullptr;
}

// The world placement a node stands at: its own, or its transform's.
eTransform* placementOf(eNode* node)
{
    if (!node)
        return nullptr;
    if (node->instanceOf(&eTransform::_TypeInfo))
        return static_cast<eTransform*>(node);
    return node->getParentTransform();
}

int16_t wrap16(int64_t v)
{
    // Keeps the low 16 bits, so angles wrap by whole turns: 40000 becomes -25536.
    return int16_t(uint16_t(uint64_t(v) & 0xFFFFu));
}

// The multiplier used as a whole number, held to the 16-bit range so that
// its product with an angle stays within 32 bits.
int32_t wholeMultiplier(float m)
{
    // The fraction is dropped: 1.5 counts as 1, 0.5 as 0, and -1 reverses the angle.
    const int32_t t = truncSaturated(m);
    return t < -32768 ? -32768 : t > 32767 ? 32767 : t;
}

} // namespace

// Adds the wobble, multiplies and then clamps, taking the angle in 16-bit units but the wobble and
// limits in degrees. For example, 1820 units (10 degrees) with no wobble and a multiplier of 2
// give 3640, which a maximum of 15 degrees cuts to 2730.
int16_t eNeckCtrl::channel(int16_t angle, float wobble, float mult, float minAngle, float maxAngle)
{
    // Summed in 64 bits because the saturated wobble may already be at the 32-bit limit. The wrap
    // comes before the product, which therefore stays within 2^30.
    const int16_t a = wrap16(int64_t(angle) + truncSaturated(wobble * kAngleUnitsPerDegree));
    int32_t v = wholeMultiplier(mult) * int32_t(a);
    const int32_t lo = truncSaturated(minAngle * kAngleUnitsPerDegree);
    const int32_t hi = truncSaturated(maxAngle * kAngleUnitsPerDegree);
    if (v < lo)
        v = lo;
    else if (v > hi)
        v = hi;
    return wrap16(v);
}

void eNeckCtrl::begin(Actor* actor, State* state)
{
    // Has to run first: the base puts the controller on the bone, and the side of the rotation is
    // written into it just below.
    eLookAtCtrl::begin(actor, state);
    postRotated = state ? state->getBoolProp(*propName("pitchPostRotated"), false) : false;
    if (eExtraRotMultiCtrl* c = controller)
        c->postRotation = postRotated;
    axis = int16_t(readAxis(state, "pitchAxis", 1));
    yawAxis = readAxis(state, "yawAxis", 1);
    yawPostRotated = state ? state->getBoolProp(*propName("yawPostRotated"), false) : false;
    yawMult = state ? state->getFloatProp(*propName("yawMult"), 1.0f) : 1.0f;
    pitchMult = state ? state->getFloatProp(*propName("pitchMult"), 1.0f) : 1.0f;
    const char* actorName = actor ? *actor->getName() : "";
    const eString neckName = state ? eString(state->getStringProp(*propName("boneName"), "CIPA")) : eString("CIPA");
    // In this file only heroInsight uses this bone; the turns go to the base's controller.
    neckBone = actor ? actor->findNode(neckName) : nullptr;
    if (!neckBone)
        error("eNeckCtrl cannot find bone %s in actor %s", *neckName, actorName);
    // Cleared first so that a second begin without a reference bone does not keep the old node;
    // update then measures from the owner.
    referenceNode = nullptr;
    if (!referenceBone.isEmpty()) {
        referenceNode = actor ? actor->findNode(referenceBone) : nullptr;
        if (!referenceNode)
            error("eNeckCtrl cannot find refernece bone %s in actor %s", *referenceBone, actorName);
    }
    // Undoes a "deactivate" received during an earlier run.
    active = true;
}

int eNeckCtrl::getStatus(const eString& statusName, eObject* argument)
{
    if (statusName == "heroInsight") {
        // A missing argument and one of another type both give null here, so either is answered
        // with a warning and 0.
        auto* f = dynamic_cast<eFloat*>(argument);
        if (!f) {
            warningf("eNeckCtrl: \"heroInsight\" without an angle is false");
            return 0;
        }
        return heroInsight(f->value);
    }
    return eLookAtCtrl::getStatus(statusName, argument);
}

void eNeckCtrl::enter(State* state)
{
    eLookAtCtrl::enter(state);
    // Read again on every enter, so each state can choose its own channels. The message switch is
    // separate and is not reset here.
    pitchSwitch = state ? state->getBoolProp(*propName("enablePitch"), false) : false;
    yawSwitch = state ? state->getBoolProp(*propName("enableYaw"), false) : false;
}

void eNeckCtrl::restart()
{
    eLookAtCtrl::restart();
    pitchMessageSwitch = true;
    active = true;
    runningTime = 0.0f;
}

// Gives the world point to follow, or false with out untouched when there is neither a target nor
// a hero. The local offset applies to the hero only.
bool eNeckCtrl::targetPoint(ePoint3& out) const
{
    if (eTransform* t = target) {
        out = t->getWorldSRP().position;
        return true;
    }
    eTransform* hero = heroTransform();
    if (!hero)
        return false;
    const eSRP& w = hero->getWorldSRP();
    out = w.position;
    const ePoint3& o = localTargetOffset;
    // The test is on the squared length, so an offset shorter than about 0.32 is ignored.
    if (o.x * o.x + o.y * o.y + o.z * o.z > 0.1f) {
        const ePoint3 moved = w.position - hero->previousWorld.position;
        const float distance = std::sqrt(moved.x * moved.x + moved.y * moved.y + moved.z * moved.z);
        // With the flag set, a hero who moved 3 units since the previous placement gets no offset,
        // one who moved 5 gets all of it. With the flag clear, the offset always counts.
        const float s = targetOffsetApliedOnTargetMove && distance < kStillDistance ? 0.0f : 1.0f;
        out = out + w.rotation * (o * s);
    }
    return true;
}

void eNeckCtrl::update(eAnimate* animation)
{
    if (!enabled || !active)
        return;
    // Time counts only while the gadget is enabled and active, so the wobble pauses with it.
    runningTime += animation ? animation->lastStep : 0.0f;
    ePoint3 targetAt;
    if (!targetPoint(targetAt))
        return;

    float pitchWobble = 0.0f, yawWobble = 0.0f;
    if (useProceduralAnimation) {
        const float t = runningTime * proceduralAnimationTempo;
        // The wobble is in degrees, and cosine plus sine stays within -2 and 2. With scale 0.3 and
        // limits of -45 and 45 it starts at 0.3 x 1 x 90 = 27 degrees and never exceeds 54;
        // channel clamps the sum afterwards.
        pitchWobble = proceduralAnimationScale *
                      (std::cos(3.3f * t * kRadiansPerDegree) + std::sin(6.2f * t * kRadiansPerDegree)) *
                      std::fabs(pitchMaxAngle - pitchMinAngle);
        yawWobble = proceduralAnimationScale *
                    (std::cos(4.5f * t * kRadiansPerDegree) + std::sin(5.1f * t * kRadiansPerDegree)) *
                    std::fabs(yawMaxAngle - yawMinAngle);
    }

    eTransform* ref = referenceNode ? placementOf(referenceNode) : static_cast<eTransform*>(owner);
    if (!ref)
        return;
    const eSRP& rw = ref->getWorldSRP();
    // Points from the target to the reference, not towards the target; both angles below depend on
    // this direction.
    const ePoint3 d = rw.position + refOffset - targetAt;
    const int16_t referenceAngle = wrap16(headingUnits(rw.rotation));

    // With x as the first argument the angle is measured from the y axis: it is 0 when the target
    // lies towards -y of the reference, the same forward direction heroInsight uses.
    const int16_t heading = wrapUnits(std::atan2(d.x, d.y) * kAngleUnitsPerRadian);
    // The wrap keeps the difference to the short way round: 170 minus -170 degrees is 340, which
    // becomes -20.
    const int16_t pitch = channel(wrap16(int32_t(heading) - referenceAngle), pitchWobble, pitchMult, pitchMinAngle,
                                  pitchMaxAngle);
    // Needs both the state's switch and the one set by messages. It must come before the yaw,
    // because setAngle replaces the controller's target while the yaw is multiplied into it.
    if (pitchSwitch && pitchMessageSwitch)
        setAngle(pitch);

    const float across = std::sqrt(d.x * d.x + d.y * d.y);
    // Since the horizontal distance is not negative, the result stays within a quarter turn either
    // way. A target level with the reference and 100 away gives atan2(-100, 100), or -45 degrees.
    const int16_t elevation = wrapUnits(std::atan2(d.z - kElevationBias, across) * kAngleUnitsPerRadian);
    const int16_t yaw = channel(elevation, yawWobble, yawMult, yawMinAngle, yawMaxAngle);
    if (yawSwitch)
        if (eExtraRotMultiCtrl* c = controller) {
            if (yawAxis < 0 || yawAxis > 2)
                error("yawAxis %d is not a bone axis: 0 X, 1 Y or 2 Z", yawAxis);
            const eQuat q = axisRotation(yawAxis, yaw);
            // The two calls differ in the side of the product: mulPostRot makes q * target,
            // mulPreRot target * q.
            if (yawPostRotated)
                c->mulPostRot(q);
            else
                c->mulPreRot(q);
        }
    eLookAtCtrl::update(animation);
}

// Tells whether the hero lies within f degrees to either side of the bone's -y direction, compared
// as bearings in the xy plane, so height plays no part. False without a hero or a bone.
bool eNeckCtrl::heroInsight(float f)
{
    eTransform* hero = heroTransform();
    eTransform* bone = placementOf(neckBone);
    if (!hero || !bone)
        return false;
    const eSRP& bw = bone->getWorldSRP();
    const ePoint3 v = bw.rotation * ePoint3(0, -1, 0);
    const float a1 = std::atan2(v.y, v.x);
    const ePoint3& h = hero->getLocalSRP().position;
    const float a2 = std::atan2(h.y - bw.position.y, h.x - bw.position.x);
    const float delta = std::fabs(a2 * kDegreesPerRadian - a1 * kDegreesPerRadian);
    // The second test covers the jump at 180 degrees: bearings of 175 and -175 differ by 350,
    // which passes for f = 20 because it is above 340; the real gap is 10.
    return delta < f || delta > 360.0f - f;
}

int eNeckCtrl::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum")
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            // Properties announced without a key are read by hand in begin and enter; the
            // automatic ones carry a key and reach their members through neckMembers.
            e->enumProperty("enablePitch", nullptr, true);
            e->enumProperty("pitchAxis", nullptr, true);
            e->enumProperty("pitchPostRotated", nullptr, true);
            e->enumAutoFProp3("pitchMaxAngle", PITCH_MAX_ANGLE_KEY, 45.0f);
            e->enumAutoFProp3("pitchMinAngle", PITCH_MIN_ANGLE_KEY, -45.0f);
            e->enumAutoFProp3("yawMaxAngle", YAW_MAX_ANGLE_KEY, 45.0f);
            e->enumAutoFProp3("yawMinAngle", YAW_MIN_ANGLE_KEY, -45.0f);
            e->enumAutoFProp3("refOffset.x", REF_OFFSET_X_KEY, 0.0f);
            e->enumAutoFProp3("refOffset.y", REF_OFFSET_Y_KEY, 0.0f);
            e->enumAutoFProp3("refOffset.z", REF_OFFSET_Z_KEY, 0.0f);
            e->enumAutoSProp3("referenceBone", REFERENCE_BONE_KEY, "");
            e->enumProperty("enableYaw", nullptr, true);
            e->enumProperty("yawPostRotated", nullptr, true);
            e->enumProperty("yawAxis", nullptr, true);
            e->enumProperty("yawMult", nullptr, true);
            e->enumProperty("pitchMult", nullptr, true);
            e->enumAutoFProp3("localTargetOffset.x", LOCAL_TARGET_OFFSET_X_KEY, 0.0f);
            e->enumAutoFProp3("localTargetOffset.y", LOCAL_TARGET_OFFSET_Y_KEY, 0.0f);
            e->enumAutoFProp3("localTargetOffset.z", LOCAL_TARGET_OFFSET_Z_KEY, 0.0f);
            e->enumAutoBProp3("useProceduralAnimation", USE_PROCEDURAL_ANIMATION_KEY, false);
            e->enumAutoFProp3("proceduralAnimationScale", PROCEDURAL_ANIMATION_SCALE_KEY, 0.3f);
            e->enumAutoFProp3("proceduralAnimationTempo", PROCEDURAL_ANIMATION_TEMPO_KEY, 1.0f);
            e->enumAutoBProp3("targetOffsetApliedOnTargetMove", TARGET_OFFSET_ON_MOVE_KEY, false);
            e->enumStatus("heroInsight", &eFloat::_TypeInfo);
            e->enumMsg("activate", nullptr);
            e->enumMsg("deactivate", nullptr);
            e->enumMsg("disablePitch", nullptr);
            e->enumMsg("enablePitch", nullptr);
            e->enumMsg("setTarget", &eTransform::_TypeInfo);
        }
    auto* neck = dynamic_cast<eNeckCtrl*>(self);
    if (!neck)
        return eLookAtCtrl::handler(self, msg);
    // Handled completely here: returning 1 keeps these two from the base handler, unlike the
    // messages below.
    if (msg->name == "disablePitch" || msg->name == "enablePitch") {
        neck->pitchMessageSwitch = msg->name == "enablePitch";
        return 1;
    }
    // These act and still go on, so that the script hears them too.
    if (msg->name == "activate") {
        neck->active = true;
    } else if (msg->name == "deactivate") {
        neck->active = false;
        // While inactive, update returns early and does not overwrite this target, so the
        // controller eases the extra rotation back to none.
        if (eExtraRotMultiCtrl* c = neck->controller)
            c->setRot(kIdentity);
    } else if (msg->name == "setTarget") {
        // No object watches the hero again; anything but a transform is a
        // mistake of the sender.
        const bool plain = msg->instanceOf(&eRefMsg::_TypeInfo) && !static_cast<eRefMsg*>(msg)->param;
        if (eTransform* t = refParam<eTransform>(msg))
            neck->target = t;
        else if (plain)
            neck->target = nullptr;
        else
            warningf("eNeckCtrl: \"setTarget\" without a transform is ignored");
    }
    return eLookAtCtrl::handler(self, msg);
}
