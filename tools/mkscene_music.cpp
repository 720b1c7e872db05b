#include "mkscene_music.h"

#include "scene/Scene.h"
#include "scene/Transform.h"
#include "scene/Zone.h"
#include "scene/actions.h"
#include "script/Actor.h"

namespace mkscene {

namespace {

const eQuat kNoTurn(0, 0, 0, 1);
// The zone stands far east of every course, where no recorded run leads the
// hero: the sounds its actor starts draw from the shared generator. Its
// sensor keeps the default kind, "Hero", which the hero's script extends and
// the free camera's actor has.
const ePoint3 kZoneAt(12000, 12000, 0);
// The actor (and so its splash) stands 640 units north of the zone: the
// splash is heard at half its volume from there.
const ePoint3 kActorAt(12000, 12640, 0);

} // namespace

void levelMusic(eScene* scene)
{
    auto* actor = new Actor("music");
    scene->attachChild(actor, -1);
    actor->local = actor->setWorld(eSRP(kNoTurn, kActorAt, 1.0f));
    actor->setScriptName("scripts/music.def");
    actor->resume();

    auto* zone = new eBoxZone(eBox3(ePoint3(-60, -60, -60), ePoint3(60, 60, 160)));
    zone->setName("musicZone");
    auto* place = new eTransform("musicZonePlace", scene);
    place->local = place->setWorld(eSRP(kNoTurn, kZoneAt, 1.0f));
    place->attachChild(zone, -1);
    eAction come(actor, "switchSong", nullptr, 0.0f, false);
    zone->addEnterAction(come);
}

} // namespace mkscene
