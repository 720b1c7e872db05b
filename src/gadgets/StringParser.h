// ePadSeqeunce (so spelled in scripts): a button-sequence challenge. It holds
// a string of button letters ('x' cross, 'q' quad, 'o' circle, 't' tri, '.')
// and a cursor; scripts ask "eq" whether the current letter is a button,
// step with "getNext", go back with "tryAgain", and hear "sequenceComplete"
// when "getNext" is asked at the last letter.
#pragma once

#include "core/String.h"
#include "script/Gadget.h"

class ePadSeqeunce : public Gadget {
    E_TYPE(ePadSeqeunce)
    E_HANDLER()
public:
    enum : int {
        STRING_KEY = 1,
    };

    eString sequence;
    unsigned position = 0;

    ePadSeqeunce();
    ~ePadSeqeunce() override;
    void begin(Actor* actor, State* state) override;
    void end(Actor* actor, State* state) override;
    // "eq" with a button number 1 to 5; any other name or number is fatal.
    int getStatus(const eString& name, eObject* argument) override;
    void restart() override;

    // The letter of a button number 1 to 5; 0 for any other.
    static char letterOf(int button);
    void getNext();
};

extern unsigned ePadSeqeunce_ClassID;
