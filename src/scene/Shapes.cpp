/*
 * Transfers the records of three shapes and computes a box around each; one serialize body handles
 * both directions, so the order of its statements is the file layout.
 */
#include "scene/Shapes.h"

#include "core/Archive.h"

E_REGISTER_CLASS(eOBoxShape, 0x123477, ePrimitive, &eObject::handler)
E_REGISTER_CLASS(eSphereShape, 0x123478, ePrimitive, &eObject::handler)
E_REGISTER_CLASS(eCylinderShape, 0x166677, ePrimitive, &eObject::handler)

void eOBoxShape::serialize(eArchive& ar)
{
    ar << center;
    ar << size;
    ar << orientation;
}

eBox3 eOBoxShape::getBox()
{
    // Size holds full extents: (2, 4, 6) around the origin gives corners (-1, -2, -3) and (1, 2,
    // 3).
    const ePoint3 half = size * 0.5f;
    return eBox3(center - half, center + half);
}

// The radius comes last in the file.
void eSphereShape::serialize(eArchive& ar)
{
    ar << center;
    ar.swap4(&radius);
}

eBox3 eSphereShape::getBox()
{
    const ePoint3 r(radius, radius, radius);
    return eBox3(center - r, center + r);
}

// The file holds the fields in reverse, block by block.
void eCylinderShape::serialize(eArchive& ar)
{
    ar << center;
    ar << orientation;
    ar.swap4(&radius);
    ar.swap4(&height);
}

eBox3 eCylinderShape::getBox()
{
    // Radius 2 and height 10 reach 2 along x and y and 5 along z.
    const ePoint3 e(radius, radius, height * 0.5f);
    return eBox3(center - e, center + e);
}
