// ePersistentFloatRef: a script Float whose value lives in one of the level
// list's persistent floats, so that it outlasts the level and travels with
// the save. The gadget's own value is only a working copy: loaded before
// every message and status, stored after every message it handles. Two
// gadgets with one ID therefore always agree.
//
// The class also claims the developer option "-setpf<id>=<value>", the value
// a persistent float starts a new game with.
#pragma once

#include "script/gadgets.h"

class ePersistentFloatRef : public Float {
    E_TYPE(ePersistentFloatRef)
    E_HANDLER()
public:
    // Key of the member the "ID" property writes.
    enum { ID_KEY = 1 };

    int getStatus(const eString& name, eObject* argument) override;

    // Which persistent float is mirrored, 0 .. E_MAX_PERSISTENT_FLOATS - 1.
    int ID = 0;

private:
    // Fatal through error when ID is out of range.
    void checkID();
    // "-setpf<id>=<value>"; fatal when it does not read or the id is out of range.
    static int parseSetpf(const eString& option);
};

extern unsigned ePersistentFloatRef_ClassID;
