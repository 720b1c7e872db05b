/*
 * Drives a power bar from a phase that runs from 0 to just past 200 and tells the owner's script
 * when it reaches certain points. A start resets the phase, update advances it while active is
 * set, and a stop freezes it so that getStatus can grade it. The two scores are independent of a
 * run: they change through their own messages and return to zero at begin and restart. The
 * scoreboard is built under the group that the base class's begin leaves in anchor, so that call
 * must come first.
 */
#include "gadgets/eBaseball.h"

#include "core/messages.h"
#include "gadgets/hudQuad.h"
#include "render/TriMesh.h"
#include "scene/Group.h"
#include "script/Actor.h"
#include "ui/TextField.h"
#include "ui/hudSupport.h"

#include <cstdio>

E_REGISTER_CLASS(eBaseball, 0x3c05b6e0, ePowerBar, &eBaseball::handler)

static GadgetMembers baseballMembers(&eBaseball::_TypeInfo,
                                     {gadgetMember<&eBaseball::debugFrame>(eBaseball::DEBUG_FRAME_KEY)});

namespace {

// A score as two digits at least.
void showScore(eTextField* field, int score)
{
    // The precision in "%.2i" pads with zeros but never cuts: 7 gives "07" and 123 gives "123".
    if (!field)
        return;
    char text[16];
    std::snprintf(text, sizeof text, "%.2i", score);
    field->setText(text);
    field->flags |= NODE_ENABLED;
}

} // namespace

eBaseball::~eBaseball()
{
    releaseScoreboard();
}

// Can run repeatedly, as each reference is checked and then cleared; begin, end and the destructor
// all call it.
void eBaseball::releaseScoreboard()
{
    for (eRef<eTextField>& field : textFields) {
        if (field)
            field->detach();
        field = nullptr;
    }
    if (frameMesh)
        frameMesh->detach();
    frameMesh = nullptr;
}

void eBaseball::begin(Actor* actor, State* state)
{
    ePowerBar::begin(actor, state);
    heroScore = gnomeScore = 0;
    // The bar's begin has made sure its parent is a group.
    eGroup* parent = static_cast<eGroup*>(static_cast<eNode*>(anchor));
    // What an earlier begin built goes first.
    releaseScoreboard();
    frameMesh = attachHudQuad(this, "misc//powerbars//ramka_srodkowa.tga", "RamkaSrodkowa",
                              createHudQuadGeoSet(180.0f, 72.0f, ePoint4(213.0f, 6.0f, 0.0f, 0.0f)), parent);
    // All five fields are created, but only the first three get a text and a final position: 0 is
    // the hero's score, 1 the colon, 2 the gnome's score. Fields 3 and 4 stay at y 96 and 128.
    for (int i = 0; i < kTextFields; ++i) {
        eRef<eTextField> field = new eTextField(10);
        field->setName("BasebalTextField");
        field->x = 0.0f;
        field->y = 32.0f * float(i);
        field->scale = 0.45f;
        parent->attachChild(field, -1);
        textFields[i] = field;
    }
    const struct {
        float x;
        const char* text;
    } shown[3] = {{270.0f, "00"}, {300.0f, ":"}, {313.0f, "00"}};
    for (int i = 0; i < 3; ++i) {
        textFields[i]->x = shown[i].x;
        textFields[i]->y = 30.0f;
        textFields[i]->setText(shown[i].text);
    }
}

void eBaseball::end(Actor* actor, State* state)
{
    ePowerBar::end(actor, state);
    releaseScoreboard();
}

// Each band excludes its lower bound and includes its upper: 150 gives 0, 160 gives 1, 160.5 gives
// 2 and 200 gives 5. The negated first test also sends a NaN phase to 0.
int eBaseball::gradeOf(float phase)
{
    if (!(phase > 150.0f) || phase > 200.0f)
        return 0;
    if (phase <= 160.0f)
        return 1;
    if (phase <= 170.0f)
        return 2;
    if (phase <= 180.0f)
        return 3;
    if (phase <= 190.0f)
        return 4;
    return 5;
}

int eBaseball::getStatus(const eString& statusName, eObject* argument)
{
    const bool known = statusName == "getResult" || statusName == "isPimScoreGE" || statusName == "isGnomeScoreGE";
    if (!known)
        return ePowerBar::getStatus(statusName, argument);
    if (!argument || !argument->instanceOf(&eFloat::_TypeInfo))
        error("status %s: argument of class %s, not eFloat", *statusName,
              argument ? argument->getType()->getName() : "<none>");
    // The argument is compared, not filled in: a script asks "getResult" with 3 and gets true only
    // for grade 3, while the score statuses accept any score of at least the number.
    const float n = static_cast<eFloat*>(argument)->value;
    if (statusName == "getResult")
        return float(gradeOf(phase)) == n;
    if (statusName == "isPimScoreGE")
        return float(heroScore) >= n;
    return float(gnomeScore) >= n;
}

void eBaseball::enter(State* state)
{
    ePowerBar::enter(state);
}

void eBaseball::update(eAnimate* animation)
{
    ePowerBar::update(animation);
    if (!active)
        return;
    // Full at 0, empty at 100, full again at 200.
    setValue(phase <= 100.0f ? 100.0f - phase : phase - 100.0f);
    // At 5 per time unit the bar is empty after 20 units and full again after 40. Without an
    // animation the phase stands still.
    phase += 5.0f * (animation ? animation->lastStep : 0.0f);
    // The flag limits the message to one per run, since the phase stays above 100 from here on.
    if (phase >= 100.0f && !throwEnabled) {
        throwEnabled = true;
        eMsg msg("enableBallThrow");
        if (owner)
            send(owner, &msg);
    }
    // The default of -1 switches this automatic "fire" off; only a positive debugFrame triggers
    // it.
    if (phase >= debugFrame && debugFrame > 0.0f) {
        active = false;
        eMsg msg("fire");
        if (owner)
            send(owner, &msg);
    }
    if (phase > 200.0f) {
        // Cleared before the message goes out, so a script that answers with "startBaseball" keeps
        // its new run.
        active = false;
        eMsg msg("finishBar");
        if (owner)
            send(owner, &msg);
    }
}

void eBaseball::restart()
{
    ePowerBar::restart();
    active = false;
    phase = 0.0f;
    setValue(0.0f);
    heroScore = gnomeScore = 0;
    // Only the two score fields are reset; field 1 holds the colon.
    for (int i : {0, 2})
        if (textFields[i])
            textFields[i]->setText("00");
}

// Begins a new run without touching the scores.
void eBaseball::startBaseball()
{
    active = true;
    phase = 0.0f;
    // The shown bar follows the value at once.
    if (barModifier)
        barModifier->step = 1000.0f;
    throwEnabled = false;
}

void eBaseball::incPimScore()
{
    ++heroScore;
    showScore(textFields[0], heroScore);
}

void eBaseball::incGnomScore()
{
    ++gnomeScore;
    showScore(textFields[2], gnomeScore);
}

int eBaseball::handler(eObject* self, eMsg* msg)
{
    // The "enum" branch never uses self and returns through the base handler, which adds the bar's
    // own entries.
    const eString& name = msg->name;
    if (name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            hudEnumMessages(e, {"startBaseball", "stopBaseball"});
            e->enumEvent("finishBar", nullptr);
            e->enumEvent("enableBallThrow", nullptr);
            e->enumEvent("fire", nullptr);
            e->enumAutoFProp3("debugFrame", DEBUG_FRAME_KEY, -1.0f);
            e->enumStatus("getResult", &eFloat::_TypeInfo);
            e->enumStatus("isPimScoreGE", &eFloat::_TypeInfo);
            e->enumStatus("isGnomeScoreGE", &eFloat::_TypeInfo);
            hudEnumMessages(e, {"incPimScore", "incGnomScore"});
        }
        return ePowerBar::_TypeInfo.handler(self, msg);
    }
    auto* bar = static_cast<eBaseball*>(self);
    if (bar) {
        if (name == "incPimScore") {
            bar->incPimScore();
            return 1;
        }
        if (name == "incGnomScore") {
            bar->incGnomScore();
            return 1;
        }
        if (name == "startBaseball") {
            bar->startBaseball();
            return 1;
        }
        if (name == "stopBaseball") {
            bar->stopBaseball();
            return 1;
        }
    }
    return ePowerBar::_TypeInfo.handler(self, msg);
}
