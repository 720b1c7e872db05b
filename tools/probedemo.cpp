// probedemo DISC [-o OUT]: loads the sample disc's probe scene
// (output/levels/probe/probe.ar, see probescene/probeScene.h) as the level
// load does and prints what the hero's collision probes answer in it, to
// OUT or the standard output: for a table of segments the ceiling and
// ground records of the vertical and free-direction traces (surface type
// names, geometry, triangle, world point and normal) beside the highest
// crossing eCheckGround keeps; floor heights of ground test nodes; the
// ledges the ledge finder takes for heroes placed about the edge lists; and
// the walls the climb-wall checker keeps, with the rotation facing them.
// Each probe runs over the colliders the broad phase lists for a box around
// its segment or hero, as the hero's box lists them.
#include "labText.h"
#include "levelLoad.h"
#include "probescene/probeScene.h"

#include "collision/ALBox.h"
#include "game/hero/GroundTest.h"
#include "game/hero/checkers.h"
#include "game/hero/edge.h"
#include "render/GeoEdge.h"
#include "render/Geometry.h"
#include "render/Observer.h"
#include "scene/Scene.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using namespace probescene;

FILE* out = stdout;

// The table's name of a surface-type word (exact value), or its number.
std::string typeName(uint32_t type)
{
    for (int i = 0; ePhysicProp::SurfaceTypes[i].name; ++i)
        if (ePhysicProp::SurfaceTypes[i].value == type)
            return std::string("<") + ePhysicProp::SurfaceTypes[i].name + ">";
    char s[16];
    std::snprintf(s, sizeof s, "<0x%08x>", unsigned(type));
    return s;
}

std::string nameOf(const eGeometry* g)
{
    return g ? std::string(*const_cast<eGeometry*>(g)->getName()) : std::string("-");
}

// The probes' box: an observer whose broad-phase box is set around each
// segment before the run, so that the broad phase lists what it overlaps.
class ProbeBox {
public:
    explicit ProbeBox(eScene* scene) : node(new eObserver)
    {
        node->setName("probeBox");
        scene->attachChild(node, -1);
        new eALBox(node, eBox3(ePoint3(0, 0, 0), ePoint3(0, 0, 0)));
    }
    // Around the segment, a unit wider on every side.
    eALBox* around(const ePoint3& a, const ePoint3& b)
    {
        const ePoint3 lo(std::fmin(a.x, b.x) - 1, std::fmin(a.y, b.y) - 1, std::fmin(a.z, b.z) - 1);
        const ePoint3 hi(std::fmax(a.x, b.x) + 1, std::fmax(a.y, b.y) + 1, std::fmax(a.z, b.z) + 1);
        node->getALBox()->set(lo, hi);
        return node->getALBox();
    }
    eNode* owner() const { return node; }

private:
    eObserver* node;
};

// One traced segment: where, the thresholds and the skip flags.
struct Trace {
    const char* what;
    ePoint3 from, to;
    float ceilingAt, groundAt;
    bool skipWater, skipHurting;
};

void printRecords(const eFreeDirTrace& t)
{
    if (t.ceilingType == -1)
        std::fprintf(out, "  ceiling: none\n");
    else
        std::fprintf(out, "  ceiling: %s %s tri %d at %s normal %s\n", typeName(uint32_t(t.ceilingType)).c_str(),
                     nameOf(t.ceilingGeometry).c_str(), t.ceilingTriangle, point(t.ceilingPoint).c_str(),
                     point(t.ceilingNormal).c_str());
    if (t.groundType == -1) {
        std::fprintf(out, "  ground:  none\n");
        return;
    }
    ePhysicProp prop;
    prop.surfaceType = uint32_t(t.groundType);
    prop.soundMaterial = uint16_t(t.groundSoundMaterial);
    std::fprintf(out, "  ground:  %s %s tri %d at %s normal %s\n", *prop.toName(), nameOf(t.groundGeometry).c_str(),
                 t.groundTriangle, point(t.groundPoint).c_str(), point(t.groundNormal).c_str());
}

void printHeader(const Trace& row)
{
    std::fprintf(out, "%s: %s -> %s, ceiling above %g, ground below %g%s%s\n", row.what, point(row.from).c_str(),
                 point(row.to).c_str(), double(row.ceilingAt), double(row.groundAt),
                 row.skipWater ? ", skipping water" : "", row.skipHurting ? ", skipping hurting" : "");
}

// Prints the row, runs a fresh probe of the class over it and prints its
// records.
template <class Probe>
void traceRow(ProbeBox& box, const Trace& row)
{
    printHeader(row);
    Probe t;
    t.start = row.from;
    t.end = row.to;
    t.ceilingThreshold = row.ceilingAt;
    t.groundThreshold = row.groundAt;
    t.skipWater = row.skipWater;
    t.skipHurting = row.skipHurting;
    t.excludedNode = box.owner();
    t.iterateColliders(box.around(row.from, row.to));
    printRecords(t);
}

// The highest crossing that is not water on the same segment.
void printCheckGround(ProbeBox& box, const Trace& row)
{
    eCheckGround g;
    g.start = row.from;
    g.end = row.to;
    g.continueAfterHit = 1;
    g.excludedNode = box.owner();
    g.iterateColliders(box.around(row.from, row.to));
    if (g.found)
        std::fprintf(out, "  eCheckGround: %s normal %s\n", point(g.point).c_str(), point(g.normal).c_str());
    else
        std::fprintf(out, "  eCheckGround: nothing\n");
}

void verticalTraces(ProbeBox& box)
{
    const float dryY = kFloorHalf / 2, wetY = -kFloorHalf / 2;
    const Trace rows[] = {
        {"stack, dry half", ePoint3(0, dryY, 600), ePoint3(0, dryY, -100), 200, 200, false, false},
        {"stack, dry half, upwards", ePoint3(0, dryY, -100), ePoint3(0, dryY, 600), 200, 200, false, false},
        {"stack, under water", ePoint3(0, wetY, 600), ePoint3(0, wetY, -100), 200, 200, false, false},
        {"stack, under water", ePoint3(0, wetY, 600), ePoint3(0, wetY, -100), 200, 200, true, false},
        {"stack, under water", ePoint3(0, wetY, 600), ePoint3(0, wetY, -100), 200, 200, false, true},
        {"stack, water above the thresholds", ePoint3(0, wetY, 600), ePoint3(0, wetY, -100), 60, 60, true, false},
        {"stack, thresholds at the floor", ePoint3(0, dryY, 600), ePoint3(0, dryY, -100), 50, 50, false, false},
        {"stack, thresholds apart", ePoint3(0, dryY, 600), ePoint3(0, dryY, -100), 400, 40, false, false},
        {"stack, ending above the floors", ePoint3(0, dryY, 600), ePoint3(0, dryY, 250), 200, 200, false, false},
        {"outside the ground", ePoint3(-1000, 0, 600), ePoint3(-1000, 0, -100), 200, 200, false, false},
        {"tilted tile, centre", ePoint3(kTilted.x, kTilted.y, 600), ePoint3(kTilted.x, kTilted.y, -100), 200, 200,
         false, false},
        {"tilted tile, 20 along +y", ePoint3(kTilted.x, kTilted.y + 20, 600),
         ePoint3(kTilted.x, kTilted.y + 20, -100), 200, 200, false, false},
        {"cylinder, axis", ePoint3(kCylinder.x, kCylinder.y, 600), ePoint3(kCylinder.x, kCylinder.y, -100), 200,
         200, false, false},
        {"cylinder, axis, thresholds inside", ePoint3(kCylinder.x, kCylinder.y, 600),
         ePoint3(kCylinder.x, kCylinder.y, -100), 40, 40, false, false},
        {"sphere, centre line", ePoint3(kSphere.x, kSphere.y, 600), ePoint3(kSphere.x, kSphere.y, -100), 100, 100,
         false, false},
        {"crate actor", ePoint3(kCrate.x, kCrate.y, 600), ePoint3(kCrate.x, kCrate.y, -100), 200, 200, false, false},
    };
    std::fprintf(out, "\nvertical traces (eVerticalTrace)\n");
    for (const Trace& row : rows) {
        traceRow<eVerticalTrace>(box, row);
        printCheckGround(box, row);
    }
}

// Each tile alone, then with both skip flags: water and hurting tiles give
// way to the ground under them.
void tileTraces(ProbeBox& box)
{
    std::fprintf(out, "\none tile of each surface type (eVerticalTrace)\n");
    for (int i = 0; i < kTiles; ++i) {
        const float x = kTileX0 + kTileStep * float(i);
        for (bool skip : {false, true}) {
            const std::string what = std::string("tile ") + ePhysicProp::SurfaceTypes[i].name;
            const Trace row{what.c_str(), ePoint3(x, 0, 600), ePoint3(x, 0, -100), 100, 100, skip, skip};
            traceRow<eVerticalTrace>(box, row);
        }
    }
}

// Segments in any direction; of crossings at one height the first reported
// stays.
void freeDirTraces(ProbeBox& box)
{
    const float dryY = kFloorHalf / 2, wallZ = 60;
    const Trace rows[] = {
        {"slanting down through the stack", ePoint3(-120, dryY, 350), ePoint3(60, dryY, -10), 200, 200, false,
         false},
        {"level through both walls", ePoint3(0, kPlainWallY - 40, wallZ), ePoint3(0, kClimbWallY + 40, wallZ), 1000,
         1000, false, false},
        {"level through the turned wall", ePoint3(kTurnedWall.x, kTurnedWall.y - 60, wallZ),
         ePoint3(kTurnedWall.x, kTurnedWall.y + 60, wallZ), 1000, 1000, false, false},
        {"level through the cylinder", ePoint3(kCylinder.x - 50, kCylinder.y, 40),
         ePoint3(kCylinder.x + 50, kCylinder.y, 40), 1000, 1000, false, false},
    };
    std::fprintf(out, "\nfree-direction traces (eFreeDirTrace)\n");
    for (const Trace& row : rows) {
        traceRow<eFreeDirTrace>(box, row);
    }
}

// The environment history's trace: from 600 above to 2,500 below the hero,
// both thresholds at the hero's ceiling height above it (here 120).
void heroTraces(ProbeBox& box)
{
    const ePoint3 heroes[] = {ePoint3(0, kFloorHalf / 2, kFloorZ), ePoint3(0, -kFloorHalf / 2, kWaterZ - 10),
                              ePoint3(kCrate.x, kCrate.y, 40)};
    std::fprintf(out, "\nthe hero's traces (eHeroVerticalTrace, 600 above to 2500 below, ceiling height 120)\n");
    for (const ePoint3& at : heroes) {
        const std::string what = "hero at " + point(at);
        const Trace row{what.c_str(), at + ePoint3(0, 0, 600), at - ePoint3(0, 0, 2500), at.z + 120, at.z + 120,
                        true, false};
        traceRow<eHeroVerticalTrace>(box, row);
    }
}

// eGroundTest::floor under spots of the scene: a test hung under the scene,
// and one under the crate actor, which never finds the crate.
void floors(eScene* scene)
{
    auto* test = new eGroundTest("groundTest", 10, 10);
    scene->attachChild(test, -1);
    test->init();
    auto* crateTest = new eGroundTest("crateGroundTest", 10, 10);
    eNode* crate = scene->findNode(eString("crate"));
    if (!crate || !crate->instanceOf(&eGroup::_TypeInfo)) {
        std::fprintf(stderr, "probedemo: the probe scene has no crate actor\n");
        std::exit(1);
    }
    static_cast<eGroup*>(crate)->attachChild(crateTest, -1);
    crateTest->init();
    const float wetY = -kFloorHalf / 2;
    const struct {
        const char* what;
        eGroundTest* test;
        ePoint3 at;
    } rows[] = {
        {"stack, dry half", test, ePoint3(0, kFloorHalf / 2, 200)},
        {"stack, over the water", test, ePoint3(0, wetY, 200)},
        {"stack, under the water", test, ePoint3(0, wetY, kWaterZ - 15)},
        {"tile HURT_LAVA", test, ePoint3(kTileX0 + kTileStep * 13, 0, 100)},
        {"tile GIRAFFE_WATER", test, ePoint3(kTileX0 + kTileStep * 10, 0, 100)},
        {"cylinder", test, ePoint3(kCylinder.x, kCylinder.y, 200)},
        {"sphere", test, ePoint3(kSphere.x, kSphere.y, 200)},
        {"crate, the scene's test", test, ePoint3(kCrate.x, kCrate.y, 200)},
        {"crate, the crate's own test", crateTest, ePoint3(kCrate.x, kCrate.y, 200)},
        {"ground 99,999 below", test, ePoint3(-250, 0, 99999)},
        {"ground 100,001 below", test, ePoint3(-250, 0, 100001)},
        {"outside the ground", test, ePoint3(-1000, 0, 200)},
    };
    std::fprintf(out, "\nfloor heights (eGroundTest::floor, radius 10, height 10)\n");
    for (const auto& row : rows) {
        row.test->setPos(row.at);
        float z = 0;
        if (row.test->floor(z))
            std::fprintf(out, "%s, %s from %s: floor %.3f\n", row.what, *row.test->getName(), point(row.at).c_str(),
                         shown(z));
        else
            std::fprintf(out, "%s, %s from %s: no floor\n", row.what, *row.test->getName(), point(row.at).c_str());
    }
}

// A yaw of u 16-bit angle units about z.
eQuat yaw(int u)
{
    return eQuat(ePoint3(0, 0, 1), u, true);
}

std::string quat(const eQuat& q)
{
    char s[96];
    std::snprintf(s, sizeof s, "(%.3f %.3f %.3f %.3f)", shown(q.x), shown(q.y), shown(q.z), shown(q.w));
    return s;
}

// eEdgeIsectAction over the colliders of a box around the hero, the
// detector 20 ahead and 40 up (the airborne mode's (0, -edgeDetectorY,
// edgeDetectorZ)).
void ledges(ProbeBox& box)
{
    const ePoint3 detector(0, -20, 40);
    const float heroZ = kLedgeZ - 40;
    const struct {
        const char* what;
        ePoint3 at;
        int yaw;
        float radius;
    } rows[] = {
        {"facing the ledge", ePoint3(0, kLedgeY + 30, heroZ), 0, 30},
        {"facing the ledge, radius 5", ePoint3(0, kLedgeY + 30, heroZ), 0, 5},
        {"facing the ledge from behind", ePoint3(0, kLedgeY - 30, heroZ), 32768, 30},
        {"turned along the ledge", ePoint3(0, kLedgeY + 30, heroZ), 16384, 30},
        {"before the short edge", ePoint3(87.5f, kLedgeY + 30, heroZ), 0, 30},
        {"facing the turned ledge", ePoint3(kTurnedLedge.x + 30, kTurnedLedge.y, heroZ), 16384, 30},
        {"facing the turned ledge", ePoint3(kTurnedLedge.x + 30, kTurnedLedge.y, heroZ), 49152, 30},
        {"far from every ledge", ePoint3(0, kLedgeY + 200, heroZ), 0, 30},
    };
    std::fprintf(out, "\nledges (eEdgeIsectAction, detector at (0 -20 40) in the hero's frame)\n");
    for (const auto& row : rows) {
        eEdgeIsectAction e;
        e.detectorRadius = row.radius;
        e.heroPosition = row.at;
        e.detectorOffset = detector;
        e.heroRotation = yaw(row.yaw);
        e.excludedNode = box.owner();
        e.iterateColliders(box.around(row.at - ePoint3(60, 60, 60), row.at + ePoint3(60, 60, 60)));
        std::fprintf(out, "%s: hero at %s facing %s, radius %g\n", row.what, point(row.at).c_str(),
                     point(e.heroRotation * ePoint3(0, -1, 0)).c_str(), double(row.radius));
        if (!e.found) {
            std::fprintf(out, "  no edge\n");
            continue;
        }
        std::fprintf(out, "  %s: grab %s, ends %s %s, outward %s\n", nameOf(e.edgeNode).c_str(),
                     point(e.grabPoint).c_str(), point(e.edgeStart).c_str(), point(e.edgeEnd).c_str(),
                     point(e.outwardNormal).c_str());
    }
}

// eClimbWallChecker traced against each collider of a box around its
// segment, as the airborne mode traces it.
void climbWalls(ProbeBox& box)
{
    const float z = 60;
    const struct {
        const char* what;
        ePoint3 from, to;
        bool climbableOnly;
    } rows[] = {
        {"towards both walls, climbable only", ePoint3(0, kPlainWallY - 40, z), ePoint3(0, kClimbWallY + 40, z),
         true},
        {"towards both walls, any surface", ePoint3(0, kPlainWallY - 40, z), ePoint3(0, kClimbWallY + 40, z), false},
        {"back through both walls, climbable only", ePoint3(0, kClimbWallY + 40, z), ePoint3(0, kPlainWallY - 40, z),
         true},
        {"towards the turned wall, climbable only", ePoint3(kTurnedWall.x, kTurnedWall.y - 60, z),
         ePoint3(kTurnedWall.x, kTurnedWall.y + 60, z), true},
        {"down onto the CLIMB tile, climbable only", ePoint3(kTileX0 + kTileStep * 2, 0, 100),
         ePoint3(kTileX0 + kTileStep * 2, 0, -100), true},
        {"down onto the NORMAL tile, climbable only", ePoint3(kTileX0, 0, 100), ePoint3(kTileX0, 0, -100), true},
    };
    std::fprintf(out, "\nclimb walls (eClimbWallChecker)\n");
    for (const auto& row : rows) {
        eClimbWallChecker c;
        c.climbableOnly = row.climbableOnly;
        c.excludedNode = box.owner();
        const eALBox* listed = box.around(row.from, row.to);
        for (int i = 0; i < listed->colliders.count; ++i)
            if (ePrimitive* p = listed->colliders[i]; p && p->instanceOf(&eNode::_TypeInfo))
                c.trace(static_cast<eNode*>(p), row.from, row.to);
        std::fprintf(out, "%s: %s -> %s\n", row.what, point(row.from).c_str(), point(row.to).c_str());
        if (c.found)
            std::fprintf(out, "  wall at %s, rotation %s facing %s\n", point(c.point).c_str(),
                         quat(c.rotation).c_str(), point(c.rotation * ePoint3(0, -1, 0)).c_str());
        else
            std::fprintf(out, "  no wall\n");
    }
}

int usage()
{
    std::fprintf(stderr, "usage: probedemo DISC [-o OUT]\n");
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    const char* disc = nullptr;
    const char* file = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc)
            file = argv[++i];
        else if (argv[i][0] != '-' && !disc)
            disc = argv[i];
        else
            return usage();
    }
    if (!disc)
        return usage();

    ToolLoad load;
    eRef<eScene> scene = startDiscScene("probedemo", disc, kFile);
    if (!scene)
        return 1;
    if (!(out = openToolOutput("probedemo", file)))
        return 1;
    std::fprintf(out, "probe scene %s: \"%s\"\n", kFile, *scene->getDescription());
    ProbeBox box(scene);
    verticalTraces(box);
    tileTraces(box);
    freeDirTraces(box);
    heroTraces(box);
    floors(scene);
    ledges(box);
    climbWalls(box);
    if (std::fflush(out) != 0 || (out != stdout && std::fclose(out) != 0)) {
        std::fprintf(stderr, "probedemo: writing failed\n");
        return 1;
    }
    return 0;
}
