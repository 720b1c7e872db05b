// eAddFX: an actor's effect. At begin an effect file whose root is an
// animated pivot is loaded under a shared effects environment (or a named
// group), disabled and paused; on request it is enabled and played from the
// start, at a caller's placement when applyPlaySRP is set.
//
// Script use: auto string properties "fxArName", "rootName" (default
// empty); auto bool property "applyPlaySRP" (default true); messages
// "restartTarget" and "attachAndPlay" (no parameter). No statuses or events.
// Other code holding the gadget (the hero's jump mode) calls attachAndPlayAt.
#pragma once

#include "core/SRP.h"
#include "core/String.h"
#include "script/Gadget.h"

class eGroup;
class ePivot;

class eAddFX : public Gadget {
    E_TYPE(eAddFX)
    E_HANDLER()
public:
    enum : int {
        FX_AR_NAME_KEY = 1,
        ROOT_NAME_KEY,
        APPLY_PLAY_SRP_KEY,
    };

    eRef<ePivot> fx;
    // The group the effect hangs under; weak, the scene owns it.
    eWeakRef<eGroup> fxRoot;
    eString fxArName;
    eString rootName;
    bool applyPlaySRP = true;

    eAddFX();
    ~eAddFX() override;

    void begin(Actor* actor, State* state) override;
    void end(Actor* actor, State* state) override;
    void restart() override;

    // Enables the effect and plays it from the start, at the placement when
    // applyPlaySRP is set. Without an effect nothing plays.
    void attachAndPlayAt(const eSRP& placement);

    // The name of the shared effects environment under the scene root.
    static constexpr const char* kRootGroupName = "eAddFX_ROOT_GROUP_NAME";

private:
    // Enabled, at the placement when given, track 0 from the start.
    void play(const eSRP* placement);
};

extern unsigned eAddFX_ClassID;
