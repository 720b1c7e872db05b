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
// target (scripts/eggTarget.def) stands for the hero to strafe round.
#include "mkscene_modes.h"

#include "meshbuild/meshBuild.h"

#include "collision/ALBox.h"
#include "core/Quat.h"
#include "render/Material.h"
#include "render/TriMesh.h"
#include "scene/Transform.h"
#include "script/Actor.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace mkscene {

namespace {

// The three levels, the yard's sides and its near edge; the yard goes
// towards -y.
constexpr float kTop = -28, kMiddle = -88, kBottom = -148;
constexpr float kWest = -70, kEast = 230, kMid = 80, kEdge = -320, kFar = -1260;
constexpr uint32_t kNormal = 0, kIce = 1, kIceJump = 11, kSwampFloor = 0x40000004;

struct Tint {
    unsigned char r, g, b;
};
constexpr Tint kPlain{200, 190, 170}, kIceTint{170, 215, 255}, kJumpTint{120, 170, 255}, kSwampTint{90, 120, 60},
    kWallTint{255, 255, 255};

// A mesh of `set` placed at `at` under `parent`, drawn from both sides and
// tinted through its vertex colours, its material of surface type `type`.
eTriMesh* piece(const std::string& name, eGroup* parent, SavableGeoSet* set, const eSRP& at, uint32_t type,
                const char* texture, Tint tint)
{
    for (int i = 0; i < set->vertexCount; ++i)
        set->colors->data[i] = {tint.r, tint.g, tint.b, 255};
    auto* t = new eTransform((name + "Place").c_str(), parent);
    t->local = t->setWorld(at);
    eRef<eBitmap> bitmap = eBitmap::load(texture);
    auto* material = new eMaterial(static_cast<eBitmap*>(bitmap));
    material->name = texture;
    material->flags = uint8_t(eMaterial::TWO_SIDED);
    material->state = new eMaterialState;
    material->physicProp.surfaceType = type;
    eBox3 box;
    set->getBound(box);
    auto* m = new eTriMesh(name.c_str(), t, material, box);
    m->setGeoSet(set);
    set->buildAB();
    return m;
}

const eQuat kIdentity(0, 0, 0, 1);

// A flat rectangle of ground at height z.
void deck(const char* name, eGroup* world, float x0, float x1, float y0, float y1, float z, uint32_t type, Tint tint)
{
    piece(name, world, meshbuild::floor(x1 - x0, std::fabs(y1 - y0), 2),
          eSRP(kIdentity, ePoint3((x0 + x1) / 2, (y0 + y1) / 2, z), 1.0f), type, "levels/demo/brick.tga", tint);
}

// A slope across the yard from y0 at height z0 down to y1 (further south)
// at z1: a floor turned about x.
void slope(const char* name, eGroup* world, float y0, float y1, float z0, float z1, uint32_t type, Tint tint)
{
    const float run = y0 - y1, drop = z0 - z1;
    const float length = std::sqrt(run * run + drop * drop), radians = std::atan2(drop, run);
    const eQuat down(ePoint3(1, 0, 0), -int(radians * 10430.378f), true);
    piece(name, world, meshbuild::floor(kEast - kWest, length, 2),
          eSRP(down, ePoint3((kWest + kEast) / 2, (y0 + y1) / 2, (z0 + z1) / 2), 1.0f), type, "levels/demo/brick.tga",
          tint);
}

// A wall from (x0, y0) to (x1, y1) along one axis, from a little below the
// level `deck` to 100 above it: low enough for the camera behind the hero
// to look over.
void wall(const std::string& name, eGroup* world, float x0, float y0, float x1, float y1, float deck)
{
    const bool alongY = x0 == x1;
    const float width = alongY ? std::fabs(y1 - y0) : std::fabs(x1 - x0), foot = deck - 8;
    const eQuat turn = alongY ? eQuat(ePoint3(0, 0, 1), 16384, true) : kIdentity;
    piece(name, world, meshbuild::wall(width, 108, int(width / 60) + 1),
          eSRP(turn, ePoint3((x0 + x1) / 2, (y0 + y1) / 2, foot), 1.0f), kNormal, "levels/demo/brick.tga",
          kWallTint);
}

// An actor at `at` running `script`, the given mesh its body, found by the
// queries through a broad-phase box of the actor's own that moves with it.
Actor* scriptedBody(eGroup* world, const char* name, const char* script, const ePoint3& at, SavableGeoSet* body,
                    float bodyLift, const eBox3& box)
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
    eTriMesh* m = piece(std::string(name) + "Body", actor, body, eSRP(kIdentity, ePoint3(0, 0, bodyLift), 1.0f),
                        kNormal, "levels/demo/sign.bmp", kWallTint);
    // Found through the actor's box, which moves; a box of its own would not.
    m->setALBox(nullptr);
    return actor;
}

// A transform marking where herolab may start the hero.
void mark(const char* name, eGroup* world, const ePoint3& at)
{
    auto* t = new eTransform(name, world);
    t->local = t->setWorld(eSRP(kIdentity, at, 1.0f));
}

} // namespace

void modesYard(eGroup* world)
{
    deck("modesDeck", world, kWest, kEast, kEdge, -500, kTop, kNormal, kPlain);
    deck("iceTop", world, kWest, kEast, -500, -560, kTop, kIce, kIceTint);
    slope("iceSlope", world, -560, -680, kTop, kMiddle, kIce, kIceTint);
    deck("iceJumpStrip", world, kWest, kEast, -680, -840, kMiddle, kIceJump, kJumpTint);
    deck("iceFoot", world, kWest, kEast, -840, -900, kMiddle, kIce, kIceTint);
    deck("swampTop", world, kWest, kEast, -900, -940, kMiddle, kNormal, kPlain);
    slope("swampSlide", world, -940, -1060, kMiddle, kBottom, kSwampFloor, kSwampTint);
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
}

} // namespace mkscene
