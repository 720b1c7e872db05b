#include "probescene/probeScene.h"
#include "mkscene_snowcam.h"
#include "mkscene_credits.h"

#include "mkscene_course.h"
#include "mkscene_minigames.h"
#include "mkscene_splines.h"

#include "meshbuild/meshBuild.h"
#include "stateTree.h"

#include "collision/ALBox.h"
#include "collision/PhysicProp.h"
#include "collision/ShapeNodes.h"
#include "core/Archive.h"
#include "render/GeoEdge.h"
#include "render/TriMesh.h"
#include "scene/Scene.h"
#include "script/Actor.h"
#include "script/NodeRef.h"

#include <cstdio>
#include <initializer_list>
#include <string>

namespace probescene {
namespace {

const eQuat kIdentity(0, 0, 0, 1);

// The sound materials, taken in turn by the tiles.
constexpr uint16_t kSounds[] = {0, 0x1000, 0x2000, 0x4000, 0x8000, 1};

// A material of the given surface word and sound material, textured with a
// compiled sample texture.
eMaterial* surface(const char* texture, uint32_t type, uint16_t sound)
{
    eRef<eBitmap> bitmap = eBitmap::load(texture);
    auto* m = new eMaterial(static_cast<eBitmap*>(bitmap));
    m->name = texture;
    m->state = new eMaterialState;
    m->physicProp.surfaceType = type;
    m->physicProp.soundMaterial = sound;
    return m;
}

eTriMesh* mesh(const char* name, eGroup* parent, SavableGeoSet* set, eMaterial* material)
{
    eBox3 box;
    set->getBound(box);
    auto* m = new eTriMesh(name, parent, material, box);
    m->setGeoSet(set);
    set->buildAB();
    return m;
}

eTransform* place(const std::string& name, eGroup* parent, const eSRP& at)
{
    auto* t = new eTransform(name.c_str(), parent);
    t->local = t->setWorld(at);
    return t;
}

eTransform* place(const std::string& name, eGroup* parent, const ePoint3& at)
{
    return place(name, parent, eSRP(kIdentity, at, 1.0f));
}

// A collision-only node under parent, with its own broad-phase box so that
// the broad phase lists it.
template <class Node>
Node* shapeNode(const char* name, eGroup* parent)
{
    auto* n = new Node;
    n->setName(name);
    n->setNoCollisionFlags(0);
    parent->attachChild(n, -1);
    return n;
}

void giveBox(eGeometry* node)
{
    new eALBox(node, node->freshBoxBound());
}

// The ground at 0 with its vertices in world space; the floor at 50, the
// water sheet at 80 and the ceiling at 300 facing down, over the stack.
void stack(eScene* scene)
{
    SavableGeoSet* ground = meshbuild::floor(1800, 1300, 6);
    ground->resetXform(eSRP(kIdentity, ePoint3(500, 150, kGroundZ), 1.0f));
    mesh("ground", place("groundPlace", scene, ePoint3(0, 0, 0)), ground,
         surface("levels/demo/grass.tga", 0, 0));
    mesh("floor50", place("floor50Place", scene, ePoint3(0, 0, kFloorZ)),
         meshbuild::floor(2 * kFloorHalf, 2 * kFloorHalf, 2), surface("levels/demo/brick.tga", 0, 0x1000));
    mesh("water80", place("water80Place", scene, ePoint3(0, -kFloorHalf / 2, kWaterZ)),
         meshbuild::floor(2 * kFloorHalf, kFloorHalf, 2), surface("levels/demo/sign.bmp", 0x30000009, 0));
    // Half a turn about x: the floor faces down.
    mesh("ceiling300", place("ceiling300Place", scene, eSRP(eQuat(1, 0, 0, 0), ePoint3(0, 0, kCeilingZ), 1.0f)),
         meshbuild::floor(2 * kCeilingHalf, 2 * kCeilingHalf, 2), surface("levels/demo/brick.tga", 0, 0x4000));
}

// One tile of each surface type in table order, named after the type.
void tiles(eScene* scene)
{
    for (int i = 0; i < kTiles; ++i) {
        const ePhysicProp::SurfaceTypeDesc& type = ePhysicProp::SurfaceTypes[i];
        const std::string name = std::string("tile_") + type.name;
        mesh(name.c_str(), place(name + "Place", scene, ePoint3(kTileX0 + kTileStep * float(i), 0, kTileZ)),
             meshbuild::floor(40, 40, 1), surface("levels/demo/sign.bmp", type.value, kSounds[i % 6]));
    }
}

// The script of the crate: one state, and a collision box from its
// properties so that the actor is listed whole by the broad phase.
eRef<Namespace> crateScript()
{
    eRef<Namespace> ns(new Namespace);
    ns->setName("Crate");
    ns->setDepth(0);
    declareRootGadgets(ns);
    ns->setNumNodes(1);
    ns->addNodePath(".");
    ns->addNodeRef(new NodeRef("me", &Actor::_TypeInfo, 0));
    addState(ns, "Rest", true);
    for (const char* key : {"box.x", "box.y", "box.z"})
        ns->addStringProp("misc", new StringProperty(key, "100.0"));
    return ns;
}

// The tilted and scaled tile, the cylinder and sphere nodes (no material),
// and the crate actor.
void shapes(eScene* scene)
{
    // Cosine 0.8 between the tilted normal and +z: half angle with cosine
    // sqrt(0.9).
    const eSRP tilt(eQuat(0.31622777f, 0, 0, 0.94868330f), kTilted, 2.0f);
    mesh("tilted", place("tiltedPlace", scene, tilt), meshbuild::floor(40, 40, 2),
         surface("levels/demo/brick.tga", 1, 0x8000));

    auto* cylinder = shapeNode<eCylNode>("cylinder", place("cylinderPlace", scene, kCylinder));
    cylinder->setRadius(20);
    cylinder->setHeight(60);
    giveBox(cylinder);
    auto* sphere = shapeNode<eSphNode>("sphere", place("spherePlace", scene, kSphere));
    sphere->setRadius(25);
    giveBox(sphere);

    auto* crate = new Actor("crate");
    scene->attachChild(crate, -1);
    crate->local = crate->setWorld(eSRP(kIdentity, kCrate, 1.0f));
    crate->setNamespace(crateScript());
    // Four sides and a lid facing up.
    mesh("crateSides", crate, meshbuild::column(20, 40, 1), surface("levels/demo/sign.bmp", 0, 0x1000));
    mesh("crateLid", place("crateLidPlace", crate, ePoint3(0, 0, 40)), meshbuild::floor(40, 40, 1),
         surface("levels/demo/sign.bmp", 0, 0x1000));
}

// The plain wall with the climbable one behind it, and the turned climbable
// wall.
void walls(eScene* scene)
{
    mesh("plainWall", place("plainWallPlace", scene, ePoint3(0, kPlainWallY, 0)), meshbuild::wall(200, 120, 2),
         surface("levels/demo/brick.tga", 0, 0x4000));
    mesh("climbWall", place("climbWallPlace", scene, ePoint3(0, kClimbWallY, 0)), meshbuild::wall(200, 120, 2),
         surface("levels/demo/brick.tga", 2, 0x4000));
    const eSRP turned(eQuat(ePoint3(0, 0, 1), 8192, true), kTurnedWall, 1.0f);
    mesh("turnedClimbWall", place("turnedClimbWallPlace", scene, turned), meshbuild::wall(200, 120, 2),
         surface("levels/demo/brick.tga", 2, 0x1000));
}

// An edge list of the given ends, in pairs, under parent.
void edgeList(const char* name, eGroup* parent, std::initializer_list<ePoint3> ends)
{
    auto* edges = shapeNode<eGeoEdge>(name, parent);
    edges->edges = new eGeoArray<ePoint4>(int(ends.size()));
    int i = 0;
    for (const ePoint3& p : ends)
        edges->edges->data[i++] = ePoint4(p.x, p.y, p.z, 1.0f);
    edges->dirtyBoxBound();
    giveBox(edges);
}

// The ledge wall with its edge along the top and a short edge beside it,
// and the turned and scaled ledge.
void ledges(eScene* scene)
{
    eTransform* at = place("ledgePlace", scene, ePoint3(0, kLedgeY, 0));
    mesh("ledgeWall", at, meshbuild::wall(100, kLedgeZ, 1), surface("levels/demo/brick.tga", 0, 0x4000));
    edgeList("ledgeEdges", at, {ePoint3(-50, 0, kLedgeZ), ePoint3(50, 0, kLedgeZ), ePoint3(80, 0, kLedgeZ),
                                ePoint3(95, 0, kLedgeZ)});
    const eSRP quarter(eQuat(ePoint3(0, 0, 1), 16384, true), kTurnedLedge, 2.0f);
    eTransform* turned = place("turnedLedgePlace", scene, quarter);
    mesh("turnedLedgeWall", turned, meshbuild::wall(50, kLedgeZ / 2, 1), surface("levels/demo/brick.tga", 0, 0x4000));
    edgeList("turnedLedgeEdges", turned, {ePoint3(-25, 0, kLedgeZ / 2), ePoint3(25, 0, kLedgeZ / 2)});
}

} // namespace

bool save()
{
    eRef<eScene> scene(new eScene);
    scene->description = "The probe scene: floors, water, a ceiling, shapes, walls and ledges for the probes.";
    stack(scene);
    tiles(scene);
    shapes(scene);
    walls(scene);
    ledges(scene);
    snowcam::build(scene);
    coursescene::build(scene);
    mkscene::lakeSquid(scene);
    mkscene::footRace(scene);
    creditsscene::build(scene);
    if (eArchive::save(kFile, scene, eArchive::kCurrentVersion, false))
        return true;
    std::fprintf(stderr, "mkscene: %s was not saved\n", kFile);
    return false;
}

} // namespace probescene
