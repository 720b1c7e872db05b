// The energy bar: its value written straight into the bar, the clamp, "die"
// on every decrease that lands on 0, the shared gadget of cloned actors that
// answers the last sender, and the debug key that makes it ignore hits.
#include "../ui/hudScene.h"
#include "core/Cloner.h"
#include "core/debugKeys.h"
#include "game/combat/energy.h"
#include "render/TriMesh.h"

#include <gtest/gtest.h>

namespace {

struct EnergyRig {
    HudScene h;
    eRef<eEnergy> energy{new eEnergy};
    explicit EnergyRig(bool shared = false)
    {
        energy->setName("energy");
        eEnergy::_StaticPerClass = shared;
        energy->begin(h.actor, nullptr);
        eEnergy::_StaticPerClass = false;
        energy->restart();
        h.actor->heard.clear();
    }
    // "decreaseEnergy" as a script sends it, from that sender.
    int decrease(float x, eObject* from)
    {
        eRefMsg msg("decreaseEnergy", new eFloat(x));
        return from->send(energy, &msg);
    }
};

} // namespace

TEST(PickupEnergy, DecreasesClampAndEveryLandingOnZeroDies)
{
    EnergyRig r;
    EXPECT_FALSE(r.energy->barMesh->flags & NODE_VISIBLE);
    EXPECT_EQ(r.energy->barModifier->shown, 100.0f);
    const struct {
        float x, after;
        int dies;
    } steps[] = {
        {10.0f, 90.0f, 0}, {-30.0f, 100.0f, 0}, {90.0f, 10.0f, 0}, {25.0f, 0.0f, 1},
        {5.0f, 0.0f, 2},   {-40.0f, 40.0f, 2},  {40.0f, 0.0f, 3},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.x);
        EXPECT_EQ(r.decrease(s.x, r.h.actor), 1);
        EXPECT_EQ(r.energy->energy, s.after);
        // Written straight into the bar: no gradual run.
        EXPECT_EQ(r.energy->barModifier->value, s.after);
        EXPECT_EQ(r.energy->barModifier->shown, s.after);
        EXPECT_EQ(r.h.actor->count("die"), s.dies);
        EXPECT_EQ(bool(r.energy->getStatus("isDead", nullptr)), s.after == 0.0f);
    }
    eMsg refill("restartEnergy");
    EXPECT_EQ(r.h.actor->send(r.energy, &refill), 1);
    EXPECT_EQ(r.energy->barModifier->shown, 100.0f);
    EXPECT_FALSE(r.energy->getStatus("isDead", nullptr));
    // The bar's own statuses still answer.
    eRef<eFloat> hundred(new eFloat(100.0f));
    EXPECT_TRUE(r.energy->getStatus("eq", hundred));
}

// Shared among cloned links, the gadget tells the link that dealt the last
// blow; a blow without a sender tells nobody.
TEST(PickupEnergy, SharedItDiesToTheLastSender)
{
    EnergyRig r(true);
    EXPECT_TRUE(r.energy->shared);
    eRef<HeardActor> first(new HeardActor("link1")), second(new HeardActor("link2"));
    r.decrease(60.0f, first);
    r.decrease(60.0f, second);
    EXPECT_EQ(first->count("die"), 0);
    EXPECT_EQ(second->count("die"), 1);
    EXPECT_EQ(r.h.actor->count("die"), 0);

    eMsg refill("restartEnergy");
    first->send(r.energy, &refill);
    EXPECT_EQ(r.energy->getLastSender(), first.operator HeardActor*());
    eRefMsg blow("decreaseEnergy", new eFloat(100.0f));
    ASSERT_EQ(eEnergy::handler(r.energy, &blow), 1);
    EXPECT_EQ(first->count("die"), 0);
    EXPECT_EQ(r.h.actor->count("die"), 0);
    EXPECT_TRUE(r.energy->getStatus("isDead", nullptr));
}

TEST(PickupEnergy, WhileSharedAClonedActorHoldsTheSameGadget)
{
    EnergyRig r;
    eRef<eEnergy> copy;
    for (bool on : {false, true}) {
        eEnergy::_StaticPerClass = on;
        eCloner cloner(eCloner::CopyAll);
        eObject* made = cloner.cloneObject(r.energy);
        eEnergy::_StaticPerClass = false;
        EXPECT_EQ(made == r.energy.operator eEnergy*(), on);
        ASSERT_NE(dynamic_cast<eEnergy*>(made), nullptr);
        copy = static_cast<eEnergy*>(made);
    }
}

TEST(PickupEnergy, HitsAreIgnoredUnderTheDebugKey)
{
    EnergyRig r;
    esetKeyToggleCount('y', 1);
    EXPECT_EQ(r.decrease(100.0f, r.h.actor), 1);
    esetKeyToggleCount('y', 0);
    EXPECT_EQ(r.energy->energy, 100.0f);
    EXPECT_EQ(r.h.actor->count("die"), 0);
}
