/*
 * Drives the two vibration channels of the first pad from script messages, timers and a four-stage
 * strength pattern. Messages start or stop a channel at once, while update ends timed channels and
 * plays the pattern on the left one. Both channels go through request, which obeys an enable flag
 * shared by all instances and records the last request. Restart and end stop both channels, so no
 * vibration outlives the gadget's run.
 */
#include "gadgets/vibration.h"

#include "core/messages.h"
#include "platform/pad_gcn.h"
#include "scene/Animate.h"

#include <algorithm>
#include <cmath>

E_REGISTER_CLASS(eVibrate, 0x2fbae, Gadget, &eVibrate::handler)

bool eVibrate::_isVibrationEnabled = true;
eVibrate::Request eVibrate::_LastRequest;
unsigned eVibrate::_RequestCount = 0;

namespace {

// The index is a template argument, so each setter knows its slot without a capture. The four
// slots need consecutive keys from PACK_TIME_KEY on. A gadget of another class is refused with
// false.
template <int I>
GadgetMember packTimeMember()
{
    return {eVibrate::PACK_TIME_KEY + I, PROP_FLOAT, [](Gadget* g, const GadgetMemberValue& v) {
                auto* vib = dynamic_cast<eVibrate*>(g);
                if (vib)
                    vib->packTime[I] = v.f;
                return vib != nullptr;
            }};
}

template <int I>
GadgetMember packPowerMember()
{
    return {eVibrate::PACK_POWER_KEY + I, PROP_FLOAT, [](Gadget* g, const GadgetMemberValue& v) {
                auto* vib = dynamic_cast<eVibrate*>(g);
                if (vib)
                    vib->packPower[I] = v.f;
                return vib != nullptr;
            }};
}

const char* const kPackTimeNames[4] = {"packTime0", "packTime1", "packTime2", "packTime3"};
const char* const kPackPowerNames[4] = {"packPower0", "packPower1", "packPower2", "packPower3"};
// End times of the stages, counted from the start of the pack, not their lengths.
const float kPackTimes[4] = {4.0f, 10.0f, 18.0f, 25.0f};
const float kPackPowers[4] = {0.7f, 0.5f, 0.3f, 0.1f};

} // namespace

static GadgetMembers vibrateMembers(&eVibrate::_TypeInfo,
                                    {
                                        packTimeMember<0>(),
                                        packTimeMember<1>(),
                                        packTimeMember<2>(),
                                        packTimeMember<3>(),
                                        packPowerMember<0>(),
                                        packPowerMember<1>(),
                                        packPowerMember<2>(),
                                        packPowerMember<3>(),
                                        gadgetMember<&eVibrate::packLooped>(eVibrate::PACK_IS_LOOPED_KEY),
                                    });

eVibrate::eVibrate() = default;
eVibrate::~eVibrate() = default;

int eVibrate::strengthValue(float strength)
{
    // NaN holds to 0 as well.
    const float s = strength > 0.0f ? std::min(strength, 1.0f) : 0.0f;
    // The fraction is cut off: 0.5 gives 127 and 1 gives 255.
    return int(255.0f * s);
}

// While vibration is disabled nothing reaches the pad, and the record and the count stay unchanged
// as well.
void eVibrate::request(int channel, int value)
{
    if (!_isVibrationEnabled)
        return;
    eInputManager::getPad(0)->setVibrateParams(0, 0, channel, value);
    _LastRequest = Request{channel, value};
    ++_RequestCount;
}

// The on flag and the timer change only if the request could go out, so they match what the pad
// was told. Starting again sets the timer back to 0 and so prolongs a timed vibration.
void eVibrate::beginLeft(float strength)
{
    request(kLeft, strengthValue(strength));
    if (_isVibrationEnabled) {
        leftOn = true;
        leftTimer = 0.0f;
    }
}

// This channel takes no strength; it is on with 1 or off with 0.
void eVibrate::beginRight()
{
    request(kRight, 1);
    if (_isVibrationEnabled) {
        rightOn = true;
        rightTimer = 0.0f;
    }
}

void eVibrate::endLeft()
{
    request(kLeft, 0);
    if (_isVibrationEnabled)
        leftOn = false;
}

void eVibrate::endRight()
{
    request(kRight, 0);
    if (_isVibrationEnabled)
        rightOn = false;
}

// Nothing is sent here; the next update sends the first stage, with the timer at 0.
void eVibrate::beginPack()
{
    packRunning = true;
    packTimer = 0.0f;
}

// This stops the right channel too, even if it was started on its own.
void eVibrate::endPack()
{
    packRunning = false;
    stopBoth();
}

void eVibrate::stopBoth()
{
    endLeft();
    endRight();
}

void eVibrate::enter(State*) {}

void eVibrate::update(eAnimate* animation)
{
    const float dt = animation ? animation->lastStep : 0.0f;
    // While a pack runs it owns the left channel, so leftTime is not counted. The right channel's
    // timer runs either way.
    if (packRunning) {
        // A pack of no length has nothing to loop over.
        if (packLooped && packTime[3] > 0.0f)
            packTimer = std::fmod(packTimer, packTime[3]);
        // The first stage whose end time is not yet passed wins, so the times must ascend. With
        // times 4, 10, 18, 25 and powers 0.7, 0.5, 0.3, 0.1, a timer of 12 picks 0.3, sent as 76.
        // In a looped pack a timer of 26 first wraps to 1.
        for (int i = 0; i < 4; ++i)
            if (packTimer <= packTime[i]) {
                beginLeft(packPower[i]);
                break;
            }
        packTimer += dt;
    } else if (leftOn && leftTime > 0.0f) {
        // A time of 0 or less means no limit: the channel then runs until it is told to stop.
        leftTimer += dt;
        if (leftTimer >= leftTime)
            endLeft();
    }
    if (rightOn && rightTime > 0.0f) {
        rightTimer += dt;
        if (rightTimer >= rightTime)
            endRight();
    }
}

void eVibrate::restart()
{
    // The pack must be switched off as well, or the next update would start the left channel
    // again.
    packRunning = false;
    stopBoth();
}

void eVibrate::end(Actor* actor, State* state)
{
    stopBoth();
    // The stop reaches the pad before the gadget goes.
    eInputManager::update();
    Gadget::end(actor, state);
}

int eVibrate::handler(eObject* self, eMsg* msg)
{
    // Handled before the cast below, as the option sets the flag for all instances and needs none
    // of its own.
    if (msg->name == "parseOption") {
        const eString* option = optionOf(msg);
        if (option && *option == "-novbr") {
            _isVibrationEnabled = false;
            return 1;
        }
        return eObject::handler(self, msg);
    }
    // The key offsets must match the member table, where slot i is the first key plus i.
    if (msg->instanceOf(&eEnumMsg::_TypeInfo)) {
        auto* e = static_cast<eEnumMsg*>(msg);
        e->enumMsg("beginVibrateL", &eFloat::_TypeInfo);
        e->enumMsg("beginVibrateR", nullptr);
        e->enumMsg("endVibrateL", nullptr);
        e->enumMsg("endVibrateR", nullptr);
        e->enumMsg("setLeftTime", &eFloat::_TypeInfo);
        e->enumMsg("setRightTime", &eFloat::_TypeInfo);
        e->enumMsg("beginPack", &eFloat::_TypeInfo);
        e->enumMsg("endPack", nullptr);
        for (int i = 0; i < 4; ++i)
            e->enumAutoFProp3(kPackTimeNames[i], PACK_TIME_KEY + i, kPackTimes[i]);
        for (int i = 0; i < 4; ++i)
            e->enumAutoFProp3(kPackPowerNames[i], PACK_POWER_KEY + i, kPackPowers[i]);
        e->enumAutoBProp3("packIsLooped", PACK_IS_LOOPED_KEY, false);
        return eObject::handler(self, msg);
    }
    auto* v = dynamic_cast<eVibrate*>(self);
    if (!v)
        return eObject::handler(self, msg);
    float value = 0.0f;
    const eString& n = msg->name;
    if (n == "beginVibrateL") {
        // A strength of another kind is none: the channel is asked to stop.
        getFloatParam(msg, value);
        v->beginLeft(value);
    } else if (n == "beginVibrateR") {
        v->beginRight();
    } else if (n == "endVibrateL") {
        v->endLeft();
    } else if (n == "endVibrateR") {
        v->endRight();
    } else if (n == "setLeftTime") {
        // A parameter of another kind leaves the old time in place.
        if (getFloatParam(msg, value))
            v->leftTime = value;
    } else if (n == "setRightTime") {
        if (getFloatParam(msg, value))
            v->rightTime = value;
    } else if (n == "beginPack") {
        v->beginPack();
    } else if (n == "endPack") {
        v->endPack();
    } else {
        return eObject::handler(self, msg);
    }
    // Messages handled here end here; unknown ones went to the base above.
    return 1;
}
