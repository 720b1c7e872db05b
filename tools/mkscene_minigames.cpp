// The mini-games of the sample disc (mkscene). Every path is a loop about a
// centre under the scene's identity placement, running counter-clockwise
// from its point due east; a mover hangs in a group of its own beside its
// path (mkscene_splines.h). Bodies collide with nothing: the pieces stand in
// no one's way, and the walkers' floor probes see only the ground.
//
// The foot race (level 3), round kRaceField:
//   raceRunner (scripts/raceRunner.def)   radius 300, the innermost lane
//   +rybak, +gnom, +bosman (scripts/raceRival.def)
//                                         radii 340, 380 and 420
//   raceCountdown (scripts/raceCountdown.def), with the zone "raceZone" at
//   the field's north edge, south of "raceStart".
// The baseball pitch (level 2), at kPitch: the gnome's mound and body north
// of the plate, the actor "baseball" (scripts/baseball.def) and the
// plate's zone "baseballZone"; "baseballStart" north of the plate and a
// little east, facing south past the gnome.
// The pier (level 6): five gates ring01 to ring05 every 1,500 north of the
// start, alternately west and east of the middle, their zones telling them
// "passed"; the manager "whaleRings". North of the rocks the race: the track
// "boatTrack", an oval 200 across (x) and 1,100 along (y) from kBoatRace,
// the rival boats motorowka1 to motorowka3 on lanes of 140, 260 and 320,
// and 1,500 south of the middle the zone across the channel that starts
// them.
#include "mkscene_minigames.h"

#include "mkscene_build.h"
#include "mkscene_splines.h"

#include "meshbuild/meshBuild.h"

#include "core/Archive.h"
#include "core/Quat.h"
#include "render/TriMesh.h"
#include "scene/BezierSpline.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "scene/Zone.h"
#include "script/Actor.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

namespace mkscene {

namespace {

constexpr float kPi = 3.14159265f;
constexpr uint32_t kNormal = 0;
const eQuat kIdentity(0, 0, 0, 1);
constexpr Tint kTrackTint{190, 150, 100}, kRingTint{250, 200, 40}, kArrowTint{250, 170, 40};

// A loop of four quarter arcs of an ellipse, half-axes rx (x) and ry (y),
// about centre: the path `name` under parent.
void ovalPath(const std::string& name, eGroup* parent, const ePoint3& centre, float rx, float ry)
{
    auto* s = new eSpline3D;
    for (int i = 0; i <= 4; ++i) {
        const float a = float(i % 4) * kPi / 2.0f;
        const ePoint3 p = centre + ePoint3(rx * std::cos(a), ry * std::sin(a), 0.0f);
        const ePoint3 tangent(-std::sin(a) * 0.5522848f * rx, std::cos(a) * 0.5522848f * ry, 0.0f);
        s->addKnot(p, p - tangent, p + tangent, i == 0 || i == 4 ? "east" : i == 2 ? "west" : "");
    }
    // Ramanujan's perimeter of the ellipse.
    s->length = kPi * (3.0f * (rx + ry) - std::sqrt((3.0f * rx + ry) * (rx + 3.0f * ry)));
    auto* node = new eBezierSplineNode;
    node->setName(name.c_str());
    node->addSpline(s);
    parent->attachChild(node, -1);
}

// A body piece under parent that nothing collides with.
void bodyPiece(const std::string& name, eGroup* parent, SavableGeoSet* set, const eSRP& at, Tint tint)
{
    surface(name, parent, set, at, kNormal, "levels/demo/brick.tga", tint)->setNoCollisionFlags(0x00FF);
}

// A zone round `at` (box from `low` to `high` about it) that tells actor
// `message` when a hero comes in.
void heroZone(eGroup* parent, const std::string& name, const ePoint3& at, const ePoint3& low, const ePoint3& high,
              Actor* actor, const char* message)
{
    auto* zone = new eBoxZone(eBox3(low, high));
    zone->setName(name.c_str());
    auto* place = new eTransform((name + "Place").c_str(), parent);
    place->local = place->setWorld(eSRP(kIdentity, at, 1.0f));
    place->attachChild(zone, -1);
    eAction come(actor, message, nullptr, 0.0f, false);
    zone->addEnterAction(come);
}

// A gate standing across the channel (its opening faces y): two posts 180
// high, 180 apart, and a beam over them.
void ringGate(Actor* ring, const std::string& name)
{
    for (int side = 0; side < 2; ++side)
        bodyPiece(name + (side ? "PostEast" : "PostWest"), ring, meshbuild::column(10, 180, 2),
                  eSRP(kIdentity, ePoint3(side ? 90.0f : -90.0f, 0, 0), 1.0f), kRingTint);
    // A column turned a quarter about y runs along +x.
    bodyPiece(name + "Beam", ring, meshbuild::column(10, 200, 2),
              eSRP(eQuat(ePoint3(0, 1, 0), 16384, true), ePoint3(-100, 0, 185), 1.0f), kRingTint);
}

} // namespace

bool saveRingArrow()
{
    eRef<eGroup> root(new eGroup("orka_strzalka", nullptr));
    auto* holder = new eTransform("orka", root);
    holder->local = holder->setWorld(eSRP(kIdentity, ePoint3(0, 0, 0), 1.0f));
    auto* arrow = new eTransform("+strzalka", holder);
    arrow->local = arrow->setWorld(eSRP(kIdentity, ePoint3(0, 0, 0), 1.0f));
    bodyPiece("strzalkaMesh", arrow, meshbuild::arrow(240, 140), eSRP(kIdentity, ePoint3(0, 0, 0), 1.0f), kArrowTint);
    return save("build/gcn/orka_strzalka.ar", root);
}

void footRace(eScene* scene)
{
    const ePoint3& F = kRaceField;
    deck("raceFieldGround", scene, F.x - 600, F.x + 600, F.y - 600, F.y + 600, F.z, kNormal, Tint{140, 170, 100});
    deck("raceFieldTrack", scene, F.x - 60, F.x + 60, F.y - 600, F.y - 440, F.z + 1, kNormal, kTrackTint);
    mark("raceStart", scene, F + ePoint3(0, 540, 0));
    mover(scene, "raceRunner", F + ePoint3(300, 0, 0), meshbuild::column(18, 80, 2), Tint{60, 120, 220},
          [](const std::string& name, eGroup* way) { loopPath(name, way, kRaceField, 300); },
          "scripts/raceRunner.def");
    const struct {
        const char* name;
        float radius;
        Tint tint;
    } rivals[] = {{"+rybak", 340, {220, 90, 60}}, {"+gnom", 380, {80, 180, 80}}, {"+bosman", 420, {230, 230, 240}}};
    for (const auto& r : rivals) {
        const float radius = r.radius;
        mover(scene, r.name, F + ePoint3(radius, 0, 0), meshbuild::column(18, 80, 2), r.tint,
              [radius](const std::string& name, eGroup* way) { loopPath(name, way, kRaceField, radius); },
              "scripts/raceRival.def");
    }
    Actor* countdown = scriptedActor(scene, "raceCountdown", F, "scripts/raceCountdown.def");
    heroZone(scene, "raceZone", F + ePoint3(0, 460, 0), ePoint3(-60, -40, -60), ePoint3(60, 40, 160), countdown,
             "startRace");
}

void baseballPitch(eScene* scene)
{
    const ePoint3& P = kPitch;
    deck("baseballPlate", scene, P.x - 25, P.x + 25, P.y - 25, P.y + 25, P.z + 1, kNormal, Tint{240, 240, 240});
    Actor* gnome = scriptedActor(scene, "baseball", P + ePoint3(0, -150, 0), "scripts/baseball.def");
    bodyPiece("baseballMound", gnome, meshbuild::column(40, 12, 1), eSRP(kIdentity, ePoint3(0, 0, 0), 1.0f),
              Tint{170, 130, 90});
    bodyPiece("baseballGnome", gnome, meshbuild::column(14, 60, 2), eSRP(kIdentity, ePoint3(0, 0, 12), 1.0f),
              Tint{200, 60, 60});
    mark("baseballStart", scene, P + ePoint3(70, 90, 0));
    heroZone(scene, "baseballZone", P, ePoint3(-40, -40, -60), ePoint3(40, 40, 160), gnome, "pitch");
}

void pierRings(eScene* scene, eGroup* world)
{
    for (int k = 1; k <= 5; ++k) {
        char name[16];
        std::snprintf(name, sizeof name, "ring%02d", k);
        const ePoint3 at(k % 2 ? -250.0f : 250.0f, 1500.0f * float(k), 0.0f);
        Actor* ring = scriptedActor(world, name, at, "scripts/ring.def");
        ringGate(ring, name);
        heroZone(scene, std::string(name) + "Zone", at, ePoint3(-90, -60, -60), ePoint3(90, 60, 200), ring, "passed");
    }
    // After the rings: at the level's restart the rings go back to waiting
    // first, then the manager activates the first.
    scriptedActor(world, "whaleRings", ePoint3(0, -200, 0), "scripts/whaleRings.def");
}

void boatRace(eScene* scene, eGroup* world)
{
    // The rivals on their lanes, each at its lane's point due east.
    const ePoint3& R = kBoatRace;
    ovalPath("boatTrack", world, R, 200, 1100);
    const struct {
        const char* name;
        const char* script;
        float rx;
        Tint tint;
    } boats[] = {{"motorowka1", "scripts/boatRival.def", 140, {220, 70, 60}},
                 {"motorowka2", "scripts/boatRival2.def", 260, {60, 160, 90}},
                 {"motorowka3", "scripts/boatRival3.def", 320, {240, 200, 60}}};
    // The line across the channel south of the track, where the hero
    // coming up from the start sets the race off.
    auto* zone = new eBoxZone(eBox3(ePoint3(-700, -100, -60), ePoint3(700, 100, 300)));
    zone->setName("boatRaceZone");
    auto* place = new eTransform("boatRaceZonePlace", scene);
    place->local = place->setWorld(eSRP(kIdentity, R + ePoint3(0, -1500, 0), 1.0f));
    place->attachChild(zone, -1);
    for (const auto& b : boats) {
        const float rx = b.rx;
        Actor* boat = mover(world, b.name, R + ePoint3(rx, 0, 0), meshbuild::cube(30), b.tint,
                            [rx](const std::string& name, eGroup* way) { ovalPath(name, way, kBoatRace, rx, 1100); },
                            b.script);
        eAction go(boat, "startBoatRace", nullptr, 0.0f, false);
        zone->addEnterAction(go);
    }
    // Behind the start line on the east side, facing south against the
    // race.
    mark("boatRaceStart", world, R + ePoint3(200, 500, 0));
}

} // namespace mkscene
