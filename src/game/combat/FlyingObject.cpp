/*
 * Runs the hero's side of a throw and the targets it can be aimed at. Each gadget receives
 * messages in a static handler, which calls a method for the name; most thrower methods only
 * change flags and references that update and postUpdate act on later. The usual order is an
 * offer, taking the object, aiming, then a throw request, and postUpdate performs the release.
 * Targets send themselves to the current hero as message parameters, and the thrower that gets
 * them keeps weak references, so neither side owns the other.
 */
#include "game/combat/FlyingObject.h"

#include "core/Application.h"
#include "core/Logf.h"
#include "core/messages.h"
#include "scene/Group.h"
#include "scene/Pivot.h"
#include "script/Actor.h"
#include "script/State.h"
#include "scene/sceneActions.h"
#include "ui/ePowerBar.h"

#include <algorithm>
#include <cmath>

E_REGISTER_CLASS(eObjectThrower, 0x2f0f0, Gadget, &eObjectThrower::handler)
E_REGISTER_CLASS(eFlyingTarget, 0x2f0f4, Gadget, &eFlyingTarget::handler)
E_REGISTER_CLASS(eFlyingObjectCtrl, 0x2f0f1, Gadget, &eFlyingObjectCtrl::handler)

static GadgetMembers throwerMembers(&eObjectThrower::_TypeInfo,
                                    {gadgetMember<&eObjectThrower::setMaxTime>(eObjectThrower::SET_MAX_TIME_KEY),
                                     gadgetMember<&eObjectThrower::startFrame>(eObjectThrower::START_FRAME_KEY)});

namespace {

eNode* currentHero()
{
    return eApplication::_Current ? eApplication::_Current->getHero() : nullptr;
}

// The world placement of a node: its own when it is a transform, else that
// of the transform it hangs under (identity outside any).
eSRP worldOf(eNode* node)
{
    if (node->instanceOf(&eTransform::_TypeInfo))
        return static_cast<eTransform*>(node)->getWorldSRP();
    if (eTransform* t = node->getParentTransform())
        return t->getWorldSRP();
    return eSRP(eQuat(0, 0, 0, 1), ePoint3(0, 0, 0), 1.0f);
}

ePoint3 positionOf(eNode* node)
{
    return worldOf(node).position;
}

void tell(eObject* from, eObject* to, const char* name)
{
    eMsg msg(name);
    from->send(to, &msg);
}

} // namespace

// --- the thrower ---

eObjectThrower::eObjectThrower() = default;

eObjectThrower::~eObjectThrower()
{
    // A thrower that dies without its end must not stay in the scene's list.
    leaveScene();
    held = nullptr;
    hand = nullptr;
    targets.clear();
}

// The scene reference is weak, so a scene that died first is not touched. Clearing it makes a
// second call harmless, which begin, end and the destructor rely on.
void eObjectThrower::leaveScene()
{
    if (eScene* scene = registeredIn)
        scene->removePostUpdateCallback(this);
    registeredIn = nullptr;
}

void eObjectThrower::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    // Registered once, however often the gadget is begun.
    leaveScene();
    if (eScene* scene = eScene::current()) {
        scene->addPostUpdateCallback(this);
        registeredIn = scene;
    }
    handName = state ? state->getStringProp("thrower.handName", "reka") : "reka";
    hand = nullptr;
    hand = actor ? findNode(actor, handName) : nullptr;
    if (!hand)
        error("%s: no hand node named: '%s'", actor ? *actor->getName() : "<none>", *handName);
    // Only the flags start afresh. The held object, elapsed and aimTime are not reset in this
    // method.
    carrying = false;
    throwRequested = false;
    aiming = false;
}

void eObjectThrower::end(Actor*, State*)
{
    // The owner stays: a target may still withdraw through it.
    leaveScene();
}

// Both statuses need a held object, and they exclude each other through carrying. The range is a
// full 3D distance and strict: at exactly 150 the object is out of range.
int eObjectThrower::getStatus(const eString& statusName, eObject* argument)
{
    Actor* object = held;
    if (statusName == "isCarryingThrowable")
        return object && carrying;
    if (statusName == "objectInRange")
        return object && !carrying && owner &&
               (positionOf(object) - positionOf(owner)).length() < kPickUpRange;
    return Gadget::getStatus(statusName, argument);
}

// Times are counted from the entry of the state, so startFrame and setMaxTime are relative to it.
// aimTime is left alone, so a throw state entered after an aiming state still knows how long the
// aim lasted.
void eObjectThrower::enter(State*)
{
    elapsed = 0.0f;
}

void eObjectThrower::update(eAnimate* animation)
{
    const float dt = animation ? animation->lastStep : 0.0f;
    elapsed += dt;
    // The bar shows a percentage of the longest aim: with setMaxTime 2, an elapsed time of 0.5
    // gives 25.
    if (aiming)
        if (ePowerBar* bar = powerBar)
            bar->setValue(100.0f * elapsed / setMaxTime);
    // The exact opposite of "objectInRange". Because the comparison is negated, a distance that is
    // not a number also drops the offer. A carried object is exempt.
    if (Actor* object = held; object && !carrying && owner &&
                              !((positionOf(object) - positionOf(owner)).length() < kPickUpRange))
        held = nullptr;
    // aimTime follows elapsed only while aiming, so it freezes at the throw request and later sets
    // the power. Past the limit "timeOut" goes out on each update until aiming ends, so its
    // receiver must bear repeats.
    if (held && aiming) {
        aimTime = elapsed;
        if (aimTime >= setMaxTime && owner)
            tell(this, owner, "timeOut");
    }
}

// The hand, the target list and aimTime survive a restart; only the current object, its flags and
// the bar are dropped.
void eObjectThrower::restart()
{
    held = nullptr;
    carrying = false;
    throwRequested = false;
    aiming = false;
    powerBar = nullptr;
}

void eObjectThrower::postUpdate()
{
    // The hand's world placement is written into local, which fits because "start_carrying" has
    // taken the object out of its parent's placement. This comes before the release below, so the
    // flight starts from this frame's hand position.
    if (Actor* object = held; object && carrying && hand) {
        const eSRP at = worldOf(hand);
        object->local.position = at.position;
        object->local.rotation = at.rotation;
        object->dirtySphBound();
    }
    // A throw requested early waits here: with startFrame 5 and elapsed 3, the object stays in the
    // hand until elapsed reaches 5.
    if (elapsed >= startFrame && carrying && throwRequested)
        release();
}

void eObjectThrower::release()
{
    // Kept alive across the messages: its script may end it meanwhile.
    Actor* object = held;
    // An object with a count of zero is not wrapped, as this temporary reference would then be its
    // only one and dropping it could delete the object.
    eRef<Actor> keep(object && object->getRefCount() > 0 ? object : nullptr);
    if (object) {
        // The order of messages matters. "hero_pos_rot" makes the flight forget its old target, so
        // "target_pos" has to follow it, and "start_fly" must be last because it computes the
        // launch from everything sent before.
        eRefMsg heroPosRot("hero_pos_rot", owner);
        send(object, &heroPosRot);
        // With setMaxTime 2, one unit of aiming gives 1.0 and two give 1.5. The flight multiplies
        // its velocity by this, so 100 becomes a speed of 150.
        eFloatMsg power("power", 0.5f + aimTime / setMaxTime);
        send(object, &power);
        ePoint3 aim;
        if (getBestTargetPos(aim)) {
            ePoint3Msg targetPos("target_pos", aim);
            send(object, &targetPos);
        }
        tell(this, object, "start_fly");
    }
    held = nullptr;
    carrying = false;
    throwRequested = false;
}

// carrying is set even when nothing is held, so it proves nothing by itself; readers must test
// held too.
void eObjectThrower::takeObjectNow()
{
    if (Actor* object = held) {
        eRefMsg msg("start_carrying", hand);
        send(object, &msg);
    }
    carrying = true;
    throwRequested = false;
}

void eObjectThrower::startAim()
{
    if (Actor* object = held) {
        eRefMsg msg("start_aiming", this);
        send(object, &msg);
    }
    throwRequested = false;
    aiming = true;
}

// Here and in startAim one flag is set and the other cleared, so aiming and a pending throw
// exclude each other. The release waits for postUpdate.
void eObjectThrower::requestThrow()
{
    aiming = false;
    throwRequested = true;
}

// Ends the hold without a flight: the object gets "crash" but no "start_fly", and a pending throw
// is cancelled with it.
void eObjectThrower::detachObject()
{
    if (Actor* object = held)
        tell(this, object, "crash");
    held = nullptr;
    carrying = false;
    aiming = false;
    throwRequested = false;
}

// The first offer wins. Others are ignored until the held object is released, detached, forgotten
// out of range, dropped by a restart, or dies.
void eObjectThrower::catchMe(Actor* object)
{
    if (!held)
        held = object;
}

// A target may announce itself repeatedly and is still listed once.
void eObjectThrower::addTarget(eFlyingTarget* target)
{
    for (const eWeakRef<eFlyingTarget>& t : targets)
        if (t.get() == target)
            return;
    targets.emplace_back(target);
}

void eObjectThrower::removeTarget(eFlyingTarget* target)
{
    for (size_t i = 0; i < targets.size(); ++i)
        if (targets[i].get() == target) {
            // The last entry fills the gap, so removal changes the order and an index from
            // getNearestTarget must not be kept across it.
            targets[i] = targets.back();
            targets.pop_back();
            return;
        }
}

// The result is an unwrapped difference between 0 and 360, and height plays no part in it.
float eObjectThrower::aimAngle(const ePoint3& facing, const ePoint3& toTarget)
{
    const float toDegrees = 57.2957763671875f;
    return std::fabs(toDegrees * std::atan2(toTarget.y, toTarget.x) - toDegrees * std::atan2(facing.y, facing.x));
}

bool eObjectThrower::inAimWindow(float difference)
{
    // Facing 175 and a target at -175 differ by 350 here though they are only 10 degrees apart;
    // the second test accepts that case.
    return difference < kAimWindow || difference > 360.0f - kAimWindow;
}

int eObjectThrower::getNearestTarget()
{
    float bestDistance = 1000000.0f;
    int best = -1;
    for (size_t i = 0; i < targets.size(); ++i) {
        eFlyingTarget* t = targets[i];
        if (!t)
            continue;
        // The mark is cleared before the owner and window tests, so rejected targets lose it too.
        t->isCurrentTarget = false;
        if (!owner)
            continue;
        const eSRP& hero = owner->getWorldSRP();
        const ePoint3 d = t->getAimPoint() - hero.position;
        ePoint3 facing;
        // The hero's forward direction is negative y in its own space; the flight's straight
        // launch uses the same axis.
        hero.rotation.xform(facing, ePoint3(0.0f, -1.0f, 0.0f));
        if (!inAimWindow(aimAngle(facing, d)))
            continue;
        const float distance = d.length();
        // The distance includes height, unlike the window. On a tie the earlier entry stays.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = int(i);
        }
    }
    if (best >= 0)
        targets[best]->isCurrentTarget = true;
    return best;
}

// Asking for the position also moves the current-target mark, as it runs the whole search.
bool eObjectThrower::getBestTargetPos(ePoint3& out)
{
    const int best = getNearestTarget();
    if (best < 0)
        return false;
    out = targets[best]->getAimPoint();
    return true;
}

int eObjectThrower::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumName("thrower");
            e->enumEvent("timeOut", nullptr);
            e->enumIConst("GLOVE", GLOVE);
            e->enumIConst("BOOMERANG", BOOMERANG);
            e->enumIConst("OTHER", OTHER);
            e->enumIConst("NONE", NONE);
            // The key ties each property to its field through throwerMembers, and the defaults
            // repeat the fields' initial values, so change them together.
            e->enumAutoFProp3("setMaxTime", SET_MAX_TIME_KEY, 2.0f);
            e->enumAutoFProp3("startFrame", START_FRAME_KEY, 0.0f);
            e->enumProperty("thrower.handName", nullptr, false);
            e->enumStatus("isCarryingThrowable", nullptr);
            e->enumStatus("objectInRange", nullptr);
            e->enumMsg("takeObjectNow", nullptr);
            e->enumMsg("startAim", nullptr);
            e->enumMsg("throw", nullptr);
            e->enumMsg("setPowerBar", &ePowerBar::_TypeInfo);
            e->enumMsg("detachObject", nullptr);
        }
        return eObject::handler(self, msg);
    }
    auto* t = dynamic_cast<eObjectThrower*>(self);
    if (!t)
        return eObject::handler(self, msg);
    const eString& name = msg->name;
    if (name == "detachObject") {
        t->detachObject();
        return 1;
    }
    if (name == "setPowerBar") {
        t->powerBar = refParam<ePowerBar>(msg);
        return 1;
    }
    if (name == "takeObjectNow") {
        t->takeObjectNow();
        return 1;
    }
    if (name == "startAim") {
        t->startAim();
        return 1;
    }
    if (name == "throw") {
        t->requestThrow();
        return 1;
    }
    // Sent by other actors' gadgets; a script may send these names with
    // anything in them.
    if (name == "aim_to_me" || name == "disable_target") {
        eFlyingTarget* target = refParam<eFlyingTarget>(msg);
        if (!target) {
            warningf("eObjectThrower: \"%s\" without a flying target ignored", *name);
            return -1;
        }
        if (name == "aim_to_me")
            t->addTarget(target);
        else
            t->removeTarget(target);
        return 1;
    }
    if (name == "catch_me") {
        Actor* object = refParam<Actor>(msg);
        if (!object) {
            warningf("eObjectThrower: \"catch_me\" without an actor ignored");
            return -1;
        }
        t->catchMe(object);
        return 1;
    }
    return eObject::handler(self, msg);
}

// --- the target ---

eFlyingTarget::eFlyingTarget() = default;
eFlyingTarget::~eFlyingTarget() = default;

void eFlyingTarget::end(Actor*, State*)
{
    // The owner stays, as the thrower's does.
    setDisabled();
}

int eFlyingTarget::getStatus(const eString& statusName, eObject* argument)
{
    if (statusName == "heroInside") {
        // The argument is the radius. Without an eFloat, a hero or an owner the answer is 0.
        const auto* r = argument && argument->instanceOf(&eFloat::_TypeInfo) ? static_cast<eFloat*>(argument) : nullptr;
        eNode* hero = currentHero();
        if (!hero || !owner || !r)
            return 0;
        return (positionOf(hero) - positionOf(owner)).length() < r->value;
    }
    if (statusName == "isCurrentTarget")
        return isCurrentTarget;
    return Gadget::getStatus(statusName, argument);
}

void eFlyingTarget::enter(State* state)
{
    if (!state) {
        useRotation = false;
        offset = ePoint3(0.0f, 0.0f, 0.0f);
        return;
    }
    // Keys carry the gadget's own name as prefix, so differently named targets in one state can
    // have separate offsets.
    useRotation = state->getBoolProp(*(name + ".useRotation"), false);
    offset.x = state->getFloatProp(*(name + ".xOffset"), 0.0f);
    offset.y = state->getFloatProp(*(name + ".yOffset"), 0.0f);
    offset.z = state->getFloatProp(*(name + ".zOffset"), 0.0f);
}

void eFlyingTarget::restart()
{
    isCurrentTarget = false;
}

// An owner at (100, 0, 0) with offset (0, 0, 50) and no rotation gives (100, 0, 50). Without an
// owner the bare offset is returned.
ePoint3 eFlyingTarget::getAimPoint() const
{
    if (!owner)
        return offset;
    const eSRP& at = owner->getWorldSRP();
    ePoint3 o = offset;
    if (useRotation)
        at.rotation.xform(o, offset);
    return at.position + o;
}

// The hero is looked up at each call. Without one nothing is sent or remembered, so the target has
// to announce itself again later.
void eFlyingTarget::aimToMe()
{
    if (eNode* hero = currentHero()) {
        eRefMsg msg("aim_to_me", this);
        send(hero, &msg);
    }
}

// Withdrawing a target the thrower does not list changes nothing there, so end may call this
// unconditionally.
void eFlyingTarget::setDisabled()
{
    if (eNode* hero = currentHero()) {
        eRefMsg msg("disable_target", this);
        send(hero, &msg);
    }
}

int eFlyingTarget::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumMsg("aimToMe", nullptr);
            e->enumMsg("setDisabled", nullptr);
            e->enumProperty("xOffset", nullptr, true);
            e->enumProperty("yOffset", nullptr, true);
            e->enumProperty("zOffset", nullptr, true);
            e->enumProperty("useRotation", nullptr, true);
            e->enumStatus("heroInside", &eFloat::_TypeInfo);
            e->enumStatus("isCurrentTarget", nullptr);
        }
        return eObject::handler(self, msg);
    }
    auto* t = dynamic_cast<eFlyingTarget*>(self);
    if (t && msg->name == "aimToMe") {
        t->aimToMe();
        return 1;
    }
    if (t && msg->name == "setDisabled") {
        t->setDisabled();
        return 1;
    }
    return eObject::handler(self, msg);
}
