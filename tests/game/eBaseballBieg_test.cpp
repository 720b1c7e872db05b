// The speed-controlled runner: "incSpeed" stops at the maximum and
// "decSpeed" at 0, each limit on its own side only, each ending a running
// blend; the optional power bar shows the speed in percent of the maximum,
// and a missing bar is fatal.
#include "gadgets/eBaseballBieg.h"

#include "splineMoverRig.h"
#include "ui/ePowerBar.h"

#include <gtest/gtest.h>

using splinerig::Mover;
using splinerig::straightPath;
using testing::ExitedWithCode;

namespace {

// A power bar that only holds its value: the real one needs the head-up
// display's nodes and bitmaps, which say nothing about the runner.
class ValueBar : public ePowerBar {
public:
    static eObject* newObject() { return new ValueBar; }
    static inline eTypeInfo _TypeInfo{"SplineMoverValueBar", 0x7E5C0B01, &ePowerBar::_TypeInfo, &ValueBar::newObject,
                                      &ePowerBar::handler, false};
    static inline unsigned ClassID = eTypeInfo::registerTypeInfo(&_TypeInfo);
    const eTypeInfo* getType() const override { return &_TypeInfo; }

    void begin(Actor* actor, State* state) override
    {
        Gadget::begin(actor, state);
        barModifier = new ePowerBarModyfier;
    }
    void update(eAnimate*) override {}
};

int tell(Gadget* g, const char* name, float v)
{
    eRefMsg msg(name, new eFloat(v));
    return g->vhandler(&msg);
}

} // namespace

TEST(SplineMoverRunner, EachMessageClampsOnItsOwnSideOnly)
{
    const struct {
        float from;
        const char* msg;
        float v, to;
    } cases[] = {
        {46.0f, "incSpeed", 7.0f, 48.0f},  // 5 beyond the maximum
        {43.0f, "incSpeed", 5.0f, 48.0f},  // landing on it
        {10.0f, "incSpeed", 5.0f, 15.0f},  //
        {2.0f, "incSpeed", -5.0f, -3.0f},  // lowered below 0: no lower limit here
        {3.0f, "decSpeed", 8.0f, 0.0f},    // 5 below 0
        {10.0f, "decSpeed", 4.0f, 6.0f},   //
        {46.0f, "decSpeed", -7.0f, 53.0f}, // raised past the maximum: no upper limit here
    };
    Mover m(&eBaseballBieg::_TypeInfo, ePoint3(0, 0, 0), ePoint3(100, 0, 0));
    eBaseballBieg* r = m.get<eBaseballBieg>();
    EXPECT_EQ(r->maxSpeed, 48.0f);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " " << c.msg << " " << c.v);
        r->speed.set(c.from);
        // A blend under way ends where the message puts the speed.
        r->speed.blend(100.0f, 50.0f);
        EXPECT_EQ(tell(r, c.msg, c.v), 1);
        EXPECT_FALSE(r->speed.isBlending());
        EXPECT_EQ(r->speed.computeValue(), c.to);
    }
    // The rest is the walker's.
    EXPECT_EQ(std::string(r->getGadgetName()), "eSplineWalk");
    EXPECT_TRUE(r->instanceOf(&eSplineWalk::_TypeInfo));
}

TEST(SplineMoverRunner, TheBarShowsTheSpeedInPercent)
{
    herotest::ScriptedHero h("runner");
    eRef<eGroup> lane(new eGroup("lane", nullptr));
    lane->attachChild(straightPath("lane_path", ePoint3(0, 0, 0), ePoint3(1000, 0, 0)), -1);
    lane->attachChild(h.actor, -1);
    const int bar = h.declare(h.ns, &ValueBar::_TypeInfo, "bar");
    const int runner = h.declare(h.ns, &eBaseballBieg::_TypeInfo, "runner");
    h.setProp(runner, "displaySpeedOnBar", true);
    h.setProp(runner, "maxSpeed", 40.0f);
    h.setProp(runner, "useGravity", false);
    h.start();
    auto* r = h.gadget<eBaseballBieg>(runner);
    const struct {
        float speed, shown;
    } cases[] = {{40.0f, 100.0f}, {20.0f, 50.0f}, {0.0f, 0.0f}};
    for (const auto& c : cases) {
        r->speed.set(c.speed);
        r->update(h.actor->getAnimate());
        EXPECT_EQ(h.gadget<ValueBar>(bar)->getValue(), c.shown);
    }
}

TEST(SplineMoverRunner, AMissingBarIsFatal)
{
    EXPECT_EXIT(
        {
            Mover m(&eBaseballBieg::_TypeInfo, ePoint3(0, 0, 0), ePoint3(100, 0, 0),
                    [](herotest::ScriptedHero& h, int i) { h.setProp(i, "displaySpeedOnBar", true); });
        },
        ExitedWithCode(1), "Cannot find powerbar gadgget in actor owner");
}
