// eBaseball: the baseball mini-game's power bar. "startBaseball" runs the bar
// from full to empty and full again over 200 phase units (5 a scene time
// unit); when it is empty the script may throw ("enableBallThrow"), and where
// "stopBaseball" leaves the phase in the upper half of the refill gives the
// grade 1 to 5 ("getResult"), else 0. It also keeps the hero's and the
// gnome's scores, shown as two numbers in a frame picture of its own.
#pragma once

#include "ui/ePowerBar.h"

class eTextField;
class eTriMesh;

class eBaseball : public ePowerBar {
    E_TYPE(eBaseball)
    E_HANDLER()
public:
    enum : int { DEBUG_FRAME_KEY = MAX_ANIM_TIME_KEY + 100 };
    static constexpr int kTextFields = 5;

    ~eBaseball() override;

    void begin(Actor* actor, State* state) override;
    void end(Actor* actor, State* state) override;
    // "getResult", "isPimScoreGE", "isGnomeScoreGE"; the rest is the bar's.
    int getStatus(const eString& name, eObject* argument) override;
    void enter(State* state) override;
    void update(eAnimate* animation) override;
    void restart() override;

    // 1 to 5 for a phase in (150, 160] ... (190, 200]; 0 otherwise.
    static int gradeOf(float phase);

    void startBaseball();
    void stopBaseball() { active = false; }
    void incPimScore();
    void incGnomScore();

    bool active = false;
    float phase = 0.0f;
    bool throwEnabled = false;
    float debugFrame = -1.0f;
    eRef<eTextField> textFields[kTextFields];
    int heroScore = 0;
    int gnomeScore = 0;
    // The score's frame picture "RamkaSrodkowa"; held so that end can take
    // it away. It hides the bar's own frame quad, which the bar's code keeps
    // as ePowerBar::frameMesh.
    eRef<eTriMesh> frameMesh;

private:
    void releaseScoreboard();
};

extern unsigned eBaseball_ClassID;
