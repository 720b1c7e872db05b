// The flying helmet's height ceiling: "acquireZ" takes the hero's height,
// and "canFlyUp" holds while the new position of the last update is at most
// maxHeight above it, the bound included.
#include "game/hero/flyingHelmet.h"

#include "hangRig.h"

#include <gtest/gtest.h>

using namespace physicstest;

namespace {

TEST(FlyingHelmet, CanFlyUpUpToMaxHeightAboveTheAcquiredHeightIncluded)
{
    const struct {
        float newZ;
        bool can;
    } cases[] = {{0.0f, true}, {400.0f, true}, {400.03125f, false}, {-1000.0f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.newZ);
        hangtest::ModeRig<eFlyingHelmetPhysics> r(true);
        r.startMode();
        r.h.actor->local.position = ePoint3(0, 0, 100);
        r.h.actor->setWorld(r.h.actor->local);
        EXPECT_EQ(r.h.send("acquireZ"), 1);
        EXPECT_EQ(r.m()->_acquiredZ, 100.0f);
        // The status reads the new position, not where the actor stands.
        r.m()->targetSRP.position.z = c.newZ;
        EXPECT_EQ(r.m()->getStatus("canFlyUp", nullptr) != 0, c.can);
    }
}

} // namespace
