/*
 * Computes a blended float on demand instead of stepping it each frame. blend records where the
 * value starts, where it goes, the clock and the duration; computeValue derives the present value
 * from these and the clock, and ends the blend once its time is up. handler turns script messages
 * into set and blend calls on the host's value.
 */
#include "script/FloatValue.h"

#include "core/Logf.h"
#include "core/cameraMath.h"
#include "core/messages.h"
#include "scene/Animate.h"
#include "script/Property.h"

#include <cstring>
#include <string>

float eFloatValue::now() const
{
    // With no animation the clock stands at 0, so a timed blend makes no progress.
    return animation ? animation->clock : 0.0f;
}

float eFloatValue::computeValue() const
{
    // Also keeps the division below away from a zero duration.
    if (running <= 0.0f)
        return target;
    float elapsed = now() - start;
    // A clock set back before the start of the blend counts as its beginning.
    if (elapsed < 0.0f)
        elapsed = 0.0f;
    const float t = elapsed / running;
    // With start 3 and running 2, clock 4 gives t = 0.5 and clock 5 ends the blend, returning
    // target exactly.
    if (t >= 1.0f) {
        running = 0.0f;
        return target;
    }
    // The default setting of 25 passes 5 for both ease arguments.
    return from + ease(t, 0.2f * easeFrom, 0.2f * easeTo) * (target - from);
}

void eFloatValue::blend(float value, float time)
{
    if (time <= 0.0f) {
        target = value;
        // Zero or less marks no blend, so from and start may keep old values.
        running = time;
        return;
    }
    // From where the value is now, so a new blend never jumps.
    from = computeValue();
    // computeValue reads the old target, start and running, so these change only after it. A blend
    // to 10 interrupted at 4 goes on from 4.
    target = value;
    start = now();
    running = time;
}

void eFloatValue::set(float value)
{
    target = value;
    running = 0.0f;
}

void eFloatValue::restart(eAnimate* anim)
{
    animation = anim;
    // start was taken from the former clock, so the blend cannot continue; the value goes straight
    // to target.
    running = 0.0f;
}

namespace {

const char* classNameOf(const eRefCounter* p)
{
    return p ? p->getType()->getName() : "<null>";
}

eRefCounter* paramOf(eMsg* msg)
{
    return msg->instanceOf(&eRefMsg::_TypeInfo) ? static_cast<eRefMsg*>(msg)->param.operator eRefCounter*() : nullptr;
}

} // namespace

int eFloatValue::handler(eFloatValue* value, int key, const char* name, eMsg* msg, float def)
{
    const std::string base = name ? name : "";
    if (msg->name == "enum") {
        auto* e = dynamic_cast<eEnumMsg*>(msg);
        if (!e)
            return -1;
        // Composed names are handed over for the call only; the listener
        // copies what it keeps.
        const auto with = [&base](const char* suffix) { return base + "." + suffix; };
        // A key of 100 publishes 100, 104 and 108, which must agree with the keys
        // eFloatValueMembers registers. The defaults repeat the member initialisers.
        e->enumAutoFProp3(with("blendTime").c_str(), key + BLEND_TIME_KEY, 0.0f);
        e->enumAutoFProp3(with("easeFrom").c_str(), key + EASE_FROM_KEY, 25.0f);
        e->enumAutoFProp3(with("easeTo").c_str(), key + EASE_TO_KEY, 25.0f);
        e->enumFProp2(base.c_str(), def);
        e->enumMsg(with("blend").c_str(), &eFloatPair::_TypeInfo);
        e->enumMsg(with("blend").c_str(), &eFloat::_TypeInfo);
        e->enumMsg(with("set").c_str(), &eFloat::_TypeInfo);
        e->enumMsg(with("setDefault").c_str(), nullptr);
        e->enumMsg(with("blendDefault").c_str(), &eFloat::_TypeInfo);
        return -1;
    }
    if (!value)
        return -1;

    const bool isRefMsg = msg->instanceOf(&eRefMsg::_TypeInfo);
    const char* msgName = *msg->name;
    const size_t n = base.size();
    if (std::strncmp(msgName, base.c_str(), n) == 0) {
        // A shared beginning is not enough: for "fov", the message "fov.set" passes and
        // "fovea.set" is refused at the 'e'.
        if (msgName[n] != '.')
            return -1;
        const char* suffix = msgName + n + 1;
        if (std::strcmp(suffix, "blend") == 0 && isRefMsg) {
            eRefCounter* p = paramOf(msg);
            if (p && p->instanceOf(&eFloatPair::_TypeInfo)) {
                const auto* pair = static_cast<eFloatPair*>(p);
                value->blend(pair->first, pair->second);
            } else if (p && p->instanceOf(&eFloat::_TypeInfo)) {
                value->blend(static_cast<eFloat*>(p)->value, value->blendTime);
            } else {
                errorf("%s::blend(): unknown msg type %s.", name, classNameOf(p));
            }
            return 1;
        }
        if (std::strcmp(suffix, "set") == 0 && isRefMsg) {
            eRefCounter* p = paramOf(msg);
            // errorf does not return, so the cast below sees nothing but an eFloat.
            if (!p || !p->instanceOf(&eFloat::_TypeInfo))
                errorf("%s::set(): unknown msg type %s.", name, classNameOf(p));
            value->set(static_cast<eFloat*>(p)->value);
            return 1;
        }
        if (std::strcmp(suffix, "setDefault") == 0) {
            value->set(def);
            return 1;
        }
        if (std::strcmp(suffix, "blendDefault") == 0 && isRefMsg) {
            // The message's parameter is not read; the target is def.
            value->blend(def, value->blendTime);
            return 1;
        }
        return -1;
    }
    if (msg->name == "propChanged" && isRefMsg) {
        auto* p = dynamic_cast<Property*>(paramOf(msg));
        // A changed property blends over blendTime, which at its default of 0 sets the value at
        // once.
        if (p && p->getKey() == name) {
            value->blend(p->getFloat(), value->blendTime);
            return 1;
        }
    }
    return -1;
}
