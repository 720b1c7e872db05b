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
// (scripts/pickupsMarker.def), which sends the hero to itself when told
// "call", and the energy actor (scripts/pickupsEnergy.def), an energy bar a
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

// The collectables: type folder, body (a cube or a column of that size),
// tint.
const struct Body {
    const char* type;
    bool column;
    float half, height;
    Tint tint;
} kBodies[] = {
    {"medal", true, 10, 4, {200, 200, 215}},   {"crystal", false, 8, 0, {120, 200, 255}},
    {"star", false, 9, 0, {255, 220, 40}},     {"heart", true, 9, 12, {230, 40, 60}},
    {"speed-up", true, 6, 24, {60, 220, 90}},  {"glove", false, 10, 0, {250, 250, 250}},
    {"helmet", true, 12, 10, {150, 110, 70}},
};

// The lane's items: the proxy's name, its script, where along the lane.
const struct Item {
    const char* name;
    const char* script;
    float y;
} kItems[] = {
    {"pickupsMedal1", "powerup/medal/medal.def", -560},
    {"pickupsCrystal", "powerup/crystal/crystal.def", -620},
    {"pickupsStar", "powerup/star/star.def", -680},
    {"pickupsSpeedUp", "powerup/speed-up/speed-up.def", -740},
    {"pickupsGlove", "powerup/glove/glove.def", -800},
    {"pickupsHelmet", "powerup/helmet/helmet.def", -860},
    {"pickupsMedal2", "powerup/medal/medal.def", -920},
    {"pickupsSmallHeart", "powerup/heart/heart.def", -980},
    {"pickupsBigHeart", "powerup/heart/big_heart.def", -1100},
    {"checkpoint", "powerup/check_point/flag.def", -1160},
};

// The lava strips: from y0 south to y1.
const struct Strip {
    float y0, y1;
} kLavaStrips[] = {{-1020, -1060}, {-1200, -1240}, {-1280, -1320}};

void proxy(eGroup* parent, const char* name, const char* script, const ePoint3& at, int category)
{
    auto* p = new eProxy(name, parent, script, category);
    p->local = p->setWorld(eSRP(kIdentity, at, 1.0f));
}

void scripted(eScene* scene, const char* name, const char* script, const ePoint3& at)
{
    auto* actor = new Actor(name);
    scene->attachChild(actor, -1);
    actor->local = actor->setWorld(eSRP(kIdentity, at, 1.0f));
    actor->setInitialSRP(actor->local);
    actor->setScriptName(script);
    actor->resume();
}

} // namespace

bool savePowerUpBodies()
{
    for (const Body& b : kBodies) {
        eRef<eGroup> body(new eGroup((std::string(b.type) + "Body").c_str(), nullptr));
        SavableGeoSet* set = b.column ? meshbuild::column(b.half, b.height, 1) : meshbuild::cube(b.half);
        // Floating a little above the ground, the cubes standing on a corner.
        const float lift = b.column ? 14.0f : 22.0f;
        const eQuat turn = b.column ? kIdentity : eQuat(ePoint3(1, 1, 0), 8192, false);
        eTriMesh* m = surface("body", body, set, eSRP(turn, ePoint3(0, 0, lift), 1.0f), kNormal,
                              "levels/demo/brick.tga", b.tint);
        // The actor's box finds the hero; the body itself stops nobody.
        m->setNoCollisionFlags(0x00FF);
        const std::string file = std::string("build/gcn/powerup/") + b.type + "/" + b.type + ".ar";
        if (!eArchive::save(file.c_str(), body, eArchive::kCurrentVersion, false)) {
            std::fprintf(stderr, "mkscene: %s was not saved\n", file.c_str());
            return false;
        }
    }
    return true;
}

void pickupsLane(eScene* scene, eGroup* world)
{
    deck("pickupsDeck", world, kWest, kEast, kNorth, kSouth, kDeck, kNormal, kPlain);
    for (size_t i = 0; i < sizeof kLavaStrips / sizeof kLavaStrips[0]; ++i)
        deck(("pickupsLava" + std::to_string(i + 1)).c_str(), world, kWest, kEast, kLavaStrips[i].y0,
             kLavaStrips[i].y1, kDeck + 0.5f, kHurtLava, kLava);
    wall("pickupsWallWest", world, kWest, kNorth, kWest, kSouth, kDeck);
    wall("pickupsWallEast", world, kEast, kNorth, kEast, kSouth, kDeck);
    wall("pickupsWallSouth", world, kWest, kSouth, kEast, kSouth, kDeck);
    wall("pickupsWallNorth", world, kWest, kNorth, kEast, kNorth, kDeck);

    for (const Item& item : kItems)
        proxy(world, item.name, item.script, ePoint3(kLane, item.y, kDeck), eProxy::OBJECT);
    // Facing south (the identity), as the hero walks.
    mark("pickupsStart", world, ePoint3(kLane, -500, kDeck));
    // The marker, east of the lane's middle, and the energy actor beside
    // the start.
    scripted(scene, "pickupsMarker", "scripts/pickupsMarker.def", ePoint3(kLane + 50, -1090, kDeck));
    scripted(scene, "pickupsEnergy", "scripts/pickupsEnergy.def", ePoint3(kLane + 60, -500, kDeck));
}

} // namespace mkscene
