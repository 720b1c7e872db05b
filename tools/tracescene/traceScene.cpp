/*
 * Builds a test scene from a seeded generator, draws random segments through it and disturbs it
 * between traces. Building goes from the top down, because each transform derives its world
 * placement from its parent's, and the object boxes are computed last from those placements. Many
 * meshes share a few geometry sets, so editing one set changes every mesh that uses it. The moving
 * functions act on the live nodes, while the bounds in the Scene keep their values from building,
 * and segments are drawn from those.
 */
#include "tracescene/traceScene.h"

#include "collision/ABTree.h"
#include "collision/ALBox.h"
#include "collision/ShapeNodes.h"
#include "meshbuild/meshBuild.h"
#include "render/TriMesh.h"
#include "scene/Transform.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <tuple>

namespace tracescene {

namespace {

eGeoArray<unsigned short>* ushorts(const std::vector<unsigned short>& v)
{
    auto* a = new eGeoArray<unsigned short>(int(v.size()));
    std::copy(v.begin(), v.end(), a->data);
    return a;
}

// A building as a triangle list: four walls of columns × rows quads and a
// flat roof, standing on z = 0. Indexed: corners shared within the set;
// else every triangle its own three vertices.
eGeoSet* building(float width, float depth, float height, int columns, int rows, bool indexed)
{
    std::vector<ePoint3> corners;
    // Two triangles, a b c and a c d, counter-clockwise when seen from the side that u × v points
    // to. With u along x and v along y they face up, as the roof does.
    const auto quad = [&](const ePoint3& o, const ePoint3& u, const ePoint3& v) {
        const ePoint3 a = o, b = o + u, c = o + u + v, d = o + v;
        corners.insert(corners.end(), {a, b, c, a, c, d});
    };
    const float hw = width * 0.5f, hd = depth * 0.5f;
    // Walls counter-clockwise seen from above, each outward facing.
    const ePoint3 base[4] = {ePoint3(-hw, -hd, 0), ePoint3(hw, -hd, 0), ePoint3(hw, hd, 0), ePoint3(-hw, hd, 0)};
    for (int w = 0; w < 4; ++w) {
        // The modulo joins the last wall to the first corner. For a width of 30 and 5 columns the
        // first wall runs from x = -15 to 15 in steps of 6.
        const ePoint3 along = (base[(w + 1) % 4] - base[w]) * (1.0f / float(columns));
        const ePoint3 up(0, 0, height / float(rows));
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
                quad(base[w] + along * float(c) + up * float(r), along, up);
    }
    // The roof is one quad whatever the grid: 5 columns by 10 rows give 4 × 50 × 2 + 2 = 402
    // triangles.
    quad(ePoint3(-hw, -hd, height), ePoint3(width, 0, 0), ePoint3(0, depth, 0));
    if (!indexed)
        return geoSet(corners, {}, {});
    std::vector<ePoint3> positions;
    std::vector<unsigned short> indices;
    std::map<std::tuple<float, float, float>, unsigned short> seen;
    for (const ePoint3& p : corners) {
        // The number offered is the place the corner will take if it is new; if it was seen
        // before, the older number stays. The first quad thus gives four positions and the indices
        // 0 1 2 0 2 3. Only exactly equal coordinates are merged. Numbers are 16-bit, so a set
        // must stay within 65536 distinct corners.
        auto [it, added] = seen.emplace(std::make_tuple(p.x, p.y, p.z), (unsigned short)positions.size());
        if (added)
            positions.push_back(p);
        indices.push_back(it->second);
    }
    return geoSet(positions, indices, {});
}

// A sign: a panel of strips by vertex number, after a strip of two corners
// that makes no triangle (so its first triangle is not at position 0).
eGeoSet* sign(float width, float height, int columns)
{
    std::vector<ePoint3> positions{ePoint3(0, 0, 0), ePoint3(0, 0, 0)};
    for (int i = 0; i <= columns; ++i) {
        // Columns are centred on x = 0: a width of 16 in 8 columns gives x = -8, -6 and so on to
        // 8. Each adds a top and a bottom corner, so the second strip has 18 vertices and makes 16
        // triangles.
        const float x = width * (float(i) / float(columns) - 0.5f);
        positions.push_back(ePoint3(x, 0, height));
        positions.push_back(ePoint3(x, 0, 0));
    }
    return geoSet(positions, {}, {2, (unsigned short)(2 * (columns + 1))});
}

eTriMesh* meshUnder(eGroup* parent, eGeoSet* set, const char* name)
{
    auto* mesh = new eTriMesh;
    mesh->setName(name);
    mesh->setGeoSet(set);
    mesh->setNoCollisionFlags(0);
    parent->attachChild(mesh, -1);
    return mesh;
}

eTransform* transformUnder(eTransform* parent, const eSRP& local, const char* name)
{
    auto* t = new eTransform(name, parent);
    t->setLocalSRP(local);
    // The parent's world placement must already be right, since it is combined here once; later
    // moves of the parent need placeChildren.
    t->setWorld(local + parent->getWorldSRP());
    // Starting both placements equal gives a new transform no movement from a previous one.
    t->previousWorld = t->world;
    t->setNoCollisionFlags(0);
    return t;
}

template <class Shape>
Shape* shapeUnder(eTransform* parent, float radius)
{
    auto* s = new Shape;
    s->radius = radius;
    s->setNoCollisionFlags(0);
    // The box depends on the radius, so the radius is set first.
    s->recomputeBoxBound();
    parent->attachChild(s, -1);
    return s;
}

eBox3 worldBoxOf(eGeometry* part)
{
    // For a mesh the bound comes from its geometry set instead of the node.
    eBox3 local = part->getBoxBound();
    if (part->instanceOf(&eTriMesh::_TypeInfo))
        static_cast<eTriMesh*>(part)->getGeoSet()->getBound(local);
    eBox3 world;
    frameOf(part).toMatrix4().xform43(world, local);
    return world;
}

int trianglesOf(eGeoSet* set)
{
    return int(triSourceOf(*set).triCodes().size());
}

// A rotation about z as a quaternion of half angles: a quarter turn gives about (0, 0, 0.707,
// 0.707).
eSRP placement(float angleZ, const ePoint3& position, float scale)
{
    return eSRP(eQuat(0, 0, std::sin(angleZ * 0.5f), std::cos(angleZ * 0.5f)), position, scale);
}

eQuat randomRotation(Random& rng)
{
    // The last component is at least 0.1, so the length is too and the division below is never by
    // zero.
    const float q[4] = {rng.uniform(-1, 1), rng.uniform(-1, 1), rng.uniform(-1, 1), rng.uniform(0.1f, 1)};
    const float n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    return eQuat(q[0] / n, q[1] / n, q[2] / n, q[3] / n);
}

// Carries a transform's new world placement down to the transforms below it.
void placeChildren(eTransform* t)
{
    // The world placement of t must be set before the call. Only transforms directly below are
    // followed; meshes and shape nodes need nothing, as they take their frame from the parent
    // transform.
    for (int i = 0; i < t->children.count; ++i)
        if (t->children[i]->instanceOf(&eTransform::_TypeInfo)) {
            auto* c = static_cast<eTransform*>(static_cast<eNode*>(t->children[i]));
            c->setWorld(c->local + t->world);
            placeChildren(c);
        }
}

} // namespace

eGeoSet* geoSet(const std::vector<ePoint3>& positions, const std::vector<unsigned short>& indices,
               const std::vector<unsigned short>& strips)
{
    auto* s = new eGeoSet;
    s->flags = eGeoSet::POSITIONS;
    s->vertexCount = int(positions.size());
    s->positions[0] = new e3fXArray(s->vertexCount);
    std::copy(positions.begin(), positions.end(), s->positions[0]->data);
    if (!indices.empty())
        s->indices = ushorts(indices);
    if (!strips.empty())
        s->stripLengths = ushorts(strips);
    // The tree is built last, when positions, indices and strips, which together define the
    // triangles, are all in place.
    s->buildAB();
    return s;
}

// Meshes and shape nodes carry no placement of their own here, so the node must have a transform
// above it.
const eSRP& frameOf(eNode* node)
{
    return node->getParentTransform()->getWorldSRP();
}

std::vector<std::array<ePoint3, 3>> worldTriangles(const Scene& scene)
{
    std::vector<std::array<ePoint3, 3>> out;
    for (eTriMesh* mesh : scene.meshes) {
        const eTriSource src = triSourceOf(*mesh->getGeoSet());
        const eMatrix4 m = frameOf(mesh).toMatrix4();
        for (unsigned code : src.triCodes()) {
            int v[3];
            src.corners(code, v);
            std::array<ePoint3, 3> t;
            for (int k = 0; k < 3; ++k)
                m.xform43(t[k], src.positions[v[k]]);
            out.push_back(t);
        }
    }
    return out;
}

long numberArg(const char* text, long lo, long hi, const char* usage)
{
    char* endp = nullptr;
    const long v = std::strtol(text, &endp, 10);
    // Refuses empty text and anything left after the digits, such as "12x". A number too large for
    // long comes back from strtol as the nearest limit, so the range check refuses it unless the
    // range reaches that limit.
    if (!*text || *endp || v < lo || v > hi) {
        std::fputs(usage, stderr);
        std::exit(1);
    }
    return v;
}

Scene build(int triangles, bool withBoxes, uint32_t seed, bool withShapes)
{
    Random rng(seed);
    Scene scene;
    scene.root = new eScene;
    scene.root->setNoCollisionFlags(0);

    // Terrain: g × g tiles of at most 100 × 100 cells of 4 units.
    const int terrainTris = std::max(8, triangles * 4 / 5);
    // A full tile has 2 × 100 × 100 = 20000 triangles. Asking for 100000 in all gives 80000 for
    // terrain, so g = 2, cells = 100 and a tile is 400 units wide.
    const int g = std::max(1, int(std::ceil(std::sqrt(terrainTris / 20000.0))));
    const int cells = std::max(2, int(std::lround(std::sqrt(terrainTris / (2.0 * g * g)))));
    const float tileSize = float(cells) * 4.0f;
    // One set serves all tiles. It does not come from geoSet, so its tree is built here.
    eRef<eGeoSet> ground = meshbuild::terrain(cells, 4.0f, 8.0f);
    ground->buildAB();
    for (int j = 0; j < g; ++j)
        for (int i = 0; i < g; ++i) {
            // Places the tiles evenly about the origin: with g = 2 and tiles of 400, at -200 and
            // 200 on each axis.
            const ePoint3 at((float(i) - 0.5f * float(g - 1)) * tileSize, (float(j) - 0.5f * float(g - 1)) * tileSize,
                             0);
            eTransform* tile = transformUnder(scene.root, placement(0, at, 1.0f), "tile");
            eTriMesh* mesh = meshUnder(tile, ground, "ground");
            scene.meshes.push_back(mesh);
            scene.parts.push_back(mesh);
            scene.objects.push_back({tile, {mesh}});
            scene.triangles += trianglesOf(ground);
        }

    // Buildings of three shapes, each about 400 triangles with its sign.
    eRef<eGeoSet> shapes[3] = {building(30, 20, 60, 5, 10, true), building(20, 20, 90, 4, 12, false),
                               building(40, 25, 40, 8, 6, true)};
    eRef<eGeoSet> panel = sign(16, 6, 8);
    const float half = 0.5f * float(g) * tileSize;
    // At least one building is made even if the terrain alone reaches the target, and the total
    // can pass it by up to one building with its sign. Trees do not count towards it.
    for (int b = 0; scene.triangles < triangles || b == 0; ++b) {
        const int kind = b % 3;
        const ePoint3 at(rng.uniform(-half, half), rng.uniform(-half, half), rng.uniform(-25, -10));
        eTransform* house =
            transformUnder(scene.root, placement(rng.uniform(0, 6.2831853f), at, rng.uniform(0.6f, 1.8f)), "building");
        eTriMesh* walls = meshUnder(house, shapes[kind], "walls");
        // The sign stands out from the front wall, tilted about its own x axis.
        const float tilt = rng.uniform(-0.6f, 0.6f);
        // The front walls stand at y = -10 or -12.5. The panel is 4.5 high after scaling, and a
        // tilt of 0.6 swings it about 2.5 sideways, so at y = -16 it stays clear of the wall.
        const eSRP signAt(eQuat(std::sin(tilt * 0.5f), 0, 0, std::cos(tilt * 0.5f)), ePoint3(0, -16, 30), 0.75f);
        eTransform* holder = transformUnder(house, signAt, "signholder");
        eTriMesh* board = meshUnder(holder, panel, "sign");
        scene.meshes.insert(scene.meshes.end(), {walls, board});
        scene.parts.insert(scene.parts.end(), {walls, board});
        scene.objects.push_back({house, {walls, board}});
        scene.triangles += trianglesOf(shapes[kind]) + trianglesOf(panel);

        // A tree beside it, leaning a little.
        if (!withShapes)
            continue;
        // These draws come from the same generator as the buildings, so for one seed the buildings
        // after the first differ between scenes with and without trees.
        const float lean = rng.uniform(-0.3f, 0.3f);
        const eSRP treeAt(eQuat(std::sin(lean * 0.5f), 0, 0, std::cos(lean * 0.5f)),
                          ePoint3(rng.uniform(-half, half), rng.uniform(-half, half), rng.uniform(-20, 5)),
                          rng.uniform(0.8f, 1.5f));
        eTransform* tree = transformUnder(scene.root, treeAt, "tree");
        eCylNode* trunk = cylinderUnder(tree, 1.2f, 10);
        eTransform* top = transformUnder(tree, placement(0, ePoint3(0, 0, 10), 1.0f), "crown");
        eSphNode* crown = sphereUnder(top, 4);
        scene.parts.insert(scene.parts.end(), {trunk, crown});
        scene.objects.push_back({tree, {trunk, crown}});
    }

    bool first = true;
    for (auto& [node, parts] : scene.objects) {
        // Starts from the first part, so every object needs at least one; no empty box is assumed
        // to exist. Nested parts are included, which is why this runs after all placements are
        // set.
        eBox3 box = worldBoxOf(parts[0]);
        for (eGeometry* m : parts) {
            const eBox3 w = worldBoxOf(m);
            box.include(w.min, w.max);
        }
        if (withBoxes)
            new eALBox(node, box);
        // The first box is copied, not included, so the result does not depend on what bounds held
        // before.
        if (first)
            scene.bounds = box;
        else
            scene.bounds.include(box.min, box.max);
        first = false;
    }
    return scene;
}

eSphNode* sphereUnder(eTransform* parent, float radius)
{
    return shapeUnder<eSphNode>(parent, radius);
}

eCylNode* cylinderUnder(eTransform* parent, float radius, float height)
{
    eCylNode* c = shapeUnder<eCylNode>(parent, radius);
    c->height = height;
    // shapeUnder computed the box before the height was known, so it must be computed again.
    c->recomputeBoxBound();
    return c;
}

std::vector<Segment> segments(const Scene& scene, int count, uint32_t seed, float reach)
{
    Random rng(seed);
    const eBox3& b = scene.bounds;
    std::vector<Segment> out;
    out.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const ePoint3 from(rng.uniform(b.min.x, b.max.x), rng.uniform(b.min.y, b.max.y),
                           rng.uniform(b.min.z, b.max.z));
        // Out of 100 values, 35 give ground probes, 25 wall probes, 39 slanted ones, and 99 alone
        // leaves to equal to from.
        const uint32_t kind = rng.next() % 100;
        const float a = rng.uniform(0, 6.2831853f);
        ePoint3 to = from;
        if (kind < 35) {
            // Ground probe.
            to.z -= rng.uniform(5, 150) * reach;
        } else if (kind < 60) {
            // Wall probe.
            const float len = rng.uniform(5, 200) * reach;
            to = ePoint3(from.x + len * std::cos(a), from.y + len * std::sin(a), from.z);
        } else if (kind < 99) {
            const float len = rng.uniform(1, 600) * reach, up = rng.uniform(-1, 1);
            // Keeps the direction at unit length, so len is the true length: up = 0.6 gives flat =
            // 0.8.
            const float flat = std::sqrt(1 - up * up);
            to = ePoint3(from.x + len * flat * std::cos(a), from.y + len * flat * std::sin(a), from.z + len * up);
        }
        out.push_back({from, to});
    }
    return out;
}

// A few frames nested in objects moved by themselves, far enough to leave
// the box their object had: the bounds kept for the groups above them must
// follow, with nothing else moved in the round to bring that about.
void moveInnerFrames(const Scene& scene, Random& rng)
{
    for (int k = 0; k < 3; ++k) {
        // The cast holds because build lists only transforms as objects. The same one may be
        // picked twice, and a terrain tile has no inner frame, so a pick can move nothing.
        auto* t = static_cast<eTransform*>(scene.objects[rng.next() % scene.objects.size()].first);
        for (int i = 0; i < t->children.count; ++i)
            if (t->children[i]->getType() == &eTransform::_TypeInfo) {
                auto* inner = static_cast<eTransform*>(static_cast<eNode*>(t->children[i]));
                // Shifts the world placement directly. If the whole object is moved later,
                // placeChildren computes this frame anew from its local placement.
                eSRP w = inner->world;
                w.position = w.position + ePoint3(rng.uniform(-80, 80), rng.uniform(-80, 80), rng.uniform(-20, 20));
                inner->setWorld(w);
                placeChildren(inner);
            }
    }
}

// Moves a few objects (some to a frame of zero scale or an unnormalised
// rotation, which the trace treats specially) and edits the corners of a
// shared geometry set, its tree rebuilt.
void moveThings(const Scene& scene, Random& rng)
{
    for (int k = 0; k < 6; ++k) {
        eNode* node = scene.objects[rng.next() % scene.objects.size()].first;
        auto* t = static_cast<eTransform*>(node);
        // One value in ten gives zero scale and one an unnormalised rotation, for example (0, 0,
        // 0, 1) becoming (0, 0, 0, 1.5). The other eight set a fresh rotation and scale, so an
        // object picked again can recover from either.
        const uint32_t kind = rng.next() % 10;
        eSRP w = t->world;
        if (kind == 0)
            w.scale = 0.0f;
        else if (kind == 1)
            w.rotation = eQuat(w.rotation.x * 1.5f, w.rotation.y, w.rotation.z, w.rotation.w * 1.5f);
        else
            w = eSRP(randomRotation(rng), w.position + ePoint3(rng.uniform(-30, 30), rng.uniform(-30, 30), rng.uniform(-5, 5)),
                     rng.uniform(0.5f, 2.0f));
        t->setWorld(w);
        placeChildren(t);
    }
    // Picking by mesh favours sets with many users, and the edit shows in all of them.
    eGeoSet* set = scene.meshes[rng.next() % scene.meshes.size()]->getGeoSet();
    e3fXArray* positions = set->positions[set->currentBuffer];
    for (int k = 0; k < 5; ++k) {
        ePoint3& p = positions->data[rng.next() % unsigned(positions->count)];
        // In an indexed or strip set one corner may belong to several triangles, which all change
        // together; in a plain list only one triangle does.
        p = p + ePoint3(rng.uniform(-6, 6), rng.uniform(-6, 6), rng.uniform(-6, 6));
    }
    // The tree was built around the old corners. Without a rebuild, its boxes could prune
    // triangles that have moved outside them.
    set->buildAB();
}

} // namespace tracescene
