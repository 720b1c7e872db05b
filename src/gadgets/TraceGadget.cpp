/*
 * Casts a probe from a node of the owning actor when a script sends "trace" with a length, and
 * answers statuses from what the probe met. Entering a state resolves the start node; a trace then
 * builds its segment in world space, aims or shortens it, and runs it against the colliders. The
 * result stays in the shared probe until the next trace, and since the update does nothing, it
 * does not follow the actor between traces.
 */
#include "gadgets/TraceGadget.h"

#include "core/Application.h"
#include "core/messages.h"
#include "script/Actor.h"
#include "script/State.h"

#include <cmath>

E_REGISTER_CLASS(eTraceGadget, 0x3bd8476a, Gadget, &eTraceGadget::handler)

static GadgetMembers traceGadgetMembers(
    &eTraceGadget::_TypeInfo,
    {
        gadgetMember<&eTraceGadget::traceAxis>(eTraceGadget::TRACE_AXIS_KEY),
        gadgetMember<&eTraceGadget::clampToTargetDistance>(eTraceGadget::CLAMP_KEY),
        gadgetMember<&eTraceGadget::excludeHero>(eTraceGadget::EXCLUDE_HERO_KEY),
        gadgetMember<&eTraceGadget::targetZOffset>(eTraceGadget::TARGET_Z_OFFSET_KEY),
        gadgetMember<&eTraceGadget::interpolationFactorAtStart>(eTraceGadget::INTERPOLATION_KEY),
        gadgetMember<&eTraceGadget::autotargetingZ>(eTraceGadget::AUTOTARGETING_Z_KEY),
    });

namespace {

// The placement a node has in the world: its own for a transform, else that
// of the nearest transform above it.
const eSRP* worldOf(eNode* node)
{
    if (auto* t = dynamic_cast<eTransform*>(node))
        return &t->getWorldSRP();
    // A null node fails the cast above and ends at the null return, so callers need not test it
    // first.
    if (eTransform* t = node ? node->getParentTransform() : nullptr)
        return &t->getWorldSRP();
    return nullptr;
}

// v divided by its length, unchanged when that is 0.
ePoint3 unit(const ePoint3& v)
{
    const float l = v.length();
    return l != 0.0f ? ePoint3(v.x / l, v.y / l, v.z / l) : v;
}

} // namespace

eTraceGadget::eTraceGadget() = default;
eTraceGadget::~eTraceGadget() = default;

void eTraceGadget::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
}

void eTraceGadget::enter(State* state)
{
    Actor* a = owner;
    // A start node that is still set is kept, whatever "startPoint" a later state names. The
    // reference is weak, so once the node has died the next enter looks it up again.
    if (startNode || !a)
        return;
    const eString key = name + ".startPoint";
    const char* boneName = state ? state->getStringProp(*key, "") : "";
    if (!boneName || !*boneName) {
        startNode = a;
        return;
    }
    eNode* found = a->findNode(eString(boneName));
    if (!found)
        error("Cannot find bone %s in actor ", boneName);
    startNode = found;
}

void eTraceGadget::update(eAnimate*) {}

ePoint3 eTraceGadget::axisOf(float code)
{
    static const ePoint3 axes[6] = {ePoint3(1, 0, 0),  ePoint3(-1, 0, 0), ePoint3(0, 1, 0),
                                    ePoint3(0, -1, 0), ePoint3(0, 0, 1),  ePoint3(0, 0, -1)};
    // Truncated toward zero: 2.9 is 2, -0.5 is 0.
    if (!(code > -1.0f && code < 6.0f))
        return ePoint3(0, 0, 0);
    return axes[int(code)];
}

void eTraceGadget::trace(float length)
{
    // The reset comes before the early return, so a trace that cannot be made does not leave the
    // previous result for the statuses.
    probe.reset();
    Actor* a = owner;
    const eSRP* from = worldOf(startNode ? startNode.get() : a);
    if (!a || !from)
        return;
    const ePoint3 s = from->position;
    ePoint3 e;
    eTransform* hero =
        dynamic_cast<eTransform*>(eApplication::_Current ? eApplication::_Current->getHero() : nullptr);
    // The vertical mode runs along world z whatever the node's rotation, and skips all aiming and
    // clamping below. A negative length probes downward.
    if (traceAxis == kVertical) {
        e = s + ePoint3(0, 0, length);
    } else {
        // Only the node's rotation is applied, not its scale, so the length is in world units.
        e = s + from->rotation * axisOf(traceAxis) * length;
        const ePoint3 h = hero ? hero->getWorldSRP().position + ePoint3(0, 0, targetZOffset) : ePoint3(0, 0, 0);
        // Any positive factor puts the end on the hero's point itself; its size does not matter.
        // Without a hero the end along the axis stays.
        if (interpolationFactorAtStart > 0.0f) {
            if (hero)
                e = h;
        } else if (autotargetingZ) {
            // Only the end's height is aimed; x and y keep the reach along the axis. With length
            // 10 along world +x and the hero's point 3 across and 4 up, the unit z is 0.8 and the
            // end lies at (10, 0, 8) from the start.
            if (hero)
                e.z = s.z + unit(h - s).z * length;
        } else {
            e.z += targetZOffset;
        }
        if (clampToTargetDistance && hero) {
            // Clamping keeps the direction and only applies when the hero's point is nearer than
            // the requested length: at distance 4 with length 10, the segment becomes 4 long.
            const float d = (h - s).length();
            if (d < length)
                e = s + unit(e - s) * d;
        }
    }
    probe.start = s;
    probe.end = e;
    probe.skipWater = probe.skipHurting = false;
    probe.ceilingThreshold = probe.groundThreshold = e.z;
    // Asked afresh each trace: clearing the flag brings the hero back.
    probe.excludedNode = excludeHero ? hero : nullptr;
    probe.iterateColliders(a->getALBox());
}

int eTraceGadget::getStatus(const eString& status, eObject* argument)
{
    // A type of -1 stands for nothing met. The sign is tested before the water bit because -1 as
    // unsigned has every bit set and would pass as water. Ceilings count only for "isCollision".
    const int g = probe.groundType, c = probe.ceilingType;
    if (status == "isWaterPoint")
        return g >= 0 && (uint32_t(g) & SURFACE_WATER) != 0;
    if (status == "isAnyPoint")
        return g >= 0;
    if (status == "isCollision")
        return g != -1 || c != -1;
    return Gadget::getStatus(status, argument);
}

int eTraceGadget::handler(eObject* self, eMsg* msg)
{
    if (msg->instanceOf(&eEnumMsg::_TypeInfo)) {
        auto* e = static_cast<eEnumMsg*>(msg);
        e->enumProperty("startPoint", nullptr, true);
        e->enumStatus("isWaterPoint", nullptr);
        e->enumStatus("isAnyPoint", nullptr);
        e->enumStatus("isCollision", nullptr);
        e->enumMsg("trace", &eFloat::_TypeInfo);
        e->enumAutoFProp3("traceAxsis", TRACE_AXIS_KEY, -1.0f);
        e->enumAutoBProp3("clampTraceToTargetDistant", CLAMP_KEY, false);
        e->enumAutoBProp3("excludeHero", EXCLUDE_HERO_KEY, false);
        e->enumAutoFProp3("targetZOffset", TARGET_Z_OFFSET_KEY, 0.0f);
        e->enumAutoFProp3("interpolationFactorAtStart", INTERPOLATION_KEY, 0.0f);
        e->enumAutoBProp3("autotargetingZ", AUTOTARGETING_Z_KEY, false);
        return eObject::handler(self, msg);
    }
    if (msg->name == "trace")
        if (auto* g = dynamic_cast<eTraceGadget*>(self)) {
            // A trace without a length is not made.
            if (const eFloat* f = refParam<eFloat>(msg))
                g->trace(f->value);
            return 1;
        }
    return eObject::handler(self, msg);
}
