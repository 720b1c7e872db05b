/*
 * Runs a three-word countdown on the 2D overlay, with a voice sample for each word and a "go"
 * event for the owner's script. The work of begin is to build the text fields and load samples and
 * texts; "start" resets the clock, and update draws each word from the time since its own start.
 * Fields, samples, texts and played flags share one index, and the last index is the word that
 * sends the event and ends the run.
 */
#include "gadgets/eReadySteadyGo.h"

#include "core/messages.h"
#include "core/theLang.h"
#include "scene/Scene.h"
#include "scene/sceneActions.h"
#include "script/Actor.h"
#include "sound/Sample.h"
#include "sound/SndEmiter.h"
#include "sound/SoundDevice.h"
#include "ui/TextField.h"
#include "ui/UI.h"
#include "ui/fonts.h"

E_REGISTER_CLASS(eReadySteadyGo, 0x3b97b235, Gadget, &eReadySteadyGo::handler)

static GadgetMembers readySteadyGoMembers(&eReadySteadyGo::_TypeInfo,
                                          {
                                              gadgetMember<&eReadySteadyGo::ready_tag>(eReadySteadyGo::READY_TAG_KEY),
                                              gadgetMember<&eReadySteadyGo::steady_tag>(eReadySteadyGo::STEADY_TAG_KEY),
                                              gadgetMember<&eReadySteadyGo::go_tag>(eReadySteadyGo::GO_TAG_KEY),
                                          });

namespace {

// Scene time units between one word and the next.
constexpr float kWordGap = 25.0f;

} // namespace

// The fields hang on the overlay, so a gadget destroyed without an end has to take them off
// itself.
eReadySteadyGo::~eReadySteadyGo()
{
    releaseTextFields();
}

// Clearing the reference alone would leave a field attached to the overlay. Empty slots are
// skipped, so repeated calls from begin, end and the destructor do no harm.
void eReadySteadyGo::releaseTextFields()
{
    for (eRef<eTextField>& field : textFields) {
        if (field)
            field->detach();
        field = nullptr;
    }
}

void eReadySteadyGo::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    eScene* scene = eScene::current();
    eNode* overlay = scene ? findNode(scene, &eOrtho2D::_TypeInfo) : nullptr;
    if (!overlay)
        error("no 2D overlay (eOrtho2D) in the scene for the countdown");
    // What an earlier begin built goes first.
    releaseTextFields();
    for (int i = 0; i < kWords; ++i) {
        eRef<eTextField> field = new eTextField(15);
        field->setName("eReadySteadyGoTextfield");
        field->x = 0.0f;
        field->y = 20.0f * float(i);
        field->scale = 0.5f;
        static_cast<eGroup*>(overlay)->attachChild(field, 0);
        field->setText("");
        // Fields stay empty and disabled until start enables them.
        field->flags &= ~NODE_ENABLED;
        textFields[i] = field;
    }
    soundEmitter = getSceneGlobalAmbSoundEmiter(scene);
    // The path depends on the language: an ID of "xx" gives "voices_xx/firefly/ready.wav" for the
    // first word.
    const eString voices = eString("voices_") + theLang.getLangID() + "/firefly/";
    const char* const files[kWords] = {"ready.wav", "steady.wav", "go.wav"};
    for (int i = 0; i < kWords; ++i)
        samples[i] = createSmpl(voices + files[i], false, false);
    const eString* tags[kWords] = {&ready_tag, &steady_tag, &go_tag};
    for (int i = 0; i < kWords; ++i)
        texts[i] = theLang.convert(*tags[i]);
}

void eReadySteadyGo::end(Actor* actor, State* state)
{
    releaseTextFields();
    Gadget::end(actor, state);
}

void eReadySteadyGo::restart()
{
    running = false;
    for (eTextField* field : textFields)
        if (field)
            field->flags &= ~(NODE_VISIBLE | NODE_ENABLED | NODE_RESTART_ENABLED);
}

// Also restarts a countdown that is under way. The old text is emptied before the fields are
// shown, so no earlier word appears before its time.
void eReadySteadyGo::start()
{
    running = true;
    goSent = false;
    clock = 0.0f;
    // A restart hid the words; they show again with the next countdown.
    for (eTextField* field : textFields)
        if (field) {
            field->setText("");
            field->flags |= NODE_VISIBLE | NODE_ENABLED;
        }
    for (bool& p : played)
        p = false;
}

void eReadySteadyGo::update(eAnimate* animation)
{
    if (!running)
        return;
    clock += animation ? animation->lastStep : 0.0f;
    // The words start at clock 0, 25 and 50; a word whose time is still negative is skipped by
    // drawTextField.
    for (int i = 0; i < kWords; ++i)
        drawTextField(i, clock - kWordGap * float(i), texts[i]);
}

void eReadySteadyGo::drawTextField(int i, float t, const eStringW& text)
{
    eTextField* field = i >= 0 && i < kWords ? static_cast<eTextField*>(textFields[i]) : nullptr;
    if (t < 0.0f || !field)
        return;
    if (!played[i]) {
        eNode* emitter = soundEmitter;
        if (emitter && emitter->instanceOf(&eSndEmiter::_TypeInfo))
            static_cast<eSndEmiter*>(emitter)->play(samples[i], static_cast<eSoundCallback*>(nullptr));
        // Set even when there was no emitter to play on, so a word gets one attempt per countdown.
        played[i] = true;
    }
    // The word grows from nothing while its y value falls: at t = 10 the scale is 2 and y is 152.
    const float scale = 0.2f * t;
    const float width = theFont ? theFont->getTextScreenWidth(*text, scale) : 0.0f;
    field->scale = scale;
    // Centres the word on x = 320: a width of 100 starts it at 270.
    field->x = 320.0f - 0.5f * width;
    field->y = 200.0f - 4.8f * t;
    field->setText(*text);
    // Stays opaque up to t = 5 and is gone at t = 30, so a word is still fading, at 0.2, when the
    // next one starts at 25.
    float alpha = 1.2f - t / 25.0f;
    if (i == kWords - 1) {
        if (!goSent) {
            // Passed once t exceeds 10, which for the last word is clock 60.
            if (alpha < 0.8f) {
                // Set before the send, so a "start" sent in answer to the event can clear it for
                // the new run.
                goSent = true;
                eMsg msg("go");
                if (owner)
                    send(owner, &msg);
            }
        } else if (alpha < 0.0f) {
            // The last word has gone: the countdown is over.
            running = false;
            for (eTextField* f : textFields)
                if (f)
                    f->flags &= ~NODE_ENABLED;
        }
    }
    // Clamped only after the tests above, because the end is recognised by a value below zero.
    alpha = alpha < 0.0f ? 0.0f : alpha > 1.0f ? 1.0f : alpha;
    field->setColor(ePoint4(1.0f, 1.0f, 1.0f, alpha), -1);
}

// "enum", unknown names and a "start" without an object all go on to the Gadget handler.
int eReadySteadyGo::handler(eObject* self, eMsg* msg)
{
    const eString& name = msg->name;
    if (name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumMsg("start", nullptr);
            e->enumEvent("go", nullptr);
            e->enumAutoSProp3("ready_tag", READY_TAG_KEY, "misc_ready");
            e->enumAutoSProp3("steady_tag", STEADY_TAG_KEY, "misc_steady");
            e->enumAutoSProp3("go_tag", GO_TAG_KEY, "misc_go");
        }
    } else if (name == "start") {
        if (auto* countdown = static_cast<eReadySteadyGo*>(self)) {
            countdown->start();
            return 1;
        }
    }
    return Gadget::_TypeInfo.handler(self, msg);
}
