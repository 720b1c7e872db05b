/*
 * Moves its owner along a spline while adding a vertical swing, and turns it a little towards
 * where it is going at each update. Begin draws the frequency and takes an ordinal, which fix the
 * shape and phase of swing; update advances the time, asks swing for the height, steps the path
 * parameter and then places and turns the owner. The messages switch it on or off, replace the
 * path or move the parameter, and the next enabled update picks that up.
 */
#include "gadgets/eKalmar.h"

#include "core/Application.h"
#include "core/cameraMath.h"
#include "core/debugKeys.h"
#include "core/messages.h"
#include "core/random.h"
#include "scene/Animate.h"
#include "script/Actor.h"

#include <cmath>

E_REGISTER_CLASS(eKalmar, 0x1234321, Gadget, &eKalmar::handler)

// Registered under Gadget, the class publishes the base's member as well.
static GadgetMembers kalmarMembers(&eKalmar::_TypeInfo,
                                   {
                                       gadgetMember<&eKalmar::useDefaultSpline>(eKalmar::USE_DEFAULT_SPLINE),
                                       gadgetMember<&eKalmar::_zMaxOffset>(eKalmar::Z_MAX_OFFSET_KEY),
                                       gadgetMember<&eKalmar::_zMinOffset>(eKalmar::Z_MIN_OFFSET_KEY),
                                       gadgetMember<&eKalmar::zMaxVelocity>(eKalmar::Z_MAX_VELOCITY_KEY),
                                       gadgetMember<&eKalmar::frequencyBegin>(eKalmar::FREQUENCY_BEGIN_KEY),
                                       gadgetMember<&eKalmar::frequencyOffset>(eKalmar::FREQUENCY_OFFSET_KEY),
                                       gadgetMember<&eKalmar::easeFrom>(eKalmar::EASE_FROM_KEY),
                                       gadgetMember<&eKalmar::easeTo>(eKalmar::EASE_TO_KEY),
                                       gadgetMember<&eKalmar::speed>(eKalmar::SPEED_KEY),
                                       gadgetMember<&eKalmar::useDummy>(eKalmar::USE_DUMMY_KEY),
                                   });

uint32_t eKalmar::_BeginCount = 0;

namespace {

// A 16-bit angle as its signed value, wrapped modulo a turn.
int wrap16(unsigned units)
{
    // Going through 16 bits drops whole turns: 0xC000 comes out as -16384, a quarter turn
    // backwards.
    return int(int16_t(uint16_t(units & 0xFFFFu)));
}

} // namespace

void eKalmar::begin(Actor* actor, State* state)
{
    eSplineBase::begin(actor, state);
    ++_BeginCount;
    // The mask keeps the ordinal from going negative once the count passes 31 bits, and leaves its
    // parity, which swing uses, untouched.
    ordinal = int(_BeginCount & 0x7FFFFFFFu);
    const float u = eRnd::draw();
    // A draw of 0.5 gives frequencyBegin itself. With begin 0.01 and offset 0.004, a draw of 0.25
    // gives 0.01 + 0.004 * 2 * 0.25 = 0.012.
    frequency = frequencyBegin + frequencyOffset * 2.0f * (0.5f - u);
    // A half swing lasts 1 / frequency: nothing else swings.
    if (!(frequency > 0.0f) || std::isinf(frequency))
        error("frequency %g (frequencyBegin %g, frequencyOffset %g): the swing's frequency must be above 0",
              double(frequency), double(frequencyBegin), double(frequencyOffset));
}

void eKalmar::restart()
{
    // The place on the path is kept.
    time = 0.0f;
    // The creature stands still after a restart until "setEnabled" arrives. Its frequency and
    // ordinal are kept too, so the swing repeats with the same phase.
    enabled = false;
}

eQuat eKalmar::computeRotation(const ePoint3& d)
{
    // A heading along -Y has atan2 = pi, or 0x8000 units, which leaves a turn of 0; a heading
    // along +Y leaves a half turn.
    const int a = wrap16(0x8000u - unsigned(toAngle16(std::atan2(d.x, d.y))));
    const eQuat Y(ePoint3(0.0f, 0.0f, -1.0f), a, true);
    // Doubling the horizontal length flattens the pitch: a climb of 1 over a run of 1 gives about
    // 27 degrees instead of 45.
    const float pitch = std::atan2(d.z, 2.0f * std::sqrt(d.x * d.x + d.y * d.y));
    const eQuat P(ePoint3(1.0f, 0.0f, 0.0f), wrap16(unsigned(toAngle16(pitch))), true);
    return P * Y;
}

float eKalmar::swing(float at) const
{
    // At frequency 0.01 the half swing H is 100. Time 50 eases 0.5 on the way up, and time 150
    // eases (200 - 150) / 100 = 0.5 on the way down. Odd ordinals mirror the result, so neighbours
    // in begin order move oppositely.
    const float H = 1.0f / frequency;
    const float phase = std::fmod(at, 2.0f * H);
    float e = phase < H ? ease(phase / H, easeFrom, easeTo) : ease((2.0f * H - phase) / H, easeFrom, easeTo);
    if (ordinal & 1)
        e = 1.0f - e;
    return e;
}

void eKalmar::update(eAnimate* animation)
{
    if (!enabled)
        return;
    const float step = animation ? animation->lastStep : 0.0f;
    time += step;
    if (!eApplication::_Current || !eApplication::_Current->getHero())
        return;
    // Without a path (waiting for "setSpline") the creature stays where it is.
    if (!spline)
        return;
    eSplineBase::update(animation);

    const float e = swing(time);
    // Squaring keeps the ends but favours the lower half: with offsets -100 and 100, a swing of
    // 0.5 gives -100 + 0.25 * 200 = -50, not 0.
    _zOffset = _zMinOffset + e * e * (_zMaxOffset - _zMinOffset);
    if (egetKeyToggleCount(0x5C) % 13 == 2) {
        userPName = "currTime*100";
        userPData = 100.0f * t;
        userYName = "100*(_zOffset - _zMinOffset ) / (_zMaxOffset - _zMinOffset)";
        userYData = 100.0f * (_zOffset - _zMinOffset) / (_zMaxOffset - _zMinOffset);
    }

    // Both ways the point is in the path node's own space, as the base
    // places its owner.
    ePoint3 point;
    if (useDummy) {
        // This distance is used as it is, without the step that scales speed in the other branch.
        // At 1 or less the parameter stays put and only the point is read, so the creature still
        // bobs in place.
        const float L = getRelativeCtrlDelta().position.length();
        if (L > 1.0f)
            t = spline->integrate(t, L, point, 1.0f);
        else
            point = spline->getValue(t);
    } else {
        t = spline->integrate(t, speed * step, point, 1.0f);
    }
    // Closes the lap: 1.03 becomes 0.03. The point was already taken, so the wrap affects only the
    // next update.
    t = std::fmod(t, 1.0f);

    const ePoint3 N = point + ePoint3(0.0f, 0.0f, _zOffset);
    eQuat R;
    // Must come before placeOwner, because the direction is measured from the old position to the
    // new one. The tenth applies per update, whatever the step.
    R.slerp(owner->getWorldSRP().rotation, computeRotation(N - owner->getWorldSRP().position), 0.1f);
    placeOwner(N);
    turnOwner(R);
}

int eKalmar::handler(eObject* self, eMsg* msg)
{
    auto* squid = static_cast<eKalmar*>(self);
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumAutoFProp3("zMaxOffset", Z_MAX_OFFSET_KEY, 100.0f);
            e->enumAutoFProp3("zMinOffset", Z_MIN_OFFSET_KEY, -100.0f);
            e->enumAutoFProp3("zMaxVelocity", Z_MAX_VELOCITY_KEY, 30.0f);
            e->enumAutoFProp3("frequencyBegin", FREQUENCY_BEGIN_KEY, 0.01f);
            e->enumAutoFProp3("frequencyOffset", FREQUENCY_OFFSET_KEY, 0.0f);
            e->enumAutoFProp3("easeFrom", EASE_FROM_KEY, 1.0f);
            e->enumAutoFProp3("easeTo", EASE_TO_KEY, 1.0f);
            e->enumAutoFProp3("speed", SPEED_KEY, 25.0f);
            e->enumAutoBProp3("useDummy", USE_DUMMY_KEY, true);
            e->enumMsg("setEnabled", nullptr);
            e->enumMsg("setDisabled", nullptr);
            e->enumMsg("findBestPoint", nullptr);
        }
        return eSplineBase::handler(self, msg);
    }
    if (!squid)
        return eSplineBase::handler(self, msg);
    if (msg->name == "setSpline") {
        // Unlike the base, the place on the path is kept and the creature
        // moves there at its next update.
        eRefCounter* p = msg->instanceOf(&eRefMsg::_TypeInfo) ? static_cast<eRefMsg*>(msg)->param : nullptr;
        // A missing parameter or one of another type clears the path, and the creature then waits
        // where it is.
        squid->spline = p && p->instanceOf(&eBezierSplineNode::_TypeInfo) ? static_cast<eBezierSplineNode*>(p) : nullptr;
        return 1;
    }
    if (msg->name == "findBestPoint") {
        // Changes only the parameter, so the creature joins the path at its next enabled update.
        // Without a path or an owner nothing changes, yet the message still counts as handled.
        if (squid->spline && squid->owner)
            squid->t = squid->spline->findNearestPoint(squid->owner->getWorldSRP().position, 1.0f, false);
        return 1;
    }
    if (msg->name == "setEnabled" || msg->name == "setDisabled") {
        squid->enabled = msg->name == "setEnabled";
        return 1;
    }
    return eSplineBase::handler(self, msg);
}
