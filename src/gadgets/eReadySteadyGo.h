// eReadySteadyGo: the start countdown of a race. Three words, one every 25
// scene time units, grow from the screen centre and fade out, each announced
// by the firefly voice of the player's language; when the third has faded
// enough the script gets "go" (once a countdown), and the countdown ends when
// that word has vanished.
#pragma once

#include "core/String.h"
#include "core/StringW.h"
#include "script/Gadget.h"
#include "sound/Sample.h"

class eTextField;

class eReadySteadyGo : public Gadget {
    E_TYPE(eReadySteadyGo)
    E_HANDLER()
public:
    enum : int { READY_TAG_KEY = 1, STEADY_TAG_KEY, GO_TAG_KEY };
    static constexpr int kWords = 3;

    ~eReadySteadyGo() override;

    void begin(Actor* actor, State* state) override;
    void end(Actor* actor, State* state) override;
    void enter(State*) override {}
    void update(eAnimate* animation) override;
    void restart() override;

    // Starts the countdown over: clock 0, words empty, voices not played.
    void start();
    // Word i, started t scene time units ago.
    void drawTextField(int i, float t, const eStringW& text);

    eRef<eTextField> textFields[kWords];
    bool running = false;
    bool goSent = false;
    float clock = 0.0f;
    // The scene's ambient emitter; weak, as the scene can go first.
    eWeakRef<eNode> soundEmitter;
    bool played[kWords] = {false, false, false};
    eString ready_tag = "misc_ready";
    eString steady_tag = "misc_steady";
    eString go_tag = "misc_go";
    eStringW texts[kWords];
    // Counted: the sample cache may be emptied while the gadget lives.
    eRef<eSample> samples[kWords];

private:
    void releaseTextFields();
};

extern unsigned eReadySteadyGo_ClassID;
