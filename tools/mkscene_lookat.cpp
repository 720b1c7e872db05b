// The square's look-at yard (level 2), far west of the square so that the
// square's runs and shows do not see it: a floor 600 wide round kYard and
// on it, the hero's start "lookStart" at its north edge facing south (-y):
// - the villager, the gaffer (scripts/gaffer.def), west of the path,
//   turns his head towards the hero as he passes;
// - the sign (scripts/lookSign.def) east of the path: the zone before it
//   says "near" as the hero comes and "far" as he leaves, and while he is
//   in it the sign insists on being looked at: the hero's head turns to its
//   board;
// - the strider (scripts/strider.def) at the path's south end: the zone
//   beside it says "mount", and it carries the hero on its saddle for four
//   seconds, swaying, then lets him down.
// The bodies are built by tools/herobuild from the text under characters/.
#include "mkscene_lookat.h"

#include "mkscene_bones.h"
#include "mkscene_build.h"
#include "mkscene_cameras.h"

#include "meshbuild/meshBuild.h"

#include "core/Quat.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "scene/Zone.h"
#include "scene/actions.h"
#include "script/Actor.h"

namespace mkscene {

namespace {

const ePoint3 kYard(-1400, 0, 0);
constexpr int kHalfTurn = 32768;

} // namespace

void lookAtYard(eScene* square)
{
    auto* yard = new eGroup("lookYard", square);
    surface("lookYardFloor", yard, meshbuild::floor(600, 600, 6), eSRP(eQuat(0, 0, 0, 1), kYard, 1.0f), 0,
            "levels/demo/brick.tga", Tint{170, 160, 140});
    auto* start = new eTransform("lookStart", yard);
    start->local = start->setWorld(eSRP(eQuat(0, 0, 0, 1), kYard + ePoint3(0, 240, 0), 1.0f));

    // Turned half a turn: their fronts (-y) face the coming hero.
    boneActor(square, "gaffer", "gaffer", "gaffer", kYard + ePoint3(-110, 80, 0), kHalfTurn);
    Actor* sign = boneActor(square, "signpost", "lookSign", "lookSign", kYard + ePoint3(110, -20, 0), kHalfTurn);
    zoneTelling(square, sign, "lookSignZone", kYard + ePoint3(20, 20, 0), "near");
    // Leaving the same zone, the hero is let go.
    if (auto* zone = dynamic_cast<eZone*>(square->findNode(eString("lookSignZone")))) {
        eAction leave(sign, "far", nullptr, 0.0f, false);
        zone->addLeaveAction(leave);
    }
    Actor* strider = boneActor(square, "strider", "strider", "strider", kYard + ePoint3(0, -200, 0), 0);
    zoneTelling(square, strider, "striderZone", kYard + ePoint3(0, -110, 0), "mount");
}

} // namespace mkscene
