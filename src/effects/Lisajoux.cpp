/*
 * Sends copies of a particle effect along Lissajous-like curves from a target node to the hero, or
 * to a point above the target. begin loads the effect and builds all transforms in advance,
 * grouped into instances; attachTo, called directly or by message, takes the next instance and
 * starts it. postUpdate, called through the scene's post-update list, moves the running instances,
 * ends their emission on arrival and later puts them back to rest.
 */
#include "effects/Lisajoux.h"

#include "core/Application.h"
#include "core/Cloner.h"
#include "core/messages.h"
#include "core/random.h"
#include "effects/emiter.h"
#include "scene/Factory.h"
#include "scene/Proxy.h"
#include "scene/Transform.h"
#include "scene/sceneActions.h"
#include "script/Actor.h"

#include <cmath>

E_REGISTER_CLASS(eLisajoux, 0x3bebd8fa, Gadget, &eLisajoux::handler)

static GadgetMembers lisajouxMembers(&eLisajoux::_TypeInfo,
                                     {gadgetMember<&eLisajoux::particleName>(eLisajoux::PARTICLE_NAME),
                                      gadgetMember<&eLisajoux::numCurveXforms>(eLisajoux::NUM_CURVE_XFORMS),
                                      gadgetMember<&eLisajoux::numCurves>(eLisajoux::NUM_CURVES),
                                      gadgetMember<&eLisajoux::rx>(eLisajoux::RX),
                                      gadgetMember<&eLisajoux::ry>(eLisajoux::RY),
                                      gadgetMember<&eLisajoux::rz>(eLisajoux::RZ),
                                      gadgetMember<&eLisajoux::goUp>(eLisajoux::GO_UP),
                                      gadgetMember<&eLisajoux::timeScale>(eLisajoux::TIME_SCALE),
                                      gadgetMember<&eLisajoux::scale>(eLisajoux::SCALE),
                                      gadgetMember<&eLisajoux::timeBase>(eLisajoux::TIME_BASE)});

namespace {

constexpr float kDegToRad = 0.017453292f;

// The effect copy every transform of the gadget carries as its first child.
eParticleEmiter* effectOf(eTransform* t)
{
    if (!t || t->getNumChildren() == 0)
        return nullptr;
    eNode* c = t->getIthChild(0);
    return c->instanceOf(&eParticleEmiter::_TypeInfo) ? static_cast<eParticleEmiter*>(c) : nullptr;
}

// Only the position changes: the rest of the local placement, with the scale set in begin, is read
// and written back.
void placeAt(eTransform* t, const ePoint3& position)
{
    eSRP local = t->getLocalSRP();
    local.position = position;
    t->setLocalSRP(local);
    t->dirtySphBound();
}

} // namespace

eLisajoux::~eLisajoux()
{
    // A gadget that dies without its end must not stay in the scene's list.
    leaveScene();
}

// Leaves the scene that was joined, which need not be the current one. Clearing registeredIn makes
// a second call do nothing, so begin, end and the destructor can all call it.
void eLisajoux::leaveScene()
{
    if (eScene* scene = registeredIn)
        scene->removePostUpdateCallback(this);
    registeredIn = nullptr;
}

// Answers the gadget itself, not a copy, so all clones share its instances and its turn counter.
eObject* eLisajoux::clone(eCloner&)
{
    return this;
}

void eLisajoux::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    if (instances.count > 0)
        return;
    eScene* scene = eScene::current();
    if (!scene)
        error("no scene for the Lissajous transforms");

    eString rootName;
    rootName.printf("lisajoux: %s / %s", actor ? *actor->scriptName : "", *getName());
    eNode* found = findNode(scene, rootName);
    if (found && found->instanceOf(&eGroup::_TypeInfo))
        root = static_cast<eGroup*>(found);
    else
        root = new eGroup(rootName, scene);

    eRef<eRefCounter> loaded = theFactory.clone(particleName, &loadArchive);
    if (!loaded || !loaded->instanceOf(&eParticleEmiter::_TypeInfo))
        error("bad archive: eParticleEmiter expected in '%s'", *particleName);
    eRef<eGroup> effect;
    {
        eCloner cloner(eCloner::ShareData);
        effect = cloner.clone<eGroup>(static_cast<eGroup*>(static_cast<eParticleEmiter*>(
            static_cast<eRefCounter*>(loaded))));
    }
    // The pattern carries the effect as child 0, where effectOf looks for it, and each clone of
    // the pattern brings its own copy. With 3 curves of 2 transforms that makes 6 clones.
    eRef<eTransform> pattern(new eTransform(eString("Lisajous"), nullptr));
    pattern->attachChild(effect, -1);

    const ePoint3 at = actor ? actor->getWorldSRP().position : ePoint3(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < numCurves; ++i) {
        eRef<eLisajouxInstace> instance(new eLisajouxInstace);
        instances.add(instance);
        for (int j = 0; j < numCurveXforms; ++j) {
            eCloner cloner(eCloner::ShareData);
            eRef<eTransform> t(cloner.clone<eTransform>(static_cast<eTransform*>(pattern)));
            eSRP local = t->getLocalSRP();
            local.position = at;
            t->setLocalSRP(local);
            t->dirtySphBound();
            local.scale = scale;
            t->setLocalSRP(local);
            t->dirtySphBound();
            compileScene(t);
            instance->transforms.add(t);
            root->attachChild(t, -1);
            instance->active = 0.0f;
        }
    }
    leaveScene();
    scene->addPostUpdateCallback(this);
    registeredIn = scene;
}

void eLisajoux::end(Actor* actor, State* state)
{
    if (instances.count > 0) {
        // Emptying the array is also what lets the next begin build a new set.
        instances.create(0, 0);
        leaveScene();
    }
    Gadget::end(actor, state);
}

void eLisajoux::restart()
{
    nextInstance = 0;
    eAnimate* anim = owner ? owner->getAnimate() : nullptr;
    // The effects are restarted first and the transforms switched off afterwards, so the instances
    // wait for attachTo, which sets NODE_ENABLED again.
    for (eLisajouxInstace* instance : instances) {
        for (eTransform* t : instance->transforms)
            if (t->getNumChildren() > 0)
                t->getIthChild(0)->restart(anim);
        instance->active = 0.0f;
        for (eTransform* t : instance->transforms)
            t->flags &= ~(NODE_ENABLED | NODE_RESTART_ENABLED);
    }
}

bool eLisajoux::attachTo(eTransform* target)
{
    // Before begin there is no instance to start.
    if (!target || instances.count == 0)
        return false;
    // begin does not reset the counter, so after an end and a begin with fewer curves it may point
    // past the array.
    if (nextInstance < 0 || nextInstance >= instances.count)
        nextInstance = 0;
    eLisajouxInstace* instance = instances[nextInstance];
    // With 3 instances the turns go 0, 1, 2, 0, so a fourth target takes over the first instance
    // even while that is still moving.
    nextInstance = (nextInstance + 1) % instances.count;
    instance->target = target;
    const ePoint3 at = target->getWorldSRP().position;
    for (eTransform* t : instance->transforms) {
        if (eParticleEmiter* e = effectOf(t))
            e->restartThenPlay();
        instance->active = 1.0f;
        instance->time = 0.0f;
        // Drawn once per transform, though the instance keeps just the last value: the number of
        // draws moves the shared random state and so changes what later users get.
        instance->phase = 360.0f * eRnd::draw();
        instance->finished = false;
        placeAt(t, at);
    }
    for (eTransform* t : instance->transforms)
        t->flags |= NODE_ENABLED;
    return true;
}

// Each component is a sine or a product of sine and cosine and so stays within -1 to 1; k, the
// transform's index, shifts the angles. For t, k and phase all 0 the result is (0, 1, 0), which
// postUpdate with ry = 48 turns into an offset of (0, 48, 32) from the target.
ePoint3 eLisajoux::lisajouxFunction(float t, float k, float phase)
{
    const float x = std::sin(0.10466667f * t + 180.0f * k * kDegToRad + phase) * std::cos(0.033052634f * t);
    const float y = std::cos(0.044857144f * t + (180.0f * k + phase) * kDegToRad) *
                    std::cos(0.03925f * t - k * (180.0f * k + phase) * kDegToRad);
    const float z = std::sin(0.0157f * t + 15.0f * k * kDegToRad);
    return ePoint3(x, y, z);
}

void eLisajoux::postUpdate()
{
    // Without a hero nothing moves or ages, even when goUp puts the goal above the target.
    eNode* hero = eApplication::_Current ? eApplication::_Current->getHero() : nullptr;
    if (!hero || !hero->instanceOf(&eTransform::_TypeInfo))
        return;
    const ePoint3 h0 = static_cast<eTransform*>(hero)->getWorldSRP().position + ePoint3(0.0f, 0.0f, 30.0f);
    eScene* scene = eScene::current();
    const float step = scene ? scene->lastStep : 0.0f;
    for (eLisajouxInstace* instance : instances) {
        if (instance->active == 0.0f)
            continue;
        instance->time += timeScale * step;
        // u is the share of the way, 1 at time 50: with timeScale 4 that takes 12.5 units of
        // lastStep.
        float u = instance->time / 50.0f;
        if (instance->finished) {
            // After arrival the transforms stay where they are until time passes 200, which leaves
            // the particles already emitted time to run out before the nodes are switched off.
            if (u > 4.0f) {
                for (eTransform* t : instance->transforms)
                    t->flags &= ~NODE_ENABLED;
                instance->active = 0.0f;
            }
            continue;
        }
        eTransform* target = instance->target;
        if (!target)
            continue;
        const ePoint3 origin = target->getWorldSRP().position;
        const ePoint3 goal = goUp > 0.0f ? origin + ePoint3(0.0f, 0.0f, goUp) : h0;
        for (int j = 0; j < instance->transforms.count && instance->active != 0.0f; ++j) {
            eTransform* t = instance->transforms[j];
            const ePoint3 p = lisajouxFunction(instance->time, float(j), instance->phase);
            const ePoint3 c = origin + ePoint3(rx * p.x, ry * p.y, rz * p.z + 32.0f);
            if (u >= 1.0f) {
                // On arrival the whole instance stops emitting at once, and u held at 1 puts this
                // and the remaining transforms on the goal.
                for (eTransform* each : instance->transforms)
                    if (eParticleEmiter* e = effectOf(each))
                        e->finishEmit();
                instance->finished = true;
                u = 1.0f;
            } else {
                instance->finished = false;
            }
            // Eased in place: transform j follows the easing applied j + 1
            // times, so the later ones linger on their curves.
            if (timeBase == TIME_SQUARE)
                u = u * u;
            else if (timeBase == TIME_SINF)
                u = std::sin(90.0f * kDegToRad * u);
            // u = 0 lies on the curve and 1 on the goal. From u = 0.5, TIME_SQUARE gives 0.25 to
            // transform 0 and 0.0625 to transform 1, while TIME_SINF gives about 0.71 and 0.90,
            // which brings the later ones ahead; TIME_LINEAR leaves 0.5 for both.
            placeAt(t, c * (1.0f - u) + goal * u);
        }
    }
}

int eLisajoux::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumMsg("attachTo", &eTransform::_TypeInfo);
            // The same ids tie these properties to the fields in lisajouxMembers, so a new
            // property goes into both lists.
            e->enumAutoSProp3("particleName", PARTICLE_NAME, "eLisajoux particle name is invalid");
            e->enumAutoIProp3("numCurveXforms", NUM_CURVE_XFORMS, 2);
            e->enumAutoIProp3("numCurves", NUM_CURVES, 3);
            e->enumAutoFProp3("rx", RX, 48.0f);
            e->enumAutoFProp3("ry", RY, 48.0f);
            e->enumAutoFProp3("rz", RZ, 48.0f);
            e->enumAutoFProp3("goUp", GO_UP, 0.0f);
            e->enumAutoFProp3("timeScale", TIME_SCALE, 4.0f);
            e->enumAutoFProp3("scale", SCALE, 1.0f);
            e->enumAutoIProp3("timeBase", TIME_BASE, TIME_SQUARE);
            e->enumIConst("TIME_LINEAR", TIME_LINEAR);
            e->enumIConst("TIME_SQUARE", TIME_SQUARE);
            e->enumIConst("TIME_SINF", TIME_SINF);
        }
        return eObject::handler(self, msg);
    }
    auto* g = dynamic_cast<eLisajoux*>(self);
    if (g && msg->name == "attachTo") {
        // A target that is no transform is ignored; the message goes on
        // along the actor's route either way.
        eTransform* target = refParam<eTransform>(msg);
        if (!target) {
            if (eNode* other = refParam<eNode>(msg))
                g->warn("attachTo: '%s' is no transform", *other->getName());
        } else {
            g->attachTo(target);
        }
    }
    return eObject::handler(self, msg);
}
