// The square's bone gadgets (level 2). Each is an actor whose skeleton and
// body tools/herobuild builds from the text laid out on the disc under
// characters/<name>/, with a script of its own under scripts/. The hero
// starts at (0, 220) facing -y, towards the basin:
// - the heron (scripts/heron.def) at (150, 20) faces the start and turns
//   its head ("Dummy01") towards the hero;
// - the turret (scripts/turret.def) at (-60, -360), beyond the basin and
//   facing it, turns its gun with the stick; a zone before it shows the
//   sight when the hero comes;
// - the drawbridge (scripts/drawbridge.def) at (150, -330) stands raised
//   until the hero comes into a zone at (180, -120), on the way round the
//   basin, then its leaf is lowered;
// - the weathervane (scripts/weathervane.def) at (-70, -110), beyond the
//   basin, turns towards whichever of its three flags (scripts/vaneFlag.def:
//   one beside the start, one either side of the vane) lies nearest in
//   direction to the hero, its arrow banking as it turns, and makes the
//   flag it reached wave;
// - the tower clock (scripts/towerClock.def) at (-340, -60), by the edge,
//   shows the time on its face towards the basin (+x) and, mirrored, on its
//   back.
// The pieces collide with nothing, so that the hero's ways across the square
// stay as they were.
#include "mkscene_bones.h"

#include "mkscene_cameras.h"

#include "herobuild/heroBuild.h"

#include "core/Quat.h"
#include "dvd/dvd.h"
#include "collision/ALBox.h"
#include "scene/Scene.h"
#include "script/Actor.h"

#include <string>

namespace mkscene {

namespace {

// A quarter turn about z in 16-bit angle units.
constexpr int kQuarter = 16384;

// The bodies' meshes collide by default: these pieces stand in the hero's
// way nowhere, and nothing finds them by their boxes.
class CollideWithNothing : public eTraverseAction {
public:
    int action(eNode* node) override
    {
        node->setNoCollisionFlags(0x00FF);
        node->setALBox(nullptr);
        return 0;
    }
};

// Bones that a gadget alone turns: no track of theirs overrides it.
void scriptsAlone(Actor* actor, std::initializer_list<const char*> bones)
{
    for (const char* bone : bones)
        static_cast<eTransform*>(actor->findNode(eString(bone)))->ctrl = nullptr;
}

} // namespace

Actor* boneActor(eScene* scene, const char* character, const char* name, const char* script, const ePoint3& at,
                 int turn)
{
    Actor* actor = herobuild::build(herobuild::read(DVDHostRoot() + "/output/characters/" + character), name);
    scene->attachChild(actor, -1);
    actor->local = actor->setWorld(eSRP(eQuat(ePoint3(0, 0, 1), turn, true), at, 1.0f));
    actor->setInitialSRP(actor->local);
    actor->setScriptName((std::string("scripts/") + script + ".def").c_str());
    CollideWithNothing apart;
    actor->traverse(apart);
    return actor;
}

void boneGadgets(eScene* square)
{
    // Turned half a turn: their fronts (-y) face the hero's start.
    boneActor(square, "heron", "heron", "heron", ePoint3(150, 20, 0), 2 * kQuarter);
    Actor* turret = boneActor(square, "turret", "turret", "turret", ePoint3(-60, -360, 0), 2 * kQuarter);
    zoneTelling(square, turret, "turretZone", ePoint3(-60, -290, 0), "sight");

    Actor* bridge = boneActor(square, "bridge", "drawbridge", "drawbridge", ePoint3(150, -330, 0), 0);
    zoneTelling(square, bridge, "drawbridgeZone", ePoint3(180, -120, 0), "lower");

    // The vane turns its whole actor: its placement is the gadget's.
    Actor* vane = boneActor(square, "vane", "weathervane", "weathervane", ePoint3(-70, -110, 0), 0);
    vane->ctrl = nullptr;
    const struct {
        const char* name;
        ePoint3 at;
    } flags[] = {{"vaneFlag1", ePoint3(300, 360, 0)}, {"vaneFlag2", ePoint3(330, -160, 0)}, {"vaneFlag3", ePoint3(-330, -160, 0)}};
    for (const auto& f : flags)
        boneActor(square, "flag", f.name, "vaneFlag", f.at, 0);

    // Unturned, so that the hands' rest is their bind pose.
    Actor* clock = boneActor(square, "clock", "towerClock", "towerClock", ePoint3(-340, -60, 0), 0);
    scriptsAlone(clock, {"+Sekundy", "+Minuty", "+Godziny", "+SekundyLustro", "+MinutyLustro", "+GodzinyLustro"});
}

} // namespace mkscene
