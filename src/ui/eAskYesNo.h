// eAskYesNo: asks the player a question with two answers during play. On
// "showQuestion" a small panel grows in the middle of the screen with the
// question and the answers; the stick moves a highlight between them, A
// confirms (the event "yes" or "no" to the actor) and, when allowed, B
// answers "no". Buttons already down when the question comes are ignored
// until they have been let go, and nothing answers before the panel has
// grown.
#pragma once

#include "script/Gadget.h"

class eEnvironment;
class eMaterial;
class eNode;
class eSample;
class eSndEmiter;
class eTextField;
class eTransform;

class eAskYesNo : public Gadget {
    E_TYPE(eAskYesNo)
    E_HANDLER()
public:
    enum : int { ENABLE_CANCEL_BUTTON_KEY = 1, QUESTION_KEY, ANSWER1_KEY, ANSWER2_KEY, DEFAULT_ANSWER_KEY };
    enum : int { ANSWER1 = 0, ANSWER2 = 1 };
    // The panel grows over this time; answers count once it is past kAnswerTime.
    static constexpr float kGrowTime = 15.0f;
    static constexpr float kAnswerTime = 14.0f;

    bool enableCancelButton = true;
    // Question, answer 1, answer 2.
    eRef<eTextField> textFields[3];
    eString question = "are_you_sure";
    eString answer1 = "menu_yes";
    eString answer2 = "menu_no";
    int defaultAnswer = ANSWER1;
    bool laidOut = false;
    eRef<eTransform> panelTransform;
    eRef<eMaterial> material;
    eRef<eTransform> cursorTransform;
    int selection = 0;
    // The scene's ambient emitter; reads null once it is gone.
    eWeakRef<eSndEmiter> soundEmitter;
    bool acceptHeld = false;
    bool cancelHeld = false;
    eRef<eTransform> rootTransform;
    // Held by the root transform.
    eEnvironment* environment = nullptr;
    float growTime = 0.0f;
    eRef<eNode> panelRectangle;
    eRef<eNode> cursorRectangle;

    eAskYesNo();
    ~eAskYesNo() override;

    void begin(Actor* actor, State* state) override;
    void enter(State* state) override;
    void update(eAnimate* animation) override;
    void restart() override;

    void showQuestion();
    void hide();
    // Places the texts, the panel and the highlight for the selection.
    void layout();

private:
    eRef<eSample> moveSound, enterSound;
    void play(eSample* sample);
    void answer(const char* event);
};

extern unsigned eAskYesNo_ClassID;
