// eBonusBieg: the bonus foot race. The runner is an eBaseballBieg whose
// script raises and lowers its speed (the actor's playback rate follows);
// three rivals ("+rybak", "+gnom", "+bosman") walk their own looped paths.
// The gadget counts laps, ranks the runner among the rivals, times the run,
// shows lap, place, run time and best time in eight texts over three frames
// in the overlay "OrthoNode", sends "runFinished" on every update once the
// laps are run, and keeps the best time in a persistent float of the level
// list.
#pragma once

#include "core/Point.h"
#include "core/String.h"
#include "core/StringW.h"
#include "gadgets/eBaseballBieg.h"

class eFont;
class eGeoSet;
class eGroup;
class eTextField;
class eTriMesh;

class eBonusBieg : public eBaseballBieg {
    E_TYPE(eBonusBieg)
    E_HANDLER()
public:
    enum : int {
        TIME_NAME = FIRST_MOVER_KEY + 110,
        PLACE_NAME,
        LAP_NAME,
        BEST_TIME_NAME,
        NUM_RUN_LOOPS,
        FLOAT_ID,
    };
    // The best time of a race that has none.
    static constexpr float kNoRecord = 179999.0f;
    static constexpr int kNumFields = 8;
    static constexpr int kNumRivals = 3;

    // Lap label, place label, run time, best-time label, best time, lap
    // number, place number, spare.
    eRef<eTextField> textFields[kNumFields];
    // The rivals' walkers; weak, as a rival may go first.
    eWeakRef<eSplineWalk> rivals[kNumRivals];
    // The frames this gadget hung in the overlay, taken down at end.
    eRef<eTriMesh> frames[3];
    eString timeName = "race_time";
    eString placeName = "race_place";
    eString lapName = "race_lap";
    eString bestTimeName = "race_best_time";
    float runTime = 0.0f;
    bool running = false;
    float bestTime = kNoRecord;
    float numRunLoops = 1.0f;
    int floatID = 2;

    ~eBonusBieg() override;

    void begin(Actor* actor, State* state) override;
    void end(Actor* actor, State* state) override;
    // "isLap", "isPlace", "isBest"; others are the walker's.
    int getStatus(const eString& name, eObject* argument) override;
    void enter(State* state) override;
    void update(eAnimate* animation) override;
    void restart() override;

    // 1 + the rivals strictly ahead of the runner (laps + t); a rival level
    // with the runner does not push it back.
    int place() const;
    // "%.2i:%.2i:%.2i" of minutes, seconds and hundredths of T scene time
    // units (1/30 s).
    static eString timeText(float T);
    // Empty for no record.
    eString bestTimeText() const;

    // Where the labels go. The lap and place labels share one scale and end
    // at one right edge; the numbers start at numberX.
    struct LabelLayout {
        float scale = 0.4f;     // lap and place labels and numbers
        float bestScale = 0.4f; // best-time label
        float bestX = 0.0f;
        float lapX = 0.0f, placeX = 0.0f;
        float numberX = 0.0f;
    };
    // From the three label texts measured with font (no font: all widths 0).
    static LabelLayout layoutLabels(eFont* font, const eStringW& lap, const eStringW& place, const eStringW& best);

    // The frames' quads, shared with the other mini-games' displays.
    static eGeoSet* createGeoSet(float width, float height, const ePoint4& corner);
    eRef<eTriMesh> attachMesh(const char* textureFile, const char* meshName, eGeoSet* set, eGroup* parent);
    void setupInterface(eGroup* overlay);

private:
    // A persistent float number is 0 to 31; anything else is a script error.
    void checkFloatID();
    // The owner's playback rate, at once; a rate that is not finite (a
    // maximum speed of 0) leaves it.
    void setRate(float rate);
    // The rivals' walkers by their actors' names; a missing one is reported
    // and is the gadget's error.
    void findRivals();
    void setField(int index, const char* text);
};

extern unsigned eBonusBieg_ClassID;
