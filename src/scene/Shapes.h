// The stand-alone shapes: an oriented box, a sphere and an upright cylinder.
// Plain counted objects with a record; their boxes ignore the orientation.
#pragma once

#include "core/Quat.h"
#include "scene/Primitive.h"

class eOBoxShape : public ePrimitive {
    E_TYPE(eOBoxShape)
public:
    ePoint3 center; // the factory leaves the fields to the record
    ePoint3 size;   // full extents
    eQuat orientation;

    void serialize(eArchive& ar) override;
    eBox3 getBox() override;
};

class eSphereShape : public ePrimitive {
    E_TYPE(eSphereShape)
public:
    float radius;
    ePoint3 center;

    void serialize(eArchive& ar) override;
    eBox3 getBox() override;
};

class eCylinderShape : public ePrimitive {
    E_TYPE(eCylinderShape)
public:
    float height;
    float radius;
    eQuat orientation;
    ePoint3 center; // the axis is z

    void serialize(eArchive& ar) override;
    eBox3 getBox() override;
};

extern unsigned eOBoxShape_ClassID;
extern unsigned eSphereShape_ClassID;
extern unsigned eCylinderShape_ClassID;
