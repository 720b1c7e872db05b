/*
 * Turns the speech envelope of a sound's sample into swings of up to two bones of the actor. begin
 * finds the bones and puts an extra-rotation controller on them; say stores the sound and sample
 * and resets the playback state; update then reads the envelope, smooths a loudness, draws a
 * random flap amplitude and writes the product to the controllers. The weak sample reference
 * doubles as the "line in progress" state: while it is null, update moves no bone. stop does not
 * clear it but starts a countdown that update runs down before it reports the end.
 */
#include "ui/eSpeaking.h"

#include "core/Logf.h"
#include "core/messages.h"
#include "core/random.h"
#include "gadgets/LookAtCtrl.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "script/Actor.h"
#include "sound/Sample.h"
#include "sound/Snd.h"
#include "sound/SoundDevice.h"
#include "ui/eTextWriterEx.h"
#include "ui/hudSupport.h"

#include <cmath>
#include <cstdio>

E_REGISTER_CLASS(eSpeaking, 0x3bf132fa, Gadget, &eSpeaking::handler)

static GadgetMembers speakingMembers(
    &eSpeaking::_TypeInfo,
    {
        gadgetMember<&eSpeaking::tempo>(eSpeaking::TEMPO_KEY),
        gadgetMember<&eSpeaking::bone1MinAngle>(eSpeaking::BONE1_MIN_ANGLE_KEY),
        gadgetMember<&eSpeaking::bone1MaxAngle>(eSpeaking::BONE1_MAX_ANGLE_KEY),
        gadgetMember<&eSpeaking::bone2MinAngle>(eSpeaking::BONE2_MIN_ANGLE_KEY),
        gadgetMember<&eSpeaking::bone2MaxAngle>(eSpeaking::BONE2_MAX_ANGLE_KEY),
        gadgetMember<&eSpeaking::scale>(eSpeaking::SCALE_KEY),
        gadgetMember<&eSpeaking::bone1Name>(eSpeaking::BONE1_NAME_KEY),
        gadgetMember<&eSpeaking::bone2Name>(eSpeaking::BONE2_NAME_KEY),
        gadgetMember<&eSpeaking::bone1AxisX>(eSpeaking::BONE1_AXIS_X_KEY),
        gadgetMember<&eSpeaking::bone1AxisY>(eSpeaking::BONE1_AXIS_Y_KEY),
        gadgetMember<&eSpeaking::bone1AxisZ>(eSpeaking::BONE1_AXIS_Z_KEY),
        gadgetMember<&eSpeaking::bone2AxisX>(eSpeaking::BONE2_AXIS_X_KEY),
        gadgetMember<&eSpeaking::bone2AxisY>(eSpeaking::BONE2_AXIS_Y_KEY),
        gadgetMember<&eSpeaking::bone2AxisZ>(eSpeaking::BONE2_AXIS_Z_KEY),
        gadgetMember<&eSpeaking::bone1Offset>(eSpeaking::BONE1_OFFSET_KEY),
        gadgetMember<&eSpeaking::bone1Scale>(eSpeaking::BONE1_SCALE_KEY),
        gadgetMember<&eSpeaking::bone2Offset>(eSpeaking::BONE2_OFFSET_KEY),
        gadgetMember<&eSpeaking::bone2Scale>(eSpeaking::BONE2_SCALE_KEY),
        gadgetMember<&eSpeaking::speakAngle>(eSpeaking::SPEAK_ANGLE_KEY),
        gadgetMember<&eSpeaking::disableTextWriterControl>(eSpeaking::DISABLE_TEXT_WRITER_CONTROL_KEY),
    });

namespace {

const eQuat kIdentity(0, 0, 0, 1);
// 65,536 / 360: degrees to 16-bit angle units.
constexpr float kUnitsPerDegree = 182.04444f;

} // namespace

eSpeaking::eSpeaking() = default;
// The controllers stay on the bones, which own them; nothing here takes them off again.
eSpeaking::~eSpeaking() = default;

// Reusing a controller of the right type keeps a repeated begin, or a second gadget on the same
// bone, from stacking one extra rotation on another.
eExtraRotMultiCtrl* eSpeaking::attachCtrl(eTransform* bone)
{
    eCtrl<eSRP>* current = bone->ctrl;
    eExtraRotMultiCtrl* extra;
    if (current && current->instanceOf(&eExtraRotMultiCtrl::_TypeInfo)) {
        extra = static_cast<eExtraRotMultiCtrl*>(current);
    } else {
        // The present controller is passed in before the bone's slot is overwritten, so the bone's
        // own motion stays the base of the extra rotation.
        extra = current ? new eExtraRotMultiCtrl(current) : new eExtraRotMultiCtrl(bone->local);
        bone->ctrl = extra;
    }
    extra->postRotation = true;
    extra->fixedStep = true;
    return extra;
}

void eSpeaking::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    const eString* names[2] = {&bone1Name, &bone2Name};
    for (int b = 0; b < 2; ++b) {
        // Cleared first, so that a bone without a name leaves a null slot; update, stop and
        // restart skip null slots.
        ctrl[b] = nullptr;
        if (names[b]->isEmpty())
            continue;
        eNode* node = actor ? actor->findNode(*names[b]) : nullptr;
        if (!node)
            error("no bone %s in actor %s", **names[b], actor ? *actor->getName() : "<none>");
        // attachCtrl works on a transform, so the static_cast below needs this check.
        if (!node->instanceOf(&eTransform::_TypeInfo))
            error("bone %s in actor %s is a %s, not a transform", **names[b], *actor->getName(),
                  node->getType()->getName());
        ctrl[b] = attachCtrl(static_cast<eTransform*>(node));
    }
    // A line still running is dropped here without "finishSpeaking".
    sample = nullptr;
    envelopePos = 0.0f;
    restRotation[0] = restRotation[1] = kIdentity;
    lastEnvelopeValue = 0.0f;
}

int eSpeaking::getStatus(const eString& statusName, eObject* argument)
{
    if (statusName == "isSpeaking")
        return speaking;
    return Gadget::getStatus(statusName, argument);
}

// Starts a line; snd must not be null. A call during another line replaces it, and the earlier
// line gets no "finishSpeaking" of its own.
void eSpeaking::say(eSnd* snd)
{
    amplitude = 0.0f;
    loudness = 0.0f;
    flapTimer = 0.0f;
    sound = snd;
    sample = snd->speechSample.get();
    // Without sound output the play message is left out, yet the envelope still runs, so the mouth
    // moves and the end is reported as usual.
    if (!eSoundDevice::isNoSound) {
        eMsg msg("play");
        send(snd, &msg);
    }
    envelopePos = 0.0f;
    lastEnvelopeValue = 0.0f;
    // Cancels the countdown of an earlier stop, which would otherwise cut the new line off after a
    // few units.
    stopCountdown = 0.0f;
    noSample = false;
    eSample* line = sample;
    if (!line) {
        std::printf("NO SAMPLE \n");
        // The missing sample is remembered, and the next update reports the line as finished, so a
        // script waiting for the event is not left hanging.
        noSample = true;
    }
    speaking = true;
    // Half a unit per entry is the inverse of kEntriesPerUnit: 300 entries last 150 units. The
    // writer must already have its text, because setTextTime divides by that text's letter count.
    if (eTextWriterEx* w = writer; w && line)
        w->setTextTime(0.5f * float(line->speechEnvelopeCount));
}

// Closes the mouth and silences the voice at once, but leaves sample set, since update reaches the
// countdown only with a sample. "finishSpeaking" therefore follows about kStopTime units later.
void eSpeaking::stop()
{
    speaking = false;
    for (eExtraRotMultiCtrl* c : {ctrl[0].get(), ctrl[1].get()})
        if (c)
            c->setRot(kIdentity);
    stopCountdown = kStopTime;
    // No play message was sent in this mode, so there is no voice to halt.
    if (eSoundDevice::isNoSound)
        return;
    eSnd* snd = sound;
    if (!snd)
        errorf("Message stop send, but there is no snd object ! %s", owner ? *owner->getFullName() : "");
    snd->stopSpeaking();
}

void eSpeaking::finish()
{
    if (Actor* actor = getOwner()) {
        eMsg msg("finishSpeaking");
        send(actor, &msg);
    }
}

// Halves the angle for the quaternion: k = 16384 (90 degrees) gives 8192 steps, or 0.785 rad. The
// mask wraps negative angles: k = -16384 becomes 24576 steps, half of 270 degrees, which is the
// same rotation as -90. An axis of length 0 skips the division and leaves x, y and z at 0.
eQuat eSpeaking::rotationOf(int k, float x, float y, float z)
{
    const float length = std::sqrt(x * x + y * y + z * z);
    if (length != 0.0f) {
        x /= length;
        y /= length;
        z /= length;
    }
    const float h = float((k >> 1) & 0x7FFF) * (6.2831855f / 65536.0f);
    const float s = std::sin(h);
    return eQuat(x * s, y * s, z * s, std::cos(h));
}

// With the default offset -10 and scale 1, a = 20 gives 182.04 * 30 = 5461 units. A flap angle of
// 0 still gives 1820 units, about 10 degrees.
int eSpeaking::bone1Units(float a) const
{
    return hudTruncate(bone1Scale * float(hudTruncate(kUnitsPerDegree * (a - bone1Offset))));
}

// With the default offset 0 and scale -1, a = 20 gives -3640 units, so this bone turns against
// bone 1.
int eSpeaking::bone2Units(float a) const
{
    return hudTruncate(kUnitsPerDegree * bone2Scale * (a - bone2Offset));
}

void eSpeaking::update(eAnimate*)
{
    eScene* scene = eScene::current();
    // Without a scene dt is 0: timers and envelope position stand still.
    const float dt = scene ? scene->lastStep : 0.0f;
    eSample* line = sample;
    if (!line) {
        if (noSample) {
            // Both flags are cleared before finish(), so the event is sent once per line and a new
            // line begun in answer to it is not overwritten.
            speaking = false;
            noSample = false;
            finish();
        }
        return;
    }
    // Tested before the envelope, so that a stopped line no longer moves the bones that stop has
    // reset.
    if (stopCountdown > 0.0f) {
        // With dt = 2 the countdown goes 5, 3, 1 and ends in the third update.
        if (stopCountdown <= dt) {
            sample = nullptr;
            envelopePos = 0.0f;
            stopCountdown = 0.0f;
            finish();
            // Only a stopped line tells the writer to fade its text; after a line that ran to its
            // end the writer finishes at its own pace.
            if (eTextWriterEx* w = writer) {
                eMsg msg("speakingFinish");
                send(w, &msg);
            }
        } else {
            stopCountdown -= dt;
        }
        return;
    }

    // An envelope of one entry or none ends the line at once.
    const int64_t n = line->speechEnvelope ? int64_t(line->speechEnvelopeCount) : 0;
    // Signed 64-bit values keep n - 1 at -1 for an empty envelope instead of wrapping to a huge
    // count.
    const int64_t i = int64_t(envelopePos);
    if (i >= n - 1) {
        sample = nullptr;
        envelopePos = 0.0f;
        loudness = 0.0f;
        for (eExtraRotMultiCtrl* c : {ctrl[0].get(), ctrl[1].get()})
            if (c)
                c->setRot(kIdentity);
        // Comes last, after the state is cleared, so that a say sent in answer starts from a clean
        // slate.
        finish();
        return;
    }

    const unsigned e = line->envelopeAt(unsigned(i));
    lastEnvelopeValue = float(e);
    // An entry of 511 gives 0, 512 to 9999 give 0.7, and 10000 or more gives 1.
    float target = e >= kLoud ? 1.0f : e >= kSpeaking ? 0.7f : 0.0f;
    // With 100 entries the target is 0 from index 90 on, which lets the mouth close before the
    // line ends.
    if (n - 1 - i < int64_t(kClosedTail))
        target = 0.0f;
    // Moves 9 percent of the way to the target per update, whatever dt is: from 0 toward 1 it
    // reads 0.09, then 0.172.
    loudness = 0.91f * loudness + 0.09f * target;

    flapTimer += dt;
    // Large and small swings take turns. With speakAngle 30 and draws between 0 and 1, an
    // amplitude of 15 or less is followed by one of 15 to 30, and a larger one by 0 to 12.
    if (flapTimer > tempo) {
        const float r = eRnd::draw();
        if (amplitude <= 0.5f * speakAngle)
            amplitude = 0.5f * speakAngle + 0.5f * speakAngle * r;
        else
            amplitude = 0.4f * speakAngle * r;
        // A random head start makes the rhythm uneven: at tempo 5 a draw of 0.5 sets the timer to
        // 1, so the next swing is due after 4 more units.
        flapTimer = 0.4f * tempo * eRnd::draw();
    }

    const float a = amplitude * loudness;
    if (eExtraRotMultiCtrl* c = ctrl[0]) {
        // At the default tempo of 5 the factor is 0.3 here and 0.29 for the second bone; a larger
        // tempo lowers both.
        c->factor = 0.425f - 0.025f * tempo;
        c->setRot(rotationOf(bone1Units(a), bone1AxisX, bone1AxisY, bone1AxisZ));
    }
    if (eExtraRotMultiCtrl* c = ctrl[1]) {
        c->factor = 0.415f - 0.025f * tempo;
        c->setRot(rotationOf(bone2Units(a), bone2AxisX, bone2AxisY, bone2AxisZ));
    }
    // Advanced last, so the first update reads entry 0. A dt of 1 moves two entries on, so entries
    // in between can be passed over.
    envelopePos += kEntriesPerUnit * dt;
}

// Drops the line without "finishSpeaking" and forgets the writer, which has to be set again before
// the next line if subtitles are to follow the voice.
void eSpeaking::restart()
{
    writer = nullptr;
    sample = nullptr;
    speaking = false;
    restRotation[0] = restRotation[1] = kIdentity;
    lastEnvelopeValue = 0.0f;
    for (int b = 0; b < 2; ++b)
        if (eExtraRotMultiCtrl* c = ctrl[b]) {
            c->factor = 1.0f;
            c->setRot(restRotation[b]);
        }
}

int eSpeaking::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumMsg("say", &eSnd::_TypeInfo);
            e->enumMsg("sayVoice", &eSnd::_TypeInfo);
            e->enumMsg("setTextWriterEx", &eTextWriterEx::_TypeInfo);
            e->enumMsg("stop", nullptr);
            e->enumStatus("isSpeaking", nullptr);
            e->enumEvent("finishSpeaking", nullptr);
            // The defaults given here repeat the member initialisers in the header, and the keys
            // are those of speakingMembers; a change to one needs the same change in the others.
            e->enumAutoFProp3("tempo", TEMPO_KEY, 5.0f);
            e->enumAutoFProp3("bone1MinAngle", BONE1_MIN_ANGLE_KEY, -10.0f);
            e->enumAutoFProp3("bone1MaxAngle", BONE1_MAX_ANGLE_KEY, 90.0f);
            e->enumAutoFProp3("bone2MinAngle", BONE2_MIN_ANGLE_KEY, -10.0f);
            e->enumAutoFProp3("bone2MaxAngle", BONE2_MAX_ANGLE_KEY, 90.0f);
            e->enumAutoFProp3("bone1Axsis.x", BONE1_AXIS_X_KEY, 0.0f);
            e->enumAutoFProp3("bone1Axsis.y", BONE1_AXIS_Y_KEY, 0.0f);
            e->enumAutoFProp3("bone1Axsis.z", BONE1_AXIS_Z_KEY, 1.0f);
            e->enumAutoFProp3("bone2Axsis.x", BONE2_AXIS_X_KEY, 0.0f);
            e->enumAutoFProp3("bone2Axsis.y", BONE2_AXIS_Y_KEY, 0.0f);
            e->enumAutoFProp3("bone2Axsis.z", BONE2_AXIS_Z_KEY, 1.0f);
            e->enumAutoFProp3("bone1Offset", BONE1_OFFSET_KEY, -10.0f);
            e->enumAutoFProp3("bone1Scale", BONE1_SCALE_KEY, 1.0f);
            e->enumAutoFProp3("bone2Offset", BONE2_OFFSET_KEY, 0.0f);
            e->enumAutoFProp3("bone2Scale", BONE2_SCALE_KEY, -1.0f);
            e->enumAutoFProp3("speakAngle", SPEAK_ANGLE_KEY, 30.0f);
            e->enumAutoFProp3("scale", SCALE_KEY, 1.0f);
            e->enumAutoSProp3("bone1Name", BONE1_NAME_KEY, "");
            e->enumAutoSProp3("bone2Name", BONE2_NAME_KEY, "");
            e->enumAutoBProp3("disableTextWriterControl", DISABLE_TEXT_WRITER_CONTROL_KEY, false);
        }
        return Gadget::_TypeInfo.handler(self, msg);
    }
    auto* speak = static_cast<eSpeaking*>(self);
    if (!speak)
        return Gadget::_TypeInfo.handler(self, msg);
    const bool say = msg->name == "say" || msg->name == "sayVoice";
    if (say || msg->name == "setTextWriterEx") {
        // The gadget is kept and called: anything else would be read as one.
        const eTypeInfo* wanted = say ? &eSnd::_TypeInfo : &eTextWriterEx::_TypeInfo;
        // The parameter is read only after the message proves to be an eRefMsg; any other message
        // counts as a null parameter and is refused below.
        eRefCounter* p = msg->instanceOf(&eRefMsg::_TypeInfo) ? static_cast<eRefCounter*>(static_cast<eRefMsg*>(msg)->param) : nullptr;
        if (!p || !p->instanceOf(wanted))
            speak->error("%s: the parameter is a %s, not an %s.", *msg->name, p ? p->getType()->getName() : "null",
                         wanted->getName());
        if (say)
            speak->say(static_cast<eSnd*>(p));
        else
            speak->setTextWriterEx(static_cast<eTextWriterEx*>(p));
        return 1;
    }
    if (msg->name == "stop") {
        speak->stop();
        return 1;
    }
    return Gadget::_TypeInfo.handler(self, msg);
}
