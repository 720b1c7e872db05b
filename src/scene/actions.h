// Actions: message sends prepared in advance (receiver, message name,
// optional parameter, delay), kept by value in action tables that zones and
// touch sensors fire.
#pragma once

#include "core/Array.h"
#include "core/String.h"
#include "core/lang.h"

// What the event system can run later, on behalf of a sender.
class eExecable {
public:
    virtual void immediateExec(eObject* sender) = 0;

protected:
    ~eExecable() = default;
};

class eAction : public eExecable {
public:
    eRef<eRefCounter> target;
    eString msgName;
    eRef<eRefCounter> param;
    float delay = 0.0f;
    bool once = false;
    bool enabled = true;
    // The receiver's name, used to find it while the target is null.
    eString targetName;

    eAction() = default;
    eAction(eRefCounter* target, const eString& msgName, eRefCounter* param, float delay, bool once);
    eAction(const eAction&) = default;
    eAction(eAction&&) = default;
    eAction& operator=(const eAction&) = default;
    eAction& operator=(eAction&&) = default;
    virtual ~eAction() = default;

    // Schedules the send on the current scene's event system unless the
    // action is disabled; a once-action then disables itself.
    void exec(eObject* sender, eObject* other);
    // Sends now: an eRefMsg with the parameter, or a plain eMsg.
    void immediateExec(eObject* sender) override;
};

class eActionTable : public eRefCounter {
    E_TYPE(eActionTable)
public:
    eArray<eAction> actions;

    eActionTable() = default;
    // An empty table filled with cloneFrom.
    eActionTable(eActionTable& source, eCloner& cloner);
    void serialize(eArchive& ar) override;

    // Enables every action again.
    virtual void restart();

    void add(eAction& action) { actions.add(action); }
    // Fires every action in order.
    void exec(eObject* sender, eObject* other);
    // This table's actions become copies of the source's, targets and
    // parameters copied through the cloner.
    void cloneFrom(eActionTable& source, eCloner& cloner);
};

extern unsigned eActionTable_ClassID;
