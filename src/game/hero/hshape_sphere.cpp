#include "game/hero/hshape_tri.h"

#include "collision/ShapeNodes.h"
#include "script/collision.h"

int eMurokIA::isectSphNode(eSphNode* node)
{
    return eIsectAction::isectSphNode(node);
}

int eMurokIA::isectSphereChecker(eCollisionSphere* shape)
{
    return eIsectAction::isectSphereChecker(shape);
}
