/*
 * Sends a named event to the action table with the same index, and clones, restarts and archives
 * those tables along with the group. The order of _EventsName therefore ties names, tables and
 * archive records together.
 */
#include "scene/TouchSensor.h"

#include "core/Archive.h"
#include "core/Cloner.h"
#include "core/Logf.h"
#include "core/messages.h"

E_REGISTER_CLASS(eTouchSensor, 0xff01, eGroup, &eTouchSensor::handler)

const char* const eTouchSensor::_EventsName[kEventCount] = {"touch", "untouch", "murok_stepped_onto",
                                                            "murok_stepped_out"};

eTouchSensor::eTouchSensor(eTouchSensor& source, eCloner& cloner) : eGroup(source, cloner), active(source.active)
{
    for (int i = 0; i < kEventCount; ++i)
        tables[i].cloneFrom(source.tables[i], cloner);
}

eObject* eTouchSensor::clone(eCloner& cloner)
{
    return new eTouchSensor(*this, cloner);
}

eActionTable* eTouchSensor::tableFor(const eString& eventName)
{
    for (int i = 0; i < kEventCount; ++i)
        if (eventName == _EventsName[i])
            return &tables[i];
    return nullptr;
}

int eTouchSensor::handler(eObject* self, eMsg* msg)
{
    eTouchSensor* sensor = static_cast<eTouchSensor*>(self);
    if (sensor && sensor->active)
        if (eActionTable* table = sensor->tableFor(msg->name)) {
            table->exec(sensor, msg->sender);
            // The event ends here even when its table holds no actions; other names, and a null or
            // inactive sensor, go on to the group.
            return 1;
        }
    return eGroup::handler(self, msg);
}

void eTouchSensor::restart(eAnimate* anim)
{
    eGroup::restart(anim);
    for (eActionTable& t : tables)
        t.restart();
}

void eTouchSensor::serialize(eArchive& ar)
{
    eGroup::serialize(ar);
    int count = kEventCount;
    ar.swap4(&count);
    // Checked before the loop below uses the loaded count as an index bound.
    if (ar.isLoading() && (count < 0 || count > kEventCount))
        errorf("%s: a touch sensor with %i action tables (at most %i).", ar.name(), count, kEventCount);
    for (int i = 0; i < count; ++i)
        tables[i].serialize(ar);
    // A record with count 2 fills tables 0 and 1; tables 2 and 3 are emptied so that no earlier
    // actions stay behind.
    if (ar.isLoading())
        for (int i = count; i < kEventCount; ++i)
            tables[i].actions.create(0, 0);
}
