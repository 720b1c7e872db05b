// A level-like scene for the segment trace, built in code: terrain tiles of
// indexed strips under translated transforms, buildings of triangle lists
// (indexed and not) under rotated and scaled transforms, each with a sign of
// strips on a nested transform, and trees of a cylinder node (the trunk) and
// a sphere node (the crown) under tilted and scaled transforms. Shared by the trace demonstration,
// the trace tests and the trace benchmark, with random segments to trace.
#pragma once

#include "core/Point.h"
#include "core/SRP.h"
#include "scene/Scene.h"

#include <array>
#include <cstdint>
#include <vector>

class eGeoSet;
class eGeometry;
class eTriMesh;
class eSphNode;
class eCylNode;
class eTransform;

namespace tracescene {

struct Segment {
    ePoint3 from, to;
};

// The seeded generator of the scene and the segments: the same numbers on
// every host (no library distribution in between).
class Random {
public:
    explicit Random(uint32_t seed) : state(seed * 2654435761u + 1u) {}
    uint32_t next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    // Uniform in [lo, hi).
    float uniform(float lo, float hi) { return lo + (hi - lo) * float(next() >> 8) * (1.0f / 16777216.0f); }

private:
    uint32_t state;
};

struct Scene {
    // Current while it lives (its collision manager holds the boxes).
    eRef<eScene> root;
    // Every mesh in the order a pre-order walk of the tree meets it.
    std::vector<eTriMesh*> meshes;
    // Every mesh and shape node in that order.
    std::vector<eGeometry*> parts;
    // The root's children (terrain tiles, buildings, trees) with their parts
    // in walk order: what the broad phase lists when they have boxes.
    std::vector<std::pair<eNode*, std::vector<eGeometry*>>> objects;
    // The world box of everything.
    eBox3 bounds;
    int triangles = 0;
};

// About `triangles` triangles, four fifths terrain; the world spans some
// 400 × 400 units per 80,000 terrain triangles. With boxes, every terrain
// tile and building transform also gets a static broad-phase box around its
// subtree, so the broad phase lists it (and the tree walk passes it over).
// Trees only withShapes.
Scene build(int triangles, bool withBoxes, uint32_t seed, bool withShapes = true);

// Segments across the scene: ground probes straight down, horizontal wall
// probes, slanted ones and a few of zero length, some starting inside
// buildings. At reach 1 they are long (up to some 600 units); the game's own
// probes are nearer reach 0.05.
std::vector<Segment> segments(const Scene& scene, int count, uint32_t seed, float reach = 1.0f);

// A geometry set of these positions (vertex numbers in order), optional
// indices and strip lengths, with its tree.
eGeoSet* geoSet(const std::vector<ePoint3>& positions, const std::vector<unsigned short>& indices = {},
                const std::vector<unsigned short>& strips = {});

// Collision shape nodes under parent, colliding with every query, their
// boxes computed.
eSphNode* sphereUnder(eTransform* parent, float radius);
eCylNode* cylinderUnder(eTransform* parent, float radius, float height);

// The world placement of the frame a mesh's vertices (or a shape node) are in.
const eSRP& frameOf(eNode* node);

// The world corners of every triangle of the scene's meshes, mesh after
// mesh, each in corner order.
std::vector<std::array<ePoint3, 3>> worldTriangles(const Scene& scene);

// Moves a few of the scene's objects (some to a frame of zero scale or an
// unnormalised rotation, which queries treat specially) and edits some
// corners of a shared geometry set in place, its tree rebuilt: what a query
// keeps between runs must follow.
void moveThings(const Scene& scene, Random& rng);
// Moves a few frames nested in objects, by themselves, far enough to leave
// the box their object had.
void moveInnerFrames(const Scene& scene, Random& rng);

// A command-line number: whole, decimal and within lo..hi; anything else
// writes the usage text to standard error and exits with status 1.
long numberArg(const char* text, long lo, long hi, const char* usage);

} // namespace tracescene
