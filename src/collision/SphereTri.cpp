#include "collision/SphereTri.h"

bool sphere_vertices(eIsectAction&, float, const ePoint3&, eTriMesh*, const eSRP&, int, int, int)
{
    return false;
}

ePoint3 sphere_edge(const ePoint3&, float, const ePoint3& a, const ePoint3&)
{
    return a;
}

bool circle_edge(ePoint3&, const ePoint3&, const ePoint3&, const ePoint3&)
{
    return false;
}
