// The head-up display of a level: the gadget eUI of the user-interface actor,
// its sliding items (eUIItem), and the screen-space group every play-time
// overlay hangs in (eOrtho2D, the level's "OrthoNode" and the menu's group).
//
// The display shows, in screen units of 640 x 448 (origin top left, y down),
// an energy place top left where the hero's power bar draws, a speed-up place
// bottom right, a left column of counters (medals, boomerangs, crystals,
// treasures, stars: an icon and a number each) and a power-glove item on the
// right edge. Each item slides in when its value changes, stays for its hold
// time and slides out. Other gadgets find the actor by the name
// "UserInterfaceGadget" that the display gives it.
#pragma once

#include "core/Array.h"
#include "core/Point.h"
#include "scene/Group.h"
#include "script/Gadget.h"

class eMaterial;
class eTextField;
class eTransform;
class eDrawContext;

// A group in screen units of 640 x 448 (origin top left, y down). Drawing it
// switches to depth always-pass and a 2D projection for its children and
// restores the 3D state after; it is never culled.
class eOrtho2D : public eGroup {
    E_TYPE(eOrtho2D)
public:
    // Not archived: the group's record serves unchanged.
    float width = 640.0f;
    float height = 448.0f;

    eOrtho2D() = default;

    void innerDraw(eDrawContext* dc) override;
    // Always 64, the draw context's "wholly inside": children draw untested.
    unsigned vfCull(eDrawContext* dc) override;
};

// One sliding element of the display: a transform in the overlay with one or
// two planes (and, for counters, a text field) under it. Five states: out,
// sliding in (showing), in place (holding), sliding out (hiding) and just out
// (pendingHide: the transform is disabled on the next update).
class eUIItem : public eRefCounter {
public:
    eRef<eTransform> node;
    eRef<eMaterial> materials[2];
    float angle = 90.0f;                     // degrees: 0 in place, 90 fully out
    ePoint3 position = ePoint3(100.0f, 100.0f, 0.0f); // home, overlay units
    bool showing = false;
    bool hiding = false;
    bool holding = false;
    bool pendingHide = true;
    int width = 0, height = 0;               // plane size
    float slideTime = 0.0f;                  // scene units for a full 90 degrees
    float holdTime = 0.0f;
    ePoint3 offset = ePoint3(0.0f, 0.0f, 0.0f); // current slide offset
    float timer = 0.0f;                      // hold time left
    int materialCount = 1;
    ePoint3 direction = ePoint3(0.0f, -1.0f, 0.0f); // slide-out axis
    bool* row = nullptr;                     // the display row's free flag; null when none
    bool holdPaused = false;                 // the hold timer stands still

    eUIItem() = default;
    // Takes the transform out of its parent.
    ~eUIItem() override;

    // Material index (0 or 1) on the bitmap name: the archive "/misc/<name>.ar",
    // or with compile the source image compiled into that archive first.
    // Alpha-tested when alphaTest, else blended; always two-sided and lit
    // full white.
    void createMaterial(const eString& name, int index, bool alphaTest, bool compile);
    // One "uiGeometry" plane of width x height per material under the item's
    // transform, and the transform attached to the overlay.
    void createGeometry(eGroup* overlay, int width, int height);
    virtual void update(float step);

    void show();
    void hide();
};

class eUI : public Gadget {
    E_TYPE(eUI)
    E_HANDLER()
public:
    // Set by the option "-uiserialize": every later display compiles its
    // bitmaps from the source images and saves the archives.
    static bool readTga;

    // Item indices of the table the display is built from.
    enum Item {
        ENERGY = 0,    // "EnergyIconXForm": the hero energy bar's place
        SPEEDUP = 1,   // "SpeedupIconXForm"
        POWERGLOVE = 2,
        MEDALS = 3,
        BUMERANGS = 4,
        CRISTALS = 5,
        SKARBS = 6,
        STARS = 7,
        BUDZIK = 8,    // the clock: material only, never in the overlay
        ITEM_COUNT = 9
    };

    eArray<eRef<eUIItem>> items;
    eRef<eTextField> medalField, boomerangField, crystalField, treasureField, starField;
    bool updateMode = false;  // counter messages change numbers silently
    bool rowFree[4] = {true, true, true, true};
    float rowY[4] = {320.0f, 260.0f, 200.0f, 140.0f};
    bool enabled = true;      // logical button 7 may bring the counters in
    // Not owned; reads null once the bar is gone.
    eWeakRef<Gadget> heroEnergyBar;
    float shownMedals = -1.0f; // -1: nothing shown yet
    float targetMedals = 0.0f;
    bool counting = false;
    float countAccumulator = 0.0f;
    float energy = 0.0f;

    eUI();
    ~eUI() override;

    const char* getGadgetName() const { return "eUI"; }
    float getMaxDeltaTime() const { return 30.0f; }

    void begin(Actor* actor, State* state) override;
    void end(Actor* actor, State* state) override;
    void update(eAnimate* animation) override;
    void restart() override;

    // Power-bar hooks (the bar's handler calls them with itself).
    // Another bar takes the energy place: the hero's bar is sent "hideBar",
    // the energy item stays in until detachPowerBar.
    void attachPowerBar(Gadget* bar);
    // The energy item slides out; the hero's bar is sent "showBar" while
    // energy is above 0.
    void detachPowerBar(Gadget* bar);
    // Links the hero energy bar and sets its value to 100.
    void attachPimEnergy(Gadget* bar);

    // The per-frame steps with an explicit step (update passes the actor's
    // frame step); buttonDown is logical button 7.
    void step(float s, bool buttonDown);

private:
    // A left-column item takes the first free row, if it has none.
    void takeRow(eUIItem* item);
    // Counter rule, first step: a positive count outside update mode brings
    // the item in, taking a row.
    void bringIn(int n, int item);
    void setMedals(int n);
    void setCounter(int n, int item, eTextField* field);
    void setBumerangs(int n);
    void setEnergy(float value);
};

extern unsigned eOrtho2D_ClassID;
extern unsigned eUI_ClassID;
