// eTextWriterEx: the subtitle writer. It turns a language tag into the
// current language's text, breaks it into lines that fit the margins and
// shows at most two of them at a time in the first two shared fields. The
// letters of a line fade in one after another, one letter time each; when
// both lines are full the upper one is dropped, the lower moves up and the
// next line starts below it. After the last letter and a wait of 5 units the
// writer sends "textFinished" to its actor and, by default, fades out.
//
// Times are scene units of 1/30 s. The letter process runs in the scene's
// post-update callbacks.
#pragma once

#include "core/StringW.h"
#include "scene/Scene.h"
#include "ui/TextWriter.h"

class eTextWriterEx : public eTextWriter, public ePostUpdateCallback {
    E_TYPE(eTextWriterEx)
    E_HANDLER()
public:
    enum : int { HIDE_LAST_LINE_KEY = FIRST_SUBCLASS_KEY, CENTER_TEXT_KEY };

    // Lines end at this x; centring keeps at least this left margin.
    static constexpr float kRightEdge = 592.0f;
    static constexpr float kLeastMargin = 48.0f;
    static constexpr float kWaitAtEnd = 5.0f;
    static constexpr float kFadeTime = 4.5f;
    static constexpr float kDefaultLetterTime = 3.0f;

    // Since the last letter step, or since the fade began.
    float runningTime = 0.0f;
    int currentLetter = 0;
    // 0: the first field, 1: the second.
    int currentLine = 0;
    // Characters of the remaining text in each shown line.
    int lineLength[2] = {0, 0};
    bool fadingOut = false;
    // The current tag has become the remaining text.
    bool converted = false;
    // Nothing follows the lines in the fields.
    bool lastLine = false;
    bool stopped = true;
    // Letters of each shown line as the field counts them.
    int glyphCount[2] = {0, 0};
    // Spent at the end of the last line.
    float wait = 0.0f;
    // Letters handed to the fade; -1 when nothing is shown.
    int shownLetters[2] = {-1, -1};
    float letterTime = kDefaultLetterTime;
    bool hideLastLine = true;
    bool centerText = false;
    // The converted text not yet scrolled away.
    eStringW remainingText;

    eTextWriterEx();
    ~eTextWriterEx() override;

    void begin(Actor* actor, State* state) override;
    void end(Actor* actor, State* state) override;
    // The text comes only by "setText"; "text" serves the tag check.
    void enter(State*) override {}
    void update(eAnimate*) override {}
    void restart() override;
    void updateTextField() override;

    // The letter process with the scene's step, unless stopped.
    void postUpdate() override;

    using eTextWriter::getTextLine;
    // The next screen line of the remaining text, by the global font.
    eStringW getTextLine(eStringW& remaining);
    // A new text; an empty tag fades the current one out.
    void setText(const eString& tag) override;
    void updateLetters(float dt);
    // The letter time that ends the text with a voice of t units.
    void setTextTime(float t);
    // "setLetterTime": a time of 0 or less is refused with a warning.
    void setLetterTime(float t);

private:
    // The scene whose post-update callbacks hold this writer.
    eWeakRef<eScene> registeredIn;
    void leaveScene();
    void raiseTextFinished();
};

extern unsigned eTextWriterEx_ClassID;
