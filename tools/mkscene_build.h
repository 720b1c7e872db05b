// Shapes the sample level's courses are built of (mkscene): ground and
// walls whose materials carry the surface types the hero's modes read, and
// marks where herolab may start the hero.
#pragma once

#include "core/Point.h"
#include "core/SRP.h"

#include <cstdint>
#include <string>

class Actor;
class eEnvironment;
class eGroup;
class eObject;
class eNPCMap;
class eScene;
class eTriMesh;
class SavableGeoSet;

namespace mkscene {

struct Tint {
    unsigned char r, g, b;
};

// A mesh of `set` placed at `at` under `parent`, drawn from both sides and
// tinted through its vertex colours, its material of surface type `type`.
eTriMesh* surface(const std::string& name, eGroup* parent, SavableGeoSet* set, const eSRP& at, uint32_t type,
                  const char* texture, Tint tint);

// Makes a surface seen through: blended with its vertices' alpha and drawn
// in the pass after the opaque scene, so that what lies under it (a pool's
// floor and walls) is drawn first.
void seeThrough(eTriMesh* mesh, uint8_t alpha);
// A mesh of `set` under `parent` with a plain material of `texture`.
eTriMesh* texturedMesh(const std::string& name, eGroup* parent, SavableGeoSet* set, const char* texture);
// A flat rectangle of ground at height z.
void deck(const char* name, eGroup* world, float x0, float x1, float y0, float y1, float z, uint32_t type, Tint tint);
// A plane of ground from x0 to x1 across, rising or falling from height z0
// at y0 to z1 at y1: a floor turned about x.
void slope(const char* name, eGroup* world, float x0, float x1, float y0, float y1, float z0, float z1, uint32_t type,
           Tint tint);
// A white wall of plain ground from (x0, y0) to (x1, y1) along one axis,
// from a little below the level `deck`, `height` tall: by default 100 above
// the deck, low enough for the camera behind the hero to look over.
void wall(const std::string& name, eGroup* world, float x0, float y0, float x1, float y1, float deck,
          float height = 108);
// The environment "global_env" of a small level under `scene`, lit by one
// sun from the south-east, the scene's sky `sky` (red, green, blue).
eEnvironment* sunlit(eScene* scene, const float (&sky)[3]);
// A brick wall from (x0, y0) to (x1, y1) along one axis, from z0 up to z1,
// its front (the side the sphere and swimming queries push away from)
// facing `inward`.
void facingWall(const std::string& name, eGroup* world, float x0, float y0, float x1, float y1, float z0, float z1,
                const ePoint3& inward, Tint tint);
// An actor under parent at `at` (unturned), running `script`, resumed.
Actor* scriptedActor(eGroup* parent, const char* name, const ePoint3& at, const char* script);
// Saves root as the archive `name` through the engine's own save path;
// says so on the standard error when it cannot.
bool save(const char* name, eObject* root);
// A transform marking where herolab may start the hero.
void mark(const char* name, eGroup* world, const ePoint3& at);
// A walk map under `scene` of cells × cells cells of `cell` units centred
// on the origin, 512 up and down, probed by a cylinder 24 in radius and 64
// high (it reaches a wall through its cell's centre but not one on the
// cell's edge); its grid zeroed, for the level's load to generate from
// `start`.
eNPCMap* zeroedWalkMap(eScene* scene, const char* name, int cells, float cell, const ePoint3& start);

} // namespace mkscene
