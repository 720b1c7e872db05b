#include "mkscene_music.h"

#include "scene/Scene.h"
#include "scene/Transform.h"
#include "scene/Zone.h"
#include "scene/actions.h"
#include "script/Actor.h"

namespace mkscene {

namespace {

const eQuat kNoTurn(0, 0, 0, 1);
// The zone stands high in the air above the free camera's start, where no
// recorded run leads the hero or the camera (the sounds its actor starts
// draw from the shared generator) and where the free camera comes by rising
// for a second. It is 6,000 tall, so that a camera rising faster still
// spends frames inside it. Its sensor keeps the default kind, "Hero", which
// the hero's script extends and the free camera's actor has.
const ePoint3 kZoneAt(0, -300, 12000);
const eBox3 kZoneBox(ePoint3(-1000, -1000, -3000), ePoint3(1000, 1000, 3000));
// The actor (and so its splash) stands 640 units north of the zone's middle:
// the splash is heard at half its volume from there.
const ePoint3 kActorAt(0, 340, 12000);

} // namespace

void levelMusic(eScene* scene)
{
    auto* actor = new Actor("music");
    scene->attachChild(actor, -1);
    actor->local = actor->setWorld(eSRP(kNoTurn, kActorAt, 1.0f));
    actor->setScriptName("scripts/music.def");
    actor->resume();

    auto* zone = new eBoxZone(kZoneBox);
    zone->setName("musicZone");
    auto* place = new eTransform("musicZonePlace", scene);
    place->local = place->setWorld(eSRP(kNoTurn, kZoneAt, 1.0f));
    place->attachChild(zone, -1);
    eAction come(actor, "switchSong", nullptr, 0.0f, false);
    zone->addEnterAction(come);
}

} // namespace mkscene
