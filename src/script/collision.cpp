#include "script/collision.h"

#include "collision/isectAction.h"
#include "render/TriMesh.h"
#include "scene/Transform.h"
#include "script/Actor.h"

#include <cmath>

namespace {

const eSRP kIdentity{eQuat(0, 0, 0, 1), ePoint3(0, 0, 0), 1.0f};

// A transform's own world placement; any other node sits at the origin of
// its nearest transform.
const eSRP& worldOf(eNode* node)
{
    if (!node)
        return kIdentity;
    if (node->instanceOf(&eTransform::_TypeInfo))
        return static_cast<eTransform*>(node)->getWorldSRP();
    if (eTransform* t = node->getParentTransform())
        return t->getWorldSRP();
    return kIdentity;
}

} // namespace

ePoint3 eCollision::getWorldPos()
{
    return owner ? owner->getWorldSRP().position : ePoint3(0.0f, 0.0f, 0.0f);
}

eCollisionPrimitive::~eCollisionPrimitive() = default;

void eCollisionPrimitive::follow(eNode* node)
{
    followed = node;
}

eNode* eCollisionPrimitive::getFollowed() const
{
    if (followed)
        return followed;
    return getOwner();
}

ePoint3 eCollisionPrimitive::getWorldPos()
{
    const eSRP& world = worldOf(getFollowed());
    ePoint3 o(offsetX, offsetY, offsetZ);
    if (useScaling)
        o = ePoint3(o.x * world.scale, o.y * world.scale, o.z * world.scale);
    if (offsetInLocal)
        world.rotation.xform(o, ePoint3(o));
    return ePoint3(world.position.x + o.x, world.position.y + o.y, world.position.z + o.z);
}

float eCollisionPrimitive::sizeScale() const
{
    return useScaling ? std::fabs(worldOf(getFollowed()).scale) : 1.0f;
}

int eCollisionSphere::isect(eIsectAction& query)
{
    return query.isectSphereChecker(this);
}

int eCollisionCylinder::isect(eIsectAction& query)
{
    return query.isectCylinderChecker(this);
}

eCollisionMesh::~eCollisionMesh()
{
    setMesh(nullptr);
}

void eCollisionMesh::setMesh(eTriMesh* m)
{
    if (mesh == m)
        return;
    if (mesh)
        mesh->setRefByChecker(false);
    mesh = m;
    if (mesh)
        mesh->setRefByChecker(true);
}

eTriMesh* eCollisionMesh::getMesh() const
{
    return mesh;
}

int eCollisionMesh::isect(eIsectAction& query)
{
    if (!mesh)
        return 0;
    eRef<eTriMesh> held(mesh);
    held->setRefByChecker(false);
    const int r = query.isectMeshChecker(this);
    held->setRefByChecker(true);
    return r;
}

eActorCollision::~eActorCollision()
{
    forgetOwner();
}

void eActorCollision::add(eCollision* shape, Actor* owner)
{
    if (!shape)
        return;
    shape->setOwner(owner);
    shapes.add(eRef<eCollision>(shape));
}

int eActorCollision::isect(eIsectAction& query)
{
    // A shape is held while it is asked; the count is read again each time.
    for (int i = 0; i < shapes.count; ++i) {
        eRef<eCollision> shape(shapes[i]);
        if (!shape->active || !shape->enabled)
            continue;
        const int r = shape->isect(query);
        if (r == 1 || r == 2)
            return r;
    }
    return 0;
}

void eActorCollision::forgetOwner()
{
    for (int i = 0; i < shapes.count; ++i)
        shapes[i]->setOwner(nullptr);
}
