// eParticleEmiter: the base of the particle emitter nodes. For now the class
// and its global controller exist, a plain group never made from a record
// (the emitter shapes are), so that the load-time passes recognise emitters
// and the board and boat can scale their spray.
#pragma once

#include "effects/prtctrl.h"
#include "scene/Group.h"

class eParticleEmiter : public eGroup {
    E_TYPE(eParticleEmiter)
public:
    eGlobalCtrl globalCtrl;

    virtual eGlobalCtrl* getGlobalCtrl() { return &globalCtrl; }

    // Emission of every particle set under the emitter starts again, or
    // ends with the live particles running out. No particle sets exist yet,
    // so neither has anything to tell.
    void startEmit() {}
    void finishEmit() {}
    // LOCAL STUB until the other branch lands.
    void setPaused(bool p)
    {
        if (p) flags &= ~NODE_ENABLED; else flags |= NODE_ENABLED;
        if (parent && parent->getNumChildren() == 1) { if (p) parent->flags &= ~NODE_ENABLED; else parent->flags |= NODE_ENABLED; }
    }
};

extern unsigned eParticleEmiter_ClassID;
