// Meshes built in code: a box of twelve triangles covering a box, and a flat
// two-triangle rectangle facing an axis (screen overlays, credits, icons).
// Every triangle has its own three vertices, numbered in order. They are
// plain meshes to the rest of the engine: not registered, and a saved or
// cloned one is an eTriMesh.
#pragma once

#include "render/TriMesh.h"

// The axis the plane's normal points along.
enum eAxisType : int { AXIS_X = 0, AXIS_Y = 1, AXIS_Z = 2 };

namespace egeo {

// Positions and texture coordinates (no normals, no colours), with a tree.
class Box : public eTriMesh {
public:
    Box(const eString& name, eGroup* parent, eMaterial* material, const eBox3& box);
};

// Spans -a..a along its first in-plane axis and -b..b along its second, with
// normals, texCoordArrays (0 to 4) copies of the texture coordinates, colours
// when asked for, and a tree.
class Plane : public eTriMesh {
public:
    Plane(const eString& name, eGroup* parent, eMaterial* material, float a, float b, bool colors,
          int texCoordArrays, eAxisType axis);
};

} // namespace egeo
