// Shifts, the statements that run code of other states, and delayed code.
#include "core/Cloner.h"
#include "core/Logf.h"
#include "scene/EventSys.h"
#include "scene/Group.h"
#include "scene/SceneLink.h"
#include "script/Actor.h"
#include "script/State.h"
#include "script/code.h"

#include <cstdio>

// ---- ShiftParam, ShiftInfo

eString ShiftParam::toString(Actor* actor) const
{
    // Gives "gadget / class". A missing gadget leaves the part before the slash empty, a missing
    // value the part after it.
    eString text;
    if (Gadget* g = State::gadgetOf(actor, gadgetIndex))
        text = g->getName();
    text += " / ";
    if (value)
        text += value->getType()->getName();
    return text;
}

// The target and the owner go through the cloner, so the copy refers to whatever states the cloner
// answers for them.
ShiftInfo::ShiftInfo(const ShiftInfo& source, eCloner& cloner)
    : target(cloner.clone(source.target)), owner(cloner.clone(source.owner))
{
    params.create(0, source.params.count);
    // The index is copied unchanged, as it is looked up in the table of the actor that shifts; the
    // value goes through the cloner.
    for (const ShiftParam& p : source.params)
        params.add(ShiftParam(p.gadgetIndex, cloner.clone(p.value)));
}

void ShiftInfo::notify(State* from, Actor* actor)
{
    // An index without a gadget (a damaged archive) has nobody to hear it.
    for (const ShiftParam& p : params)
        if (Gadget* g = State::gadgetOf(actor, p.gadgetIndex))
            g->shift(from, target, p.value);
}

// ---- shift

ShiftInstruction::ShiftInstruction(ShiftInstruction& source, eCloner& cloner)
    : VoidInstruction(source, cloner), shiftInfo(source.shiftInfo, cloner)
{
}

eObject* ShiftInstruction::clone(eCloner& cloner)
{
    return new ShiftInstruction(*this, cloner);
}

eString ShiftInstruction::toString(Actor* actor)
{
    eString text = shiftInfo.target ? "shift " + shiftInfo.target->getName() : eString("shift < EMPTY_STATE >");
    for (const ShiftParam& p : shiftInfo.params)
        text += " [" + p.toString(actor) + "]";
    return text;
}

// ---- super, owner

SuperInstruction::SuperInstruction(SuperInstruction& source, eCloner& cloner)
    : VoidInstruction(source, cloner), statement(cloner.clone(source.statement))
{
}

eObject* SuperInstruction::clone(eCloner& cloner)
{
    return new SuperInstruction(*this, cloner);
}

ShiftInfo* SuperInstruction::execute(ExecContext* ctx)
{
    // A shift made by the inner statement is handed on, so the caller carries it out as if it
    // stood here directly. The statement must be set.
    return statement->execute(ctx);
}

eString SuperInstruction::toString(Actor* actor)
{
    return "super\n {" + statement->toString(actor) + " }\n";
}

eObject* OwnerInstruction::clone(eCloner& cloner)
{
    return new OwnerInstruction(*this, cloner);
}

eString OwnerInstruction::toString(Actor* actor)
{
    return "owner\n {" + statement->toString(actor) + " }\n";
}

OwnerUpdateInstruction::OwnerUpdateInstruction(OwnerUpdateInstruction& source, eCloner& cloner)
    : VoidInstruction(source, cloner), state(cloner.clone(source.state))
{
}

eObject* OwnerUpdateInstruction::clone(eCloner& cloner)
{
    return new OwnerUpdateInstruction(*this, cloner);
}

ShiftInfo* OwnerUpdateInstruction::execute(ExecContext* ctx)
{
    // The search starts at the owner, not at the state itself, and ends at the first state with
    // update code. With C in B in A and no update code in B, a statement for C runs A's code. If B
    // has some, A's runs only when B's code asks for it in turn.
    for (State* s = state->getOwner(); s; s = s->getOwner())
        if (VoidInstruction* code = s->getUpdateCode())
            return code->execute(ctx);
    return nullptr;
}

// ---- after

AfterInstruction::AfterInstruction(AfterInstruction& source, eCloner& cloner)
    : VoidInstruction(source, cloner), delay(source.delay), statement(cloner.clone(source.statement))
{
}

eObject* AfterInstruction::clone(eCloner& cloner)
{
    return new AfterInstruction(*this, cloner);
}

ShiftInfo* AfterInstruction::execute(ExecContext* ctx)
{
    Actor* actor = ctx->getActor();
    // What the event system does with such a delay, scene or none.
    if (!(delay > 0.0f)) {
        run(actor);
        // Null even when the statement ran right here: a shift inside it is not passed out, and
        // run reports it instead.
        return nullptr;
    }
    // The actor scheduled here comes back as the target of immediateExec, which tests it again
    // because time has passed. The direct run above needs no such test, as the actor is executing
    // at that moment.
    if (eSceneLink* scene = eSceneLink::current())
        scene->getEventSys().schedule(this, actor, delay);
    else
        warningf("%s: no scene to delay 'after' in.", *actor->name);
    return nullptr;
}

void AfterInstruction::immediateExec(eObject* target)
{
    // The queued run kept the actor alive, not its script: a run that comes
    // due after the script ended or the actor left the scene is dropped.
    auto* actor = dynamic_cast<Actor*>(target);
    if (!actor || !(actor->flags & ACTOR_SCRIPT_BEGUN) || !findSceneAbove(actor))
        return;
    run(actor);
}

void AfterInstruction::run(Actor* actor)
{
    if (!statement)
        return;
    // The context given to execute is not kept for the delayed run, so a new one is made from the
    // actor alone.
    ExecContext ctx(actor);
    // Outside every state there is no state to carry a shift out.
    if (statement->execute(&ctx))
        errorf("%s: 'shift' with 'after' is not supported.", *actor->name);
}

eString AfterInstruction::toString(Actor* actor)
{
    // Large enough for any float: the longest takes 39 digits, a sign, the point and two decimals.
    char number[64];
    // The number is padded to six characters, so a delay of 1.5 reads "after  1.50 " before the
    // statement.
    std::snprintf(number, sizeof number, "%6.2f", double(delay));
    return "after" + eString(number) + " " + (statement ? statement->toString(actor) : eString("<null>"));
}

int AfterInstruction::traverse(CodeAction& action)
{
    // The action sees this statement before the delayed one. Any answer but 0 keeps it out of the
    // delayed code, which is how a checker can skip it. Of the answers only 2 is handed up to the
    // caller; 1 skips the inner statement and becomes 0, so the traversal goes on behind it.
    const int own = action.voidAction(this);
    if (own != 0 || !statement)
        return own == 2 ? 2 : 0;
    return statement->traverse(action) == 2 ? 2 : 0;
}
