/*
 * Keeps a race on a closed spline as laps plus spline parameter, so that comparing two floats
 * tells who is ahead. On an update a racer moves as a walker, then stores its parameter and laps
 * in its slot of the static tables; the processHero instance goes on to track the hero, rank the
 * hero's sum against the slots, write the texts and send the outcome to its actor. Racers update
 * one after another, so some slots it reads may still hold the previous update's values. Nothing
 * is raced until setTrackSpline has given a track.
 */
#include "gadgets/eMotorowki.h"

#include "core/Application.h"
#include "core/StringW.h"
#include "core/messages.h"
#include "core/theLang.h"
#include "gadgets/eBonusBieg.h"
#include "gadgets/hudQuad.h"
#include "game/camera/GCamera.h"
#include "render/TriMesh.h"
#include "scene/BezierSpline.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "scene/sceneActions.h"
#include "script/Actor.h"
#include "ui/TextField.h"
#include "ui/fonts.h"
#include "ui/hudSupport.h"

#include <cstdio>

E_REGISTER_CLASS(eMotorowki, 0x3a173f0e, eSplineWalk, &eMotorowki::handler)

static GadgetMembers motorowkiMembers(&eMotorowki::_TypeInfo,
                                      {
                                          gadgetMember<&eMotorowki::playerID>(eMotorowki::PLAYER_ID),
                                          gadgetMember<&eMotorowki::processHero>(eMotorowki::PROCESS_HERO),
                                          gadgetMember<&eMotorowki::tryAgainText>(eMotorowki::TRY_AGAIN_TEXT),
                                          gadgetMember<&eMotorowki::wrongWayText>(eMotorowki::WRONG_WAY_TEXT),
                                      });

// The same starting values as resetRace. A slot without a racer sums to -1 + 0 = -1, below a hero
// on the track, and so never costs the hero a place.
float eMotorowki::playersTime[kSlots] = {-1.0f, -1.0f, -1.0f, -1.0f};
float eMotorowki::playersLap[kSlots] = {};
int eMotorowki::pimLapNumber = 1;
float eMotorowki::heroTime = -1.0f;

namespace {

// Indexes into textFields, so kFields has to stay above the highest value here.
enum Field { WRONG_WAY = 0, LAP = 1, PLACE = 2, TRY_AGAIN = 3, RACE_TIME = 4 };

// The hero's boat as a placement; null without a current hero.
eTransform* currentHero()
{
    // A hero that is not an eTransform comes back as null too, so callers need a single test.
    eNode* hero = eApplication::_Current ? eApplication::_Current->getHero() : nullptr;
    return dynamic_cast<eTransform*>(hero);
}

eFont* hudFont()
{
    if (!theFont)
        createTheFont();
    return theFont;
}

} // namespace

void eMotorowki::resetRace()
{
    pimLapNumber = 1;
    for (int i = 0; i < kSlots; ++i) {
        playersTime[i] = -1.0f;
        playersLap[i] = 0.0f;
    }
    heroTime = -1.0f;
}

// With h = 2.3 and slots at 2.5, 2.3, 1.9 and -1 the place is 2, as an equal sum is not ahead.
// finished looks at the laps alone.
int eMotorowki::placeOf(float h, int& finished)
{
    int place = 1;
    finished = 0;
    for (int i = 0; i < kSlots; ++i) {
        if (playersTime[i] + playersLap[i] > h)
            ++place;
        if (playersLap[i] > float(kLaps))
            ++finished;
    }
    return place;
}

eMotorowki::eMotorowki() = default;

eMotorowki::~eMotorowki()
{
    // The pictures and texts of this display go with it.
    for (eRef<eTriMesh>* frame : {&rightFrame, &leftFrame, &middleFrame})
        if (*frame)
            (*frame)->detach();
    for (eRef<eTextField>& field : textFields)
        if (field)
            field->detach();
}

// Truncates: 2.7 is slot 2 and 3.9 is slot 3, while -0.5 and 4 give -1. Callers must test for -1
// before indexing the shared tables.
int eMotorowki::slot() const
{
    // A NaN fails both comparisons.
    if (!(playerID >= 0.0f && playerID < float(kSlots)))
        return -1;
    return int(playerID);
}

eStringW eMotorowki::tagged(const char* tag, const eStringW& number)
{
    eStringW text = theLang.convert(eString(tag));
    text += number;
    return text;
}

// Fields exist only in the processHero instance between begin and end, so a missing one is passed
// over.
void eMotorowki::setText(int field, const eStringW& text)
{
    if (textFields[field])
        textFields[field]->setText(*text);
}

void eMotorowki::setAlpha(int field, float alpha)
{
    if (textFields[field])
        textFields[field]->setColor(ePoint4(1.0f, 1.0f, 1.0f, alpha), -1);
}

void eMotorowki::raise(const char* event)
{
    eMsg msg(event);
    if (owner)
        send(owner, &msg);
}

// resetRace clears the tables for every racer, but the two parameters change only in this
// instance. A racer starts at 0 laps + 0.9, just short of the start, and its first crossing brings
// it to 1 + 0.0, level with a hero starting at lap 1 + 0.0.
void eMotorowki::setTrackSpline(eBezierSplineNode* track)
{
    trackSpline = track;
    trackParam = 0.9f;
    heroParam = 0.0f;
    resetRace();
}

eGeoSet* eMotorowki::createGeoSet(float width, float height, const ePoint4& corner)
{
    return createHudQuadGeoSet(width, height, corner);
}

// orthoNode has to be set before this is called, as the mesh goes under it.
eRef<eTriMesh> eMotorowki::attachMesh(const char* textureFile, const char* meshName, eGeoSet* set)
{
    return attachHudQuad(this, textureFile, meshName, set, orthoNode);
}

// Pointers to members let one loop build and replace all three frames. They span x 35 to 205, 240
// to 400 and 435 to 605, symmetrical about 320.
void eMotorowki::setupInterface()
{
    static const struct {
        eRef<eTriMesh> eMotorowki::* frame;
        const char* mesh;
        const char* texture;
        float width, height, x, y;
    } frames[] = {
        {&eMotorowki::rightFrame, "ramkaPrawa", "misc//powerbars//ramka_prawa.tga", 170, 50, 435, 22},
        {&eMotorowki::leftFrame, "ramkaLewa", "misc//powerbars//ramka_prawa.tga", 170, 50, 35, 22},
        {&eMotorowki::middleFrame, "ramkaSrodkowa", "misc//powerbars//ramka_srodkowa_bieg.tga", 160, 75, 240, 15},
    };
    for (const auto& f : frames) {
        eRef<eTriMesh>& frame = this->*f.frame;
        // A second begin replaces the frames instead of stacking more.
        if (frame)
            frame->detach();
        frame = attachMesh(f.texture, f.mesh, createGeoSet(f.width, f.height, ePoint4(f.x, f.y, 0.0f, 0.0f)));
    }
}

void eMotorowki::begin(Actor* actor, State* state)
{
    eSplineWalk::begin(actor, state);
    const char* actorName = owner ? *owner->getName() : "";
    // The slot indexes the shared tables.
    if (slot() < 0)
        error("playerID %g out of range. Valid range is [0..%d] in actor %s", double(playerID), kSlots - 1,
              actorName);
    eScene* scene = eScene::current();
    eNode* overlay = scene ? findNode(scene, eString("OrthoNode")) : nullptr;
    // The type is tested here because the static_cast below would accept any node.
    if (!overlay || !overlay->instanceOf(&eGroup::_TypeInfo))
        error("Cannot find ortho node in actor %s", actorName);
    orthoNode = static_cast<eGroup*>(overlay);
    // Every racer needs a slot and the overlay; what follows builds the display, which only the
    // processHero instance has.
    if (!processHero)
        return;

    setupInterface();
    for (int i = 0; i < kFields; ++i) {
        eRef<eTextField>& field = textFields[i];
        if (field)
            field->detach();
        field = new eTextField(25);
        field->setName(eString("WyscigTextField"));
        // Provisional: the blocks below give each of the five fields its own position and scale.
        field->x = 0.0f;
        field->y = 20.0f * float(i);
        field->scale = 0.5f;
        orthoNode->attachChild(field, -1);
    }
    eFont* font = hudFont();

    // Wrong way and try again: centred, shrunk to fit 550.
    const struct {
        int field;
        const eString* tag;
    } centred[] = {{WRONG_WAY, &wrongWayText}, {TRY_AGAIN, &tryAgainText}};
    for (const auto& c : centred) {
        eTextField* field = textFields[c.field];
        eStringW text = theLang.convert(*c.tag);
        float scale = 1.0f, x = 0.0f, y = 0.0f;
        getCenterAndScale(font, text, scale, x, y, 550.0f);
        field->scale = scale;
        field->x = x;
        field->y = y;
        field->setText(*text);
        // Both texts start invisible; getTrackPimTime and race raise the alpha when they apply.
        setAlpha(c.field, 0.0f);
    }

    // Lap and place: fitted to 140 with the widest numbers; centred in 150
    // when they fit at the full scale.
    const struct {
        int field;
        const char* tag;
        const char* sample;
        float x;
    } labels[] = {{LAP, "race_lap", " W/W", 50.0f}, {PLACE, "race_place", " W", 450.0f}};
    for (const auto& l : labels) {
        eTextField* field = textFields[l.field];
        eStringW text = theLang.convert(eString(l.tag));
        text += eStringW(l.sample);
        float scale = 0.5f, x = 0.0f, y = 0.0f;
        getCenterAndScale(font, text, scale, x, y, 140.0f);
        // A scale still at 0.5 means the sample fitted. A width of 100 then gives o = 0.5 * (150 -
        // 100) = 25, so the lap text starts at 50 + 25 = 75; a shrunk one starts at 50. Placing by
        // the sample keeps the text from shifting as its number changes.
        const float o = scale == 0.5f ? 0.5f * (150.0f - font->getTextScreenWidth(*text, 0.5f)) : 0.0f;
        field->scale = scale;
        field->x = l.x + o;
        field->y = 38.0f;
        // The sample served only for measuring. The lap text stays empty until the hero first
        // crosses the start.
        field->setText("");
        setAlpha(l.field, 1.0f);
    }

    eTextField* clock = textFields[RACE_TIME];
    clock->x = 275.0f;
    clock->y = 42.0f;
    clock->scale = 0.45f;
    clock->setText("00:00:00");
}

// Removes the texts but not the frames, which stay on the overlay until the next begin replaces
// them or the destructor detaches them.
void eMotorowki::end(Actor* actor, State* state)
{
    eSplineWalk::end(actor, state);
    if (!processHero)
        return;
    for (eRef<eTextField>& field : textFields) {
        if (field)
            field->detach();
        field = nullptr;
    }
}

void eMotorowki::enter(State* state)
{
    eSplineWalk::enter(state);
}

// Puts back the display and the clock, not the race: laps and tables are reset by setTrackSpline.
// The frames are shown again because a win hides the side ones.
void eMotorowki::restart()
{
    eSplineWalk::restart();
    if (!processHero)
        return;
    for (eTriMesh* frame : {rightFrame.operator eTriMesh*(), leftFrame.operator eTriMesh*(),
                            middleFrame.operator eTriMesh*()})
        if (frame)
            frame->flags |= NODE_VISIBLE;
    timeCounter = 0.0f;
    showTexts = true;
    timeCounterRunning = false;
    wrongWayDelay = 30;
    setAlpha(WRONG_WAY, 0.0f);
    setAlpha(TRY_AGAIN, 0.0f);
}

// Crossing the start wraps the parameter: 0.98 to 0.02 is a jump of 0.96, above 0.5, and adds a
// lap. The lap goes into the table here and race stores the returned parameter at once, so both
// halves of the sum change together.
float eMotorowki::getTrackTime()
{
    const int s = slot();
    if (!trackSpline || !owner || s < 0)
        return trackParam;
    const float old = trackParam;
    cyclicSplinePlaneIntegrate(trackParam, trackSpline, owner->world.position, 1.0f);
    // Any jump across the start counts, backwards too.
    if (trackParam - old > 0.5f || old - trackParam > 0.5f)
        playersLap[s] += 1.0f;
    return trackParam;
}

float eMotorowki::getTrackPimTime()
{
    eTransform* hero = currentHero();
    if (!hero || !trackSpline)
        return 0.0f;
    const ePoint3& at = hero->world.position;

    ePoint3 tangent = trackSpline->derivative(heroParam);
    if (tangent.length() != 0.0f)
        tangent.lengthUnify();
    // Signed distance along the track from the last tracked point, negative when the hero is
    // behind it. It has to be taken before heroParam moves below. A zero tangent gives 0, which
    // leaves the text as it was.
    const float d = tangent * (at - trackSpline->getValue(heroParam));

    // Counts updates, not time: from the 30 set by restart, 29 calls leave the text alone and the
    // 30th is the first to judge.
    wrongWayDelay -= 1;
    if (wrongWayDelay < 0)
        wrongWayDelay = 0;
    if (wrongWayDelay > 100)
        wrongWayDelay = 100;
    if (wrongWayDelay == 0) {
        // Between -90 and 30 the text keeps its state, so it does not flicker around a single
        // threshold.
        if (d < -90.0f)
            setAlpha(WRONG_WAY, 0.8f);
        else if (d > 30.0f)
            setAlpha(WRONG_WAY, 0.0f);
    }

    const float old = heroParam;
    cyclicSplinePlaneIntegrate(heroParam, trackSpline, at, 1.0f);
    // 0.97 to 0.02 falls by 0.95 and is a lap more; 0.02 to 0.97 rises by 0.95 and is a lap fewer,
    // down to 0. Taking the lap away keeps a hero who reverses over the start and returns from
    // gaining one.
    const bool forwards = old - heroParam > 0.5f;
    const bool backwards = heroParam - old > 0.5f;
    if (forwards)
        ++pimLapNumber;
    if (backwards && pimLapNumber > 0)
        --pimLapNumber;
    if (forwards || backwards) {
        eStringW lap;
        if (showTexts) {
            lap.printf(" %i/%i", pimLapNumber, kLaps);
            lap = tagged("race_lap", lap);
        }
        setText(LAP, lap);
    }
    return heroParam;
}

void eMotorowki::update(eAnimate* animation)
{
    eSplineWalk::update(animation);
    // A racer waits for a hero and for its track before it races.
    if (!currentHero() || !trackSpline)
        return;
    // Without an animation the step is 0: the clock stands still while positions are still
    // tracked.
    race(animation ? animation->lastStep : 0.0f);
}

void eMotorowki::race(float step)
{
    const int s = slot();
    if (s < 0)
        return;
    // Stored before the processHero test, as the slot is all that the other racers contribute.
    playersTime[s] = getTrackTime();
    if (!processHero)
        return;

    if (timeCounterRunning)
        timeCounter += step;
    setText(RACE_TIME, eStringW(eBonusBieg::timeText(timeCounter)));

    heroTime = getTrackPimTime();
    // Has to follow getTrackPimTime, which may change pimLapNumber: a new parameter with the old
    // lap would be a whole lap off at the start.
    const float h = heroTime + float(pimLapNumber);
    int finished = 0;
    const int place = placeOf(h, finished);
    // Three racers past the last lap decide the race even while the hero is still driving. The
    // wrong-way text is cleared because getTrackPimTime may have shown it in this same update.
    if (finished == 3) {
        raise("PIMLost");
        setAlpha(WRONG_WAY, 0.0f);
        setAlpha(TRY_AGAIN, 1.0f);
    }
    eStringW placeText;
    if (showTexts) {
        placeText.printf(" %i", place);
        placeText = tagged("race_place", placeText);
    }
    setText(PLACE, placeText);
    // The hero starts on lap 1, so a count of 4 means three laps driven.
    if (pimLapNumber > kLaps) {
        if (place == 1) {
            raise("PIMWin");
            for (eTriMesh* frame : {rightFrame.operator eTriMesh*(), leftFrame.operator eTriMesh*()})
                if (frame)
                    frame->flags &= ~NODE_VISIBLE;
        } else {
            raise("PIMLost");
            setAlpha(TRY_AGAIN, 1.0f);
        }
    }
    // The lap text is rewritten only at a crossing, so one already on screen has to be emptied
    // here. Race time and the try-again text stay.
    if (!showTexts) {
        setText(WRONG_WAY, eStringW());
        setText(LAP, eStringW());
    }
}

int eMotorowki::getStatus(const eString& statusName, eObject* argument)
{
    const bool front = statusName == "isHeroFront";
    if (!front && statusName != "isHeroBehind")
        return eSplineWalk::getStatus(statusName, argument);
    if (!argument || !argument->instanceOf(&eFloat::_TypeInfo))
        error("status %s: argument of class %s, not eFloat", *statusName,
              argument ? argument->getType()->getName() : "<none>");
    const float d = static_cast<eFloat*>(argument)->value;
    const int s = slot();
    // A racer not tracked since the race was set up is neither.
    if (s < 0 || playersTime[s] == -1.0f)
        return 0;
    // Measured in laps: a racer at 2 + 0.4 and the hero at 2 + 0.1 give 0.3, which is in front for
    // an argument of 0.25 and neither in front nor behind for 0.5.
    const float ahead = (playersTime[s] + playersLap[s]) - (heroTime + float(pimLapNumber));
    return front ? ahead > d : ahead < -d;
}

int eMotorowki::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumMsg("setTrackSpline", &eBezierSplineNode::_TypeInfo);
            e->enumAutoFProp3("playerID", PLAYER_ID, 0.0f);
            e->enumAutoBProp3("processHero", PROCESS_HERO, false);
            e->enumStatus("isHeroFront", &eFloat::_TypeInfo);
            e->enumStatus("isHeroBehind", &eFloat::_TypeInfo);
            e->enumEvent("PIMWin", nullptr);
            e->enumEvent("PIMLost", nullptr);
            e->enumAutoSProp3("tryAgainText", TRY_AGAIN_TEXT, "wyscig_try_again");
            e->enumAutoSProp3("wrongWayText", WRONG_WAY_TEXT, "wyscig_wrong_way");
            e->enumMsg("hideTexts", nullptr);
            e->enumMsg("startTimeCounter", nullptr);
        }
        return eSplineWalk::handler(self, msg);
    }
    auto* racer = static_cast<eMotorowki*>(self);
    if (!racer)
        return eSplineWalk::handler(self, msg);
    // The clock goes on from where it stands; restart is what sets it to 0.
    if (msg->name == "startTimeCounter") {
        racer->timeCounterRunning = true;
        return 1;
    }
    if (msg->name == "hideTexts") {
        racer->showTexts = false;
        return 1;
    }
    if (msg->name == "setTrackSpline") {
        eRefCounter* track = hudRefArg(msg, &eBezierSplineNode::_TypeInfo);
        if (!track)
            return -1;
        racer->setTrackSpline(static_cast<eBezierSplineNode*>(track));
        return 1;
    }
    // Other racers leave this query to the walker's handler.
    if (msg->name == "getItemToCollectTypeTo" && racer->processHero) {
        if (auto* query = dynamic_cast<eIntMsg*>(msg)) {
            query->param = kItemToCollect;
            return 1;
        }
    }
    return eSplineWalk::handler(self, msg);
}
