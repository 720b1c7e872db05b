/*
 * Launches the hero from a trunk in the level to a set destination, then hands it over to ordinary
 * airborne motion. A touch sends the trunk to the toucher; startFlyUp fetches it from the power-up
 * gadget and setMaster plans the flight, which padResponse advances step by step. _master decides
 * who is in charge: clearing it gives movement and collisions back to eJumpPhysics. The bone's
 * tilt runs beside this, from installBoneCtrl at enter to restoreBoneCtrl at endAligning or
 * restart.
 */
#include "game/hero/springtrunk.h"

#include "core/Application.h"
#include "core/Logf.h"
#include "core/cameraMath.h"
#include "core/messages.h"
#include "gadgets/LookAtCtrl.h"
#include "game/combat/PowerUp.h"
#include "game/hero/behaviour.h"
#include "game/hero/history.h"
#include "scene/Transform.h"
#include "script/Actor.h"

#include <algorithm>
#include <cmath>

E_REGISTER_CLASS(eExactRotCtrl, 0x9010AFFB, eCtrl<eQuat>, &eObject::handler)
E_REGISTER_CLASS(eSpringTrunk2, 0x25402, Gadget, &eSpringTrunk2::handler)
E_REGISTER_CLASS(eSpringPhysics2, 0x25403, eJumpPhysics, &eSpringPhysics2::handler)

namespace {

constexpr float kPi = 3.14159265f;

// The rotation about a unit axis by an angle in radians, through the 16-bit
// angle.
eQuat rotationAbout(const ePoint3& axis, float radians)
{
    // A full turn is 65536 steps, so the factor is 65536 / (2 * pi), and half a turn comes to
    // about 32768. The cast drops the fraction of a step.
    return eQuat(axis, int(10430.378f * radians), true);
}

} // namespace

// ---- the trunk

void eSpringTrunk2::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    _enabled = true;
}

void eSpringTrunk2::enter(State* state)
{
    Gadget::enter(state);
    // Without a state the values already held stay in force.
    if (!state)
        return;
    auto read = [&](const char* key, float def) { return state->getFloatProp(*(name + key), def); };
    endVelocity = read(".endVelocity", 0.9f);
    gravity = read(".gravity", 1.0f);
    initialVelocity = read(".initialVelocity", 100.0f);
    destinationX = read(".destinationX", 0.0f);
    destinationY = read(".destinationY", 0.0f);
    destinationZ = read(".destinationZ", 0.0f);
}

bool eSpringTrunk2::touchedBy(eObject* toucher)
{
    if (!_enabled || !toucher)
        return false;
    eRefMsg onTrunk("on_spring_trunk_2", this);
    send(toucher, &onTrunk);
    eApplication* app = eApplication::_Current;
    if (!app || !owner || app->getHero() != toucher)
        return false;
    // The toucher is told first, so the trunk has already been sent when the actor hears of the
    // hero.
    eMsg onMe("murokOnMe");
    send(owner, &onMe);
    return true;
}

int eSpringTrunk2::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumEvent("murokOnMe", nullptr);
            // These names must match the suffixes read in enter, where the gadget's name is put in
            // front.
            for (const char* p : {"gravity", "initialVelocity", "endVelocity", "destinationX", "destinationY",
                                  "destinationZ"})
                e->enumProperty(p, nullptr, true);
            e->enumMsg("setSpringEnabled", nullptr);
            e->enumMsg("setSpringDisabled", nullptr);
        }
        return eObject::handler(self, msg);
    }
    auto* t = dynamic_cast<eSpringTrunk2*>(self);
    if (!t)
        return eObject::handler(self, msg);
    if (msg->name == "touch") {
        auto* ref = dynamic_cast<eRefMsg*>(msg);
        // A touch that touchedBy turns down, because the trunk is disabled or the toucher is not
        // the hero, goes on to eObject::handler.
        if (ref && t->touchedBy(static_cast<eRefCounter*>(ref->param)))
            return -1;
    } else if (msg->name == "murok_stepped_onto") {
        // Only the hero steps onto things; anything else sending it is a
        // mistake in the data.
        if (!msg->sender || !msg->sender->instanceOf(&Actor::_TypeInfo)) {
            warningf("eSpringTrunk2: murok_stepped_onto from a sender that is not an actor ignored");
            return -1;
        }
        t->touchedBy(msg->sender);
        return -1;
    } else if (msg->name == "setSpringEnabled") {
        t->_enabled = true;
        return 1;
    } else if (msg->name == "setSpringDisabled") {
        t->_enabled = false;
        return 1;
    }
    return eObject::handler(self, msg);
}

// ---- the launch mode

eSpringPhysics2::eSpringPhysics2() = default;

eSpringPhysics2::~eSpringPhysics2()
{
    _powerUps = nullptr;
    _savedCtrl = nullptr;
    _ctrlSlot = nullptr;
    _alignCtrl = nullptr;
}

void eSpringPhysics2::begin(Actor* actor, State* state)
{
    eJumpPhysics::begin(actor, state);
    // A fresh controller holds the identity, so the bone gets no tilt until tiltBone writes one.
    _alignCtrl = new eExactRotCtrl;
    _alignBone = nullptr;
    _reachedEnd = false;
    _master = nullptr;
    _savedCtrl = nullptr;
    _ctrlSlot = nullptr;
    _aligning = false;

    const char* bone = state ? state->getStringProp("ctrl", "alignBoneName", "root-move") : "root-move";
    _alignBone = actor->findNode(eString(bone));
    if (!_alignBone.get())
        errorf("no bone '%s' in actor '%s'", bone, *actor->getName());
    _powerUps = static_cast<ePowerUpManager*>(actor->findGadget(&ePowerUpManager::_TypeInfo));
    if (!_powerUps)
        errorf("ePowerUpManager gadget is needed in actor '%s' to use eSpringPhysics2", *actor->getName());

    // setMaster leaves a direction alone when its length is 0, so these zeros make a first flight
    // of no length end without velocity.
    _endDir = _flightDir = ePoint3(0.0f, 0.0f, 0.0f);
    _flightLength = -1.0f;
}

// Follows the bone to its controller, through an extra-rotation wrapper if there is one, then to
// the entry for the state's animation track, and swaps that entry's rotation part. A check that
// fails returns with _aligning still false, so restoreBoneCtrl has nothing to undo.
void eSpringPhysics2::installBoneCtrl(State* state)
{
    eNode* bone = _alignBone.get();
    auto* xf = bone ? dynamic_cast<eTransform*>(bone) : nullptr;
    eCtrl<eSRP>* ctrl = xf ? static_cast<eCtrl<eSRP>*>(xf->ctrl) : nullptr;
    if (ctrl && ctrl->instanceOf(&eExtraRotMultiCtrl::_TypeInfo))
        ctrl = static_cast<eExtraRotMultiCtrl*>(ctrl)->wrapped;
    if (!ctrl || !ctrl->instanceOf(&eSRPMultiCtrl::_TypeInfo) || !state)
        return;
    auto* multi = static_cast<eSRPMultiCtrl*>(ctrl);
    const int track = state->getAnimTrack();
    if (track < 0 || track >= multi->tracks.length())
        return;
    // The track's placement takes its rotation from _alignCtrl; a track
    // whose placement has no rotation part to swap flies without tilting.
    eCtrl<eSRP>* entry = multi->tracks[track];
    if (!entry || !entry->instanceOf(&eSRPCombineCtrl::_TypeInfo))
        return;
    _ctrlSlot = static_cast<eSRPCombineCtrl*>(entry);
    // Save before the swap: afterwards this reference is the way back to the animation's own
    // rotation.
    _savedCtrl = _ctrlSlot->rotationCtrl;
    _ctrlSlot->rotationCtrl = static_cast<eCtrl<eQuat>*>(_alignCtrl);
    _aligning = true;
}

void eSpringPhysics2::restoreBoneCtrl()
{
    // The slot and the saved controller keep their references after a restore, so the flag alone
    // tells whether a swap is in force. A second call has no effect.
    if (_aligning && _ctrlSlot)
        _ctrlSlot->rotationCtrl = _savedCtrl;
    _aligning = false;
}

void eSpringPhysics2::enter(State* state)
{
    eJumpPhysics::enter(state);
    // Installing again while aligned could save _alignCtrl as the controller to restore, and after
    // arrival setZero would wipe the gravity that startFlyDown has set.
    if (_reachedEnd || _aligning)
        return;
    installBoneCtrl(state);
    if (gravity)
        gravity->setZero();
}

void eSpringPhysics2::update(eAnimate* animation)
{
    eJumpPhysics::update(animation);
}

void eSpringPhysics2::restart()
{
    _master = nullptr;
    if (_savedCtrl && _aligning)
        restoreBoneCtrl();
    _reachedEnd = false;
}

// The trunk must not be null. Start, directions, length and duration are fixed here, while
// padResponse reads the destination and speeds from the trunk again at each step.
void eSpringPhysics2::setMaster(eSpringTrunk2* trunk)
{
    _master = trunk;
    _reachedEnd = false;
    _flightStart = owner ? owner->getWorldSRP().position : targetSRP.position;
    _flyDownMaxVelocity = trunk->initialVelocity;
    if (gravity)
        gravity->setZero();

    const ePoint3 d = trunk->destination();
    // The arrival direction follows the line from the trunk, not from the hero, who may stand to
    // one side of it. With no owner the difference is zero and the former _endDir stays.
    const ePoint3 fromTrunk = d - (trunk->getOwner() ? trunk->getOwner()->getWorldSRP().position : d);
    if (const float l = fromTrunk.length(); l > 0.0f)
        _endDir = fromTrunk / l;
    const ePoint3 flight = d - _flightStart;
    _flightLength = flight.length();
    if (_flightLength > 0.0f)
        _flightDir = flight / _flightLength;

    _pathPos = _flightStart;
    _flightTime = 0.0f;
    // A flight of no length, or whose speeds do not sum to a positive value,
    // has no duration: it arrives at once.
    const float speeds = trunk->initialVelocity + trunk->endVelocity;
    // With speed changing linearly the mean is half the sum, so 100.9 units at 100 falling to 0.9
    // take 201.8 / 100.9 = 2 time units.
    _flightDuration = _flightLength > 0.0f && speeds > 0.0f ? 2.0f * _flightLength / speeds : 0.0f;
    if (!std::isfinite(_flightDuration))
        _flightDuration = 0.0f;
}

bool eSpringPhysics2::hasVerticalSpringTrajectory() const
{
    const eSpringTrunk2* trunk = _master.get();
    if (!trunk)
        return false;
    const ePoint3 d = trunk->destination() - _flightStart;
    // Steep means a height difference of more than ten times the horizontal distance: 50 up and 4
    // across passes (40 < 50), 50 up and 5 across does not (50 < 50).
    return 10.0f * std::sqrt(d.x * d.x + d.y * d.y) < std::fabs(d.z);
}

int eSpringPhysics2::getStatus(const eString& name, eObject* argument)
{
    if (name == "hasVerticalSpringTrajectory")
        return hasVerticalSpringTrajectory();
    return eJumpPhysics::getStatus(name, argument);
}

void eSpringPhysics2::tiltBone(const ePoint3& v)
{
    const float h = std::sqrt(v.x * v.x + v.y * v.y);
    // The angle away from straight up, between 0 and pi: rising vertically gives pi - pi = 0,
    // level flight pi / 2 and a vertical fall pi. Only the ratio of h to v.z matters, so v needs
    // no normalizing.
    const float theta = kPi + std::atan2(-h, -v.z);
    const eQuat qp = rotationAbout(ePoint3(1.0f, 0.0f, 0.0f), theta);
    ePoint3 a = qp * ePoint3(0.0f, 1.0f, 0.0f);
    if (const float l = a.length(); l > 0.0f)
        a = a / l;
    const float s = std::sin(kPi / 2.0f), c = std::cos(kPi / 2.0f);
    // The sine and cosine are of the half angle, so pi / 2 makes this a half turn about a, the y
    // axis as tilted by qp.
    const eQuat qr(a.x * s, a.y * s, a.z * s, c);
    _alignCtrl->_value = qp * qr;
    _alignCtrl->_value.unify();
}

ePoint3 eSpringPhysics2::padResponse()
{
    eSpringTrunk2* trunk = _master.get();
    // After arrival the base response takes over even though _master is still set.
    if (_reachedEnd || !trunk)
        return eJumpPhysics::padResponse();

    // A long frame counts as 3 time units at most. The member itself is changed, so code reading
    // frameStep later sees the clamped value too.
    frameStep = std::clamp(frameStep, 0.0f, 3.0f);
    const float dt = frameStep;
    const ePoint3 p0 = startSRP.position;
    targetSRP.rotation = startSRP.rotation;
    // With no time passing nothing moves: the velocity divides by the step.
    if (dt < kMinStep) {
        targetSRP.position = p0;
        return ePoint3(0.0f, 0.0f, 0.0f);
    }
    // A reference into the history: each assignment to v below updates the hero's recorded
    // velocity.
    ePoint3& v = history->velocity;
    const ePoint3 D = trunk->destination();
    const ePoint3 P = trunk->getOwner() ? trunk->getOwner()->getWorldSRP().position : D;
    const ePoint3 S = _flightStart;

    ePoint3 position = D;
    // Past its planned time a flight has arrived: a speed that has fallen
    // to zero would otherwise never get there.
    if (_flightDuration > 0.0f && _flightTime < _flightDuration) {
        // The speed at the start of the step: 100 falling to 0.9 over 2 time units gives 100 -
        // 99.1 / 2 = 50.45 after one. Held for the whole step, it puts a slowing flight slightly
        // ahead of plan and a quickening one behind, so arrival can come by distance or by time.
        const float speed = trunk->initialVelocity +
                            _flightTime * (trunk->endVelocity - trunk->initialVelocity) / _flightDuration;
        _pathPos = _pathPos + _flightDir * (speed * dt);
        const float frac = (S - _pathPos).length() / _flightLength;
        if (frac <= 1.0f) {
            const float e = ease(frac, 0.5f, 0.5f);
            // A runs on the line from the hero's start and B on the line from the trunk; both
            // reach D at frac 1. The factor e shifts the hero from the first line towards the
            // second.
            const ePoint3 A = S + (D - S) * frac;
            const ePoint3 B = P + (D - P) * frac;
            position = A + (B - A) * e;
            // Taken from the real displacement, so the shift towards B also shows in the heading
            // and tilt below.
            v = (position - p0) / dt;
        } else {
            _reachedEnd = true;
        }
    } else {
        _reachedEnd = true;
    }
    if (_reachedEnd) {
        // Land exactly on the destination. The velocity comes from the planned end speed, because
        // the length of this last step depends on where the path broke off; its vertical part is
        // kept for startFlyDown.
        position = D;
        v = _endDir * trunk->endVelocity;
        _endVerticalSpeed = v.z;
    }

    const float h = std::sqrt(v.x * v.x + v.y * v.y);
    // A nearly vertical flight has no usable heading, so the start rotation copied above stays.
    // Otherwise motion along -y gives yaw 0, and the weight of 1 takes the new heading in full.
    if (h > 0.001f) {
        const float yaw = std::atan2(-v.x, -v.y);
        targetSRP.rotation.slerp(startSRP.rotation, rotationAbout(ePoint3(0.0f, 0.0f, 1.0f), yaw), 1.0f);
    }
    if (v.length() > 0.001f && _alignCtrl)
        tiltBone(v);

    targetSRP.position = position;
    history->setCameraPivotPoint(position);
    _flightTime += dt;
    return position - p0;
}

void eSpringPhysics2::collisionResponse()
{
    if (!_master.get()) {
        eJumpPhysics::collisionResponse();
        return;
    }
    // Contacts are recorded at the new position; nothing pushes the hero.
    runQuery(targetSRP.position);
    // Set after the query, so these values stand whatever contacts it found.
    history->acuteEdge = false;
    history->groundType = eHistory::TYPE_NONE;
}

void eSpringPhysics2::sendEvents()
{
    eJumpPhysics::sendEvents();
    // This holds on every call until the trunk reference is cleared, so a receiver must cope with
    // repeats.
    if (_master.get() && _reachedEnd && owner) {
        eMsg msg("reachedEnd");
        send(owner, &msg);
    }
}

int eSpringPhysics2::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumName("spring");
            e->enumEvent("reachedEnd", nullptr);
            e->enumProperty("ctrl.alignBoneName", nullptr, false);
            e->enumMsg("endAligning", nullptr);
            e->enumMsg("startFlyUp", nullptr);
            e->enumMsg("startFlyDown", nullptr);
            e->enumStatus("hasVerticalSpringTrajectory", nullptr);
        }
        return eJumpPhysics::handler(self, msg);
    }
    auto* s = dynamic_cast<eSpringPhysics2*>(self);
    if (!s)
        return eJumpPhysics::handler(self, msg);
    if (msg->name == "startFlyUp") {
        // Without a trunk to fly to the hero stays where it is.
        if (eSpringTrunk2* trunk = s->_powerUps ? s->_powerUps->getSpringTrunk() : nullptr)
            s->setMaster(trunk);
        return 1;
    }
    if (msg->name == "startFlyDown") {
        s->setMaxVelocity = s->_flyDownMaxVelocity;
        if (eSpringTrunk2* trunk = s->_master.get()) {
            // The arrival speed goes in with its sign turned: rising at 0.9 passes -0.9. Clearing
            // _master afterwards ends the flight, and a second startFlyDown finds no trunk and
            // leaves gravity alone.
            if (s->gravity)
                s->gravity->setParams(-s->_endVerticalSpeed, trunk->gravity, 300.0f);
            s->_master = nullptr;
        }
        return 1;
    }
    if (msg->name == "endAligning") {
        // The same controller serves the next flight, which would otherwise begin with the old
        // tilt.
        if (s->_alignCtrl)
            s->_alignCtrl->_value = eQuat(0.0f, 0.0f, 0.0f, 1.0f);
        s->restoreBoneCtrl();
        return 1;
    }
    return eJumpPhysics::handler(self, msg);
}
