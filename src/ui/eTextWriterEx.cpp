/*
 * Reveals a text letter by letter in two text fields, scrolls it up a line at a time and fades it
 * out. setText converts a tag and fills the fields through updateTextField; the scene then calls
 * postUpdate, whose updateLetters colours letters, moves from line to line and runs the fade. The
 * fields are shared between writers, so whoWroteLast records whose text they hold, and restart
 * respects it. begin must have registered the writer with a scene before anything moves.
 */
#include "ui/eTextWriterEx.h"

#include "core/Logf.h"
#include "core/messages.h"
#include "core/theLang.h"
#include "script/Actor.h"
#include "ui/TextField.h"
#include "ui/fonts.h"
#include "ui/hudSupport.h"

#include <cstdio>

E_REGISTER_CLASS(eTextWriterEx, 0x3f39ac2f, eTextWriter, &eTextWriterEx::handler)

static GadgetMembers textWriterExMembers(&eTextWriterEx::_TypeInfo,
                                         {
                                             gadgetMember<&eTextWriterEx::hideLastLine>(
                                                 eTextWriterEx::HIDE_LAST_LINE_KEY),
                                             gadgetMember<&eTextWriterEx::centerText>(eTextWriterEx::CENTER_TEXT_KEY),
                                         });

namespace {

const ePoint4 kWhite(1.0f, 1.0f, 1.0f, 1.0f);
const ePoint4 kClearWhite(1.0f, 1.0f, 1.0f, 0.0f);
const ePoint4 kClearBlack(0.0f, 0.0f, 0.0f, 0.0f);

// The font the shared fields count letters with.
eFont* fieldFont()
{
    // A field without a font is given theFont, so that letters are counted with the font the field
    // holds. The result can be null, which callers check.
    eTextField* field = eTextWriter::textFields[0];
    if (field && !field->font)
        field->font = theFont;
    return field ? static_cast<eFont*>(field->font) : static_cast<eFont*>(theFont);
}

} // namespace

eTextWriterEx::eTextWriterEx() = default;

eTextWriterEx::~eTextWriterEx()
{
    // The scene was given a pointer to this writer and must not call it once it is gone.
    leaveScene();
}

void eTextWriterEx::begin(Actor* actor, State* state)
{
    eTextWriter::begin(actor, state);
    // Leaving first keeps a second begin without an end from registering the writer twice, and
    // lets it move to another scene.
    leaveScene();
    if (eScene* scene = eScene::current()) {
        scene->addPostUpdateCallback(this);
        registeredIn = scene;
    }
    // -1 means that no letter of the field has been revealed; the fade skips such a field.
    shownLetters[0] = shownLetters[1] = -1;
}

// Unregisters from the scene that was joined, which need not be the current one. A repeated call
// finds registeredIn empty and does nothing.
void eTextWriterEx::leaveScene()
{
    if (eScene* scene = registeredIn)
        scene->removePostUpdateCallback(this);
    registeredIn = nullptr;
}

void eTextWriterEx::end(Actor* actor, State* state)
{
    // The claim on the fields is given up only if it is this actor's; another actor's claim stays.
    Actor* last = whoWroteLast;
    if (last && last == getOwner())
        whoWroteLast = nullptr;
    eTextWriter::end(actor, state);
    leaveScene();
}

void eTextWriterEx::restart()
{
    // Another actor's text stays on screen.
    Actor* last = whoWroteLast;
    if (!last || last == getOwner())
        eTextWriter::restart();
    // Set even when another actor's text is left alone: this writer stays idle until the next
    // setText.
    stopped = true;
    letterTime = kDefaultLetterTime;
    runningTime = 0.0f;
    shownIcon = 0;
    remainingText = eStringW();
}

// Takes the next line off the front of remaining, so a caller that still needs the whole text must
// pass a copy.
eStringW eTextWriterEx::getTextLine(eStringW& remaining)
{
    if (!theFont)
        errorf("eTextWriterEx: no font.");
    return theFont->getTextLine(remaining, leftMargin, 0.0f, textSize);
}

// Starts a new text, or with an empty tag fades out the present one. stopped is cleared in both
// cases, because postUpdate would otherwise not run the fade either.
void eTextWriterEx::setText(const eString& tag)
{
    lastLine = false;
    currentLetter = 0;
    currentLine = 0;
    stopped = false;
    wait = 0.0f;
    // A fade under way keeps its time, so a second empty tag does not start it over.
    if (!fadingOut)
        runningTime = 0.0f;
    if (tag.isEmpty()) {
        fadingOut = true;
        return;
    }
    currentTag = tag;
    // Makes updateTextField convert the new tag; later calls for the same tag must work on what is
    // left of the text.
    converted = false;
    updateTextField();
    fadingOut = false;
    shownLetters[0] = shownLetters[1] = -1;
    // A text of no characters would leave the last text's counts in charge
    // of whatever the fields hold: it is refused and the fields fade out.
    if (remainingText.isEmpty()) {
        std::printf("WARNING: eTextWriterEx: tag <%s> has no text; the text is faded out.\n", *tag);
        fadingOut = true;
        return;
    }
    // updateTextField may have coloured the upper line white, as it does for scrolled text; a new
    // text has to start with both lines hidden.
    for (int i = 0; i < 2; ++i)
        if (eTextField* field = textFields[i])
            field->setColor(kClearWhite, -1);
}

// Lays out the first two lines of remainingText. A text of lines A, B and C shows A and B; once
// updateLetters has cut A off, the next call shows B and C, and lastLine becomes true.
void eTextWriterEx::updateTextField()
{
    // Converted once per tag: doing it again after a scroll would bring back the lines already cut
    // off.
    if (!converted) {
        remainingText = currentTag.isEmpty() ? eStringW() : theLang.convert(currentTag, true);
        converted = true;
    }
    if (remainingText.isEmpty())
        return;
    // The lines are taken from a copy, since remainingText must still begin with the upper line
    // when updateLetters cuts it by lineLength[0].
    eStringW copy = remainingText;
    eFont* font = fieldFont();
    for (int i = 0; i < 2; ++i) {
        eStringW line = getTextLine(copy);
        // Two counts are kept: lineLength is the string length used for cutting the text,
        // glyphCount the font's letter count used for the reveal.
        lineLength[i] = line.length();
        glyphCount[i] = font ? font->getTextLength(*line, true) : 0;
        lastLine = copy.isEmpty();
        eTextField* field = textFields[i];
        if (!field)
            return;
        // A text that ends with the upper line comes here for the lower one, whose old content
        // must be emptied.
        if (line.isEmpty()) {
            field->setText("");
            if (i == 0 && textFields[1])
                textFields[1]->setText("");
            return;
        }
        whoWroteLast = getOwner();
        field->y = topMargin + float(i) * lineSpacing;
        field->x = leftMargin;
        if (centerText && font) {
            // Centres the line in the room between the margins. If w exceeds that room the shift
            // is negative and the line starts left of leftMargin.
            const float w = font->getTextScreenWidth(*line, textSize);
            const float margin = leftMargin > kLeastMargin ? leftMargin : kLeastMargin;
            field->x = leftMargin + (kRightEdge - margin - w) * 0.5f;
        }
        field->scale = textSize;
        // The upper line of a scrolled text was revealed already.
        field->setColor(i == 0 && !lastLine ? kWhite : kClearBlack, -1);
        field->setText(*line);
        // The end of a fade clears this flag through clearFields, so it has to be set again for
        // new text.
        field->flags |= NODE_ENABLED;
    }
}

void eTextWriterEx::postUpdate()
{
    if (stopped)
        return;
    eScene* scene = eScene::current();
    updateLetters(scene ? scene->lastStep : 0.0f);
}

// Sends the event and changes no state, so "forceFinish" reports the end while the text itself
// runs on.
void eTextWriterEx::raiseTextFinished()
{
    if (Actor* actor = getOwner()) {
        eMsg msg("textFinished");
        send(actor, &msg);
    }
}

// Advances the fade or the reveal by dt. The reveal completes at most one letter per call, however
// large dt is.
void eTextWriterEx::updateLetters(float dt)
{
    runningTime += dt;
    if (fadingOut) {
        const float alpha = runningTime < kFadeTime ? 1.0f - runningTime / kFadeTime : 0.0f;
        // Only fields with revealed letters are recoloured, and only up to the recorded count;
        // otherwise the fade would flash up letters not yet shown.
        for (int i = 0; i < 2; ++i)
            if (shownLetters[i] >= 0 && textFields[i])
                textFields[i]->setColor(ePoint4(1.0f, 1.0f, 1.0f, alpha), shownLetters[i]);
        if (runningTime > kFadeTime) {
            currentTag = eString();
            remainingText = eStringW();
            fadingOut = false;
            shownLetters[0] = shownLetters[1] = -1;
            clearFields(NODE_ENABLED);
            // postUpdate does nothing from here on until setText is called again.
            stopped = true;
        }
        return;
    }
    eTextField* field = textFields[currentLine];
    if (runningTime < letterTime) {
        // Both setters keep letterTime above 0, which this division needs.
        float a = runningTime / letterTime;
        // runningTime can be slightly below 0 right after a scroll; the clamp turns that into an
        // alpha of 0.
        a = a < 0.0f ? 0.0f : a > 1.0f ? 1.0f : a;
        if (field)
            field->setLetterColor(currentLetter, ePoint4(1.0f, 1.0f, 1.0f, a));
        return;
    }
    if (field)
        field->setLetterColor(currentLetter, kWhite);
    shownLetters[currentLine] = currentLetter + 2;
    currentLetter += 1;
    const bool lineDone = (currentLine == 0 && currentLetter > glyphCount[0]) ||
                          (currentLine == 1 && currentLetter > glyphCount[1] && !lastLine);
    // At the end of the last line the letter index is held at the count while wait builds up to
    // kWaitAtEnd, which leaves time to read.
    if (lastLine && currentLetter > glyphCount[currentLine]) {
        currentLetter = glyphCount[currentLine];
        wait += dt;
    }
    const bool waitDone = wait > kWaitAtEnd;
    if (lineDone || waitDone) {
        currentLine += 1;
        // Going from the upper to the lower line needs no new layout, just a restart of the letter
        // index.
        if (!waitDone && currentLine == 1) {
            currentLetter = 0;
        } else {
            // After a scroll the upper line is the one already revealed, so the reveal goes on in
            // the lower line.
            currentLine = 1;
            currentLetter = 0;
            if (lastLine) {
                // hideLastLine decides whether the text fades; "textFinished" is raised either
                // way, before any fade has run.
                fadingOut = hideLastLine;
                raiseTextFinished();
                return;
            }
            // Both lines full and more follows: the upper line goes.
            remainingText = remainingText.mid(lineLength[0], remainingText.length() - lineLength[0]);
            // The subtraction at the end of this method leaves -0.001, so the first letter after a
            // scroll starts from nearly nothing: with letterTime 2, 1.999 - 2.
            runningTime = letterTime - 0.001f;
            updateTextField();
            currentLetter = 0;
        }
    }
    currentLetter %= 50;
    // The remainder is kept rather than set to 0, so the reveal holds its average pace: with
    // letterTime 2, a runningTime of 2.5 leaves 0.5 for the next letter.
    runningTime -= letterTime;
}

// Spreads the remaining text over t units less 10, so it has to follow setText. With t = 150 and
// 70 letters each letter takes 2 units; with t = 40 and 100 letters the result 0.3 is raised to
// 0.5.
void eTextWriterEx::setTextTime(float t)
{
    if (remainingText.isEmpty()) {
        letterTime = kDefaultLetterTime;
        return;
    }
    eFont* font = fieldFont();
    const int n = font ? font->getTextLength(*remainingText, true) : 0;
    // Guards the division below against a missing font or a text without letters.
    if (n <= 0) {
        std::printf("WARNING: eTextWriterEx::setTextTime: the text has no letters; letter time %g.\n",
                    double(kDefaultLetterTime));
        letterTime = kDefaultLetterTime;
        return;
    }
    float time = (t - 10.0f) / float(n);
    // NaN becomes the shortest time.
    if (!(time >= 0.5f))
        time = 0.5f;
    if (time > 100.0f)
        time = 100.0f;
    letterTime = time;
}

void eTextWriterEx::setLetterTime(float t)
{
    // A time of 0 would reveal by dividing by it; the old time stays.
    if (!(t > 0.0f)) {
        std::printf("WARNING: eTextWriterEx \"setLetterTime\" %g refused; letter time stays %g.\n", double(t),
                    double(letterTime));
        return;
    }
    letterTime = t;
}

int eTextWriterEx::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumEvent("textFinished", nullptr);
            e->enumMsg("setText", &eString2::_TypeInfo);
            e->enumMsg("speakingFinish", nullptr);
            e->enumMsg("forceFinish", nullptr);
            e->enumMsg("addText", &eString2::_TypeInfo);
            e->enumMsg("addText", &eString2::_TypeInfo);
            e->enumMsg("setLetterTime", &eFloat::_TypeInfo);
            e->enumAutoBProp3("hideLastLine", HIDE_LAST_LINE_KEY, true);
            e->enumAutoBProp3("centerText", CENTER_TEXT_KEY, false);
        }
        return eTextWriter::_TypeInfo.handler(self, msg);
    }
    auto* writer = static_cast<eTextWriterEx*>(self);
    if (writer) {
        float value = 0.0f;
        if (msg->name == "speakingFinish") {
            // The empty tag starts the fade; eSpeaking sends this message once a stopped line has
            // run out its wait.
            writer->setText(eString());
            return 1;
        }
        if (msg->name == "forceFinish") {
            writer->raiseTextFinished();
            return 1;
        }
        // If no number can be read from the message, it goes on to the base handler.
        if (msg->name == "setLetterTime" && hudFloatArg(msg, value)) {
            writer->setLetterTime(value);
            return 1;
        }
    }
    // "setText" reaches setText through the base; "addText" is not handled.
    return eTextWriter::_TypeInfo.handler(self, msg);
}
