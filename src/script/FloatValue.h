// eFloatValue: a float that moves to a new target over a blend time along an
// ease-in/ease-out curve, timed by the clock of an attached animation. Host
// gadgets embed one per value a script may set or blend, pass their messages
// to eFloatValue::handler (which gives the value its script vocabulary under
// a name of the host's choosing) and read it with computeValue.
//
// The three settings (blend time, ease-in, ease-out) are automatic properties
// of the host. Members are published by key here, so the host registers them
// with an eFloatValueMembers table under the key it hands to handler:
//
//   static eFloatValueMembers<&Host::fov> fovMembers(&Host::_TypeInfo, FOV_KEY);
//   ... eFloatValue::handler(host ? &host->fov : nullptr, FOV_KEY, "fov", msg, 60.0f)
#pragma once

#include "script/Gadget.h"

class eAnimate;
class eMsg;

class eFloatValue {
public:
    // Key offsets of the three settings from the key the host hands over.
    enum : int { BLEND_TIME_KEY = 0, EASE_FROM_KEY = 4, EASE_TO_KEY = 8 };

    float blendTime = 0.0f; // default blend time of script blends
    float easeFrom = 25.0f; // ease-in, in units of 1/5 of the blend
    float easeTo = 25.0f;   // ease-out, same units

    eFloatValue() = default;

    // The value now; ends a blend whose time has run out.
    float computeValue() const;
    // From the current value to value over time; time <= 0 sets it at once.
    void blend(float value, float time);
    // At once; any blend stops.
    void set(float value);
    // Attaches the animation whose clock drives blends (not counted: the
    // host keeps it alive) and stops any blend.
    void restart(eAnimate* anim);

    // The messages of one value named name: "<name>.blend" (eFloatPair value
    // and time, or eFloat value over blendTime), "<name>.set" (eFloat),
    // "<name>.setDefault" (any message), "<name>.blendDefault" (eRefMsg),
    // and "propChanged" with a property named name. 1 when handled, -1
    // otherwise. On "enum" it publishes that vocabulary, with the settings
    // under key + 0, 4 and 8, and answers -1; value may then be null.
    static int handler(eFloatValue* value, int key, const char* name, eMsg* msg, float def);

    float getTarget() const { return target; }
    bool isBlending() const { return running > 0.0f; }

private:
    // The attached animation's clock; 0 without one.
    float now() const;

    eAnimate* animation = nullptr;
    float target = 0.0f;
    float from = 0.0f;
    // Duration of the running blend; <= 0: none. A finished blend is ended
    // by the reader.
    mutable float running = 0.0f;
    float start = 0.0f;
};

// The three settings of the eFloatValue member Value of a host gadget, as
// members properties write: blendTime, easeFrom and easeTo under key + 0, 4
// and 8.
template <auto Value>
class eFloatValueMembers : public GadgetMembers {
public:
    eFloatValueMembers(const eTypeInfo* host, int key)
        : GadgetMembers(host, {field<&eFloatValue::blendTime>(key + eFloatValue::BLEND_TIME_KEY),
                               field<&eFloatValue::easeFrom>(key + eFloatValue::EASE_FROM_KEY),
                               field<&eFloatValue::easeTo>(key + eFloatValue::EASE_TO_KEY)})
    {
    }

private:
    using Host = typename gadget_member_detail::MemberOf<decltype(Value)>::Class;

    template <float eFloatValue::*Field>
    static GadgetMember field(int key)
    {
        return {key, PROP_FLOAT, [](Gadget* gadget, const GadgetMemberValue& v) {
                    Host* host = dynamic_cast<Host*>(gadget);
                    if (!host)
                        return false;
                    (host->*Value).*Field = v.f;
                    return true;
                }};
    }
};
