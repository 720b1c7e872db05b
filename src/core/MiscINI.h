// Per-level settings: the small "key = value" file "misc.ini" in every level
// folder (camera planes, the hero's script, music tracks...). Keys nobody
// asked for are reported after the level has loaded, which catches misspelt
// keys.
#pragma once

#include "core/Array.h"
#include "core/String.h"

struct eMiscINIEntry {
    eString key;
    eString value;
    bool used = false; // set by a lookup
};

class eMiscINI : public eArray<eMiscINIEntry> {
public:
    ~eMiscINI() { free(); }

    // Forgets the current entries, then reads "levels/" + name + "/misc.ini".
    // Line breaks do not matter; a value is one token (quote text with spaces).
    void load(eString levelName);
    // The value of the first entry with exactly this key, marking it used;
    // otherwise def (which may be null).
    const char* getProp(const eString& key, const char* def);
    // A warning for every entry no lookup has used, in file order.
    void check();
    void free();
};

extern eMiscINI theMiscINI;
