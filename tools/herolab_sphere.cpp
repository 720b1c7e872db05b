// herolab sphere DIR: the sphere response query (the swimmer's and the
// boat's) over a fixture scene, as a table. The scene is saved through the
// engine's archive to DIR/output/herolab_sphere.ar, read back and started as
// a level is; then each row runs one cycle at its centre: initialize, the
// colliders of a box round the sphere, computeResponse, getResponse. A row
// prints whether anything was hit, the items in resolution order (kind,
// distances, plane normal), the push-out and what getResponse answered, and
// the surface kinds touched.
//
// The scene: stations 1000 apart along x, each with its own obstacles.
#include "labText.h"
#include "levelLoad.h"
#include "meshbuild/meshBuild.h"

#include "collision/ALBox.h"
#include "collision/PhysicProp.h"
#include "collision/ShapeNodes.h"
#include "core/debugKeys.h"
#include "dvd/dvd.h"
#include "game/hero/sphereResponseIA.h"
#include "render/Material.h"
#include "render/Observer.h"
#include "render/TriMesh.h"
#include "scene/Scene.h"
#include "scene/Transform.h"

#include <cstdio>
#include <string>

namespace {

const char* const kFile = "herolab_sphere.ar";
constexpr uint32_t kNormal = 0, kKillWater = 0x30000009, kSwampSlow = 0x4000000c;
constexpr float kRadius = 60; // the swimmer's default

eTransform* at(eGroup* parent, const eSRP& where)
{
    auto* t = new eTransform("at", parent);
    t->local = t->setWorld(where);
    return t;
}

eSRP turned(float x, float y, float z, float degreesAboutZ = 0)
{
    return eSRP(eQuat(ePoint3(0, 0, 1), int(degreesAboutZ * 182.04445f), true), ePoint3(x, y, z), 1.0f);
}

void mesh(const char* name, eGroup* scene, const eSRP& where, SavableGeoSet* set, uint32_t type = kNormal)
{
    auto* m = new eMaterial;
    m->state = new eMaterialState;
    m->physicProp.surfaceType = type;
    eBox3 box;
    set->getBound(box);
    auto* t = new eTriMesh(name, at(scene, where), m, box);
    t->geoSet = set;
    set->buildAB();
}

// A shape node with its own broad-phase box.
void shape(eGeometry* node, eGroup* scene, const ePoint3& where)
{
    node->setNoCollisionFlags(0);
    auto* m = new eMaterial;
    m->state = new eMaterialState;
    node->setMaterial(m);
    at(scene, turned(where.x, where.y, where.z))->attachChild(node, -1);
    new eALBox(node, node->freshBoxBound());
}

void buildScene(eScene* scene)
{
    mesh("floor", scene, turned(0, 0, 0), meshbuild::floor(400, 400, 2));
    // A floor, a wall facing -y 40 north of the station and one facing
    // +x 40 west of it.
    mesh("cornerFloor", scene, turned(1000, 0, 0), meshbuild::floor(400, 400, 2));
    mesh("cornerNorth", scene, turned(1000, 40, 0), meshbuild::wall(200, 200, 2));
    mesh("cornerWest", scene, turned(960, 0, 0, -90), meshbuild::wall(200, 200, 2));
    // A floor ending at x = 2100.
    mesh("ledge", scene, turned(2000, 0, 0), meshbuild::floor(200, 200, 2));
    // A square of 20 at 10 up.
    mesh("tile", scene, turned(3000, 0, 10), meshbuild::floor(20, 20, 1));
    // Twenty layers one apart.
    for (int i = 0; i < 20; ++i)
        mesh(("layer" + std::to_string(i)).c_str(), scene, turned(4000, 0, float(i)), meshbuild::floor(100, 100, 1));
    mesh("killWater", scene, turned(5000, 0, 0), meshbuild::floor(400, 400, 2), kKillWater);
    mesh("swampSlow", scene, turned(5500, 0, 0), meshbuild::floor(400, 400, 2), kSwampSlow);
    auto* ball = new eSphNode;
    ball->radius = 30;
    shape(ball, scene, ePoint3(6000, 0, 0));
    auto* post = new eCylNode;
    post->radius = 30;
    post->height = 100;
    shape(post, scene, ePoint3(7000, 0, 0));
}

struct Row {
    const char* what;
    ePoint3 c;
    bool toggle = false;
};

const Row kRows[] = {
    {"floor, r - 0.5 above", ePoint3(-50, -30, 59.5f)},
    {"floor, in the dead band", ePoint3(-50, -30, 59.995f)},
    {"floor, 5 behind", ePoint3(-50, -30, -5)},
    {"floor, toggle 93", ePoint3(-50, -30, 50), true},
    {"corner of two walls", ePoint3(1000, 0, 30)},
    {"beyond the ledge by 30, 40 up", ePoint3(2130, -50, 40)},
    {"beyond the ledge by 50, 40 up", ePoint3(2150, -50, 40)},
    {"tile wholly inside", ePoint3(3000, 30, 20)},
    {"twenty layers", ePoint3(4010, -25, 30)},
    {"killing water", ePoint3(5000, -50, 30)},
    {"swamp slow", ePoint3(5500, -50, 30)},
    {"sphere node, 80 above", ePoint3(6000, 0, 80)},
    {"sphere node, coincident", ePoint3(6000, 0, 0)},
    {"cylinder node, over the cap", ePoint3(7000, 0, 140)},
    {"cylinder node, over the rim", ePoint3(7050, 0, 130)},
    {"cylinder node, beside", ePoint3(6930, 0, 50)},
};

const char* kindName(eRIType t)
{
    static const char* const names[] = {"none", "face", "edge", "vertex", "cylinder", "sphere"};
    return t >= RI_NONE && t <= RI_SPHERE ? names[t] : "?";
}

void run(FILE* out, eObserver* probe, eSphereResponseIA& q, const Row& row)
{
    std::fprintf(out, "\n%s: centre %s, radius %g%s\n", row.what, point(row.c).c_str(), double(kRadius),
                 row.toggle ? ", toggle 93 on" : "");
    esetKeyToggleCount(93, row.toggle ? 1 : 0);
    q.initialize(kRadius, row.c);
    probe->getALBox()->set(q.getBox().min, q.getBox().max);
    q.iterateColliders(probe->getALBox());
    q.computeResponse();
    const ePoint3 answer = q.getResponse();
    esetKeyToggleCount(93, 0);
    std::fprintf(out, "  hit %d, items %d\n", int(q.resultFlag), q.itemCount);
    for (int i = 0; i < q.itemCount; ++i) {
        const eResponseItem& it = q.items[i];
        std::fprintf(out, "  %s: planeDist %.3f, touchDist %.3f, normal %s\n", kindName(it.type),
                     shown(it.planeDist), shown(it.touchDist), point(it.plane.n).c_str());
    }
    std::fprintf(out, "  response %s, answered %s\n", point(q.response).c_str(), point(answer).c_str());
    std::string touched;
    for (int k = 0; k < eMaterialService::NumSurfaceTypes - 1; ++k)
        if (q.materials.ifTouchMaterial(k))
            touched += std::string(" ") + ePhysicProp::SurfaceTypes[k].name;
    std::fprintf(out, "  touched:%s\n", touched.empty() ? " nothing" : touched.c_str());
}

} // namespace

int herolabSphere(int argc, char** argv, FILE* out)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: herolab sphere DIR\n");
        return 1;
    }
    ToolLoad load;
    DVDHostSetRoot(argv[2]);
    if (!saveFixture("herolab", kFile,
                     "The sphere response query's fixture: floors, walls, a ledge, a tile, layers, killing water, "
                     "swamp, a sphere and a cylinder.",
                     buildScene))
        return 1;
    eRef<eScene> scene = startDiscScene("herolab", argv[2], kFile);
    if (!scene)
        return 1;
    eRef<eObserver> probe(new eObserver);
    scene->attachChild(probe, -1);
    new eALBox(probe, eBox3(ePoint3(0, 0, 0), ePoint3(0, 0, 0)));
    std::fprintf(out, "sphere response table over %s: \"%s\"\n", kFile, *scene->getDescription());
    eSphereResponseIA q;
    q.excludedNode = probe;
    for (const Row& row : kRows)
        run(out, probe, q, row);
    return 0;
}
