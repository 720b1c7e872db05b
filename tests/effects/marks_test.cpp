// The trail-mark gadget's record and script vocabulary, its accepted
// messages and the segment the board hands it; the emitter's global
// controller and its master factors.
#include "effects/emiter.h"
#include "effects/mark.h"
#include "effects/prtctrl.h"

#include "classRecord.h"
#include "core/messages.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The "enum" answer as "kind name" entries joined by "; ".
struct Vocabulary : eEnumMsg {
    std::string text;
    // The separator goes in only when text already holds an entry, so the answer neither starts
    // nor ends with one.
    void add(const char* kind, const char* name) { text += (text.empty() ? "" : "; ") + std::string(kind) + " " + name; }
    void enumMsg(const char* name, const eTypeInfo*) override { add("msg", name); }
    void enumProperty(const char* name, const eTypeInfo*, bool) override { add("prop", name); }
    // The default is dropped here, as it is for floats and ints below, so the test pins kinds,
    // names and order but no default values.
    void enumAutoBProp3(const char* name, int, bool) override { add("bool", name); }
    void enumAutoFProp3(const char* name, int, float) override { add("float", name); }
    void enumAutoIProp3(const char* name, int, int) override { add("int", name); }
    // The temporary "name=value" string lives until the call returns and add copies from it, so
    // the pointer stays valid long enough.
    void enumIConst(const char* name, int value) override { add("const", (std::string(name) + "=" + std::to_string(value)).c_str()); }
};

} // namespace

TEST(Marks, RecordsAndVocabulary)
{
    for (const ClassRecord& c : {ClassRecord{"eMarks", 0x3b3e6951, "Gadget"},
                                 ClassRecord{"eGlobalCtrl", 0x0f0f120a, "eRefCounter"},
                                 ClassRecord{"eParticleEmiter", 0x1e000, "eGroup"}})
        expectClassRecord(c);
    Vocabulary v;
    // The object is null: the class has to list its vocabulary without an instance.
    eMarks::handler(nullptr, &v);
    // The whole answer is one string, so an entry that is renamed, added, missing or moved fails
    // the comparison.
    EXPECT_EQ(v.text, "prop bone1Name; prop bone2Name; prop numSegments; prop textureName; int blendMode; "
                      "float fadeOutFactor; float innerAlpha; float outerAlpha; float scaleOutFactor; "
                      "float timeToStart; float totalTime; bool useAlternatePos; msg reset; const MATERIAL_BLEND=1; "
                      "const MATERIAL_OPAQUE=0; const MATERIAL_ADDITIVE=2; msg makeInvisible; msg makeVisible");
}

TEST(Marks, AcceptsItsMessagesAndKeepsTheSegment)
{
    eRef<eMarks> marks(new eMarks);
    const struct {
        const char* name;
        // A handled message answers 1; "play" stands for one the class does not know and answers
        // -1.
        int answer;
    } rows[] = {{"reset", 1}, {"makeInvisible", 1}, {"makeVisible", 1}, {"play", -1}};
    for (const auto& row : rows) {
        eMsg msg(row.name);
        EXPECT_EQ(eMarks::handler(marks, &msg), row.answer) << row.name;
    }
    // The two points share no coordinate at the same place, so swapped ends would show in the x
    // checks.
    marks->setMarkPositions(ePoint3(1, 2, 3), ePoint3(-4, 5, 6));
    EXPECT_EQ(marks->markPos1.x, 1.0f);
    EXPECT_EQ(marks->markPos2.x, -4.0f);
    EXPECT_EQ(marks->markPos2.z, 6.0f);
}

TEST(ParticleEmiter, TheGlobalControllerCarriesTheMasterFactors)
{
    eRef<eParticleEmiter> emitter(new eParticleEmiter);
    eGlobalCtrl* g = emitter->getGlobalCtrl();
    // The controller is a member handed out by address, not a copy, so the writes through g below
    // must show up in emitter->globalCtrl.
    ASSERT_EQ(g, &emitter->globalCtrl);
    EXPECT_EQ(g->masterBlend, 1.0f);
    EXPECT_EQ(g->masterSize, 1.0f);
    g->setMasterBlend(0.3f);
    g->setMasterSize(0.6f);
    EXPECT_EQ(emitter->globalCtrl.masterBlend, 0.3f);
    EXPECT_EQ(emitter->globalCtrl.masterSize, 0.6f);
    emitter->startEmit();
    emitter->finishEmit();
}
