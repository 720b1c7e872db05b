// The follow camera's course on the sample level (mkscene), south-east of
// the terrain (x 350..1300, y -450..-1400), on a floor of its own at the
// terrain's height. The hero starts near its south end ("pimFollow", facing
// north, +y) and walks north along x = 800 past everything the follow
// camera has to deal with, in this order:
//   - a pillar behind the start (y -1360), between him and the camera, which
//     pulls the eye in until he has walked away from it;
//   - a directed camera zone (y -1100..-960, type 1, its direction point
//     east of the way), which turns the eye to the east and brings it in
//     closer and lower;
//   - a corridor of two walls (y -940..-800), 120 apart and 200 high;
//   - a zone named "...CH-no_collide" (y -780..-680), which switches the
//     camera collision off and lifts the eye;
//   - a camera deflector (an actor at (800, -620), scripts/followDeflector.def)
//     with its two invisible faces beside the way, which the camera ignores
//     while the hero is within the deflector;
//   - a second camera target east of the way's end (1050, -560,
//     scripts/followSecondTarget.def), which turns the view towards it.
// The course ends in the open west of the deflector's north side, out of the
// second target's reach, where the pad script holds button 5 for the
// subjective view. The zones reach the game
// camera ("$observer", there when the level's names are bound) with their
// packets; their transforms give the camera the zone's frame and name.
#include "mkscene_follow.h"
#include "mkscene_build.h"

#include "meshbuild/meshBuild.h"

#include "collision/ALBox.h"
#include "core/Quat.h"
#include "game/camera/camera.h"
#include "render/TriMesh.h"
#include "scene/Proxy.h"
#include "scene/Scene.h"
#include "scene/Zone.h"
#include "scene/actions.h"
#include "script/Actor.h"

#include <string>

namespace mkscene {

namespace {

constexpr float kFloor = -30, kWest = 350, kEast = 1300, kNorth = -450, kSouth = -1400, kWay = 800;
const eQuat kLevel(0, 0, 0, 1);
// A quarter turn about z: a wall built across x then runs along y.
const eQuat kAlongY(ePoint3(0, 0, 1), 16384, true);

eTransform* placedAt(const std::string& name, eGroup* parent, const eSRP& at)
{
    auto* t = new eTransform(name.c_str(), parent);
    t->local = t->setWorld(at);
    return t;
}

constexpr Tint kPlain{190, 190, 190}, kPillar{160, 160, 160}, kPost{120, 120, 120};
const char* const kTexture = "levels/demo/brick.tga";

// A box zone for the hero over the floor from y0 to y1 across the way,
// under its transform `name` (the camera reads the zone's name and frame
// from it), telling the game camera of `packet` as the hero comes and goes.
void cameraZone(const char* name, eScene* scene, float y0, float y1, eCameraZonePacket* packet)
{
    const float halfDepth = (y1 - y0) / 2;
    auto* zone = new eBoxZone(eBox3(ePoint3(-200, -halfDepth, -20), ePoint3(200, halfDepth, 300)));
    zone->setName((std::string(name) + "Box").c_str());
    zone->getSensor()->setKind("Murok");
    placedAt(name, scene, eSRP(kLevel, ePoint3(kWay, (y0 + y1) / 2, kFloor), 1.0f))->attachChild(zone, -1);
    // No target: the level's names are bound after the hero and his game
    // camera have come.
    eAction enter(nullptr, "enterCameraZone", packet, 0.0f, false);
    enter.targetName = "$observer";
    zone->addEnterAction(enter);
    eAction leave(nullptr, "leaveCameraZone", nullptr, 0.0f, false);
    leave.targetName = "$observer";
    zone->addLeaveAction(leave);
}

eCameraZonePacket* packet(int type, float h, float r, const ePoint3& point)
{
    auto* p = new eCameraZonePacket;
    p->type = type;
    p->H = h;
    p->R = r;
    p->point = point;
    return p;
}

// An actor at `at` running `script`, with a small post for a body.
Actor* scripted(eGroup* parent, const char* name, const char* script, const ePoint3& at)
{
    auto* actor = new Actor(name);
    parent->attachChild(actor, -1);
    actor->local = actor->setWorld(eSRP(kLevel, at, 1.0f));
    actor->setInitialSRP(actor->local);
    actor->setScriptName(script);
    actor->resume();
    eTriMesh* post = surface(std::string(name) + "Post", actor, meshbuild::column(6, 60, 2),
                             eSRP(kLevel, ePoint3(0, 0, 0), 1.0f), 0, kTexture, kPost);
    // A marker, not an obstacle.
    post->setNoCollisionFlags(0x00FF);
    return actor;
}

} // namespace

void followCourse(eScene* scene, eGroup* world)
{
    deck("followFloor", world, kWest, kEast, kSouth, kNorth, kFloor, 0, kPlain);

    // Turned half round: the hero faces his -y, so this start faces north.
    auto* start = new eProxy(kFollowStart, scene, "", eProxy::HERO);
    start->local = start->setWorld(eSRP(eQuat(ePoint3(0, 0, 1), 32768, true), ePoint3(kWay, -1250, kFloor), 1.0f));

    // The pillar behind the start: the camera behind the hero meets it.
    surface("followPillar", world, meshbuild::column(30, 260, 4), eSRP(kLevel, ePoint3(kWay, -1360, kFloor), 1.0f), 0,
            kTexture, kPillar);

    // Type 1 (the eye turns towards the direction point), the point east of
    // the way in the zone's frame; closer and lower than the defaults.
    cameraZone("followZoneDirected", scene, -1100, -960, packet(1, 140, 220, ePoint3(400, 0, 0)));

    wall("followCorridorWest", world, kWay - 60, -940, kWay - 60, -800, kFloor, 200);
    wall("followCorridorEast", world, kWay + 60, -940, kWay + 60, -800, kFloor, 200);

    // Distances only, and no camera collision inside.
    cameraZone("followZoneCH-no_collide", scene, -780, -680, packet(0, 260, 320, ePoint3(0, 0, 0)));

    // The deflector and, in the group it stands in, its two invisible faces
    // beside the way: they stop the hero, and the camera only while he is
    // outside the deflector.
    eTransform* site = placedAt("followDeflectorSite", world, eSRP(kLevel, ePoint3(0, 0, 0), 1.0f));
    scripted(site, "followDeflector", "scripts/followDeflector.def", ePoint3(kWay, -620, kFloor));
    const struct {
        const char* name;
        float x;
    } faces[] = {{"!invisibleface / !invisibleface", kWay - 130}, {"!invisibleface / !invisibleface_wood", kWay + 130}};
    for (const auto& f : faces) {
        const eSRP at(kAlongY, ePoint3(f.x, -620, kFloor), 1.0f);
        eTriMesh* face = surface(f.name, site, meshbuild::wall(160, 160, 3), at, 0, kTexture, kPlain);
        face->flags &= ~unsigned(NODE_VISIBLE);
    }

    scripted(world, "followSecondTarget", "scripts/followSecondTarget.def", ePoint3(1050, -560, kFloor));
}

} // namespace mkscene
