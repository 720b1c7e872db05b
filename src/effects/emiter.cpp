#include "effects/emiter.h"

E_REGISTER_ABSTRACT(eParticleEmiter, 0x1e000, eGroup, &eGroup::handler)

void eParticleEmiter::setPaused(bool on)
{
    paused = on;
    if (on)
        return;
    flags |= NODE_ENABLED;
    if (parent && parent->children.count == 1)
        parent->flags |= NODE_ENABLED;
}

void eParticleEmiter::restartThenPlay()
{
    // The nearest transform is looked up afresh: the emitter may have moved.
    setParentTransform(nullptr);
    getParentTransform();
    restart(nullptr);
    startEmit();
    setPaused(false);
}
