// Clocks and score counters in the 2D overlay "OrthoNode": two text lines
// (the value and the best result) and an optional icon.
//   eTextWriterFields2  the base: makes the lines and the icon
//   eTimerGadget        counts scene time up, or down from a start value
//                       ("limitHit" once it runs out); keeps a best time
//   eScreenCounter      counts "inc" messages; its best score survives in
//                       one of the level list's persistent floats
//   eShowPosition       a developer display: two empty lines
// The lines are made for the longest text they will show: a best line longer
// than its field gets a longer field in the same place.
#pragma once

#include "core/StringW.h"
#include "script/Gadget.h"

class eGroup;
class eTextField;
class eTransform;

class eTextWriterFields2 : public Gadget {
    E_TYPE(eTextWriterFields2)
    E_HANDLER()
public:
    enum {
        TOP_MARGIN_KEY = 1,
        LEFT_MARGIN_KEY,
        TEXT_SIZE_KEY,
        LINE_SPACING_KEY,
        ICON_TEX_NAME_KEY,
        USE_ICON_KEY,
        // Keys of the subclasses' own members start here.
        FIRST_SUBCLASS_KEY,
    };

    ~eTextWriterFields2() override;
    void begin(Actor* actor, State* state) override;
    void end(Actor* actor, State* state) override;

    eRef<eTextField> fields[2];
    float topMargin = 300.0f;
    float leftMargin = 50.0f;
    float textSize = 0.5f;
    float lineSpacing = 30.0f;
    bool useIcon = false;
    eRef<eTransform> iconRoot;
    eString iconTexName = "menu/interfejs3/celownik.tga";

protected:
    // Line i at the text corner (leftMargin, y), scale textSize, showing text.
    void showLine(int i, float y, const char* text);
    void showLine(int i, float y, const unsigned short* text, int length);
    // Flags 1 (visible) and 8 (enabled) of line i.
    void setLineFlags(int i, bool visible, bool enabled);
    // The two lines of at most letters each, first children of the overlay.
    void makeLines(int letters);
    void attachIcon();

private:
    // Replaces line i by a field of room for letters, in the same place.
    void makeRoom(int i, int letters);
    void releaseLines();
};

class eTimerGadget : public eTextWriterFields2 {
    E_TYPE(eTimerGadget)
    E_HANDLER()
public:
    enum { INITIAL_TIME_KEY = FIRST_SUBCLASS_KEY, INVERSE_KEY, ALLOW_RECORD_KEY };

    void begin(Actor* actor, State* state) override;
    // "recordBroken".
    int getStatus(const eString& name, eObject* argument) override;
    void enter(State*) override {}
    void update(eAnimate* animation) override;
    void restart() override;

    // "%02d:%02d:%02d": minutes within the hour, seconds, hundredths of a
    // time in scene units (1/30 s).
    static eString getTimeString(float t);
    void checkRecord();

    float startTime = 0.0f;
    float current = 0.0f;
    bool running = false;
    float initialTime = 0.0f;
    float initialTimeSec = 0.0f;
    bool inverse = false;
    bool visible = false;
    bool allowRecord = false;
    bool recordBroken = false;
    bool hasRecord = false;
    float best = 0.0f;
    eString bestText;
};

class eScreenCounter : public eTextWriterFields2 {
    E_TYPE(eScreenCounter)
    E_HANDLER()
public:
    enum { FLOAT_ID_KEY = FIRST_SUBCLASS_KEY };

    // floatID outside the persistent floats is the gadget's error.
    void begin(Actor* actor, State* state) override;
    // Stores the best score, then ends as the base.
    void end(Actor* actor, State* state) override;
    int getStatus(const eString& name, eObject* argument) override;
    void enter(State*) override {}
    void update(eAnimate* animation) override;
    void restart() override;

    void checkRecord();
    void setVisible(bool on);

    int count = 0;
    int best = 0;
    int floatID = 1;
    bool recordBroken = false;
    bool hasRecord = false;
    bool visible = false;
    eStringW bestText;

private:
    void makeBestText(int score);
};

class eShowPosition : public eTextWriterFields2 {
    E_TYPE(eShowPosition)
public:
    void begin(Actor* actor, State* state) override;

    float startTimes[2] = {0.0f, 0.0f};
};

extern unsigned eTextWriterFields2_ClassID;
extern unsigned eTimerGadget_ClassID;
extern unsigned eScreenCounter_ClassID;
extern unsigned eShowPosition_ClassID;
