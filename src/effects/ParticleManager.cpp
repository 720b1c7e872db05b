/*
 * Keeps a fixed set of identical emitters and plays them one after another wherever scripts ask.
 * begin loads and clones the effect, attachTo moves the emitter at nextIndex to its new parent and
 * advances the index, and the handler turns script messages into these calls. The emitters array
 * holds a reference to each emitter, so one outlives the node it was hung under. In scene-root
 * mode emitters and transforms run in parallel, entry for entry, under a holder group that
 * managers of the same scene share by name.
 */
#include "effects/ParticleManager.h"

#include "core/Cloner.h"
#include "core/messages.h"
#include "effects/emiter.h"
#include "scene/Factory.h"
#include "scene/Proxy.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "scene/sceneActions.h"

E_REGISTER_CLASS(eParticleManager, 0x3b8b1f8c, Gadget, &eParticleManager::handler)

namespace {

// Makes the setter entry for one component of offset. C picks the component at compile time, so
// the lambda needs no capture; a gadget of another type is refused with false.
template <float ePoint3::*C>
GadgetMember offsetMember(int key)
{
    return {key, PROP_FLOAT, [](Gadget* gadget, const GadgetMemberValue& value) {
                auto* m = dynamic_cast<eParticleManager*>(gadget);
                if (!m)
                    return false;
                m->offset.*C = value.f;
                return true;
            }};
}

GadgetMembers managerMembers(&eParticleManager::_TypeInfo,
                             {gadgetMember<&eParticleManager::maxNumParticles>(eParticleManager::MAX_NUM_PARTICLES),
                              gadgetMember<&eParticleManager::particleName>(eParticleManager::PARTICLE_NAME),
                              gadgetMember<&eParticleManager::attachToSceneRoot>(
                                  eParticleManager::ATTACH_TO_SCENE_ROOT),
                              offsetMember<&ePoint3::x>(eParticleManager::OFFSET_X),
                              offsetMember<&ePoint3::y>(eParticleManager::OFFSET_Y),
                              offsetMember<&ePoint3::z>(eParticleManager::OFFSET_Z),
                              gadgetMember<&eParticleManager::scale>(eParticleManager::SCALE)});

} // namespace

int eParticleManager::_InstanceCount = 0;

eParticleManager::eParticleManager()
{
    ++_InstanceCount;
}

eParticleManager::~eParticleManager()
{
    --_InstanceCount;
}

// A cloned holder shares this pool and nextIndex, so begin can arrive more than once; begun keeps
// the pool from being built again.
eObject* eParticleManager::clone(eCloner&)
{
    return this;
}

void eParticleManager::addToPool(eParticleEmiter* emitter)
{
    beginScene(emitter);
    compileScene(emitter);
    // Pool emitters come and go: the scene's commit leaves them out.
    emitter->flags |= NODE_TRANSIENT;
    emitters.add(eRef<eParticleEmiter>(emitter));
}

void eParticleManager::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    if (begun)
        return;
    eRef<eRefCounter> loaded = theFactory.clone(particleName, &loadArchive);
    if (!loaded || !loaded->instanceOf(&eParticleEmiter::_TypeInfo))
        error("bad archive: eParticleEmiter expected in '%s'", *particleName);
    eRef<eParticleEmiter> original(static_cast<eParticleEmiter*>(static_cast<eRefCounter*>(loaded)));
    // The loaded emitter is itself the last pool entry, so one clone fewer is made: 3 gives two
    // clones plus the original, and 0 or less still gives a pool of one.
    for (int i = 1; i < maxNumParticles; ++i) {
        eCloner cloner(eCloner::ShareData);
        addToPool(cloner.clone<eParticleEmiter>(static_cast<eParticleEmiter*>(original)));
    }
    addToPool(original);
    nextIndex = 0;
    begun = true;
    if (!attachToSceneRoot)
        return;
    eScene* scene = eScene::current();
    if (!scene)
        error("no scene for the particle transforms");
    eGroup* holder = nullptr;
    // A second manager in the scene finds the group that the first one made and adds its own
    // transforms to it.
    eNode* found = scene->getChild("ParticleManagerTransforms");
    if (found && found->instanceOf(&eGroup::_TypeInfo))
        holder = static_cast<eGroup*>(found);
    else
        holder = new eGroup("ParticleManagerTransforms", scene);
    for (int i = 0; i < emitters.count; ++i)
        transforms.add(eRef<eTransform>(new eTransform("$pmt", holder)));
}

void eParticleManager::restart()
{
    if (!attachToSceneRoot)
        return;
    for (eTransform* t : transforms)
        t->flags &= ~(NODE_ENABLED | NODE_RESTART_ENABLED);
}

// A refusal returns before nextIndex moves, so the same emitter is next again. After a success the
// index wraps: with three emitters it runs 0, 1, 2, 0.
bool eParticleManager::attachTo(eGroup* target)
{
    // Nothing to hang before the pool is built.
    if (!target || emitters.count == 0 || nextIndex < 0 || nextIndex >= emitters.count)
        return false;
    eParticleEmiter* e = emitters[nextIndex];
    if (attachToSceneRoot) {
        if (!target->instanceOf(&eTransform::_TypeInfo) || nextIndex >= transforms.count) {
            warn("attachTo: '%s' is no transform", *target->getName());
            return false;
        }
        auto* where = static_cast<eTransform*>(target);
        eTransform* t = transforms[nextIndex];
        const eSRP& world = where->getWorldSRP();
        ePoint3 o;
        world.rotation.xform(o, offset);
        t->flags |= NODE_ENABLED;
        // World values are written as local ones because the holder is a plain group at the top of
        // the scene. The gadget's scale is used as it is; the target's scale affects neither it
        // nor the offset.
        eSRP local = t->getLocalSRP();
        local.position = world.position + o;
        t->setLocalSRP(local);
        t->dirtySphBound();
        local.scale = scale;
        t->setLocalSRP(local);
        t->dirtySphBound();
        local.rotation = world.rotation;
        t->setLocalSRP(local);
        t->dirtySphBound();
        t->attachChild(e, -1);
    } else {
        target->attachChild(e, -1);
    }
    e->setPaused(false);
    e->restartThenPlay();
    nextIndex = (nextIndex + 1) % emitters.count;
    return true;
}

int eParticleManager::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumMsg("attachTo", &eGroup::_TypeInfo);
            e->enumAutoIProp3("maxNumParticles", MAX_NUM_PARTICLES, 3);
            e->enumAutoSProp3("particleName", PARTICLE_NAME, "");
            e->enumAutoBProp3("attachToSceneRoot", ATTACH_TO_SCENE_ROOT, false);
            e->enumAutoFProp3("offset.x", OFFSET_X, 0.0f);
            e->enumAutoFProp3("offset.y", OFFSET_Y, 0.0f);
            e->enumAutoFProp3("offset.z", OFFSET_Z, 0.0f);
            e->enumAutoFProp3("scale", SCALE, 1.0f);
        }
        return eObject::handler(self, msg);
    }
    auto* m = dynamic_cast<eParticleManager*>(self);
    if (m && msg->name == "attachTo") {
        // A refused attachTo goes on to the base handler, whose result is returned instead of 1.
        if (m->attachTo(refParam<eGroup>(msg)))
            return 1;
        return eObject::handler(self, msg);
    }
    // The scene-wide passes reach the pool emitters that hang nowhere.
    if (m && msg->name == "traverse" && msg->instanceOf(&eTraverseMsg::_TypeInfo)) {
        // Pool emitters are visited whether hung or not. Without an action nothing runs, yet the
        // message still counts as handled.
        if (eTraverseAction2* action = static_cast<eTraverseMsg*>(msg)->action)
            for (eParticleEmiter* e : m->emitters)
                e->traverse(*action);
        return 1;
    }
    return eObject::handler(self, msg);
}
