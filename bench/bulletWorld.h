// The same triangles two ways, for benchmarks that time a query of ours
// beside Bullet's: our world-space meshes, each with a static broad-phase box,
// and Bullet's collision world over one btBvhTriangleMeshShape of them.
#pragma once

#include "collision/ALBox.h"
#include "render/TriMesh.h"
#include "scene/Group.h"
#include "tracescene/traceScene.h"

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace bulletworld {

using Triangle = std::array<ePoint3, 3>;

// Meshes of at most perMesh of the triangles each, in order, under parent.
inline void addBoxedMeshes(eGroup* parent, const std::vector<Triangle>& triangles, size_t perMesh)
{
    for (size_t at = 0; at < triangles.size(); at += perMesh) {
        std::vector<ePoint3> world;
        for (size_t k = at; k < std::min(triangles.size(), at + perMesh); ++k)
            world.insert(world.end(), triangles[k].begin(), triangles[k].end());
        eBox3 box(world[0], world[0]);
        for (const ePoint3& p : world)
            box.include(p, p);
        auto* mesh = new eTriMesh;
        mesh->setGeoSet(tracescene::geoSet(world));
        mesh->setNoCollisionFlags(0);
        parent->attachChild(mesh, -1);
        new eALBox(mesh, box);
    }
}

// Bullet's world with the triangles as one static object; more objects may
// be added to world before updateAabbs.
struct World {
    std::unique_ptr<btTriangleMesh> mesh = std::make_unique<btTriangleMesh>();
    std::unique_ptr<btBvhTriangleMeshShape> shape;
    std::unique_ptr<btCollisionObject> level = std::make_unique<btCollisionObject>();
    std::unique_ptr<btDefaultCollisionConfiguration> config = std::make_unique<btDefaultCollisionConfiguration>();
    std::unique_ptr<btCollisionDispatcher> dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
    std::unique_ptr<btDbvtBroadphase> broadphase = std::make_unique<btDbvtBroadphase>();
    std::unique_ptr<btCollisionWorld> world =
        std::make_unique<btCollisionWorld>(dispatcher.get(), broadphase.get(), config.get());

    explicit World(const std::vector<Triangle>& triangles)
    {
        for (const Triangle& t : triangles)
            mesh->addTriangle(btVector3(t[0].x, t[0].y, t[0].z), btVector3(t[1].x, t[1].y, t[1].z),
                              btVector3(t[2].x, t[2].y, t[2].z));
        shape = std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true);
        level->setCollisionShape(shape.get());
        world->addCollisionObject(level.get());
    }
};

// Counts the contact points a contactTest reports.
struct ContactCount : btCollisionWorld::ContactResultCallback {
    long long count = 0;
    btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper*, int, int) override
    {
        ++count;
        return 0;
    }
};

} // namespace bulletworld
