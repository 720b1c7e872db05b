/*
 * Records the lights of the environments below its actor and from then on writes their ambient and
 * diffuse colours at every update. Each record holds the starting colours and six animated values,
 * one per channel of the two colours. The blend messages and "restoreInitial" steer those values,
 * while "blink" starts a timer whose sine factor update multiplies into red. Since update
 * overwrites the colours each time, changes made to a recorded light elsewhere do not last.
 */
#include "gadgets/eLightBlinker.h"

#include "core/messages.h"
#include "render/Environment.h"
#include "scene/Scene.h"
#include "script/Actor.h"

#include <cmath>

E_REGISTER_CLASS(eLightBlinker, 0x12344321, Gadget, &eLightBlinker::handler)

static GadgetMembers blinkerMembers(&eLightBlinker::_TypeInfo,
                                    {
                                        gadgetMember<&eLightBlinker::periodSpeed>(eLightBlinker::PERIOD_SPEED_KEY),
                                        gadgetMember<&eLightBlinker::initialPeriod>(
                                            eLightBlinker::INITIAL_PERIOD_KEY),
                                    });

namespace {

// The scene's clock drives the blends and the blink.
eAnimate* sceneClock()
{
    return eScene::current();
}

} // namespace

void eLightBlinker::LightBlink::restart(eAnimate* anim)
{
    eFloatValue* values[6] = {&diffuseR, &diffuseG, &diffuseB, &ambientR, &ambientG, &ambientB};
    const float parts[6] = {initialDiffuse.x, initialDiffuse.y, initialDiffuse.z,
                            initialAmbient.x, initialAmbient.y, initialAmbient.z};
    // Each value is first bound to the clock and then set to its starting part, so a blend still
    // under way is dropped. The light itself changes only at the next update.
    for (int i = 0; i < 6; ++i) {
        values[i]->restart(anim);
        values[i]->set(parts[i]);
    }
}

int eLightBlinker::eEnviromentTraverse::action(eNode* node)
{
    if (!node->instanceOf(&eEnvironment::_TypeInfo))
        return 0;
    auto* env = static_cast<eEnvironment*>(node);
    for (int i = 0; i < env->lights.count; ++i) {
        eLight* light = env->lights[i];
        // An environment may have empty light slots; they get no record.
        if (!light)
            continue;
        LightBlink record;
        record.light = light;
        record.blinker = blinker;
        // The starting colours must be stored before the record's restart, which copies them into
        // the animated values.
        record.initialDiffuse = light->diffuse;
        record.initialAmbient = light->ambient;
        record.restart(sceneClock());
        blinker->lights.add(record);
    }
    return 0;
}

eLightBlinker::eLightBlinker() = default;
eLightBlinker::~eLightBlinker() = default;

void eLightBlinker::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    if (actor) {
        // The search appends to the list and works on the environments present now; ones added to
        // the subtree later are not picked up.
        eEnviromentTraverse collect(this);
        actor->traverse(collect);
    }
    // Any value not above 0 means no blink is running, so update holds the factor at 1.
    blinkTimeLeft = -1.0f;
    blinkRate = initialPeriod;
}

void eLightBlinker::update(eAnimate*)
{
    eAnimate* scene = sceneClock();
    if (blinkTimeLeft > 0.0f && scene) {
        // The rate drifts for as long as the blink lasts: from 1, a periodSpeed of 0.1 and a step
        // of 2 give 1.2. The floor of 1 also lifts an initialPeriod below 1 and stops a negative
        // periodSpeed from slowing the blink further.
        blinkRate += periodSpeed * scene->lastStep;
        if (blinkRate < 1.0f)
            blinkRate = 1.0f;
        // At rate 1 a full wave takes 30 clock units: the factor is 1 at clock 7.5 and -1 at 22.5.
        // The phase follows the scene's clock, not the start of the blink, so the first factor can
        // be anywhere on the wave.
        blinkFactor = std::sin(2.0f * 3.1415927f * blinkRate * scene->clock / 30.0f);
        blinkTimeLeft -= scene->lastStep;
    } else {
        blinkFactor = 1.0f;
    }
    // Only red blinks; the factor may be negative, which the light load clamps.
    for (int i = 0; i < lights.count; ++i) {
        LightBlink& r = lights[i];
        eLight* light = r.light;
        if (!light)
            continue;
        // The values are read anew at each update, which is what makes a running blend visible.
        // Alpha is always written as 1.
        light->ambient = ePoint4(blinkFactor * r.ambientR.computeValue(), r.ambientG.computeValue(),
                                 r.ambientB.computeValue(), 1.0f);
        light->diffuse = ePoint4(blinkFactor * r.diffuseR.computeValue(), r.diffuseG.computeValue(),
                                 r.diffuseB.computeValue(), 1.0f);
    }
}

void eLightBlinker::restart()
{
    blinkTimeLeft = -1.0f;
    blinkRate = initialPeriod;
    // Returns every record to the colours found at begin, not to those of the latest blend.
    for (int i = 0; i < lights.count; ++i)
        lights[i].restart(sceneClock());
}

int eLightBlinker::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumMsg("restoreInitial", &eFloat::_TypeInfo);
            e->enumMsg("blendR", &eFloatPair::_TypeInfo);
            e->enumMsg("blendB", &eFloatPair::_TypeInfo);
            e->enumMsg("blendG", &eFloatPair::_TypeInfo);
            e->enumMsg("blink", &eFloat::_TypeInfo);
            e->enumAutoFProp3("periodSpeed", PERIOD_SPEED_KEY, 1.0f);
            e->enumAutoFProp3("initialPeriod", INITIAL_PERIOD_KEY, 1.0f);
        }
        return Gadget::_TypeInfo.handler(self, msg);
    }
    auto* b = dynamic_cast<eLightBlinker*>(self);
    if (!b)
        return Gadget::_TypeInfo.handler(self, msg);
    const bool r = msg->name == "blendR", g = msg->name == "blendG", bl = msg->name == "blendB";
    if (r || g || bl) {
        eFloatPair* to = refParam<eFloatPair>(msg);
        if (!to)
            return -1;
        for (int i = 0; i < b->lights.count; ++i) {
            LightBlink& rec = b->lights[i];
            // One message moves the same channel of both colours to the same target, so a light's
            // ambient and diffuse parts end up equal in that channel.
            eFloatValue& a = r ? rec.ambientR : g ? rec.ambientG : rec.ambientB;
            eFloatValue& d = r ? rec.diffuseR : g ? rec.diffuseG : rec.diffuseB;
            a.blend(to->first, to->second);
            d.blend(to->first, to->second);
        }
        return 1;
    }
    if (msg->name == "restoreInitial" || msg->name == "blink") {
        float value = 0.0f;
        // A message without a readable number is refused with -1 before anything changes.
        if (!getFloatParam(msg, value))
            return -1;
        if (msg->name == "blink") {
            // A new blink starts again from the initial rate and replaces the time left of a
            // running one. A value of 0 or less ends the blink at the next update.
            b->blinkRate = b->initialPeriod;
            b->blinkTimeLeft = value;
            return 1;
        }
        // Each light returns to its own starting colours, and a running blink goes on over the
        // blend.
        for (int i = 0; i < b->lights.count; ++i) {
            LightBlink& rec = b->lights[i];
            rec.diffuseR.blend(rec.initialDiffuse.x, value);
            rec.diffuseG.blend(rec.initialDiffuse.y, value);
            rec.diffuseB.blend(rec.initialDiffuse.z, value);
            rec.ambientR.blend(rec.initialAmbient.x, value);
            rec.ambientG.blend(rec.initialAmbient.y, value);
            rec.ambientB.blend(rec.initialAmbient.z, value);
        }
        return 1;
    }
    return Gadget::_TypeInfo.handler(self, msg);
}
