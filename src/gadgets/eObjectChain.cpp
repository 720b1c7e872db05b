/*
 * Keeps a pool of cloned actors as a ring and moves each one through a follower gadget in its own
 * script. The chain's begin spawns the clones, gives each its master and then its target, and sets
 * visibility and positions; after that, followers work out their owners' transforms in update from
 * the node they follow. Master must come before target, because a null target makes the follower
 * read the chain's active flag for its speed. Order is not stored as a list: headIndex plus a
 * place, wrapped by the member count, names a member, so passing on the lead changes indices and
 * targets while the array stays put.
 */
#include "gadgets/eObjectChain.h"

#include "collision/ALBox.h"
#include "core/Application.h"
#include "core/Cloner.h"
#include "core/fileio.h"
#include "core/Logf.h"
#include "core/messages.h"
#include "game/combat/energy.h"
#include "game/hero/waterphysics.h"
#include "gadgets/SplineBase.h"
#include "scene/Animate.h"
#include "scene/Factory.h"
#include "scene/Proxy.h"
#include "scene/sceneActions.h"
#include "script/Actor.h"
#include "script/State.h"
#include "script/actorScript.h"

#include <cmath>
#include <cstdio>
#include <cstring>

E_REGISTER_CLASS(eObjectChain, 0x204c4, Gadget, &eObjectChain::handler)
E_REGISTER_CLASS(eLookAtAndFollow, 0x204c5, Gadget, &eLookAtAndFollow::handler)

static GadgetMembers chainMembers(
    &eObjectChain::_TypeInfo,
    {
        gadgetMember<&eObjectChain::actorName>(eObjectChain::ACTOR_NAME_KEY),
        gadgetMember<&eObjectChain::maxObjectsInFactory>(eObjectChain::MAX_OBJECTS_IN_FACTORY_KEY),
        gadgetMember<&eObjectChain::visibleObjects>(eObjectChain::VISIBLE_OBJECTS_KEY),
    });

static GadgetMembers followMembers(&eLookAtAndFollow::_TypeInfo,
                                   {
                                       gadgetMember<&eLookAtAndFollow::minVel>(eLookAtAndFollow::MIN_VEL_KEY),
                                       gadgetMember<&eLookAtAndFollow::followScale>(eLookAtAndFollow::FOLLOW_SCALE_KEY),
                                   });

namespace {

// The quaternion's real part comes last, so this is no rotation, at the origin, at scale 1. It
// also stands in where an owner or a hero has no transform to read.
const eSRP kIdentity(eQuat(0, 0, 0, 1), ePoint3(0, 0, 0), 1.0f);

// Null without a running application, and callers pass that on: a head whose target message
// carries null drops its target and cruises.
eNode* currentHero()
{
    return eApplication::_Current ? eApplication::_Current->getHero() : nullptr;
}

// Never negative, also for a negative a (C++'s % keeps a's sign).
int ringIndex(int a, int count)
{
    // The count must not be zero. With 10 members, 12 gives 2 directly, while -1 leaves a
    // remainder of -1 and is lifted to 9.
    const int r = a % count;
    return r < 0 ? r + count : r;
}

// A file the cache does not hold must be on the disc, so that a missing
// one is this gadget's error, naming it.
bool actorFileThere(const eString& name)
{
    // A name starting with '?' or one the factory already holds passes without a look at the disc.
    const char* n = *name;
    if (n[0] == '?' || theFactory.find(name, &loadActor))
        return true;
    // The folder test comes before any file is probed, so a name that leads out of the disc folder
    // is refused whether or not the file exists.
    if (!eFS::staysInDiscFolder(n))
        return false;
    // A name containing ".def" is looked up as it stands; any other is looked up under the build
    // path.
    return std::strstr(n, ".def") ? eFS::fileExists(n) : eFS::fileExists(*(eFS::getBuildPath() + n));
}

// Gives the local, world and initial transforms the same value, so they agree before the
// follower's first update.
void placeMember(Actor* member, const eSRP& at)
{
    // A member without a broad-phase box is placed all the same.
    if (eALBox* box = member->getALBox())
        box->setPos(at.position);
    member->setLocalSRP(at);
    member->dirtySphBound();
    member->setWorld(at);
    member->setInitialSRP(at);
}

// The shared-energy switch is raised only while the members are cloned.
struct SharedEnergy {
    // The destructor lowers the switch on every way out of the scope, exceptions included. It sets
    // false rather than the earlier value, so these scopes must not be nested.
    SharedEnergy() { eEnergy::_StaticPerClass = true; }
    ~SharedEnergy() { eEnergy::_StaticPerClass = false; }
};

} // namespace

// ---- eObjectChain

eObjectChain::eObjectChain() = default;

eObjectChain::~eObjectChain()
{
    // A chain that dies without its end must not stay among the scene's
    // commitables.
    if (eScene* scene = commitScene)
        scene->removeCommitable(this);
}

// Place 0 is the head, and a place beyond the last wraps round: with 10 members and the head at 3,
// place 8 is index 11 % 10 = 1. The empty chain is turned away first, since ringIndex would divide
// by zero.
Actor* eObjectChain::memberAt(int place) const
{
    if (members.count <= 0)
        return nullptr;
    return members[ringIndex(headIndex + place, members.count)];
}

// Loads one prototype, prepares it once, and clones it maxObjectsInFactory times, so flags and
// transforms set on the prototype are in place before any copy is made. Called by begin under
// SharedEnergy, and only while the pool is empty.
void eObjectChain::spawn()
{
    if (!actorFileThere(actorName))
        error("cannot load actor : %s", *actorName);
    eRef<eRefCounter> loaded = theFactory.clone(actorName, &loadActor);
    // The lines below use the loaded object without another check, so error must not return here.
    if (!loaded || !loaded->instanceOf(&Actor::_TypeInfo))
        error("cannot load actor : %s", *actorName);
    eRef<Actor> prototype(static_cast<Actor*>(static_cast<eRefCounter*>(loaded)));
    loaded = nullptr;
    eProxy::uploadProxies(prototype, 0xFFFFFFFFu, true);
    // The members lie outside the level's commit and are placed in world
    // space by their followers.
    prototype->flags |= NODE_TRANSIENT;
    // Followers write world values into the local transform, which is right only while the
    // parent's transform is not added on top.
    prototype->flags &= ~PIVOT_SRP_INHERIT;
    prototype->dirtySphBound();
    prototype->setInitialSRP(kIdentity);
    prototype->setLocalSRP(kIdentity);
    prototype->setWorld(kIdentity);

    if (maxObjectsInFactory > 0)
        members.create(0, maxObjectsInFactory);
    for (int i = 0; i < maxObjectsInFactory; ++i) {
        // A cloner of its own per copy: the copies share nothing but what
        // the share switch makes shared.
        eCloner cloner(eCloner::ShareData);
        eRef<Actor> copy(cloner.clone(static_cast<Actor*>(prototype)));
        char memberName[256];
        // The index is padded to two places with a blank: a prototype named "torp" gives "torp 0"
        // to "torp 9", then "torp10".
        std::snprintf(memberName, sizeof memberName, "%s%2d", *prototype->getName(), i);
        copy->setName(memberName);
        // The copy's script begins before it has a master or a target; both arrive by message from
        // the chain's begin once the pool is complete.
        copy->begin();
        compileScene(copy);
        members.add(copy);
    }
}

void eObjectChain::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    // A second begin without an end between them keeps the existing members and only sets them up
    // again.
    if (members.count == 0) {
        SharedEnergy shared;
        spawn();
    }

    eScene* scene = eScene::current();
    if (!scene)
        error("no scene for the chain's members");
    // The group goes under the scene's direct child "global_env" if that is a group, otherwise
    // under the scene itself. The search for an existing group starts from the same parent, so
    // later chains find the one made here.
    eGroup* parent = scene;
    for (int i = 0; i < scene->getNumChildren(); ++i) {
        eNode* child = scene->getIthChild(i);
        if (child->name == "global_env" && child->instanceOf(&eGroup::_TypeInfo)) {
            parent = static_cast<eGroup*>(child);
            break;
        }
    }
    eNode* group = findNode(parent, eString("chain_object_group"));
    if (!group || !group->instanceOf(&eGroup::_TypeInfo)) {
        eRef<eGroup> made(new eGroup);
        made->setName("chain_object_group");
        parent->attachChild(made, -1);
        group = made;
    }
    chainGroup = static_cast<eGroup*>(group);

    // All members get their master before setupOrder sends the first target, because a null target
    // is answered by reading the master's active flag.
    for (Actor* member : members) {
        chainGroup->attachChild(member, -1);
        member->flags |= NODE_ENABLED;
        eRefMsg master("eObjectChain_setMaster", this);
        send(member, &master);
    }
    if (members.count > 0)
        setupNoCollisionFlags(chainGroup);
    headIndex = 0;
    tailIndex = members.count - 1;
    setupOrder();
    setupVisibility();
    setupPositions(false);
    // With no committed head, a restart keeps the current head and lines the members up from the
    // owner instead of the hero.
    committedHeadIndex = -1;
    // Registers once per scene: a repeated begin in the same scene changes nothing, and a change
    // of scene leaves the old one before joining the new.
    if (scene != commitScene.get()) {
        if (eScene* old = commitScene)
            old->removeCommitable(this);
        scene->addCommitable(this);
        commitScene = scene;
    }
}

void eObjectChain::end(Actor* actor, State* state)
{
    for (Actor* member : members) {
        // Holds the member through detach, which may drop the parent's reference to it.
        eRef<Actor> keep(member);
        member->detach();
    }
    // With the count back at zero, the next begin spawns a new pool.
    members.create(0, 0);
    Gadget::end(actor, state);
    if (eScene* scene = commitScene)
        scene->removeCommitable(this);
    commitScene = nullptr;
}

// Walks the ring once from the head. With 10 members and the head at 3, member 3 gets the hero, 4
// gets 3, 0 gets 9 and 2 gets 1. This rewrites all targets, so it also undoes whatever addToEnd
// changed since the last call.
void eObjectChain::setupOrder()
{
    const int count = members.count;
    for (int k = headIndex; k < headIndex + count; ++k) {
        const int idx = ringIndex(k, count);
        Actor* member = members[idx];
        member->flags |= NODE_ENABLED;
        eNode* target = idx == headIndex ? currentHero() : static_cast<eNode*>(members[idx == 0 ? count - 1 : idx - 1]);
        eRefMsg msg("eObjectChain_setTarget", target);
        send(member, &msg);
    }
}

void eObjectChain::setupVisibility()
{
    const int count = members.count;
    for (int j = 0; j < count; ++j) {
        Actor* member = members[ringIndex(headIndex + j, count)];
        // Zero or less hides the whole chain, and a number above the member count shows all of it.
        if (j <= visibleObjects - 1)
            member->flags |= NODE_VISIBLE;
        else
            member->flags &= ~NODE_VISIBLE;
    }
}

// The hero replaces the owner as base only if he is a transform; otherwise the line still starts
// at the owner. Places 0, 1 and 2 land 0, 300 and 600 units along the base's +y, all with the
// base's rotation and scale 1.
void eObjectChain::setupPositions(bool fromHero)
{
    eSRP base = owner ? owner->getWorldSRP() : kIdentity;
    if (committedHeadIndex >= 0 || fromHero) {
        eNode* hero = currentHero();
        if (hero && hero->instanceOf(&eTransform::_TypeInfo))
            base = static_cast<eTransform*>(hero)->getWorldSRP();
    }
    const int count = members.count;
    for (int j = 0; j < count; ++j) {
        ePoint3 along;
        base.rotation.xform(along, ePoint3(0.0f, kLinkLength * float(j), 0.0f));
        placeMember(members[ringIndex(headIndex + j, count)], eSRP(base.rotation, base.position + along, 1.0f));
    }
}

// Changes just two targets: the new head's and the moved member's. With 10 members, head 0 and
// tail 9, moving member 0 makes 1 the head, lets 0 follow 9 and makes 0 the tail, so index order
// and follow order still agree.
void eObjectChain::addToEnd(Actor* actor)
{
    const int count = members.count;
    int idx = -1;
    for (int i = 0; i < count && idx < 0; ++i)
        if (members[i] == actor)
            idx = i;
    // Only a member moves to the end: anything else would leave the tail
    // outside the members.
    if (idx < 0)
        return;
    // Taken before tailIndex changes, since the moved member must follow the previous tail and not
    // itself.
    const int oldTail = tailIndex;
    headIndex = headIndex + 1 >= count ? 0 : headIndex + 1;
    eRefMsg lead("eObjectChain_setTarget", currentHero());
    send(members[headIndex], &lead);
    eRefMsg follow("eObjectChain_setTarget", members[oldTail]);
    send(actor, &follow);
    tailIndex = idx;
    // The window of shown members moves on with the head: with 2 visible and the new head at 1,
    // index 1 + 2 - 1 = 2 comes into view.
    if (visibleObjects > 0)
        members[ringIndex(headIndex + visibleObjects - 1, count)]->flags |= NODE_VISIBLE;
}

// The count is read again on each pass and the member is held during its send, so a handler that
// removes members neither overruns the array nor frees the receiver in mid-message.
void eObjectChain::tellAll(const char* name)
{
    eMsg msg(name);
    for (int i = 0; i < members.count; ++i) {
        eRef<Actor> keep(members[i]);
        send(keep, &msg);
    }
}

void eObjectChain::commit()
{
    // A chain at rest records -1, so a later restart neither moves the head nor starts the line at
    // the hero.
    committedHeadIndex = active ? headIndex : -1;
}

void eObjectChain::restart()
{
    if (committedHeadIndex >= 0 && members.count > 0) {
        // The tail is derived from the head and not recorded: head 3 of 10 gives (3 + 9) % 10 = 2.
        // Both must be set before the three setup calls, which count from headIndex.
        headIndex = ringIndex(committedHeadIndex, members.count);
        tailIndex = ringIndex(headIndex + members.count - 1, members.count);
    }
    active = false;
    setupOrder();
    setupVisibility();
    setupPositions(false);
}

// Answers "enum" before self is used as a chain, so the property list needs no instance here.
// Returns 1 for a handled message and -1 for a refused one; the rest goes to eObject.
int eObjectChain::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumAutoSProp3("actorName", ACTOR_NAME_KEY, "objects\\torpeda\\scripts\\torpeda_level16.def");
            e->enumAutoIProp3("maxObjectsInFactory", MAX_OBJECTS_IN_FACTORY_KEY, 10);
            e->enumAutoIProp3("visibleObjects", VISIBLE_OBJECTS_KEY, 2);
            e->enumMsg("deactivate", nullptr);
            e->enumMsg("activate", nullptr);
        }
        return eObject::handler(self, msg);
    }
    auto* chain = static_cast<eObjectChain*>(self);
    if (!chain)
        return eObject::handler(self, msg);
    if (msg->name == "activate") {
        // Activation keeps the current head, lines the members up from the hero, and only then
        // tells them to start, so they move off from their new places.
        chain->setupOrder();
        chain->setupVisibility();
        chain->setupPositions(true);
        chain->tellAll("enable_all");
        chain->active = true;
        return 1;
    }
    if (msg->name == "deactivate") {
        chain->tellAll("disable_all");
        chain->active = false;
        return 1;
    }
    if (msg->name == "eObjectChain_add_to_end") {
        Actor* member = refParam<Actor>(msg);
        if (!member) {
            warningf("eObjectChain: \"eObjectChain_add_to_end\" without a member actor is ignored");
            return -1;
        }
        chain->addToEnd(member);
        return 1;
    }
    return eObject::handler(self, msg);
}

// ---- eLookAtAndFollow

eLookAtAndFollow::eLookAtAndFollow() = default;
eLookAtAndFollow::~eLookAtAndFollow() = default;

// Yaw about z comes from the x and y parts, pitch about x from the height over their length. A d
// of (0, 300, 0) gives two zero angles and no turn; (300, 0, 0) gives a quarter turn of yaw. A
// zero d also gives no turn, as atan2(0, 0) is 0.
eQuat eLookAtAndFollow::lookAt(const ePoint3& d)
{
    const int a = eSplineBase::toAngle16(std::atan2(d.x, d.y));
    const eQuat yaw(ePoint3(0.0f, 0.0f, 1.0f), a, true);
    const int b = -eSplineBase::toAngle16(std::atan2(d.z, std::sqrt(d.x * d.x + d.y * d.y)));
    const eQuat pitch(ePoint3(1.0f, 0.0f, 0.0f), b, true);
    return pitch * yaw;
}

// Distance is clamped to 150..300 and mapped to t in 0..1, then eased by a square. At 225 with
// followScale 0.3, t is 0.5 and the scale is 0.3 + 0.7 * 0.25 = 0.475.
float eLookAtAndFollow::headScale(float dist, float followScale)
{
    const float c = dist < 150.0f ? 150.0f : dist > 300.0f ? 300.0f : dist;
    const float t = (c - 150.0f) / 150.0f;
    return followScale + (1.0f - followScale) * (1.0f - t) * (1.0f - t);
}

void eLookAtAndFollow::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    frameTime = 1.0f;
    // Looked up on the follower's own actor; without one it stays null, and contact sends that
    // null on.
    waterPhysics = actor ? static_cast<eWaterPhysics*>(actor->findGadget(&eWaterPhysics::_TypeInfo)) : nullptr;
}

void eLookAtAndFollow::restart()
{
    frameTime = 1.0f;
    // Master and target are kept: the chain sends new targets in its own restart.
    activity = false;
}

int eLookAtAndFollow::getStatus(const eString& statusName, eObject* argument)
{
    if (statusName == "isFirst") {
        eNode* t = target;
        return !t || t == currentHero();
    }
    return Gadget::getStatus(statusName, argument);
}

// Tells the owner's script first, then hands the hero this actor's water physics, asks for his and
// passes the answer to the owner. Both are held throughout, because any of these messages may run
// script that lets go of them.
void eLookAtAndFollow::contact(eNode* hero)
{
    eRef<Actor> keepOwner(owner);
    eRef<eNode> keepHero(hero);
    eMsg reached("targetContact");
    send(owner, &reached);
    eRefMsg previous("set_prevParentDynamics", waterPhysics.get());
    send(hero, &previous);
    // The message goes out carrying this actor's own water physics, so if the hero's side leaves
    // the parameter alone, the owner gets its own reference back.
    eRefMsg dynamics("get_Dynamics", waterPhysics.get());
    send(hero, &dynamics);
    eRefMsg back("set_prevParentDynamics", dynamics.param);
    send(owner, &back);
}

// Picks one of three motions by target: the hero, another node, or none. The transform is worked
// out in local copies and written once at the end. The time step is recorded even while the
// follower is inactive.
void eLookAtAndFollow::update(eAnimate* animation)
{
    frameTime = animation ? animation->lastStep : 0.0f;
    if (!activity || !owner)
        return;
    eObjectChain* chain = master;
    eNode* followed = target;
    // Read afresh on each update, so a member without a target sets off or stops as soon as the
    // chain's active flag changes.
    if (!followed)
        speed = chain && chain->active ? minVel : 0.0f;

    const eSRP& world = owner->getWorldSRP();
    eQuat R = world.rotation;
    ePoint3 P = world.position;
    float S = followScale;
    eNode* hero = currentHero();
    if (followed && followed == hero) {
        const eSRP heroAt = followed->instanceOf(&eTransform::_TypeInfo)
                                ? static_cast<eTransform*>(followed)->getWorldSRP()
                                : kIdentity;
        // The fraction applies per update, whatever the time step: after two updates 0.7 * 0.7 =
        // 0.49 of the turn is left if the hero holds still.
        R.slerp(R, heroAt.rotation, 0.3f);
        const ePoint3 d = P - heroAt.position;
        const float dist = d.length();
        // At distance zero there is no direction, and a zero vector avoids the division.
        const ePoint3 u = dist != 0.0f ? d * (1.0f / dist) : ePoint3(0, 0, 0);
        // With minVel 30 and a time step of 1, the head covers 30 units, and contact fires once
        // the hero is within that same reach.
        const float step = minVel * frameTime;
        if (dist <= step)
            contact(followed);
        P = P - u * step;
        S = headScale(dist, followScale);
    } else if (followed) {
        const ePoint3 ahead = followed->instanceOf(&eTransform::_TypeInfo)
                                  ? static_cast<eTransform*>(followed)->getWorldSRP().position
                                  : ePoint3(0, 0, 0);
        // The place depends on the member ahead alone, not on minVel: the follower keeps its
        // bearing from that member and is set exactly one link away along it.
        R = lookAt(P - ahead);
        ePoint3 back;
        R.xform(back, ePoint3(0.0f, eObjectChain::kLinkLength, 0.0f));
        P = ahead + back;
        S = followScale;
    } else {
        ePoint3 step;
        R.xform(step, ePoint3(0.0f, -speed * frameTime, 0.0f));
        P = P + step;
        S = 1.0f;
    }
    // The owner may have gone with the contact's messages.
    if (!owner)
        return;
    // World values are written as local ones, which relies on spawn clearing PIVOT_SRP_INHERIT on
    // the prototype.
    owner->setLocalSRP(eSRP(R, P, S));
    owner->dirtySphBound();
}

// A message that carries no reference counts as a null target: it clears the target and sets the
// cruising speed. A refused object leaves both target and speed as they were.
bool eLookAtAndFollow::setTargetFrom(eMsg* msg)
{
    eRefCounter* p = msg->instanceOf(&eRefMsg::_TypeInfo) ? static_cast<eRefMsg*>(msg)->param : nullptr;
    if (p && !p->instanceOf(&eNode::_TypeInfo)) {
        warningf("eLookAtAndFollow: \"eObjectChain_setTarget\" with an %s, not a node, is ignored",
                 p->getType()->getName());
        return false;
    }
    target = static_cast<eNode*>(p);
    if (!p) {
        eObjectChain* chain = master;
        speed = chain && chain->active ? minVel : 0.0f;
    }
    return true;
}

int eLookAtAndFollow::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumAutoFProp3("minVel", MIN_VEL_KEY, 30.0f);
            e->enumAutoFProp3("followScale", FOLLOW_SCALE_KEY, 0.3f);
            e->enumMsg("addToEnd", nullptr);
            e->enumMsg("activate", nullptr);
            e->enumMsg("deactivate", nullptr);
            e->enumMsg("startMovement", nullptr);
            e->enumStatus("isFirst", nullptr);
            e->enumEvent("disableActivity", nullptr);
            e->enumEvent("enableActivity", nullptr);
            e->enumEvent("targetContact", nullptr);
        }
        return eObject::handler(self, msg);
    }
    auto* g = static_cast<eLookAtAndFollow*>(self);
    if (!g)
        return eObject::handler(self, msg);
    if (msg->name == "startMovement") {
        // Sets the flag on the shared chain, so one member starts cruising for all that have no
        // target, and the next commit records the head.
        if (eObjectChain* chain = g->master)
            chain->active = true;
        return 1;
    }
    if (msg->name == "activate" || msg->name == "deactivate") {
        g->activity = msg->name == "activate";
        return 1;
    }
    if (msg->name == "addToEnd") {
        eObjectChain* chain = g->master;
        if (chain && g->owner) {
            // The follower only asks; the chain checks membership and sends the new targets back
            // as messages.
            eRefMsg ask("eObjectChain_add_to_end", g->owner);
            g->send(chain, &ask);
        }
        return 1;
    }
    if (msg->name == "eObjectChain_setTarget")
        return g->setTargetFrom(msg) ? 1 : -1;
    if (msg->name == "eObjectChain_setMaster") {
        eRefCounter* p = msg->instanceOf(&eRefMsg::_TypeInfo) ? static_cast<eRefMsg*>(msg)->param : nullptr;
        // The type is checked before the cast below; null passes and clears the master.
        if (p && !p->instanceOf(&eObjectChain::_TypeInfo)) {
            warningf("eLookAtAndFollow: \"eObjectChain_setMaster\" with an %s, not an eObjectChain, is ignored",
                     p->getType()->getName());
            return -1;
        }
        g->master = static_cast<eObjectChain*>(p);
        return 1;
    }
    // Passes the chain's call on as a script event and leaves activity alone; that changes through
    // "activate", "deactivate" and restart.
    if (msg->name == "disable_all" || msg->name == "enable_all") {
        if (g->owner) {
            eMsg event(msg->name == "enable_all" ? "enableActivity" : "disableActivity");
            g->send(g->owner, &event);
        }
        return 1;
    }
    return eObject::handler(self, msg);
}
