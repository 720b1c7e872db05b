/*
 * Gives a scripted actor its collision shapes (sphere, cylinder, mesh), answers geometric queries
 * against them and tells the script when the hero starts or stops touching one. The actor's
 * eActorCollision has to begin first, because the shapes add themselves to it in their own begin.
 * A query then walks that set, and shapes that are active and enabled pass it to the routine for
 * their kind. Contact flags collected on a shape become events in update. The last part is
 * separate: it holds back "destroy" messages during a walk and delivers them when the outermost
 * walk ends, once per node in a scene step.
 */
#include "script/collision.h"

#include "collision/ABTree.h"
#include "collision/ALBox.h"
#include "collision/QueryShapes.h"
#include "collision/isectAction.h"
#include "core/Application.h"
#include "core/Logf.h"
#include "core/messages.h"
#include "render/TriMesh.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "scene/sceneActions.h"
#include "script/Actor.h"
#include "script/State.h"

#include <cmath>
#include <cstdio>
#include <vector>

E_REGISTER_ABSTRACT(eCollision, 0x2fcff, Gadget, &eCollision::handler)
E_REGISTER_ABSTRACT(eCollisionPrimitive, 0x2fc00, eCollision, &eCollisionPrimitive::handler)
E_REGISTER_CLASS(eCollisionSphere, 0x2fc01, eCollisionPrimitive, &eCollisionSphere::handler)
E_REGISTER_CLASS(eCollisionCylinder, 0x2fc02, eCollisionPrimitive, &eCollisionCylinder::handler)
E_REGISTER_CLASS(eCollisionMesh, 0x2fc03, eCollision, &eCollisionMesh::handler)
E_REGISTER_CLASS(eActorCollision, 0x2fcca, Gadget, &eObject::handler)
E_REGISTER_CLASS(eTurnCollisionOff, 0x2fcc1, Gadget, &eObject::handler)
E_REGISTER_CLASS(eSetCollisionFlags, 0x2fcc2, Gadget, &eSetCollisionFlags::handler)

static GadgetMembers collisionMembers(&eCollision::_TypeInfo,
                                      {gadgetMember<&eCollision::heroResponse>(eCollision::HERO_RESPONSE),
                                       gadgetMember<&eCollision::canStandOn>(eCollision::CAN_STAND_ON)});
// The ids listed here are the ones the handler passes to its enumAuto calls, so a property such as
// offsetX needs an entry in both places under the same id.
static GadgetMembers primitiveMembers(
    &eCollisionPrimitive::_TypeInfo,
    {gadgetMember<&eCollisionPrimitive::offsetInLocal>(eCollisionPrimitive::OFFSET_IN_LOCAL),
     gadgetMember<&eCollisionPrimitive::offsetX>(eCollisionPrimitive::OFFSET_X),
     gadgetMember<&eCollisionPrimitive::offsetY>(eCollisionPrimitive::OFFSET_Y),
     gadgetMember<&eCollisionPrimitive::offsetZ>(eCollisionPrimitive::OFFSET_Z),
     gadgetMember<&eCollisionPrimitive::useScaling>(eCollisionPrimitive::USE_SCALING)});
static GadgetMembers sphereMembers(&eCollisionSphere::_TypeInfo,
                                   {gadgetMember<&eCollisionSphere::r>(eCollisionSphere::R)});
static GadgetMembers cylinderMembers(&eCollisionCylinder::_TypeInfo,
                                     {gadgetMember<&eCollisionCylinder::r>(eCollisionCylinder::R),
                                      gadgetMember<&eCollisionCylinder::h>(eCollisionCylinder::H)});
static GadgetMembers setFlagsMembers(&eSetCollisionFlags::_TypeInfo,
                                     {gadgetMember<&eSetCollisionFlags::flags>(eSetCollisionFlags::FLAGS)});

namespace {

// This name is optional: if the actor has no such node, the shape follows the actor itself, while
// any other name that is not found is an error.
const char* const kDefaultBone = "Kolizja";
// worldOf returns references, so this fallback placement has to outlive the call.
const eSRP kIdentity{eQuat(0, 0, 0, 1), ePoint3(0, 0, 0), 1.0f};

// A transform's own world placement; any other node sits at the origin of
// its nearest transform.
const eSRP& worldOf(eNode* node)
{
    if (!node)
        return kIdentity;
    if (node->instanceOf(&eTransform::_TypeInfo))
        return static_cast<eTransform*>(node)->getWorldSRP();
    if (eTransform* t = node->getParentTransform())
        return t->getWorldSRP();
    return kIdentity;
}

// Prints the line the first time only.
void warnOnce(bool& said, const char* format, const char* a, const char* b)
{
    if (said)
        return;
    said = true;
    std::printf(format, a, b);
    std::fflush(stdout);
}

} // namespace

// ---- eCollision

void eCollision::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    // eActorCollision::begin is what hands the set to the actor, so that gadget must begin before
    // its shapes do.
    eActorCollision* set = actor ? actor->getCollision() : nullptr;
    if (!set)
        error("Need eActorCollision: the actor has no collision set.");
    set->add(this);
    heroResponse = false;
    active = false;
    enabled = true;
    heroFlags = 0;
    prevHeroFlags = 0;
    // Only the exact value 0xFF is cleared when a shape arrives; a partial mask such as 0x30 is
    // left as it is.
    if (actor->noCollisionFlags == 0x00FF)
        actor->setNoCollisionFlags(0);
    // enter and leave compare against this pointer, so the shape switches on and off with the
    // state it began in, and entering or leaving another state changes nothing.
    declaringState = state;
}

void eCollision::enter(State* state)
{
    if (state == declaringState)
        active = true;
}

void eCollision::leave(State* state)
{
    if (state == declaringState)
        active = false;
}

// Compares the flags collected since the last call with those of the call before. Flags of 0, 1,
// 1, 3, 0 over five calls give nothing, heroTouch, nothing, heroTouch again because the bits
// changed, then heroUntouch. While the shape is off, nothing is compared or cleared.
void eCollision::update(eAnimate*)
{
    if (!active || !enabled)
        return;
    const char* event = nullptr;
    if (heroFlags == 0 && prevHeroFlags != 0)
        event = "heroUntouch";
    else if (heroFlags != 0 && heroFlags != prevHeroFlags)
        event = "heroTouch";
    // The flags are shifted before the message goes out, so a handler that restarts or disables
    // the shape does not have its changes overwritten afterwards.
    prevHeroFlags = heroFlags;
    heroFlags = 0;
    if (event && owner) {
        eMsg msg(event);
        send(owner, &msg);
    }
}

// The shape stays inactive until its declaring state is entered again. Clearing both flag words
// means no heroUntouch is sent later for a touch from before the restart.
void eCollision::restart()
{
    heroFlags = 0;
    prevHeroFlags = 0;
    enabled = true;
    active = false;
}

int eCollision::getStatus(const eString& statusName, eObject* argument)
{
    unsigned bit = 0;
    if (statusName == "isNormalCollision")
        bit = 1;
    else if (statusName == "isAttackCollision")
        bit = 2;
    else
        return Gadget::getStatus(statusName, argument);
    // update moves heroFlags into prevHeroFlags and zeroes it, so both are tested to keep the
    // status true between updates. After an update with flags 2, heroFlags is 0 and prevHeroFlags
    // is 2: isAttackCollision gives 1 and isNormalCollision gives 0.
    return active && enabled && ((heroFlags | prevHeroFlags) & bit) ? 1 : 0;
}

ePoint3 eCollision::getWorldPos()
{
    return owner ? owner->getWorldSRP().position : ePoint3(0.0f, 0.0f, 0.0f);
}

// Static, so all shapes share them: each warning is printed once per run, not once per shape.
bool eCollision::_WarnedNoHero = false;
bool eCollision::_WarnedNoBox = false;

void eCollision::hitHero(float damage)
{
    eApplication* app = eApplication::_Current;
    eNode* hero = app ? app->getHero() : nullptr;
    if (!hero) {
        warnOnce(_WarnedNoHero, "WARNING: %s '%s': \"hitHero\" without a hero hurts nobody.\n", getType()->getName(),
                 *name);
        return;
    }
    // The hero may die of it; a node nothing counts is not taken.
    eRef<eNode> held(hero->getRefCount() > 0 ? hero : nullptr);
    {
        eIntMsg msg("death_type", 0);
        send(hero, &msg);
    }
    {
        const ePoint3 at = getWorldPos();
        eRefMsg msg("decrease_energy_position", new eFloatTriple(at.x, at.y, at.z));
        send(hero, &msg);
    }
    {
        // Truncated toward zero.
        eIntMsg msg("decrease_energy", int(damage));
        send(hero, &msg);
    }
}

int eCollision::handler(eObject* self, eMsg* msg)
{
    // Answered before self is looked at, so it also works with a null self. After listing its own
    // entries it goes on to the parent's handler, which is how a derived shape also reports the
    // inherited ones.
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumAutoBProp3("heroResponse", HERO_RESPONSE, false);
            e->enumAutoBProp3("canStandOn", CAN_STAND_ON, false);
            e->enumMsg("hitHero", &eFloat::_TypeInfo);
            e->enumMsg("setDisabled", nullptr);
            e->enumMsg("setEnabled", nullptr);
            e->enumEvent("heroTouch", nullptr);
            e->enumEvent("heroUntouch", nullptr);
            e->enumStatus("isNormalCollision", nullptr);
            e->enumStatus("isAttackCollision", nullptr);
        }
        return Gadget::_TypeInfo.handler(self, msg);
    }
    auto* shape = static_cast<eCollision*>(self);
    if (!shape)
        return Gadget::_TypeInfo.handler(self, msg);
    if (msg->name == "setEnabled") {
        shape->enabled = true;
        return 1;
    }
    if (msg->name == "setDisabled") {
        shape->enabled = false;
        // prevHeroFlags is kept, so if the hero was touching the shape, the first update after
        // setEnabled that finds no new contact sends heroUntouch.
        shape->heroFlags = 0;
        return 1;
    }
    // A message of these names without a float is another gadget's: routing
    // goes on.
    float damage;
    if (msg->name == "hitHero" && getFloatParam(msg, damage)) {
        shape->hitHero(damage);
        return 1;
    }
    return Gadget::_TypeInfo.handler(self, msg);
}

// ---- eCollisionPrimitive

eCollisionPrimitive::~eCollisionPrimitive() = default;

// The node is searched for on the first enter that has an owner; nodeChosen blocks later searches,
// also when follow was called beforehand. The name comes from a state property prefixed with the
// shape's own name: a shape called hit reads "hit.bone".
void eCollisionPrimitive::enter(State* state)
{
    eCollision::enter(state);
    if (nodeChosen || !owner)
        return;
    const eString key = name + ".bone";
    const char* bone = state ? state->getStringProp(*key, kDefaultBone) : kDefaultBone;
    eNode* found = owner->findNode(eString(bone));
    if (!found && eString(bone) != kDefaultBone)
        error("no bone or dummy named : '%s'.", bone);
    follow(found);
}

void eCollisionPrimitive::follow(eNode* node)
{
    // The actor holds its shapes: following it is the default, not a count.
    followed = node == owner ? nullptr : node;
    // Set for null as well, so a missing default bone is not searched for again at the next enter.
    nodeChosen = true;
}

eNode* eCollisionPrimitive::getFollowed() const
{
    if (followed)
        return followed;
    return owner;
}

// The offset is scaled first, then rotated, then added to the followed node's position. With
// offset (1, 0, 0), scale 2, useScaling on and offsetInLocal off, a node at (10, 0, 0) gives (12,
// 0, 0). With both options off, the offset is taken along the world axes in world units.
ePoint3 eCollisionPrimitive::getWorldPos()
{
    const eSRP& world = worldOf(getFollowed());
    ePoint3 o(offsetX, offsetY, offsetZ);
    if (useScaling)
        o = ePoint3(o.x * world.scale, o.y * world.scale, o.z * world.scale);
    // The result is written into o, so the input is passed as a separate copy.
    if (offsetInLocal)
        world.rotation.xform(o, ePoint3(o));
    return ePoint3(world.position.x + o.x, world.position.y + o.y, world.position.z + o.z);
}

float eCollisionPrimitive::sizeScale() const
{
    // The absolute value keeps sizes positive under a negative scale: -2 gives 2.
    return useScaling ? std::fabs(worldOf(getFollowed()).scale) : 1.0f;
}

// Runs a query whose exact volume the caller has already filled in, using the owner's box to find
// candidates. The result stays in anyWorldCollision until the next query that gets this far, so
// the status describes the last "isect" and not the present moment.
void eCollisionPrimitive::queryWorld(eIsectAction& query)
{
    eALBox* box = owner ? owner->getALBox() : nullptr;
    if (!box) {
        warnOnce(_WarnedNoBox, "WARNING: %s '%s': \"isect\" on an actor without a broad-phase box tests nothing.\n",
                 getType()->getName(), *name);
        return;
    }
    query.continueAfterHit = 1;
    query.setNotifier(owner);
    anyWorldCollision = query.iterateColliders(box);
}

int eCollisionPrimitive::getStatus(const eString& statusName, eObject* argument)
{
    // Unlike the hero statuses, this one does not depend on the shape being active or enabled.
    if (statusName == "anyWorldCollision")
        return anyWorldCollision ? 1 : 0;
    return eCollision::getStatus(statusName, argument);
}

int eCollisionPrimitive::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumAutoBProp3("offsetInLocal", OFFSET_IN_LOCAL, false);
            e->enumAutoFProp3("offsetX", OFFSET_X, 0.0f);
            e->enumAutoFProp3("offsetY", OFFSET_Y, 0.0f);
            e->enumAutoFProp3("offsetZ", OFFSET_Z, 0.0f);
            e->enumAutoBProp3("useScaling", USE_SCALING, false);
            e->enumProperty("bone", &eString2::_TypeInfo, true);
            e->enumMsg("isect", nullptr);
            e->enumStatus("anyWorldCollision", nullptr);
        }
        return eCollision::handler(self, msg);
    }
    if (self && msg->name == "isect") {
        static_cast<eCollisionPrimitive*>(self)->isectAll();
        return 1;
    }
    return eCollision::handler(self, msg);
}

// ---- eCollisionSphere

int eCollisionSphere::isect(eIsectAction& query)
{
    // The query does not know the kind of shape it meets; the shape's override picks the matching
    // routine and passes itself in.
    return query.isectSphereChecker(this);
}

void eCollisionSphere::isectAll()
{
    eSphereIsectAction query;
    query.centre = getWorldPos();
    query.radius = getRadius();
    query.allCheckers = true;
    queryWorld(query);
}

int eCollisionSphere::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumAutoFProp3("r", R, 10.0f);
            e->enumMsg("setR", &eFloat::_TypeInfo);
            e->enumMsg("increase", &eFloat::_TypeInfo);
            e->enumMsg("decrease", &eFloat::_TypeInfo);
        }
        return eCollisionPrimitive::handler(self, msg);
    }
    auto* sphere = static_cast<eCollisionSphere*>(self);
    float value;
    if (sphere && (msg->name == "setR" || msg->name == "increase" || msg->name == "decrease") &&
        getFloatParam(msg, value)) {
        // Only "decrease" stops at zero: from r = 10, an increase of 5 gives 15, and a decrease of
        // 20 then gives 0 instead of -5. Without a float parameter these names fall through to the
        // parent's handler.
        if (msg->name == "setR")
            sphere->r = value;
        else if (msg->name == "increase")
            sphere->r += value;
        else
            sphere->r = sphere->r - value < 0.0f ? 0.0f : sphere->r - value;
        return 1;
    }
    return eCollisionPrimitive::handler(self, msg);
}

// ---- eCollisionCylinder

int eCollisionCylinder::isect(eIsectAction& query)
{
    return query.isectCylinderChecker(this);
}

void eCollisionCylinder::isectAll()
{
    // The query is built afresh from the position and size at the time of the message, so the
    // volume follows a moving node from one "isect" to the next.
    eCylinderIsectAction query;
    query.centre = getWorldPos();
    query.radius = getRadius();
    query.height = getHeight();
    queryWorld(query);
}

int eCollisionCylinder::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumAutoFProp3("r", R, 10.0f);
            e->enumAutoFProp3("h", H, 10.0f);
        }
    }
    return eCollisionPrimitive::handler(self, msg);
}

// ---- eCollisionMesh

eCollisionMesh::~eCollisionMesh()
{
    // Takes the checker mark off, so a mesh that outlives the shape is not left marked.
    setMesh(nullptr);
}

void eCollisionMesh::begin(Actor* actor, State* state)
{
    eCollision::begin(actor, state);
    eTriMesh* chosen = chooseMesh(actor, state);
    eGeoSet* set = chosen->getGeoSet();
    // A tree with a count of zero is treated as no tree. A mesh without one is accepted if it has
    // no geo set or at most one triangle code; from two codes on it is an error.
    const bool hasTree = set && set->abTree && set->abTree->count > 0;
    if (set && !hasTree && triSourceOf(*set).triCodes().size() > 1)
        error("mesh '%s' has no ABB tree.", *chosen->getName());
    // setMesh has to come first, because moveBoxToActor works on the mesh member.
    setMesh(chosen);
    moveBoxToActor(actor);
}

// Three ways to choose, in order: the first mesh in the actor, a name prefix, an exact name.
// findFirst defaults to true, so the two name properties have no effect until the state sets it to
// false, and a non-empty prefix then wins over meshName. The actor must not be null.
eTriMesh* eCollisionMesh::chooseMesh(Actor* actor, State* state)
{
    auto prop = [&](const char* key, const char* def) {
        const eString full = name + "." + key;
        return state ? eString(state->getStringProp(*full, def)) : eString(def);
    };
    const eString findFirstKey = name + ".findFirst";
    const bool findFirst = state ? state->getBoolProp(*findFirstKey, true) : true;
    if (findFirst) {
        eNode* found = actor->findNode(&eTriMesh::_TypeInfo);
        if (!found)
            errorf("no trimesh named found in actor '%s'", *actor->getName());
        return static_cast<eTriMesh*>(found);
    }
    const eString prefix = prop("meshNameStartsWith", "");
    eNode* found;
    eString wanted;
    if (prefix.length() > 0) {
        wanted = prefix;
        found = findNodeByNameStartsWith(actor, prefix, &eTriMesh::_TypeInfo);
    } else {
        wanted = prop("meshName", "");
        found = actor->findNode(wanted);
    }
    // A node of that name that is no mesh is no better than none.
    if (!found || !found->instanceOf(&eTriMesh::_TypeInfo))
        errorf("no trimesh named : '%s' found in actor '%s' ['%s']", *wanted, *actor->getName(),
               *actor->scriptName);
    return static_cast<eTriMesh*>(found);
}

// Leaves the actor, not the mesh, with the broad-phase box. An existing actor box keeps its size
// and is moved to the centre of the mesh's box; otherwise a new one is made. A mesh without a box
// changes nothing.
void eCollisionMesh::moveBoxToActor(Actor* actor)
{
    eALBox* meshBox = mesh->getALBox();
    if (!meshBox)
        return;
    // The corners are copied out now because the mesh's box is detached further down and is not
    // read after that.
    const ePoint3 lo = meshBox->getMin(), hi = meshBox->getMax();
    const ePoint3 c((lo.x + hi.x) / 2.0f, (lo.y + hi.y) / 2.0f, (lo.z + hi.z) / 2.0f);
    if (eALBox* own = actor->getALBox()) {
        mesh->setALBox(nullptr);
        own->setPos(c);
        return;
    }
    const ePoint3 at = actor->getWorldSRP().position;
    // Half the mesh's size plus the centre's distance from the actor, per axis, so the new box
    // covers both the mesh's box and the actor's position. For a mesh from x = 2 to 6 and an actor
    // at 0, the centre is 4 and the reach 2 + 4 = 6, giving -2 to 10.
    const ePoint3 reach((hi.x - lo.x) / 2.0f + std::fabs(c.x - at.x), (hi.y - lo.y) / 2.0f + std::fabs(c.y - at.y),
                        (hi.z - lo.z) / 2.0f + std::fabs(c.z - at.z));
    mesh->setALBox(nullptr);
    actor->setALBox(new eALBox(actor, eBox3(c - reach, c + reach)));
}

void eCollisionMesh::end(Actor* actor, State* state)
{
    setMesh(nullptr);
    eCollision::end(actor, state);
}

void eCollisionMesh::restart()
{
    eCollision::restart();
    // setMesh does nothing when given the mesh it already has, so the mark is put back directly
    // here.
    if (mesh)
        mesh->setRefByChecker(true);
}

int eCollisionMesh::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumProperty("findFirst", nullptr, true);
            e->enumProperty("meshName", &eString2::_TypeInfo, true);
            e->enumProperty("meshNameStartsWith", &eString2::_TypeInfo, true);
        }
    }
    return eCollision::handler(self, msg);
}

void eCollisionMesh::setMesh(eTriMesh* m)
{
    if (mesh == m)
        return;
    // The old mesh is unmarked while the member still points to it; after the assignment it could
    // no longer be reached from here.
    if (mesh)
        mesh->setRefByChecker(false);
    mesh = m;
    if (mesh)
        mesh->setRefByChecker(true);
}

eTriMesh* eCollisionMesh::getMesh() const
{
    return mesh;
}

int eCollisionMesh::isect(eIsectAction& query)
{
    if (!mesh)
        return 0;
    // The mesh is held because the query may lead to the shape dropping it, and the mark still has
    // to be restored afterwards. The mark is off for the length of the query, so isectMeshChecker
    // meets the mesh unmarked.
    eRef<eTriMesh> held(mesh);
    held->setRefByChecker(false);
    const int r = query.isectMeshChecker(this);
    held->setRefByChecker(true);
    return r;
}

// ---- eActorCollision

eActorCollision::~eActorCollision() = default;

void eActorCollision::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    if (actor)
        actor->setCollision(this);
}

void eActorCollision::end(Actor* actor, State* state)
{
    // Shapes add themselves again in their next begin, so the list is emptied here; otherwise they
    // would be listed twice.
    shapes.create(0, 0);
    Gadget::end(actor, state);
}

// Null is ignored, but duplicates are not looked for: a shape added twice is asked twice.
void eActorCollision::add(eCollision* shape)
{
    if (shape)
        shapes.add(eRef<eCollision>(shape));
}

// Asks the shapes in the order they were added. A result of 1 or 2 ends the walk and is returned;
// any other value moves on to the next shape, and 0 comes back if none stopped it.
int eActorCollision::isect(eIsectAction& query)
{
    // A shape is held while it is asked; the count is read again each time.
    for (int i = 0; i < shapes.count; ++i) {
        eRef<eCollision> shape(shapes[i]);
        if (!shape->active || !shape->enabled)
            continue;
        const int r = shape->isect(query);
        if (r == 1 || r == 2)
            return r;
    }
    return 0;
}

void eActorCollision::forgetOwner(const Actor* actor)
{
    // Passed on to the listed shapes too, inactive ones included, since they have owner pointers
    // of their own.
    for (int i = 0; i < shapes.count; ++i)
        shapes[i]->forgetOwner(actor);
    Gadget::forgetOwner(actor);
}

// ---- eTurnCollisionOff, eSetCollisionFlags

void eTurnCollisionOff::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    if (actor)
        turnCollisionOff(actor, true, false);
}

void eSetCollisionFlags::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    // Replaces the whole mask instead of adding bits: NO_HERO with NO_CAMERA is 0x20 + 0x10 =
    // 0x30. Order matters for 0xFF, which a shape beginning later resets to 0.
    if (actor)
        actor->setNoCollisionFlags(unsigned(flags));
}

int eSetCollisionFlags::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumAutoIProp3("flags", FLAGS, 0);
            e->enumIConst("NO_HERO", 0x20);
            e->enumIConst("NO_CAMERA", 0x10);
            e->enumIConst("NO_COLLIDE", 0x40);
            e->enumIConst("NO_OTHERS", 0x80);
            e->enumIConst("ALL", 0);
        }
    }
    return Gadget::_TypeInfo.handler(self, msg);
}

// ---- deferred "destroy"

int eDeferredDestroy::depth = 0;

namespace {

struct DestroyRequest {
    // Weak, because either node may die before the walk ends. A dead target is skipped on
    // delivery, and a dead sender is replaced by the target itself.
    eWeakRef<eNode> sender, target;
};

// Asked for during the walks, in order.
std::vector<DestroyRequest>& pendingDestroys()
{
    static std::vector<DestroyRequest> pending;
    return pending;
}

// Nodes that heard "destroy" in the current scene step; weak, so a dead
// node's address cannot be mistaken for a new node's.
struct DestroyedThisStep {
    const eScene* scene = nullptr;
    // Negative so that the first call starts a new step even without a scene, when the clock is
    // taken as 0.
    float clock = -1.0f;
    std::vector<eWeakRef<eNode>> nodes;
};

DestroyedThisStep& destroyedThisStep()
{
    static DestroyedThisStep done;
    return done;
}

// False when the node already heard it in this scene step.
bool firstThisStep(eNode* target)
{
    DestroyedThisStep& done = destroyedThisStep();
    const eScene* scene = eScene::current();
    const float clock = scene ? scene->clock : 0.0f;
    // A step is recognised by its scene and an unchanged clock value; when either differs, the
    // list starts over and the nodes may hear "destroy" again.
    if (scene != done.scene || clock != done.clock) {
        done.scene = scene;
        done.clock = clock;
        done.nodes.clear();
    }
    for (const eWeakRef<eNode>& n : done.nodes)
        if (n.get() == target)
            return false;
    // Recorded before the message is sent, so a handler that asks to destroy the same node again
    // in this step is stopped instead of recursing.
    done.nodes.push_back(eWeakRef<eNode>(target));
    return true;
}

void deliver(eNode* sender, eNode* target)
{
    if (!target || !firstThisStep(target))
        return;
    eRef<eNode> heldTarget(target->getRefCount() > 0 ? target : nullptr);
    eMsg msg("destroy");
    (sender ? static_cast<eObject*>(sender) : target)->send(target, &msg);
}

} // namespace

void eDeferredDestroy::send(eNode* sender, eNode* target)
{
    if (!target)
        return;
    // Inside a walk the request is queued, so nodes are not destroyed under the loop that is
    // visiting them; outside one it is delivered at once.
    if (depth > 0) {
        pendingDestroys().push_back(DestroyRequest{eWeakRef<eNode>(sender), eWeakRef<eNode>(target)});
        return;
    }
    deliver(sender, target);
}

eDeferredDestroy::Walk::~Walk()
{
    // Nested walks leave the queue alone: with two open, the inner one takes depth from 2 to 1 and
    // returns, and the outer one takes it to 0 and delivers.
    if (--depth > 0)
        return;
    // A handler may start a walk of its own, which delivers what it adds.
    std::vector<DestroyRequest> now;
    // Swapping empties the shared queue first, so requests queued by a handler go into a different
    // vector from the one being looped over.
    now.swap(pendingDestroys());
    for (DestroyRequest& r : now)
        deliver(r.sender.get(), r.target.get());
}
