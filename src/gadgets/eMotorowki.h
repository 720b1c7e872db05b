// eMotorowki: the motorboat race. Every rival boat carries one: it moves its
// boat like an eSplineWalk and tracks the boat's progress on a shared closed
// track in class-wide racer slots. The instance with "processHero" also
// tracks the hero's boat on that track, counts the hero's laps (a backwards
// crossing of the start takes one away), and runs the head-up display (wrong
// way, try again, lap, place and race time over three frames) and the
// decisions "PIMWin" and "PIMLost", sent on every update while they hold.
// "setTrackSpline" gives an instance its track and restarts the whole race.
#pragma once

#include "core/StringW.h"
#include "gadgets/SplineWalk.h"
#include "scene/Group.h"

class eBezierSplineNode;
class eGeoSet;
class eTextField;
class eTriMesh;

class eMotorowki : public eSplineWalk {
    E_TYPE(eMotorowki)
    E_HANDLER()
public:
    enum : int {
        PLAYER_ID = FIRST_MOVER_KEY + 100,
        PROCESS_HERO,
        TRY_AGAIN_TEXT,
        WRONG_WAY_TEXT,
    };
    static constexpr int kSlots = 4;
    static constexpr int kLaps = 3;
    static constexpr int kFields = 5;
    // The level list's answer for the hero instance: 1000 medals, counted
    // once persistent float 7 is above 0.
    static constexpr int kItemToCollect = 0x03E80700;

    // Shared by every racer; only "setTrackSpline" resets them.
    static float playersTime[kSlots]; // track parameter, -1: not raced yet
    static float playersLap[kSlots];
    static int pimLapNumber;
    static float heroTime; // -1 before the hero is tracked
    static void resetRace();
    // The hero's place for its progress h (racers strictly ahead, plus 1)
    // and how many racers are past the last lap.
    static int placeOf(float h, int& finished);

    // The overlay, found at begin; weak, as the scene owns it and may go first.
    eWeakRef<eGroup> orthoNode;
    eRef<eBezierSplineNode> trackSpline;
    float trackParam = 0.9f;
    float heroParam = 0.0f;
    // Wrong way, lap, place, try again, race time.
    eRef<eTextField> textFields[kFields];
    float playerID = 0.0f;
    bool processHero = false;
    int wrongWayDelay = 30;
    eString tryAgainText = "wyscig_try_again";
    eString wrongWayText = "wyscig_wrong_way";
    bool showTexts = true;
    float timeCounter = 0.0f;
    bool timeCounterRunning = false;
    eRef<eTriMesh> rightFrame, leftFrame, middleFrame;

    eMotorowki();
    ~eMotorowki() override;

    void begin(Actor* actor, State* state) override;
    void end(Actor* actor, State* state) override;
    // "isHeroFront", "isHeroBehind"; others are the walker's.
    int getStatus(const eString& name, eObject* argument) override;
    void enter(State* state) override;
    void update(eAnimate* animation) override;
    void restart() override;
    float getMaxDeltaTime() const override { return 30.0f; }
    const char* getGadgetName() const override { return "eMotorowki"; }

    // The track, and the class-wide race reset.
    void setTrackSpline(eBezierSplineNode* track);
    // This racer's parameter on the track, moved to its boat; a jump of
    // more than half the track in either direction is a lap of its slot.
    float getTrackTime();
    // The hero's parameter on the track, with the wrong-way text and the
    // hero's laps; 0 without a hero.
    float getTrackPimTime();
    // The racer slot (playerID truncated), or -1 when outside 0-3.
    int slot() const;

private:
    void setupInterface();
    eGeoSet* createGeoSet(float width, float height, const ePoint4& corner);
    // The quad as a mesh of the overlay, kept by the gadget.
    eRef<eTriMesh> attachMesh(const char* textureFile, const char* meshName, eGeoSet* set);
    // The race work of an update, once the boat has moved and a hero and a
    // track are there.
    void race(float step);
    void setText(int field, const eStringW& text);
    void setAlpha(int field, float alpha);
    // The language text of tag with the formatted number appended: a text
    // is never a format.
    static eStringW tagged(const char* tag, const eStringW& number);
    void raise(const char* event);
};

extern unsigned eMotorowki_ClassID;
