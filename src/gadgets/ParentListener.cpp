/*
 * Carries a rider actor on a parent actor. The parent's gadget finds the rider's listener at
 * begin; on "linkToMe" it fills in the listener's link fields and activates it, and from then on
 * the listener moves the rider in its own update. The references between the two are weak, so
 * either may die during a ride. When the parent changes state, a table from its tracks to the
 * rider's picks the matching animation and leaves it as a request in the listener. A commit notes
 * whether a ride is on, and restart uses that note to put the mount back and ask for the ride
 * again.
 */
#include "gadgets/ParentListener.h"

#include "ai/naviPoint.h"
#include "core/Application.h"
#include "core/cameraMath.h"
#include "core/messages.h"
#include "game/combat/PowerUp.h"
#include "game/hero/history.h"
#include "gadgets/LookAtCtrl.h"
#include "game/hero/hshape_tri.h"
#include "game/hero/nodes.h"
#include "scene/Animate.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "scene/Zone.h"
#include "scene/sceneActions.h"
#include "script/Actor.h"
#include "script/Anim.h"
#include "script/State.h"

#include <cmath>
#include <cstdio>

E_REGISTER_CLASS(eParentListener, 0x2cdf, Gadget, &eParentListener::handler)
E_REGISTER_CLASS(eHeroParent, 0x2cde, Gadget, &eHeroParent::handler)

static GadgetMembers listenerMembers(&eParentListener::_TypeInfo,
                                     {gadgetMember<&eParentListener::pressOtoUseEnabled>(
                                         eParentListener::PRESS_O_TO_USE_ENABLED)});
// The keys are the ones the handler's "enum" answer gives with each property name, so a new
// property needs both an entry here and one there.
static GadgetMembers parentMembers(
    &eHeroParent::_TypeInfo,
    {
        gadgetMember<&eHeroParent::childName>(eHeroParent::CHILD_NAME),
        gadgetMember<&eHeroParent::linkBone>(eHeroParent::LINK_BONE),
        gadgetMember<&eHeroParent::enableNoCollide>(eHeroParent::ENABLE_NO_COLLIDE),
        gadgetMember<&eHeroParent::checkPowerUps>(eHeroParent::CHECK_POWER_UPS),
        gadgetMember<&eHeroParent::playAnims>(eHeroParent::PLAY_ANIMS),
        gadgetMember<&eHeroParent::checkRanges>(eHeroParent::CHECK_RANGES),
        gadgetMember<&eHeroParent::warnIfNoAnims>(eHeroParent::WARN_IF_NO_ANIMS),
        gadgetMember<&eHeroParent::lnkInterpEnabled>(eHeroParent::LNK_INTERP_ENABLED),
        gadgetMember<&eHeroParent::heroInvisibleForEnemies>(eHeroParent::IS_HERO_INVISIBLE_FOR_ENEMIES),
    });

namespace {

// The names "setDieType" accepts. No entry may use 0, because deathTypeOf returns it for an
// unknown name.
const struct {
    const char* name;
    int number;
} kDeathTypes[] = {
    {"DEATH_NORMAL", 1},    {"DEATH_HURT_GROUND", 2}, {"DEATH_LAVA", 3},
    {"DEATH_WATER", 4},     {"DEATH_PRECIPICE", 5},   {"DEATH_SNOWBOARD", 7},
};

// Places node at the world placement w (its own scale kept): its local
// placement relative to its parent transform, and its world one at once,
// so that what reads it later in this update sees where it is.
void placeAt(eTransform* node, const ePoint3& position, const eQuat& rotation)
{
    // The parent's world placement is taken off to get the local one; without a parent transform
    // the two are the same.
    eSRP w(rotation, position, node->world.scale);
    eSRP local = w;
    if (eTransform* up = node->getParentTransform())
        local = w - up->getWorldSRP();
    // The subtraction works on whole placements, scale included; putting the node's own local
    // scale back keeps a placement repeated every frame from changing its size.
    local.scale = node->local.scale;
    node->setLocalSRP(local);
    node->setWorld(w);
    node->dirtySphBound();
}

// Marks the tracks the states of a tree play in the parent.
class MarkRequiredTracks : public StateAction {
public:
    // Keeps a reference to the caller's vector, so that vector must outlive the traversal and
    // already have one entry per parent track.
    MarkRequiredTracks(Anim* anim, Actor* parent, std::vector<bool>& required)
        : anim(anim), parent(parent), required(required)
    {
    }
    void action(State* s) override
    {
        // A state without a track of its own gives no usable index; the range test keeps such a
        // result from writing outside the vector.
        const int track = anim->findTrackIDByState(s, parent);
        if (track >= 0 && track < int(required.size()))
            required[size_t(track)] = true;
    }

private:
    Anim* anim;
    Actor* parent;
    std::vector<bool>& required;
};

// Shared by all listeners, so the notice about "attach" is printed once per run and not once per
// rider.
bool printedAttachDeprecated = false;

} // namespace

// ---- eParentListener

eParentListener::eParentListener() : query(std::make_unique<eMurokIA>()) {}

eParentListener::~eParentListener()
{
    history = nullptr;
}

// The way all events of the ride reach the rider's script: the message goes to the listener's own
// actor, and without an owner it is dropped.
void eParentListener::raise(const char* event)
{
    if (!owner)
        return;
    eMsg msg(event);
    send(owner, &msg);
}

// Binds the rider's own gadgets and starts unlinked. The Anim gadget is required; the history and
// the power-up manager may be missing, and their users test for null.
void eParentListener::begin(Actor* actor, State* s)
{
    Gadget::begin(actor, s);
    linkedActor = nullptr;
    linkNode = nullptr;
    auto* anim = actor ? static_cast<Anim*>(actor->findGadget(&Anim::_TypeInfo)) : nullptr;
    if (!anim)
        error("confused : no anim gadget found in actor.");
    animGadget = anim;
    active = false;
    state = s;
    history = static_cast<eHistory*>(findGadget(s, &eHistory::_TypeInfo));
    // Setting up the hull query is put off to the first update that runs while linked.
    firstUpdate = true;
    naviJumpEnabled = false;
    steeringEnabled = true;
    powerUps = static_cast<ePowerUpManager*>(actor->findGadget(&ePowerUpManager::_TypeInfo));
}

int eParentListener::getStatus(const eString& name, eObject* argument)
{
    if (name == "jumpToNavi")
        return naviJumpEnabled;
    return Gadget::getStatus(name, argument);
}

// Freezes the remembered state for the length of a ride: states entered while a parent is linked
// do not replace it.
void eParentListener::enter(State* s)
{
    if (!linkedActor)
        state = s;
}

// Drops the link without raising "unlink", so the rider's script gets no event from here. A
// pending animation is cancelled too, or it would play at the first update of the next ride.
void eParentListener::restart()
{
    linkNode = nullptr;
    linkedActor = nullptr;
    active = false;
    animRequest.track = -1;
    steeringEnabled = true;
}

// The target and the flag are set before the event goes out, so a script that answers
// "jumpToParentNavi" by asking for the status "jumpToNavi" already finds it on.
void eParentListener::enableNavi(const ePoint3& point, Actor* noCollide)
{
    naviTarget = point;
    naviJumpEnabled = true;
    noCollisionActor = noCollide;
    raise("jumpToParentNavi");
}

void eParentListener::disableNavi()
{
    naviJumpEnabled = false;
    noCollisionActor = nullptr;
}

// Needs linkNode and linkedActor set beforehand. The node is read after the event, so if the
// rider's script drops the link while handling it, nothing is left to ease towards and the rest is
// skipped.
void eParentListener::activate()
{
    active = true;
    raise("linkToParent");
    eTransform* node = linkNode;
    if (!owner || !node)
        return;
    // Where the rider will be a frame on: the ease starts there.
    const float dt = owner->lastStep;
    ePoint3 p = owner->getWorldSRP().position;
    if (eHistory* h = history)
        p = p + h->velocity * dt;
    // Example: the rider at x = 100 with velocity 2 and a step of 1 is expected at 102; with the
    // node at 110 the offset is -8, and the ease starts from 110 - 8 = 102 without a jump.
    linkOffset = p - node->getWorldSRP().position;
    startRotation = owner->getWorldSRP().rotation;
    // Timer and duration count in the same units as lastStep; update eases until their ratio
    // reaches 1.
    linkTimer = 0.0f;
    linkDuration = 15.0f;
    query->excludedNode = linkedActor.get();
}

// The fields are cleared before the event, so a script handling "unlink" already sees the rider as
// free and may link him again without that being undone here.
void eParentListener::unlink()
{
    linkNode = nullptr;
    linkedActor = nullptr;
    active = false;
    raise("unlink");
}

// Rounds down, within 1 to 5: a move of 35 units gives 3 queries, 9 units give 1 and 80 units give
// 5. The negated comparison also sends a NaN length to 1, and the upper limit is tested before the
// conversion, so a huge length never reaches the int cast.
int eParentListener::sweepCount(float length)
{
    const float steps = length / kSweepStep;
    if (!(steps >= 1.0f))
        return 1;
    return steps >= float(kMaxSweeps) ? kMaxSweeps : int(steps);
}

// Tests the rider's hull at points along a straight move, so that a fast parent does not carry him
// past a pickup between two frames.
void eParentListener::sweep(const ePoint3& from, const ePoint3& step)
{
    const int n = sweepCount(step.length());
    lastSweeps = n;
    eALBox* box = owner->getALBox();
    eMurokIA& q = *query;
    // Outside the collision world, or without a hull, there is nothing to
    // meet.
    if (!box || !q.hull.get())
        return;
    // The parent may have died since the link: only a live one is skipped.
    q.excludedNode = linkedActor.get();
    // Starts at 1 because the starting point is not tested again, and ends exactly on the full
    // step: with n = 3 the hull is tested at 1/3, 2/3 and 3/3 of the way.
    for (int k = 1; k <= n; ++k) {
        q.setPosition(from + step * (float(k) / float(n)));
        q.beginIsect();
        q.iterateColliders(box);
        q.closeIsect(0);
    }
}

// One frame of the ride, in a fixed order: end it if the parent is gone, start a requested
// animation, place the rider, then refresh the history and sweep the distance covered.
void eParentListener::update(eAnimate* animation)
{
    eTransform* node = linkNode;
    if (!active || !owner)
        return;
    if (!node || !linkedActor) {
        // The parent or its bone died under the rider: the ride is over.
        unlink();
        return;
    }
    const float dt = animation ? animation->lastStep : owner->lastStep;
    // The query is set up once per begin. It goes on after a hit, so one pickup does not hide the
    // next.
    if (firstUpdate) {
        firstUpdate = false;
        query->initialize(owner);
        query->continueAfterHit = 1;
        query->actorsOnly = true;
    }
    owner->setRate(1.0f, 0.0f);
    // A request is played once; resetting the track to -1 keeps the animation from starting over
    // each frame.
    if (animRequest.track >= 0) {
        if (Anim* anim = animGadget)
            anim->playTrack(animRequest.track, animRequest.blendTime, animRequest.startTime, animRequest.easeIn,
                            animRequest.easeOut);
        animRequest.track = -1;
    }
    linkTimer += dt;
    const float f = linkTimer / linkDuration;
    // Copied before placeAt moves the owner, since the sweep below needs the old position as its
    // start.
    const ePoint3 p0 = owner->getWorldSRP().position;
    const eSRP& at = node->getWorldSRP();
    // The offset shrinks while the node itself moves on, so the rider closes in on a moving
    // target. With a duration of 15 and 5 units passed, f is 1/3 and ease gets 2/3; the same e
    // scales the offset and, as 1 - e, drives the turn. From f = 1 on he sits exactly on the node.
    if (interpolateLink && f < 1.0f) {
        const float e = ease(1.0f - f, 0.5f, 0.5f);
        eQuat r;
        r.slerp(startRotation, at.rotation, 1.0f - e);
        placeAt(owner, at.position + linkOffset * e, r);
    } else {
        placeAt(owner, at.position, at.rotation);
    }
    eHistory* h = history;
    // The velocity comes from the distance between the rider's previous place and the node,
    // divided by the step: 6 units in a step of 2 give 3. A later activate uses it to predict
    // where he will be.
    if (h) {
        h->setCameraPivotPoint(owner->getWorldSRP().position);
        // A paused rider (no time passed) keeps the velocity it had.
        if (dt > 0.0f)
            h->velocity = (at.position - owner->previousWorld.position) * (1.0f / dt);
    }
    if (checkPowerUps)
        sweep(p0, at.position - p0);
}

// Answers the messages meant for the rider's side of the link and passes the rest on to Gadget.
int eParentListener::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumMsg("attach", nullptr);
            e->enumMsg("detach", nullptr);
            e->enumMsg("playParentAnim", nullptr);
            for (const char* event : {"linkToParent", "unlink", "throwBoomerang", "acquireTarget", "unacquireTarget",
                                      "getKilled", "jumpToParentNavi"})
                e->enumEvent(event, nullptr);
            e->enumStatus("jumpToNavi", nullptr);
            e->enumAutoBProp3("pressOtoUseEnabled", PRESS_O_TO_USE_ENABLED, false);
        }
        return Gadget::_TypeInfo.handler(self, msg);
    }
    auto* listener = dynamic_cast<eParentListener*>(self);
    if (!listener)
        return Gadget::_TypeInfo.handler(self, msg);
    // Clears the same fields as unlink but raises no event.
    if (msg->name == "detach") {
        listener->linkNode = nullptr;
        listener->linkedActor = nullptr;
        listener->active = false;
        return 1;
    }
    if (msg->name == "attach") {
        if (!printedAttachDeprecated) {
            printedAttachDeprecated = true;
            std::printf("attach is deprecated.\n");
        }
        return 1;
    }
    if (msg->name == "playParentAnim") {
        // Plays the last animation the parent handed over once more; without an active ride the
        // message has no effect.
        if (listener->linkedActor && listener->active)
            listener->animRequest = listener->parentAnim;
        return 1;
    }
    // Others hear the steering switches too.
    if (msg->name == "enableSteering")
        listener->steeringEnabled = true;
    else if (msg->name == "disableSteering")
        listener->steeringEnabled = false;
    return Gadget::_TypeInfo.handler(self, msg);
}

// ---- eHeroParent

eHeroParent::eHeroParent() = default;

// The scene was given this gadget by begin; taking it out here keeps a later commit from reaching
// a destroyed object. The scene reference is weak, so a scene that went first is skipped.
eHeroParent::~eHeroParent()
{
    if (eScene* scene = commitScene)
        scene->removeCommitable(this);
}

// "DEATH_LAVA" gives 3. The match is on the whole name, and the caller has to replace a 0 before
// using the number.
int eHeroParent::deathTypeOf(const eString& name)
{
    for (const auto& d : kDeathTypes)
        if (name == d.name)
            return d.number;
    return 0;
}

// Binds both ends of the link without linking them; that waits for "linkToMe". It can run again:
// every binding is made anew.
void eHeroParent::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    linkNode = actor;
    // With no bone named, the rider is linked to the actor itself.
    if (!(linkBone == "")) {
        eNode* bone = findNode(actor, linkBone);
        if (!bone || !bone->instanceOf(&eTransform::_TypeInfo))
            error("no bone named '%s' found.", *linkBone);
        linkNode = static_cast<eTransform*>(bone);
    }
    Actor* rider = nullptr;
    // The name "hero" means the application's current hero instead of a node in the scene. A
    // missing hero is accepted and leaves child and listener null, so link messages then do
    // nothing; a missing node of another name is an error.
    if (childName == "hero") {
        if (eApplication::_Current)
            rider = dynamic_cast<Actor*>(eApplication::_Current->getHero());
    } else {
        eNode* node = eScene::current() ? findNode(eScene::current(), childName) : nullptr;
        rider = dynamic_cast<Actor*>(node);
        if (!rider)
            error("no node named '%s' found in scene.", *childName);
    }
    child = rider;
    listener = nullptr;
    auto* anim = static_cast<Anim*>(actor->findGadget(&Anim::_TypeInfo));
    parentAnim = anim;
    if (rider) {
        auto* found = static_cast<eParentListener*>(rider->findGadget(&eParentListener::_TypeInfo));
        if (!found)
            error("no parentListener in child : '%s'.", *childName);
        listener = found;
        if (playAnims && anim)
            buildTranslationTable(state);
    }
    if (!anim)
        error("no Anim in parent.");
    linkedAtCommit = false;
    eScene* scene = eScene::current();
    // Registers for commits once per scene: a second begin in the same scene finds commitScene
    // unchanged and adds nothing, and a changed scene is left before the new one is joined.
    if (scene && scene != commitScene.get()) {
        if (eScene* old = commitScene)
            old->removeCommitable(this);
        scene->addCommitable(this);
        commitScene = scene;
    }
    // The parent's own landing point ("enableOutNavi"): its first
    // navigation point, where it stands now.
    eNode* point = findNode(actor, &eNaviPoint::_TypeInfo);
    hasNaviPoint = point != nullptr;
    if (point)
        naviPoint = static_cast<eNaviPoint*>(point)->getWorldSRP().position;
    dieType = 1;
    waitingZone = nullptr;
}

// Clearing commitScene lets the next begin register again, even in the same scene.
void eHeroParent::end(Actor* actor, State* state)
{
    if (eScene* scene = commitScene)
        scene->removeCommitable(this);
    commitScene = nullptr;
    Gadget::end(actor, state);
}

// Fills translation for every parent track, but compares and warns just for the tracks that states
// under the given one play. If the parent's track 4 is called "jump" and the rider's "jump" is
// track 9, translation[4] becomes 9.
void eHeroParent::buildTranslationTable(State* state)
{
    Actor* parent = owner;
    Actor* rider = child;
    Anim* anim = parentAnim;
    const int n = parent->trackCount();
    translation.assign(size_t(n), -1);
    std::vector<bool> required(size_t(n), false);
    if (state) {
        MarkRequiredTracks mark(anim, parent, required);
        state->traverse(mark);
    }
    for (int i = 0; i < n; ++i) {
        const eTrack* mine = parent->getTrack(i);
        const int j = mine ? rider->getAnimByName(mine->name) : -1;
        translation[size_t(i)] = j;
        if (!required[size_t(i)])
            continue;
        if (j < 0) {
            if (warnIfNoAnims)
                warn("no animation %s in actor %s.", *mine->name, *rider->getName());
            continue;
        }
        const eTrack* theirs = rider->getTrack(j);
        // The lengths are compared, not the start frames: 0 to 30 and 10 to 40 both count 30 and
        // match. A mismatch warns but keeps the translation.
        const float lp = mine->interval.end - mine->interval.start;
        const float lc = theirs->interval.end - theirs->interval.start;
        if (checkRanges && lp != lc)
            warn("Inconsistent anim range in anim \"%s\". p:[%5.2f]c:[%5.2f] ", *mine->name, lp, lc);
        if (mine->loopType != theirs->loopType)
            warn("Inconsistent loop type in anim \"%s\".", *mine->name);
    }
}

// A rider carried by another parent gives null here, so commit and "kill" do not take his ride for
// this one's.
eParentListener* eHeroParent::riding() const
{
    eParentListener* l = listener;
    return l && l->active && l->linkedActor.get() == owner ? l : nullptr;
}

void eHeroParent::sendChild(eMsg* msg)
{
    if (Actor* c = child)
        send(c, msg);
}

// Sent ahead of an energy loss or a kill, so that the rider has the type at hand when the blow
// arrives.
void eHeroParent::sendDeathType()
{
    eIntMsg type("death_type", dieType);
    sendChild(&type);
}

// The link fields must all be set before activate, which reads the node and the parent at once.
// The invisibility message follows when the link is up.
void eHeroParent::sendLinkMsgs()
{
    eParentListener* l = listener;
    if (!l)
        return;
    // A ride resumed after a restart skips the ease and puts the rider straight on the bone.
    l->interpolateLink = rideRestartPending ? false : lnkInterpEnabled;
    l->linkedActor = owner;
    l->linkNode = linkNode.get();
    l->checkPowerUps = checkPowerUps;
    // Without a landing point of the parent's own, a navigation jump still armed from before is
    // switched off.
    if (!hasNaviPoint)
        l->disableNavi();
    l->activate();
    if (heroInvisibleForEnemies) {
        eMsg begin("beginInvisibleForEnemyMode");
        sendChild(&begin);
    }
}

// Undoes sendLinkMsgs: the invisibility ends first, then a waiting zone is told, and the link
// itself goes last with its "unlink" event.
void eHeroParent::detachListener()
{
    eParentListener* l = listener;
    if (!l)
        return;
    if (heroInvisibleForEnemies) {
        eMsg endMode("endInvisibleForEnemyMode");
        sendChild(&endMode);
    }
    // The field is cleared before sending, so a message that comes back here while the zone
    // handles this one does not tell it twice.
    if (eNode* zone = waitingZone) {
        waitingZone = nullptr;
        eMsg empty("emptyInsideInfo");
        send(zone, &empty);
    }
    l->unlink();
}

// True while the rider's listener has both its property and its steering switched on;
// "disableSteering" therefore turns this status off too.
int eHeroParent::getStatus(const eString& name, eObject* argument)
{
    if (name == "pressOToUse") {
        eParentListener* l = listener;
        return l && l->pressOtoUseEnabled && l->steeringEnabled;
    }
    return Gadget::getStatus(name, argument);
}

// Makes the rider follow the parent's change of state, with the blend values the parent's Anim
// last used so that both change over alike.
void eHeroParent::enter(State* state)
{
    eParentListener* l = listener;
    Anim* anim = parentAnim;
    if (!playAnims || !l || !anim || !state)
        return;
    // A state without a track, or a table left empty because animations were off at begin, ends
    // here.
    const int k = state->getAnimTrack();
    if (k < 0 || k >= int(translation.size()))
        return;
    const int j = translation[size_t(k)];
    if (j < 0 || !l->linkedActor || !l->active)
        return;
    eRiderAnim a;
    a.track = j;
    a.blendTime = anim->lastBlendTime;
    a.startTime = anim->startFrame;
    a.easeIn = anim->lastEaseIn;
    a.easeOut = anim->lastEaseOut;
    // Stored twice: animRequest is used up by the listener's next update, while parentAnim stays
    // for "playParentAnim".
    l->animRequest = a;
    l->parentAnim = a;
}

void eHeroParent::update(eAnimate*)
{
    if (!rideRestartPending || !owner)
        return;
    // The flag stays set while the script handles the message, so that a
    // "linkToMe" it sends links without the ease.
    eMsg start("startRide");
    send(owner, &start);
    rideRestartPending = false;
}

// Restart relies on this note, since by then the listener may already have dropped its link.
void eHeroParent::commit()
{
    linkedAtCommit = riding() != nullptr;
}

// Returns to the last commit. If no ride was on then, the mount is left where it is.
void eHeroParent::restart()
{
    dieType = 1;
    waitingZone = nullptr;
    rideRestartPending = linkedAtCommit;
    if (!linkedAtCommit || !owner)
        return;
    eNode* hero = eApplication::_Current ? eApplication::_Current->getHero() : nullptr;
    if (!hero || !hero->instanceOf(&ePivot::_TypeInfo))
        return;
    // The mount waits where the hero starts again.
    const eSRP& start = static_cast<ePivot*>(hero)->getInitialSRP();
    // Starting from the present local placement keeps the mount's scale; position and rotation are
    // replaced.
    eSRP local = owner->getLocalSRP();
    local.position = start.position;
    local.rotation = start.rotation;
    owner->setLocalSRP(local);
    owner->setWorld(local);
    owner->dirtySphBound();
}

// Turns the parent script's messages into calls on the listener or messages to the rider. Those
// that need the listener do nothing when it is null, but still count as handled.
int eHeroParent::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumAutoSProp3("linkBone", LINK_BONE, "+pim");
            e->enumAutoSProp3("childName", CHILD_NAME, "hero");
            e->enumAutoBProp3("checkPowerUps", CHECK_POWER_UPS, true);
            e->enumAutoBProp3("playAnims", PLAY_ANIMS, true);
            e->enumAutoBProp3("checkRanges", CHECK_RANGES, true);
            e->enumAutoBProp3("warnIfNoAnims", WARN_IF_NO_ANIMS, true);
            e->enumAutoBProp3("lnkInterpEnabled", LNK_INTERP_ENABLED, false);
            e->enumAutoBProp3("isHeroInvisibleForEnemies", IS_HERO_INVISIBLE_FOR_ENEMIES, false);
            e->enumAutoBProp3("enableNoCollide", ENABLE_NO_COLLIDE, false);
            for (const char* m : {"linkToMe", "detachFromMe", "kill", "throwBoomerang", "acquireTarget",
                                  "unacquireTarget", "enableInNavi", "enableOutNavi", "disableNavi", "reactivateZone"})
                e->enumMsg(m, nullptr);
            e->enumMsg("decreaseEnergy", &eFloat::_TypeInfo);
            e->enumMsg("setDieType", &eString2::_TypeInfo);
            e->enumMsg("setHeroImmortal", &eFloat::_TypeInfo);
            e->enumStatus("pressOToUse", nullptr);
        }
        return Gadget::_TypeInfo.handler(self, msg);
    }
    auto* parent = dynamic_cast<eHeroParent*>(self);
    if (!parent)
        return Gadget::_TypeInfo.handler(self, msg);
    const eString& name = msg->name;
    eParentListener* to = parent->listener;
    if (name == "linkToMe") {
        parent->sendLinkMsgs();
        return 1;
    }
    if (name == "detachFromMe") {
        parent->detachListener();
        return 1;
    }
    if (name == "decreaseEnergy") {
        float amount = 0.0f;
        if (getFloatParam(msg, amount)) {
            parent->sendDeathType();
            eIntMsg decrease("decrease_energy", truncSaturated(amount));
            parent->sendChild(&decrease);
        }
        return 1;
    }
    // Works for a rider now on this parent; otherwise the message is taken and ignored.
    if (name == "kill") {
        if (eParentListener* l = parent->riding()) {
            parent->sendDeathType();
            l->raise("getKilled");
        }
        return 1;
    }
    // Passed on under the same name as an event of the rider's script, whether or not he is
    // riding.
    if (name == "throwBoomerang" || name == "acquireTarget" || name == "unacquireTarget") {
        if (to)
            to->raise(*name);
        return 1;
    }
    // Handed over with a navigation jump as the actor not to collide with; null when the property
    // is off.
    Actor* noCollide = parent->enableNoCollide ? parent->getOwner() : nullptr;
    if (name == "enableInNavi") {
        if (to && parent->linkNode)
            to->enableNavi(parent->linkNode->getWorldSRP().position, noCollide);
        return 1;
    }
    // Uses the point stored at begin, so it does not follow a parent that has moved since, whereas
    // "enableInNavi" reads the link node's present position.
    if (name == "enableOutNavi") {
        if (to && parent->hasNaviPoint)
            to->enableNavi(parent->naviPoint, noCollide);
        return 1;
    }
    if (name == "disableNavi") {
        if (to)
            to->disableNavi();
        return 1;
    }
    if (name == "setDieType") {
        eString type;
        if (const eString2* s = refParam<eString2>(msg))
            type = s->text;
        else if (msg->instanceOf(&eStringMsg::_TypeInfo))
            type = static_cast<eStringMsg*>(msg)->param;
        // An unknown name warns and falls back to 1, the normal death, so dieType never holds 0.
        const int number = deathTypeOf(type);
        if (number == 0)
            parent->warn("unknown death type");
        parent->dieType = number == 0 ? 1 : number;
        return 1;
    }
    if (name == "reactivateZone") {
        if (eNode* zone = parent->waitingZone) {
            parent->waitingZone = nullptr;
            eMsg empty("emptyInsideInfo");
            parent->send(zone, &empty);
        }
        return 1;
    }
    if (name == "setHeroImmortal") {
        float time = 0.0f;
        if (to && getFloatParam(msg, time))
            if (ePowerUpManager* p = to->powerUps)
                p->setImmortal(time);
        return 1;
    }
    // Remembers the sending zone until "detachFromMe" or "reactivateZone" sends it
    // "emptyInsideInfo". It returns -1, unlike the messages above.
    if (name == "waitForOOn") {
        if (msg->sender && msg->sender->instanceOf(&eZone::_TypeInfo))
            parent->waitingZone = static_cast<eZone*>(msg->sender);
        return -1;
    }
    return Gadget::_TypeInfo.handler(self, msg);
}
