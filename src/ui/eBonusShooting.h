// eBonusShooting: the score panel of a bonus mini-game, a framed box in the
// top right corner of the overlay "OrthoNode" with the best score and the
// current score, a label and a value each. Scripts raise the score with
// "incScore", close a game with "setBestScore" and ask "isBestScore". The
// best score lives in one of the level list's persistent floats (floatID),
// written back at begin, at every "setBestScore" and at every restart.
#pragma once

#include "script/Gadget.h"

class eTextField;
class eTriMesh;

class eBonusShooting : public Gadget {
    E_TYPE(eBonusShooting)
    E_HANDLER()
public:
    enum { SCORE_NAME_KEY = 1, BEST_SCORE_NAME_KEY, FLOAT_ID_KEY };

    ~eBonusShooting() override;
    // Builds the panel; floatID outside the persistent floats is the
    // gadget's error.
    void begin(Actor* actor, State* state) override;
    // "isBestScore".
    int getStatus(const eString& name, eObject* argument) override;
    void enter(State*) override {}
    void update(eAnimate*) override {}
    void restart() override;

    void incScore(float v);
    void setBestScore();

    // The x of the value column from the labels: the wider label's width at
    // size 0.35, shared by every panel.
    static int valuesOffset;

    eRef<eTextField> bestLabel, scoreLabel, bestValue, scoreValue;
    eString scoreName = "race_place";
    eString bestScoreName = "race_best_time";
    int best = 0;
    int score = 0;
    int floatID = 1;
    bool isBestScore = false;
    eRef<eTriMesh> frame;

private:
    void showValues();
};

extern unsigned eBonusShooting_ClassID;
