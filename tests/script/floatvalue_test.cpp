// Eased float values: the blend curve, re-blending from where the value is,
// the clock they follow, and the script vocabulary a host gadget gets for
// each value it embeds.
#include "scene/Animate.h"
#include "script/FloatValue.h"
#include "script/scriptTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using namespace scripttest;
using testing::ExitedWithCode;

namespace {

// A host with two values, "brightness" (default 1) and "hue" (default 0).
class Lamp : public Gadget {
    E_TYPE(Lamp)
    E_HANDLER()
public:
    // Each value takes three consecutive keys from its base, 4 apart: brightness publishes 16, 20
    // and 24, hue 32, 36 and 40. Bases closer than 12 would make two settings share a key.
    enum { BRIGHTNESS = 16, HUE = 32 };
    eFloatValue brightness, hue;
};

E_REGISTER_CLASS(Lamp, 0x7e572811, Gadget, &Lamp::handler)

static eFloatValueMembers<&Lamp::brightness> brightnessMembers(&Lamp::_TypeInfo, Lamp::BRIGHTNESS);
// The base key here has to be the one handler() passes for the same value, since properties are
// written through the keys the handler publishes.
static eFloatValueMembers<&Lamp::hue> hueMembers(&Lamp::_TypeInfo, Lamp::HUE);

// Offers the message to each value in turn, then to the base class. An enumeration is answered
// with -1 by a value even after it has published its entries, so it goes on to the next value and
// to Gadget.
int Lamp::handler(eObject* self, eMsg* msg)
{
    // self is null when the class itself is asked for its vocabulary, so a member's address may be
    // taken only after the check below.
    auto* lamp = static_cast<Lamp*>(self);
    if (eFloatValue::handler(lamp ? &lamp->brightness : nullptr, BRIGHTNESS, "brightness", msg, 1.0f) == 1)
        return 1;
    if (eFloatValue::handler(lamp ? &lamp->hue : nullptr, HUE, "hue", msg, 0.0f) == 1)
        return 1;
    return Gadget::_TypeInfo.handler(self, msg);
}

// One line per published entry.
class EnumRecorder : public eEnumMsg {
public:
    std::vector<std::string> lines;
    // Full names with their keys, kept apart from the lines because those may be shortened; the
    // property test writes through these keys.
    std::vector<std::pair<std::string, int>> autoFloats;
    void enumAutoFProp3(const char* n, int member, float def) override
    {
        add("auto float %s @%d = %g", n, member, double(def));
        autoFloats.emplace_back(n, member);
    }
    void enumFProp2(const char* n, float def) override { add("float %s = %g", n, double(def)); }
    void enumMsg(const char* n, const eTypeInfo* type) override
    {
        add("msg %s (%s)", n, type ? type->getName() : "none");
    }

private:
    // A name longer than a line shows its value part as "<long>".
    void add(const char* format, const char* n, auto... values)
    {
        std::string shown = n;
        // A name without a dot makes find() return npos, which substr() would reject by throwing.
        // Capping it at the size leaves an empty tail, so the long float property itself shows as
        // "<long>" alone.
        if (shown.size() > 40)
            shown = "<long>" + shown.substr(std::min(shown.find('.'), shown.size()));
        char line[160];
        std::snprintf(line, sizeof line, format, shown.c_str(), values...);
        lines.emplace_back(line);
    }
};

// Reference curve for the default eases: two parabolas meeting at 0.5. For example, 0.25 gives
// 0.125 and 0.75 gives 0.875. It holds for t from 0 to 1 only.
float ease2(float t)
{
    return t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * (1.0f - t) * (1.0f - t);
}

} // namespace

TEST(FloatValue, BlendCurvesMatchTheReviewedSamples)
{
    // 0 to 1 over 10 frames with the default eases (2t² then 1 − 2(1 − t)²),
    // with no ease (a line) and with an ease-out only.
    eAnimate clock;
    eFloatValue eased, linear, easeOut;
    linear.easeFrom = linear.easeTo = 0.0f;
    easeOut.easeFrom = 0.0f;
    for (eFloatValue* v : {&eased, &linear, &easeOut}) {
        // The restart has to come before the blend, because restarting ends a running blend at its
        // target.
        v->restart(&clock);
        v->blend(1.0f, 10.0f);
    }
    std::string csv = "clock,eased,linear,easeOut\n";
    // Half-unit steps take the clock from 0 to 11, so the last three rows show the value at the
    // blend's end and just after it.
    for (int i = 0; i <= 22; ++i) {
        clock.clock = 0.5f * float(i);
        const float t = clock.clock / 10.0f;
        // The formulas do not stop at the target: at t = 1.1 the line would give 1.1 and ease2
        // 0.98. Those rows are checked by the golden text alone.
        if (t < 1.0f) {
            EXPECT_NEAR(eased.computeValue(), ease2(t), 1e-6f) << t;
            EXPECT_NEAR(linear.computeValue(), t, 1e-6f) << t;
        }
        char row[96];
        std::snprintf(row, sizeof row, "%.2f,%.6f,%.6f,%.6f\n", double(clock.clock), double(eased.computeValue()),
                      double(linear.computeValue()), double(easeOut.computeValue()));
        csv += row;
    }
    // Six decimals: equal to that rounding, or the test fails.
    EXPECT_EQ(csv, goldenText("floatvalue_ease.csv", csv));
    // Past its time a blend is over: the value rests at the target.
    EXPECT_FALSE(eased.isBlending());
}

TEST(FloatValue, ABlendStartsFromTheValueReachedSoFar)
{
    eAnimate clock;
    eFloatValue v;
    v.restart(&clock);
    v.blend(10.0f, 10.0f);
    clock.clock = 5.0f;
    EXPECT_FLOAT_EQ(v.computeValue(), 5.0f);
    // Halfway through the first blend the value is 5, and that becomes the new start. Halfway to 0
    // is then 2.5 at clock 10, and the target is reached at 15.
    v.blend(0.0f, 10.0f);
    EXPECT_FLOAT_EQ(v.computeValue(), 5.0f);
    clock.clock = 10.0f;
    EXPECT_FLOAT_EQ(v.computeValue(), 2.5f);
    clock.clock = 15.0f;
    EXPECT_FLOAT_EQ(v.computeValue(), 0.0f);
    // A clock that went back (a restarted scene) counts as no time.
    v.blend(4.0f, 10.0f);
    // The blend began at clock 15, so the elapsed time would be -14. It is taken as 0 and the
    // value stays at its start, 0.
    clock.clock = 1.0f;
    EXPECT_FLOAT_EQ(v.computeValue(), 0.0f);
}

// With no animation to follow, no time passes: a timed blend stays pending at its start, while
// set() and a blend of zero length still take effect at once.
TEST(FloatValue, WithoutAnAnimationABlendStaysAtItsStart)
{
    eFloatValue v;
    v.restart(nullptr);
    v.set(3.0f);
    v.blend(7.0f, 10.0f);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(v.computeValue(), 3.0f);
    EXPECT_TRUE(v.isBlending());
    v.blend(4.0f, 0.0f);
    EXPECT_EQ(v.computeValue(), 4.0f);
    v.blend(7.0f, 10.0f);
    // Setting drops the pending blend, so the value is neither its start, 4, nor its target, 7.
    v.set(1.0f);
    EXPECT_EQ(v.computeValue(), 1.0f);
    // A restart ends the blend at its target.
    v.blend(7.0f, 10.0f);
    v.restart(nullptr);
    EXPECT_EQ(v.computeValue(), 7.0f);
    EXPECT_FALSE(v.isBlending());
}

TEST(FloatValue, MessagesByValueName)
{
    const struct {
        const char* name;
        // Builds a fresh message for each row, which the loop holds in a reference for that row
        // alone.
        std::function<eMsg*()> make;
        int answer;
        float brightness; // target afterwards (starts at 0.5)
        // Read from brightness only; a blend of hue is not reported in this column.
        bool blending;
        float hue;        // target afterwards (starts at 0.25)
    } rows[] = {
        {"blend pair", [] { return new eRefMsg("brightness.blend", new eFloatPair(5.0f, 2.0f)); }, 1, 5.0f, true, 0.25f},
        {"blend float over blendTime", [] { return new eRefMsg("brightness.blend", new eFloat(6.0f)); }, 1, 6.0f, true, 0.25f},
        {"set", [] { return new eRefMsg("brightness.set", new eFloat(2.0f)); }, 1, 2.0f, false, 0.25f},
        {"setDefault, plain", [] { return new eMsg("brightness.setDefault"); }, 1, 1.0f, false, 0.25f},
        {"setDefault, float message", [] { return new eFloatMsg("brightness.setDefault", 9.0f); }, 1, 1.0f, false, 0.25f},
        {"blendDefault ignores its value", [] { return new eRefMsg("brightness.blendDefault", new eFloat(9.0f)); }, 1, 1.0f, true, 0.25f},
        {"second value", [] { return new eRefMsg("hue.set", new eFloat(0.75f)); }, 1, 0.5f, false, 0.75f},
        {"set needs a reference message", [] { return new eFloatMsg("brightness.set", 2.0f); }, -1, 0.5f, false, 0.25f},
        {"blend needs a reference message", [] { return new eMsg("brightness.blend"); }, -1, 0.5f, false, 0.25f},
        {"blendDefault needs one too", [] { return new eMsg("brightness.blendDefault"); }, -1, 0.5f, false, 0.25f},
        {"no dot after the name", [] { return new eRefMsg("brightnessX.set", new eFloat(2.0f)); }, -1, 0.5f, false, 0.25f},
        {"the name alone", [] { return new eRefMsg("brightness", new eFloat(2.0f)); }, -1, 0.5f, false, 0.25f},
        {"unknown suffix", [] { return new eRefMsg("brightness.dim", new eFloat(2.0f)); }, -1, 0.5f, false, 0.25f},
        {"property of the value",
         [] {
             // A changed property named after the value acts as a blend over blendTime, hence a
             // target of 8 with the blend still running.
             auto* p = new Property("brightness");
             p->setFloatValue(8.0f);
             return new eRefMsg("propChanged", p);
         },
         1, 8.0f, true, 0.25f},
        {"property of the other value",
         [] {
             auto* p = new Property("hue");
             p->setFloatValue(0.5f);
             return new eRefMsg("propChanged", p);
         },
         1, 0.5f, false, 0.5f},
        {"property of neither",
         [] {
             // The whole name has to match: one that merely begins with "brightness" is taken by
             // neither value, and the base class answers -1.
             auto* p = new Property("brightnessX");
             p->setFloatValue(3.0f);
             return new eRefMsg("propChanged", p);
         },
         -1, 0.5f, false, 0.25f},
    };
    // This clock never advances, so a blend started by a row is still running when checked, and
    // the rows compare targets, not current values.
    eAnimate clock;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        eRef<Lamp> lamp(new Lamp);
        lamp->brightness.restart(&clock);
        lamp->hue.restart(&clock);
        lamp->brightness.set(0.5f);
        lamp->hue.set(0.25f);
        // A nonzero time keeps the blends that carry no duration of their own visible; with zero
        // they would land at once and isBlending() would be false.
        lamp->brightness.blendTime = 4.0f;
        eRef<eMsg> msg(r.make());
        EXPECT_EQ(lamp->vhandler(msg), r.answer);
        EXPECT_EQ(lamp->brightness.getTarget(), r.brightness);
        EXPECT_EQ(lamp->brightness.isBlending(), r.blending);
        EXPECT_EQ(lamp->hue.getTarget(), r.hue);
    }
}

// Each EXPECT_EXIT statement runs in a child process, so one lamp serves all three. The patterns
// are regular expressions, hence the escaped brackets and dots.
TEST(FloatValue, BlendAndSetOfAnotherClassAreFatalNamingIt)
{
    eRef<Lamp> lamp(new Lamp);
    eRefMsg text("brightness.blend", new eString2("up"));
    EXPECT_EXIT(lamp->vhandler(&text), ExitedWithCode(1), "brightness::blend\\(\\): unknown msg type eString2\\.");
    eRefMsg none("brightness.blend", nullptr);
    EXPECT_EXIT(lamp->vhandler(&none), ExitedWithCode(1), "brightness::blend\\(\\): unknown msg type <null>\\.");
    // A pair is valid for blend but not for set, which has no use for a duration. The message
    // starts with the name of the value addressed, here hue.
    eRefMsg pair("hue.set", new eFloatPair(1.0f, 2.0f));
    EXPECT_EXIT(lamp->vhandler(&pair), ExitedWithCode(1), "hue::set\\(\\): unknown msg type eFloatPair\\.");
}

TEST(FloatValue, VocabularyAndPropertiesReachTheEmbeddedValue)
{
    EnumRecorder e;
    // Asked of the class, with no object.
    EXPECT_EQ(Lamp::handler(nullptr, &e), -1);
    // Order matters in this comparison: for each value its three settings, its own float with the
    // default Lamp passes, then its messages. Blend is listed twice because it accepts two
    // argument classes.
    const std::vector<std::string> expected = {
        "auto float brightness.blendTime @16 = 0",
        "auto float brightness.easeFrom @20 = 25",
        "auto float brightness.easeTo @24 = 25",
        "float brightness = 1",
        "msg brightness.blend (eFloatPair)",
        "msg brightness.blend (eFloat)",
        "msg brightness.set (eFloat)",
        "msg brightness.setDefault (none)",
        "msg brightness.blendDefault (eFloat)",
        "auto float hue.blendTime @32 = 0",
        "auto float hue.easeFrom @36 = 25",
        "auto float hue.easeTo @40 = 25",
        "float hue = 0",
        "msg hue.blend (eFloatPair)",
        "msg hue.blend (eFloat)",
        "msg hue.set (eFloat)",
        "msg hue.setDefault (none)",
        "msg hue.blendDefault (eFloat)",
    };
    EXPECT_EQ(e.lines, expected);

    // Each published setting is written by a property into its own field.
    TestActor t;
    eRef<Lamp> lamp(new Lamp);
    // The property finds its gadget by this index in the actor's list, so the lamp has to be added
    // before updateData() runs.
    const int index = t.actor->gadgets.add(eRef<Gadget>(lamp));
    // Every setting gets a different number, 10 to 15 in published order, so a write that lands in
    // the wrong field is noticed.
    float written = 10.0f;
    for (const auto& [settingName, key] : e.autoFloats) {
        SCOPED_TRACE(settingName);
        eRef<Property> p(new Property(settingName.c_str()));
        p->setGadgetIndex(index);
        p->setMemberOffset(key);
        p->setFloatValue(written);
        p->updateData(t.actor);
        // Splits at the dot, "hue.easeFrom" into "hue" and "easeFrom", to pick the field that
        // should have changed.
        const std::string value = settingName.substr(0, settingName.find('.'));
        const std::string setting = settingName.substr(settingName.find('.') + 1);
        const eFloatValue& v = value == "hue" ? lamp->hue : lamp->brightness;
        const float got = setting == "blendTime" ? v.blendTime : setting == "easeFrom" ? v.easeFrom : v.easeTo;
        EXPECT_EQ(got, written);
        written += 1.0f;
    }
    // Checked again after all six writes: the first setting still holds its 10, untouched by the
    // later ones, and the last holds 15.
    EXPECT_EQ(lamp->brightness.blendTime, 10.0f);
    EXPECT_EQ(lamp->hue.easeTo, 15.0f);
}

// Names of 2000 characters have to survive both ways, when published and when a message is
// matched. The handler is called directly, with base key 0 and no host gadget.
TEST(FloatValue, LongValueNamesAreComposedWhole)
{
    const std::string longName(2000, 'v');
    EnumRecorder e;
    eFloatValue v;
    EXPECT_EQ(eFloatValue::handler(&v, 0, longName.c_str(), &e, 0.0f), -1);
    ASSERT_EQ(e.lines.size(), 9u);
    EXPECT_EQ(e.lines[0], "auto float <long>.blendTime @0 = 0");
    EXPECT_EQ(e.lines[8], "msg <long>.blendDefault (eFloat)");
    ASSERT_EQ(e.autoFloats.size(), 3u);
    // The recorded lines shorten the name, so the full text is compared here, on the third
    // setting.
    EXPECT_EQ(e.autoFloats[2].first, longName + ".easeTo");
    eRefMsg set((longName + ".set").c_str(), new eFloat(3.0f));
    EXPECT_EQ(eFloatValue::handler(&v, 0, longName.c_str(), &set, 0.0f), 1);
    EXPECT_EQ(v.computeValue(), 3.0f);
}
