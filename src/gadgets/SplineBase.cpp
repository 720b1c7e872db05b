/*
 * Holds an actor's place on a path and offers the placing and turning steps that subclasses build
 * on. begin looks the path up, or setSpline supplies it, and from then on t picks the point and
 * tangent, while the span between prevT and t tells which knot was passed. A subclass must run
 * this update before it changes t, otherwise the span no longer covers the frame's move. The
 * messages that jump along the path set both, so that the jump is not taken for a move.
 */
#include "gadgets/SplineBase.h"

#include "core/Application.h"
#include "core/Logf.h"
#include "core/messages.h"
#include "scene/Ctrl.h"
#include "scene/PathConstrainCtrl.h"
#include "scene/Pivot.h"
#include "scene/sceneActions.h"
#include "script/Actor.h"
#include "script/State.h"

#include <cmath>

E_REGISTER_CLASS(eSplineBase, 0x3bb4fde7, Gadget, &eSplineBase::handler)

static GadgetMembers splineBaseMembers(&eSplineBase::_TypeInfo,
                                       {gadgetMember<&eSplineBase::useDefaultSpline>(eSplineBase::USE_DEFAULT_SPLINE)});

eSplineBase::~eSplineBase() = default;

// ---- the angle recipe

int eSplineBase::toAngle16(float radians)
{
    // 10430.378 is 65,536 / 2 pi, so pi/2 gives about 16,384. Casting NaN, an infinity or a value
    // beyond int's range is undefined in C++, hence the tests before the plain cast.
    const float units = radians * 10430.378f;
    if (!std::isfinite(units))
        return 0;
    // Only the angle modulo a turn matters; a float beyond int's range is
    // an integer already, so its exact remainder keeps the truncated bits.
    if (std::fabs(units) >= 2147483520.0f)
        return (int)std::fmod(units, 65536.0f);
    return (int)units;
}

eQuat eSplineBase::yawRotation(float radians)
{
    return eQuat(ePoint3(0.0f, 0.0f, 1.0f), toAngle16(radians), true);
}

eQuat eSplineBase::pitchRotation(const eQuat& R, float pitch)
{
    ePoint3 axis;
    R.xform(axis, ePoint3(1.0f, 0.0f, 0.0f));
    axis.unify();
    // The added half pi makes a level direction a zero pitch. For a 45 degree climb the walker
    // passes -0.7854, the sum is 0.7854 and the turn about 8,192 units, an eighth of a circle.
    return R * eQuat(axis, toAngle16(pitch + 1.570795f), true);
}

float eSplineBase::yawOf(const ePoint3& d)
{
    return std::atan2(d.x, d.y) + 3.14159f;
}

bool eSplineBase::heroPosition(ePoint3& out)
{
    eApplication* app = eApplication::_Current;
    // One test covers a missing application, a missing hero and a hero that is no transform; out
    // is then left untouched.
    auto* hero = dynamic_cast<eTransform*>(app ? app->getHero() : nullptr);
    if (!hero)
        return false;
    out = hero->world.position;
    return true;
}

// ---- placement

ePivot* eSplineBase::ownerPivot() const
{
    return owner;
}

const char* eSplineBase::ownerName() const
{
    return owner ? *owner->getName() : "";
}

void eSplineBase::placeOwner(const ePoint3& p)
{
    if (ePivot* o = ownerPivot()) {
        o->local.position = p;
        o->dirtySphBound();
    }
}

void eSplineBase::turnOwner(const eQuat& r)
{
    if (ePivot* o = ownerPivot()) {
        o->local.rotation = r;
        o->dirtySphBound();
    }
}

ePoint3 eSplineBase::getPosOnSpline() const
{
    return spline ? spline->getValue(t) : ePoint3(0.0f, 0.0f, 0.0f);
}

void eSplineBase::setActorPosAndRot()
{
    if (!spline || !owner)
        return;
    placeOwner(spline->getValue(t));
    turnOwner(yawRotation(yawOf(spline->derivative(t))));
}

eSRP eSplineBase::getRelativeCtrlDelta() const
{
    ePivot* o = ownerPivot();
    if (o && o->ctrl && (o->flags & PIVOT_CTRL_MOTION))
        return o->ctrl->getDelta(static_cast<eAnimate*>(o));
    return eSRP(eQuat(0.0f, 0.0f, 0.0f, 1.0f), ePoint3(0.0f, 0.0f, 0.0f), 1.0f);
}

// ---- lookup and lifecycle

eBezierSplineNode* eSplineBase::findSpline()
{
    eNode* found = nullptr;
    if (!takeSplineFromCtrl) {
        // begin calls this only with an owner. For an actor in "#a" inside "cave", the climb stops
        // at "cave" and the search below it takes a path whose name starts with "cave".
        eNode* root = owner->getParent();
        // Groups named '#...' only wrap the actor: the path sits beside the
        // first real group. A climb that runs out of parents finds nothing.
        while (root && root->getName().startsWith("#"))
            root = root->getParent();
        if (root)
            found = findNodeByNameStartsWith(root, root->getName(), &eBezierSplineNode::_TypeInfo);
        if (!found)
            errorf("Cannot find spline attached to actor '%s'", ownerName());
    } else {
        // Each link of the controller chain is checked by type and a wrong one yields null, so a
        // single test at the end covers them all.
        eCtrl<eSRP>* placement = owner->ctrl;
        auto* combine = placement && placement->instanceOf(&eSRPCombineCtrl::_TypeInfo)
                            ? static_cast<eSRPCombineCtrl*>(placement)
                            : nullptr;
        eCtrl<ePoint3>* position = combine ? combine->getPosCtrl() : nullptr;
        auto* constrain = position && position->instanceOf(&ePathConstrainCtrl::_TypeInfo)
                              ? static_cast<ePathConstrainCtrl*>(position)
                              : nullptr;
        found = constrain ? constrain->getPath() : nullptr;
        if (!found)
            errorf("Cannot find pathConstrainCtrl attached to actor '%s'", ownerName());
    }
    // found needs no null test here, as a failed lookup has ended in a fatal error above; the type
    // is still checked because a constraint's path may be another kind of node.
    if (!found->instanceOf(&eBezierSplineNode::_TypeInfo))
        errorf("eSplineBase::begin splineNode is not eBezierSplineNode. Referenced from actor '%s'", ownerName());
    return static_cast<eBezierSplineNode*>(found);
}

void eSplineBase::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    spline = nullptr;
    if (useDefaultSpline && owner) {
        const eString key = getName() + ".takeSplineFromCtrl";
        takeSplineFromCtrl = state ? state->getBoolProp(*key, false) : false;
        spline = findSpline();
    }
    // t must be 0 before the placement below, which reads it.
    t = 0.0f;
    prevT = 0.0f;
    if (spline)
        setActorPosAndRot();
}

int eSplineBase::getStatus(const eString& statusName, eObject* argument)
{
    if (statusName == "isAtNavi") {
        if (!spline)
            return 0;
        const eString knot =
            argument && argument->instanceOf(&eString2::_TypeInfo) ? static_cast<eString2*>(argument)->text : eString();
        return naviPointPassed() == knot;
    }
    // Exact equality works because setAtEnd and the walker's clamp store 1 itself.
    if (statusName == "isAtEnd")
        return t == 1.0f;
    return Gadget::getStatus(statusName, argument);
}

eString eSplineBase::naviPointPassed() const
{
    if (!spline)
        return eString();
    // The two are sorted so that a backward move works too: going from 0.6 to 0.4 asks for the
    // span 0.4 to 0.6.
    const float lo = prevT < t ? prevT : t;
    const float hi = prevT < t ? t : prevT;
    return spline->getNaviPoint(lo, hi);
}

void eSplineBase::enter(State*) {}

void eSplineBase::update(eAnimate*)
{
    prevT = t;
}

void eSplineBase::restart()
{
    t = 0.0f;
    prevT = 0.0f;
}

int eSplineBase::handler(eObject* self, eMsg* msg)
{
    // self may be null for an enum query, so that branch does not touch base.
    auto* base = static_cast<eSplineBase*>(self);
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumStatus("isAtNavi", &eString2::_TypeInfo);
            e->enumStatus("isAtEnd", nullptr);
            e->enumProperty("takeSplineFromCtrl", nullptr, true);
            e->enumMsg("setSpline", &eBezierSplineNode::_TypeInfo);
            e->enumMsg("setAtEnd", nullptr);
            e->enumAutoBProp3("useDefaultSpline", USE_DEFAULT_SPLINE, true);
        }
        return eObject::handler(self, msg);
    }
    if (base && msg->name == "setAtEnd") {
        base->t = 1.0f;
        base->prevT = 1.0f;
        base->setActorPosAndRot();
        return 1;
    }
    if (base && msg->name == "setSpline") {
        // A missing or unfit parameter drops the path, and the placement below then leaves the
        // actor where it is.
        eRefCounter* p = msg->instanceOf(&eRefMsg::_TypeInfo) ? static_cast<eRefMsg*>(msg)->param : nullptr;
        // The script compiler checked the class; anything else is no path.
        base->spline = p && p->instanceOf(&eBezierSplineNode::_TypeInfo) ? static_cast<eBezierSplineNode*>(p) : nullptr;
        base->t = 0.0f;
        base->prevT = 0.0f;
        base->setActorPosAndRot();
        return 1;
    }
    return eObject::handler(self, msg);
}
