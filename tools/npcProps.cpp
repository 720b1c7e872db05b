/*
 * Tells whether an actor is one of the moving props and describes its present state as short text,
 * with its position. The kind is found by asking the actor for one gadget type after another; the
 * first one present decides which text is made. That text is also the test for being a prop, so a
 * new kind needs only a branch that returns something non-empty.
 */
#include "npcProps.h"

#include "labText.h"

#include "ai/Boids.h"
#include "ai/Butterfly.h"
#include "game/combat/Gravity.h"
#include "game/combat/eKolec.h"
#include "game/combat/eSwitelikPim.h"
#include "game/combat/floatCtrlObject.h"
#include "script/Actor.h"

#include <cstdio>

namespace {

// Null when the actor has no such gadget, which the callers use as their test.
template <class T>
T* gadgetOf(Actor* actor)
{
    return static_cast<T*>(actor->findGadget(&T::_TypeInfo));
}

// "<word> <value>", the value as the CSV shows numbers.
std::string withValue(const char* word, float value)
{
    char s[64];
    std::snprintf(s, sizeof s, "%s %.3f", word, shown(value));
    return s;
}

// The flags are tried in order, so the first one set wins; "-" keeps the text non-empty for
// isProp.
std::string butterflyPhase(const eButterfly& b)
{
    return b.flying ? "flying" : b.descending ? "descending" : b.resting ? "resting" : b.takingOff ? "takingOff" : "-";
}

std::string gravitationPhase(const eGravitation& g)
{
    const char* word = g.onTheFloor ? "onFloor" : "falling";
    return g.castShadow ? withValue(word, g.shadowOpacity) : word;
}

// Sinking goes before emerging, and the hero's presence is added to either: "sinking heroOn".
std::string floatPhase(const eFloatObject& f)
{
    const char* wave = f.sinking ? "sinking" : f.emerging ? "emerging" : "afloat";
    return f.heroOn ? std::string(wave) + " heroOn" : wave;
}

// A moving drift counts as drifting only while forced or with the hero aboard; the parameter is
// printed in both cases.
std::string raftPhase(const eFloatCtrlObject& r)
{
    return withValue(r.drift.moving && (r.drift.forceFloat || r.heroOn) ? "drifting" : "moored", r.drift.parameter);
}

std::string fireflyPhase(const eSwitelikPim& f)
{
    return !f.enabled ? "off" : f.attached ? withValue("circling", f.radius) : "flying";
}

} // namespace

bool isProp(Actor* actor)
{
    return !propPhase(actor).empty();
}

// A shoal is placed at the mean of its boids: two at x 2 and 4 give 3. An empty one uses the
// actor's own position, which avoids dividing by zero.
ePoint3 propPosition(Actor* actor)
{
    const eBoids* shoal = gadgetOf<eBoids>(actor);
    if (!shoal || shoal->boids.count == 0)
        return actor->world.position;
    ePoint3 sum(0, 0, 0);
    for (const eBoids::Boid& b : shoal->boids)
        sum = sum + (b.actor ? b.actor->local.position : ePoint3(0, 0, 0));
    return sum * (1.0f / float(shoal->boids.count));
}

std::string propPhase(Actor* actor)
{
    if (const eButterfly* b = gadgetOf<eButterfly>(actor))
        return butterflyPhase(*b);
    if (const eBoids* shoal = gadgetOf<eBoids>(actor))
        return std::to_string(shoal->boids.count) + " boids";
    if (const eSwitelikPim* f = gadgetOf<eSwitelikPim>(actor))
        return fireflyPhase(*f);
    if (const eKolec* k = gadgetOf<eKolec>(actor))
        return withValue(k->rotating ? "swinging" : "still", k->angle);
    if (const eGravitation* g = gadgetOf<eGravitation>(actor))
        return gravitationPhase(*g);
    // The raft is a floating object too: asked first.
    if (const eFloatCtrlObject* r = gadgetOf<eFloatCtrlObject>(actor))
        return raftPhase(*r);
    if (const eFloatObject* f = gadgetOf<eFloatObject>(actor))
        return floatPhase(*f);
    // Empty means no known gadget, which isProp reads as not a prop.
    return std::string();
}
