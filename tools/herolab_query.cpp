// herolab query DIR: the hero's collision query over a fixture scene, as a
// table. The scene is built here and saved through the engine's archive to
// DIR/output/herolab_query.ar, read back and started as a level is; then the
// query runs at each row's position in the order every movement mode keeps:
// setPosition, continue-after-hit, beginIsect, the colliders of the hull's
// box, closeIsect, then the wall, ground and ceiling responses and their
// getters. Each row prints what the query found (visits, traced points,
// touched kinds, merged contact edges) and answered (responses, types,
// flags), and the messages it sent the hero.
//
// The scene: stations 1000 apart along x, each on its own floor at z = 0
// unless said otherwise; the hull is the hero's default (15 + 25 + 55 + 20
// high, radius 30).
#include "labText.h"
#include "levelLoad.h"
#include "meshbuild/meshBuild.h"

#include "collision/ALBox.h"
#include "collision/PhysicProp.h"
#include "collision/QueryShapes.h"
#include "collision/ShapeNodes.h"
#include "core/Archive.h"
#include "core/messages.h"
#include "dvd/dvd.h"
#include "game/combat/combat.h"
#include "game/hero/hshape_tri.h"
#include "game/hero/nodes.h"
#include "render/Material.h"
#include "render/Observer.h"
#include "render/TriMesh.h"
#include "scene/Scene.h"
#include "scene/Transform.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include <unistd.h>

namespace {

const eQuat kIdentity(0, 0, 0, 1);
const char* const kFile = "herolab_query.ar";

constexpr uint32_t kNormal = 0, kKillWater = 0x30000009, kHurtObject = 0x20000007, kDestroyable = 0x80000000;

// ---- the fixture scene

eMaterial* surface(uint32_t type)
{
    auto* m = new eMaterial;
    m->state = new eMaterialState;
    m->physicProp.surfaceType = type;
    return m;
}

eTransform* place(const char* name, eGroup* parent, const eSRP& at)
{
    auto* t = new eTransform(name, parent);
    t->local = t->setWorld(at);
    return t;
}

eTransform* place(const char* name, eGroup* parent, const ePoint3& at)
{
    return place(name, parent, eSRP(kIdentity, at, 1.0f));
}

void mesh(const char* name, eTransform* at, SavableGeoSet* set, uint32_t type)
{
    eBox3 box;
    set->getBound(box);
    auto* m = new eTriMesh(name, at, surface(type), box);
    m->geoSet = set;
    set->buildAB();
}

// A quarter turn about z as the 16-bit angle counts it, and its parts.
eQuat aboutZ(float degrees)
{
    return eQuat(ePoint3(0, 0, 1), int(degrees * 182.04445f), true);
}

eQuat aboutX(float degrees)
{
    return eQuat(ePoint3(1, 0, 0), int(degrees * 182.04445f), true);
}

void floorAt(const char* name, eGroup* scene, const ePoint3& centre, float size = 200, uint32_t type = kNormal)
{
    mesh(name, place(name, scene, centre), meshbuild::floor(size, size, 2), type);
}

// A wall strip 200 wide standing on z, along x through `at`, turned about z.
void wallAt(const char* name, eGroup* scene, const ePoint3& at, float height, float turn = 0,
            uint32_t type = kNormal, float width = 200)
{
    mesh(name, place(name, scene, eSRP(aboutZ(turn), at, 1.0f)), meshbuild::wall(width, height, 2), type);
}

template <class Node>
Node* shapeNode(const char* name, eGroup* scene, const ePoint3& at, uint32_t type)
{
    auto* n = new Node;
    n->setName(name);
    n->setNoCollisionFlags(0);
    n->setMaterial(surface(type));
    place(name, scene, at)->attachChild(n, -1);
    return n;
}

// A shape node's own broad-phase box, once it is sized.
void giveBox(eGeometry* node)
{
    new eALBox(node, node->freshBoxBound());
}

void buildScene(eScene* scene)
{
    // Flat ground; a wall; a ceiling at 100.
    floorAt("flat", scene, ePoint3(0, 0, 0));
    floorAt("wallFloor", scene, ePoint3(1000, 0, 0));
    wallAt("wall", scene, ePoint3(1000, 10, 0), 200);
    floorAt("ceilingFloor", scene, ePoint3(2000, 0, 0));
    mesh("ceiling", place("ceiling", scene, eSRP(aboutX(180), ePoint3(2000, 0, 100), 1.0f)),
         meshbuild::floor(200, 200, 2), kNormal);

    // Steps of 10 and 20: a platform beyond y = 20 with its face.
    for (const auto& [x, h, floorName, topName, faceName] :
         {std::tuple{3000.0f, 10.0f, "step10Floor", "step10Top", "step10Face"},
          std::tuple{3500.0f, 20.0f, "step20Floor", "step20Top", "step20Face"}}) {
        mesh(floorName, place(floorName, scene, ePoint3(x, -50, 0)), meshbuild::floor(200, 140, 2), kNormal);
        mesh(topName, place(topName, scene, ePoint3(x, 70, h)), meshbuild::floor(200, 100, 2), kNormal);
        wallAt(faceName, scene, ePoint3(x, 20, 0), h);
    }

    // Slopes rising towards +y, the surface at height 0 over the station.
    for (const auto& [x, degrees, name] : {std::tuple{4000.0f, 30.0f, "slope30"}, std::tuple{4500.0f, 40.0f, "slope40"},
                                           std::tuple{5000.0f, 70.0f, "slope70"}})
        mesh(name, place(name, scene, eSRP(aboutX(degrees), ePoint3(x, 0, 0), 1.0f)), meshbuild::floor(200, 200, 2),
             kNormal);

    // An acute wedge: two walls from an apex at y = 40, 20 degrees either
    // side of -y; the pocket closes it with a third wall across at y = -8.
    floorAt("wedgeFloor", scene, ePoint3(6000, 0, 0));
    floorAt("pocketFloor", scene, ePoint3(7000, 0, 0));
    for (float x : {6000.0f, 7000.0f}) {
        const float s = std::sin(20.0f * 0.017453292f) * 100, c = std::cos(20.0f * 0.017453292f) * 100;
        const bool pocket = x == 7000.0f;
        wallAt(pocket ? "pocketLeft" : "wedgeLeft", scene, ePoint3(x - s, 40 - c, 0), 200, -70, kNormal);
        wallAt(pocket ? "pocketRight" : "wedgeRight", scene, ePoint3(x + s, 40 - c, 0), 200, 70, kNormal);
    }
    wallAt("pocketAcross", scene, ePoint3(7000, -8, 0), 200);

    // KILL_WATER: a sheet 50 above a floor, and a sheet alone 10 below.
    floorAt("waterFloor", scene, ePoint3(8000, 0, 0));
    floorAt("waterAbove", scene, ePoint3(8000, 0, 50), 200, kKillWater);
    floorAt("waterBelow", scene, ePoint3(8500, 0, -10), 200, kKillWater);

    // A HURT_OBJECT wall.
    floorAt("hurtFloor", scene, ePoint3(9000, 0, 0));
    wallAt("hurtWall", scene, ePoint3(9000, 10, 0), 200, 0, kHurtObject);

    // A strip mesh for ground: a wall laid flat, face up.
    mesh("stripFloor", place("stripFloor", scene, eSRP(aboutX(90), ePoint3(10000, -100, 0), 1.0f)),
         meshbuild::wall(200, 200, 4), kNormal);

    // Sphere nodes: beside the cylinder, under the hero, destroyable beside
    // the hero; a cylinder node beside the hero.
    floorAt("sphereFloor", scene, ePoint3(11000, 0, 0));
    auto* beside = shapeNode<eSphNode>("sphereBeside", scene, ePoint3(11000, 40, 65), kNormal);
    beside->setRadius(20);
    giveBox(beside);
    floorAt("sphereUnderFloor", scene, ePoint3(11500, 0, -50));
    auto* under = shapeNode<eSphNode>("sphereUnder", scene, ePoint3(11500, 0, -20), kNormal);
    under->setRadius(25);
    giveBox(under);
    floorAt("breakFloor", scene, ePoint3(12000, 0, 0));
    auto* breakable = shapeNode<eSphNode>("sphereDestroyable", scene, ePoint3(12000, 40, 65), kDestroyable);
    breakable->setRadius(20);
    giveBox(breakable);
    floorAt("cylinderFloor", scene, ePoint3(12500, 0, 0));
    auto* cylinder = shapeNode<eCylNode>("cylinder", scene, ePoint3(12500, 45, 0), kNormal);
    cylinder->setRadius(20);
    cylinder->setHeight(100);
    giveBox(cylinder);
}

// ---- the hero stand-in: the query's notifier and broad-phase box

// Keeps the hurt and destroy messages sent to it or handed up to it.
template <class Base>
class Listener : public Base {
public:
    std::vector<std::string> heard;

    int vhandler(eMsg* msg) override
    {
        std::string line = *msg->name;
        if (msg->instanceOf(&eRefMsg::_TypeInfo))
            if (auto* at = dynamic_cast<eFloatTriple*>(static_cast<eRefCounter*>(static_cast<eRefMsg*>(msg)->param))) {
                char s[96];
                std::snprintf(s, sizeof s, " (%.3f %.3f %.3f)", shown(at->x), shown(at->y), shown(at->z));
                line += s;
            }
        if (msg->name == "destroy" || msg->name == "decrease_energy_position")
            heard.push_back(line);
        return Base::vhandler(msg);
    }
};

// The level's nodes hand "destroy" up to it.
using LevelListener = Listener<eGroup>;
// The query's notifier; its broad-phase box lists colliders as a hero's
// does (an observer's box is an interactive one).
using HeroListener = Listener<eObserver>;

// ---- the table

std::string typeName(int type)
{
    if (type == eMurokIA::TYPE_NONE)
        return "none";
    if (type == eMurokIA::TYPE_SLOPE)
        return "steep";
    for (int i = 0; ePhysicProp::SurfaceTypes[i].name; ++i)
        if (ePhysicProp::SurfaceTypes[i].value == uint32_t(type))
            return ePhysicProp::SurfaceTypes[i].name;
    char s[16];
    std::snprintf(s, sizeof s, "0x%08x", unsigned(type));
    return s;
}

std::string nameOf(eGeometry* g)
{
    return g ? std::string(*g->getName()) : std::string("-");
}

struct Row {
    const char* what;
    ePoint3 at;
    int mode = 0;
    float dz = 0;
    float stepLimit = 15;
    bool skipWater = false;
    int attack = eEnemyKiller::NONE;
    // Resolve pass by pass, printing each.
    bool passes = false;
};

class Lab {
public:
    Lab(HeroListener* hero, LevelListener* level) : hero(hero), level(level)
    {
        hull = new eHShape;
        hull->beginEdit();
        hull->setOffset(15, 0);
        hull->setRH(0, 30, 25);
        hull->setRH(1, 30, 55);
        hull->setRH(2, 0, 20);
        hull->endEdit();
        hero->attachChild(hull, -1);
        killer = new eEnemyKiller;
        // As initialize binds it, without the hero's script.
        q.hull = static_cast<eHShape*>(hull);
        q.enemyKiller = killer;
        q.setNotifier(hero);
        q.excludedNode = hero;
        q.setSlopeLimit(30);
        q.groundNormal = ePoint3(0, 0, 1);
        q.setWaterDetect(0, 110);
        q.flatEdgesOnly = false;
    }

    void walk(const Row& row)
    {
        q.setPosition(row.at);
        q.continueAfterHit = 1;
        q.beginIsect();
        hero->getALBox()->set(q.queryBox.min, q.queryBox.max);
        q.iterateColliders(hero->getALBox());
        q.closeIsect(0);
    }

    void run(const Row& row)
    {
        std::printf("\n%s: at %s, mode %d, dz %g, step limit %g%s%s\n", row.what, point(row.at).c_str(), row.mode,
                    double(row.dz), double(row.stepLimit), row.skipWater ? ", skip water" : "",
                    row.attack ? ", attacking" : "");
        q.skipWater = row.skipWater;
        killer->attackType = row.attack;
        hero->heard.clear();
        level->heard.clear();
        eMurokIA_isectMesh = eMurokIA_isectSphNode = eMurokIA_isectCylNode = 0;
        walk(row);

        std::printf("  visits: mesh %u, sphere %u, cylinder %u\n", eMurokIA_isectMesh, eMurokIA_isectSphNode,
                    eMurokIA_isectCylNode);
        const char* names[3] = {"ceiling", "middle", "ground"};
        const int states[3] = {q.ceilState, q.middleState, q.groundState};
        for (int i = 0; i < 3; ++i)
            if (states[i])
                std::printf("  %s: state %d at %s\n", names[i], states[i], point(q.tracedPoints[i]).c_str());
        std::string touched;
        for (int k = 0; k < eMaterialService::NumSurfaceTypes - 1; ++k)
            if (q.materials.ifTouchMaterial(k))
                touched += std::string(" ") + ePhysicProp::SurfaceTypes[k].name;
        std::printf("  touched:%s\n", touched.empty() ? " nothing" : touched.c_str());
        if (q.materials.ifTouchMaterial(int(kKillWater)))
            std::printf("  water point %s\n", point(q.waterPoint).c_str());
        std::printf("  edges: %d (slices %d %d %d, actor %d)\n", q.edgeCount, q.sliceEdgeCount[0], q.sliceEdgeCount[1],
                    q.sliceEdgeCount[2], q.actorEdgeCount);
        for (int i = 0; i < q.edgeCount; ++i) {
            const eEdge& e = eMurokIA::_wallEdge[i];
            std::printf("    0x%x r %.3f %s %s\n", unsigned(e.flags), shown(e.radius), point(e.p0).c_str(),
                        point(e.p1).c_str());
        }

        if (row.passes) {
            // The passes of computeWallResponse one by one.
            q.wallResponse = ePoint3(0, 0, 0);
            for (int pass = 1; pass <= 3; ++pass) {
                q.unlockEnabled = pass == 1;
                q.computeResponse();
                q.unlockEnabled = false;
                std::printf("  pass %d: wall %s, acute %d, locked %d, unlock index %d\n", pass,
                            point(q.wallResponse).c_str(), q.acuteSet, q.locked, q.unlockIndex);
                if (q.acuteSet)
                    break;
            }
            walk(row);
        }
        q.computeWallResponse(row.at, ePoint3(0, 0, 0));
        std::printf("  wall response %s, acute %d (lower %d, upper %d), locked %d\n", point(q.getResponse()).c_str(),
                    q.isAcuteEdgesSet(), q.acuteLowerCone, q.acuteUpperCone, q.isLocked());
        q.computeGroundResponse(row.at, row.dz, row.mode, row.stepLimit);
        q.computeCeilResponse(row.at);
        ePoint3 g, c;
        const bool groundOk = q.getGroundPoint(g), ceilOk = q.getCeilPoint(c);
        // The getters' points only where they say they are valid.
        std::printf("  ground response %s, type %s", point(q.getGroundResponse()).c_str(),
                    typeName(q.getGroundType()).c_str());
        if (groundOk)
            std::printf(", point %s", point(g).c_str());
        std::printf(", normal %s, owner %s\n", point(q.getGroundNormal()).c_str(), nameOf(q.getGroundOwner()).c_str());
        std::printf("  ceiling response %s, type %s", point(q.getCeilResponse()).c_str(),
                    typeName(q.getCeilType()).c_str());
        if (ceilOk)
            std::printf(", point %s", point(c).c_str());
        std::printf("\n");
        for (const std::string& m : hero->heard)
            std::printf("  message to the hero: %s\n", m.c_str());
        for (const std::string& m : level->heard)
            std::printf("  message handed up the level: %s\n", m.c_str());
    }

private:
    HeroListener* hero;
    LevelListener* level;
    eRef<eHShape> hull;
    eRef<eEnemyKiller> killer;
    eMurokIA q;
};

const Row kRows[] = {
    {"on the floor", ePoint3(0, 0, 0)},
    {"ground 12 below", ePoint3(0, 0, 12)},
    {"ground 16 below", ePoint3(0, 0, 16)},
    {"ground 16 below, step limit 20", ePoint3(0, 0, 16), -1, 0, 20},
    {"ground 30 below, step limit 40", ePoint3(0, 0, 30), -1, 0, 40},
    {"wall 10 away", ePoint3(1000, 0, 0)},
    {"wall 40 away", ePoint3(1000, -30, 0)},
    {"past the wall's end", ePoint3(1110, -5, 0)},
    {"ceiling 100 above", ePoint3(2000, 0, 0)},
    {"ceiling 120 above", ePoint3(2000, 0, -20)},
    {"before the 10 step", ePoint3(3000, 0, 0)},
    {"onto the 10 step", ePoint3(3000, 25, 0)},
    {"before the 20 step", ePoint3(3500, 5, 0)},
    {"onto the 20 step", ePoint3(3500, 25, 0)},
    {"30 degree slope 5 below", ePoint3(4000, 0, 5), -1, -20, 15},
    {"40 degree slope 5 below", ePoint3(4500, 0, 5), -1, -20, 15},
    {"40 degree slope 5 below, mode 1", ePoint3(4500, 0, 5), 1, -20, 15},
    {"40 degree slope 5 below, mode 0", ePoint3(4500, 0, 5), 0, -20, 15},
    {"70 degree slope 5 below", ePoint3(5000, 0, 5), -1, -20, 15},
    {"in the wedge", ePoint3(6000, 0, 0)},
    {"in the pocket", ePoint3(7000, 0, 0), 0, 0, 15, false, eEnemyKiller::NONE, true},
    {"water 50 above", ePoint3(8000, 0, 0)},
    {"killing water 10 below", ePoint3(8500, 0, 0)},
    {"killing water 10 below, skip water", ePoint3(8500, 0, 0), 0, 0, 15, true},
    {"hurting wall 10 away", ePoint3(9000, 0, 0)},
    {"strip floor, even triangle", ePoint3(10010, 40, 0)},
    {"strip floor, odd triangle", ePoint3(10040, 10, 0)},
    {"sphere beside", ePoint3(11000, 0, 0)},
    {"sphere under", ePoint3(11500, 0, 0)},
    {"destroyable sphere beside", ePoint3(12000, 0, 0)},
    {"destroyable sphere beside, attacking", ePoint3(12000, 0, 0), 0, 0, 15, false, eEnemyKiller::JUMP},
    {"cylinder beside", ePoint3(12500, 0, 0)},
};

} // namespace

int herolabQuery(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: herolab query DIR\n");
        return 1;
    }
    // The table alone on the standard output, with what the query itself
    // prints; what the engine prints while it saves and loads goes to the
    // standard error.
    std::fflush(stdout);
    const int table = dup(1);
    if (table < 0 || dup2(2, 1) < 0) {
        std::fprintf(stderr, "herolab: cannot set the standard output aside\n");
        return 1;
    }
    ToolLoad load;
    DVDHostSetRoot(argv[1]);
    if (!saveFixture("herolab", kFile,
                     "The hero query's fixture: floors, walls, steps, slopes, a ceiling, a wedge, water, "
                     "hurting and strip meshes, spheres and a cylinder.",
                     buildScene))
        return 1;
    const std::string path = std::string(argv[1]) + "/output/" + kFile;
    eRef<eScene> scene = readSceneFile("herolab", path.c_str());
    if (!scene)
        return 1;
    // Whatever the scene's nodes hand up ("destroy") reaches the level's
    // listener; the hero's listener is the query's notifier.
    eRef<LevelListener> level(new LevelListener);
    level->setName("level");
    while (scene->children.count > 0) {
        eRef<eNode> child(scene->children[0]);
        scene->detachChild(child);
        level->attachChild(child, -1);
    }
    scene->attachChild(level, -1);
    startLevel(scene, argv[1]);
    eRef<HeroListener> hero(new HeroListener);
    hero->setName("hero");
    scene->attachChild(hero, -1);
    new eALBox(hero, eBox3(ePoint3(0, 0, 0), ePoint3(0, 0, 0)));

    std::fflush(stdout);
    if (dup2(table, 1) < 0)
        return 1;
    std::printf("hero query table over %s: \"%s\"\n", kFile, *scene->getDescription());
    Lab lab(hero, level);
    for (const Row& row : kRows)
        lab.run(row);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
