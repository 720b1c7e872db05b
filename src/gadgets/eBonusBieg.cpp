/*
 * Times a race against three path walkers and keeps its standings on screen. begin builds the
 * texts and frames, reads the stored best time and looks up the rivals. Each update with a path
 * first moves the runner through the base class, then rewrites the lap, clock and place from the
 * new laps and t. The messages "start" and "stop" switch the clock only; the walking goes on
 * without them. A best time is written when the script sends "setBestRecord", and begin also
 * writes back the value it accepted.
 */
#include "gadgets/eBonusBieg.h"

#include "core/messages.h"
#include "core/theLang.h"
#include "gadgets/hudQuad.h"
#include "game/LevelList.h"
#include "render/TriMesh.h"
#include "scene/Group.h"
#include "scene/Scene.h"
#include "scene/sceneActions.h"
#include "script/Actor.h"
#include "ui/TextField.h"
#include "ui/fonts.h"
#include "ui/hudSupport.h"

#include <cmath>
#include <cstdio>
#include <iostream>

E_REGISTER_CLASS(eBonusBieg, 0x3bcfe7e4, eBaseballBieg, &eBonusBieg::handler)

static GadgetMembers bonusBiegMembers(&eBonusBieg::_TypeInfo,
                                      {
                                          gadgetMember<&eBonusBieg::timeName>(eBonusBieg::TIME_NAME),
                                          gadgetMember<&eBonusBieg::placeName>(eBonusBieg::PLACE_NAME),
                                          gadgetMember<&eBonusBieg::lapName>(eBonusBieg::LAP_NAME),
                                          gadgetMember<&eBonusBieg::bestTimeName>(eBonusBieg::BEST_TIME_NAME),
                                          gadgetMember<&eBonusBieg::numRunLoops>(eBonusBieg::NUM_RUN_LOOPS),
                                          gadgetMember<&eBonusBieg::floatID>(eBonusBieg::FLOAT_ID),
                                      });

namespace {

// Indexes into textFields, so the order and the number of entries must match kNumFields. The SPARE
// text is created and hung like the others but gets no text here.
enum Field { LAP_LABEL, PLACE_LABEL, RUN_TIME, BEST_LABEL, BEST_TIME, LAP_NUMBER, PLACE_NUMBER, SPARE };

// A stored best time beyond this (over a month of play) is no time a race
// gave: it comes from a damaged save and counts as none.
constexpr float kLongestTime = 1.0e8f;

// missingLine is printed when no actor of that name is found, walkerName when the actor is there
// but carries no eSplineWalk.
struct Rival {
    const char* actorName;
    const char* missingLine;
    const char* walkerName;
};
const Rival kRivals[eBonusBieg::kNumRivals] = {
    {"+rybak", " RYBAK NOT FOUND", "Rybak"},
    {"+gnom", " GNOM  NOT FOUND", "Gnom"},
    {"+bosman", " Bosman  NOT FOUND", "Bosman"},
};

struct Frame {
    const char* meshName;
    const char* textureFile;
    float width, height;
    ePoint4 corner;
};
// The text positions set in begin go with these corners: 460 and up with 446, 25 and up with 10,
// 259 with 224. Moving a frame means moving its texts too.
const Frame kFrames[3] = {
    {"ramkaPrawa", "misc//powerbars//ramka_prawa.tga", 180.0f, 50.0f, ePoint4(446.0f, 22.0f, 0.0f, 0.0f)},
    {"ramkaLewa", "misc//powerbars//ramka_prawa.tga", 180.0f, 50.0f, ePoint4(10.0f, 22.0f, 0.0f, 0.0f)},
    {"ramkaSrodkowa", "misc//powerbars//ramka_srodkowa_bieg.tga", 180.0f, 72.0f, ePoint4(224.0f, 12.0f, 0.0f, 0.0f)},
};

// Without a font the width is 0, so layoutLabels still gets finite numbers to work with.
float textWidth(eFont* font, const eStringW& text, float scale)
{
    return font ? font->getTextScreenWidth(*text, scale) : 0.0f;
}

// The scale (from 0.4) that fits text into maxWidth.
float fittedScale(eFont* font, const eStringW& text, float maxWidth)
{
    float scale = 0.4f;
    if (!font)
        return scale;
    eStringW copy = text;
    float x = 0.0f, y = 0.0f;
    // The call changes scale in place. The centre it works out in x and y is dropped, because
    // layoutLabels does its own placing.
    getCenterAndScale(font, copy, scale, x, y, maxWidth);
    return scale;
}

void placeField(eTextField* field, float x, float y, float scale)
{
    field->x = x;
    field->y = y;
    field->scale = scale;
}

// Joins laps and path position into one number that can be compared: 2 laps and t 0.25 give 2.25,
// ahead of 1 lap and t 0.9 with 1.9. The order holds only while t stays below 1 within a lap.
float progress(const eSplineWalk* walker)
{
    return float(walker->laps) + walker->t;
}

} // namespace

// Takes the display down when the gadget goes without an end. After end the references are null
// and both loops do nothing.
eBonusBieg::~eBonusBieg()
{
    for (eRef<eTextField>& field : textFields)
        if (field)
            field->detach();
    for (eRef<eTriMesh>& frame : frames)
        if (frame)
            frame->detach();
}

void eBonusBieg::checkFloatID()
{
    // The range is half open: 0 passes, E_MAX_PERSISTENT_FLOATS does not. It has to run before
    // floatID is used with the level list.
    if (floatID < 0 || floatID >= E_MAX_PERSISTENT_FLOATS)
        error("floatID %d out of range. Valid range is [0..%d>", floatID, E_MAX_PERSISTENT_FLOATS);
}

// Example for the right-hand block: at the common scale lap is 80 wide and place 100. The widest
// is 100, so pad is 15 and lap is shifted by 20. That gives lapX 495 and placeX 475, both labels
// ending at 575, and numberX 580.
eBonusBieg::LabelLayout eBonusBieg::layoutLabels(eFont* font, const eStringW& lap, const eStringW& place,
                                                 const eStringW& best)
{
    LabelLayout out;
    out.bestScale = fittedScale(font, best, 140.0f);
    const float w3 = textWidth(font, best, out.bestScale);
    // Centres the label in the 150 units from 25 on: a width of 100 leaves 25 on each side and
    // gives 50.
    out.bestX = 25.0f + (150.0f - w3) / 2.0f;

    const float lapScale = fittedScale(font, lap, 130.0f);
    const float placeScale = fittedScale(font, place, 130.0f);
    // The smaller scale wins, so that the longer text still fits its 130 units and both lines look
    // alike.
    out.scale = lapScale < placeScale ? lapScale : placeScale;
    const float wL = textWidth(font, lap, out.scale);
    const float wP = textWidth(font, place, out.scale);
    const float widest = wL > wP ? wL : wP;
    // Half the unused width. It stops at 0 so that a label of 130 or more does not push the
    // numbers to the right.
    const float pad = widest < 130.0f ? (130.0f - widest) / 2.0f : 0.0f;
    float lapShift = 0.0f, placeShift = 0.0f;
    if (wP > wL)
        lapShift = wP - wL;
    else if (wL > wP)
        placeShift = wL - wP;
    out.lapX = 460.0f + lapShift + pad;
    out.placeX = 460.0f + placeShift + pad;
    out.numberX = 595.0f - pad;
    return out;
}

eGeoSet* eBonusBieg::createGeoSet(float width, float height, const ePoint4& corner)
{
    return createHudQuadGeoSet(width, height, corner);
}

eRef<eTriMesh> eBonusBieg::attachMesh(const char* textureFile, const char* meshName, eGeoSet* set, eGroup* parent)
{
    return attachHudQuad(this, textureFile, meshName, set, parent);
}

void eBonusBieg::setupInterface(eGroup* overlay)
{
    // A later begin replaces the frames instead of piling more up.
    for (int i = 0; i < 3; ++i) {
        if (frames[i])
            frames[i]->detach();
        const Frame& f = kFrames[i];
        frames[i] = attachMesh(f.textureFile, f.meshName, createGeoSet(f.width, f.height, f.corner), overlay);
    }
}

// A slot without a field, as after end, is passed over in silence. The index itself is not
// checked, so callers pass a Field value.
void eBonusBieg::setField(int index, const char* text)
{
    if (eTextField* field = textFields[index])
        field->setText(text);
}

void eBonusBieg::findRivals()
{
    eScene* scene = eScene::current();
    for (int i = 0; i < kNumRivals; ++i) {
        const Rival& r = kRivals[i];
        // Cleared before the search, so a failed lookup cannot leave the walker of an earlier
        // begin in the ranking.
        rivals[i] = nullptr;
        eNode* node = scene ? findNode(scene, eString(r.actorName)) : nullptr;
        // A missing scene, a missing node and a node that is not an actor all end here. The lines
        // below use node unchecked and so rely on error not returning.
        if (!node || !node->instanceOf(&Actor::_TypeInfo)) {
            std::cout << r.missingLine << std::endl;
            error("rival actor %s not found in the scene", r.actorName);
        }
        Gadget* walker = static_cast<Actor*>(node)->findGadget(&eSplineWalk::_TypeInfo);
        if (!walker) {
            std::cout << " splineWalk " << r.walkerName << " NOT FOUND" << std::endl;
            error("rival actor %s has no eSplineWalk", r.actorName);
        }
        rivals[i] = static_cast<eSplineWalk*>(walker);
    }
}

// The base class begins first and floatID is checked before anything is hung in the overlay. The
// rivals come last, so the display is complete when a missing one is reported.
void eBonusBieg::begin(Actor* actor, State* state)
{
    eBaseballBieg::begin(actor, state);
    checkFloatID();
    eGroup* overlay = hudOverlay(this);
    setupInterface(overlay);

    for (int i = 0; i < kNumFields; ++i) {
        eRef<eTextField>& field = textFields[i];
        if (field)
            field->detach();
        field = new eTextField(30);
        field->setName("BiegTextField");
        // A provisional column, 20 units per line. The fields other than SPARE get their real
        // place and scale below.
        placeField(field, 0.0f, 20.0f * float(i), 0.5f);
        overlay->attachChild(field, -1);
    }

    // Language texts are shown as they are, never used as a format.
    const eStringW lapText = theLang.convert(lapName);
    const eStringW placeText = theLang.convert(placeName);
    const eStringW bestText = theLang.convert(bestTimeName);
    const LabelLayout layout = layoutLabels(theFont, lapText, placeText, bestText);
    placeField(textFields[LAP_LABEL], layout.lapX, 30.0f, layout.scale);
    textFields[LAP_LABEL]->setText(*lapText);
    placeField(textFields[PLACE_LABEL], layout.placeX, 50.0f, layout.scale);
    textFields[PLACE_LABEL]->setText(*placeText);
    placeField(textFields[BEST_LABEL], layout.bestX, 30.0f, layout.bestScale);
    textFields[BEST_LABEL]->setText(*bestText);
    placeField(textFields[RUN_TIME], 259.0f, 35.0f, 0.5f);
    placeField(textFields[BEST_TIME], 50.0f, 50.0f, 0.4f);
    placeField(textFields[LAP_NUMBER], layout.numberX, 30.0f, layout.scale);
    placeField(textFields[PLACE_NUMBER], layout.numberX, 50.0f, layout.scale);

    // Starts from "no record" and takes the stored value only if it is above 0 and not beyond
    // kLongestTime. A NaN fails both comparisons and is refused too. Writing the result back
    // replaces a refused value in the store.
    bestTime = kNoRecord;
    const float stored = theGame.getPersistentFloat(floatID);
    if (stored > 0.0f && stored <= kLongestTime)
        bestTime = stored;
    theGame.setPersistentFloat(floatID, bestTime);
    setField(BEST_TIME, *bestTimeText());

    findRivals();
}

// The references are dropped after detaching, so the destructor and a later begin find nothing to
// take down again.
void eBonusBieg::end(Actor* actor, State* state)
{
    eBaseballBieg::end(actor, state);
    for (eRef<eTextField>& field : textFields) {
        if (field)
            field->detach();
        field = nullptr;
    }
    for (eRef<eTriMesh>& frame : frames) {
        if (frame)
            frame->detach();
        frame = nullptr;
    }
}

void eBonusBieg::enter(State* state)
{
    eBaseballBieg::enter(state);
}

// Only the clock is reset here. bestTime stays, and time counts again only after another "start".
void eBonusBieg::restart()
{
    eBaseballBieg::restart();
    running = false;
    runTime = 0.0f;
}

// Each comparison adds 0 or 1. With the runner at 1.5 and rivals at 1.7, 1.5 and 0.9, one is ahead
// and the place is 2.
int eBonusBieg::place() const
{
    const float own = progress(this);
    int ahead = 0;
    // A rival that has gone is no longer in the race.
    for (const eWeakRef<eSplineWalk>& rival : rivals)
        if (const eSplineWalk* walker = rival)
            ahead += progress(walker) > own;
    return 1 + ahead;
}

// Example: T 2745 is 91.5 seconds, so s is 91, minutes 1 and seconds 31; the hundredths are 9150 %
// 100 = 50, giving "01:31:50". Everything is cut off, not rounded, so the clock does not show a
// second before it is complete. From 100 minutes on the first number simply grows wider.
eString eBonusBieg::timeText(float T)
{
    const int s = hudTruncate(T / 30.0f);
    const int minutes = s / 60;
    const int seconds = s - 60 * minutes;
    const int hundredths = hudTruncate(100.0f * T / 30.0f) % 100;
    char text[48];
    std::snprintf(text, sizeof text, "%.2i:%.2i:%.2i", minutes, seconds, hundredths);
    return eString(text);
}

eString eBonusBieg::bestTimeText() const
{
    // The exact comparison of floats works because kNoRecord is assigned as it stands and is not
    // the result of a calculation.
    return bestTime == kNoRecord ? eString() : timeText(bestTime);
}

void eBonusBieg::update(eAnimate* animation)
{
    // A runner still waiting for its path has no race to run.
    if (!spline)
        return;
    // Must come before the texts and the finish test below, which read the laps and t it has just
    // moved.
    eBaseballBieg::update(animation);
    char text[16];
    // laps counts completed laps, so the display starts at 1 while laps is still 0.
    std::snprintf(text, sizeof text, "%i", laps + 1);
    setField(LAP_NUMBER, text);
    // Adds scene time units, the unit timeText expects. Without an animation no time passes.
    if (running)
        runTime += animation ? animation->lastStep : 0.0f;
    setField(RUN_TIME, *timeText(runTime));
    std::snprintf(text, sizeof text, "%i", place());
    setField(PLACE_NUMBER, text);
    // A fractional numRunLoops rounds up in effect: 1.5 is reached at 2 laps. The clock is not
    // stopped here; it runs until "stop" arrives, and since the message repeats, the script must
    // cope with getting it more than once.
    if (float(laps) >= numRunLoops && owner) {
        eMsg finished("runFinished");
        send(owner, &finished);
    }
}

int eBonusBieg::getStatus(const eString& name, eObject* argument)
{
    float n = 0.0f;
    const bool hasNumber = argument && argument->instanceOf(&eFloat::_TypeInfo);
    if (hasNumber)
        n = static_cast<eFloat*>(argument)->value;
    // Laps are asked for as they are displayed, from 1. The number is cut to an integer, so 2.9
    // asks for lap 2, and a missing or non-eFloat argument answers 0.
    if (name == "isLap")
        return hasNumber && hudTruncate(n) == laps + 1;
    if (name == "isPlace")
        return hasNumber && hudTruncate(n) == place();
    // Strictly better only. "setBestRecord" makes both times equal, so a script has to ask before
    // it stores. With no record, a run shorter than kNoRecord counts as best.
    if (name == "isBest")
        return bestTime > runTime;
    return eBaseballBieg::getStatus(name, argument);
}

void eBonusBieg::setRate(float rate)
{
    if (!std::isfinite(rate) || !owner)
        return;
    owner->getAnimate()->setRate(rate, 0.0f);
}

int eBonusBieg::handler(eObject* self, eMsg* msg)
{
    auto* race = static_cast<eBonusBieg*>(self);
    // Answered before race is tested for null, as the listing needs no object. The base handler
    // then adds its own entries.
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            hudEnumMessages(e, {"start", "stop", "setBestRecord"});
            e->enumAutoBProp3("displaySpeedOnBar", DISPLAY_SPEED_ON_BAR, false);
            e->enumAutoSProp3("timeName", TIME_NAME, "race_time");
            e->enumAutoSProp3("placeName", PLACE_NAME, "race_place");
            e->enumAutoSProp3("lapName", LAP_NAME, "race_lap");
            e->enumAutoSProp3("bestTimeName", BEST_TIME_NAME, "race_best_time");
            e->enumStatus("isLap", &eFloat::_TypeInfo);
            e->enumStatus("isPlace", &eFloat::_TypeInfo);
            e->enumStatus("isBest", &eFloat::_TypeInfo);
            e->enumAutoFProp3("numRunLoops", NUM_RUN_LOOPS, 1.0f);
            e->enumAutoIProp3("floatID", FLOAT_ID, 2);
            e->enumEvent("runFinished", nullptr);
        }
        return eBaseballBieg::handler(self, msg);
    }
    if (!race)
        return eBaseballBieg::handler(self, msg);
    if (msg->name == "setBestRecord") {
        // Checked again because begin only vouched for the number floatID held at that time.
        race->checkFloatID();
        // Stores the current time without comparing it, so a slower run replaces a faster one
        // unless the script asks "isBest" first.
        race->bestTime = race->runTime;
        theGame.setPersistentFloat(race->floatID, race->bestTime);
        race->setField(BEST_TIME, *race->bestTimeText());
        return 1;
    }
    if (msg->name == "start") {
        race->running = true;
        std::cout << "START\n";
        return 1;
    }
    if (msg->name == "stop") {
        race->running = false;
        return 1;
    }
    const bool inc = msg->name == "incSpeed";
    float v = 0.0f;
    // A speed message without a usable number does not enter here and goes on to the base handler.
    if ((inc || msg->name == "decSpeed") && hudFloatArg(msg, v)) {
        // The stride follows the speed, faster to slow down than to speed up.
        if (inc) {
            race->incSpeed(v);
            // Reads the speed after the change. At 24 of 48 this gives a rate of 0.75, while
            // slowing down to the same speed gives 0.65. Both formulas meet at 1 for full speed;
            // at standstill they give 0.5 and 0.3.
            race->setRate(0.5f + 0.5f * race->speed.computeValue() / race->maxSpeed);
        } else {
            race->decSpeed(v);
            race->setRate(0.3f + 0.7f * race->speed.computeValue() / race->maxSpeed);
        }
        return 1;
    }
    return eBaseballBieg::handler(self, msg);
}
