#include "collision/TriCorners.h"

void triWorldCorners(eTriMesh*, const eSRP&, int, ePoint3 out[3])
{
    out[0] = out[1] = out[2] = ePoint3(0, 0, 0);
}

bool triCoincident(const ePoint3&, const ePoint3&, const ePoint3&)
{
    return true;
}
