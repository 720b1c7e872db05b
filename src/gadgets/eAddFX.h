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
    // Until the effect is loaded and played: each request recorded.
    int playCount = 0;
    eSRP lastPlacement{eQuat(0, 0, 0, 1), ePoint3(0, 0, 0), 1.0f};

    eAddFX();
    ~eAddFX() override;

    void begin(Actor* actor, State* state) override;
    void end(Actor* actor, State* state) override;
    void restart() override;

    // Enables the effect and plays it from the start, at the placement when
    // applyPlaySRP is set. Without an effect nothing plays.
    void attachAndPlayAt(const eSRP& placement);
};

extern unsigned eAddFX_ClassID;
