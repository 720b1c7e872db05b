// eTextWriter: the gadget through which an actor puts short texts and a
// small icon on the screen. Every writer of a level writes into the same four
// text fields, which the class makes at the first begin and hangs in the
// group "$TextWriterGroup" under the level's 2D overlay: only one text is on
// screen at a time, and the class remembers whose actor wrote it last.
//
// Texts are tags of the language table. At begin a tag checker walks the
// writer's state and every state below it, so that a level with a missing
// subtitle stops at load and not in the middle of play.
//
// The plain writer lays out no text (its layout is fatal); eTextWriterEx
// does. The plain class gives both the shared fields, the properties, the
// icons (drawn after the scene) and the tag check.
#pragma once

#include "core/Application.h"
#include "core/String.h"
#include "script/Gadget.h"
#include "script/State.h"
#include "script/code.h"

class eGroup;
class eMaterial;
class eTextField;

class eTextWriter : public Gadget, public ePostDrawCallback {
    E_TYPE(eTextWriter)
    E_HANDLER()
public:
    // Property keys.
    enum : int {
        TEXT_KEY = 1,
        TOP_MARGIN_KEY,
        LEFT_MARGIN_KEY,
        TEXT_SIZE_KEY,
        LINE_SPACING_KEY,
        SET_TEXT_BY_MSG_KEY,
        ICON1_POS_X_KEY,
        ICON1_POS_Y_KEY,
        ICON1_SCL_KEY,
        ICON2_POS_X_KEY,
        ICON2_POS_Y_KEY,
        ICON2_SCL_KEY,
        ICON1_NAME_KEY,
        ICON2_NAME_KEY,
        ICON3_NAME_KEY,
        COLOR_R_KEY,
        COLOR_G_KEY,
        COLOR_B_KEY,
        // Keys of the subclasses' own members start here.
        FIRST_SUBCLASS_KEY,
    };
    static constexpr int kFieldCount = 4;
    static constexpr int kFieldLetters = 51;
    // getTextLine's longest line.
    static constexpr int kMaxLine = 49;

    // Shared by every writer of the level.
    static eRef<eTextField> textFields[kFieldCount];
    static bool textFieldInitialized;
    // Reads null once that actor is gone.
    static eWeakRef<Actor> whoWroteLast;
    static int instanceCounter;
    static const char* const TEXT_FIELDS_GROUP_NAME;

    eString currentTag;
    eString text;
    float topMargin = 300.0f;
    float leftMargin = 50.0f;
    float textSize = 0.5f;
    float lineSpacing = 30.0f;
    bool setTextByMsg = false;
    float icon1PosX = 10.0f, icon1PosY = 400.0f, icon1Scl = 1.0f;
    // Stored for scripts; icons are all drawn at the icon 1 place.
    float icon2PosX = 10.0f, icon2PosY = 400.0f, icon2Scl = 1.0f;
    eString icon1Name, icon2Name, icon3Name;
    eRef<eMaterial> iconMaterials[3];
    // 0 none, 1 to 3 the icon.
    int shownIcon = 0;
    // Stored for scripts; the layout chooses the text colours.
    float colorR = 0.8f, colorG = 0.8f, colorB = 0.8f;

    eTextWriter();
    ~eTextWriter() override;

    void begin(Actor* actor, State* state) override;
    void end(Actor* actor, State* state) override;
    void enter(State* state) override;
    void update(eAnimate*) override {}
    void restart() override;

    // The shown icon in a 640 × 480 pass at the icon 1 place.
    void postDraw(eDrawContext* dc) override;

    // A blended two-sided material over the cached bitmap; null for "".
    static eRef<eMaterial> loadIcon(const eString& name);
    // Cuts the text before the first '#' off text and answers it (at most
    // kMaxLine characters); without '#' the whole text, leaving "".
    virtual eString getTextLine(eString& text);
    // Lays the current tag out in the shared fields; the plain writer's is
    // fatal.
    virtual void updateTextField();

    // "setText": the tag becomes the current one and is laid out.
    virtual void setText(const eString& tag);
    // Fatal with the state's name when a non-empty tag is not in the
    // language table.
    void checkTag(const eString& tag, State* state);
    // Each shared field empty and without the flags.
    static void clearFields(unsigned flagsOff);

protected:
    // The first overlay of the current scene; none is this gadget's error.
    eGroup* findOverlay();
    // The application whose post-draw list holds this writer.
    eApplication* drawnBy = nullptr;
};

// Walks a writer's state tree: the "text" properties given to the writer
// and the "setText" messages sent to it, in every code of every state.
class eTextWriterTagChecker : public StateAction, public CodeAction {
public:
    explicit eTextWriterTagChecker(eTextWriter* writer) : writer(writer) {}
    void action(State* state) override;
    int voidAction(VoidInstruction* instruction) override;

    eTextWriter* writer;
    State* state = nullptr;
};

extern unsigned eTextWriter_ClassID;
