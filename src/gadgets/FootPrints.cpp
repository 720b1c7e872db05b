/*
 * Fills a ring of decals and a table of emitters once in begin, then spends them one footfall at a
 * time. The handler passes each footfall message to addNewFoot, which looks up the ground, replays
 * an emitter and moves the next decal of the ring under the transform that carries the ground.
 * begin has to run first, because addNewFoot does nothing with an empty pool. restart only takes
 * the decals out of the scene and keeps them for reuse, while end gives up both the decals and the
 * emitters.
 */
#include "gadgets/FootPrints.h"

#include "core/Cloner.h"
#include "core/fileio.h"
#include "core/messages.h"
#include "effects/emiter.h"
#include "game/hero/groundTilt.h"
#include "game/hero/history.h"
#include "render/Geometry.h"
#include "render/TriMesh.h"
#include "render/firstTriMesh.h"
#include "scene/Factory.h"
#include "scene/Proxy.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "scene/sceneActions.h"
#include "script/Actor.h"

#include <cmath>

E_REGISTER_CLASS(eFootPrints, 0x3b46ec8f, Gadget, &eFootPrints::handler)

static GadgetMembers footPrintsMembers(
    &eFootPrints::_TypeInfo,
    {gadgetMember<&eFootPrints::boneName1>(eFootPrints::BONE_NAME1_KEY),
     gadgetMember<&eFootPrints::boneName2>(eFootPrints::BONE_NAME2_KEY),
     gadgetMember<&eFootPrints::meshName>(eFootPrints::MESH_NAME_KEY),
     gadgetMember<&eFootPrints::numPrints>(eFootPrints::NUM_PRINTS_KEY),
     gadgetMember<&eFootPrints::offsetX>(eFootPrints::OFFSET_X_KEY),
     gadgetMember<&eFootPrints::offsetY>(eFootPrints::OFFSET_Y_KEY),
     gadgetMember<&eFootPrints::grassParticleName>(eFootPrints::GRASS_PARTICLE_KEY),
     gadgetMember<&eFootPrints::woodParticleName>(eFootPrints::WOOD_PARTICLE_KEY),
     gadgetMember<&eFootPrints::stoneParticleName>(eFootPrints::STONE_PARTICLE_KEY),
     gadgetMember<&eFootPrints::snowParticleName>(eFootPrints::SNOW_PARTICLE_KEY),
     gadgetMember<&eFootPrints::metalParticleName>(eFootPrints::METAL_PARTICLE_KEY)});

namespace {

// Marks the bounds stale after each part is written, so a decal moved from an earlier place does
// not keep the bounds it had there.
void placeAt(eTransform* t, const eSRP& p)
{
    t->local.position = p.position;
    t->dirtySphBound();
    t->local.scale = p.scale;
    t->dirtySphBound();
    t->local.rotation = p.rotation;
    t->dirtySphBound();
}

} // namespace

eFootPrints::eFootPrints() = default;

eFootPrints::~eFootPrints()
{
    // Prints laid in the scene leave with the gadget.
    for (eRef<eTransform>& p : prints)
        if (p && p->getParent())
            p->detach();
}

// Compares the whole word, not single bits. Zero is grass rather than "no material", and a mixed
// word such as 0x8001 is NO_KIND: it plays no particle although it still passes the
// kPrintMaterials mask.
eFootPrints::Kind eFootPrints::kindOf(unsigned soundMaterial)
{
    switch (soundMaterial) {
    case 0:
        return GRASS;
    case 0x1000:
        return WOOD;
    case 0x2000:
        return METAL;
    case 0x4000:
        return STONE;
    case 0x8000:
        return SNOW;
    case 1:
        return SAND;
    default:
        return NO_KIND;
    }
}

// METAL has no case of its own and shares the default, so KINDS and NO_KIND would also yield the
// metal name.
const eString& eFootPrints::particleName(Kind kind) const
{
    switch (kind) {
    case SNOW:
        return snowParticleName;
    case SAND:
        return sandParticleName;
    case GRASS:
        return grassParticleName;
    case WOOD:
        return woodParticleName;
    case STONE:
        return stoneParticleName;
    default:
        return metalParticleName;
    }
}

eParticleEmiter* eFootPrints::attachParticleEmiter(const eString& name, eTransform* parent)
{
    if (!parent)
        return nullptr;
    const eString file = eString("particle/") + *name;
    eRef<eRefCounter> loaded;
    // A path that leads out of the disc folder is not opened at all; loaded then stays null and
    // ends in the error below.
    if (eFS::staysInDiscFolder(*file)) {
        // The current scene is remembered and set again after the load, so a load that switches it
        // has no effect on the caller.
        eScene* before = eScene::current();
        loaded = theFactory.clone(file, loadArchive);
        if (before)
            before->setAsCurrent();
    }
    // The type has to be tested here because the static casts below check nothing themselves.
    if (!loaded || !loaded->instanceOf(&eParticleEmiter::_TypeInfo))
        error("cannot load '%s'", *file);
    auto* emitter = static_cast<eParticleEmiter*>(static_cast<eRefCounter*>(loaded));
    // Attached before loaded goes out of scope: from the return on, the parent's reference is what
    // keeps the emitter alive.
    parent->attachChild(emitter, -1);
    return emitter;
}

void eFootPrints::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    // A second begin starts from an empty pool.
    for (eRef<eTransform>& p : prints)
        if (p && p->getParent())
            p->detach();
    prints.clear();
    prints.shrink_to_fit();
    nextPrint = 0;

    eRef<eRefCounter> loaded;
    // A name already in the cache needs no file; any other must be on the
    // disc, inside its folder.
    if (theFactory.find(meshName, loadObjectProxy) ||
        (eFS::staysInDiscFolder(*meshName) &&
         (eFS::isInStreamMode() || eFS::fileExists(*(eFS::getBuildPath() + *meshName))))) {
        eScene* before = eScene::current();
        loaded = theFactory.clone(meshName, loadObjectProxy);
        if (before)
            before->setAsCurrent();
    }
    eRef<eRefCounter> copy;
    // The mesh is cut out of a further clone, so detaching it below leaves the loaded object
    // whole.
    if (loaded) {
        eCloner cloner(eCloner::ShareData);
        copy = static_cast<eRefCounter*>(cloner.cloneObject(loaded));
    }
    eTriMesh* mesh = firstTriMesh(copy);
    if (!mesh)
        error("cannot load '%s'", *meshName);
    // Taken before the detach, since the old parent may hold the last reference and the mesh has
    // to live until templ adopts it.
    eRef<eTriMesh> heldMesh(mesh);
    mesh->detach();

    eRef<eTransform> templ(new eTransform(eString("footprintXform"), nullptr));
    mesh->setALBox(nullptr);
    templ->attachChild(mesh, -1);
    mesh->flags |= NODE_TRANSIENT;
    templ->flags |= NODE_TRANSIENT;

    const eSRP& world = actor->getWorldSRP();
    // A negative count is treated as zero. The template joins the pool after the loop, so 20 gives
    // 21 decals and 0 or -5 still gives one.
    const int copies = numPrints > 0 ? numPrints : 0;
    for (int i = 0; i < copies; ++i) {
        eCloner cloner(eCloner::ShareData);
        eRef<eTransform> print(static_cast<eTransform*>(cloner.cloneObject(templ)));
        placeAt(print, world);
        compileScene(print);
        prints.push_back(print);
    }
    prints.push_back(templ);

    for (int i = 0; i < 2; ++i) {
        const eString& bone = i == 0 ? boneName1 : boneName2;
        // Both bones are required, even when no particle is named, because addNewFoot also needs
        // them to place the decals.
        eNode* found = actor->findNode(bone);
        if (!found)
            error("eFootPrints: actor %s: node \"%s\" not found. !", *actor->getName(), *bone);
        feet[i] = found;
    }

    // Made in this order; stored by kind.
    for (Kind kind : {SAND, GRASS, WOOD, STONE, SNOW, METAL}) {
        // An empty name leaves both slots of the kind null, which addNewFoot takes as "no
        // particle".
        const eString& name = particleName(kind);
        if (name.isEmpty())
            continue;
        // A bone that is a node but not a transform becomes a null parent here, so its slot stays
        // null and no file is loaded for it.
        for (int i = 0; i < 2; ++i)
            emitters[kind][i] = attachParticleEmiter(name, dynamic_cast<eTransform*>(static_cast<eNode*>(feet[i])));
    }

    history = static_cast<eHistory*>(findGadget(state, &eHistory::_TypeInfo));
}

// The particle is replayed before the distance and trace tests, so a footfall that lays no print
// can still show its particle. Each later test returns without touching the ring, and nextPrint
// and lastPrint move on only when a decal is really laid.
void eFootPrints::addNewFoot(int foot)
{
    // Any foot number other than 0 or 1 becomes a null node, and both routes below return on that
    // before the number could index the emitter table.
    eNode* node = foot == 0 || foot == 1 ? static_cast<eNode*>(feet[foot]) : nullptr;
    Actor* actor = owner;
    if (prints.empty() || !actor)
        return;
    // Without a history the ground is unknown at this point: no particle plays, and the material
    // is tested only after the trace.
    eHistory* h = history;
    if (h) {
        if (!node || !h->getGeoParent())
            return;
        const ePhysicProp* prop = h->getGroundProp();
        if (!prop)
            return;
        const Kind kind = kindOf(prop->soundMaterial);
        if (kind != NO_KIND)
            if (eParticleEmiter* e = emitters[kind][foot])
                e->restartThenPlay();
        // Wood, 0x1000, has no bit in common with the mask 0x8001 and stops here; snow, 0x8000,
        // goes on.
        if (!(prop->soundMaterial & kPrintMaterials))
            return;
    }
    if (!node)
        return;

    const ePoint3 at = actor->getWorldSRP().position;
    const ePoint3 d = at - lastPrint;
    if (std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) < kNearPrint) {
        // Counts of 0, 1 and 2 pass and 3 stops, so an actor stepping on the spot prints three
        // more times after the first print. The count starts over once the actor is at least
        // kNearPrint from lastPrint.
        if (nearCount++ > 2)
            return;
    } else {
        nearCount = 0;
    }

    const ePoint3 f = node->instanceOf(&eTransform::_TypeInfo) ? static_cast<eTransform*>(node)->getWorldSRP().position
                                                              : at;
    // The probe is a member used for each footfall in turn, so the hit of the last one has to be
    // cleared first.
    probe.reset();
    // The trace runs from 16 above the foot to 32 below it: for a foot at height 100, from 116
    // down to 68, with both thresholds at 116.
    probe.start = f + ePoint3(0.0f, 0.0f, 16.0f);
    probe.end = f + ePoint3(0.0f, 0.0f, -32.0f);
    probe.ceilingThreshold = probe.groundThreshold = f.z + 16.0f;
    probe.skipWater = probe.skipHurting = true;
    if (h) {
        if (eGeometry* ground = h->getGeoParent())
            ground->isect(probe);
    } else if (eALBox* box = actor->getALBox()) {
        probe.iterateColliders(box);
    }
    // The material is tested again on what the trace hit, since the ground under the foot can
    // differ from the ground the history reports.
    if (probe.groundType == -1 || !(probe.groundSoundMaterial & kPrintMaterials) || !probe.groundGeometry)
        return;
    eTransform* carrier = probe.groundGeometry->getParentTransform();
    // Ground outside any transform has no frame to hang the print in.
    if (!carrier)
        return;

    const eQuat& turn = actor->getWorldSRP().rotation;
    // The offsets are given in the actor's frame and turn with it. Only x and y of the result are
    // used; the height is the ground's plus 4, which lifts the decal off the surface.
    const ePoint3 v = turn * ePoint3(offsetX, offsetY, 0.0f);
    const ePoint3 g = probe.groundPoint;
    eTransform* print = prints[size_t(nextPrint)];
    placeAt(print, eSRP(tiltToGround(turn, probe.groundNormal), ePoint3(g.x + v.x, g.y + v.y, g.z + 4.0f), 1.0f));
    // Turns the world placement into one relative to the carrier, so the decal shows at the traced
    // point and moves with the carrier afterwards.
    print->local = print->local - carrier->getWorldSRP();
    print->dirtySphBound();
    print->flags &= ~NODE_UPDATABLE;
    carrier->attachChild(print, -1);
    // Cleared once more after attaching, so the flag ends up off whatever attachChild does to it.
    print->flags &= ~NODE_UPDATABLE;

    // With 21 decals the index runs from 0 to 20 and then back to 0.
    nextPrint = int((size_t(nextPrint) + 1) % prints.size());
    // This is the actor's position, not the foot's, to match what the distance test above
    // compares.
    lastPrint = at;
}

void eFootPrints::restart()
{
    for (eRef<eTransform>& p : prints)
        if (p && p->getParent())
            p->detach();
    // So far below any real position that the next footfall counts as distant, which also clears
    // nearCount. nextPrint is kept, as the ring can go on from any slot.
    lastPrint = ePoint3(0.0f, 0.0f, -1.0e12f);
}

void eFootPrints::end(Actor* actor, State* state)
{
    Gadget::end(actor, state);
    for (eRef<eTransform>& p : prints)
        if (p && p->getParent())
            p->detach();
    prints.clear();
    nextPrint = 0;
    for (auto& pair : emitters)
        for (eRef<eParticleEmiter>& e : pair) {
            // The emitters hang under the actor's bones, so dropping the reference alone would
            // leave them there.
            if (e && e->getParent())
                e->detach();
            e = nullptr;
        }
}

// "enum" is answered and then still passed on to the base handler, while the two footfall messages
// stop here with 1. The defaults listed repeat the member initialisers in the header, so the two
// have to change together.
int eFootPrints::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum")
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumAutoSProp3("boneName1", BONE_NAME1_KEY, "");
            e->enumAutoSProp3("boneName2", BONE_NAME2_KEY, "");
            e->enumAutoSProp3("meshName", MESH_NAME_KEY, "pimFootPrint.ar");
            e->enumAutoIProp3("numPrints", NUM_PRINTS_KEY, 20);
            e->enumAutoFProp3("offsetX", OFFSET_X_KEY, 0.0f);
            e->enumAutoFProp3("offsetY", OFFSET_Y_KEY, 0.0f);
            e->enumAutoSProp3("grassParticleName", GRASS_PARTICLE_KEY, "");
            e->enumAutoSProp3("woodParticleName", WOOD_PARTICLE_KEY, "");
            e->enumAutoSProp3("stoneParticleName", STONE_PARTICLE_KEY, "");
            e->enumAutoSProp3("snowParticleName", SNOW_PARTICLE_KEY, "");
            e->enumAutoSProp3("metalParticleName", METAL_PARTICLE_KEY, "");
            e->enumMsg("addFoot1", nullptr);
            e->enumMsg("addFoot2", nullptr);
        }
    auto* prints = dynamic_cast<eFootPrints*>(self);
    if (prints && msg->name == "addFoot1") {
        prints->addNewFoot(0);
        return 1;
    }
    if (prints && msg->name == "addFoot2") {
        prints->addNewFoot(1);
        return 1;
    }
    return Gadget::_TypeInfo.handler(self, msg);
}
