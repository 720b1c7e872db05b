/*
 * Moves thrown eggs and marks the actors they can be aimed at. The two gadgets meet through weak
 * references and the egg mark: "aim_to" stores a target in the egg and sets its mark, and the egg
 * steers or waits by that mark until a hit clears it. Messages set up the egg's eagle, collision
 * box and orientation and switch its mode; update then does the moving. The orientation and the
 * velocity measured while carried must be in place before "release", because the push is built on
 * both. A target only joins the thrower's list on "setEnabled", using the thrower that begin
 * looked up.
 */
#include "game/combat/flyingEgg.h"

#include "collision/ALBox.h"
#include "collision/QueryShapes.h"
#include "core/Logf.h"
#include "core/messages.h"
#include "game/combat/eggFactory.h"
#include "scene/Animate.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "scene/sceneActions.h"
#include "script/Actor.h"
#include "script/State.h"

#include <cmath>
#include <cstdio>

E_REGISTER_CLASS(eEggTarget, 0x3bf45dcd, Gadget, &eEggTarget::handler)
E_REGISTER_CLASS(eFlyingEgg, 0x3bf45ddf, Gadget, &eFlyingEgg::handler)

static GadgetMembers eggTargetMembers(&eEggTarget::_TypeInfo,
                                      {gadgetMember<&eEggTarget::boneName>(eEggTarget::BONE_NAME_KEY)});

// --- the target ---

eEggTarget::eEggTarget() = default;

eEggTarget::~eEggTarget()
{
    // Virtual calls made from a destructor resolve to this class, so the marks are cleared here by
    // eEggTarget's own setters, not a subclass's.
    leaveThrower();
}

eMultiTargetThrower* eEggTarget::getThrower() const
{
    return thrower;
}

void eEggTarget::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    // A thrower found by an earlier begin is kept while it lives. Nothing is added to its list
    // here; that waits for "setEnabled".
    if (!thrower) {
        eScene* scene = eScene::current();
        eNode* hero = scene ? scene->findNode(eString("$hero")) : nullptr;
        if (hero && hero->instanceOf(&Actor::_TypeInfo))
            thrower = static_cast<eMultiTargetThrower*>(
                static_cast<Actor*>(hero)->findGadget(&eMultiTargetThrower::_TypeInfo));
        else
            std::printf("eEggTarget::begin troubles : no eagle in scene\n");
    }
    bone = nullptr;
    if ((*boneName)[0]) {
        eNode* found = findNode(actor, boneName);
        if (!found)
            error("no bone was found : '%s'. actor was dumped to log.", *boneName);
        bone = found;
    }
    // Each property is looked up under the gadget's name, so a gadget named "egg" reads
    // "egg.maxCurrentTime". Without a state the defaults apply.
    maxCurrentTime = state ? state->getFloatProp(*(name + ".maxCurrentTime"), 5.0f) : 5.0f;
    xOffset = state ? state->getFloatProp(*(name + ".xOffset"), 0.0f) : 0.0f;
    yOffset = state ? state->getFloatProp(*(name + ".yOffset"), 0.0f) : 0.0f;
    zOffset = state ? state->getFloatProp(*(name + ".zOffset"), 0.0f) : 0.0f;
    offsetInLocal = state ? state->getBoolProp(*(name + ".offsetInLocal"), false) : false;
}

void eEggTarget::end(Actor* actor, State* state)
{
    leaveThrower();
    Gadget::end(actor, state);
}

void eEggTarget::leaveThrower()
{
    // Runs on "setDisabled", end, restart and destruction, often more than once for one target, so
    // removeTarget must accept a target that has already left. Without a thrower nothing happens
    // here, not even to the marks.
    if (eMultiTargetThrower* t = thrower) {
        setAsCurrentTarget(false);
        setAsEggTarget(false);
        t->removeTarget(this);
    }
}

int eEggTarget::getStatus(const eString& statusName, eObject* argument)
{
    if (statusName == "isCurrentTarget")
        return currentTarget;
    if (statusName == "isEggTarget")
        return eggTarget;
    return Gadget::getStatus(statusName, argument);
}

void eEggTarget::update(eAnimate* animation)
{
    currentTime += (animation ? animation->lastStep : 0.0f);
    // Writes the field directly, so a subclass's setAsCurrentTarget does not run on a lapse. With
    // a limit of 5 and steps of 2, the mark goes on the third update, at 6.
    if (currentTarget && currentTime >= maxCurrentTime)
        currentTarget = false;
}

void eEggTarget::restart()
{
    leaveThrower();
    // Cleared again by hand, because leaveThrower leaves the marks alone when there is no thrower.
    currentTarget = false;
    eggTarget = false;
    if (owner) {
        // Undoes what "setInvisible" did to the actor.
        owner->flags |= NODE_VISIBLE;
        owner->setNoCollisionFlags(0);
    }
}

void eEggTarget::setAsCurrentTarget(bool on)
{
    currentTarget = on;
    if (on)
        currentTime = 0.0f;
}

void eEggTarget::setAsEggTarget(bool on)
{
    eggTarget = on;
}

void eEggTarget::setBullet(Actor*) {}

Actor* eEggTarget::getBullet()
{
    return nullptr;
}

ePoint3 eEggTarget::getTargetPos()
{
    // A bone that is not a transform has no world position, so it falls through to the offset
    // rule.
    if (eNode* b = bone; b && b->instanceOf(&eTransform::_TypeInfo))
        return static_cast<eTransform*>(b)->world.position;
    if (!owner)
        return ePoint3(0.0f, 0.0f, 0.0f);
    const ePoint3 offset(xOffset, yOffset, zOffset);
    const eSRP& world = owner->world;
    // Only the rotation is applied to a local offset, not the scale. An offset of (0, 0, 50) that
    // is not local adds 50 to world z however the actor is turned.
    return world.position + (offsetInLocal ? world.rotation * offset : offset);
}

int eEggTarget::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumProperty("maxCurrentTime", nullptr, true);
            e->enumMsg("setEnabled", nullptr);
            e->enumMsg("setDisabled", nullptr);
            e->enumMsg("setInvisible", nullptr);
            e->enumStatus("isEggTarget", nullptr);
            for (const char* p : {"xOffset", "yOffset", "zOffset", "offsetInLocal"})
                e->enumProperty(p, nullptr, true);
            e->enumAutoSProp3("boneName", BONE_NAME_KEY, "");
        }
        return eObject::handler(self, msg);
    }
    auto* target = dynamic_cast<eEggTarget*>(self);
    if (target && msg->name == "setEnabled") {
        if (eMultiTargetThrower* t = target->getThrower())
            t->addTarget(target);
        return 1;
    }
    if (target && msg->name == "setDisabled") {
        target->leaveThrower();
        return 1;
    }
    if (target && msg->name == "setInvisible") {
        if (Actor* a = target->owner) {
            a->flags &= ~NODE_VISIBLE;
            // The target stays on the thrower's list with its marks unchanged; only the actor is
            // hidden. The mask 0x00FF includes the 0x80 bit that eFlyingEgg::hitTest passes as its
            // no-collide mask.
            a->setNoCollisionFlags(0x00FF);
        }
        return 1;
    }
    return eObject::handler(self, msg);
}

// --- the egg ---

namespace {

// Times 2 pi this is 65536, so a full turn is 65536 integer angle units and a quarter turn 16384.
constexpr float kUnitsPerRadian = 10430.378f;

// The egg's hit query: a sphere query that tells every actor it hits
// "touch", the egg's actor being the sender.
class SphereIA : public eSphereIsectAction {
public:
    explicit SphereIA(Actor* egg) : egg(egg) {}

    int isectActor(Actor* actor) override
    {
        // hitFlag covers the whole query, so it is set aside and cleared to learn whether this one
        // actor was hit. Otherwise each actor tested after the first hit would get "touch" too.
        // The earlier result is merged back below.
        const bool earlier = hitFlag;
        hitFlag = false;
        const int r = eSphereIsectAction::isectActor(actor);
        if (hitFlag && egg) {
            eMsg touch("touch");
            egg->send(actor, &touch);
        }
        hitFlag = hitFlag || earlier;
        return r;
    }

private:
    Actor* egg;
};

} // namespace

eFlyingEgg::eFlyingEgg() = default;
eFlyingEgg::~eFlyingEgg() = default;

template <class T>
bool eFlyingEgg::acceptObject(eMsg* msg, const char* what)
{
    // The thrower's messages are not declared, so a script may send them
    // with anything: an object of another class is refused.
    eRefCounter* p = msg->instanceOf(&eRefMsg::_TypeInfo) ? static_cast<eRefMsg*>(msg)->param : nullptr;
    // A null object, or a message that is not an eRefMsg, passes: only a real object of the wrong
    // class is refused.
    if (!p || p->instanceOf(&T::_TypeInfo))
        return true;
    warningf("eFlyingEgg in actor '%s': \"%s\" with an %s, not an %s, is ignored",
             owner ? *owner->getName() : "", what, p->getType()->name, T::_TypeInfo.name);
    return false;
}

void eFlyingEgg::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    collisionBox = actor ? actor->getALBox() : nullptr;
    mode = CARRIED;
}

void eFlyingEgg::enter(State* state)
{
    // Read on each enter, so a new state can change the flight of an egg already under way.
    auto f = [&](const char* key, float def) { return state ? state->getFloatProp(*(name + key), def) : def; };
    acceleration = f(".acceleration", 10.0f);
    maxVelocity = f(".maxVelocity", 400.0f);
    releaseTime = f(".releaseTime", 100.0f);
    extraVelocity = f(".extraVelocity", 400.0f);
    startZVelocity = f(".startZVelocity", 400.0f);
    endZVelocity = f(".endZVelocity", 400.0f);
    autoTargeting = state ? state->getBoolProp(*(name + ".autoTargeting"), false) : false;
    maxDistance = f(".maxDistance", 10000.0f);
}

int eFlyingEgg::getStatus(const eString& statusName, eObject* argument)
{
    if (statusName == "anyWorldCollision") {
        // Without an eagle there is no distance to measure: the last query
        // answers alone.
        eNode* e = eagle;
        // Being farther than maxDistance counts as a collision although nothing was touched, which
        // gives an egg that misses everything an end.
        if (e && owner && e->instanceOf(&eTransform::_TypeInfo) &&
            (static_cast<eTransform*>(e)->world.position - owner->world.position).length() > maxDistance)
            return 1;
        return worldCollision;
    }
    return Gadget::getStatus(statusName, argument);
}

void eFlyingEgg::restart()
{
    mode = CARRIED;
    target = nullptr;
    speed = 0.0f;
    releaseTimer = 0.0f;
    Actor* a = owner;
    collisionBox = a ? a->getALBox() : nullptr;
    // Without an eagle the egg stays where it is.
    eNode* e = eagle;
    if (a && e && e->instanceOf(&eTransform::_TypeInfo)) {
        const ePoint3 at = static_cast<eTransform*>(e)->world.position;
        a->local.position = at;
        // The world position is written as well because update starts its step from it, not from
        // the local one.
        a->world.position = at;
        a->dirtySphBound();
    }
}

void eFlyingEgg::update(eAnimate* animation)
{
    Actor* a = owner;
    if (!a)
        return;
    const float dt = animation ? animation->lastStep : 0.0f;
    frameStep = dt;
    eEggTarget* t = target;
    // The mark clears when an egg aimed at this target hits something, or when the target leaves
    // its thrower or restarts; the waiting egg then sets off.
    if (t && !t->isEggTarget() && mode == HOLDING)
        mode = FLYING;
    const ePoint3 p = a->world.position;
    ePoint3 next = p;

    if (mode == CARRIED) {
        // A frame without time keeps the velocity it carried.
        if (dt > 0.0f) {
            // Rate of movement since the last carried update: 30 units in a step of 0.1 gives 300.
            // This becomes the base velocity on release.
            velocity = (p - previousPosition) * (1.0f / dt);
            speed = velocity.length();
        }
        previousPosition = p;
        // The carrier places the egg, so there is neither a move nor a hit test.
        return;
    }
    if (mode == RELEASING) {
        releaseTimer += dt;
        if (releaseTime > 0.0f) {
            // Goes linearly from startZVelocity to endZVelocity: from 400 to 100 over 100, a timer
            // at 50 gives 250. The two clamps below hold it in that range when the end value is
            // not above the start value.
            dropVelocity = startZVelocity + releaseTimer * (endZVelocity - startZVelocity) / releaseTime;
            if (dropVelocity < endZVelocity)
                dropVelocity = endZVelocity;
            if (dropVelocity > startZVelocity)
                dropVelocity = startZVelocity;
        } else {
            // No release time: the release is over at once.
            dropVelocity = endZVelocity;
        }
        // The push is along the egg's own -y (forward) and -z (down), then added to the carried
        // velocity.
        const ePoint3 w = orientation * ePoint3(0.0f, -extraVelocity, -dropVelocity);
        const ePoint3 v = velocity + w;
        a->local.rotation = orientation;
        next = p + v * dt;
        // Only the horizontal part goes on as flying speed: v = (300, 400, -400) gives 500, which
        // flying then caps at maxVelocity.
        speed = std::sqrt(v.x * v.x + v.y * v.y);
        if (releaseTimer >= releaseTime) {
            // Stored only once the release is over; storing it on each step would add the push
            // again and again. The mode does not change here, so "fly" or another message has to
            // end the release.
            velocity = v;
            eMsg released("released");
            send(a, &released);
        }
    } else if (mode == FLYING) {
        speed += acceleration * dt;
        if (speed < 0.0f)
            speed = 0.0f;
        if (speed > maxVelocity)
            speed = maxVelocity;
        // From here velocity serves as a direction; speed holds the magnitude while flying.
        velocity = (velocity).normalize();
        const ePoint3 d = velocity;
        if (t && autoTargeting && t->isEggTarget()) {
            const ePoint3 toTarget = (t->getTargetPos() - p).normalize();
            // Three parts old heading to one part target direction, on each update whatever its
            // length. Heading +y with the target towards +x gives about (0.32, 0.95, 0), a bend of
            // some 18 degrees.
            const ePoint3 direction = (d * 0.75f + toTarget * 0.25f).normalize();
            velocity = direction * (speed * dt);
            next = p + velocity;
        } else {
            // Straight flight follows the orientation's -y axis, as set before this step's face().
            next = p + (orientation * ePoint3(0.0f, -speed, 0.0f)) * dt;
        }
        face();
        a->local.rotation = orientation;
    }

    // Reset on each update that gets past the carried branch, so a hit shows until the next such
    // update.
    worldCollision = false;
    eALBox* box = collisionBox;
    // HOLDING is above FLYING, so a waiting egg is tested too; a hit clears its target's mark and
    // the next update sets it flying. A hit does not stop the egg, which still moves to next.
    if (mode >= FLYING && box && hitTest(next)) {
        worldCollision = true;
        // Any hit clears the mark, whatever was struck. The target is read afresh, since "touch"
        // messages went out during hitTest.
        if (eEggTarget* aimed = target; aimed && aimed->isEggTarget())
            aimed->setAsEggTarget(false);
    }
    a->local.position = next;
    a->dirtySphBound();
}

void eFlyingEgg::face()
{
    const float h = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y);
    eQuat turn = orientation;
    // Near-vertical flight has no usable heading, so the old orientation stands in for the turn.
    // The added 3.14 points the egg's -y along the velocity: heading +y gives an angle of 0 and
    // thus a half turn.
    if (h > 0.001f)
        turn = eQuat(ePoint3(0.0f, 0.0f, 1.0f), int((std::atan2(velocity.x, velocity.y) + 3.14f) * kUnitsPerRadian),
                     true);
    orientation = turn;
    if (velocity.length() > 0.001f) {
        // Level flight gives -pi/2 + 1.57, practically no tilt; straight down gives about a
        // quarter turn.
        const eQuat tilt(ePoint3(1.0f, 0.0f, 0.0f), int((std::atan2(-h, velocity.z) + 1.57f) * kUnitsPerRadian),
                         true);
        orientation = tilt * turn;
    }
}

bool eFlyingEgg::hitTest(const ePoint3& pos)
{
    SphereIA query(owner);
    query.radius = kHitRadius;
    query.centre = pos;
    query.setNoCollideMask(0x80);
    // Keeps the thrower's actor out of the hits; restart even puts the egg at its position, well
    // inside kHitRadius. With no eagle set, nothing is excluded.
    query.excludedNode = eagle;
    return query.iterateColliders(collisionBox);
}

int eFlyingEgg::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumMsg("release", nullptr);
            e->enumMsg("fly", &eFloat::_TypeInfo);
            e->enumMsg("stop", nullptr);
            e->enumMsg("setVisible", nullptr);
            e->enumMsg("setInvisible", nullptr);
            e->enumEvent("released", nullptr);
            for (const char* p : {"maxVelocity", "acceleration", "endZVelocity", "startZVelocity", "extraVelocity",
                                  "maxDistance", "releaseTime", "autoTargeting"})
                e->enumProperty(p, nullptr, true);
            e->enumStatus("anyWorldCollision", nullptr);
        }
        return eObject::handler(self, msg);
    }
    auto* egg = dynamic_cast<eFlyingEgg*>(self);
    if (!egg)
        return eObject::handler(self, msg);
    Actor* a = egg->owner;
    if (msg->name == "aim_to") {
        // Only a target, or nothing: anything else is refused.
        if (!egg->acceptObject<eEggTarget>(msg, "aim_to"))
            return 1;
        egg->target = refParam<eEggTarget>(msg);
        if (eEggTarget* t = egg->target)
            t->setAsEggTarget(true);
        return 1;
    }
    if (msg->name == "stop") {
        egg->mode = CARRIED;
        return 1;
    }
    if (msg->name == "fly") {
        float x = 0.0f;
        getFloatParam(msg, x);
        // HOLDING needs both a non-zero value and a target, as only a target's mark can end the
        // wait. "fly" with 1 and no target flies at once, and so does a message without a number,
        // since x stays 0.
        egg->mode = (x == 0.0f || !egg->target) ? FLYING : HOLDING;
        return 1;
    }
    if (msg->name == "setVisible") {
        if (a) {
            a->setNoCollisionFlags(0);
            a->flags |= NODE_VISIBLE;
        }
        // Showing the egg also puts it back in its carrier's hands, ready to have its velocity
        // measured again.
        egg->mode = CARRIED;
        return 1;
    }
    if (msg->name == "setInvisible") {
        // Mode and collision flags stay, so a hidden egg in flight goes on moving and testing for
        // hits.
        if (a)
            a->flags &= ~NODE_VISIBLE;
        return 1;
    }
    if (msg->name == "orientation") {
        if (egg->acceptObject<eTransform>(msg, "orientation"))
            if (eTransform* node = refParam<eTransform>(msg))
                egg->orientation = node->world.rotation;
        return 1;
    }
    if (msg->name == "release") {
        // velocity is left alone: it still holds the last carried measurement, which the release
        // builds on.
        egg->releaseTimer = 0.0f;
        egg->mode = RELEASING;
        egg->dropVelocity = egg->startZVelocity;
        return 1;
    }
    if (msg->name == "eagle") {
        if (egg->acceptObject<eNode>(msg, "eagle"))
            egg->eagle = refParam<eNode>(msg);
        return 1;
    }
    if (msg->name == "albox") {
        // Replaces the actor's own box until the next begin or restart. A null box turns hit
        // testing off.
        if (egg->acceptObject<eALBox>(msg, "albox"))
            egg->collisionBox = refParam<eALBox>(msg);
        return 1;
    }
    return eObject::handler(self, msg);
}
