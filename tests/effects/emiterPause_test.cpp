// The emitter's pause switch: un-pausing enables the emitter, and its parent
// only when the emitter is that parent's only child; a restart then play
// un-pauses it where it stands.
#include "effects/emiter.h"

#include <gtest/gtest.h>

namespace {

// The registry never makes an emitter from a record; a plain one for tests.
class TestEmiter : public eParticleEmiter {};

TEST(LevelLogicEmiter, UnpausingEnablesTheEmitterAndALoneEmittersParent)
{
    const struct {
        bool sibling;
        bool parentEnabled;
    } rows[] = {{false, true}, {true, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.sibling);
        eRef<eGroup> parent(new eGroup("foot", nullptr));
        eRef<TestEmiter> e(new TestEmiter);
        parent->attachChild(e, -1);
        if (row.sibling)
            new eNode("shoe", parent);
        parent->flags &= ~NODE_ENABLED;
        e->flags &= ~NODE_ENABLED;
        e->setPaused(true);
        EXPECT_TRUE(e->isPaused());
        EXPECT_FALSE(e->flags & NODE_ENABLED);
        e->setPaused(false);
        EXPECT_FALSE(e->isPaused());
        EXPECT_TRUE(e->flags & NODE_ENABLED);
        EXPECT_EQ(bool(parent->flags & NODE_ENABLED), row.parentEnabled);

        e->setPaused(true);
        e->flags &= ~NODE_ENABLED;
        e->restartThenPlay();
        EXPECT_FALSE(e->isPaused());
        EXPECT_TRUE(e->flags & NODE_ENABLED);
    }
}

} // namespace
