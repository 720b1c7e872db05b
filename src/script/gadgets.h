// The script package's small gadgets: Timer (time since the last state
// change), Log (debug printing), Rnd (random choices from the shared
// generator), Key (developer key toggles), Float (a script variable) and
// SessionFloat (a script variable that survives restarts).
//
// Log, Rnd and Key exist once for the whole program (theLog, theRnd, theKey
// in the static pool); their copy is the gadget itself, so a script that
// declares one shares a single instance among all the actors running it.
//
// Message arguments are checked for their class before they are read: an
// argument of another class answers -1 (messages) or stops the program
// (statuses, which have no "not answered").
#pragma once

#include "script/Gadget.h"

class Timer : public Gadget {
    E_TYPE(Timer)
    E_HANDLER()
public:
    Timer();
    // The gadget base, running (1 byte), elapsed (4 bytes).
    void serialize(eArchive& ar) override;

    void begin(Actor* actor, State* state) override;
    // Any state entered at or below the declaring state restarts the count.
    void enter(State* state) override;
    void update(eAnimate* animation) override;
    // "elapsed" (eFloat or Float): elapsed >= the value; other names: false.
    int getStatus(const eString& name, eObject* argument) override;

    bool isRunning() const { return running; }
    float getElapsed() const { return elapsed; }

private:
    bool running = false;
    float elapsed = 0.0f;
};

class Log : public Gadget {
    E_TYPE(Log)
    E_HANDLER()
public:
    // Set by "-loglog" and "-loglogac": debug prints of the script gadgets
    // go to the standard output only while it is set.
    static bool _IsLogEnabled;
    // Set by "-loglogac": prints from an actor begin with its script's name.
    static bool _LogActorClass;
    static int _InstanceCount;

    Log();
    ~Log() override;
    eObject* clone(eCloner&) override { return this; }
};

class Rnd : public Gadget {
    E_TYPE(Rnd)
    E_HANDLER()
public:
    Rnd();
    eObject* clone(eCloner&) override { return this; }
    // "random" (eFloat p): a fresh draw u, true when p * u <= 1.
    // "isChoosenNumber" (eFloat x): x truncated equals the chosen number.
    int getStatus(const eString& name, eObject* argument) override;

    int getChosenNumber() const { return chosenNumber; }
    // One draw of the shared generator, kept below 1 (see gadgets.cpp).
    static float draw();

private:
    int chosenNumber = 0;
};

class Key : public Gadget {
    E_TYPE(Key)
    E_HANDLER()
public:
    Key();
    eObject* clone(eCloner&) override { return this; }
    // A one-character name: true once per odd toggle count of that developer
    // key, which the true answer resets to 0.
    int getStatus(const eString& name, eObject* argument) override;
};

class Float : public Gadget {
    E_TYPE(Float)
    E_HANDLER()
public:
    // The value (4 bytes) after the gadget base.
    void serialize(eArchive& ar) override;

    void begin(Actor* actor, State* state) override;
    void restart() override;
    // "eq", "ne", "lt", "gt", "le", "ge" against an eFloat or a Float.
    int getStatus(const eString& name, eObject* argument) override;

    float getValue() const { return value; }
    void setValue(float v) { value = v; }

protected:
    float value = 0.0f;
};

// A Float whose value survives restarts: only begin sets it to 0.
class SessionFloat : public Float {
    E_TYPE(SessionFloat)
public:
    void restart() override {}
};

// The script package's static gadgets, named "log", "rnd" and "key".
extern Log theLog;
extern Rnd theRnd;
extern Key theKey;

extern unsigned Timer_ClassID;
extern unsigned Log_ClassID;
extern unsigned Rnd_ClassID;
extern unsigned Key_ClassID;
extern unsigned Float_ClassID;
extern unsigned SessionFloat_ClassID;
