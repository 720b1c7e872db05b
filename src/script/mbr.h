// The state-machine hazard checker of a loaded level. When actors begin,
// each script enters its root and default states, running enter code, and a
// shift in enter or leave code changes state at once, running more leave and
// enter code. The checker follows that cascade for every script without
// running anything and reports each message such code sends to a node that
// is neither an ancestor nor a descendant of the sending actor: a "HAZARD"
// when the target's branch comes earlier in the scene than the actor's (it
// has begun already and may be in any state), else a "PROBLEM". Any report
// is fatal.
#pragma once

#include "core/Array.h"
#include "core/String.h"
#include "scene/Node.h"
#include "script/code.h"

class Actor;
class Namespace;
class State;

namespace mbr {

class Enumerator : public eTraverseAction, public CodeAction {
public:
    Actor* actor = nullptr;
    // Whose enter or leave code is being examined.
    State* state = nullptr;
    int warnings = 0;
    // Scripts of actors that gave warnings: each is reported once.
    eArray<eString> reportedScripts;
    // Enter and leave code already examined for the current script, null
    // included; each is examined at most once, so cycles of shifts end.
    eArray<VoidInstruction*> visitedCode;
    // Where the shifts of the code being examined are collected; null
    // outside.
    eArray<ShiftInfo*>* shifts = nullptr;
    int depth = 0;

    // Every actor not yet reported: its script's cascade. Answers 0.
    int action(eNode* node) override;
    // Skips delayed code, collects shifts and judges sends to nodes.
    int voidAction(VoidInstruction* instruction) override;

    void processNamespace(Namespace* root);
    // Enters state: its enter code, then the child leading to target (the
    // default child without one, none when target is state), then the
    // shifts its enter code made.
    void processStateTopDown(State* state, State* target);
    // Leaves state and its owners up to, not including, stop: leave code
    // inside out, each level's shifts after the levels above it.
    void processStateBottomUp(State* state, State* stop);
    void processShift(State* state, State* target, State* common);
    void processCode(VoidInstruction* code);

private:
    // The code is examined in state's name with a fresh list of shifts.
    void collect(State* s, VoidInstruction* code, eArray<ShiftInfo*>& found);
    // One level of the cascade: the code in s's name, then next, then the
    // shifts the code made. Past the depth limit the branch is given up with
    // a line naming the step.
    template <class Next>
    void step(const char* name, State* s, VoidInstruction* code, Next next);
};

} // namespace mbr

// The whole check from the root; returns only when nothing was found.
void mbrVerifyScene(eNode* root);
