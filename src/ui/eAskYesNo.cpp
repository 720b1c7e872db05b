/*
 * Runs a question with two answers as a round that lasts while laidOut is true. begin builds one
 * node tree under the scene's eOrtho2D group (root, environment, panel, highlight, three texts)
 * and leaves it at scale 0. The message "showQuestion" fills and enables the tree through layout.
 * update then grows it, moves the selection and watches the buttons. An answer goes to the owning
 * actor as an event, after which hide clears laidOut and update goes idle again.
 */
#include "ui/eAskYesNo.h"

#include "core/messages.h"
#include "core/theLang.h"
#include "game/hero/padgadget.h"
#include "platform/pad_gcn.h"
#include "render/Bitmap.h"
#include "render/Environment.h"
#include "render/Material.h"
#include "render/Texture.h"
#include "scene/Animate.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "scene/sceneActions.h"
#include "script/Actor.h"
#include "sound/Sample.h"
#include "sound/SndEmiter.h"
#include "sound/SoundDevice.h"
#include "ui/TextField.h"
#include "ui/UI.h"
#include "ui/eCredits.h"
#include "ui/fonts.h"

#include <algorithm>

E_REGISTER_CLASS(eAskYesNo, 0x38339aa6, Gadget, &eAskYesNo::handler)

static GadgetMembers askYesNoMembers(
    &eAskYesNo::_TypeInfo,
    {
        gadgetMember<&eAskYesNo::enableCancelButton>(eAskYesNo::ENABLE_CANCEL_BUTTON_KEY),
        gadgetMember<&eAskYesNo::question>(eAskYesNo::QUESTION_KEY),
        gadgetMember<&eAskYesNo::answer1>(eAskYesNo::ANSWER1_KEY),
        gadgetMember<&eAskYesNo::answer2>(eAskYesNo::ANSWER2_KEY),
        gadgetMember<&eAskYesNo::defaultAnswer>(eAskYesNo::DEFAULT_ANSWER_KEY),
    });

namespace {

constexpr int kLetters = 60;
// Leaves 45 units free on each side of a centred line, as (640 - 550) / 2 = 45.
constexpr float kMaxWidth = 550.0f;
const eQuat kNoTurn(0, 0, 0, 1);

// A transform at p with uniform scale s, its contents child.
eTransform* placed(const ePoint3& p, float s, eNode* contents)
{
    // The new node comes back unowned: the caller has to put it into an eRef or under a parent.
    auto* t = new eTransform;
    t->local = eSRP(kNoTurn, p, s);
    if (contents)
        t->attachChild(contents, -1);
    return t;
}

// The text of a tag fitted into the question's width: its scale, centre x
// and the y of its line.
struct Fitted {
    eStringW text;
    float scale, x, y;
};

Fitted fit(const eString& tag, float scale)
{
    // Without a font the wanted scale is kept and the place stays (0, 0).
    Fitted f{theLang.convert(tag, true), scale, 0.0f, 0.0f};
    if (theFont)
        getCenterAndScale(theFont, f.text, f.scale, f.x, f.y, kMaxWidth);
    return f;
}

void show(eTextField* field, const Fitted& f, float dy, const ePoint4& colour)
{
    if (!field)
        return;
    // The fit is in screen units, but the fields hang under a root at (320, 224), so that centre
    // is subtracted: a screen x of 320 becomes 0. This lets the root's scale grow the panel about
    // the middle of the screen.
    field->x = f.x - 320.0f;
    field->y = f.y - 224.0f + dy;
    field->scale = f.scale;
    field->setColor(colour, -1);
    field->setText(*f.text);
    field->flags |= NODE_ENABLED;
}

} // namespace

eAskYesNo::eAskYesNo() = default;
eAskYesNo::~eAskYesNo() = default;

void eAskYesNo::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    eScene* scene = eScene::current();
    eNode* overlay = scene ? scene->findNode(&eOrtho2D::_TypeInfo) : nullptr;
    if (!overlay)
        error("No 2D overlay (eOrtho2D) in the scene for the question of actor %s",
              actor ? *actor->getName() : "<none>");

    for (eRef<eTextField>& field : textFields)
        field = new eTextField(kLetters);

    // A second begin starts from a new panel.
    if (rootTransform && rootTransform->getParent())
        rootTransform->detach();
    // environment is a bare pointer, so it goes under the root at once; from then on the root
    // keeps it alive, and replacing the root lets go of it.
    environment = new eEnvironment(eString("UntitledEnvironment"));
    rootTransform = placed(ePoint3(320.0f, 224.0f, 0.0f), 1.0f, environment);
    static_cast<eGroup*>(overlay)->attachChild(rootTransform, -1);

    // Both checker colours are white, so the texture adds no pattern and one material serves the
    // panel and the highlight, each with its own colour.
    eRef<eBitmap> white(new eCheckerboard(8, 8, 8, 8, eBitmap::RGBX8, 0xFFFFFFFFu, 0xFFFFFFFFu));
    material = new eMaterial(static_cast<eTexture*>(new eTexture(white)));
    material->flags = (material->flags | 0x1 | 0x2) & ~0x4;

    panelRectangle = createRectangle(material, ePoint4(0.0f, 0.0f, 0.2f, 0.5f), 320.0f, 60.0f);
    panelRectangle->setAlpha(0.5f);
    panelTransform = placed(ePoint3(0.0f, 100.0f, 0.0f), -1.0f, panelRectangle);
    // Depth always passes in the overlay, so what is drawn later covers what came before: the
    // panel goes in first, then the highlight, then the texts.
    environment->attachChild(panelTransform, 0);

    // The highlight covers the wider answer with some room.
    float widest = 0.0f;
    for (const eString* tag : {&answer1, &answer2}) {
        // layout asks for the same scale of 0.45, so the width measured here matches the answers
        // as shown. If the wider one measures 100, barWidth is 120 and createRectangle gets 60.
        const Fitted f = fit(*tag, 0.45f);
        if (theFont)
            widest = std::max(widest, theFont->getTextScreenWidth(*f.text, f.scale));
    }
    const float barWidth = 1.2f * widest;
    cursorRectangle = createRectangle(material, ePoint4(0.2f, 0.4f, 0.9f, 0.5f), 0.5f * barWidth, 16.0f);
    cursorRectangle->setAlpha(0.5f);
    cursorTransform = placed(ePoint3(0.0f, 100.0f, 0.0f), -1.0f, cursorRectangle);
    environment->attachChild(cursorTransform, -1);

    for (int i = 0; i < 3; ++i) {
        textFields[i]->setName(eString("eAskYesNoTF"));
        textFields[i]->x = 0.0f;
        textFields[i]->y = 20.0f * float(i);
        textFields[i]->scale = 0.35f;
        environment->attachChild(textFields[i], -1);
    }

    // Missing tags stop the level here rather than when the question comes.
    for (const eString* tag : {&question, &answer1, &answer2})
        theLang.convert(*tag, true);
    moveSound = createSmpl("mnu_move.wav", false, false);
    enterSound = createSmpl("mnu_entr.wav", false, false);
    // The cast gives null for any other kind of emitter, and play then stays silent.
    soundEmitter = dynamic_cast<eSndEmiter*>(getSceneGlobalAmbSoundEmiter(scene));
    rootTransform->local.scale = 0.0f;
}

void eAskYesNo::enter(State*)
{
    // defaultAnswer has to be 0 or 1, the two values that layout and update compare the selection
    // with.
    selection = defaultAnswer;
}

void eAskYesNo::restart()
{
    laidOut = false;
    acceptHeld = true;
    // The fields are emptied here but not disabled; show sets both the text and the enable flag
    // again at the next question.
    for (eTextField* field : textFields)
        if (field)
            field->setText("");
    for (eTransform* t : {static_cast<eTransform*>(panelTransform), static_cast<eTransform*>(cursorTransform)})
        if (t)
            t->flags &= ~(NODE_ENABLED | NODE_RESTART_ENABLED);
    selection = 0;
}

void eAskYesNo::hide()
{
    for (eTransform* t : {static_cast<eTransform*>(panelTransform), static_cast<eTransform*>(cursorTransform)})
        if (t)
            t->flags &= ~(NODE_ENABLED | NODE_RESTART_ENABLED);
    for (eTextField* field : textFields)
        if (field)
            field->flags &= ~NODE_ENABLED;
    // Stops update and makes the next layout set the question's text again.
    laidOut = false;
}

void eAskYesNo::showQuestion()
{
    // The tree can still be at full size from an earlier question. Zeroing alpha and scale before
    // layout enables the nodes keeps the panel from appearing full-grown before the first update.
    if (environment)
        environment->setAlpha(0.0f);
    if (rootTransform)
        rootTransform->local.scale = 0.0f;
    layout();
    // Buttons already down must be let go before they answer.
    acceptHeld = true;
    cancelHeld = true;
    growTime = 0.0f;
}

void eAskYesNo::layout()
{
    // The question's line is set only when a round starts; moving the selection lays out just the
    // answers anew.
    if (!laidOut)
        show(textFields[0], fit(question, 0.5f), 0.0f, ePoint4(0.5f, 0.5f, 0.5f, 1.0f));
    const ePoint4 chosen(1.0f, 1.0f, 1.0f, 1.0f), other(0.7f, 0.7f, 0.7f, 0.9f);
    show(textFields[1], fit(answer1, 0.45f), 35.0f, selection == 0 ? chosen : other);
    const Fitted second = fit(answer2, 0.45f);
    show(textFields[2], second, 70.0f, selection == 1 ? chosen : other);
    if (panelTransform) {
        // The answers lie 35 and 70 below the fitted line, and 52.5 is the midpoint between them.
        panelTransform->local.position = ePoint3(0.0f, second.y + 52.5f - 224.0f, 0.0f);
        panelTransform->flags |= NODE_ENABLED;
    }
    if (cursorTransform) {
        // selection + 1 gives the same 35 or 70 as the chosen answer's line, plus 24 times the
        // text scale. At scale 0.45 that adds 10.8, so the second answer puts the bar 80.8 below
        // the fitted line.
        cursorTransform->local.position =
            ePoint3(0.0f, second.y + 35.0f * float(selection + 1) + 24.0f * second.scale - 224.0f, 0.0f);
        cursorTransform->flags |= NODE_ENABLED;
    }
    laidOut = true;
}

void eAskYesNo::play(eSample* sample)
{
    if (eSndEmiter* emitter = soundEmitter)
        emitter->play(sample, 1.0f, 1.0f, 0.0f);
}

void eAskYesNo::answer(const char* event)
{
    if (Actor* actor = getOwner()) {
        eMsg msg(event);
        send(actor, &msg);
    }
}

void eAskYesNo::update(eAnimate* animation)
{
    if (!laidOut)
        return;
    // Scale and alpha use the time from before this frame's step, so the first update after
    // showQuestion still gives 0, and full size comes one update after growTime has reached
    // kGrowTime.
    const float grown = growTime / kGrowTime;
    if (rootTransform)
        rootTransform->local.scale = grown;
    if (environment)
        environment->setAlpha(grown);
    growTime = std::min(growTime + (animation ? animation->lastStep : 0.0f), kGrowTime);

    // The stick and buttons 10 and 13 add up to one axis, positive toward the first answer. Each
    // direction acts only from the opposite answer, so holding it moves the highlight once and not
    // on every frame.
    const float v = eInputManager::getLY() + float(eInputManager::isDown(10)) - float(eInputManager::isDown(13));
    if ((v > 0.85f && selection == 1) || (v < -0.85f && selection == 0)) {
        selection = 1 - selection;
        layout();
        play(moveSound);
    }

    // Returning here also leaves both latches as showQuestion set them. With steps of 1, growTime
    // is 14 after the fourteenth update and gets past this test on the fifteenth. A button found
    // up there clears its latch, so a press can answer from the sixteenth on.
    if (growTime <= kAnswerTime)
        return;
    // accept is tested first, so it wins when both buttons go down in the same frame, and one
    // update sends at most one event.
    const bool accept = eInputManager::isDown(0);
    const bool cancel = eInputManager::isDown(2) && enableCancelButton;
    // Each answer clears only its own button's latch, so that the press does
    // not act on the hero as well. A hidden question answers nothing more.
    if (accept && !acceptHeld) {
        play(enterSound);
        ePadGadget::_firstCrossRelesae = false;
        answer(selection == 0 ? "yes" : "no");
        hide();
    } else if (cancel && !cancelHeld) {
        answer("no");
        hide();
        ePadGadget::_firstQuadRelesae = false;
    }
    // Keeping this frame's state means that an answer needs a fresh press. Button 2 is recorded
    // even while cancelling is off, so switching it on in the middle of a question does not turn a
    // held button into an answer.
    acceptHeld = eInputManager::isDown(0);
    cancelHeld = eInputManager::isDown(2);
}

// An "enum" request is answered with this class's events, properties and messages and then passed
// to Gadget. The two question messages end here with 1; other messages fall through to the base.
int eAskYesNo::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumEvent("yes", nullptr);
            e->enumEvent("no", nullptr);
            e->enumAutoSProp3("question", QUESTION_KEY, "are_you_sure");
            e->enumAutoSProp3("answer1", ANSWER1_KEY, "menu_yes");
            e->enumAutoSProp3("answer2", ANSWER2_KEY, "menu_no");
            e->enumAutoBProp3("enableCancelButton", ENABLE_CANCEL_BUTTON_KEY, true);
            e->enumAutoIProp3("defaultAnswer", DEFAULT_ANSWER_KEY, 0);
            e->enumIConst("ANSWER1", ANSWER1);
            e->enumIConst("ANSWER2", ANSWER2);
            e->enumMsg("showQuestion", nullptr);
            e->enumMsg("hideQuestion", nullptr);
        }
        return Gadget::_TypeInfo.handler(self, msg);
    }
    auto* ask = static_cast<eAskYesNo*>(self);
    if (ask && msg->name == "showQuestion") {
        ask->showQuestion();
        return 1;
    }
    if (ask && msg->name == "hideQuestion") {
        ask->hide();
        return 1;
    }
    return Gadget::_TypeInfo.handler(self, msg);
}
