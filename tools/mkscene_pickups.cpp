// The sample level's lane of collectables (mkscene), where gadgetdemo's
// scenario "pickups" plays. It lies south-west of the terrain and far below
// it, out of the other courses' sight: a deck running south from the start
// point "pickupsStart", walled on both sides and at its end.
//
// Walking south from the start the hero meets a medal, a crystal, a star, a
// speed-up, a power glove, a flying helmet and a second medal, then a small
// heart, which he cannot eat at full energy; a strip of lava (surface type
// HURT_LAVA), which his script turns into a lava hit; a big heart, the
// checkpoint, and two more strips of lava, the second of which takes the
// rest of his energy. Each collectable is a proxy of its power-up script,
// which gives it its body and its box. Beside the lane stand the marker
// (scripts/pickupsMarker.def), the place the hero is sent to, and the energy
// actor (scripts/pickupsEnergy.def), an energy bar a
// script drains once told "startDrain".
#include "mkscene_pickups.h"

#include "mkscene_build.h"

#include "meshbuild/meshBuild.h"

#include "core/Archive.h"
#include "core/Quat.h"
#include "render/TriMesh.h"
#include "scene/Proxy.h"
#include "scene/Scene.h"
#include "script/Actor.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace mkscene {

namespace {

constexpr float kDeck = -400, kWest = -1000, kEast = -800, kLane = -900, kNorth = -480, kSouth = -1420;
constexpr uint32_t kNormal = 0, kHurtLava = 0x2000000d;
constexpr Tint kPlain{200, 190, 170}, kLava{230, 80, 20};

const eQuat kIdentity(0, 0, 0, 1);

// The collectables' bodies: folder and file under build/gcn/powerup/, a
// cube or a column of that size, tint.
const struct Body {
    const char* folder;
    const char* file;
    bool column;
    float half, height;
    Tint tint;
} kBodies[] = {
    {"medal", "medal", true, 10, 4, {200, 200, 215}},
    {"crystal", "crystal", false, 8, 0, {120, 200, 255}},
    {"star", "star", false, 9, 0, {255, 220, 40}},
    {"heart", "heart", true, 9, 12, {230, 40, 60}},
    {"speed-up", "speed-up", true, 6, 24, {60, 220, 90}},
    {"glove", "glove", false, 10, 0, {250, 250, 250}},
    {"helmet", "helmet", true, 12, 10, {150, 110, 70}},
    // The checkpoint's pole.
    {"check_point", "flag", true, 4, 60, {240, 240, 80}},
};
// How far east of its actor the checkpoint's pole stands.
constexpr float kPoleAside = 32;

// The lane's items: the proxy's name, its script, where along the lane and
// how far east of its middle. The hero's walk stops at a body he touches
// and may not eat or that stays when eaten: the small heart, which he meets
// at full energy, stands aside, so that he brushes it and slides past; so
// does the checkpoint's pole, which stands beside its actor, where the game
// restarts the hero.
const struct Item {
    const char* name;
    const char* script;
    float y, aside;
} kItems[] = {
    {"pickupsMedal1", "powerup/medal/medal.def", -560, 0},
    {"pickupsCrystal", "powerup/crystal/crystal.def", -620, 0},
    {"pickupsStar", "powerup/star/star.def", -680, 0},
    {"pickupsSpeedUp", "powerup/speed-up/speed-up.def", -740, 0},
    {"pickupsGlove", "powerup/glove/glove.def", -800, 0},
    {"pickupsHelmet", "powerup/helmet/helmet.def", -860, 0},
    {"pickupsMedal2", "powerup/medal/medal.def", -920, 0},
    {"pickupsSmallHeart", "powerup/heart/heart.def", -980, 34},
    {"pickupsBigHeart", "powerup/heart/big_heart.def", -1100, 0},
    {"checkpoint", "powerup/check_point/flag.def", -1150, 0},
};

// The lava strips: from y0 south to y1.
const struct Strip {
    float y0, y1;
} kLavaStrips[] = {{-1020, -1044}, {-1200, -1224}, {-1280, -1304}};

void proxy(eGroup* parent, const char* name, const char* script, const ePoint3& at, int category)
{
    auto* p = new eProxy(name, parent, script, category);
    p->local = p->setWorld(eSRP(kIdentity, at, 1.0f));
}

void scripted(eScene* scene, const char* name, const char* script, const ePoint3& at)
{
    scriptedActor(scene, name, at, script);
}

} // namespace

bool savePowerUpBodies()
{
    for (const Body& b : kBodies) {
        eRef<eGroup> body(new eGroup((std::string(b.file) + "Body").c_str(), nullptr));
        SavableGeoSet* set = b.column ? meshbuild::column(b.half, b.height, 1) : meshbuild::cube(b.half);
        // Floating a little above the ground, the cubes standing on a corner;
        // the pole on the ground.
        const bool pole = b.height > 40;
        const float lift = pole ? 0.0f : b.column ? 14.0f : 22.0f;
        const eQuat turn = b.column ? kIdentity : eQuat(ePoint3(1, 1, 0), 8192, false);
        surface("body", body, set, eSRP(turn, ePoint3(pole ? kPoleAside : 0.0f, 0, lift), 1.0f), kNormal,
                "levels/demo/brick.tga", b.tint);
        const std::string file = std::string("build/gcn/powerup/") + b.folder + "/" + b.file + ".ar";
        if (!save(file.c_str(), body))
            return false;
    }
    return true;
}

void pickupsLane(eScene* scene, eGroup* world)
{
    // The deck in lengths of plain ground between the strips of lava, so
    // that the ground under the hero is one or the other, never both.
    float from = kNorth;
    int n = 0;
    for (const Strip& lava : kLavaStrips) {
        ++n;
        deck(("pickupsDeck" + std::to_string(n)).c_str(), world, kWest, kEast, from, lava.y0, kDeck, kNormal, kPlain);
        deck(("pickupsLava" + std::to_string(n)).c_str(), world, kWest, kEast, lava.y0, lava.y1, kDeck, kHurtLava,
             kLava);
        from = lava.y1;
    }
    deck(("pickupsDeck" + std::to_string(n + 1)).c_str(), world, kWest, kEast, from, kSouth, kDeck, kNormal, kPlain);
    wall("pickupsWallWest", world, kWest, kNorth, kWest, kSouth, kDeck);
    wall("pickupsWallEast", world, kEast, kNorth, kEast, kSouth, kDeck);
    wall("pickupsWallSouth", world, kWest, kSouth, kEast, kSouth, kDeck);
    wall("pickupsWallNorth", world, kWest, kNorth, kEast, kNorth, kDeck);

    for (const Item& item : kItems)
        proxy(world, item.name, item.script, ePoint3(kLane + item.aside, item.y, kDeck), eProxy::OBJECT);
    // Facing south (the identity), as the hero walks.
    mark("pickupsStart", world, ePoint3(kLane, -500, kDeck));
    // The marker, west of the lane between the big heart and the
    // checkpoint, and the energy actor beside the start.
    scripted(scene, "pickupsMarker", "scripts/pickupsMarker.def", ePoint3(kLane - 50, -1125, kDeck));
    scripted(scene, "pickupsEnergy", "scripts/pickupsEnergy.def", ePoint3(kLane + 60, -500, kDeck));
}

} // namespace mkscene
