// What the court's throwers throw, and the throwers themselves (mkscene).
#pragma once

class eGroup;
class eNPCMap;

namespace mkscene {

// Saves the thrown things under the build path: the balloon bomb's
// crosshair "bomba_celownik.ar" (one flat quad) and the actors the egg
// factories copy, each with its script: "objects/egg.ar" (the hero's
// egg), "objects/hunterBullet.ar" and "objects/balloonBomb.ar". Called
// while no scene is current, so that their boxes belong to none. Answers
// false when one was not saved.
bool saveProjectileFiles();

// The court's north-east throwers, creatures of its walk map: a hunter
// shooting bullets at the hero and a bomber on the platform throwing
// balloon bombs; and the mark "projectilesStart" under `world`, where the
// run that meets them starts the hero.
void projectileThrowers(eNPCMap* map, eGroup* world);

} // namespace mkscene
