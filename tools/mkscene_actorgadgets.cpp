// The square's actor-gadget yard (level 2): a floor of its own east of the
// square and 8,000 below it (centred on kYard), out of the ways and views of
// the square's runs, with its start mark "agStart" at its south end, the
// hero facing north (-y). Its actors, under the group "actorGadgets", each with a script
// of its own under scripts/:
// - the crate "agCrate" (agCrate.def) just ahead of the start, beside the
//   hero's way, a simple rigid body that slides and spins away from whoever
//   touches it;
// - the critter "agCritter" (agCritter.def) up in the yard's north-west
//   corner, which on "fly" flies to a point above the hero, shrinking;
// - the pad "agPad" (agPad.def) east of the crate, bouncing for ever;
// - the porter "agPorter" (agPorter.def), carrying on its hand what asks to
//   be carried, its empty hook "env" shown while it carries nothing, and
//   the lantern "agLantern" (agLantern.def) beside it, which on "pickUp"
//   asks the porter to carry it;
// - the gate "agGate" (agGate.def) at the north end, which on "open" rumbles
//   the pad for a while and then is gone;
// - the lock "agLock" (agLock.def) beside the gate, whose buttons ("cross",
//   "circle", "quad", "tri") must come in the order x o q t; then it opens
//   the gate.
#include "mkscene_actorgadgets.h"

#include "mkscene_build.h"
#include "mkscene_modes.h"

#include "meshbuild/meshBuild.h"

#include "core/Quat.h"
#include "render/TriMesh.h"
#include "scene/Pivot.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "script/Actor.h"

namespace mkscene {

namespace {

const eQuat kIdentity(0, 0, 0, 1);
const ePoint3 kYard(1100, 1000, -8000);
const char* const kBrick = "levels/demo/brick.tga";

eTriMesh* piece(const std::string& name, eGroup* parent, SavableGeoSet* set, const ePoint3& at, Tint tint)
{
    return surface(name, parent, set, eSRP(kIdentity, at, 1.0f), 0, kBrick, tint);
}

Actor* actorAt(eGroup* parent, const char* name, const ePoint3& offset, const char* script)
{
    return scriptedActor(parent, name, kYard + offset, script);
}

} // namespace

void actorGadgetYard(eScene* square)
{
    auto* yard = new eGroup("actorGadgets", square);
    piece("agFloor", yard, meshbuild::floor(500, 500, 5), kYard, Tint{170, 160, 150});
    mark("agStart", yard, kYard + ePoint3(0, 200, 0));

    // Its box reaches below the floor, so that the ground probe finds it.
    // The hero's hull passes through it: what pushes it is the touch.
    Actor* crate = scriptedBody(yard, "agCrate", "scripts/agCrate.def", kYard + ePoint3(-110, 130, 0),
                                meshbuild::cube(25), 25, eBox3(ePoint3(-45, -45, -20), ePoint3(45, 45, 80)));
    crate->setNoCollisionFlags(0x00FF);

    Actor* critter = actorAt(yard, "agCritter", ePoint3(-180, -150, 160), "scripts/agCritter.def");
    // It flies over the hero's head: nothing of it stands in his way.
    piece("agCritterBody", critter, meshbuild::cube(10), ePoint3(0, 0, 0), Tint{90, 200, 90})->setNoCollisionFlags(0x00FF);

    Actor* pad = actorAt(yard, "agPad", ePoint3(140, 60, 0), "scripts/agPad.def");
    piece("agPadTop", pad, meshbuild::cube(20), ePoint3(0, 0, 10), Tint{220, 200, 60});

    Actor* porter = actorAt(yard, "agPorter", ePoint3(-180, -60, 0), "scripts/agPorter.def");
    piece("agPorterBody", porter, meshbuild::column(12, 90, 2), ePoint3(0, 0, 0), Tint{120, 90, 160});
    auto* hand = new eTransform("hand", porter);
    hand->local = hand->setWorld(eSRP(kIdentity, kYard + ePoint3(-180, -60, 0) + ePoint3(25, 0, 80), 1.0f));
    hand->local.position = ePoint3(25, 0, 80);
    piece("env", hand, meshbuild::cube(4), ePoint3(0, 0, -6), Tint{60, 60, 60});
    Actor* lantern = actorAt(yard, "agLantern", ePoint3(-130, -20, 0), "scripts/agLantern.def");
    // Carried, it hangs where the hand is.
    lantern->flags |= PIVOT_SRP_INHERIT;
    piece("agLanternBody", lantern, meshbuild::cube(8), ePoint3(0, 0, 8), Tint{250, 230, 120});

    Actor* gate = actorAt(yard, "agGate", ePoint3(0, -200, 0), "scripts/agGate.def");
    piece("agGateLeaf", gate, meshbuild::wall(120, 90, 2), ePoint3(0, 0, 0), Tint{150, 70, 50});
    Actor* lock = actorAt(yard, "agLock", ePoint3(100, -180, 0), "scripts/agLock.def");
    piece("agLockPost", lock, meshbuild::column(8, 50, 1), ePoint3(0, 0, 0), Tint{70, 110, 170});
}

} // namespace mkscene
