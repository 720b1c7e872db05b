// Script trees built in code for the runtime's tests: a gadget that records
// what it hears, code that records its run and may shift, an event handler,
// and one shared event log.
#pragma once

#include "core/Cloner.h"
#include "core/messages.h"
#include "script/Actor.h"
#include "script/State.h"
#include "script/When.h"
#include "script/code.h"

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace scripttest {

extern std::vector<std::string> eventLog;

inline std::string nameOf(State* s)
{
    return s ? std::string(*s->getName()) : std::string("null");
}

// Records every call; answers messages as told (-1 otherwise).
class RecGadget : public Gadget {
    E_TYPE(RecGadget)
public:
    // Keys of the members below.
    enum { FLAG = 1, VALUE = 2, COUNT = 3, TEXT = 4, BUDDY = 5, NODE = 6 };
    std::map<std::string, int> answers;
    // Runs in update after the record, with the gadget's actor.
    std::function<void(RecGadget*)> onUpdate;
    // Runs in begin after the record.
    std::function<void()> onBegin;
    bool flag = false;
    float value = 0.0f;
    int count = 0;
    eString text;
    Gadget* buddy = nullptr;
    eNode* node = nullptr;

    void begin(Actor* actor, State* state) override;
    void end(Actor* actor, State* state) override;
    // Enter and leave records end with " value=<value>".
    bool logValue = false;

    void enter(State* state) override { record(".enter(", state); }
    void leave(State* state) override { record(".leave(", state); }
    void shift(State* from, State* to, eObject*) override
    {
        eventLog.push_back(std::string(*name) + ".shift(" + nameOf(from) + ">" + nameOf(to) + ")");
    }
    void update(eAnimate*) override;
    void restart() override { eventLog.push_back(std::string(*name) + ".restart"); }
    int vhandler(eMsg* msg) override;
    // The class's script vocabulary: the members above under their keys, and
    // "speed" delivered by message.
    static int classHandler(eObject* self, eMsg* msg);

private:
    void record(const char* call, State* state)
    {
        std::string line = std::string(*name) + call + nameOf(state) + ")";
        if (logValue) {
            char v[32];
            std::snprintf(v, sizeof v, " value=%g", double(value));
            line += v;
        }
        eventLog.push_back(line);
    }
};

// The script vocabulary of properties only: one property of every form a
// class can publish (keys 1 to 7 for the member ones, each with a default),
// two string properties, and the constants ONE, ZERO, TWO (int) and HALF
// (float).
class PropGadget : public Gadget {
    E_TYPE(PropGadget)
public:
    static int classHandler(eObject* self, eMsg* msg);
};

// A PropGadget that also answers to the section name "alias".
class AliasPropGadget : public PropGadget {
    E_TYPE(AliasPropGadget)
public:
    static int classHandler(eObject* self, eMsg* msg);
};

// Records "code:<label>", then hands back its shift when it names a target
// or an owner.
class LogCode : public VoidInstruction {
    E_TYPE(LogCode)
public:
    std::string label;
    ShiftInfo shiftInfo;

    LogCode() = default;
    explicit LogCode(std::string label, State* target = nullptr, State* owner = nullptr) : label(std::move(label))
    {
        shiftInfo.target = target;
        shiftInfo.owner = owner;
    }
    // The label; the states it shifts between are the cloner's copies.
    LogCode(LogCode& source, eCloner& cloner) : VoidInstruction(source, cloner), label(source.label)
    {
        shiftInfo.target = cloner.clone(source.shiftInfo.target);
        shiftInfo.owner = cloner.clone(source.shiftInfo.owner);
    }
    eObject* clone(eCloner& cloner) override { return new LogCode(*this, cloner); }
    ShiftInfo* execute(ExecContext*) override
    {
        eventLog.push_back("code:" + label);
        return shiftInfo.target || shiftInfo.owner ? &shiftInfo : nullptr;
    }
    // "log(<label>)", and " shift <target>" when it shifts.
    eString toString(Actor*) override
    {
        std::string text = "log(" + label + ")";
        if (shiftInfo.target)
            text += " shift " + nameOf(shiftInfo.target);
        return eString(text.c_str());
    }
};

class TestWhen : public When {
    E_TYPE(TestWhen)
public:
    TestWhen() = default;
    TestWhen(const char* msgName, VoidInstruction* code) : When(msgName, code) {}
    bool equals(eObject* other) override { return sameKind(other); }
    eString getSenderAsString(Actor*) override { return "test"; }
};

// The reviewed text of tests/data/script/<file>; with PIM2_UPDATE_GOLDEN set
// (not "0") the file is written from actual first, for review.
std::string goldenText(const char* file, const std::string& actual);

// The script package's registration (static pool included), once per test
// program whichever test asks first.
void registerScriptPackage();

// A state named name under owner (the root without one), one deeper.
State* addState(State* owner, const char* name, bool isDefault = false);

// An actor whose gadget table holds a RecGadget per name, in order.
struct TestActor {
    eRef<Actor> actor{new Actor("actor")};
    ExecContext ctx{actor};
    std::vector<RecGadget*> gadgets;

    int addGadget(const char* name);
    // Declares gadget index i in state s.
    void declare(State* s, int i) { s->addGadget(GadgetDesc(&RecGadget::_TypeInfo, i, gadgets[i]->getName())); }
    // The active path as names joined with " ".
    std::string path() const;
};

} // namespace scripttest
