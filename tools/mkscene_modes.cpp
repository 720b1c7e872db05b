// The yard of the hero's ground modes on the sample level (mkscene): flat
// decks and slopes of meshes whose materials carry the surface types the
// hero's script turns into his modes, walls round them, and two actors, a
// pushable crate and an egg target.
//
// The yard lies south of the terrain's edge (y = -320), where the way from
// the start past the turntable and the door comes out, and goes down
// southwards in three levels, so that the hero passes each mode on his way.
// The upper deck, 28 below zero like the terrain where it meets it, holds
// the crate (scripts/pushCrate.def) with a wall 65 beyond its far face, so
// that the hero pushes it south until its room test meets the wall. Beyond
// the deck the ice: a flat strip, a slope down 60 (one in two), a long
// strip of ICE_JUMP at its foot and ice again, with the yard's west wall
// beside it for the sliding hero to bounce off. Past a little plain ground
// the swamp slide goes down another 60 to the lower deck, where the egg
// target (scripts/eggTarget.def) stands for the hero to strafe round, with
// the thrower's other marks and the shots beside it (mkscene_eggs.cpp).
#include "mkscene_modes.h"

#include "mkscene_build.h"
#include "mkscene_eggs.h"

#include "meshbuild/meshBuild.h"

#include "collision/ALBox.h"
#include "core/Quat.h"
#include "render/TriMesh.h"
#include "scene/Transform.h"
#include "script/Actor.h"

#include <cstdint>
#include <string>

namespace mkscene {

namespace {

// The three levels, the yard's sides and its near edge; the yard goes
// towards -y.
constexpr float kTop = -28, kMiddle = -88, kBottom = -148;
constexpr float kWest = -70, kEast = 230, kMid = 80, kEdge = -320, kFar = -1260;
constexpr uint32_t kNormal = 0, kIce = 1, kIceJump = 11, kSwampFloor = 0x40000004;

constexpr Tint kPlain{200, 190, 170}, kIceTint{170, 215, 255}, kJumpTint{120, 170, 255}, kSwampTint{90, 120, 60},
    kWallTint{255, 255, 255};

const eQuat kIdentity(0, 0, 0, 1);

} // namespace

Actor* scriptedBody(eGroup* world, const char* name, const char* script, const ePoint3& at, SavableGeoSet* body,
                    float bodyLift, const eBox3& box, uint32_t surfaceType)
{
    auto* actor = new Actor(name);
    world->attachChild(actor, -1);
    actor->local = actor->setWorld(eSRP(kIdentity, at, 1.0f));
    actor->setInitialSRP(actor->local);
    actor->setScriptName(script);
    actor->setNoCollisionFlags(0);
    // Without tracks of its own its script runs only while it is not paused.
    actor->resume();
    actor->setALBox(new eALBox(actor, eBox3(at + box.min, at + box.max)));
    eTriMesh* m = surface(std::string(name) + "Body", actor, body, eSRP(kIdentity, ePoint3(0, 0, bodyLift), 1.0f),
                          surfaceType, "levels/demo/sign.bmp", kWallTint);
    // Found through the actor's box, which moves; a box of its own would not.
    m->setALBox(nullptr);
    return actor;
}

void modesYard(eGroup* world)
{
    deck("modesDeck", world, kWest, kEast, kEdge, -500, kTop, kNormal, kPlain);
    deck("iceTop", world, kWest, kEast, -500, -560, kTop, kIce, kIceTint);
    slope("iceSlope", world, kWest, kEast, -560, -680, kTop, kMiddle, kIce, kIceTint);
    deck("iceJumpStrip", world, kWest, kEast, -680, -840, kMiddle, kIceJump, kJumpTint);
    deck("iceFoot", world, kWest, kEast, -840, -900, kMiddle, kIce, kIceTint);
    deck("swampTop", world, kWest, kEast, -900, -940, kMiddle, kNormal, kPlain);
    slope("swampSlide", world, kWest, kEast, -940, -1060, kMiddle, kBottom, kSwampFloor, kSwampTint);
    deck("modesLowerDeck", world, kWest, kEast, -1060, kFar, kBottom, kNormal, kPlain);

    // The side walls (the ice's bouncing walls), a length for each level
    // from where the slope down to it begins, and across the far end.
    const struct {
        const char* name;
        float from, to, deck;
    } lengths[] = {{"Upper", kEdge, -560, kTop}, {"Middle", -560, -940, kMiddle}, {"Lower", -940, kFar, kBottom}};
    for (const auto& l : lengths) {
        wall(std::string("modesWallWest") + l.name, world, kWest, l.from, kWest, l.to, l.deck);
        wall(std::string("modesWallEast") + l.name, world, kEast, l.from, kEast, l.to, l.deck);
    }
    wall("modesWallFar", world, kWest, kFar, kEast, kFar, kBottom);
    // The crate's stop, 65 beyond its far face.
    wall("crateStop", world, kMid - 50, -475, kMid + 50, -475, kTop);

    // The crate: an 80-unit cube standing on the deck, its actor's origin
    // at its foot (the room test's cylinder stands 25 above it).
    scriptedBody(world, "pushCrate", "scripts/pushCrate.def", ePoint3(kMid, -370, kTop), meshbuild::cube(40), 40,
                 eBox3(ePoint3(-40, -40, 0), ePoint3(40, 40, 80)));
    // The egg target: a post whose aim point is near its top.
    scriptedBody(world, "eggTarget", "scripts/eggTarget.def", ePoint3(kMid, -1150, kBottom),
                 meshbuild::column(8, 70, 2), 0, eBox3(ePoint3(-8, -8, 0), ePoint3(8, 8, 70)));

    // herolab's starts for each mode: on the terrain before the crate, on
    // the deck before the ice, above the swamp slide, beside the target.
    mark("pushStart", world, ePoint3(kMid, -290, -30));
    mark("iceStart", world, ePoint3(kMid + 90, -450, kTop));
    mark("swampStart", world, ePoint3(kMid, -910, kMiddle));
    mark("strafeStart", world, ePoint3(kMid, -1090, kBottom));

    eggYard(world, ePoint3(kMid, -1090, kBottom));
}

} // namespace mkscene
