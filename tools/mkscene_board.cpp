// The snow track of the hero's board modes on the sample level (mkscene):
// ground whose materials carry the swamp surface types the board reads, walls
// of plain ground on both sides, and the zones that tell the rider where the
// track goes and where to jump.
//
// The track is 300 wide (x -150 to 150) and goes north from the terrain's
// edge (y = 320) and down, all of it reached from the terrain:
//   320-450   plain approach as wide as the terrain, 28 below zero like the
//             terrain where it meets it;
//   450-510   the mount strip, speed ground (SWAMP_WALL) where the walking hero
//             takes his board; its zone gives him the track's direction path;
//   510-900   track (SWAMP_FLOOR) down 120;
//   900-980   a flat boost strip (SWAMP_WALL);
//   980-1400  track down 130, its walls close enough to hit;
//   1400-1500 a flat run-up to the ramp;
//   1500-1650 the ramp (SWAMP_RAMP) up 60, in the group "#ramp" with its path;
//             beyond its lip the track lies 120 lower;
//   1650-2100 track down 120 to the chasm's edge; over its last 140 the jump
//             zone, whose group holds the navigation point "+navi";
//   2100-2300 the chasm, a walled plain floor far below;
//   2300-2700 the landing track, flat, 60 below the chasm's near edge, with
//             "+navi" on it;
//   2700-2800 plain ground, where the rider walks again, and the end wall.
// Speed ground pushes along its own -y: its strips are turned about z so that
// they push north, downhill.
#include "mkscene_board.h"

#include "mkscene_build.h"

#include "meshbuild/meshBuild.h"

#include "core/Quat.h"
#include "scene/BezierSpline.h"
#include "scene/Transform.h"
#include "scene/Zone.h"
#include "scene/actions.h"

#include <string>
#include <utility>

namespace mkscene {

namespace {

constexpr float kWest = -150, kEast = 150;
constexpr uint32_t kNormal = 0, kSwampFloor = 0x40000004, kSwampWall = 0x40000005, kSwampRamp = 0x40000008;
constexpr Tint kPlain{200, 190, 170}, kSnow{235, 240, 250}, kBoost{255, 170, 90}, kRampTint{150, 200, 255};

const eQuat kIdentity(0, 0, 0, 1);
// Half a turn about z: the strip's -y points north.
const eQuat kNorthward(ePoint3(0, 0, 1), 32768, true);

// A stretch of the track from y0 at height z0 to y1 at z1.
struct Stretch {
    const char* name;
    float y0, y1, z0, z1;
    uint32_t type;
    Tint tint;
    bool walled;
};

const Stretch kStretches[] = {
    {"boardMount", 450, 510, -28, -28, kSwampWall, kBoost, true},
    {"boardSlopeUpper", 510, 900, -28, -148, kSwampFloor, kSnow, true},
    {"boardBoost", 900, 980, -148, -148, kSwampWall, kBoost, true},
    {"boardSlopeMiddle", 980, 1400, -148, -278, kSwampFloor, kSnow, true},
    {"boardRunUp", 1400, 1500, -278, -278, kSwampFloor, kSnow, true},
    {"boardUnderRamp", 1500, 1650, -278, -278, kSwampFloor, kSnow, true},
    {"boardSlopeLower", 1650, 2100, -338, -458, kSwampFloor, kSnow, true},
    {"boardChasmFloor", 2000, 2400, -900, -900, kNormal, kPlain, true},
    {"boardLanding", 2300, 2700, -520, -520, kSwampFloor, kSnow, true},
    {"boardEnd", 2700, 2800, -520, -520, kNormal, kPlain, true},
};

// A flat stretch of speed ground, turned to push north.
void speedGround(const Stretch& s, eGroup* world)
{
    surface(s.name, world, meshbuild::floor(kEast - kWest, s.y1 - s.y0, 2),
            eSRP(kNorthward, ePoint3((kWest + kEast) / 2, (s.y0 + s.y1) / 2, s.z0), 1.0f), s.type,
            "levels/demo/brick.tga", s.tint);
}

// A straight path from a to b, its control points a third of the way in.
eSpline3D* line(const ePoint3& a, const ePoint3& b)
{
    auto* spline = new eSpline3D;
    const ePoint3 third = (b - a) * (1.0f / 3.0f);
    spline->addKnot(a, a - third, a + third, "start");
    spline->addKnot(b, b - third, b + third, "end");
    spline->length = (b - a).length();
    return spline;
}

eBezierSplineNode* path(const char* name, eGroup* parent, eSpline3D* spline)
{
    auto* node = new eBezierSplineNode;
    node->setName(name);
    node->addSpline(spline);
    parent->attachChild(node, -1);
    return node;
}

// A box zone at `at` that the hero (script class "Murok") sets off, its
// actions addressed to him by name: the level load binds them to him.
eBoxZone* heroZone(const char* name, eTransform* place, const eBox3& box)
{
    auto* zone = new eBoxZone(box);
    zone->setName(name);
    zone->getSensor()->setKind("Murok");
    place->attachChild(zone, -1);
    return zone;
}

void tellHero(eBoxZone* zone, const char* message, eRefCounter* param)
{
    eAction a(nullptr, message, param, 0.0f, false);
    a.targetName = "$hero";
    zone->addEnterAction(a);
}

eTransform* placed(const char* name, eGroup* parent, const ePoint3& at)
{
    auto* t = new eTransform(name, parent);
    t->local = t->setWorld(eSRP(kIdentity, at, 1.0f));
    return t;
}

} // namespace

void boardTrack(eGroup* world)
{
    // The approach spans the terrain's whole north edge.
    deck("boardApproach", world, -320, 320, 320, 450, -28, kNormal, kPlain);
    for (const Stretch& s : kStretches) {
        if (s.type == kSwampWall)
            speedGround(s, world);
        else if (s.z0 == s.z1)
            deck(s.name, world, kWest, kEast, s.y0, s.y1, s.z0, s.type, s.tint);
        else
            slope(s.name, world, kWest, kEast, s.y0, s.y1, s.z0, s.z1, s.type, s.tint);
        if (!s.walled)
            continue;
        // Tall enough to stand 100 above the track at its upper end.
        const float height = s.z0 - s.z1 + 108;
        for (const auto& [side, x] : {std::pair{"West", kWest}, std::pair{"East", kEast}})
            wall(std::string(s.name) + "Wall" + side, world, x, s.y0, x, s.y1, s.z1, height);
    }
    wall("boardEndWall", world, kWest, 2800, kEast, 2800, -520);
    wall("boardChasmWallNear", world, kWest, 2000, kEast, 2000, -900);
    wall("boardChasmWallFar", world, kWest, 2400, kEast, 2400, -900);

    // The ramp: its face and its path along the middle, 60 up over 150; the
    // ramp mode finds the path in the face's "#" group.
    auto* ramp = placed("#ramp", world, ePoint3(0, 0, 0));
    slope("rampFace", ramp, kWest, kEast, 1500, 1650, -278, -218, kSwampRamp, kRampTint);
    path("rampPath", ramp, line(ePoint3(0, 1500, -278), ePoint3(0, 1650, -218)));

    // The track's direction, down its middle from the mount strip to the
    // landing, handed to the rider once he is on his board.
    auto* direction = new eSpline3D;
    const ePoint3 knots[] = {ePoint3(0, 450, -28), ePoint3(0, 1500, -278), ePoint3(0, 2100, -458),
                             ePoint3(0, 2700, -520)};
    for (int i = 0; i < 4; ++i) {
        const ePoint3 before = i > 0 ? (knots[i - 1] - knots[i]) * (1.0f / 3.0f) : ePoint3(0, 0, 0);
        const ePoint3 after = i < 3 ? (knots[i + 1] - knots[i]) * (1.0f / 3.0f) : ePoint3(0, 0, 0);
        direction->addKnot(knots[i], knots[i] + before, knots[i] + after);
        if (i > 0)
            direction->length += (knots[i] - knots[i - 1]).length();
    }
    eBezierSplineNode* directionPath = path("boardDirection", world, direction);
    eBoxZone* mount = heroZone("boardMountZone", placed("boardMountZonePlace", world, ePoint3(0, 490, -28)),
                               eBox3(ePoint3(kWest, -20, -40), ePoint3(kEast, 20, 200)));
    tellHero(mount, "setDirectionSpline", directionPath);

    // The jump: a zone over the last 140 before the chasm, beyond where a
    // rider flying off the ramp comes down (landing ends a flight and
    // forgets its point); the navigation point it names lies on the landing
    // track beyond the chasm.
    const ePoint3 gate(0, 2030, -440);
    auto* gatePlace = placed("naviGate", world, gate);
    eBoxZone* jump = heroZone("naviZone", gatePlace, eBox3(ePoint3(kWest, -70, -80), ePoint3(kEast, 70, 200)));
    tellHero(jump, "acquireNaviPoint", nullptr);
    const ePoint3 navi(0, 2400, -520);
    auto* point = new eTransform("+navi", gatePlace);
    point->local = eSRP(kIdentity, navi - gate, 1.0f);
    point->setWorld(eSRP(kIdentity, navi, 1.0f));

    // herolab's starts: on the approach before the mount strip; on the boost
    // strip, where he mounts too, above the ramp.
    mark("boardStart", world, ePoint3(0, 420, -28));
    mark("boostStart", world, ePoint3(0, 920, -148));
}

} // namespace mkscene
