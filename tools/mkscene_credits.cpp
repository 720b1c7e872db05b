// Level 3's credits. An actor with no body of its own holds the credits
// gadget; it waits for "rollCredits", which a box zone sends when an actor
// comes in (far out east of the level's content, where no other flight
// goes) and which tools may send it directly. When the last line has left
// the screen the actor asks for the hub through its level changer.
#include "mkscene_credits.h"

#include "core/Point.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "scene/Zone.h"
#include "scene/actions.h"
#include "script/Actor.h"

namespace creditsscene {

namespace {

const eQuat kNoTurn(0, 0, 0, 1);
// East of the lake's edge (2,300) and of the snow slope's (west) side.
const ePoint3 kZoneAt(3000, 0, 0);
const eBox3 kZoneBox(ePoint3(-100, -100, -50), ePoint3(100, 100, 400));

} // namespace

void build(eScene* scene)
{
    auto* actor = new Actor(kActor);
    scene->attachChild(actor, -1);
    actor->local = actor->setWorld(eSRP(kNoTurn, ePoint3(0, 0, 0), 1.0f));
    actor->setInitialSRP(actor->local);
    actor->setScriptName(kScript);
    // Without tracks of its own its script runs only while it is not paused.
    actor->resume();

    auto* place = new eTransform("creditsZonePlace", scene);
    place->local = place->setWorld(eSRP(kNoTurn, kZoneAt, 1.0f));
    auto* zone = new eBoxZone(kZoneBox);
    zone->setName("creditsZone");
    place->attachChild(zone, -1);
    eAction start(actor, kStart, nullptr, 0.0f, true);
    zone->addEnterAction(start);
}

} // namespace creditsscene
