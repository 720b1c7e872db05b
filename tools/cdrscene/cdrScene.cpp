/*
 * Builds a scene of small obstacle layouts, 1000 units apart along x, and writes it to an archive.
 * save() makes the scene and calls build() for the station numbers in turn; build() sets up a
 * Builder with that station's origin, name prefix and x sign, then picks the obstacles in a
 * switch. The Builder hangs its pieces under the scene, mostly through placing transforms, so the
 * archive is written only after the loop.
 */
#include "cdrscene/cdrScene.h"

#include "meshbuild/meshBuild.h"
#include "stateTree.h"

#include "collision/ALBox.h"
#include "collision/ShapeNodes.h"
#include "core/Archive.h"
#include "render/TriMesh.h"
#include "scene/Scene.h"
#include "script/Actor.h"
#include "script/NodeRef.h"
#include "script/Property.h"

#include <cstdio>
#include <string>

namespace cdrscene {
namespace {

const eQuat kIdentity(0, 0, 0, 1);
// Half a turn about x: a floor faces down.
const eQuat kFacingDown(1, 0, 0, 0);
// A quarter turn about z: a wall runs along y.
const eQuat kAlongY(ePoint3(0, 0, 1), 16384, true);

constexpr uint32_t kKillWater = 0x30000009;

eMaterial* surface(const char* texture, uint32_t type)
{
    eRef<eBitmap> bitmap = eBitmap::load(texture);
    auto* m = new eMaterial(static_cast<eBitmap*>(bitmap));
    m->name = texture;
    m->state = new eMaterialState;
    m->physicProp.surfaceType = type;
    return m;
}

// Places the pieces of one station, mirrored in x for the "L" partners.
class Builder {
public:
    // Mirroring is only a sign on x offsets: Pillar (station 2) puts its pillar at x 2000 - 20 =
    // 1980, PillarL (station 3) at 3000 + 20 = 3020. Rotations and meshes are not mirrored, so the
    // pieces of a mirrored station must be symmetric in x themselves.
    Builder(eScene* scene, int station, bool mirrored)
        : scene(scene), at(origin(station)), prefix(kStationNames[station]), mx(mirrored ? -1.0f : 1.0f)
    {
    }

    eTriMesh* mesh(const char* name, eGroup* parent, SavableGeoSet* set, uint32_t type = 0)
    {
        // The bound is taken from the geometry first because the mesh's constructor needs it.
        eBox3 box;
        set->getBound(box);
        auto* m = new eTriMesh((prefix + "_" + name).c_str(), parent,
                               surface(type ? "levels/demo/sign.bmp" : "levels/demo/brick.tga", type), box);
        m->setGeoSet(set);
        set->buildAB();
        return m;
    }
    eTransform* place(const char* name, float x, float y, float z, const eQuat& turn = kIdentity)
    {
        auto* t = new eTransform((prefix + "_" + name + "Place").c_str(), scene);
        t->local = t->setWorld(eSRP(turn, at + ePoint3(mx * x, y, z), 1.0f));
        return t;
    }
    // A wall facing the eye (-y), centred on x, standing on the ground, in
    // strips of `columns` quads.
    eTriMesh* wall(const char* name, float x, float y, float width, float height, int columns = 2)
    {
        return mesh(name, place(name, x, y, 0), meshbuild::wall(width, height, columns));
    }
    // A square pillar of side 2 × half standing on the ground.
    eTriMesh* pillar(const char* name, float x, float y, float half, float height)
    {
        return mesh(name, place(name, x, y, 0), meshbuild::column(half, height, 1));
    }
    // A horizontal slab centred on (x, y) at height z, facing down or up.
    eTriMesh* slab(const char* name, float x, float y, float z, float width, float depth, bool down,
                   uint32_t type = 0)
    {
        // The half turn about x maps y to -y, so a centred slab keeps its footprint and only its
        // facing flips.
        return mesh(name, place(name, x, y, z, down ? kFacingDown : kIdentity), meshbuild::floor(width, depth, 1),
                    type);
    }
    // The node comes back without a size or box: the caller sets its dimensions first, then makes
    // the eALBox, whose bound is computed from them.
    template <class Node>
    Node* shape(const char* name, float x, float y, float z)
    {
        auto* n = new Node;
        n->setName((prefix + "_" + name).c_str());
        n->setNoCollisionFlags(0);
        place(name, x, y, z)->attachChild(n, -1);
        return n;
    }
    // An actor whose collision mesh gadget takes its first mesh, a wall
    // across the line of sight.
    void collisionActor(float y, bool heroResponse)
    {
        auto* actor = new Actor((prefix + "_actor").c_str());
        scene->attachChild(actor, -1);
        actor->local = actor->setWorld(eSRP(kIdentity, at + ePoint3(0, y, 0), 1.0f));
        eRef<Namespace> ns(new Namespace);
        ns->setName("CameraWall");
        ns->setDepth(0);
        declareRootGadgets(ns);
        ns->addGadget(GadgetDesc(&eCollisionMesh::_TypeInfo, 3, "hull"));
        ns->setNumGadgets(4);
        auto* p = new Property("heroResponse");
        p->setBoolValue(heroResponse);
        // Index 3 is the last of the four gadgets counted above: the hull, added after the root
        // gadgets.
        p->setGadgetIndex(3);
        ns->addProp(p);
        ns->setNumNodes(1);
        ns->addNodePath(".");
        ns->addNodeRef(new NodeRef("me", &Actor::_TypeInfo, 0));
        addState(ns, "Stand", true);
        for (const char* key : {"box.x", "box.y", "box.z"})
            ns->addStringProp("misc", new StringProperty(key, "300.0"));
        ns->fixProperties();
        actor->setNamespace(ns);
        // The wall hangs directly from the actor, without a placing transform, so it stands where
        // the actor does.
        mesh("hull", actor, meshbuild::wall(200, 250, 2));
    }

private:
    eScene* scene;
    ePoint3 at;
    std::string prefix;
    float mx;
};

// A mirrored station shares its partner's case, so the list below alone tells the two apart; an L
// station left out of it would get its partner's layout unmirrored.
void build(eScene* scene, int station)
{
    const bool mirrored = station == PillarL || station == LowWallL || station == CeilingL || station == PostL ||
                          station == SideSlabsL || station == SepL;
    Builder b(scene, station, mirrored);
    switch (station) {
    case Open:
        break;
    case Water:
        b.slab("water", 0, -150, 95, 200, 200, false, kKillWater);
        break;
    case Pillar:
    case PillarL:
        // Spans x -35 to -5, which takes in face R at -29 and leaves the line of sight at 0 free.
        b.pillar("pillar", -20, -135, 15, 300);
        break;
    case LowWall:
    case LowWallL:
        // Spans x -200 to 10: past the line, but short of face L at 29.
        b.wall("lowWall", -95, -150, 210, 90);
        break;
    case Ceiling:
    case CeilingL:
        b.slab("ceiling", -95, -150, 110, 210, 200, true);
        break;
    case Post:
    case PostL:
        b.pillar("post", -20, -200, 10, 112);
        break;
    case SideSlabs:
    case SideSlabsL:
        // The wide slab spans x 1 to 100 and the narrow one -40 to -25, so the gap between them
        // leaves the line at 0 uncovered while the narrow slab lies over face R at -29.
        b.slab("wideSlab", 50.5f, -150, 110, 99, 200, true);
        b.slab("narrowSlab", -32.5f, -150, 110, 15, 200, true);
        break;
    case CeilingWide:
        b.slab("ceiling", 0, -150, 110, 200, 200, true);
        break;
    case Corridor:
        b.slab("floor", 0, -150, 80, 120, 600, false);
        b.slab("ceiling", 0, -150, 120, 120, 600, true);
        b.mesh("wallR", b.place("wallR", -40, -150, 0, kAlongY), meshbuild::wall(600, 250, 4));
        b.mesh("wallL", b.place("wallL", 40, -150, 0, kAlongY), meshbuild::wall(600, 250, 4));
        break;
    case WallAcross:
        b.wall("wall", 0, -150, 200, 250);
        break;
    case WallNear:
        b.wall("wall", 0, -50, 200, 250);
        break;
    case SepR:
    case SepL:
        // No corner on the line of sight, where a point would count as on
        // the R side.
        b.wall("wall", 0, -200, 200, 250, 3);
        // Spans x -40 to -20, so it meets face R but not the line, and stands 140 nearer the
        // target than the wall.
        b.pillar("pillar", -30, -60, 10, 300);
        break;
    case Shapes: {
        // The centre is 15 beside the line and 15 above it, about 21.2 away, so the radius of 25
        // makes the sphere cross the line.
        auto* sphere = b.shape<eSphNode>("sphere", -15, -200, 115);
        sphere->setRadius(25);
        new eALBox(sphere, sphere->freshBoxBound());
        auto* cylinder = b.shape<eCylNode>("cylinder", 20, -180, 0);
        cylinder->setRadius(25);
        cylinder->setHeight(300);
        new eALBox(cylinder, cylinder->freshBoxBound());
        break;
    }
    case NearOnly:
        b.wall("wall", 0, -150, 200, 250)->setNoCollisionFlags(0x10);
        break;
    case GadgetOff:
    case GadgetOn:
        // Same size and place as the wall of WallAcross, but under an actor; the two gadget
        // stations differ only in the property's value.
        b.collisionActor(-150, station == GadgetOn);
        break;
    }
}

} // namespace

bool save()
{
    eRef<eScene> scene(new eScene);
    scene->description = "The camera collision scene: one obstacle layout per station.";
    for (int s = 0; s < kStations; ++s)
        build(scene, s);
    if (eArchive::save(kFile, scene, eArchive::kCurrentVersion, false))
        return true;
    std::fprintf(stderr, "mkscene: %s was not saved\n", kFile);
    return false;
}

} // namespace cdrscene
