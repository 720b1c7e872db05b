#include "game/combat/eFloatObject.h"

#include "core/messages.h"

E_REGISTER_CLASS(eFloatObject, 0x3A5611B7, Gadget, &eFloatObject::handler)

const eFloatObject::Property eFloatObject::kProperties[9] = {
    {"fallDownInertiaTime", &eFloatObject::fallDownInertiaTime, 10.0f},
    {"totalTime", &eFloatObject::totalTime, 120.0f},
    {"emergeTime", &eFloatObject::emergeTime, -1.0f},
    {"deep", &eFloatObject::deep, 18.0f},
    {"numCycles", &eFloatObject::numCycles, 3.0f},
    {"dumpWave", &eFloatObject::dumpWave, 0.003f},
    {"objectLength", &eFloatObject::objectLength, 150.0f},
    {"downAngleInterpolation", &eFloatObject::downAngleInterpolation, 0.05f},
    {"upAngleInterpolation", &eFloatObject::upAngleInterpolation, 0.05f},
};

eFloatObject::eFloatObject() = default;
eFloatObject::~eFloatObject() = default;
void eFloatObject::serialize(eArchive& ar) { Gadget::serialize(ar); }
void eFloatObject::begin(Actor* actor, State* state) { Gadget::begin(actor, state); }
void eFloatObject::enter(State*) {}
void eFloatObject::update(eAnimate*) {}
void eFloatObject::restart() { Gadget::restart(); }
eTransform* eFloatObject::getTransform() { return nullptr; }
void eFloatObject::setLandingFactor(float) {}
void eFloatObject::steppedOnto(float) {}
void eFloatObject::steppedOut() {}
void eFloatObject::raise(const char*) {}
void eFloatObject::countOff(float, float, float) {}
float eFloatObject::wave(float, float z) { return z; }

int eFloatObject::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            for (const Property& p : kProperties)
                e->enumProperty(p.name, &eFloat::_TypeInfo, true);
            e->enumEvent("fallDown", nullptr);
            e->enumEvent("fallUp", nullptr);
            e->enumEvent("startFloat", nullptr);
        }
        return eObject::handler(self, msg);
    }
    auto* f = dynamic_cast<eFloatObject*>(self);
    if (f && msg->name == "play")
        return 1;
    // The stepping messages act only with the hero's speed in them; both go
    // on routing (-1), as they also travel up to parent nodes.
    if (f && msg->instanceOf(&eFloatMsg::_TypeInfo)) {
        if (msg->name == "murok_stepped_onto")
            f->steppedOnto(static_cast<eFloatMsg*>(msg)->param);
        else if (msg->name == "murok_stepped_out")
            f->steppedOut();
    }
    return eObject::handler(self, msg);
}
