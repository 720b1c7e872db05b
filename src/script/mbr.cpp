#include "script/mbr.h"

#include "scene/Group.h"
#include "script/Actor.h"
#include "script/Namespace.h"
#include "script/NodeRef.h"
#include "script/State.h"
#include "script/sceneCheck.h"

#include <iostream>

namespace {

// Nesting of entries and leaves the cascade follows; deeper branches are
// given up with a line, not a warning.
constexpr int kMaxDepth = 100;

// True when a is node or one of its ancestors.
bool isAncestorOrSelf(const eNode* a, const eNode* node)
{
    for (const eNode* n = node; n; n = n->getParent())
        if (n == a)
            return true;
    return false;
}

int childIndex(const eGroup* group, const eNode* child)
{
    for (int i = 0; i < group->children.count; ++i)
        if (group->children[i] == child)
            return i;
    return -1;
}

// Compares the branches of the nearest pair of siblings above the actor and
// the target: the target's branch first is a hazard (that node began
// before the actor). Nodes of separate trees have no such pair: a problem.
const char* grade(const eNode* actor, const eNode* target)
{
    for (const eNode* a = actor; a; a = a->getParent())
        for (const eNode* t = target; t; t = t->getParent()) {
            const eGroup* p = a->getParent();
            if (p && p == t->getParent())
                return childIndex(p, t) < childIndex(p, a) ? "HAZARD" : "PROBLEM";
        }
    return "PROBLEM";
}

// Messages every node takes at any time without a parameter.
bool isHarmless(const eString& msgName)
{
    return msgName == "show" || msgName == "hide" || msgName == "disableForever";
}

} // namespace

namespace mbr {

int Enumerator::action(eNode* node)
{
    return scenecheck::checkActor(node, reportedScripts, warnings, [this](Actor* a) {
        actor = a;
        if (Namespace* root = a->getNamespace())
            processNamespace(root);
    });
}

void Enumerator::processNamespace(Namespace* root)
{
    depth = 0;
    visitedCode.create(0, 0);
    processStateTopDown(root, nullptr);
}

void Enumerator::processCode(VoidInstruction* code)
{
    if (visitedCode.find(code) >= 0)
        return;
    visitedCode.add(code);
    if (code)
        code->traverse(*this);
}

void Enumerator::collect(State* s, VoidInstruction* code, eArray<ShiftInfo*>& found)
{
    eArray<ShiftInfo*>* outer = shifts;
    shifts = &found;
    state = s;
    processCode(code);
    shifts = outer;
}

template <class Next>
void Enumerator::step(const char* name, State* s, VoidInstruction* code, Next next)
{
    if (++depth > kMaxDepth) {
        std::cout << name << ": recursion too deep. soft broken." << std::endl;
        --depth;
        return;
    }
    eArray<ShiftInfo*> found;
    collect(s, code, found);
    next();
    for (ShiftInfo* shift : found)
        processShift(s, shift->getDestState(), shift->getCommonParentState());
    --depth;
}

void Enumerator::processStateTopDown(State* s, State* target)
{
    if (!s)
        return;
    step("processStateTopDown", s, s->getEnterCode(), [&] {
        if (!target) {
            const int d = s->findDefaultState();
            if (d >= 0)
                processStateTopDown(s->getChildren()[d], nullptr);
        } else if (target != s) {
            for (State* child : s->getChildren())
                if (target->isInnerStateOf(child)) {
                    processStateTopDown(child, target);
                    break;
                }
        }
    });
}

void Enumerator::processStateBottomUp(State* s, State* stop)
{
    // Without stop among the owners, leaving ends above the root.
    if (s == stop || !s)
        return;
    step("processStateBottomUp", s, s->getLeaveCode(), [&] { processStateBottomUp(s->getOwner(), stop); });
}

void Enumerator::processShift(State* s, State* target, State* common)
{
    processStateBottomUp(s, common);
    processStateTopDown(common, target);
}

int Enumerator::voidAction(VoidInstruction* instruction)
{
    if (dynamic_cast<AfterInstruction*>(instruction))
        return 1;
    if (auto* shift = dynamic_cast<ShiftInstruction*>(instruction)) {
        if (shifts)
            shifts->add(&shift->shiftInfo);
        return 0;
    }
    auto* send = dynamic_cast<NodeRefSendInstruction*>(instruction);
    scenecheck::BoundSend bound;
    if (!send || !scenecheck::bind(send, actor, bound))
        return 0;
    if (!bound.argument && isHarmless(send->getMsgName()))
        return 0;
    if (isAncestorOrSelf(bound.target, actor) || isAncestorOrSelf(actor, bound.target))
        return 0;
    const eString headline =
        eString("WARNING: MBR: ") + grade(actor, bound.target) + ": " + scenecheck::callText(send, bound);
    scenecheck::report(headline, state, actor, actor);
    ++warnings;
    return 0;
}

} // namespace mbr

void mbrVerifyScene(eNode* root)
{
    scenecheck::checkScene<mbr::Enumerator>(root, "mbr::Enumerator", "mbr");
}
