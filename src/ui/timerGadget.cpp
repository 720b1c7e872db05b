/*
 * Draws up to two lines of HUD text, and optionally an icon, for gadgets that are driven by
 * messages: a stopwatch or countdown, and a counter. The base class holds the text fields and the
 * icon between begin and end, and puts them under the HUD overlay. Messages mostly change state
 * such as visible, running and count; update turns that state into text through showLine, which
 * swaps in a larger field when the text has outgrown the old one. Both gadgets keep a best result
 * that checkRecord compares with the current one.
 */
#include "ui/timerGadget.h"

#include "core/messages.h"
#include "core/theLang.h"
#include "game/LevelList.h"
#include "render/Material.h"
#include "render/egeo.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "scene/sceneActions.h"
#include "script/Actor.h"
#include "ui/TextField.h"
#include "ui/hudSupport.h"

#include <cmath>
#include <cstdio>
#include <cstring>

E_REGISTER_CLASS(eTextWriterFields2, 0x3a238df4, Gadget, &eTextWriterFields2::handler)
E_REGISTER_CLASS(eTimerGadget, 0x3b248df2, eTextWriterFields2, &eTimerGadget::handler)
E_REGISTER_CLASS(eScreenCounter, 0x3b258df2, eTextWriterFields2, &eScreenCounter::handler)
E_REGISTER_CLASS(eShowPosition, 0x3a238df2, eTextWriterFields2, &eTextWriterFields2::handler)

static GadgetMembers fieldsMembers(
    &eTextWriterFields2::_TypeInfo,
    {
        gadgetMember<&eTextWriterFields2::topMargin>(eTextWriterFields2::TOP_MARGIN_KEY),
        gadgetMember<&eTextWriterFields2::leftMargin>(eTextWriterFields2::LEFT_MARGIN_KEY),
        gadgetMember<&eTextWriterFields2::textSize>(eTextWriterFields2::TEXT_SIZE_KEY),
        gadgetMember<&eTextWriterFields2::lineSpacing>(eTextWriterFields2::LINE_SPACING_KEY),
        gadgetMember<&eTextWriterFields2::iconTexName>(eTextWriterFields2::ICON_TEX_NAME_KEY),
        gadgetMember<&eTextWriterFields2::useIcon>(eTextWriterFields2::USE_ICON_KEY),
    });
static GadgetMembers timerMembers(&eTimerGadget::_TypeInfo,
                                  {
                                      gadgetMember<&eTimerGadget::initialTimeSec>(eTimerGadget::INITIAL_TIME_KEY),
                                      gadgetMember<&eTimerGadget::inverse>(eTimerGadget::INVERSE_KEY),
                                      gadgetMember<&eTimerGadget::allowRecord>(eTimerGadget::ALLOW_RECORD_KEY),
                                  });
static GadgetMembers counterMembers(&eScreenCounter::_TypeInfo,
                                    {gadgetMember<&eScreenCounter::floatID>(eScreenCounter::FLOAT_ID_KEY)});

namespace {

// The scene's clock, and whether its animation is paused.
float sceneTime()
{
    eScene* scene = eScene::current();
    return scene ? scene->clock : 0.0f;
}

bool scenePaused()
{
    // No scene counts as paused, which keeps a running timer from computing with the 0 that
    // sceneTime returns then.
    eScene* scene = eScene::current();
    return !scene || scene->paused;
}

void raise(Gadget* gadget, const char* event)
{
    if (Actor* actor = gadget->getOwner()) {
        eMsg msg(event);
        gadget->send(actor, &msg);
    }
}

} // namespace

// ---- eTextWriterFields2

eTextWriterFields2::~eTextWriterFields2()
{
    releaseLines();
}

void eTextWriterFields2::makeLines(int letters)
{
    eGroup* overlay = hudOverlay(this);
    // Any earlier pair goes first, so a repeated begin doesn't leave stale lines on the overlay.
    releaseLines();
    for (int i = 0; i < 2; ++i) {
        fields[i] = new eTextField(letters);
        eString fieldName;
        fieldName.printf("%s_textField%d", *getName(), i);
        fields[i]->setName(fieldName);
        fields[i]->x = 0.0f;
        fields[i]->y = 20.0f * float(i);
        overlay->attachChild(fields[i], 0);
    }
}

void eTextWriterFields2::releaseLines()
{
    for (eRef<eTextField>& field : fields) {
        // Detached first, since dropping the reference alone would leave the line among the
        // overlay's children.
        if (field)
            field->detach();
        field = nullptr;
    }
}

void eTextWriterFields2::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    // Ten letters hold a time such as 01:31:50; makeRoom replaces the field once a longer text
    // comes.
    makeLines(10);
    if (useIcon)
        attachIcon();
    else
        iconRoot = nullptr;
}

void eTextWriterFields2::attachIcon()
{
    eGroup* overlay = hudOverlay(this);
    if (!hudBitmapExists(*iconTexName))
        error("cannot open the icon bitmap %s", *iconTexName);
    eRef<eMaterial> material = hudMaterial(*iconTexName, true);
    if (iconRoot)
        iconRoot->detach();
    iconRoot = new eTransform;
    iconRoot->setName(getName() + "_iconRoot");
    eRef<egeo::Plane> plane = new egeo::Plane(eString("icon"), iconRoot, material, 32.0f, 32.0f, false, 1, AXIS_Z);
    plane->setALBox(nullptr);
    iconRoot->attachChild(plane, -1);
    // With the default margins of 50 and 300 the icon lies at x 15, y 311, to the left of the
    // first line.
    iconRoot->local.position = ePoint3(leftMargin - 35.0f, topMargin + 16.0f - 5.0f, 0.0f);
    overlay->attachChild(iconRoot, -1);
    // Starts hidden; eScreenCounter::setVisible switches it on.
    iconRoot->flags &= ~NODE_VISIBLE;
    stripify(iconRoot);
    deindexGeometry(iconRoot);
    compileScene(iconRoot);
}

void eTextWriterFields2::end(Actor* actor, State* state)
{
    Gadget::end(actor, state);
    releaseLines();
    if (iconRoot)
        iconRoot->detach();
    iconRoot = nullptr;
}

// A line only ever grows: the 15 letters of "best : 01:31:50" replace a 10-letter field with one
// of 15, and a shorter text later keeps it. The new field copies name, place, scale and flags, so
// the swap doesn't change whether the line shows.
void eTextWriterFields2::makeRoom(int i, int letters)
{
    eTextField* old = fields[i];
    if (!old || old->maxLetters >= letters)
        return;
    eRef<eTextField> field = new eTextField(letters);
    field->setName(old->getName());
    field->x = old->x;
    field->y = old->y;
    field->scale = old->scale;
    field->flags = old->flags;
    eGroup* parent = old->getParent();
    // Inserted at the old field's index before that one leaves, so the order among the parent's
    // children stays.
    if (parent)
        parent->attachChild(field, parent->indexOfChild(old));
    // old is a plain pointer kept alive by fields[i], so it must be detached before that reference
    // moves on.
    old->detach();
    fields[i] = field;
}

void eTextWriterFields2::showLine(int i, float y, const char* text)
{
    makeRoom(i, int(std::strlen(text)));
    // Read only after makeRoom, which may have put another field here.
    eTextField* field = fields[i];
    if (!field)
        return;
    field->x = leftMargin;
    field->y = y;
    field->scale = textSize;
    field->setText(text);
}

void eTextWriterFields2::showLine(int i, float y, const unsigned short* text, int length)
{
    makeRoom(i, length);
    eTextField* field = fields[i];
    if (!field)
        return;
    field->x = leftMargin;
    field->y = y;
    field->scale = textSize;
    field->setText(text);
}

// A missing line is skipped, so restart may call this when the lines have been released.
void eTextWriterFields2::setLineFlags(int i, bool visible, bool enabled)
{
    eTextField* field = fields[i];
    if (!field)
        return;
    field->flags = visible ? field->flags | NODE_VISIBLE : field->flags & ~NODE_VISIBLE;
    field->flags = enabled ? field->flags | NODE_ENABLED : field->flags & ~NODE_ENABLED;
}

int eTextWriterFields2::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumAutoFProp3("topMargin", TOP_MARGIN_KEY, 300.0f);
            e->enumAutoFProp3("leftMargin", LEFT_MARGIN_KEY, 50.0f);
            e->enumAutoFProp3("textSize", TEXT_SIZE_KEY, 0.5f);
            e->enumAutoFProp3("lineSpacing", LINE_SPACING_KEY, 30.0f);
            e->enumAutoSProp3("iconTexName", ICON_TEX_NAME_KEY, "menu/interfejs3/celownik.tga");
            e->enumAutoBProp3("useIcon", USE_ICON_KEY, false);
        }
    }
    return Gadget::_TypeInfo.handler(self, msg);
}

// ---- eTimerGadget

eString eTimerGadget::getTimeString(float t)
{
    // Times are in thirtieths of a second. 2730 gives 91 seconds and prints 01:31:00; whole hours
    // drop out, so 108030 (3601 seconds) prints 00:01:00.
    const int s = hudTruncate(t / 30.0f);
    const int hundredths = hudTruncate(100.0f * std::fmod(t, 30.0f) / 30.0f);
    eString text;
    text.printf("%02d:%02d:%02d", (s % 3600) / 60, s % 60, hundredths);
    return text;
}

void eTimerGadget::begin(Actor* actor, State* state)
{
    eTextWriterFields2::begin(actor, state);
    visible = false;
    running = false;
    initialTime = 30.0f * initialTimeSec;
    current = initialTime;
    // Each begin forgets the best time, unlike eScreenCounter, which stores its record.
    hasRecord = false;
    bestText = "";
}

int eTimerGadget::getStatus(const eString& statusName, eObject* argument)
{
    if (statusName == "recordBroken")
        return recordBroken;
    return eTextWriterFields2::getStatus(statusName, argument);
}

void eTimerGadget::update(eAnimate*)
{
    if (running && !scenePaused()) {
        const float elapsed = sceneTime() - startTime;
        if (inverse) {
            // A 60 second countdown after 450 units stands at 1800 - 450 = 1350, shown as
            // 00:45:00.
            current = initialTime - elapsed;
            if (current < 0.0f) {
                // State is settled before the event goes out: limitHit is raised once per start,
                // and a receiver that sends startTiming back isn't overwritten here.
                running = false;
                current = 0.0f;
                raise(this, "limitHit");
            }
        } else {
            current = elapsed;
        }
    }
    if (visible) {
        showLine(0, topMargin, *getTimeString(current));
        setLineFlags(0, true, true);
        // The second line stays out until checkRecord has set a first best.
        if (hasRecord) {
            showLine(1, topMargin + lineSpacing, *bestText);
            setLineFlags(1, true, true);
        }
    } else {
        setLineFlags(0, false, false);
        setLineFlags(1, false, false);
    }
}

// The best time and its text survive a restart; only the run and the display are reset.
void eTimerGadget::restart()
{
    running = false;
    visible = false;
    current = initialTime;
    setLineFlags(0, false, false);
    setLineFlags(1, false, false);
}

void eTimerGadget::checkRecord()
{
    // The first result becomes the best without counting as a broken record. After that more time
    // left wins in a countdown, less time used otherwise: 900 beats 600 with inverse, 600 beats
    // 900 without. A tie changes nothing.
    if (!hasRecord) {
        hasRecord = true;
        best = current;
    } else if (inverse ? current > best : current < best) {
        best = current;
        recordBroken = true;
    }
    bestText = eString("best : ") + getTimeString(best);
}

int eTimerGadget::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumAutoFProp3("initialTimeSec", INITIAL_TIME_KEY, 0.0f);
            e->enumAutoBProp3("inverse", INVERSE_KEY, false);
            e->enumAutoBProp3("allowRecord", ALLOW_RECORD_KEY, false);
            hudEnumMessages(e, {"startTiming", "stopTiming", "setVisible", "setInvisible", "checkRecord"});
            e->enumEvent("limitHit", nullptr);
            e->enumStatus("recordBroken", nullptr);
        }
        return eTextWriterFields2::handler(self, msg);
    }
    auto* timer = static_cast<eTimerGadget*>(self);
    if (!timer)
        return eTextWriterFields2::handler(self, msg);
    const eString& name = msg->name;
    if (name == "setVisible" || name == "setInvisible") {
        timer->visible = name == "setVisible";
        return 1;
    }
    // Both also reach the actor's other handlers.
    if (name == "startTiming") {
        timer->recordBroken = false;
        timer->running = true;
        // Each start counts from zero again; a stop doesn't bank the time run so far.
        timer->startTime = sceneTime();
        return -1;
    }
    if (name == "stopTiming") {
        // current keeps its last value, which is what checkRecord then compares.
        timer->running = false;
        return -1;
    }
    if (name == "checkRecord") {
        timer->checkRecord();
        return 1;
    }
    return eTextWriterFields2::handler(self, msg);
}

// ---- eScreenCounter

void eScreenCounter::makeBestText(int score)
{
    // Built only when the best is loaded or changes, so update can show it each frame without a
    // language lookup.
    eStringW tail;
    tail.printf(": %d", score);
    bestText = theLang.convert(eString("strzelnica_rekord")) + tail;
}

void eScreenCounter::begin(Actor* actor, State* state)
{
    eTextWriterFields2::begin(actor, state);
    if (floatID < 0 || floatID >= E_MAX_PERSISTENT_FLOATS)
        error("floatID %d out of range. Valid range is [0..%d>", floatID, E_MAX_PERSISTENT_FLOATS);
    recordBroken = false;
    hasRecord = false;
    count = 0;
    best = 0;
    const float stored = theGame.getPersistentFloat(floatID);
    // Zero means no record was stored. A best of 0 therefore doesn't survive: end writes 0.0 and
    // the next begin reads it as none.
    if (stored > 0.0f) {
        best = hudTruncate(stored);
        hasRecord = true;
        makeBestText(best);
    }
}

void eScreenCounter::end(Actor* actor, State* state)
{
    // The record reaches the persistent floats only here, so a best set by checkRecord stays in
    // the gadget until end.
    if (hasRecord && floatID >= 0 && floatID < E_MAX_PERSISTENT_FLOATS)
        theGame.setPersistentFloat(floatID, float(best));
    eTextWriterFields2::end(actor, state);
}

int eScreenCounter::getStatus(const eString& statusName, eObject* argument)
{
    if (statusName == "recordBroken")
        return recordBroken;
    return eTextWriterFields2::getStatus(statusName, argument);
}

void eScreenCounter::update(eAnimate*)
{
    if (!visible)
        return;
    // Room for any 32-bit int: -2147483648 takes 11 characters and the terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%d", count);
    showLine(0, topMargin, text);
    if (fields[0])
        fields[0]->flags |= NODE_ENABLED;
    if (hasRecord) {
        showLine(1, topMargin + lineSpacing, *bestText, bestText.length());
        if (fields[1])
            fields[1]->flags |= NODE_ENABLED;
    }
}

void eScreenCounter::restart()
{
    count = 0;
    recordBroken = false;
}

void eScreenCounter::checkRecord()
{
    // Unlike the timer, the first result counts as a broken record, even 0. Later ones must be
    // higher: with a best of 12, 12 returns here and 13 goes on.
    if (hasRecord && count <= best)
        return;
    best = count;
    hasRecord = true;
    recordBroken = true;
    makeBestText(count);
}

void eScreenCounter::setVisible(bool on)
{
    // update reads this flag for the text; the icon, which exists only with useIcon, is switched
    // right away.
    visible = on;
    if (iconRoot)
        iconRoot->flags = on ? iconRoot->flags | NODE_VISIBLE : iconRoot->flags & ~NODE_VISIBLE;
}

int eScreenCounter::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumAutoIProp3("floatID", FLOAT_ID_KEY, 1);
            hudEnumMessages(e, {"inc", "checkRecord", "startCounting", "setVisible", "setInvisible"});
            e->enumStatus("recordBroken", nullptr);
        }
        return eTextWriterFields2::handler(self, msg);
    }
    auto* counter = static_cast<eScreenCounter*>(self);
    if (!counter)
        return eTextWriterFields2::handler(self, msg);
    const eString& name = msg->name;
    if (name == "inc") {
        // Wraps rather than overflowing.
        counter->count = int(unsigned(counter->count) + 1u);
        return 1;
    }
    if (name == "startCounting") {
        counter->recordBroken = false;
        counter->count = 0;
        return 1;
    }
    if (name == "setVisible" || name == "setInvisible") {
        counter->setVisible(name == "setVisible");
        return 1;
    }
    if (name == "checkRecord") {
        counter->checkRecord();
        return 1;
    }
    return eTextWriterFields2::handler(self, msg);
}

// ---- eShowPosition

void eShowPosition::begin(Actor* actor, State* state)
{
    // Calls Gadget::begin directly and skips eTextWriterFields2::begin, which would make 10-letter
    // lines and handle the icon; this gadget gets 40-letter lines and no icon.
    Gadget::begin(actor, state);
    makeLines(40);
    startTimes[0] = startTimes[1] = sceneTime();
}
