// eTouchSensor: the group that turns contact events of its subtree into
// actions. "touch" and "untouch" from the broad phase and the hero's
// "murok_stepped_onto" and "murok_stepped_out" climb from node to parent;
// arriving here, each fires its own action table instead of climbing on.
#pragma once

#include "scene/Group.h"
#include "scene/actions.h"

class eTouchSensor : public eGroup {
    E_TYPE(eTouchSensor)
    E_HANDLER()
public:
    static constexpr int kEventCount = 4;
    // Table i belongs to event i.
    static const char* const _EventsName[kEventCount];

    // The sensor reacts only while set; not archived.
    unsigned char active = 1;
    eActionTable tables[kEventCount];

    eTouchSensor() = default;
    eTouchSensor(const eString& name, eGroup* parent) : eGroup(name, parent) {}
    // The group part, the active flag, each table cloned through the cloner.
    eTouchSensor(eTouchSensor& source, eCloner& cloner);
    eObject* clone(eCloner& cloner) override;
    void serialize(eArchive& ar) override;
    // The group, then the four tables in order.
    void restart(eAnimate* anim) override;

    // The table of the event of that name; null for any other name.
    eActionTable* tableFor(const eString& eventName);
    eActionTable& getTable(int i) { return tables[i]; }
};

extern unsigned eTouchSensor_ClassID;
