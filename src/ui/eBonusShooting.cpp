/*
 * Keeps a running score beside a best score that is stored in theGame's persistent float number
 * floatID. begin reads the stored best, builds the frame and four text lines in the overlay, and
 * writes the best back. After that incScore touches only the score, while setBestScore compares
 * the two, raises the best if needed and stores it. restart zeroes the score before it stores, so
 * a score counts toward the best only if setBestScore was called first.
 */
#include "ui/eBonusShooting.h"

#include "core/StringW.h"
#include "core/messages.h"
#include "core/theLang.h"
#include "game/LevelList.h"
#include "render/GeoSet.h"
#include "render/Material.h"
#include "render/TriMesh.h"
#include "scene/Group.h"
#include "ui/TextField.h"
#include "ui/ePowerBar.h"
#include "ui/fonts.h"
#include "ui/hudSupport.h"

#include <cstdio>

E_REGISTER_CLASS(eBonusShooting, 0x4147ef6e, Gadget, &eBonusShooting::handler)

static GadgetMembers bonusShootingMembers(
    &eBonusShooting::_TypeInfo,
    {
        gadgetMember<&eBonusShooting::scoreName>(eBonusShooting::SCORE_NAME_KEY),
        gadgetMember<&eBonusShooting::bestScoreName>(eBonusShooting::BEST_SCORE_NAME_KEY),
        gadgetMember<&eBonusShooting::floatID>(eBonusShooting::FLOAT_ID_KEY),
    });

int eBonusShooting::valuesOffset = 0;

namespace {

void setValueText(eTextField* field, int value)
{
    if (!field)
        return;
    // The colon and space, at most 11 characters for a 32-bit int and the closing zero make 14, so
    // 16 is enough.
    char text[16];
    std::snprintf(text, sizeof text, ": %i", value);
    field->setText(text);
}

// A label field at (x, y) showing the language text of tag, with room for
// all of it; answers the text's width at size 0.35.
float setLabel(eTextField*& field, eRef<eTextField>& slot, const eString& tag, float x, float y)
{
    const eStringW text = theLang.convert(tag);
    // A translation too long for the field gets a new field of the right size. The old field's
    // index is read before it is detached, so the label keeps its place among the overlay's
    // children.
    if (text.length() > field->maxLetters) {
        eRef<eTextField> wider = new eTextField(text.length());
        wider->scale = field->scale;
        eGroup* parent = field->getParent();
        if (parent)
            parent->attachChild(wider, parent->indexOfChild(field));
        field->detach();
        // Reassigning the slot can destroy the old field, so the caller's bare pointer has to move
        // on to the new one as well.
        slot = wider;
        field = wider;
    }
    if (!field->font)
        field->font = theFont;
    field->x = x;
    field->y = y;
    field->setText(*text);
    return field->font ? field->font->getTextScreenWidth(*text, 0.35f) : 0.0f;
}

} // namespace

eBonusShooting::~eBonusShooting()
{
    // The overlay holds these nodes too, so dropping the gadget's own references would leave them
    // on the screen.
    for (eTextField* field : {bestLabel.operator eTextField*(), scoreLabel.operator eTextField*(),
                              bestValue.operator eTextField*(), scoreValue.operator eTextField*()})
        if (field)
            field->detach();
    if (frame)
        frame->detach();
}

void eBonusShooting::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    // The upper limit itself is excluded, as the half-open range in the message says.
    if (floatID < 0 || floatID >= E_MAX_PERSISTENT_FLOATS)
        error("floatID %d out of range. Valid range is [0..%d>", floatID, E_MAX_PERSISTENT_FLOATS);
    score = 0;
    best = 0;
    isBestScore = false;
    eGroup* overlay = hudOverlay(this);

    // The frame: one strip of four vertices over (410, 22)-(590, 72).
    const char* frameName = "misc//powerbars//ramka_prawa.tga";
    if (!hudBitmapExists(frameName))
        error("cannot open the panel's frame bitmap %s", frameName);
    eRef<eMaterial> material = hudMaterial(frameName);
    // A repeated begin takes the earlier frame out first, or two frames would hang in the overlay.
    if (frame)
        frame->detach();
    frame = new eTriMesh;
    frame->setName(getName() + "_frame");
    frame->setMaterial(material);
    eGeoSet* set = ePowerBarModyfier::createGeoSet();
    // Strip order: top left, top right, bottom left, bottom right, which gives two triangles
    // sharing a diagonal of a 180 x 50 box. uv follows the same order, so the two tables must be
    // changed together.
    const ePoint3 corners[4] = {ePoint3(410, 22, 0), ePoint3(590, 22, 0), ePoint3(410, 72, 0), ePoint3(590, 72, 0)};
    const ePoint2 uv[4] = {ePoint2(0, 0), ePoint2(1, 0), ePoint2(0, 1), ePoint2(1, 1)};
    for (int v = 0; v < 4; ++v) {
        set->positions[0]->data[v] = corners[v];
        set->texCoords[0]->data[v] = uv[v];
    }
    frame->setGeoSet(set);
    // The vertices were written straight into the set, so a bound worked out earlier no longer
    // holds.
    frame->dirtyBoxBound();
    frame->flags |= NODE_VISIBLE | NODE_ENABLED;
    overlay->attachChild(frame, -1);

    eRef<eTextField>* lines[4] = {&bestLabel, &scoreLabel, &bestValue, &scoreValue};
    for (int i = 0; i < 4; ++i) {
        eRef<eTextField>& line = *lines[i];
        if (line)
            line->detach();
        line = new eTextField(30);
        line->x = 0.0f;
        // Provisional places; the labels and values get their final ones below.
        line->y = 20.0f * float(i);
        line->scale = 0.4f;
        overlay->attachChild(line, -1);
    }

    eTextField* field = bestLabel;
    valuesOffset = hudTruncate(setLabel(field, bestLabel, bestScoreName, 430.0f, 30.0f));
    field = scoreLabel;
    const float scoreWidth = setLabel(field, scoreLabel, scoreName, 430.0f, 50.0f);
    // The wider label sets the column for both values: widths of 80 and 95 give an offset of 95
    // and values at x = 440 + 95 = 535. Panels built earlier keep their x, since the shared offset
    // is read only during begin.
    if (scoreWidth > float(valuesOffset))
        valuesOffset = hudTruncate(scoreWidth);
    scoreValue->x = 440.0f + float(valuesOffset);
    scoreValue->y = 50.0f;
    bestValue->x = 440.0f + float(valuesOffset);
    bestValue->y = 30.0f;

    // A stored value of 0 or less counts as no record and leaves best at 0.
    const float stored = theGame.getPersistentFloat(floatID);
    if (stored > 0.0f)
        best = hudTruncate(stored);
    if (best < score) {
        best = score;
        isBestScore = true;
    }
    theGame.setPersistentFloat(floatID, float(best));
    showValues();
}

void eBonusShooting::showValues()
{
    setValueText(bestValue, best);
    setValueText(scoreValue, score);
}

int eBonusShooting::getStatus(const eString& statusName, eObject* argument)
{
    if (statusName == "isBestScore")
        return isBestScore;
    return Gadget::getStatus(statusName, argument);
}

void eBonusShooting::restart()
{
    score = 0;
    isBestScore = false;
    // With the score already at 0 this serves to write the current best back to the persistent
    // float.
    setBestScore();
    showValues();
}

void eBonusShooting::incScore(float v)
{
    // The amount becomes an integer before it is added, so fractions do not build up over several
    // calls. Adding as unsigned makes an overflowing sum wrap around, where signed addition would
    // be undefined.
    score = int(unsigned(score) + unsigned(hudTruncate(v)));
    setValueText(scoreValue, score);
}

void eBonusShooting::setBestScore()
{
    // Only a higher score is a new best: with best at 50, a score of 50 leaves isBestScore alone
    // and 51 sets it. The flag then stays set until restart or begin.
    if (best < score) {
        best = score;
        isBestScore = true;
    }
    // An index outside the floats skips the store, while the panel still shows the new best.
    if (floatID >= 0 && floatID < E_MAX_PERSISTENT_FLOATS)
        theGame.setPersistentFloat(floatID, float(best));
    setValueText(bestValue, best);
}

int eBonusShooting::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumMsg("setBestScore", nullptr);
            e->enumMsg("incScore", &eFloat::_TypeInfo);
            e->enumAutoSProp3("bestScoreName", BEST_SCORE_NAME_KEY, "race_best_time");
            e->enumAutoSProp3("scoreName", SCORE_NAME_KEY, "race_place");
            e->enumStatus("isBestScore", nullptr);
            e->enumAutoIProp3("floatID", FLOAT_ID_KEY, 1);
        }
        return Gadget::_TypeInfo.handler(self, msg);
    }
    auto* panel = static_cast<eBonusShooting*>(self);
    if (!panel)
        return Gadget::_TypeInfo.handler(self, msg);
    float v = 0.0f;
    // An "incScore" from which hudFloatArg gets no number is not consumed here and goes on to
    // Gadget's handler.
    if (msg->name == "incScore" && hudFloatArg(msg, v)) {
        panel->incScore(v);
        return 1;
    }
    if (msg->name == "setBestScore") {
        panel->setBestScore();
        return 1;
    }
    return Gadget::_TypeInfo.handler(self, msg);
}
