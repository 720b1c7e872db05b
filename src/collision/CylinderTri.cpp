#include "collision/CylinderTri.h"

bool cylinder_vertices(eIsectAction&, float, float, const ePoint3&, eTriMesh*, const eSRP&, int, int, int)
{
    return false;
}

bool ocylinder_vertices(eIsectAction&, float, float, const eSRP&, eTriMesh*, const eSRP&, int, int, int)
{
    return false;
}

bool point_on_triangle(const ePoint3&, const ePoint3&, const ePoint3&, const ePoint3&, const ePoint3&)
{
    return false;
}
