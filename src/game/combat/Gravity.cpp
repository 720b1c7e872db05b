/*
 * Lets an actor fall under a step-by-step integrated speed and stops it at a ground height. begin
 * picks the source of that height, a ground test node or the state's path finder, and update reads
 * the source that useGT names, so the flag has to keep the value it had in begin. fallSpeed and
 * onTheFloor carry the fall from one update to the next; begin, restart and the setStartSpeed
 * message clear them. Messages supply the start speed and factor that count while useProps is off.
 * layShadow builds the shadow in begin, update cuts it loose from the actor's motion, and restart
 * ties it back.
 */
#include "game/combat/Gravity.h"

#include "ai/enemyMap.h"
#include "ai/pathFinder.h"
#include "core/Cloner.h"
#include "core/Logf.h"
#include "core/fileio.h"
#include "core/messages.h"
#include "game/hero/GroundTest.h"
#include "game/hero/checkers.h"
#include "game/hero/groundTilt.h"
#include "render/TriMesh.h"
#include "render/firstTriMesh.h"
#include "scene/Animate.h"
#include "scene/Factory.h"
#include "scene/Pivot.h"
#include "scene/Proxy.h"
#include "scene/Scene.h"
#include "scene/sceneActions.h"
#include "script/Actor.h"

#include <algorithm>
#include <cmath>

E_REGISTER_CLASS(eGravitation, 0x3BD892F0, Gadget, &eGravitation::handler)

static GadgetMembers gravitationMembers(
    &eGravitation::_TypeInfo,
    {gadgetMember<&eGravitation::gravityFactor>(eGravitation::GRAVITY_FACTOR_KEY),
     gadgetMember<&eGravitation::useGravitation>(eGravitation::USE_GRAVITATION_KEY),
     gadgetMember<&eGravitation::castShadow>(eGravitation::CAST_SHADOW_KEY),
     gadgetMember<&eGravitation::shadowMesh>(eGravitation::SHADOW_MESH_KEY),
     gadgetMember<&eGravitation::shadowScale>(eGravitation::SHADOW_SCALE_KEY),
     gadgetMember<&eGravitation::useWorldSRP>(eGravitation::USE_WORLD_SRP_KEY),
     gadgetMember<&eGravitation::useGT>(eGravitation::USE_GT_KEY),
     gadgetMember<&eGravitation::startSpeed>(eGravitation::START_SPEED_KEY),
     gadgetMember<&eGravitation::useProps>(eGravitation::USE_PROPS_KEY)});

// The header just forward-declares the classes its references point to, so members are built and
// destroyed here, where the headers of those classes are included.
eGravitation::eGravitation() = default;
eGravitation::~eGravitation() = default;

void eGravitation::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    if (!actor)
        return;
    if (useGT) {
        // A ground test already under the actor is reused. One made here becomes a child of the
        // actor, so a later begin can find it.
        auto* found = static_cast<eGroundTest*>(actor->findNode(&eGroundTest::_TypeInfo));
        // Holds a new node until attachChild gives it to the actor; groundTest does not count as
        // an owner.
        eRef<eGroundTest> made;
        if (!found)
            found = made = new eGroundTest(eString("gravity ground test"), 10.0f, 10.0f);
        found->init();
        found->setRH(1.0f, 1.0f);
        found->setPos(actor->getWorldSRP().position);
        if (made)
            actor->attachChild(made, -1);
        groundTest = found;
    } else {
        // If this is null, update finds no ground and the actor keeps falling, whereas a path
        // finder without a map leaves it in place.
        pathFinder = static_cast<ePathFinder*>(findGadget(state, &ePathFinder::_TypeInfo));
    }
    fallSpeed = 0.0f;
    onTheFloor = false;
    if (castShadow)
        layShadow(actor);
}

// Hangs a copy of the shadow mesh under a pivot on the actor and puts the pivot on the ground
// below. An early return leaves shadowPivot and shadow as they were, so update and restart test
// both for null.
void eGravitation::layShadow(Actor* actor)
{
    // A shadow that cannot be had is left out: the actor falls all the same.
    const eString path = eFS::getBuildPath() + shadowMesh;
    eRef<eRefCounter> loaded;
    if (shadowMesh.length() > 0 && eFS::staysInDiscFolder(*shadowMesh) &&
        (eFS::isInStreamMode() || eFS::fileExists(*path))) {
        // The scene that was current is made current again after the clone, so loading a shadow
        // does not leave another scene in its place.
        eScene* before = eScene::current();
        loaded = theFactory.clone(path, &loadArchive);
        if (before)
            before->setAsCurrent();
    }
    eTriMesh* found = firstTriMesh(loaded);
    if (!found) {
        warningf("eGravitation: no shadow: '%s' holds no triangle mesh (actor %s)", *shadowMesh,
                 *actor->getName());
        return;
    }
    // The cache may have handed out its own tree: the shadow is a copy of
    // the mesh (sharing its geometry), so every crate finds the tree whole.
    eCloner cloner(eCloner::ShareData);
    // Keeps the copy alive until the pivot takes it as a child.
    eRef<eTriMesh> held(static_cast<eTriMesh*>(cloner.cloneObject(found)));
    eTriMesh* mesh = held;

    eRef<ePivot> pivot(new ePivot(eString("shadowPivot"), nullptr));
    pivot->flags |= PIVOT_SRP_INHERIT;
    mesh->setALBox(nullptr);
    mesh->flags |= NODE_VISIBLE | NODE_TRANSIENT;
    pivot->attachChild(mesh, -1);
    compileScene(pivot);
    actor->attachChild(pivot, -1);
    shadowPivot = pivot;
    shadow = mesh;

    const eSRP& world = actor->getWorldSRP();
    eVerticalTrace trace;
    // For an actor at height 100 the trace runs from 102 down to -924.
    trace.start = world.position + ePoint3(0.0f, 0.0f, 2.0f);
    trace.end = world.position - ePoint3(0.0f, 0.0f, 1024.0f);
    trace.ceilingThreshold = trace.groundThreshold = trace.start.z;
    trace.skipWater = trace.skipHurting = false;
    if (eALBox* box = actor->getALBox())
        trace.iterateColliders(box);
    eSRP placement{eQuat(0.0f, 0.0f, 0.0f, 1.0f), world.position, 0.0f};
    if (trace.groundType != -1) {
        // Tilted to the slope and lifted 5 units, so the shadow lies just above the surface
        // instead of in it.
        const eSRP ground{tiltToGround(world.rotation, trace.groundNormal), trace.groundPoint + ePoint3(0.0f, 0.0f, 5.0f),
                          shadowScale};
        // The pivot is the actor's child, so the world placement is turned into one relative to
        // the actor.
        placement = ground - world;
    }
    pivot->local = placement;
    pivot->setInitialSRP(placement);
}

void eGravitation::end(Actor* actor, State* state)
{
    Gadget::end(actor, state);
    pathFinder = nullptr;
}

// Reports what the last update found; it does not probe the ground again.
int eGravitation::getStatus(const eString& name, eObject* argument)
{
    if (name == "isOnTheFloor")
        return onTheFloor;
    return Gadget::getStatus(name, argument);
}

void eGravitation::enter(State*) {}

// The ground height is taken at the position before the move, then the actor is moved, then it is
// held at that height. With useGravitation off nothing here runs, so the shadow does not fade
// either.
void eGravitation::update(eAnimate* animation)
{
    Actor* a = owner;
    if (!useGravitation || !a)
        return;
    ePivot* pivot = shadowPivot;
    if (castShadow && pivot) {
        // From the first update on the shadow stays where it lies in the world.
        pivot->local.position = pivot->getWorldSRP().position;
        // The position above is copied before the flag goes, while the pivot's world placement
        // still includes the actor's.
        pivot->flags &= ~PIVOT_SRP_INHERIT;
    }
    // With useWorldSRP off the local position is used as a world one, which fits an actor whose
    // parent adds no transform.
    ePoint3 p = useWorldSRP ? a->getWorldSRP().position : a->local.position;
    bool found = false;
    float g = 0.0f;
    if (useGT) {
        if (eGroundTest* probe = groundTest.get()) {
            probe->setPos(p + ePoint3(0.0f, 0.0f, kProbeRise));
            found = probe->floor(g);
        }
    } else if (pathFinder) {
        // Off the map, or with no map at all, the actor stays as it is.
        eNPCMap* map = pathFinder->getMap();
        if (!map || !map->isPointOnMap(p))
            return;
        int ix = 0, iy = 0;
        if (map->getMapPos(ix, iy, p) && map->getCell(ix, iy).passable()) {
            found = true;
            // Moves a tenth of the way to the cell's height: an actor at 100 over a cell at 50
            // gets g = 95, and one at 50 under a cell at 100 is raised to 55.
            g = 0.9f * p.z + 0.1f * map->getWorldPos(ix, iy).z;
        }
    }

    // The fall runs on the owner's own animation step; the fade below uses the animation passed
    // in.
    const float s = a->getAnimate()->lastStep;
    const float speed = useProps ? startSpeed : msgStartSpeed;
    const float factor = useProps ? gravityFactor : msgGravityFactor;
    if (!found) {
        // The move uses the speed from before this step. With step 1, factor 5 and start speed 0,
        // the first three drops are 0, 5 and 10.
        p.z = p.z - (speed + fallSpeed) * s;
        fallSpeed = fallSpeed + factor * s * s;
        onTheFloor = false;
    } else {
        // The sign tests read the property, whichever factor is in use.
        if (g < p.z || gravityFactor < 0.0f)
            p.z = p.z - (fallSpeed + speed) * s;
        fallSpeed = fallSpeed + factor * s * s;
        // An actor already at or below g has skipped the move above and is set straight to g.
        if (p.z <= g && gravityFactor >= 0.0f) {
            fallSpeed = 0.0f;
            p.z = g;
            onTheFloor = true;
        } else {
            onTheFloor = false;
        }
    }

    if (useWorldSRP) {
        const eSRP& world = a->getWorldSRP();
        eSRP placed{world.rotation, p, world.scale};
        eTransform* parent = a->getParentTransform();
        // Local placement is relative to the parent; without one, world and local are the same.
        a->local = parent ? placed - parent->getWorldSRP() : placed;
    } else {
        a->local.position = p;
    }
    a->dirtySphBound();

    if (castShadow && pivot) {
        const float step = animation ? animation->lastStep : 0.0f;
        shadowOpacity = std::max(shadowOpacity - kFadeRate * step, 0.0f);
        if (eTriMesh* mesh = shadow.get())
            mesh->setAlpha(shadowOpacity);
        // At opacity 1 the scale is shadowScale, at 0.5 it is 1.15 times that. The opacity stops
        // at 0, so the growth stops there too.
        pivot->local.scale = 0.3f * shadowScale * (1.0f - shadowOpacity) + shadowScale;
    }
}

void eGravitation::restart()
{
    Gadget::restart();
    fallSpeed = 0.0f;
    onTheFloor = false;
    // With useProps off, speed and factor are now both 0, so the actor does not sink until new
    // messages arrive.
    msgStartSpeed = 0.0f;
    msgGravityFactor = 0.0f;
    if (castShadow) {
        // shadowOpacity is 0 until the first restart, so this is what starts a fade.
        shadowOpacity = 1.0f;
        if (eTriMesh* mesh = shadow.get())
            mesh->setAlpha(shadowOpacity);
        if (ePivot* pivot = shadowPivot)
            pivot->flags |= PIVOT_SRP_INHERIT;
    }
}

int eGravitation::handler(eObject* self, eMsg* msg)
{
    if (msg->instanceOf(&eEnumMsg::_TypeInfo)) {
        auto* e = static_cast<eEnumMsg*>(msg);
        e->enumStatus("isOnTheFloor", nullptr);
        // The defaults listed here equal the member initialisers in the class; change both
        // together.
        e->enumAutoFProp3("gravityFactor", GRAVITY_FACTOR_KEY, 5.0f);
        e->enumAutoBProp3("useGravitation", USE_GRAVITATION_KEY, true);
        e->enumAutoBProp3("castShadow", CAST_SHADOW_KEY, false);
        e->enumAutoSProp3("shadowMesh", SHADOW_MESH_KEY, "");
        e->enumAutoFProp3("shadowScale", SHADOW_SCALE_KEY, 1.0f);
        e->enumAutoBProp3("useWorldSRP", USE_WORLD_SRP_KEY, false);
        e->enumAutoBProp3("useGT", USE_GT_KEY, true);
        e->enumAutoFProp3("startSpeed", START_SPEED_KEY, 0.0f);
        e->enumAutoBProp3("useProps", USE_PROPS_KEY, true);
        e->enumMsg("setStartSpeed", &eFloat::_TypeInfo);
        e->enumMsg("setGravityFactor", &eFloat::_TypeInfo);
        return eObject::handler(self, msg);
    }
    // Null for an object of another class, whose messages then go on to eObject::handler.
    auto* g = dynamic_cast<eGravitation*>(self);
    if (g && msg->name == "setStartSpeed") {
        // A parameter of another class leaves the fall as it is.
        if (float v = 0.0f; getFloatParam(msg, v)) {
            g->msgStartSpeed = v;
            // A new start speed begins a new fall, so the speed gained so far is dropped.
            // setGravityFactor keeps it and can change a fall under way.
            g->fallSpeed = 0.0f;
            g->onTheFloor = false;
        }
        return 1;
    }
    if (g && msg->name == "setGravityFactor") {
        if (float v = 0.0f; getFloatParam(msg, v))
            g->msgGravityFactor = v;
        return 1;
    }
    return eObject::handler(self, msg);
}
