// Text writers: the four fields every writer of a level shares, the tag check
// at begin, the icons, and the subtitle writer's letter process (reveal,
// scroll, wait, "textFinished", fade) run through the scene's post-update
// callbacks at a step of 1 unit.
#include "ui/TextWriter.h"
#include "ui/eTextWriterEx.h"

#include "core/messages.h"
#include "core/theLang.h"
#include "fieldShows.h"
#include "gx_util.h"
#include "hudScene.h"
#include "overlayFrame.h"
#include "platform/demo_mw.h"
#include "render/gcn/backend.h"
#include "ui/fontArchive.h"
#include "script/Namespace.h"
#include "testFont.h"
#include "ui/TextField.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using testing::ExitedWithCode;

namespace {

// Drives text writers by message inside a small overlay scene and reads the outcome off the shared
// text fields: letters, colours, places and flags. The fixture adds texts to the global language
// table, begins a writer and steps the scene, whose post-update callbacks run the letter process.
// The fields, the instance count and who wrote last are static in eTextWriter, so a test starts
// clean when the writers of the one before are gone. Cases that stop the program run in a child
// process through EXPECT_EXIT, which leaves the test's own scene as it was.
const char* const kIcon = "misc/tw_icon.tga";

void addTag(const char* tag, const char* text)
{
    // The table is global and outlives a test, while SetUp runs before each one, so without this
    // check the second test would add the tags again. A known tag keeps its first text: a
    // different text needs a new tag name.
    if (!theLang.hasTag(tag))
        theLang.table.add(eString(tag), eStringW(text));
}

// Letter k of a field as it is drawn.
const ePoint4& letter(const eTextField* field, int k)
{
    // Four vertices make a letter, so letter 3 starts at vertex 12, and its first vertex stands
    // for the quad. The buffer is looked up at each call because setText switches buffers. In the
    // result x is red and w is the alpha that reveal and fade change.
    return field->colors[field->currentBuffer][4 * k];
}

int send(eTextWriter* writer, eMsg* msg)
{
    // The handler comes from the writer's own type, so a plain eTextWriter pointer still reaches
    // the handler of eTextWriterEx. The tests read 1 as taken and -1 as not taken.
    return writer->getType()->handler(writer, msg);
}

int say(eTextWriter* writer, const char* tag)
{
    // The message carries the tag, not the text: the writer finds the text in theLang. An empty
    // tag asks for a fade instead.
    eRefMsg msg("setText", new eString2(eString(tag)));
    return send(writer, &msg);
}

int tell(eTextWriter* writer, const char* name, float value)
{
    // The number travels as a float even for setIcon, which has to make a whole number of it.
    eRefMsg msg(name, new eFloat(value));
    return send(writer, &msg);
}

class TextWriterTest : public testing::Test {
protected:
    // The tests hold their writers in local references, so those are freed before this scene,
    // which calls back into them.
    HudScene h{{kIcon}};
    TestFontScope font;
    float t = 0.0f;

    void SetUp() override
    {
        addTag("tw_one", "Hi you");
        // Twelve words of four letters break into three lines of four words, 16 letters a line,
        // which is just enough to make the second line scroll up.
        addTag("tw_three", "AAAA BBBB CCCC DDDD EEEE FFFF GGGG HHHH IIII JJJJ KKKK LLLL");
        addTag("tw_eight", "ABCDEFGH");
        addTag("tw_twenty", "ABCDEFGHIJ KLMNOPQRST");
        addTag("tw_ten", "ABCDE FGHIJ");
        // This tag has a text without a letter in it, while tw_blank below has no text at all. The
        // first matters to setTextTime, the second to setText.
        addTag("tw_spaces", "   ");
        addTag("tw_blank", "");
    }

    // Makes a named writer and begins it on the given actor, or on the scene's own actor, whose
    // count() tells how often an event was raised. No namespace is passed; the tag check tests
    // pass the actor's. The caller holds the reference, and dropping it frees the writer.
    template <class W = eTextWriterEx>
    eRef<W> make(Actor* actor = nullptr, float textSize = 1.0f)
    {
        eRef<W> w(new W);
        w->setName("writer");
        w->textSize = textSize;
        w->begin(actor ? actor : static_cast<Actor*>(h.actor), nullptr);
        return w;
    }
    // Scene updates of 1 unit: the letter process runs after each.
    void step(int n)
    {
        // t lives in the fixture, so the scene time runs on over several calls within one test:
        // step(3) then step(1) passes 0, 1, 2 and then 3.
        for (int i = 0; i < n; ++i)
            h.scene->update(1.0f, t++);
    }
    static eTextField* field(int i) { return eTextWriter::textFields[i]; }
    // The video up and a draw context current: begin uploads the icons.
    eRef<eDrawContext> drawing()
    {
        DEMOInitCW(nullptr);
        drawInit();
        // The caller owns the context and has to keep the reference until its last draw.
        return eRef<eDrawContext>(new eDrawContext);
    }
};

// ---- the shared fields

TEST_F(TextWriterTest, WritersShareOneGroupOfFourFieldsUntilTheLastGoes)
{
    eRef<eTextWriterEx> a = make();
    eRef<eTextWriterEx> b = make();
    int groups = 0;
    eGroup* group = nullptr;
    // Counting all children by name, instead of stopping at the first, is what would show a second
    // writer adding a group of its own.
    for (int i = 0; i < h.overlay->getNumChildren(); ++i)
        if (h.overlay->getIthChild(i)->getName() == "$TextWriterGroup") {
            ++groups;
            group = static_cast<eGroup*>(h.overlay->getIthChild(i));
        }
    ASSERT_EQ(groups, 1);
    ASSERT_EQ(group->getNumChildren(), 4);
    for (int i = 0; i < 4; ++i) {
        // Each field went in first.
        EXPECT_EQ(group->getIthChild(3 - i), field(i)) << i;
        EXPECT_EQ(field(i)->maxLetters, 51);
    }
    EXPECT_EQ(eTextWriter::instanceCounter, 2);
    EXPECT_EQ(h.scene->postUpdateCallbacks.length(), 2);
    // end takes the writer's callback out of the scene but does not free the writer, so the
    // instance count stays at 2 until the reference goes.
    a->end(h.actor, nullptr);
    EXPECT_EQ(h.scene->postUpdateCallbacks.length(), 1);

    a = nullptr;
    EXPECT_TRUE(eTextWriter::textFieldInitialized);
    // b goes without end, so its callback is still in the scene at this point and the destructor
    // has to take it out. As the last writer it also takes the four fields down.
    b = nullptr;
    EXPECT_EQ(eTextWriter::instanceCounter, 0);
    EXPECT_FALSE(eTextWriter::textFieldInitialized);
    EXPECT_EQ(group->getNumChildren(), 0);
    EXPECT_EQ(field(0), nullptr);
    // Nothing is left to call back into a freed writer.
    EXPECT_EQ(h.scene->postUpdateCallbacks.length(), 0);
    // A callback left behind would run on freed memory in this update.
    step(1);

    // The first writer after the last one went builds new fields, in another group than the
    // emptied one.
    eRef<eTextWriterEx> c = make();
    ASSERT_NE(field(3), nullptr);
    EXPECT_NE(field(3)->getParent(), group);
}

TEST_F(TextWriterTest, WhoWroteLastForgetsAnActorThatIsGone)
{
    eRef<Actor> speaker(new Actor("speaker"));
    h.scene->attachChild(speaker, -1);
    eRef<eTextWriterEx> w = make(speaker);
    say(w, "tw_one");
    EXPECT_EQ(static_cast<Actor*>(eTextWriter::whoWroteLast), speaker);
    h.scene->detachChild(speaker);
    // The scene's reference went with detachChild and this is the test's own. That whoWroteLast
    // then reads null shows it does not keep the actor alive, so it may be null whenever it is
    // read.
    speaker = nullptr;
    EXPECT_EQ(static_cast<Actor*>(eTextWriter::whoWroteLast), nullptr);
}

TEST_F(TextWriterTest, RestartLeavesAnotherActorsTextAlone)
{
    eRef<Actor> speaker(new Actor("speaker"));
    h.scene->attachChild(speaker, -1);
    eRef<eTextWriterEx> talking = make(speaker);
    eRef<eTextWriterEx> quiet = make();
    say(talking, "tw_one");
    step(4);
    // quiet belongs to the scene's actor, but speaker wrote last. restart therefore stops quiet
    // itself and leaves the shared fields, which show speaker's text, untouched. Without that
    // rule, restarting one actor would wipe another's subtitle.
    quiet->restart();
    EXPECT_TRUE(shows(field(0), "Hi you"));
    EXPECT_TRUE(field(0)->flags & NODE_ENABLED);
    EXPECT_TRUE(quiet->stopped);
    // Here the writer's actor is the one who wrote last, so the same call empties the field,
    // switches it off and forgets the actor.
    talking->restart();
    EXPECT_EQ(field(0)->letterCount, 0);
    EXPECT_FALSE(field(0)->flags & (NODE_ENABLED | NODE_RESTART_ENABLED));
    EXPECT_EQ(static_cast<Actor*>(eTextWriter::whoWroteLast), nullptr);
    EXPECT_TRUE(talking->stopped);
    EXPECT_EQ(talking->letterTime, 3.0f);
    h.scene->detachChild(speaker);
}

TEST_F(TextWriterTest, ASceneWithoutOverlayIsTheGadgetsErrorNamingTheActor)
{
    h.scene->detachChild(h.overlay);
    // The pattern asks for both the missing node type and the actor's name, so that the message
    // leads to the script at fault.
    EXPECT_EXIT(make(), ExitedWithCode(1), "eOrtho2D.*barActor");
}

// ---- the tag check at begin

struct TagCase {
    const char* name;
    const char* body; // inside "actor Talker { gadget ... }"
    // Names the state expected in the message, with its parents, as in Talker::Talk::Deep. It goes
    // into a regular expression, so a name with special characters would need escaping.
    const char* fatal; // null: begin goes through
};

// One row for each place where a script can give the writer a tag: a property, the enter, update
// and leave code, a when, code nested in an if, and a child state. The last two rows are the ones
// that must pass: known tags, and empty tags, which are not looked up as missing.
const TagCase kTagCases[] = {
    {"property", "default state Talk { prop writer.text = \"tw_missing\" }", "Talker::Talk"},
    {"enter code", "default state Talk { enter writer.setText(\"tw_missing\") }", "Talker::Talk"},
    {"update code", "default state Talk { update writer.setText(\"tw_missing\") }", "Talker::Talk"},
    {"leave code", "default state Talk { leave writer.setText(\"tw_missing\") }", "Talker::Talk"},
    {"inside an if", "default state Talk { enter { if (timer.elapsed(5)) writer.setText(\"tw_missing\") } }",
     "Talker::Talk"},
    {"when", "default state Talk { when world.go() writer.setText(\"tw_missing\") }", "Talker::Talk"},
    {"child state", "default state Talk { default state Deep { enter writer.setText(\"tw_missing\") } }",
     "Talker::Talk::Deep"},
    {"known tags", "default state Talk { prop writer.text = \"tw_one\"\n enter writer.setText(\"tw_three\") }",
     nullptr},
    {"empty tags", "default state Talk { prop writer.text = \"\"\n enter writer.setText(\"\") }", nullptr},
};

TEST_F(TextWriterTest, TheTagCheckFindsMissingTagsGivenToTheWriter)
{
    for (const TagCase& c : kTagCases) {
        SCOPED_TRACE(c.name);
        const std::string script =
            std::string("?actor Talker {\n gadget eTextWriterEx writer\n") + c.body + "\n}\n";
        // The body calls the gadget writer, so the name declared in the script and the name in the
        // table rows have to agree.
        eRef<Actor> actor = Actor::load(script.c_str());
        ASSERT_NE(actor, nullptr);
        h.scene->attachChild(actor, -1);
        // begin of a fatal row runs in the child process, so here the actor was never begun and
        // detaching it is all that is left to do.
        if (c.fatal)
            EXPECT_EXIT(actor->begin(), ExitedWithCode(1),
                        std::string("Tag <tw_missing> not found in state <") + c.fatal + ">\\.");
        else
            actor->begin();
        h.scene->detachChild(actor);
    }
}

// Each writer checks what is given to it: a message to the other writer is
// the other's to find.
TEST_F(TextWriterTest, TheTagCheckLeavesSetTextToAnotherGadgetAlone)
{
    eRef<Actor> actor = Actor::load("?actor Talker {\n gadget eTextWriterEx writer\n gadget eTextWriterEx other\n"
                                    " default state Talk { enter other.setText(\"tw_missing\") }\n}\n");
    ASSERT_NE(actor, nullptr);
    h.scene->attachChild(actor, -1);
    // The two gadgets of the script are the last in the list, so they are counted from the end.
    // The name check below guards that order before either is begun.
    auto* writer = static_cast<eTextWriterEx*>(actor->gadgets[actor->gadgets.length() - 2].operator Gadget*());
    auto* other = static_cast<eTextWriterEx*>(actor->gadgets[actor->gadgets.length() - 1].operator Gadget*());
    ASSERT_EQ(writer->getName(), eString("writer"));
    // This must go through although the state holds a missing tag, because the message goes to
    // other. The next line shows that the same script does stop other.
    writer->begin(actor, actor->getNamespace());
    EXPECT_EXIT(other->begin(actor, actor->getNamespace()), ExitedWithCode(1), "Tag <tw_missing> not found");
    writer->end(actor, nullptr);
    h.scene->detachChild(actor);
}

// ---- the plain writer

TEST(TextWriterLines, GetTextLineCutsAtTheFirstHashAndKeeps49Letters)
{
    const std::string sixty(60, 'x');
    // The text is cut in place: the line is returned and the rest stays behind the reference,
    // ready for the next call. In the fourth row letters 50 to 60 are dropped, not carried over,
    // because the rest starts after the hash. Without a hash the rest is empty, which ends a loop
    // over lines.
    const struct {
        std::string text, line, rest;
    } cases[] = {
        {"ab#cd", "ab", "cd"},
        {"abc", "abc", ""},
        {"a#b#c", "a", "b#c"},
        {sixty + "#yz", std::string(49, 'x'), "yz"},
        {sixty, std::string(49, 'x'), ""},
        {"", "", ""},
    };
    eRef<eTextWriter> w(new eTextWriter);
    for (const auto& c : cases) {
        eString text(c.text.c_str());
        EXPECT_STREQ(*w->getTextLine(text), c.line.c_str()) << c.text;
        EXPECT_STREQ(*text, c.rest.c_str()) << c.text;
    }
}

TEST(TextWriterTypes, RegisteredUnderTheirIdsAndParents)
{
    // The ids are written out as numbers, so a change to either constant fails here.
    EXPECT_EQ(eTextWriter_ClassID, 0x3b238df2u);
    EXPECT_EQ(eTextWriterEx_ClassID, 0x3f39ac2fu);
    EXPECT_EQ(eTextWriterEx::_TypeInfo.parent, &eTextWriter::_TypeInfo);
    EXPECT_EQ(eTextWriter::_TypeInfo.parent, &Gadget::_TypeInfo);
}

TEST_F(TextWriterTest, IconsComeAndGoByMessage)
{
    eRef<eDrawContext> dc = drawing();
    // A second writer with the same picture: the bitmap is loaded once.
    eRef<eTextWriter> first(new eTextWriter);
    // The first writer has the picture as icon 1 and the second as icon 2, so the shared bitmap is
    // found whichever slot asks for it.
    first->icon1Name = kIcon;
    first->begin(h.actor, nullptr);
    eRef<eTextWriter> w(new eTextWriter);
    w->icon2Name = kIcon;
    // With this set, enter lays out no text. That matters for a plain eTextWriter, whose layout
    // stops the program, as the next test shows.
    w->setTextByMsg = true;
    w->begin(h.actor, nullptr);
    EXPECT_EQ(w->iconMaterials[0], nullptr);
    ASSERT_NE(w->iconMaterials[1], nullptr);
    // Bit 0 and the two bits above it are compared together: the mode is shifted left by one to
    // sit in bits 1 and 2.
    EXPECT_EQ(w->iconMaterials[1]->flags & 0x7, 0x1 | (eMaterial::TM_BLEND << 1));
    EXPECT_EQ(w->iconMaterials[1]->textures[0]->bitmap, first->iconMaterials[0]->textures[0]->bitmap);
    const struct {
        const char* message;
        float value;
        // The float is cut toward zero: 2.9 gives 2, and -1.5 gives -1 where rounding down would
        // give -2. The rows run in order on one writer, so hideIcon has a 3 to clear.
        int shown;
    } steps[] = {
        {"setIcon", 2.9f, 2}, {"setIcon", 0.0f, 0}, {"setIcon", 3.0f, 3}, {"hideIcon", 0.0f, 0}, {"setIcon", -1.5f, -1},
    };
    for (const auto& s : steps) {
        if (std::string(s.message) == "hideIcon") {
            eMsg msg("hideIcon");
            EXPECT_EQ(send(w, &msg), 1);
        } else {
            EXPECT_EQ(tell(w, s.message, s.value), 1);
        }
        EXPECT_EQ(w->shownIcon, s.shown) << s.message << " " << s.value;
    }
    // Entering a state with the text by message only shows nothing.
    w->enter(nullptr);
    w->end(h.actor, nullptr);
    first->end(h.actor, nullptr);
}

TEST_F(TextWriterTest, ThePlainWriterCannotLayOutText)
{
    eRef<eTextWriter> w(new eTextWriter);
    w->text = "tw_one";
    w->begin(h.actor, nullptr);
    // Both ways to a text, entering a state and setText, end in the same error. The first runs in
    // a child process, so w is still usable for the second.
    EXPECT_EXIT(w->enter(nullptr), ExitedWithCode(1), "< NOT implemented!!! >");
    EXPECT_EXIT(say(w, "tw_one"), ExitedWithCode(1), "< NOT implemented!!! >");
}

// ---- the letter process

TEST_F(TextWriterTest, OneLineRevealsWaitsFinishesAndFades)
{
    eRef<eTextWriterEx> w = make();
    EXPECT_EQ(tell(w, "setLetterTime", 2.0f), 1);
    EXPECT_EQ(say(w, "tw_one"), 1);
    ASSERT_TRUE(shows(field(0), "Hi you"));
    EXPECT_EQ(field(1)->letterCount, 0);
    EXPECT_EQ(letter(field(0), 0).w, 0.0f);
    // Two units a letter, five letters (the space is none).
    const struct {
        int steps;
        float alphas[5];
        int finished;
    } trace[] = {
        {1, {0.5f, 0, 0, 0, 0}, 0},
        {2, {1, 0, 0, 0, 0}, 0},
        {5, {1, 1, 0.5f, 0, 0}, 0},
        {10, {1, 1, 1, 1, 1}, 0},
        // The last letter was shown at 10; the wait passes 5.0 at 22.
        {21, {1, 1, 1, 1, 1}, 0},
        {22, {1, 1, 1, 1, 1}, 1},
        {23, {1 - 3 / 4.5f, 1 - 3 / 4.5f, 1 - 3 / 4.5f, 1 - 3 / 4.5f, 1 - 3 / 4.5f}, 1},
    };
    int done = 0;
    for (const auto& row : trace) {
        // The rows hold totals, so only the difference is run: from 2 to 5 is three steps.
        step(row.steps - done);
        done = row.steps;
        for (int k = 0; k < 5; ++k)
            EXPECT_FLOAT_EQ(letter(field(0), k).w, row.alphas[k]) << "step " << row.steps << " letter " << k;
        EXPECT_EQ(h.actor->count("textFinished"), row.finished) << "step " << row.steps;
    }
    EXPECT_TRUE(field(0)->flags & NODE_ENABLED);
    // The fade stood at 3, so these two steps take it to 4 and then 5, past 4.5, where the field
    // is emptied.
    step(2);
    EXPECT_EQ(field(0)->letterCount, 0);
    EXPECT_FALSE(field(0)->flags & NODE_ENABLED);
    EXPECT_TRUE(w->stopped);
    EXPECT_TRUE(w->currentTag.isEmpty());
    // A stopped writer must stay silent: the event is still counted once after 30 more steps.
    step(30);
    EXPECT_EQ(h.actor->count("textFinished"), 1);
}

TEST_F(TextWriterTest, ThreeLinesScrollTheSecondUpFullyShown)
{
    eRef<eTextWriterEx> w = make();
    tell(w, "setLetterTime", 1.0f);
    say(w, "tw_three");
    EXPECT_TRUE(shows(field(0), "AAAA BBBB CCCC DDDD "));
    EXPECT_TRUE(shows(field(1), "EEEE FFFF GGGG HHHH "));
    EXPECT_EQ(field(1)->y, 330.0f);
    EXPECT_FALSE(w->lastLine);
    // One letter a step: 16 letters and one step past each line.
    step(17);
    EXPECT_EQ(w->currentLine, 1);
    EXPECT_EQ(letter(field(0), 15).w, 1.0f);
    // At the end of the second line its text moves up to field 0 and the third line takes field 1.
    // Colours survive setText, so the letters of the new line have to be set back to zero, or they
    // would appear at once with the alpha of the line before.
    step(17);
    EXPECT_TRUE(shows(field(0), "EEEE FFFF GGGG HHHH "));
    EXPECT_TRUE(shows(field(1), "IIII JJJJ KKKK LLLL"));
    EXPECT_TRUE(w->lastLine);
    for (int k = 0; k < 16; ++k) {
        EXPECT_EQ(letter(field(0), k).x, 1.0f);
        EXPECT_EQ(letter(field(0), k).w, 1.0f);
        EXPECT_EQ(letter(field(1), k).x, 0.0f);
        EXPECT_EQ(letter(field(1), k).w, 0.0f);
    }
    // The running time was left at -0.001: the next letter starts at once.
    step(1);
    // -0.001 plus a step of 1 is 0.999, over a letter time of 1.
    EXPECT_FLOAT_EQ(letter(field(1), 0).w, 0.999f);
    EXPECT_EQ(letter(field(1), 0).x, 1.0f);
    EXPECT_EQ(h.actor->count("textFinished"), 0);
    // 16 letters, then the wait of more than 5 one-unit steps.
    step(16 + 6);
    EXPECT_EQ(h.actor->count("textFinished"), 1);
    EXPECT_TRUE(w->fadingOut);
}

TEST_F(TextWriterTest, AnEmptySetTextFadesOverFourAndAHalfThenEmptiesAllFields)
{
    eRef<eTextWriterEx> w = make();
    tell(w, "setLetterTime", 1.0f);
    say(w, "tw_one");
    step(3);
    // A single line leaves fields 2 and 3 alone, so they are filled by hand to show that the end
    // of the fade empties all four.
    for (int i = 2; i < 4; ++i) {
        field(i)->setText("zz");
        field(i)->flags |= NODE_ENABLED;
    }
    say(w, "");
    EXPECT_TRUE(w->fadingOut);
    step(1);
    // Letters 0 to 2 are shown and letter 3 was on its way: four fade.
    for (int k = 0; k < 4; ++k)
        EXPECT_FLOAT_EQ(letter(field(0), k).w, 1.0f - 1.0f / 4.5f) << k;
    // The reveal had not come to this letter, and the fade must not bring it up from zero to the
    // alpha of the others.
    EXPECT_EQ(letter(field(0), 4).w, 0.0f);
    step(1);
    // A second empty text keeps the fade's time.
    say(w, "");
    // The fade was at 2, so it now stands at 4. Had the second empty text started it again, it
    // would be at 2 and the alpha much higher.
    step(2);
    EXPECT_FLOAT_EQ(letter(field(0), 0).w, 1.0f - 4.0f / 4.5f);
    EXPECT_EQ(field(0)->letterCount, 5);
    step(1);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(field(i)->letterCount, 0) << i;
        EXPECT_FALSE(field(i)->flags & NODE_ENABLED) << i;
    }
    EXPECT_TRUE(w->stopped);
    // An ordered fade is no finished text, so the actor gets no event.
    EXPECT_EQ(h.actor->count("textFinished"), 0);
}

TEST_F(TextWriterTest, WithoutHideLastLineTheFinishedTextStaysAndFinishesAgain)
{
    eRef<eTextWriterEx> w = make();
    w->hideLastLine = false;
    tell(w, "setLetterTime", 2.0f);
    say(w, "tw_one");
    step(22);
    EXPECT_EQ(h.actor->count("textFinished"), 1);
    // With the line kept, the event comes again at each update: one at step 22 and three more here
    // make 4. A script that waits for it must bear repeats.
    step(3);
    EXPECT_EQ(h.actor->count("textFinished"), 4);
    EXPECT_FALSE(w->fadingOut);
    EXPECT_EQ(letter(field(0), 4).w, 1.0f);
    EXPECT_TRUE(field(0)->flags & NODE_ENABLED);
    // A new text ends the repeats until it is finished in turn.
    say(w, "tw_one");
    // The text finishes at step 22 after setText, so 20 steps stay just short of the next event.
    step(20);
    EXPECT_EQ(h.actor->count("textFinished"), 4);
}

TEST_F(TextWriterTest, ForceFinishOnlyRaisesTheEvent)
{
    eRef<eTextWriterEx> w = make();
    say(w, "tw_one");
    step(2);
    eMsg msg("forceFinish");
    EXPECT_EQ(send(w, &msg), 1);
    EXPECT_EQ(h.actor->count("textFinished"), 1);
    EXPECT_FALSE(w->fadingOut);
    EXPECT_FALSE(w->stopped);
    // In contrast to forceFinish, which leaves the reveal running, speakingFinish starts the fade.
    eMsg speaking("speakingFinish");
    EXPECT_EQ(send(w, &speaking), 1);
    EXPECT_TRUE(w->fadingOut);
    eRefMsg add("addText", new eString2(eString("tw_one")));
    EXPECT_EQ(send(w, &add), -1);
}

TEST_F(TextWriterTest, CentredLinesStartHalfTheirRoomIn)
{
    const struct {
        float leftMargin;
        bool center;
        float x;
    } cases[] = {
        {50.0f, true, 221.0f},
        {20.0f, true, 192.0f},
        {50.0f, false, 50.0f},
    };
    for (const auto& c : cases) {
        // The writer of the row before is gone by now, so each row gets new fields and no x is
        // left over.
        eRef<eTextWriterEx> w(new eTextWriterEx);
        w->textSize = 1.0f;
        w->leftMargin = c.leftMargin;
        w->centerText = c.center;
        w->begin(h.actor, nullptr);
        say(w, "tw_eight");
        EXPECT_EQ(field(0)->x, c.x) << c.leftMargin << (c.center ? " centred" : "");
    }
}

// The built-in font: the first line of a centred subtitle shown, the second
// coming in letter by letter, and the icon at its default place (x 10 to 74,
// y 16 to 80 in a 640 × 480 frame whose y grows upward).
TEST_F(TextWriterTest, ASubtitleAndItsIconOnScreen)
{
    if (__FontArchiveSize == 0)
        GTEST_SKIP() << "the program holds no built-in font";
    eRef<eDrawContext> dc = drawing();
    // A field takes theFont when it is built, so the built-in font has to be in place before the
    // writer makes its fields.
    theFont = nullptr;
    createTheFont();
    addTag("tw_golden", "Pim looks at the old lighthouse and says: the lamp is out.");
    eRef<eTextWriterEx> w(new eTextWriterEx);
    w->centerText = true;
    w->icon1Name = kIcon;
    w->begin(h.actor, nullptr);
    tell(w, "setIcon", 1.0f);
    tell(w, "setLetterTime", 1.0f);
    say(w, "tw_golden");
    ASSERT_GT(w->glyphCount[0], 0);
    // One unit a letter shows the whole first line, one more step passes to the second, and nine
    // letters of it follow.
    step(w->glyphCount[0] + 1 + 9);
    uint32_t width = 0, height = 0;
    // The icon is not among the overlay's children drawn here: the writer draws it in postDraw,
    // which the callback runs.
    const std::vector<uint8_t> rgb = drawOverlayFrame(dc, h.overlay, width, height, [&] { w->postDraw(dc); });
    ASSERT_EQ(width, 640u);
    // The checkered icon is grey or white; the background is not.
    const auto grey = [&](uint32_t x, uint32_t yUp) {
        // The rows of the picture start at the top while yUp counts from the bottom, so the row is
        // turned round; three bytes make a pixel. The brightness limit is needed because black
        // also has three equal channels.
        const uint8_t* p = &rgb[(size_t(height - 1 - yUp) * width + x) * 3];
        return p[0] == p[1] && p[1] == p[2] && p[0] >= 0x70;
    };
    // Nine points just inside the edges and in the middle; y is given for 480 rows and scaled to
    // the real height.
    for (uint32_t y : {18u, 48u, 78u})
        for (uint32_t x : {12u, 40u, 72u})
            EXPECT_TRUE(grey(x, y * height / 480)) << x << ", " << y;
    // Three points just outside: below and above the icon at x 40, and to its right at x 80.
    for (uint32_t y : {10u, 48u, 86u})
        EXPECT_FALSE(grey(y == 48u ? 80u : 40u, y * height / 480)) << y;
    gxt::expectGolden("textwriter_subtitle", rgb, width, height, "ui");
    w->end(h.actor, nullptr);
}

// ---- letter times

TEST_F(TextWriterTest, SetTextTimeSpreadsTheTimeOverTheLetters)
{
    // The rows fit (t - 10) / letters, held between 0.5 and 100: (70 - 10) / 20 is 3, (12 - 10) /
    // 20 is 0.1 and becomes 0.5, (5000 - 10) / 10 becomes 100. The space in the tags is no letter.
    // Without a text the time goes to 3, whatever it was.
    const struct {
        const char* tag;
        float t;
        float letterTime;
    } cases[] = {
        {"tw_twenty", 70.0f, 3.0f}, {"tw_twenty", 12.0f, 0.5f}, {"tw_ten", 5000.0f, 100.0f},
        {"tw_ten", 30.0f, 2.0f},    {"", 70.0f, 3.0f},
    };
    for (const auto& c : cases) {
        eRef<eTextWriterEx> w = make();
        // 7 is a result of no row, so a call that changed nothing would be seen.
        w->letterTime = 7.0f;
        if (*c.tag)
            say(w, c.tag);
        w->setTextTime(c.t);
        EXPECT_EQ(w->letterTime, c.letterTime) << c.tag << " " << c.t;
    }
}

TEST_F(TextWriterTest, TextsWithoutLettersAndBadLetterTimesAreRefusedWithAWarning)
{
    eRef<eTextWriterEx> w = make();
    say(w, "tw_spaces");
    w->letterTime = 7.0f;
    testing::internal::CaptureStdout();
    // The text is set but has no letters to divide by, so the time falls back to 3 with a warning.
    w->setTextTime(70.0f);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("WARNING: "), std::string::npos);
    EXPECT_EQ(w->letterTime, 3.0f);

    // NaN fails every comparison, so a test for "zero or less" would let it through. The message
    // still counts as taken, and the old time stays.
    for (float bad : {0.0f, -2.0f, std::nanf("")}) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(tell(w, "setLetterTime", bad), 1);
        EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("WARNING: ", 0), 0u) << bad;
        EXPECT_EQ(w->letterTime, 3.0f) << bad;
    }
    tell(w, "setLetterTime", 1.5f);
    EXPECT_EQ(w->letterTime, 1.5f);

    // A tag of no text fades out what was shown instead of revealing it.
    say(w, "tw_one");
    step(4);
    testing::internal::CaptureStdout();
    say(w, "tw_blank");
    EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("WARNING: ", 0), 0u);
    EXPECT_TRUE(w->fadingOut);
    // Six steps are more than the 4.5 a fade takes.
    step(6);
    EXPECT_EQ(field(0)->letterCount, 0);
    EXPECT_TRUE(w->stopped);
}

} // namespace
