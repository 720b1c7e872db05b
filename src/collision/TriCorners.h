// What every triangle test of a mesh starts with: the triangle's corners by
// its code, carried into world space, and the rejection of triangles with
// coincident corners.
#pragma once

#include "core/Point.h"
#include "core/SRP.h"

class eTriMesh;

// Per-coordinate distance under which two corners count as one.
constexpr float kCoincident = 1e-6f;

// The corners of triangle code tri (parity flag honoured: t, t + 2, t + 1)
// from the mesh's current position array, each carried through the matrix of
// placement (eSRP::toMatrix4), in the decoded order.
void triWorldCorners(eTriMesh* mesh, const eSRP& placement, int tri, ePoint3 out[3]);

// True when some pair, compared (a, b), (b, c), (a, c), differs by at most
// 1e-6 in each of x, y and z.
bool triCoincident(const ePoint3& a, const ePoint3& b, const ePoint3& c);
