/*
 * Turns plain measurements into scene nodes: meshes with their materials, lights, marks, scripted
 * actors and walk maps. Deck, slope, wall and facingWall each work out a size, centre and rotation
 * and pass them to surface, which tints the vertices, hangs the mesh under a transform and gives
 * it a material of its own. The other builders hang their node directly under the given parent or
 * scene. Nothing is shared between calls but the constants, so a level may call these in whatever
 * order its node tree allows, and save comes last, once the tree is complete.
 */
#include "mkscene_build.h"

#include "meshbuild/meshBuild.h"

#include "ai/enemyMap.h"
#include "core/Quat.h"
#include "render/Environment.h"
#include "render/Light.h"
#include "render/Material.h"
#include "render/TriMesh.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "script/Actor.h"

#include <cmath>

namespace mkscene {

namespace {

const eQuat kIdentity(0, 0, 0, 1);
constexpr Tint kWallTint{255, 255, 255};

} // namespace

// Returns the mesh, not the "Place" transform that carries its placement; to move the piece, move
// the transform. The tint overwrites whatever vertex colours the set came with.
eTriMesh* surface(const std::string& name, eGroup* parent, SavableGeoSet* set, const eSRP& at, uint32_t type,
                  const char* texture, Tint tint)
{
    for (int i = 0; i < set->vertexCount; ++i)
        set->colors->data[i] = {tint.r, tint.g, tint.b, 255};
    auto* t = new eTransform((name + "Place").c_str(), parent);
    t->local = t->setWorld(at);
    eRef<eBitmap> bitmap = eBitmap::load(texture);
    auto* material = new eMaterial(static_cast<eBitmap*>(bitmap));
    material->name = texture;
    material->flags = uint8_t(eMaterial::TWO_SIDED);
    material->state = new eMaterialState;
    material->physicProp.surfaceType = type;
    eBox3 box;
    set->getBound(box);
    auto* m = new eTriMesh(name.c_str(), t, material, box);
    m->setGeoSet(set);
    set->buildAB();
    return m;
}

// Changes the mesh's material in place. That stays local to one piece because surface and
// texturedMesh make a new material per call. Only alpha is rewritten, so the tint survives.
void seeThrough(eTriMesh* mesh, uint8_t alpha)
{
    mesh->material->flags |= uint8_t(eMaterial::TM_BLEND << 1);
    // The draw pass follows the material.
    mesh->setMaterial(mesh->material);
    eGeoSet* set = mesh->getGeoSet();
    for (int i = 0; i < set->vertexCount; ++i)
        set->colors->data[i].a = alpha;
}

// Unlike surface, adds no transform, so the vertices are read in the parent's space, and leaves
// the vertex colours as they came.
eTriMesh* texturedMesh(const std::string& name, eGroup* parent, SavableGeoSet* set, const char* texture)
{
    eRef<eBitmap> bitmap = eBitmap::load(texture);
    auto* material = new eMaterial(static_cast<eBitmap*>(bitmap));
    material->name = texture;
    material->state = new eMaterialState;
    eBox3 box;
    set->getBound(box);
    auto* m = new eTriMesh(name.c_str(), parent, material, box);
    m->setGeoSet(set);
    set->buildAB();
    return m;
}

// The y ends may come in either order, but x0 must be the smaller x. The approach, x -320 to 320
// and y 320 to 450, becomes a floor 640 by 130 centred on (0, 385).
void deck(const char* name, eGroup* world, float x0, float x1, float y0, float y1, float z, uint32_t type, Tint tint)
{
    surface(name, world, meshbuild::floor(x1 - x0, std::fabs(y1 - y0), 2),
            eSRP(kIdentity, ePoint3((x0 + x1) / 2, (y0 + y1) / 2, z), 1.0f), type, "levels/demo/brick.tga", tint);
}

void slope(const char* name, eGroup* world, float x0, float x1, float y0, float y1, float z0, float z1, uint32_t type,
           Tint tint)
{
    // The rise of the floor's +y end over its run, whichever way y goes.
    const bool north = y1 > y0;
    const float run = north ? y1 - y0 : y0 - y1, rise = north ? z1 - z0 : z0 - z1;
    // The floor is as long as the incline, not its run, so that the tilted ends meet y0 and y1. A
    // run of 150 rising 60 gives about 161.6.
    const float length = std::sqrt(run * run + rise * rise), radians = std::atan2(rise, run);
    // 10430.378 is 65536 / 2π, radians to 16-bit angle units; that same ramp tilts by -3968.
    const eQuat tilt(ePoint3(1, 0, 0), -int(radians * 10430.378f), true);
    surface(name, world, meshbuild::floor(x1 - x0, length, 2),
            eSRP(tilt, ePoint3((x0 + x1) / 2, (y0 + y1) / 2, (z0 + z1) / 2), 1.0f), type, "levels/demo/brick.tga",
            tint);
}

void wall(const std::string& name, eGroup* world, float x0, float y0, float x1, float y1, float deck, float height)
{
    // Walls must run exactly along x or y: any other pair of ends is taken as along x, its y
    // extent ignored.
    const bool alongY = x0 == x1;
    // The foot is sunk 8 below the deck, so the top stands at deck + height - 8.
    const float width = alongY ? std::fabs(y1 - y0) : std::fabs(x1 - x0), foot = deck - 8;
    const eQuat turn = alongY ? eQuat(ePoint3(0, 0, 1), 16384, true) : kIdentity;
    surface(name, world, meshbuild::wall(width, height, int(width / 60) + 1),
            eSRP(turn, ePoint3((x0 + x1) / 2, (y0 + y1) / 2, foot), 1.0f), 0, "levels/demo/brick.tga", kWallTint);
}

void facingWall(const std::string& name, eGroup* world, float x0, float y0, float x1, float y1, float z0, float z1,
                const ePoint3& inward, Tint tint)
{
    const bool alongY = x0 == x1;
    const float width = alongY ? std::fabs(y1 - y0) : std::fabs(x1 - x0);
    const eQuat turn = alongY ? eQuat(ePoint3(0, 0, 1), 16384, true) : kIdentity;
    // The unturned front is taken as -y and turned with the wall; a negative dot product with
    // inward means it faces away, and the wall is then built with its last argument true.
    ePoint3 front;
    turn.xform(front, ePoint3(0, -1, 0));
    surface(name, world, meshbuild::wall(width, z1 - z0, int(width / 100) + 1, front * inward < 0),
            eSRP(turn, ePoint3((x0 + x1) / 2, (y0 + y1) / 2, z0), 1.0f), 0, "levels/demo/brick.tga", tint);
}

eEnvironment* sunlit(eScene* scene, const float (&sky)[3])
{
    for (int i = 0; i < 3; ++i)
        scene->bgColour[i] = sky[i];
    scene->ambient = ePoint4(0.35f, 0.35f, 0.35f, 1.0f);
    auto* env = new eEnvironment("global_env");
    scene->attachChild(env, -1);
    auto* sun = new eDirectionalLight("sun", env);
    sun->direction = ePoint3(0.3f, -0.5f, 0.8f);
    sun->diffuse = ePoint4(0.7f, 0.68f, 0.6f, 1.0f);
    sun->ambient = ePoint4(0.0f, 0.0f, 0.0f, 1.0f);
    // The sun is both a child node and an entry in the environment's light list.
    env->lights.add(eRef<eLight>(sun));
    return env;
}

void mark(const char* name, eGroup* world, const ePoint3& at)
{
    auto* t = new eTransform(name, world);
    t->local = t->setWorld(eSRP(kIdentity, at, 1.0f));
}

bool save(const char* name, eObject* root)
{
    if (eArchive::save(name, root, eArchive::kCurrentVersion, false))
        return true;
    std::fprintf(stderr, "mkscene: %s was not saved\n", name);
    return false;
}

Actor* scriptedActor(eGroup* parent, const char* name, const ePoint3& at, const char* script)
{
    auto* actor = new Actor(name);
    parent->attachChild(actor, -1);
    actor->local = actor->setWorld(eSRP(kIdentity, at, 1.0f));
    // Must follow the placement, since it takes the local transform just computed as the initial
    // one.
    actor->setInitialSRP(actor->local);
    actor->setScriptName(script);
    actor->resume();
    return actor;
}

eNPCMap* zeroedWalkMap(eScene* scene, const char* name, int cells, float cell, const ePoint3& start)
{
    auto* map = new eNPCMap;
    map->setName(name);
    scene->attachChild(map, -1);
    map->width = map->height = cells;
    map->cellSize = cell;
    map->cellShape[0] = 24;
    map->cellShape[1] = 64;
    map->cells.assign(size_t(cells * cells), eNPCMapCell());
    // The box is centred on the origin: 64 cells of 32 would reach 1024 each way.
    const float half = float(cells) * cell / 2;
    map->box = eBox3(ePoint3(-half, -half, -512), ePoint3(half, half, 512));
    map->setMapStartPoint(start);
    return map;
}

} // namespace mkscene
