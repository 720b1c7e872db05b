// The square's bone gadgets (level 2). Each is an actor whose skeleton and
// body tools/herobuild builds from the text laid out on the disc under
// characters/<name>/, with a script of its own under scripts/. The hero
// starts at (0, 220) facing -y, towards the basin:
// - the heron (scripts/heron.def) at (140, 60) faces the start and turns
//   its head ("Dummy01") towards the hero;
// - the turret (scripts/turret.def) at (-150, 60) faces the start too and
//   turns its gun with the stick; a zone before it shows the sight when
//   the hero comes;
// - the drawbridge (scripts/drawbridge.def) at (220, -200) stands raised
//   until the hero comes into the zone before it, on the basin's side, then
//   its leaf is lowered;
// - the weathervane (scripts/weathervane.def) at (0, -160), beyond the
//   basin, turns towards whichever of its three flags (scripts/vaneFlag.def:
//   one behind the start, one either side of the vane) lies nearest in
//   direction to the hero, its arrow banking as it turns, and makes the
//   flag it reached wave;
// - the tower clock (scripts/towerClock.def) at (-340, 100), by the edge,
//   shows the time on its face towards the basin (+x) and, mirrored, on its
//   back.
// The pieces stand off the hero's ways across the square and collide with
// nothing.
#include "mkscene_bones.h"

#include "mkscene_cameras.h"

#include "herobuild/heroBuild.h"

#include "core/Quat.h"
#include "dvd/dvd.h"
#include "scene/Scene.h"
#include "script/Actor.h"

#include <string>

namespace mkscene {

namespace {

// A quarter turn about z in 16-bit angle units.
constexpr int kQuarter = 16384;

Actor* boneActor(eScene* scene, const char* character, const char* name, const char* script, const ePoint3& at,
                 int turn)
{
    Actor* actor = herobuild::build(herobuild::read(DVDHostRoot() + "/output/characters/" + character), name);
    scene->attachChild(actor, -1);
    actor->local = actor->setWorld(eSRP(eQuat(ePoint3(0, 0, 1), turn, true), at, 1.0f));
    actor->setInitialSRP(actor->local);
    actor->setScriptName((std::string("scripts/") + script + ".def").c_str());
    return actor;
}

// Bones that a gadget alone turns: no track of theirs overrides it.
void scriptsAlone(Actor* actor, std::initializer_list<const char*> bones)
{
    for (const char* bone : bones)
        static_cast<eTransform*>(actor->findNode(eString(bone)))->ctrl = nullptr;
}

} // namespace

void boneGadgets(eScene* square)
{
    // Turned half a turn: their fronts (-y) face the hero's start.
    boneActor(square, "heron", "heron", "heron", ePoint3(140, 60, 0), 2 * kQuarter);
    Actor* turret = boneActor(square, "turret", "turret", "turret", ePoint3(-150, 60, 0), 2 * kQuarter);
    zoneTelling(square, turret, "turretZone", ePoint3(-150, 130, 0), "sight");

    Actor* bridge = boneActor(square, "bridge", "drawbridge", "drawbridge", ePoint3(220, -200, 0), 0);
    zoneTelling(square, bridge, "drawbridgeZone", ePoint3(220, -110, 0), "lower");

    // The vane turns its whole actor: its placement is the gadget's.
    Actor* vane = boneActor(square, "vane", "weathervane", "weathervane", ePoint3(0, -160, 0), 0);
    vane->ctrl = nullptr;
    const struct {
        const char* name;
        ePoint3 at;
    } flags[] = {{"vaneFlag1", ePoint3(0, 330, 0)}, {"vaneFlag2", ePoint3(330, -160, 0)}, {"vaneFlag3", ePoint3(-330, -160, 0)}};
    for (const auto& f : flags)
        boneActor(square, "flag", f.name, "vaneFlag", f.at, 0);

    // Unturned, so that the hands' rest is their bind pose.
    Actor* clock = boneActor(square, "clock", "towerClock", "towerClock", ePoint3(-340, 100, 0), 0);
    scriptsAlone(clock, {"+Sekundy", "+Minuty", "+Godziny", "+SekundyLustro", "+MinutyLustro", "+GodzinyLustro"});
}

} // namespace mkscene
