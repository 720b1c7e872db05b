// Small scenes for the probe tests, built in code: horizontal squares with
// a surface type, transforms, shape nodes and edge lists under a test scene
// root, and broad-phase boxes for the runs over colliders.
#pragma once

#include "collision/ALBox.h"
#include "collision/ShapeNodes.h"
#include "render/GeoEdge.h"
#include "render/Material.h"
#include "render/Observer.h"
#include "render/TriMesh.h"
#include "scene/testScene.h"
#include "tracescene/traceScene.h"

#include <cstdint>
#include <vector>

namespace probescene {

inline ePoint3 P(float x, float y, float z)
{
    return ePoint3(x, y, z);
}

// A material with this surface-type word and sound material.
inline eMaterial* material(uint32_t type, uint16_t sound = 0)
{
    auto* m = new eMaterial;
    m->physicProp.surfaceType = type;
    m->physicProp.soundMaterial = sound;
    return m;
}

inline eTransform* transform(eTransform* parent, const eSRP& local)
{
    auto* t = new eTransform("t", parent);
    t->setLocalSRP(local);
    t->setWorld(local + parent->getWorldSRP());
    t->setNoCollisionFlags(0);
    return t;
}

inline eTriMesh* mesh(eGroup* parent, eGeoSet* set, eMaterial* mat = nullptr)
{
    auto* m = new eTriMesh;
    m->setGeoSet(set);
    m->setNoCollisionFlags(0);
    if (mat)
        m->material = mat;
    parent->attachChild(m, -1);
    return m;
}

// The square -half..half in x and y at height z, two triangles facing +z
// split along x = y (codes 0 and 3).
inline eTriMesh* floorAt(eGroup* parent, float z, eMaterial* mat = nullptr, float half = 10)
{
    return mesh(parent,
                tracescene::geoSet({P(-half, -half, z), P(half, -half, z), P(half, half, z), P(-half, -half, z),
                                    P(half, half, z), P(-half, half, z)}),
                mat);
}

// A wall in the plane y = y0, x from -half to half, z from z0 to z1, two
// triangles.
inline eTriMesh* wallAt(eGroup* parent, float y0, float z0, float z1, eMaterial* mat = nullptr, float half = 10)
{
    return mesh(parent,
                tracescene::geoSet({P(-half, y0, z0), P(half, y0, z0), P(half, y0, z1), P(-half, y0, z0),
                                    P(half, y0, z1), P(-half, y0, z1)}),
                mat);
}

// An edge-list node of these points (two a line, w 1).
inline eGeoEdge* edges(eGroup* parent, const std::vector<ePoint3>& points)
{
    auto* e = new eGeoEdge;
    e->edges = new eGeoArray<ePoint4>(int(points.size()));
    for (size_t i = 0; i < points.size(); ++i)
        e->edges->data[i] = ePoint4(points[i].x, points[i].y, points[i].z, 1);
    e->setNoCollisionFlags(0);
    parent->attachChild(e, -1);
    return e;
}

// A static broad-phase box around a mesh's triangles, in world space.
inline void boxAround(eTriMesh* m)
{
    eBox3 local;
    m->getGeoSet()->getBound(local);
    eBox3 world;
    tracescene::frameOf(m).toMatrix4().xform43(world, local);
    new eALBox(m, world);
}

// A node whose broad-phase box lists the colliders it overlaps.
struct ProbeBox {
    eRef<eObserver> node{new eObserver};
    explicit ProbeBox(eGroup* parent)
    {
        parent->attachChild(node, -1);
        new eALBox(node, eBox3(P(0, 0, 0), P(0, 0, 0)));
    }
    eALBox* around(const eBox3& box)
    {
        node->alBox->set(box);
        return node->alBox;
    }
};

} // namespace probescene
